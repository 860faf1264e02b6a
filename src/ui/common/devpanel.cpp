#include "ui/common/devpanel.h"

#include "ui/controls/uidraw.h"

CDevPanel::CDevPanel() : QWidget(nullptr) {}

CDevPanel::~CDevPanel() { DetachWindow(); }

void CDevPanel::SetBackground(const QImage* background, const RECT& rc) {
  m_rcPanel = rc;
  m_pBackSource = background;
  m_imgBack = background ? background->copy(QRectFromRECT(rc)) : QImage();
}

BOOL CDevPanel::Create(int, QWidget* parent) {
  setParent(parent);
  AttachWindow(this, u"", false);
  return TRUE;
}

void CDevPanel::MoveTo(const RECT& rc) { setGeometry(QRectFromRECT(rc)); }

void CDevPanel::RecutBackground() { SetBackground(m_pBackSource, RECTFromQRect(geometry())); }

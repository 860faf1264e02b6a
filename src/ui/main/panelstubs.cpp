#include "ui/main/panelstubs.h"

#include <QPainter>

#include "platform/msgbox.h"
#include "ui/controls/uidraw.h"

CPanelStub::CPanelStub() : QWidget(nullptr) { setAttribute(Qt::WA_NoSystemBackground); }

CPanelStub::~CPanelStub() { DetachWindow(); }

BOOL CPanelStub::Create(int, QWidget* parent) {
  setParent(parent);
  AttachWindow(this, u"", false);
  return TRUE;
}

void CPanelStub::SetBackground(const QImage* background, const RECT& rc) {
  m_rcPanel = rc;
  m_imgBack = background ? background->copy(QRectFromRECT(rc)) : QImage();
}

void CPanelStub::MoveTo(const RECT& rc) { setGeometry(QRectFromRECT(rc)); }

void CPanelStub::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_imgBack.isNull()) p.drawImage(0, 0, m_imgBack);
  if (!m_imgPicture.isNull()) p.drawImage(0, 0, m_imgPicture);
}

void SwitchKeyMode(CKeyMsDlg*, int, int) {}

void CSectionPanel::LayoutControls() { m_rcPanel = RECT{0, 0, m_nHeaderW, StubHeight()}; }

int CMacroDlg::DoModal() { return IDCANCEL; }


/*
 * Holds the background, creation and painting shared by the section panels, plus FitRowGap for
 * their layouts. SetBackground cuts and tints the part of the given picture at the panel's place,
 * and records what it was made from so that a repeated call with the same inputs is skipped.
 * Create builds the controls on the first call only. PaintBack leaves the font and pen set for the
 * subclass's text.
 */
#include "ui/panels/sectiondlg.h"

#include <algorithm>

#include "core/app/gvar.h"
#include "platform/qt/keytranslate.h"
#include "ui/controls/appfont.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

int FitRowGap(int gap, int rows, int height, int room) {
  if (room <= 0 || height <= room || rows < 2 || gap <= 0) return gap;
  const int over = height - room, steps = rows - 1;
  // The overflow is shared over the gaps between rows, rounded up. For example, gap 10, 5 rows,
  // height 230 and room 220 give an overflow of 10 over 4 gaps, so each gap loses 3 and becomes 7.
  return std::max(0, gap - (over + steps - 1) / steps);
}

CSectionDlg::CSectionDlg() { setAttribute(Qt::WA_OpaquePaintEvent); }

CSectionDlg::~CSectionDlg() { DetachWindow(); }

void CSectionDlg::SetBackground(const QImage* background, const RECT& rc) {
  m_pBackSource = background;
  m_rcInParent = rc;
  // A skipped call still records the source and the place.
  if (HasBackground(background, rc)) return;
  const COLORREF tint = gVar.Opt.ClrPopWndBkg;
  m_imgBack = background ? CreateTintedBitmap(background, rc, &tint, gVar.Opt.PopWndTrans) : QImage();
  m_nBackKey = background ? background->cacheKey() : 0;
  m_rcBack = rc;
  m_clrBackTint = tint;
  m_nBackTintAlpha = gVar.Opt.PopWndTrans;
}

bool CSectionDlg::HasBackground(const QImage* background, const RECT& rc) const {
  return background && !background->isNull() && m_nBackKey == background->cacheKey() && m_rcBack == rc &&
         m_clrBackTint == gVar.Opt.ClrPopWndBkg && m_nBackTintAlpha == gVar.Opt.PopWndTrans;
}

BOOL CSectionDlg::Create(int, QWidget* parent) {
  setParent(parent);
  AttachWindow(this, u"", false);
  if (!m_bCreated) {
    m_bCreated = true;
    CreateControls();
  }
  return TRUE;
}

void CSectionDlg::MoveTo(const RECT& rc) {
  m_rcInParent = rc;
  setGeometry(QRectFromRECT(rc));
}

void CSectionDlg::ReloadBackground() {
  const QImage main = LoadSkinImage("main_nr.png");
  if (main.width() > 0) SetBackground(&main, m_rcInParent);
  m_pBackSource = nullptr;  // that image goes now; the main window gives its own when it moves the panel
}

bool CSectionDlg::eventFilter(QObject* watched, QEvent* e) {
  if (DialogKeyOf(e)) return true;
  return QWidget::eventFilter(watched, e);
}

void CSectionDlg::PaintBack(QPainter& p) {
  if (!m_imgBack.isNull())
    p.drawImage(0, 0, m_imgBack);
  else
    p.fillRect(rect(), QColorFromRef(gVar.Opt.ClrPopWndBkg));
  p.setPen(QColorFromRef(gVar.Opt.ClrPopWndFrame));
  // The frame's rectangle is shrunk by one so that its right and bottom lines fall on the last
  // pixels.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setFont(g_AppFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
}

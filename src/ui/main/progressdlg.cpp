/*
 * Shows how far a job has come: a skinned background image with a fill image drawn over it up to
 * the bar position, plus an optional line of text. SetSkin, SetBarRect, SetRange and SetText are
 * called before OnInitDialog, which loads the two images from the stored paths, adds the close
 * button, centres the window and sets the title the worker looks it up by. The position arrives
 * either through SetPos or as WM_PROGRESS_SETPOS through WindowProc. Esc acts like the close
 * button; Enter and Space are swallowed.
 */
#include "ui/main/progressdlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/text/filereason.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/main/mainrules.h"

CProgressDlg::CProgressDlg() : CPopupDlg(nullptr, u"") {
  m_font = MakeShellDlgFont(14, 300);
  m_bDragOnPress = true;
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetSkin(const std::string& background, const std::string& fill) {
  m_strBackPath = background;
  m_strFillPath = fill;
}

void CProgressDlg::SetText(std::u16string_view text, const RECT* rc) {
  m_strText = std::u16string(text);
  if (rc) m_rcText = *rc;
}

// repaint() paints at once, so the bar moves without waiting for the event loop.
void CProgressDlg::SetPos(int pos) {
  m_iPos = ClampProgressPos(pos, m_nMin, m_nMax);
  update();
  repaint();
}

int CProgressDlg::FillRight() const { return ProgressFillRight(m_rcBar, m_iPos, m_nMin, m_nMax); }

BOOL CProgressDlg::OnInitDialog() {
  m_imgBack = LoadImageFile(m_strBackPath);
  m_imgFill = LoadImageFile(m_strFillPath);
  // A width of 0 means the file did not load. The message names the background when it is missing
  // (even when both are), otherwise the fill. The close is posted, so the rest of the setup still
  // runs first.
  if (m_imgBack.width() == 0 || m_imgFill.width() == 0) {
    const std::string app = gVar.Opt.pszTitle ? ToUtf8(gVar.Opt.pszTitle) : std::string();
    const std::string& lost = m_imgBack.width() == 0 ? m_strBackPath : m_strFillPath;
    SysMessageBox(GetSafeHwnd(),
                  ToUtf8(FileFailureMessage(u"tc_progress_skin_loss", "ProgressDlg skin loss: %1 (%2).", lost,
                                            PictureFailureReason(lost))),
                  app, MB_OK);
    PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
  }
  // The close button sits at (489, 8) on the background image.
  CreateSkinButtonStr(this, &m_imgBack, "exit_nr.png", "exit_ov.png", "exit_ov.png", &m_btnClose, 489, 8, 0, 0,
                      FALSE, FALSE, gVar.Opt.BtnTips, nullptr);
  // The button gets its crop of the background only when it was actually created, which is when it
  // has a parent.
  if (m_btnClose.parentWidget())
    m_btnClose.SetBackImage(&m_imgBack, 489, 8, 489 + m_btnClose.width(), 8 + m_btnClose.height());
  // Centred over the owner (signed: a larger window passes both sides).
  const int w = m_imgBack.isNull() ? 531 : m_imgBack.width();
  // With no background image the window falls back to 531 x 140.
  const int h = m_imgBack.isNull() ? 140 : m_imgBack.height();
  CenterOverOwner(w, h);
  SetCaptionBand(QRect(0, 0, w, POPUP_CAPTION_BAND), g_AppFont);
  // The worker finds the window by this title from now on.
  SetWindowTitle(PROGRESS_TITLE);
  // Filtering its own events lets Esc, Enter and Space be taken before CPopupDlg handles them.
  installEventFilter(this);
  return TRUE;
}

BOOL CProgressDlg::OnCommand(WPARAM, LPARAM lParam) {
  // The second test keeps a null lParam from matching a button that has no handle.
  if (reinterpret_cast<HWND>(lParam) == m_btnClose.GetSafeHwnd() && m_btnClose.GetSafeHwnd()) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

LRESULT CProgressDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // wParam carries the new position; returning 1 marks the message as handled.
  if (msg == WM_PROGRESS_SETPOS) {
    SetPos(static_cast<int>(wParam));
    return 1;
  }
  return CPopupDlg::WindowProc(msg, wParam, lParam);
}

void CProgressDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int W = width(), H = height();
  if (!m_imgBack.isNull()) p.drawImage(QRect(0, 0, W, H), m_imgBack);
  // The source and target rectangles have the same width, so the fill image is cut off at
  // FillRight() rather than squeezed; nothing is drawn at a position of 0 or less.
  const int fill = FillRight();
  if (!m_imgFill.isNull() && fill > 0) p.drawImage(QRect(0, 0, fill, H), m_imgFill, QRect(0, 0, fill, H));
  // Its text, in the caption band, names it.
  if (m_strText.empty()) DrawCaption(p);
  // The text is left-aligned, vertically centred on one line in m_rcText, and cut with an
  // ellipsis.
  if (!m_strText.empty()) {
    p.setFont(m_font);
    p.setPen(QColor(255, 255, 255));
    DrawTextDT(p, QStr(m_strText), QRectFromRECT(m_rcText),
               DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
  }
}

void CProgressDlg::keyPressEvent(QKeyEvent* e) {
  // Esc closes as the close button does; Enter and Space do nothing here.
  if (!TakeEscape(e)) e->accept();
}

bool CProgressDlg::eventFilter(QObject* watched, QEvent* e) {
  if (TakeEscape(e) || DialogKeyOf(e, DLGKEY_ENTER | DLGKEY_SPACE)) return true;
  return CPopupDlg::eventFilter(watched, e);
}

// The window's name is its text when one is set, otherwise the base class's name.
std::u16string CProgressDlg::WindowName() const { return m_strText.empty() ? CPopupDlg::WindowName() : m_strText; }

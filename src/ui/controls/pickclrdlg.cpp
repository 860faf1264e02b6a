/*
 * Builds the swatch picker. CreateControls loads the background, places the close, OK and hidden
 * cancel buttons, and lays out one heap-allocated CColorBtnDlg per leading non-zero pick colour,
 * which the destructor deletes. A swatch click arrives as WM_SWATCH_CLICK and moves the single
 * selection. OK or Enter copy the selected swatch's colour into m_clr before OnOK; close and
 * cancel go to OnCancel.
 */
#include "ui/controls/pickclrdlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/text/texttable.h"
#include "platform/msghub.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

CPickClrDlg::CPickClrDlg(QWidget* parent)
    : CPopupDlg(parent, u"MorvakMsgTopWindow"), m_font(MakeShellDlgFont(14, 400)) {
  m_bDragOnPress = true;
}

CPickClrDlg::~CPickClrDlg() {
  for (CColorBtnDlg*& s : m_pSwatch) {
    delete s;
    s = nullptr;
  }
}

// Fewer than 10 swatches are 20 px apart, 10 to 12 are 10 px apart, and 13 or more are 6 px apart.
int CPickClrDlg::SwatchGap(int k) { return k < 10 ? 20 : (k <= 12 ? 10 : 6); }

// Each swatch takes 28 px plus one gap, and the sum counts a gap after the last one too. For
// example, a 530 px background with 5 swatches gives (530 - 48 * 5) / 2 = 145.
int CPickClrDlg::FirstSwatchLeft(int imageWidth, int k) { return (imageWidth - (28 + SwatchGap(k)) * k) / 2; }

int CPickClrDlg::PickColors(COLORREF* out) {
  int k = 0;
  for (int i = 0; i < PICK_SWATCH_MAX && i < PICK_COLOR_COUNT; ++i) {
    COLORREF c = gVar.Ms.PickColor[i].clr;
    // A zero colour ends the list, so entries after the first black one are never offered. A null
    // `out` only counts them.
    if (c == 0) break;
    if (out) out[k] = c;
    ++k;
  }
  return k;
}

BOOL CPickClrDlg::OnInitDialog() {
  CreateControls();
  return TRUE;
}

void CPickClrDlg::CreateControls() {
  const std::string path = ProgramSkinFilePath("msg_nr.png");
  m_pBkImage = LoadImageFile(path);
  // Without the background the dialog posts itself WM_CLOSE and creates nothing, and paintEvent
  // then draws nothing.
  if (m_pBkImage.isNull()) {
    OutputDebugString(StrFormat("Load Png Err: %s", path.c_str()).c_str());
    PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
    return;
  }
  SetWindowTitle(u"MorvakMsgTopWindow");
  const int W = m_pBkImage.width(), H = m_pBkImage.height();
  CenterOverOwner(W, H);
  SetCaptionBand(QRect(0, 0, W, POPUP_CAPTION_BAND), m_font);

  const BOOL tips = gVar.Opt.BtnTips;
  const std::u16string ok = GetUiTextByKey("tc_ok"), cancel = GetUiTextByKey("tc_cancel");
  RECT rc{489, 8, 516, 33};
  POINT org{rc.left, rc.top};
  CreateSkinButton(this, &m_pBkImage, &org, "exit_nr.png", "exit_ov.png", "exit_ov.png", nullptr, &m_btnClose, rc,
                   FALSE, tips, nullptr);
  rc = RECT{315, 150, 463, 179};
  org = POINT{rc.left, rc.top};
  CreateSkinButton(this, &m_pBkImage, &org, "btn_nr.png", "btn_ov.png", "btn_nr.png", nullptr, &m_btnOK, rc, FALSE,
                   tips, ok.c_str());
  rc = RECT{414, 150, 514, 184};
  org = POINT{rc.left, rc.top};
  CreateSkinButton(this, &m_pBkImage, &org, "btn_nr.png", "btn_ov.png", "btn_nr.png", nullptr, &m_btnCancel, rc,
                   FALSE, tips, cancel.c_str());
  // Cancel is created but hidden, and it stays among EscapeButtons.
  m_btnCancel.hide();

  COLORREF colours[PICK_SWATCH_MAX] = {};
  const int k = PickColors(colours);
  const int gap = SwatchGap(k);
  int left = FirstSwatchLeft(W, k);
  for (int i = 0; i < k; ++i) {
    auto* s = new CColorBtnDlg(nullptr);
    s->Create(this, RECT{left, 90, left + 28, 90 + 28});
    s->SetColor(colours[i]);
    s->SetId(i);
    s->m_nClickMode = 0;
    s->show();
    m_pSwatch[i] = s;
    left += 28 + gap;
  }
  // Preselecting the first swatch means OK returns a picked colour whenever any swatch exists;
  // with none, m_clr keeps its initial value.
  if (k >= 1) m_pSwatch[0]->SetSelected(TRUE);
}

void CPickClrDlg::paintEvent(QPaintEvent*) {
  if (m_pBkImage.isNull()) return;
  QPainter p(this);
  p.drawImage(QPoint(0, 0), m_pBkImage);
  p.setFont(m_font);
  p.setPen(QColorFromRef(0xC8C8C8));
  DrawCaption(p);
  if (!m_strText.empty()) DrawTextDT(p, QStr(m_strText), QRect(110, 98, 400, 20), 0x8114);
}

LRESULT CPickClrDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SWATCH_CLICK) {
    // lParam is the swatch index, and out-of-range indices are ignored. Clearing every swatch
    // first keeps at most one selected.
    if (lParam < 0 || lParam >= PICK_SWATCH_MAX) return 0;
    for (CColorBtnDlg* s : m_pSwatch)
      if (s) s->SetSelected(FALSE);
    if (m_pSwatch[lParam]) m_pSwatch[lParam]->SetSelected(TRUE);
    return 1;
  }
  return CPopupDlg::WindowProc(msg, wParam, lParam);
}

void CPickClrDlg::OkClicked() {
  // The first selected swatch wins; if none is selected, m_clr is left as it was.
  for (CColorBtnDlg* s : m_pSwatch) {
    if (s && s->IsSelected()) {
      m_clr = s->GetColor();
      break;
    }
  }
  OnOK();
}

BOOL CPickClrDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND from = reinterpret_cast<HWND>(lParam);
  // Only button clicks that carry the sender's handle are handled, and the buttons are told apart
  // by handle, not by control id.
  if (HiWord(wParam) != BN_CLICKED || !from) return FALSE;
  if (from == m_btnClose.GetSafeHwnd() || from == m_btnCancel.GetSafeHwnd()) {
    OnCancel();
    return TRUE;
  }
  if (from == m_btnOK.GetSafeHwnd()) {
    OkClicked();
    return TRUE;
  }
  return FALSE;
}

void CPickClrDlg::keyPressEvent(QKeyEvent* e) {
  // Enter confirms the selection as the OK button does; Esc closes.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    OkClicked();
    return;
  }
  CPopupDlg::keyPressEvent(e);
}

// Returns m_strTitle, not the title set in CreateControls.
std::u16string CPickClrDlg::WindowName() const { return m_strTitle; }

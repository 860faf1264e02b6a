/*
 * Provides the base that lighting panels build on: it creates skinned swatches, buttons, lists and
 * slider bars on the panel's background, with this panel as their event filter, and moves values
 * between those controls and plain arrays. WindowProc sends swatch, slider and command messages to
 * the derived class's handlers. When a handler reports a change, ChangeFlow commits the edit for
 * the panel's kind with m_dwChangeFlags and then previews the effect. m_pPicture is reached
 * through three typed accessors.
 */
#include "ui/lighting/ledbase.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <vector>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "ui/controls/menuex.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/controls/windrag.h"
#include "ui/pictures/kbcolordlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/pictures/padmarkdlg.h"

CLedDlg::CLedDlg(int kind, DWORD changeFlags) : m_nKind(kind), m_dwChangeFlags(changeFlags) {}

CLedDlg::~CLedDlg() = default;

// Each accessor returns null when the picture is null or of another kind.
CKBColorDlg* CLedDlg::KbPicture() const { return dynamic_cast<CKBColorDlg*>(m_pPicture); }
CKeyMarkDlg* CLedDlg::MsPicture() const { return dynamic_cast<CKeyMarkDlg*>(m_pPicture); }
CPadMarkDlg* CLedDlg::PadPicture() const { return dynamic_cast<CPadMarkDlg*>(m_pPicture); }

void CLedDlg::CloseMenu() {
  // The menu-closing function pointer may be unset, and then nothing is closed.
  if (g_pfnDestroyMenuEx) g_pfnDestroyMenuEx();
}

void CLedDlg::ChangeFlow(DWORD applyFlags) {
  // The preview runs only when CommitEdit reports success.
  if (CommitEdit(m_nKind, applyFlags)) PreviewEffect();
}

LRESULT CLedDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SWATCH_CLICK) {
    // A nonzero wParam means the swatch was switched on; lParam is the swatch's index.
    OnSwatchToggle(wParam != 0, static_cast<int>(lParam));
    return 1;
  }
  if (msg == WM_SLIDER_POS) {
    // When OnBarMoved returns false, the move is neither committed nor answered.
    if (!OnBarMoved(static_cast<UINT>(lParam))) return 0;
    ChangeFlow(m_dwChangeFlags);
    return 1;
  }
  if (msg == WM_SWATCH_COLOR) {
    OnSwatchColour(static_cast<int>(lParam));
    ChangeFlow(m_dwChangeFlags);
    return 1;
  }
  if (msg != WM_COMMAND) return 0;
  // An open menu is closed before the command is handled. NotOurs returns 0 so the message goes
  // on; Nothing is handled without a commit; Changed commits.
  CloseMenu();
  const HWND from = reinterpret_cast<HWND>(lParam);
  if (!from) return 0;
  switch (OnControlCommand(from)) {
    case ControlChange::NotOurs: return 0;
    case ControlChange::Nothing: return 1;
    case ControlChange::Changed: ChangeFlow(m_dwChangeFlags); return 1;
  }
  return 0;
}

// Each swatch starts hidden, with the popup background colour; its click mode and id come from the
// caller.
CColorBtnDlg* CLedDlg::NewSwatch(int id, const RECT& rc, COLORREF colour, int clickMode) {
  auto* sw = new CColorBtnDlg(this);
  sw->Create(this, rc);
  sw->SetId(id);
  sw->m_nClickMode = clickMode;
  sw->m_clrBk = gVar.Opt.ClrPopWndBkg;
  sw->SetColor(colour);
  sw->installEventFilter(this);
  sw->hide();
  return sw;
}

void CLedDlg::MakeButton(CPngBtn& button, const RECT& rc, const char* normal, const char* over, const char* down,
                         bool toggle) {
  const POINT origin{rc.left, rc.top};
  // The rectangle handed to CreateSkinButton is empty at rc's corner; the skin images passed in
  // supply the look.
  CreateSkinButton(this, &m_imgBack, &origin, normal, over, down, nullptr, &button,
                   RECT{rc.left, rc.top, rc.left, rc.top}, toggle ? TRUE : FALSE, gVar.Opt.BtnTips, nullptr);
  button.setFocusPolicy(Qt::NoFocus);
  button.installEventFilter(this);
}

void CLedDlg::MakeList(CComboBtn& list, const RECT& rc) {
  MakeButton(list, rc, "combo2_nr.png", "combo2_ov.png", "combo2_nr.png", false);
  SkinList(list, RectWidth(rc));
  // The popup is 4 pixels narrower than the list.
  list.m_nPopupWidth = RectWidth(rc) - 4;
}

void CLedDlg::SkinList(CComboBtn& list, int width) {
  QImage nr = LoadSkinImage("combo2_nr.png");
  QImage ov = LoadSkinImage("combo2_ov.png");
  // A list wider than its image gets a stretched middle, keeping the 6-pixel left edge and the
  // 24-pixel arrow column. A list no wider than the image keeps it as is, and the caption area is
  // set in either case.
  if (!nr.isNull() && width > nr.width()) {
    constexpr int kEdge = 6, kArrow = 24;  // the rounded left edge; the arrow column with its separator
    nr = StretchMiddle(nr, width, kEdge, kArrow);
    ov = ov.isNull() ? nr : StretchMiddle(ov, width, kEdge, kArrow);
    list.SetImages(0, 0, width, nr.height(), &nr, &ov, &nr, nullptr);
    const QPoint at = list.pos();
    list.resize(width, nr.height());
    list.SetBackImage(&m_imgBack, at.x(), at.y(), at.x() + width, at.y() + nr.height());
  }
  const RECT t = LedListCaptionRect(list.width(), list.height());
  list.SetTextRect(t.left, t.top, t.right, t.bottom);
}

void CLedDlg::FillEffectList(CComboBtn& list, int count, DWORD mask,
                             const std::function<std::u16string(int)>& name) {
  // Each item's value is the effect index LedEffectItems returns, not its row.
  for (int i : LedEffectItems(count, mask)) list.AddItemStr(name(i), i, 0);
}

void CLedDlg::RenameList(CComboBtn& list, const std::function<std::u16string(int)>& name) {
  for (int k = 0; k < list.GetCount(); ++k) {
    const int v = list.GetItemValue(k);
    list.SetItemName(v, name(v).c_str(), list.GetList());
  }
  // Re-selecting the current item makes the shown caption use the new name.
  const int sel = list.GetCurSel();
  if (sel >= 0) list.SetCurSel(sel);
  list.update();
}

bool CLedDlg::MakeBar(CPngSliderBar& bar, const RECT& rc, UINT id, int levels, int width, const QImage* thumb,
                      const QImage* dot, const int* values) {
  // Fewer than one level is treated as one. pos has n+1 entries, and the even scale is used only
  // when all n positions were placed.
  const int n = levels < 1 ? 1 : levels;
  if (!CreateSkinSliderBar(this, &m_imgBack, rc, thumb, dot, &bar, rc, 1, n, id, id, "bar.png", "bar_ov.png", nullptr,
                           FALSE, FALSE))
    return false;
  bar.SetNotify(0);
  std::vector<int> pos(static_cast<size_t>(n) + 1);
  if (CPngSlider::average_scale_on_bar(LED_BAR_THUMB, width, n, pos.data()) == n)
    bar.SetScalePos(pos.data(), static_cast<DWORD>(n));
  if (values) bar.SetValueTable(values, static_cast<unsigned>(n));
  // The bar starts at the first table value, or at 1 without a table.
  bar.SetPos(values ? values[0] : 1);
  bar.installEventFilter(this);
  return true;
}

void CLedDlg::ReadSwatches(CColorBtnDlg* const* swatches, int n, COLORREF* clr, bool* on) {
  for (int i = 0; i < n; ++i) {
    // Null swatch entries are skipped, and their array slots are left untouched.
    if (!swatches[i]) continue;
    clr[i] = swatches[i]->GetColor();
    on[i] = swatches[i]->IsSelected() != 0;
  }
}

void CLedDlg::SetSwatches(CColorBtnDlg* const* swatches, int n, const COLORREF* clr, const bool* on) {
  for (int i = 0; i < n; ++i) {
    if (!swatches[i]) continue;
    swatches[i]->SetColor(clr[i]);
    swatches[i]->SetOn(on[i] ? TRUE : FALSE);
  }
}

void CLedDlg::ReadBars(const CPngSliderBar& speed, const CPngSliderBar& bright, int* s, int* b) {
  *s = speed.GetPos();
  *b = bright.GetPos();
}

void CLedDlg::SetBars(CPngSliderBar& speed, CPngSliderBar& bright, int s, int b) {
  speed.SetPos(s);
  bright.SetPos(b);
}

// Exactly one button of the pair ends up checked.
void CLedDlg::CheckPair(CPngBtn& first, CPngBtn& second, bool firstOn) {
  first.SetChecked(firstOn ? TRUE : FALSE);
  second.SetChecked(firstOn ? FALSE : TRUE);
}

void CLedDlg::ReskinLists(std::initializer_list<CComboBtn*> lists) {
  const std::vector<CPngBtn*> buttons(lists.begin(), lists.end());
  SetButtonArrayImages(buttons.data(), static_cast<int>(buttons.size()), this, &m_imgBack, "combo2_nr.png",
                       "combo2_ov.png", "combo2_nr.png");
  // Only lists that have a parent widget are re-stretched.
  for (CComboBtn* list : lists)
    if (list->parentWidget()) SkinList(*list, list->width());
}

void CLedDlg::ReskinChecks(std::initializer_list<CPngBtn*> checks) {
  SetButtonArrayImages(checks.begin(), static_cast<int>(checks.size()), this, &m_imgBack, "check_nr.png",
                       "check_ov.png", "check_dn.png");
}

void CLedDlg::ReskinBars(std::initializer_list<CPngSliderBar*> bars) {
  SetSliderBarArrayImages(bars.begin(), static_cast<int>(bars.size()), this, &m_imgBack, "bar.png", "bar_ov.png",
                          "slider2.png", nullptr);
}

void CLedDlg::DrawLabel(QPainter& p, const std::u16string& text, const RECT& rc) {
  DrawTextDT(p, QStr(text), QRectFromRECT(rc), LED_LABEL_FORMAT);
}

void CLedDlg::mousePressEvent(QMouseEvent* e) {
  CloseMenu();
  // A drag follows the press only when the panel is not its own top-level window.
  if (window() != this) windrag::FollowPress(this, e);
  QWidget::mousePressEvent(e);
}

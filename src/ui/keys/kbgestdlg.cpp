/*
 * Runs the keyboard gesture panel. Create loads the skin, which makes one picture button per
 * gesture (KbGestureCount of gVar.Opt.KbFw) plus a function drop-down button. Clicking a gesture
 * checks only that button and shows its function. The function button opens a menu built from
 * KbGestureMenu, and its pick returns as WM_MENU_PICK. That pick may open a key-capture or macro
 * picker before it is written straight into the current profile. No field holds the selected
 * gesture; it is read back from whichever button is checked.
 */
#include "ui/keys/kbgestdlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/keys/kbgest.h"
#include "core/keys/kbkeyfun.h"
#include "core/keys/kbmatrix.h"
#include "core/keys/keynames.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "ui/common/macrofollow.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/menuex.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/controls/windrag.h"
#include "ui/keys/keyfunpickdlg.h"

namespace {

// Gestures 0 to 3 in the first row, 4 to 6 in the second, then the function
// button 20 px right of gesture 4's left edge and 60 px below its bottom.
RECT GestureRect(int i) {
  // Worked example: i=5 gives x=80+140*1=220 and y=150, so the rectangle is (220,150)-(320,250).
  // i=2 gives x=360 and y=20.
  const int x = 80 + 140 * (i < 4 ? i : i - 4);
  const int y = i < 4 ? 20 : 150;
  return RECT{x, y, x + 100, y + 100};
}
constexpr RECT kFuncRect{100, 310, 293, 337};

}  // namespace

// The count is fixed at construction. Every loop stops at m_nGestCount, so only that many of the
// ten buttons are used.
CGestDlg::CGestDlg(QWidget* parent) : m_pFont(&g_AppFont), m_nGestCount(KbGestureCount(gVar.Opt.KbFw)) {
  if (parent) setParent(parent);
}

BOOL CGestDlg::Create(int templateId, QWidget* parent) {
  CDevPanel::Create(templateId, parent);
  // Watches its own events so that eventFilter can consume dialog keys.
  installEventFilter(this);
  LoadSkin();
  // The folders changed on disk while the panel is shown: the function button
  // names the selected gesture's macro as it now is.
  connect(&MacroFolderFollow(), &CMacroFolderFollow::Changed, this, [this] { LoadFromProfile(nullptr); });
  return TRUE;
}

void CGestDlg::LoadSkin() {
  const QImage main = LoadProgramSkinImage("main_nr.png");
  // The background is the part of main_nr.png under the panel's rectangle.
  m_imgBack = CropImage(&main, m_rcPanel);
  m_rcFunc = kFuncRect;
  const BOOL tips = gVar.Opt.BtnTips;
  for (int i = 0; i < m_nGestCount; ++i) {
    char nr[64], ov[64], dn[64];
    // File numbers start at 1: gesture 0 uses gest1_nr.png, gest1_ov.png and gest1_dn.png.
    std::snprintf(nr, sizeof nr, "%sskins/Gest/gest%01d_nr.png", g_szModuleDir.c_str(), i + 1);
    std::snprintf(ov, sizeof ov, "%sskins/Gest/gest%01d_ov.png", g_szModuleDir.c_str(), i + 1);
    std::snprintf(dn, sizeof dn, "%sskins/Gest/gest%01d_dn.png", g_szModuleDir.c_str(), i + 1);
    CreatePngButtonFromPaths(this, &m_imgBack, nullptr, nr, ov, dn, nullptr, &m_btnGest[i], GestureRect(i), TRUE, tips,
                             nullptr);
    m_btnGest[i].setFocusPolicy(Qt::NoFocus);
  }
  CreateSkinButton(this, &m_imgBack, nullptr, "combo_nr.png", "combo_ov.png", "combo_nr.png", nullptr, &m_btnFunc,
                   m_rcFunc, FALSE, tips, nullptr);
  m_btnFunc.setFocusPolicy(Qt::NoFocus);
  update();
}

void CGestDlg::SelectGesture(int i) {
  if (i < 0 || i >= m_nGestCount) return;
  // Clearing every button first keeps exactly one checked, which GetSelectedGesture relies on.
  for (int g = 0; g < m_nGestCount; ++g) m_btnGest[g].SetChecked(FALSE);
  m_btnGest[i].SetChecked(TRUE);
}

int CGestDlg::GetSelectedGesture() const {
  for (int g = 0; g < m_nGestCount; ++g)
    if (m_btnGest[g].GetChecked()) return g;
  return -1;
}

bool CGestDlg::GetGestureKey(int i, KeyInfo* out) const {
  // Reads the current profile on every call; nothing is cached in the panel.
  return GetKbGestureKey(GetCurProfile(), i, m_nGestCount, out);
}

bool CGestDlg::SetGestureKey(int i, const KeyInfo& in) {
  // The lock covers the whole write into the profile.
  CProfileLock lock;
  return SetKbGestureKey(GetCurProfile(), i, m_nGestCount, in);
}

std::u16string CGestDlg::FunctionText(int gesture, const std::u16string& empty) const {
  KeyInfo k{};
  if (!GetGestureKey(gesture, &k)) return empty;
  const std::u16string text = GetKeyFunctionText(k);
  // A gesture with a blank function text also shows `empty`.
  return text.empty() ? empty : text;
}

void CGestDlg::LoadFromProfile(PROFILE*) {
  const int g = GetSelectedGesture();
  // The PROFILE argument is ignored and the current profile is read. With no gesture selected the
  // button is blank; a gesture without a function shows tc_msg(21).
  m_btnFunc.SetText(g >= 0 ? FunctionText(g, g_Text.tc_msg(21)) : std::u16string(), 10);
}

LRESULT CGestDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_MENU_PICK: return OnMenuPick(wParam, lParam);
    // Any other message returns 0 and is not passed to CDevPanel.
    default: return 0;
  }
}

BOOL CGestDlg::OnCommand(WPARAM, LPARAM lParam) {
  DestroyMenuEx();
  // lParam carries the handle of the button that sent the command.
  const HWND from = reinterpret_cast<HWND>(lParam);
  for (int g = 0; g < m_nGestCount; ++g) {
    if (from != m_btnGest[g].GetSafeHwnd()) continue;
    SelectGesture(g);
    m_btnFunc.SetText(FunctionText(g, g_Text.tc_msg(21)), 10);
    return TRUE;
  }
  // The null check keeps a command with no sender from matching the function button.
  if (from && from == m_btnFunc.GetSafeHwnd()) {
    // The menu needs a gesture to write into, so without one the panel shows tc_msg(15).
    if (GetSelectedGesture() < 0) {
      MsgBox(GetSafeHwnd(), g_Text.tc_msg(15));
      return TRUE;
    }
    const QRect r(m_btnFunc.mapToGlobal(QPoint(0, 0)), m_btnFunc.size());
    ShowFuncMenu(RECTFromQRect(r), 0);
    return TRUE;
  }
  return FALSE;
}

void CGestDlg::ShowFuncMenu(const RECT& anchor, int current) {
  // At most 50 rows are shown; any further rows from KbGestureMenu are dropped.
  MENU_ITEM_EX rows[50] = {};
  int n = 0, topRows = 0;
  for (const GEST_MENU_ROW& r : KbGestureMenu(gVar.Opt.KbFw)) {
    if (n >= 50) break;
    SetMenuItemEx(rows, n, r.parent, static_cast<int>(r.value), g_Text.ByKey(r.textKey) + FromUtf8(r.suffix));
    // Only top-level rows are counted, because they set the menu height GetPopupMenuPos uses to
    // pick a side.
    topRows += r.parent == MENU_PARENT_TOP;
    ++n;
  }
  // Placed as tall as the library draws it (its default row height), on a
  // side of the button where it fits, as the key menus are.
  POINT pt{anchor.left, anchor.bottom};
  GetPopupMenuPos(anchor, &pt, topRows);
  const ST_UI_CLR& c = gVar.UiClr;
  ShowMenuEx(GetSafeHwnd(), 0, RectWidth(anchor) - 1, pt, c.Menu_txt_clr_nr, c.Menu_txt_clr_ov, c.Menu_txt_clr_dn,
             current, rows, n, {}, &anchor);
}

LRESULT CGestDlg::OnMenuPick(WPARAM wValue, LPARAM) {
  DestroyMenuEx();
  const int g = GetSelectedGesture();
  // A pick made with no gesture selected is discarded.
  if (g < 0) return 1;
  const DWORD value = static_cast<DWORD>(wValue);
  KEY_COMBO combo{};
  KeyInfo macro{};
  // A key function first captures a combination and a macro function first picks a macro. Other
  // functions need only the menu value.
  if (FuncType(value) == FUN_TYPE_KEY) {
    CMsgDlg dlg(window());
    dlg.m_nMode = MSGDLG_KEYCOMBO;
    dlg.m_strText = g_Text.tc_msg(2);
    // Cancelling, or capturing an empty combination, stores nothing.
    if (dlg.DoModal() != IDOK || dlg.m_KeyCombo == KEY_COMBO{}) return 1;
    combo = dlg.m_KeyCombo;
  } else if (FuncType(value) == FUN_TYPE_MACRO) {
    CKeyFunPickDlg dlg(nullptr);
    dlg.m_bMacroOnly = 1;
    // Opened on the macro the gesture plays.
    if (KeyInfo now{}; GetGestureKey(g, &now) && FuncType(now) == FUN_TYPE_MACRO) dlg.m_Result = now;
    if (dlg.DoModal() != IDOK) return 1;
    macro = dlg.m_Result;
  }
  const KeyInfo k = KbGestureKeyFromPick(value, combo, macro);
  // A macro past the keyboard's buffers is refused, as on a key.
  if (IsKbMacroLimitReached(GetCurProfile(), KB_MATRIX_KEYS + g, k)) {
    ErrorBox(GetSafeHwnd(), KbMacroLimitText(KB_MATRIX_KEYS + g));
    return 1;
  }
  SetGestureKey(g, k);
  m_btnFunc.SetText(GetKeyFunctionText(k), 10);
  // The return value is 1 on every path.
  return 1;
}

void CGestDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_imgBack.isNull()) p.drawImage(rect(), m_imgBack);
  p.setFont(*m_pFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const RECT& f = m_rcFunc;
  // The label goes in the 30 pixels above the function button, 300 pixels wide.
  DrawTextDT(p, QStr(g_Text.tc_msg(14)), QRect(f.left, f.top - 30, 300, 35),
             DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void CGestDlg::mousePressEvent(QMouseEvent* e) {
  // A press on the panel closes any open menu before the window drag follows it.
  DestroyMenuEx();
  windrag::FollowPress(this, e);
}

bool CGestDlg::eventFilter(QObject* watched, QEvent* e) {
  // Keys that DialogKeyOf reports are consumed here and never reach CDevPanel.
  if (DialogKeyOf(e)) return true;
  return CDevPanel::eventFilter(watched, e);
}

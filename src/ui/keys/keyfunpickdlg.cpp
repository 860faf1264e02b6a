#include "ui/keys/keyfunpickdlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/kbkeyfun.h"
#include "core/keys/keynames.h"
#include "core/store/macrofile.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "ui/common/dlgrules.h"
#include "ui/common/macrofollow.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/menuex.h"
#include "ui/controls/popupscreens.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/macros/macrotreeview.h"

namespace {

// Layout, client coordinates.
constexpr POINT kTabAt[4] = {{30, 75}, {30, 130}, {30, 185}, {30, 240}};
constexpr POINT kFieldAt{245, 144};
// Check boxes in member order Ctrl, Shift, Alt, Win; on screen Shift, Ctrl, Alt, Win,
// 60 pixels apart so that each name has room beside its box.
constexpr RECT kCheckRc[4] = {{307, 184, 318, 195}, {247, 184, 258, 195}, {367, 184, 378, 195}, {427, 184, 438, 195}};
// A check box's name: right of the box, centred on it, as tall as a line.
constexpr int kCheckLabelW = 44, kCheckLabelH = 19;
constexpr RECT kTreeRc{228, 75, 457, 260};
constexpr COLORREF kTextGrey = RGB(200, 200, 200);

// The picker's tree as the macro folder walk sees a tree, counting the items
// the walk adds.
class PickerTree : public CMacroTreeView {
 public:
  using CMacroTreeView::CMacroTreeView;
  int added = 0;

  HTREEITEM InsertItemFromFile(HTREEITEM parent, BOOL select, BOOL folder, const std::string& imagePath,
                               const std::u16string& text, DWORD data, DWORD data2, int textIndent) override {
    HTREEITEM h = CMacroTreeView::InsertItemFromFile(parent, select, folder, imagePath, text, data, data2, textIndent);
    if (h) ++added;
    return h;
  }
};

}  // namespace

CKeyFunPickDlg::CKeyFunPickDlg(QWidget* owner) : CSkinPopupDlg(owner), m_pFont(&g_AppFont) {
  // Enter picks what the page shows, as OK does; Esc closes. On the page
  // that captures a key combination both are keys to capture.
  m_bEnterIsOk = true;
  setAttribute(Qt::WA_InputMethodEnabled, false);
  m_pCapture = new CKeyCaptureFilter(this, [this](DWORD vk, bool up) { OnCaptureKey(vk, up); });
  m_pCapture->SetActiveWhen([this] { return m_nPage == KFP_COMBO; });
}

CKeyFunPickDlg::~CKeyFunPickDlg() = default;

BOOL CKeyFunPickDlg::OnInitDialog() {
  if (!LoadBackground("pickfundlg.png")) return TRUE;
  PlaceWindow();
  if (popupplace::ProgramPlacesWindows()) {
    const POINT at = PlaceClearOf(POINT{x(), y()}, width(), height(), m_rcKeepInSight,
                                  popupplace::WorkAreaFor(m_rcKeepInSight));
    move(at.x, at.y);
  }
  const int w = m_imgBack.width(), h = m_imgBack.height();
  const BOOL tips = gVar.Opt.BtnTips;
  auto button = [&](CPngBtn& b, POINT at, const char* nr, const char* ov, const char* dn, const char16_t* text) {
    CreateSkinButton(this, &m_imgBack, nullptr, nr, ov, dn, nullptr, &b, RECT{at.x, at.y, at.x, at.y}, TRUE, tips,
                     text);
    if (b.parentWidget()) b.SetBackImage(&m_imgBack, b.x(), b.y(), b.x() + b.width(), b.y() + b.height());
    b.setFocusPolicy(Qt::NoFocus);
  };
  CreateCloseButton();
  const std::u16string tabText[4] = {g_Text.tc_stroke(), g_Text.tc_mac_def(), g_Text.tc_media(), g_Text.tc_kb(4)};
  for (int i = 0; i < 4; ++i)
    button(m_btnTab[i], kTabAt[i], "btn_nr.png", "btn_nr.png", "btn_ov.png", tabText[i].c_str());
  CreateTextButton(m_btnCancel, w - 122, h - 42, g_Text.tc_cancel());
  CreateTextButton(m_btnOk, w - 224, h - 42, g_Text.tc_ok());

  CreateSkinButton(this, &m_imgBack, nullptr, "combo_nr.png", "combo_nr.png", "combo_nr.png", nullptr, &m_cbPreset,
                   RECT{kFieldAt.x, kFieldAt.y, kFieldAt.x, kFieldAt.y}, TRUE, tips, nullptr);
  if (m_cbPreset.parentWidget())
    m_cbPreset.SetBackImage(&m_imgBack, m_cbPreset.x(), m_cbPreset.y(), m_cbPreset.x() + m_cbPreset.width(),
                            m_cbPreset.y() + m_cbPreset.height());
  m_cbPreset.setFocusPolicy(Qt::NoFocus);
  for (const KEYFUN_PRESET& p : KeyFunPresets())
    m_cbPreset.AddItemStr(g_Text.ByKey(p.pszTextKey), static_cast<int>(p.dwFuncCode));
  m_cbPreset.SetUserData(0);
  button(m_btnKey, kFieldAt, "button_nr.png", "button_nr.png", "button_nr.png", nullptr);
  for (int i = 0; i < 4; ++i)
    button(m_btnCheck[i], POINT{kCheckRc[i].left, kCheckRc[i].top}, "Check_nr.png", "Check_nr.png", "Check_dn.png",
           nullptr);

  CreateTreeCtrlEx(this, kTreeRc, nullptr, kTreeRc, ProgramSkinFilePath("open.png").c_str(),
                   ProgramSkinFilePath("close.png").c_str(), &m_tree, IDC_PICK_MACRO_TREE, m_pFont);
  m_tree.SetTextColors(gVar.UiClr.LstBox_txt_clr_nr, gVar.UiClr.LstBox_txt_clr_dn);
  const QColor back = QColorFromRef(gVar.UiClr.LstBox_bkg_clr, 200);
  const QColor item = QColorFromRef(gVar.UiClr.LstBox_item_clr, 200);
  m_tree.SetFillColors(&back, &item, nullptr);
  m_tree.setFocusPolicy(Qt::NoFocus);

  m_btnKey.hide();
  m_cbPreset.hide();
  m_tree.hide();
  for (CPngBtn& b : m_btnCheck) b.hide();
  if (m_bMacroOnly) {
    for (int i : {0, 2, 3}) m_btnTab[i].hide();
    m_btnClose.hide();
  }
  // A key that plays a macro opens on it; the macro-only form on the macro page.
  if (m_bMacroOnly || FuncType(m_Result) == FUN_TYPE_MACRO) {
    FillTree();
    if (FuncType(m_Result) == FUN_TYPE_MACRO && m_Result.dwMacroId != 0) m_tree.SelectByData(m_Result.dwMacroId);
    SelectPage(KFP_MACRO);
  }
  m_strTitle = g_Text.tc_kb(3) + GetKeyFunctionText(m_Result);
  // The folders changed on disk while the picker is open: its title (also the
  // name the desktop lists it under) and its macro list name the macros as
  // they now are.
  connect(&MacroFolderFollow(), &CMacroFolderFollow::Changed, this, [this] {
    m_strTitle = g_Text.tc_kb(3) + GetKeyFunctionText(m_Result);
    RetitleWindow();
    // The list once filled or shown; an empty one is filled when its page opens.
    if (m_tree.GetCount() != 0 || m_nPage == KFP_MACRO)
      FollowMacroFolder(m_tree, MACRO_KIND_MACRO, [this] { ScanMacroFolder(&m_tree); });
    update();
  });
  FilterAllKeys();
  return TRUE;
}

int CKeyFunPickDlg::ScanMacroFolder(CTreeCtrlEx* tree) {
  if (!tree) return 0;
  PickerTree adapter(tree);
  LoadStoredMacroTree(&adapter, gVar.Opt.MacroDir);
  return adapter.added;
}

void CKeyFunPickDlg::FillTree() {
  if (m_tree.GetCount() == 0) ScanMacroFolder(&m_tree);
}

void CKeyFunPickDlg::SelectPage(int n) {
  if (n < KFP_COMBO || n > KFP_DEFAULT) return;
  DestroyMenuEx();
  for (CPngBtn& t : m_btnTab) t.SetChecked(FALSE);
  m_btnKey.hide();
  m_tree.hide();
  m_cbPreset.hide();
  for (CPngBtn& b : m_btnCheck) b.hide();
  m_btnTab[n - 1].SetChecked(TRUE);
  switch (n) {
    case KFP_COMBO:
      m_btnKey.show();
      if (m_nModifierChecks)
        for (CPngBtn& b : m_btnCheck) b.show();
      break;
    case KFP_MACRO:
      m_tree.show();
      m_tree.setFocus(Qt::OtherFocusReason);  // the keys go to the list
      break;
    case KFP_PRESET: m_cbPreset.show(); break;
    default: break;
  }
  m_nPage = n;
  update();
}

bool CKeyFunPickDlg::eventFilter(QObject* watched, QEvent* e) {
  // Enter on a macro of the list picks it, as OK does. (Key presses alone:
  // the list still sends events while it is taken down.)
  if (e->type() == QEvent::KeyPress && m_tree.IsEnterOnLeaf(watched, e)) {
    OnCommand(MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(m_btnOk.GetSafeHwnd()));
    return true;
  }
  return CSkinPopupDlg::eventFilter(watched, e);
}

void CKeyFunPickDlg::OnCaptureKey(DWORD vk, bool up) {
  g_pfnLog("message=%x", up ? 0x101u : 0x100u);
  g_pfnLog("wParam=%x, lParam=%x", vk, 0u);
  bool changed = false;
  KeyComboStep(m_Combo, FALSE, m_nModifierChecks ? TRUE : FALSE, vk, up ? KEYEVENT_UP : 0, TickCountMs(), &changed,
               TRUE);
  if (changed) m_btnKey.SetText(FormatKeyCombo(m_Combo.byModifiers, m_Combo.byKey1, m_Combo.byKey2), 5);
}

BOOL CKeyFunPickDlg::OnCommand(WPARAM, LPARAM lParam) {
  DestroyMenuEx();
  if (IsFrom(lParam, m_btnClose) || IsFrom(lParam, m_btnCancel)) {
    OnCancel();
    return TRUE;
  }
  for (int i = 0; i < 4; ++i) {
    if (!IsFrom(lParam, m_btnTab[i])) continue;
    if (i + 1 == KFP_MACRO) FillTree();
    SelectPage(i + 1);
    return TRUE;
  }
  if (IsFrom(lParam, m_cbPreset)) {
    KeyInfo k{};
    k.dwFuncCode = static_cast<DWORD>(m_cbPreset.GetUserData());
    m_cbPreset.SetText(GetKeyFunctionText(k), 10);
    return TRUE;
  }
  for (CPngBtn& b : m_btnCheck) {
    if (IsFrom(lParam, b)) {
      b.SetChecked(!b.GetChecked());
      return TRUE;
    }
  }
  if (IsFrom(lParam, m_btnKey)) {
    m_btnKey.SetChecked(FALSE);
    return TRUE;
  }
  if (IsFrom(lParam, m_btnOk)) {
    OnOkButton();
    return TRUE;
  }
  return FALSE;
}

void CKeyFunPickDlg::OnOkButton() {
  KEYFUN_CHOICE c;
  c.nPage = m_nPage;
  c.combo = m_Combo;
  c.bModifierChecks = m_nModifierChecks != 0;
  c.bCtrl = m_btnCheck[0].GetChecked();
  c.bShift = m_btnCheck[1].GetChecked();
  c.bAlt = m_btnCheck[2].GetChecked();
  c.bWin = m_btnCheck[3].GetChecked();
  if (const HTREEITEM sel = m_tree.GetSelectedItem()) {
    if (const TREE_ITEM_INFO* i = m_tree.GetItemInfo(sel)) {
      c.bMacroLeaf = i->nKind == TREE_KIND_LEAF;
      c.dwMacroData = LeafRecordId(i);
    }
  }
  c.dwPreset = m_cbPreset.GetCurSel() >= 0 ? static_cast<DWORD>(m_cbPreset.GetUserData()) : 0;
  c.nKeySlot = m_nKeySlot;
  KeyInfo result = m_Result;
  if (!KeyFunPickResult(c, result)) {
    MsgBox(GetSafeHwnd(), g_Text.tc_kb(6));
    return;
  }
  m_Result = result;
  // A macro longer than the keyboard's buffer is assigned, and the user told
  // how much of it the keyboard plays.
  if (FuncType(result) == FUN_TYPE_MACRO) {
    const std::u16string cut = KbMacroCutMessage(result.dwMacroId);
    if (!cut.empty()) MsgBox(GetSafeHwnd(), cut);
  }
  OnOK();
}

void CKeyFunPickDlg::paintEvent(QPaintEvent*) {
  if (m_imgBack.isNull()) return;
  QPainter p(this);
  p.drawImage(rect(), m_imgBack);
  QPen dash(QColor(43, 43, 43), 1);
  dash.setDashPattern({7, 5});
  p.setPen(dash);
  p.drawLine(170, 50, 170, 280);
  p.setFont(*m_pFont);
  p.setPen(QColorFromRef(kTextGrey));
  const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  const QRect f = m_btnKey.geometry(), t = QRectFromRECT(kTreeRc), l = m_cbPreset.geometry();
  switch (m_nPage) {
    case KFP_COMBO:
      // The prompt may take two lines above the key field.
      DrawTextDT(p, QStr(g_Text.tc_msg(2)), QRect(f.left() + 5, f.top() - 44, width() - f.left() - 25, 40),
                 DT_WORDBREAK);
      break;
    case KFP_MACRO:
      DrawTextDT(p, QStr(g_Text.tc_macro_list()), QRect(t.left() + 5, t.top() - 20, 215, 18), line);
      if (m_tree.GetCount() == 0)
        DrawTextDT(p, QStr(g_Text.tc_msg(9)), QRect(t.left(), t.bottom() + 4, 300, 40), DT_WORDBREAK);
      break;
    case KFP_PRESET:
      DrawTextDT(p, QStr(g_Text.tc_media()), QRect(l.left() + 5, l.top() - 25, 215, 20), line);
      break;
    default: break;
  }
  DrawCaption(p);
  if (m_btnCheck[1].isVisible()) {
    static const char* const kNames[4] = {"Ctrl", "Shift", "Alt", "Win"};
    for (int i = 0; i < 4; ++i) {
      const RECT& r = kCheckRc[i];
      const int middle = (r.top + r.bottom) / 2;
      DrawTextDT(p, QString::fromLatin1(kNames[i]),
                 QRect(r.right + 3, middle - kCheckLabelH / 2, kCheckLabelW, kCheckLabelH), DT_SINGLELINE | DT_VCENTER);
    }
  }
}

// Named by the function it holds; picking a macro only, by that.
std::u16string CKeyFunPickDlg::WindowName() const { return m_bMacroOnly ? g_Text.tc_mac_def() : m_strTitle; }

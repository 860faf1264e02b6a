/*
 * Builds and runs the key section of the mouse page: a skinned button per mouse key, placed at the
 * rectangles of the default mouse key table, a number image beside each, and up to three key-set
 * radio buttons. Clicking a key button opens the popup menu of functions. The pick comes back as
 * WM_MENU_PICK, and BuildPick turns it into a record, opening the modal dialog that kind of pick
 * needs. StoreKey then writes it into the profile through CommitProfileEdit. m_nShownMode and
 * m_nShownSet name the one table that is both shown and written, and the profile lock is held only
 * around reads and writes, never around a dialog. A 300 ms timer polls the cursor and passes the
 * hovered key to the mouse picture.
 */
#include "ui/keys/keymsdlg.h"

#include <QCursor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/device/families.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/worker.h"
#include "core/exchange/exchange.h"
#include "core/keys/comboinfo.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/keys/mouserules.h"
#include "core/store/macro.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/keytranslate.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/colorpaneldlg.h"
#include "ui/controls/menuex.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/chijidlg.h"
#include "ui/keys/firekeydlg.h"
#include "ui/macros/pickmacrodlg.h"
#include "ui/pictures/keymarkdlg.h"

namespace {

constexpr int kMenuWidth = 178;
// Text colour of the keys whose bit is set in the mouse key mask; those buttons are also disabled.
constexpr COLORREF kMaskedText = 0x646464;
// Key-switch names longer than this are cut before drawing, and DrawTextDT may still end them with
// an ellipsis inside their 215-pixel rectangle.
constexpr int kKeySwNameChars = 19;
// The caption's room in a key button: clear of its edge and of its arrow.
constexpr int kCaptionInset = 6;
constexpr int kCaptionArrow = 20;
// A caption too wide for its key button's font is drawn up to three pixels
// smaller, which the 25-pixel buttons carry.
constexpr int kCaptionShrinkPx = 3;

// Key i's rectangle, from row 0 of the default mouse key table; UpdateLayout rebuilds that table
// before reading it.
RECT KeyRect(int i) { return g_defMsKEY[0][i].rcRow; }

}  // namespace

// m_pFont is used only by paintEvent for the key-set names; the timer's interval is set here, but
// it is started only in Create.
CKeyMsDlg::CKeyMsDlg() : m_pFont(&g_AppFont) {
  m_hoverTimer.setInterval(KEY_HOVER_MS);
  connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CKeyMsDlg::~CKeyMsDlg() { m_hoverTimer.stop(); }

// The event filter on the panel itself lets eventFilter see its own key events. The hover timer
// starts only after CreateControls, because OnTimer reads the key buttons.
BOOL CKeyMsDlg::Create(int templateId, QWidget* parent) {
  CDevPanel::Create(templateId, parent);
  installEventFilter(this);
  CreateControls();
  m_hoverTimer.start();
  return TRUE;
}

void CKeyMsDlg::CreateControls() {
  const QImage main = LoadSkinImage("main_nr.png");
  // Without a main skin image the panel falls back to m_imgBack for its background.
  m_pBkImage = main.width() > 0 ? CropImage(&main, m_rcPanel) : m_imgBack;
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    QImage n = LoadSkinImage(StrFormat("mouse\\number%d.png", i + 1));
    // A missing number image stays null, and paintEvent skips it.
    m_pNumImage[i] = n.width() > 0 ? n : QImage();
  }
  const BOOL tips = gVar.Opt.BtnTips;
  const DWORD mask = GetMsKeyMask();
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    const RECT rc = KeyRect(i);
    const POINT at{rc.left, rc.top};
    CreateSkinButton(this, &m_pBkImage, &at, "button2_nr.png", "button2_ov.png", "button2_nr.png", nullptr,
                     &m_btnKey[i], rc, FALSE, tips, nullptr);
    m_btnKey[i].SetUserData(i);
    m_btnKey[i].setFocusPolicy(Qt::NoFocus);
    // Bit i of the mask disables key i. For example, mask 0x5 greys out keys 0 and 2.
    if (mask & (1u << i)) {
      m_btnKey[i].SetTextColors(kMaskedText, kMaskedText, kMaskedText);
      m_btnKey[i].setEnabled(false);
    }
  }
  const std::vector<RECT> sets = LayoutKeySetButtons(KeyRect(0), 3);
  for (int j = 0; j < 3; ++j) {
    // If the layout returns fewer than three rectangles, the rest get an empty rectangle; all
    // three start hidden until PlaceKeySetButtons shows the ones in use.
    const RECT rc = j < static_cast<int>(sets.size()) ? sets[j] : RECT{};
    const POINT at{rc.left, rc.top};
    CreateSkinButton(this, &m_pBkImage, &at, "radio_nr.png", "radio_nr.png", "radio_dn.png", nullptr,
                     &m_btnKeySet[j], rc, TRUE, tips, nullptr);
    m_btnKeySet[j].setFocusPolicy(Qt::NoFocus);
    m_btnKeySet[j].hide();
  }
  UpdateLayout();
}

// Hides all three key-set buttons, then moves and shows only as many as the layout returns for n.
// Each one's background piece is re-cut at its new position.
void CKeyMsDlg::PlaceKeySetButtons(int n) {
  for (CPngBtn& b : m_btnKeySet) b.hide();
  const std::vector<RECT> rects = LayoutKeySetButtons(KeyRect(0), n);
  for (size_t j = 0; j < rects.size(); ++j) {
    const RECT& rc = rects[j];
    m_btnKeySet[j].move(rc.left, rc.top);
    m_btnKeySet[j].SetBackImage(&m_pBkImage, rc.left, rc.top, rc.left + m_btnKeySet[j].width(),
                                rc.top + m_btnKeySet[j].height());
    m_btnKeySet[j].show();
  }
}

void CKeyMsDlg::UpdateLayout() {
  // Rebuilds the default table first, since KeyRect and GetMsKeyCount read it. Keys from
  // GetMsKeyCount up to MS_KEY_COUNT are hidden.
  BuildDefMsKeyTable();
  const int count = GetMsKeyCount();
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    if (i < count) {
      const QRect rc = QRectFromRECT(KeyRect(i));
      m_btnKey[i].setGeometry(rc);
      // A long caption ends in an ellipsis before the button's arrow.
      m_btnKey[i].SetTextRect(kCaptionInset, 0, rc.width() - kCaptionArrow, rc.height());
      m_btnKey[i].SetTextFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      m_btnKey[i].SetBackImage(&m_pBkImage, KeyRect(i).left, KeyRect(i).top, KeyRect(i).right, KeyRect(i).bottom);
      m_btnKey[i].show();
    } else {
      m_btnKey[i].hide();
    }
  }
  // Captions are reloaded from the current profile, and the key marks are re-placed, because the
  // button geometry may have changed.
  PlaceKeySetButtons(CountKeySetButtons(gVar.Ms.KeySwVk));
  if (PROFILE* p = GetCurProfile()) Reload(p);
  if (m_pKeyMarkDlg) m_pKeyMarkDlg->PlaceKeyMarks();
  update();
}

// Unlike CreateControls, a skin file that is missing here leaves the previous image in place. A
// missing hover image falls back to the normal one.
void CKeyMsDlg::LoadSkin() {
  const QImage main = LoadSkinImage("main_nr.png");
  if (main.width() > 0) m_pBkImage = CropImage(&main, m_rcPanel);
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    QImage n = LoadSkinImage(StrFormat("mouse\\number%d.png", i + 1));
    if (n.width() > 0) m_pNumImage[i] = n;
  }
  const QImage nr = LoadSkinImage("button2_nr.png"), ov = LoadSkinImage("button2_ov.png");
  for (int i = 0; i < MS_KEY_COUNT; ++i) {
    const RECT rc = KeyRect(i);
    m_btnKey[i].SetBackImage(&m_pBkImage, rc.left, rc.top, rc.right, rc.bottom);
    if (nr.width() > 0) m_btnKey[i].SetImagesFromRect(&nr, ov.width() > 0 ? &ov : &nr, &nr, nullptr);
  }
  const QImage radio = LoadSkinImage("radio_nr.png"), radioDn = LoadSkinImage("radio_dn.png");
  for (CPngBtn& b : m_btnKeySet) {
    b.SetBackImage(&m_pBkImage, b.x(), b.y(), b.x() + b.width(), b.y() + b.height());
    if (radio.width() > 0) b.SetImagesFromRect(&radio, &radio, radioDn.width() > 0 ? &radioDn : &radio, nullptr);
  }
  update();
}

void CKeyMsDlg::Reload(PROFILE* profile) { LoadFromProfile(profile); }

// Only the button at index `checked` is checked; an index outside 0..2 leaves all three unchecked.
void CKeyMsDlg::ShowKeySetView(const bool (&visible)[3], int checked) {
  for (int j = 0; j < 3; ++j) {
    m_btnKeySet[j].SetChecked(j == checked ? TRUE : FALSE);
    m_btnKeySet[j].setVisible(visible[j]);
  }
}

// A null profile means the current one; with no profile at all nothing changes. The mode and set
// remembered here are where StoreKey later writes.
void CKeyMsDlg::LoadFromProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  const MsKeySetView v = GetLoadKeySetView(profile, MsFwHasGun(), gVar.Ms.KeySwVk);
  ShowKeySetView(v.visible, v.checked);
  m_nShownMode = v.mode;
  m_nShownSet = v.set;
  ShowKeys(GetMouseKeyTable(profile, v.mode, v.set), v.mode);
  update();
}

// Captions are built under the profile lock because building them can restore text into the
// profile's records. Only as many buttons are captioned as captions are returned.
void CKeyMsDlg::ShowKeys(KeyInfo* table, int mode) {
  std::vector<std::u16string> captions;
  {
    CProfileLock lock;  // a record without text is restored in the profile
    captions = GetMouseKeyCaptions(table, mode, GetMsKeyCount());
  }
  for (size_t i = 0; i < captions.size(); ++i) ShowKeyCaption(m_btnKey[i], captions[i]);
}

// The cache is rebuilt when the font family or the base pixel size changes. It holds the sizes
// px-1 down to px-3, or fewer when px is small: a 2-pixel base gives only one font.
void CKeyMsDlg::ShowKeyCaption(CPngBtn& button, const std::u16string& caption) {
  // The skin's buttons take the program's font; the smaller ones follow it.
  const QFont& base = g_AppFont;
  const int px = QFontInfo(base).pixelSize();
  if (m_captionFonts.empty() || m_captionFonts.front().family() != base.family() ||
      m_captionFonts.front().pixelSize() != px - 1) {
    m_captionFonts.clear();
    for (int smaller = 1; smaller <= kCaptionShrinkPx && px - smaller > 0; ++smaller) {
      QFont f = base;
      f.setPixelSize(px - smaller);
      m_captionFonts.push_back(f);
    }
  }
  // The button keeps a pointer to its font: the fitting size is taken from
  // the kept fonts (the base one when none fits: shortened with an ellipsis).
  const int room = button.width() - kCaptionArrow - kCaptionInset;
  // For example, a 12-pixel base that FontToFit brings to 10 pixels gives smaller 2, which selects
  // m_captionFonts[1], the 10-pixel font. When smaller is 0 the button uses the base font.
  const int smaller = px - QFontInfo(FontToFit(base, QStr(caption), room, kCaptionShrinkPx)).pixelSize();
  button.SetExternalFont(smaller > 0 ? &m_captionFonts[static_cast<size_t>(smaller - 1)] : &base);
  button.SetText(caption);
  if (gVar.Opt.BtnTips) button.SetTooltip(caption.c_str(), TRUE);
}

// If the profile's mouse mode no longer matches the one shown, a full reload also resets the
// key-set view; otherwise the same table is only re-captioned.
void CKeyMsDlg::ShowCurrentKeys() {
  PROFILE* p = GetCurProfile();
  if (!p) return;
  if (GetMouseMode(p) != m_nShownMode) {
    LoadFromProfile(p);
    return;
  }
  ShowKeys(GetMouseKeyTable(p, m_nShownMode, m_nShownSet), m_nShownMode);
}

void CKeyMsDlg::RefreshKeys() { ShowCurrentKeys(); }

// The switch runs under the profile lock. If it fails, the shown mode, set and buttons stay as
// they were; with `apply` set, the device apply uses the flags the switch returned.
void CKeyMsDlg::SwitchKeyMode(int set, int apply) {
  PROFILE* p = GetCurProfile();
  MsKeySetSwitch s;
  bool ok = false;
  {
    CProfileLock lock;
    ok = SwitchMouseKeySet(p, set, static_cast<DWORD>(gVar.Opt.MsFw), gVar.Ms.KeySwVk, &s);
  }
  if (!ok) return;
  m_nShownMode = s.view.mode;
  m_nShownSet = s.view.set;
  ShowKeySetView(s.view.visible, s.view.checked);
  ShowKeys(GetMouseKeyTable(p, s.view.mode, s.view.set), s.view.mode);
  update();
  if (apply) ApplyDevice(DEV_MOUSE, s.applyFlags);
}

// Free function for callers holding a possibly null panel; a null panel does nothing.
void SwitchKeyMode(CKeyMsDlg* panel, int set, int apply) {
  if (panel) panel->SwitchKeyMode(set, apply);
}

int CKeyMsDlg::CountGameKeys() { return ::CountGameKeys(GetCurProfile(), GetMsKeyCount()); }

// The call with a null position only counts rows, so OnCommand can place the menu before building
// it. With a valid key, the menu is anchored to that button's screen rectangle.
int CKeyMsDlg::ShowKeyMenu(const POINT* pt, int key) {
  const MsMenuInputs in = GetMsMenuInputs(GetCurProfile());
  if (!pt) return CountMsKeyMenuRows(in);
  const std::vector<MsMenuRow> rows = BuildMsKeyMenu(in);
  MENU_ITEM_EX items[MS_MENU_ROWS_MAX] = {};
  for (size_t i = 0; i < rows.size(); ++i)
    SetMenuItemEx(items, static_cast<int>(i), rows[i].parent, static_cast<int>(rows[i].value), rows[i].text);
  const auto& c = gVar.UiClr;
  RECT from{};
  const bool onKey = key >= 0 && key < MS_KEY_COUNT;
  if (onKey) from = RECTFromQRect(QRect(m_btnKey[key].mapToGlobal(QPoint(0, 0)), m_btnKey[key].size()));
  ShowMenuEx(GetSafeHwnd(), 0, kMenuWidth, *pt, c.Menu_txt_clr_nr, c.Menu_txt_clr_ov, c.Menu_txt_clr_dn, key, items,
             static_cast<int>(rows.size()), {}, onKey ? &from : nullptr);
  return 0;
}

// Messages not listed return 0. WM_SLIDER_POS is answered with 1 and otherwise ignored.
LRESULT CKeyMsDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_MENU_PICK: return OnMenuPick(wParam, lParam);
    case WM_SET_KEY_FUNCTION: return SetKeyFunction(wParam, lParam);
    case WM_SLIDER_POS: return 1;
    default: return 0;
  }
}

// An open menu is closed before any handling. Key-set buttons are checked first, and clicking one
// switches and applies at once.
BOOL CKeyMsDlg::OnCommand(WPARAM, LPARAM lParam) {
  DestroyMenuEx();
  const HWND from = reinterpret_cast<HWND>(lParam);
  if (!from) return FALSE;
  for (int j = 0; j < 3; ++j)
    if (from == m_btnKeySet[j].GetSafeHwnd()) {
      SwitchKeyMode(j, 1);
      return TRUE;
    }
  const int count = GetMsKeyCount();
  for (int i = 0; i < count; ++i) {
    if (from != m_btnKey[i].GetSafeHwnd()) continue;
    const QRect g(m_btnKey[i].mapToGlobal(QPoint(0, 0)), m_btnKey[i].size());
    POINT pt{};
    // The row count lets GetPopupMenuPos fit the menu's height around the button. Key index i
    // comes back as lParam of WM_MENU_PICK.
    GetPopupMenuPos(RECTFromQRect(g), &pt, ShowKeyMenu(nullptr, 0));
    ShowKeyMenu(&pt, i);
    return TRUE;
  }
  return FALSE;
}

void CKeyMsDlg::PauseMainPreview(int pause) {
  // SendMessage is synchronous, so the preview is paused before the dialog opens.
  if (g_hMainWnd) SendMessage(g_hMainWnd, WM_PAUSE_PREVIEW, static_cast<WPARAM>(pause), 0);
}

// For refusals other than the macro limit, the text comes from MsRefusalText; an empty text shows
// no box.
void CKeyMsDlg::Refuse(MsRefusal r, int k) {
  // A macro past the mouse's buffers is told with the limit it passed and
  // the key that keeps its function.
  const std::u16string text =
      r == MsRefusal::MacroCapacity
          ? MacroLimitRefusal(MacroCapacityText(MsMacroCapacity(gVar.Opt.MsFw)),
                              k < 0 ? std::u16string() : LeftOutKeysList({{m_nShownMode, m_nShownSet, k}}))
          : MsRefusalText(r);
  if (!text.empty()) ErrorBox(GetSafeHwnd(), text);
}

// The current record is copied under the lock and the lock is released, so the dialogs below edit
// a copy and no lock is held while they are open. The step is chosen from the menu value.
bool CKeyMsDlg::BuildPick(DWORD value, int k, KeyInfo* out, bool* gunOption, BYTE* option) {
  PROFILE* p = GetCurProfile();
  KeyInfo cur{};
  const KeyInfo* shown = nullptr;
  {
    CProfileLock lock;
    shown = GetMouseKeyTable(p, m_nShownMode, m_nShownSet);
    if (shown) cur = shown[k];
  }
  switch (GetMsPickStep(value)) {
    case MsPickStep::Macro: {
      // With no macros stored, the pick is refused before the macro dialog opens. A cancel or a
      // result id of 0 stores nothing.
      if (GetMacroCount() == 0) {
        Refuse(MsRefusal::EmptyMacroStore);
        return false;
      }
      CPickMacroDlg dlg(nullptr);
      if (dlg.DoModal() != IDOK || dlg.m_dwResultId == 0) return false;
      *out = PackMacroMsKey(dlg.m_dwResultId);
      return true;
    }
    case MsPickStep::KeyCombo: {
      PauseMainPreview(1);
      CMsgDlg dlg(this);
      dlg.m_nMode = MSGDLG_KEYCOMBO;
      dlg.m_bModifierChecks = gVar.Opt.ComboRec;
      dlg.m_strText = g_Text.tc_msg(2);
      const int r = dlg.DoModal();
      PauseMainPreview(0);
      // An empty combination counts as a cancel.
      if (r != IDOK || dlg.m_KeyCombo == KEY_COMBO{}) return false;
      *out = KeyInfoFromCombo(dlg.m_KeyCombo, ComboFuncCode(dlg.m_KeyCombo));
      return true;
    }
    case MsPickStep::RapidFire: {
      PauseMainPreview(1);
      CFirekeyDlg dlg(this);
      dlg.m_KeyInfo = cur;
      const int r = dlg.DoModal();
      PauseMainPreview(0);
      if (r != IDOK) return false;
      *out = PackFireMsKey(dlg.m_byKey, dlg.m_bySpeed, dlg.m_byCount);
      return true;
    }
    case MsPickStep::KeySnipe: {
      bool taken = false;
      {
        CProfileLock lock;
        // The snipe check runs on the shown table, with key k passed, before the colour dialog
        // opens.
        taken = IsKeySnipeTakenElsewhere(GetMouseKeyTable(p, m_nShownMode, m_nShownSet), GetMsKeyCount(), k);
      }
      if (taken) {
        Refuse(MsRefusal::KeySnipeTaken);
        return false;
      }
      CColorPanelDlg dlg(nullptr);
      if (dlg.DoModal() != IDOK) return false;
      *out = PackKeySnipeMsKey(dlg.m_clr);
      return true;
    }
    case MsPickStep::GameGun: {
      bool tooMany = false;
      {
        CProfileLock lock;
        // The gun-key limit is checked against the current record before the dialog opens.
        tooMany = TooManyGameKeys(p, cur, GetMsKeyCount());
      }
      if (tooMany) {
        Refuse(MsRefusal::TooManyGunKeys);
        return false;
      }
      PauseMainPreview(1);
      ChijiDlg dlg(this);
      dlg.m_KeyInfo = cur;
      const int r = dlg.DoModal();
      PauseMainPreview(0);
      if (r != IDOK) return false;
      *out = PackGunMsKey(dlg.m_Result, dlg.m_nPage == 1);
      *gunOption = true;
      *option = dlg.m_byOption;
      return true;
    }
    case MsPickStep::Ready: {
      // A value that needs no dialog is packed directly; its refusal, if any, is told here.
      const MsRefusal r = PackPlainMsKey(value, static_cast<DWORD>(gVar.Ms.SpecialAdParam), gVar.Ms.ExKey, out);
      if (r == MsRefusal::None) return true;
      Refuse(r);
      return false;
    }
  }
  return false;
}

// lParam is the key index passed to ShowKeyMenu. A missing profile, a profile id of 0, or an index
// out of range does nothing; every path returns 1.
LRESULT CKeyMsDlg::OnMenuPick(WPARAM wParam, LPARAM lParam) {
  DestroyMenuEx();
  const PROFILE* p = GetCurProfile();
  const int key = static_cast<int>(lParam);
  if (!p || p->dwId == 0 || key < 0 || key >= MS_KEY_COUNT) return 1;
  // The user data set in CreateControls is the key's index in the table.
  const int k = static_cast<int>(m_btnKey[key].GetUserData());
  KeyInfo r{};
  bool gun = false;
  BYTE option = 0;
  if (!BuildPick(static_cast<DWORD>(wParam), k, &r, &gun, &option)) return 1;
  if (!StoreKey(&m_btnKey[key], r, gun ? &option : nullptr)) return 1;
  // A macro longer than a macro block of the mouse is assigned, and the user
  // told how much of it the mouse plays; a refused one is told only that.
  if (FuncType(r) == FUN_TYPE_MACRO) {
    const std::u16string cut = MsMacroCutMessage(r.dwMacroId);
    if (!cut.empty()) MsgBox(GetSafeHwnd(), cut);
  }
  return 1;
}

// wParam is the target button and lParam the record; a null record is ignored.
LRESULT CKeyMsDlg::SetKeyFunction(WPARAM wParam, LPARAM lParam) {
  const auto* r = reinterpret_cast<const KeyInfo*>(lParam);
  if (r) StoreKey(reinterpret_cast<CPngBtn*>(wParam), *r, nullptr);
  return 1;
}

// result starts as NoProfile, so if CommitProfileEdit never runs the lambda, the call returns
// false with no message. The lambda returns false on a refusal.
bool CKeyMsDlg::StoreKey(CPngBtn* button, const KeyInfo& r, const BYTE* option) {
  PROFILE* p = GetCurProfile();
  if (!p || p->dwId == 0 || !button) return false;
  const int k = static_cast<int>(button->GetUserData());
  MsRefusal result = MsRefusal::NoProfile;
  std::u16string caption;
  CommitProfileEdit(DEV_MOUSE, MS_APPLY_KEYS, [&](PROFILE& profile) {
    result = StoreMouseKey(&profile, m_nShownMode, m_nShownSet, k, r, GetMsKeyCount(), option);
    // The caption is what the shown table holds now (a mode switch picked in
    // mode 2 goes into modes 0 and 1 only).
    if (result != MsRefusal::None) return false;
    // The caption is read back from the table after the store, not taken from r.
    caption = GetKeyFunctionText(GetMouseKeyTable(&profile, m_nShownMode, m_nShownSet)[k]);
    return true;
  });
  if (result == MsRefusal::NoProfile) return false;
  if (result != MsRefusal::None) {
    Refuse(result, k);
    return false;
  }
  ShowKeyCaption(*button, caption);
  return true;
}

// Only a change reaches the key marks, so the 300 ms poll doesn't repeat the same key.
void CKeyMsDlg::HighlightKey(int key) {
  if (key == m_nHighlight) return;
  m_nHighlight = key;
  if (m_pKeyMarkDlg) m_pKeyMarkDlg->HighlightKey(key);
}

void CKeyMsDlg::OnTimer() {
  // Nothing is polled while the panel's window is inactive. The first visible button under the
  // cursor wins, and -1 means none.
  if (!window() || !window()->isActiveWindow()) return;
  const QPoint cursor = QCursor::pos();
  const int count = GetMsKeyCount();
  int found = -1;
  for (int i = 0; i < count && found < 0; ++i) {
    if (!m_btnKey[i].isVisible()) continue;
    const QRect g(m_btnKey[i].mapToGlobal(QPoint(0, 0)), m_btnKey[i].size());
    if (g.contains(cursor)) found = i;
  }
  HighlightKey(found);
}

void CKeyMsDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_pBkImage.isNull()) p.drawImage(rect(), m_pBkImage);
  const int count = GetMsKeyCount();
  for (int i = 0; i < count; ++i) {
    if (m_pNumImage[i].isNull()) continue;
    // Each number image sits 34 pixels left of its button and 1 pixel higher.
    p.drawImage(QPoint(m_btnKey[i].x() - 34, m_btnKey[i].y() - 1), m_pNumImage[i]);
  }
  p.setFont(*m_pFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  for (int j = 0; j < 3; ++j) {
    const CPngBtn& b = m_btnKeySet[j];
    // A key-set button whose switch key is 0 gets no name; the name is drawn 6 pixels to the right
    // of the button.
    if (!b.isVisible() || gVar.Ms.KeySwVk[j] == 0) continue;
    std::u16string name = GetVkName(gVar.Ms.KeySwVk[j]);
    if (name.size() > kKeySwNameChars) name.resize(kKeySwNameChars);
    const QRect g = b.geometry();
    DrawTextDT(p, QStr(name), QRect(g.right() + 1 + 5, g.top(), 215, g.height()),
               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  // Debug option: a green outline shows the panel's bounds.
  if (gVar.Opt.FrameDebug) {
    p.setPen(QColor(0, 255, 0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void CKeyMsDlg::mousePressEvent(QMouseEvent* e) {
  // Any click on the panel closes an open popup menu.
  DestroyMenuEx();
  CDevPanel::mousePressEvent(e);
}

bool CKeyMsDlg::eventFilter(QObject* watched, QEvent* e) {
  // Events that DialogKeyOf takes are consumed before the base filter sees them.
  if (DialogKeyOf(e)) return true;
  return CDevPanel::eventFilter(watched, e);
}

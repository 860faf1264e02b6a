/*
 * Implements the keyboard lighting panel, which moves values between its controls, the current
 * profile's keyboard lighting block and the keyboard picture, with the kbledrules functions
 * deciding what each value means. CreateControls builds every control once. LoadFromProfile and
 * ShowLedControls then route through SelectEntry, which loads an entry's settings under the
 * profile lock and sets visibility from its KB_ENTRY_VIEW. User actions arrive through WindowProc
 * and end in CommitEdit, CommitProfileEdit or ChangeFlow, which store the change through
 * SaveToProfile. The shown entry, group and group paint are kept in m_nEntry, m_nGroup, m_view and
 * m_paint, and every step reads them.
 */
#include "ui/lighting/ledkb.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/device/families.h"
#include "core/keys/defkeys.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msghub.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/pictures/kbcolordlg.h"

namespace {

// The keyboard lighting block of `p`, which must not be null. Callers take the profile lock around
// reads, or run inside a commit.
KbLedBlock& LedOf(PROFILE* p) { return p->Kb.Led; }

}  // namespace

CLedKbDlg_475Std::CLedKbDlg_475Std() : CLedDlg(DEV_KEYBOARD) {}

// A 220-wide, 18-high strip whose bottom edge sits 2 pixels above the control; e.g. rc {30,100,…}
// gives {30,80,250,98}.
RECT CLedKbDlg_475Std::Above(const RECT& rc) { return RECT{rc.left, rc.top - 20, rc.left + 220, rc.top - 2}; }
RECT CLedKbDlg_475Std::RightOf(const RECT& rc) { return RECT{rc.right + 5, rc.top - 2, rc.right + 200, rc.bottom}; }
// The captions sit 10 pixels right of the bar and are 20 high, starting 2 above its top; the speed
// caption is 25 wide and the brightness caption 30 wide.
RECT CLedKbDlg_475Std::SpeedCaptionRect(const RECT& s) { return RECT{s.right + 10, s.top - 2, s.right + 35, s.top + 18}; }
RECT CLedKbDlg_475Std::BrightCaptionRect(const RECT& b) { return RECT{b.right + 10, b.top - 2, b.right + 40, b.top + 18}; }

// The swatches come from NewSwatch and belong to the panel; slots that were never made are still
// null, and deleting null does nothing.
CLedKbDlg_475Std::~CLedKbDlg_475Std() {
  for (CColorBtnDlg* s : m_pSwatch) delete s;
  for (CColorBtnDlg* s : m_pKeySwatch) delete s;
}

void CLedKbDlg_475Std::CreateControls() {
  m_imgThumb = LoadSkinImage("slider2.png");
  m_imgDot = LoadSkinImage("bar_dot.png");
  // A zero-width dot image becomes a null QImage, so MakeBar gets nullptr for the dot instead of
  // an empty image.
  if (m_imgDot.width() == 0) m_imgDot = QImage();
  const KB_LED_LAYOUT& l = LayoutLedPanels();
  for (int i = 0; i < 7; ++i) {
    m_pSwatch[i] = NewSwatch(i, l.swatch[i], KB_SWATCH_COLOURS[i], 1);
    // All seven swatches are made and selected, but only swatch 0 is ever shown; SelectEntry keeps
    // 1 to 6 hidden.
    m_pSwatch[i]->SetSelected(TRUE);
  }
  m_pSwatch[0]->show();
  const int keyIds[2] = {KB_SWATCH_PAINT, KB_SWATCH_FILL};
  const RECT keyRects[2] = {l.paintColour, l.fillColour};
  const COLORREF keyColours[2] = {KB_PAINT_COLOUR, KB_FILL_COLOUR};
  for (int i = 0; i < 2; ++i) {
    m_pKeySwatch[i] = NewSwatch(keyIds[i], keyRects[i], keyColours[i], 1);
    m_pKeySwatch[i]->m_clrFrame = 0x969696;
  }
  // The other-keys swatch starts crossed, i.e. no colour, until ShowGroup loads a group.
  m_pKeySwatch[1]->m_bNoColor = TRUE;

  MakeButton(m_btnColourful, l.colourful, "check_nr.png", "check_ov.png", "check_dn.png", true);
  MakeButton(m_btnKeyMode, l.keyMode, "check_nr.png", "check_ov.png", "check_dn.png", true);
  MakeButton(m_btnLightMode, l.lightMode, "check_nr.png", "check_ov.png", "check_dn.png", true);
  // The panel starts in lighting mode, matching the picture mode 2 that LoadFromProfile sets.
  m_btnLightMode.SetChecked(TRUE);
  MakeList(m_cbEffect, l.effectList);
  MakeButton(m_btnLeft, l.leftDir, "lbtn_nr.png", "lbtn_nr.png", "lbtn_ov.png", true);
  MakeButton(m_btnRight, l.rightDir, "rbtn_nr.png", "rbtn_nr.png", "rbtn_ov.png", true);
  MakeList(m_cbGroup, l.groupList);
  m_cbGroup.SetUserData(0);

  const ST_KB_VAR& cfg = gVar.Kb;
  for (int i : KbEffectListItems(cfg)) m_cbEffect.AddItemStr(GetKbLedName(i), i, 0);
  // The group list holds at most KB_COLOR_GROUPS entries whatever the configuration says; a count
  // of 0 leaves it empty.
  const int groups = std::min<int>(cfg.GaoshouGroupNum, KB_COLOR_GROUPS);
  for (int g = 0; g < groups; ++g) m_cbGroup.AddItemStr(GetGameModeName(g), g, 0);

  MakeBar(m_barSpeed, l.speedBar, IDC_LED_SPEED_BAR, cfg.SpeedNum, KB_LED_BAR_W, &m_imgThumb,
          m_imgDot.isNull() ? nullptr : &m_imgDot);
  MakeBar(m_barBright, l.brightBar, IDC_LED_BRIGHT_BAR, cfg.BriNum, KB_LED_BAR_W, &m_imgThumb,
          m_imgDot.isNull() ? nullptr : &m_imgDot);
  m_barSpeed.Thumb().m_bTrack = TRUE;
  m_barBright.Thumb().m_bTrack = TRUE;
  // Both captions start at level 1, matching the position 1 that MakeBar gives a new bar.
  m_strSpeed = LevelCaption(1);
  m_strBright = LevelCaption(1);
}

int CLedKbDlg_475Std::KeyMatrix(int (&matrix)[KB_LED_PICTURE_KEYS]) const {
  // A negative KeyNum gives n = 0 and a matrix of all -1; a KeyNum above the picture's key count
  // is cut to that count.
  const int n = std::clamp(gVar.Kb.KeyNum, 0, KB_LED_PICTURE_KEYS);
  for (int i = 0; i < KB_LED_PICTURE_KEYS; ++i) matrix[i] = i < n ? g_defKEY[i].dwMatrixInx : -1;
  return n;
}

// ---- Profile ----

void CLedKbDlg_475Std::LoadFromProfile(PROFILE* profile) {
  // The lock covers only the read of nSelected; it is released before the controls change, because
  // ShowLedControls takes it again.
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  DWORD selected = 0;
  {
    CProfileLock lock;
    selected = LedOf(profile).nSelected;
  }
  // A stored selection above 0xFFFF, or one the effect list does not hold, leaves the list with no
  // selection.
  if (selected > 0xFFFF || !m_cbEffect.SelectByValue(static_cast<int>(selected))) m_cbEffect.SetCurSel(-1);
  if (CKBColorDlg* pic = KbPicture()) pic->SetMode(2);
  CheckPair(m_btnLightMode, m_btnKeyMode, true);
  // Clearing m_bShown and then showing the controls re-selects the stored entry through
  // ShowLedControls and previews it.
  m_bShown = false;
  ShowLedControls(true);
}

// Takes no profile lock itself; OnEffectPicked calls it from inside CommitProfileEdit.
void CLedKbDlg_475Std::SaveToProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  const KB_LED_CONTROLS c = FromControls();
  COLORREF keys[KB_LED_PICTURE_KEYS] = {};
  int matrix[KB_LED_PICTURE_KEYS];
  const int n = KeyMatrix(matrix);
  // The picture holds the group's colours only while it shows lighting; in
  // key-assignment mode its keys are dark and the profile keeps its colours.
  CKBColorDlg* pic = KbPicture();
  const bool fromPicture = m_view.perKey && pic && c.lightMode && pic->m_nMode == 2;
  if (fromPicture) pic->GetKeyColors(keys, KB_LED_PICTURE_KEYS);
  KbLedBlock& led = LedOf(profile);
  KbStoreControls(led, c, gVar.Kb);
  // Group colours are written after KbStoreControls, so the picture's key colours are applied on
  // top of the stored controls.
  if (fromPicture) KbStoreGroupColours(led, c.group, matrix, n, keys);
}

KB_LED_CONTROLS CLedKbDlg_475Std::FromControls() const {
  KB_LED_CONTROLS c;
  c.entry = m_nEntry;
  ReadBars(m_barSpeed, m_barBright, &c.speed, &c.bright);
  // Direction 1 is left, 2 is right; CheckPair keeps exactly one of the two buttons checked.
  c.direction = m_btnLeft.GetChecked() ? 1 : 2;
  c.colourful = m_btnColourful.GetChecked() != 0;
  c.colour = m_pSwatch[0] ? m_pSwatch[0]->GetColor() : 0;
  c.slot = m_nSlot;
  c.lightMode = m_btnLightMode.GetChecked() != 0;
  c.group = m_nGroup;
  return c;
}

// ---- Entries ----

void CLedKbDlg_475Std::SelectEntry(int a, PROFILE* profile, BOOL preview) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  const ST_KB_VAR& cfg = gVar.Kb;
  KB_LED_CONTROLS c;
  {
    CProfileLock lock;
    c = KbControlsForEntry(LedOf(profile), a, cfg, m_btnLightMode.GetChecked() != 0);
  }
  m_nEntry = c.entry;
  m_nSlot = c.slot;
  m_nGroup = c.group;
  m_view = KbEntryView(a, cfg);
  m_strBright = LevelCaption(c.bright);
  m_strSpeed = LevelCaption(c.speed);

  m_barBright.setVisible(m_view.brightness);
  m_barSpeed.setVisible(m_view.speed);
  m_cbGroup.setVisible(m_view.perKey);
  for (CColorBtnDlg* s : m_pKeySwatch) s->setVisible(m_view.perKey);
  // Only swatch 0 can show, and only when the entry's view asks for a swatch.
  for (int i = 0; i < 7; ++i) m_pSwatch[i]->setVisible(i == 0 && m_view.swatch);
  m_pSwatch[0]->SetColor(c.colour);
  m_btnColourful.setVisible(m_view.colourful);
  m_btnLeft.setVisible(m_view.direction);
  m_btnRight.setVisible(m_view.direction);

  m_barBright.SetPos(c.bright);
  m_barSpeed.SetPos(c.speed);
  for (CColorBtnDlg* s : m_pKeySwatch) s->SetSelected(TRUE);
  m_btnColourful.SetChecked(c.colourful ? TRUE : FALSE);
  m_pSwatch[0]->SetSelected(TRUE);
  SetDirection(c.direction);

  CKBColorDlg* pic = KbPicture();
  // In the per-key entry the picture gets an "off" effect so that the group's key colours show;
  // other entries clear the key colours and block key selection on the picture.
  if (m_view.perKey) {
    if (pic) {
      KbEffectBuffer off;
      BuildKbFxOff(off.rec());
      pic->SetEffect(off.rec());
    }
    m_cbGroup.SelectByValue(m_nGroup);
    ShowGroup(m_nGroup);
  } else {
    ClearPictureKeys();
    if (pic) pic->m_bAllowSelect = FALSE;
  }
  update();
  // The per-key entry is never previewed as an effect.
  if (preview && !m_view.perKey) PreviewEffect(-1);
}

void CLedKbDlg_475Std::ShowGroup(int g) {
  // With no current profile the colours stay zero, so every key shows dark.
  const bool custom = KbGroupIsCustom(g, gVar.Kb);
  for (CColorBtnDlg* s : m_pKeySwatch) s->setVisible(m_view.perKey && custom);
  COLORREF colours[KB_LED_PICTURE_KEYS] = {};
  int matrix[KB_LED_PICTURE_KEYS];
  const int n = KeyMatrix(matrix);
  if (PROFILE* p = GetCurProfile()) {
    CProfileLock lock;
    KbLoadGroupColours(LedOf(p), g, matrix, n, colours);
  }
  // The swatches show the group's key colour and other keys' colour as its
  // keys hold them.
  bool configured[KB_LED_PICTURE_KEYS];
  KbGroupKeySlots(gVar.Kb, g, matrix, n, configured);
  // m_paint takes the group's key colour, other-keys colour and lit keys from the loaded colours;
  // the key swatch's current colour is passed in as well.
  m_paint = KbReadGroupPaint(colours, configured, n, m_pKeySwatch[0]->GetColor());
  SetKeySwatch(0, m_paint.key);
  SetKeySwatch(1, m_paint.other);
  CKBColorDlg* pic = KbPicture();
  if (!pic) return;
  pic->SetKeyColors(colours, KB_LED_PICTURE_KEYS);
  // Keys can be painted, by click or band, only in a custom group.
  pic->m_bAllowSelect = custom ? TRUE : FALSE;
}

void CLedKbDlg_475Std::SetKeySwatch(int i, COLORREF colour) {
  CColorBtnDlg* s = m_pKeySwatch[i];
  s->SetColor(colour);
  // 0 is the value that crosses a swatch out, so a key colour of pure black cannot be shown as a
  // colour.
  s->m_bNoColor = colour == 0 ? TRUE : FALSE;  // crossed: the keys are off
  s->update();
}

void CLedKbDlg_475Std::ClearPictureKeys() {
  if (CKBColorDlg* pic = KbPicture()) {
    const COLORREF none[KB_LED_PICTURE_KEYS] = {};
    pic->SetKeyColors(none, KB_LED_PICTURE_KEYS);
  }
}

// Swatches 1 to 6 and the two mode checks are not in this list; the mode checks stay visible in
// both modes.
void CLedKbDlg_475Std::ShowLedControls(bool show) {
  m_bShown = show;
  for (QWidget* w : std::initializer_list<QWidget*>{&m_btnLeft, &m_btnRight, &m_cbEffect, &m_barBright, &m_barSpeed,
                                                   &m_cbGroup, m_pSwatch[0], &m_btnColourful, m_pKeySwatch[0],
                                                   m_pKeySwatch[1]})
    w->setVisible(show);
  if (show) {
    if (PROFILE* p = GetCurProfile()) {
      DWORD selected = 0;
      {
        CProfileLock lock;
        selected = LedOf(p).nSelected;
      }
      // Showing always re-selects the stored entry (above 0xFFFF becomes -1), and SelectEntry then
      // narrows visibility to what that entry uses.
      SelectEntry(selected <= 0xFFFF ? static_cast<int>(selected) : -1, p, TRUE);
    }
  }
  update();
}

// ---- Preview ----

KB_PREVIEW_INPUT CLedKbDlg_475Std::PreviewInput() const {
  KB_PREVIEW_INPUT in;
  in.bright = m_barBright.GetPos();
  in.speed = m_barSpeed.GetPos();
  in.direction = m_btnRight.GetChecked() ? 2 : 1;
  in.colour = m_pSwatch[0] ? m_pSwatch[0]->GetColor() : 0;
  in.colourful = m_btnColourful.GetChecked() != 0;
  // isVisibleTo(this) tests the button against this panel, so the answer does not depend on
  // whether the panel itself is on screen.
  in.rightVisible = m_btnRight.isVisibleTo(this);
  return in;
}

// The override that ChangeFlow calls after a commit; the per-key entry gets no preview.
void CLedKbDlg_475Std::PreviewEffect() {
  if (!m_view.perKey) PreviewEffect(-1);
}

void CLedKbDlg_475Std::PreviewEffect(int effectId) {
  CKBColorDlg* pic = KbPicture();
  if (!pic) return;
  KbEffectBuffer buf;
  const KbPreviewKind kind = BuildKbPreview(buf.rec(), m_nEntry, effectId, PreviewInput(), gVar.Kb);
  // Every preview kind except Off clears the picture's key colours, and every kind except None
  // sends the built effect.
  if (kind != KbPreviewKind::Off) ClearPictureKeys();
  if (kind != KbPreviewKind::None) pic->SetEffect(buf.rec());
}

// ---- Handlers ----

void CLedKbDlg_475Std::SetDirection(int d) {
  CheckPair(m_btnLeft, m_btnRight, d == 1);
}

void CLedKbDlg_475Std::SetCaption(UINT bar, int value) {
  if (bar == IDC_LED_SPEED_BAR) m_strSpeed = LevelCaption(value);
  if (bar == IDC_LED_BRIGHT_BAR) m_strBright = LevelCaption(value);
  update();
}

// SelectEntry runs first, so m_nGroup and the controls already hold the new entry when the commit
// saves them. A custom group requests the colour bits; any other group requests only the settings
// bits.
void CLedKbDlg_475Std::OnEffectPicked(int a) {
  PROFILE* p = GetCurProfile();
  if (!p) return;
  SelectEntry(a, p, TRUE);
  const int g = m_nGroup;
  const DWORD flags = KbGroupIsCustom(g, gVar.Kb) ? KbLedApplyColours() : KbLedApplySettings();
  if (parentWidget()) parentWidget()->setFocus();
  // The picked effect marks its group as set, stored with the controls.
  CommitProfileEdit(DeviceKind(), flags, [this, g](PROFILE& profile) {
    // Indices outside 0 to KB_COLOR_GROUPS-1 are not flagged, but the controls are still saved.
    if (g >= 0 && g < KB_COLOR_GROUPS) LedOf(&profile).byGroupFlag[g] = 1;
    SaveToProfile(&profile);
    return true;
  });
}

void CLedKbDlg_475Std::OnGroupPicked(int g) {
  if (!GetCurProfile()) return;
  // The value from the list is mapped to the group that is actually shown before it is stored in
  // m_nGroup.
  m_nGroup = KbShownGroup(static_cast<DWORD>(g), gVar.Kb);
  ShowGroup(m_nGroup);
  update();
  CommitEdit(DeviceKind(), KbGroupIsCustom(m_nGroup, gVar.Kb) ? KbLedApplyGroup() : KbLedApplySettings());
}

void CLedKbDlg_475Std::SetMode(bool light) {
  CheckPair(m_btnLightMode, m_btnKeyMode, light);
  // The parent receives WM_KB_PANEL_MODE with 1 for lighting and 0 for key mode; picture mode 2 is
  // lighting and 1 is key assignment.
  if (QWidget* parent = parentWidget()) SendMessage(HwndOf(parent), WM_KB_PANEL_MODE, light ? 1 : 0, 0);
  if (CKBColorDlg* pic = KbPicture()) {
    pic->SetMode(light ? 2 : 1);
    if (!light) pic->m_bAllowSelect = FALSE;
  }
  ShowLedControls(light);
}

void CLedKbDlg_475Std::OnCommand(HWND from) {
  if (!from) return;
  if (from == m_cbEffect.GetSafeHwnd()) {
    // A list command with no current item, which is selection -1, is ignored.
    if (m_cbEffect.GetCurSel() >= 0) OnEffectPicked(static_cast<int>(m_cbEffect.GetUserData()));
  } else if (from == m_btnColourful.GetSafeHwnd()) {
    // The colourful check is flipped here by hand before the change flow stores it.
    m_btnColourful.SetChecked(!m_btnColourful.GetChecked());
    ChangeFlow(KbLedApplyColours());
  } else if (from == m_btnLeft.GetSafeHwnd()) {
    SetDirection(1);
    ChangeFlow(KbLedApplyColours());
  } else if (from == m_btnRight.GetSafeHwnd()) {
    SetDirection(2);
    ChangeFlow(KbLedApplyColours());
  } else if (from == m_cbGroup.GetSafeHwnd()) {
    if (m_cbGroup.GetCurSel() >= 0) OnGroupPicked(static_cast<int>(m_cbGroup.GetUserData()));
  } else if (from == m_btnLightMode.GetSafeHwnd()) {
    SetMode(true);
  } else if (from == m_btnKeyMode.GetSafeHwnd()) {
    SetMode(false);
  }
}

void CLedKbDlg_475Std::OnColorPicked(COLORREF colour, int id) {
  PROFILE* p = GetCurProfile();
  if (!p) return;
  DWORD flags = 0;
  if (m_view.perKey) {
    // In the per-key entry only the key-colour and other-keys swatches commit; any other id leaves
    // flags at 0, so nothing is stored.
    if (id == KB_SWATCH_PAINT || id == KB_SWATCH_FILL) {
      // The key colour recolours the lit keys, the other keys' colour every
      // other key.
      const bool key = id == KB_SWATCH_PAINT;
      SetKeySwatch(key ? 0 : 1, colour);
      m_pKeySwatch[key ? 0 : 1]->SetSelected(TRUE);
      COLORREF colours[KB_LED_PICTURE_KEYS] = {};
      CKBColorDlg* pic = KbPicture();
      if (pic) pic->GetKeyColors(colours, KB_LED_PICTURE_KEYS);
      if (key)
        KbSetKeyColour(m_paint, colour, colours);
      else
        KbSetOtherColour(m_paint, colour, colours);
      if (pic) pic->SetKeyColors(colours, KB_LED_PICTURE_KEYS);
      flags = key ? KbLedApplyGroup() : KbLedApplyColours();
    }
  } else {
    m_pSwatch[0]->SetSelected(TRUE);
    m_pSwatch[0]->SetColor(colour);
    // Picking an effect colour turns the colourful check off.
    m_btnColourful.SetChecked(FALSE);
    if (gVar.Kb.ShowEffect != 0)
      PreviewEffect(-1);
    else
      ClearPictureKeys();
    flags = KbLedApplyColours();
  }
  if (flags != 0) CommitEdit(DeviceKind(), flags);
  if (parentWidget()) parentWidget()->setFocus();
}

void CLedKbDlg_475Std::OnKeyClick(int slot) {
  CKBColorDlg* pic = KbPicture();
  // Key clicks paint only in the per-key entry with a custom group shown; out-of-range slots are
  // ignored.
  if (slot < 0 || slot >= KB_LED_PICTURE_KEYS || !pic || !GetCurProfile() || !m_view.perKey ||
      !KbGroupIsCustom(m_nGroup, gVar.Kb))
    return;
  pic->SetKeyColor(slot, KbToggleKey(m_paint, slot));
  CommitEdit(DeviceKind(), KbLedApplyGroup());
}

void CLedKbDlg_475Std::OnKeysSelected() {
  CKBColorDlg* pic = KbPicture();
  if (!pic || !GetCurProfile()) return;
  bool changed = false;
  for (WORD slot : pic->m_SelKeys) {
    // Selected slots of 0xFFFF and slots past the picture's keys are skipped; a commit happens
    // only if some key actually changed colour.
    if (slot == 0xFFFF || slot >= KB_LED_PICTURE_KEYS) continue;
    const COLORREF colour = KbLightKey(m_paint, slot);
    if (pic->GetKeyColor(slot) != colour) changed = true;
    pic->SetKeyColor(slot, colour);
  }
  if (changed) CommitEdit(DeviceKind(), KbLedApplyGroup());
}

LRESULT CLedKbDlg_475Std::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The panel handles WM_COMMAND itself rather than passing it to CLedDlg::WindowProc, and
    // always reports it handled.
    case WM_COMMAND:
      CloseMenu();
      OnCommand(reinterpret_cast<HWND>(lParam));
      return 1;
    // Dragging updates only the caption; the bar's final position (WM_SLIDER_POS) is what stores
    // and applies.
    case WM_SLIDER_TRACK:
      SetCaption(static_cast<UINT>(lParam), static_cast<int>(wParam));
      return 0;
    case WM_SLIDER_POS:
      if (lParam != LPARAM(IDC_LED_SPEED_BAR) && lParam != LPARAM(IDC_LED_BRIGHT_BAR)) return 0;
      SetCaption(static_cast<UINT>(lParam), static_cast<int>(wParam));
      ChangeFlow(KbLedApplySettings());
      return 0;
    // Swatch clicks and menu picks are swallowed with nothing done.
    case WM_SWATCH_CLICK:
    case WM_MENU_PICK:
      return 1;
    case WM_SWATCH_COLOR:
    case WM_SET_COLOR:
      OnColorPicked(static_cast<COLORREF>(wParam), static_cast<int>(lParam));
      return 1;
    case WM_KB_KEY_CLICK:
      OnKeyClick(static_cast<int>(wParam));
      return 1;
    case WM_KB_KEYS_SELECTED:
      OnKeysSelected();
      return 1;
    default:
      return 0;
  }
}

// ---- Texts, skin, painting ----

void CLedKbDlg_475Std::UpdateTexts() {
  RenameList(m_cbEffect, [](int i) { return GetKbLedName(i); });
  for (int k = 0; k < m_cbGroup.GetCount(); ++k) {
    const int g = m_cbGroup.GetItemValue(k);
    // Group items are addressed by their value g, not by their row k.
    m_cbGroup.SetItemName(g, GetGameModeName(g).c_str(), 0);
  }
  update();
}

void CLedKbDlg_475Std::UpdateSkin() {
  // The background is reloaded first, because the reskin calls cut the controls' backgrounds from
  // it.
  ReloadBackground();
  ReskinLists({&m_cbGroup, &m_cbEffect});
  ReskinChecks({&m_btnKeyMode, &m_btnLightMode, &m_btnColourful});
  ReskinBars({&m_barSpeed, &m_barBright});
  update();
}

void CLedKbDlg_475Std::mousePressEvent(QMouseEvent* e) {
  CLedDlg::mousePressEvent(e);
  if (parentWidget()) parentWidget()->setFocus();
}

void CLedKbDlg_475Std::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBack(p);
  const KB_LED_LAYOUT& l = LayoutLedPanels();
  DrawLabel(p, g_Text.tc_kb(1), RightOf(l.keyMode));
  DrawLabel(p, g_Text.tc_kb(2), RightOf(l.lightMode));
  auto shown = [this](const QWidget* w) { return w && w->isVisibleTo(this); };
  if (shown(m_pSwatch[0])) DrawLabel(p, g_Text.tc_ms(8), Above(l.swatch[0]));
  if (shown(&m_btnColourful)) {
    PROFILE* pro = GetCurProfile();
    // Reads nSelected directly; with no profile the colourful label falls back to text 5.
    const int sel = pro ? static_cast<int>(pro->Kb.Led.nSelected) : -1;
    const bool first = pro && KbColourfulIsFirstLabel(sel, gVar.Kb);
    DrawLabel(p, g_Text.tc_adv_str(first ? 1 : 5), RightOf(l.colourful));
  }
  if (shown(&m_barSpeed)) {
    DrawLabel(p, g_Text.tc_speed(), Above(l.speedBar));
    DrawLabel(p, m_strSpeed, SpeedCaptionRect(l.speedBar));
  }
  if (shown(&m_barBright)) {
    DrawLabel(p, g_Text.tc_brightness(), Above(l.brightBar));
    DrawLabel(p, m_strBright, BrightCaptionRect(l.brightBar));
  }
  if (shown(&m_btnLeft)) DrawLabel(p, g_Text.tc_direct(), Above(l.leftDir));
  if (shown(&m_cbGroup)) {
    DrawLabel(p, g_Text.tc_adv_str(6), Above(l.groupList));
    // The key-colour labels are drawn only while the group list and the key swatch are both
    // visible, i.e. for a custom group.
    if (shown(m_pKeySwatch[0])) {
      DrawLabel(p, g_Text.tc_adv_str(7), Above(l.paintColour));
      DrawLabel(p, g_Text.tc_adv_str(8), Above(l.fillColour));
    }
  }
}

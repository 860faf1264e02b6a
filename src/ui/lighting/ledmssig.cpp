/*
 * Builds and runs the per-mode lighting panel: a mode list, a style (sub-mode) list, speed,
 * second-speed and brightness bars sharing one place, two level bars and one colour swatch.
 * LoadFromProfile reads the stored mode under the profile lock. SelectMode then loads that mode's
 * entry through MsSigShown and shows only what MsSigView names for the mode, firmware family and
 * sub-mode. m_state holds the mode and sub-mode, and FromControls adds the bars' and swatch's
 * values. SaveToProfile stores only while a mode is held (m_state.mode >= 0), and picking a
 * sub-mode commits first, then reselects the mode to rebuild the view.
 */
#include "ui/lighting/ledmssig.h"

#include <QPainter>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/device/families.h"
#include "core/device/mouse/dev7163.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/lighting/ledmsdraw.h"

namespace {

constexpr int kBarW = 175;
constexpr int kPanelH = 320;
constexpr UINT kWrapFormat = 0x8114;
constexpr COLORREF kSeparator = 0x5A5A5A;
// One value per brightness level; only the brightness bar is given this table.
constexpr int kBrightValues[MS_BRIGHT_LEVELS] = {1, 2, 3, 4};


}  // namespace

CLedMsDlg_7163Sig::CLedMsDlg_7163Sig() : CLedDlg(DEV_MOUSE, MS_APPLY_GENERAL) {}

CLedMsDlg_7163Sig::~CLedMsDlg_7163Sig() {
  delete m_pSwatch;
  m_pSwatch = nullptr;
}

// Everything chains from the mode list (20,45)-(169,66): the shared bar place is
// (20,106)-(195,124), the style list (20,179)-(169,200), level A (20,228)-(195,246), level B
// (20,274)-(195,292) and the swatch (20,196)-(44,220).
void CLedMsDlg_7163Sig::LayoutControls() {
  m_rcList = RECT{20, 45, 169, 66};
  const RECT& l = m_rcList;
  m_rcSwatch = RECT{l.left, l.bottom + 130, l.left + 24, l.bottom + 154};
  m_rcBar = RECT{l.left, l.bottom + 40, l.left + kBarW, l.bottom + 58};
  m_rcSub = RECT{m_rcBar.left, m_rcBar.bottom + 55, m_rcBar.left + 149, m_rcBar.bottom + 76};
  m_rcLevelA = RECT{m_rcSub.left, m_rcSub.bottom + 28, m_rcSub.left + kBarW, m_rcSub.bottom + 46};
  m_rcLevelB = RECT{m_rcLevelA.left, m_rcLevelA.bottom + 28, m_rcLevelA.left + kBarW, m_rcLevelA.bottom + 46};
  m_rcPanel = RECT{0, 0, m_nHeaderW, kPanelH};
}

void CLedMsDlg_7163Sig::CreateControls() {
  m_images.Load();
  LayoutControls();
  resize(RectWidth(m_rcPanel), RectHeight(m_rcPanel));

  // Id 0 is the only swatch id OnSwatchColour reacts to.
  m_pSwatch = NewSwatch(0, m_rcSwatch, 0, 2);
  m_pSwatch->show();
  MakeList(m_cbMode, m_rcList);
  MakeList(m_cbSub, m_rcSub);
  m_cbSub.m_nPopupWidth = RectWidth(m_rcList) - 4;
  const QImage* dot = m_images.Dot();
  // Speed (5 positions), second speed (6) and brightness all take m_rcBar; SelectMode shows the
  // ones the view asks for.
  MakeBar(m_barSpeed, m_rcBar, IDC_LED_SPEED_BAR, 5, kBarW, &m_images.thumb, dot);
  MakeBar(m_barSpeed2, m_rcBar, IDC_LED_SPEED2_BAR, 6, kBarW, &m_images.thumb, dot);
  MakeBar(m_barBright, m_rcBar, IDC_LED_BRIGHT_BAR, MS_BRIGHT_LEVELS, kBarW, &m_images.thumb, dot, kBrightValues);
  MakeBar(m_barLevelA, m_rcLevelA, IDC_LED_LEVEL_A_BAR, MS_SIG_LEVELS, kBarW, &m_images.thumb, dot);
  MakeBar(m_barLevelB, m_rcLevelB, IDC_LED_LEVEL_B_BAR, MS_SIG_LEVELS, kBarW, &m_images.thumb, dot);
  for (int list = 0; list < 2; ++list)
    for (const MS_SIG_ITEM& item : MsSigSubItems(list)) m_cbSub.AddItemStr(g_Text.ByKey(item.key), item.value, list);
  // Only modes 0 .. 4 are listed, less those masked out, so mode 5 can be held from a stored
  // profile but never picked.
  FillEffectList(m_cbMode, 5, static_cast<DWORD>(gVar.Ms.LedMask), [this](int i) { return GetLedEffectName(i); });
  // Nothing is shown before a mode is loaded or picked.
  for (QWidget* w : std::initializer_list<QWidget*>{&m_cbSub, &m_barSpeed, &m_barSpeed2, &m_barBright, &m_barLevelA,
                                                    &m_barLevelB, m_pSwatch})
    w->hide();
  installEventFilter(this);
}

std::u16string CLedMsDlg_7163Sig::GetLedEffectName(int mode) const {
  const std::string key = MsSigModeNameKey(mode);
  return key.empty() ? std::u16string() : g_Text.ByKey(key.c_str());
}

MS_SIG_STATE CLedMsDlg_7163Sig::FromControls() const {
  // Mode and sub-mode come from the held state. Every bar is read whether visible or not, and the
  // colour only when the swatch exists.
  MS_SIG_STATE s = m_state;
  s.speed = m_barSpeed.GetPos();
  s.speed2 = m_barSpeed2.GetPos();
  s.bright = m_barBright.GetPos();
  s.levelA = m_barLevelA.GetPos();
  s.levelB = m_barLevelB.GetPos();
  if (m_pSwatch) s.clr = m_pSwatch->GetColor();
  return s;
}

void CLedMsDlg_7163Sig::SelectMode(int mode) {
  PROFILE* p = GetCurProfile();
  if (!p || mode < 0 || mode >= MS_SIG_MODES) return;
  MS_SIG_STATE s = FromControls();
  // The family flag is read once, outside the lock, and used both for loading and for the view.
  const bool family2 = MsFwFamilyIs2() != 0;
  {
    CProfileLock lock;
    // MsSigShown fills s from the block's entry for the mode; on false the held state and every
    // control stay as they were.
    if (!MsSigShown(*GetMsLedBlock(p), mode, family2, &s)) return;
  }
  m_state = s;
  // The view depends on the sub-mode just loaded, so it is computed only after s is filled.
  const MS_SIG_VIEW v = MsSigView(mode, family2, s.sub);
  m_barSpeed.setVisible(v.speed);
  m_barSpeed2.setVisible(v.speed2);
  m_barBright.setVisible(v.bright);
  m_barLevelA.setVisible(v.levelA);
  m_barLevelB.setVisible(v.levelB);
  m_cbSub.setVisible(v.subList >= 0);
  if (m_pSwatch) {
    m_pSwatch->setVisible(v.swatch);
    m_pSwatch->SetSelected(v.swatch ? TRUE : FALSE);
    m_pSwatch->SetColor(s.clr);
  }
  // Switching the item set first lets SelectByValue look for the sub-mode among the right list's
  // items.
  if (v.subList >= 0) m_cbSub.SetList(v.subList);
  if (!m_cbSub.SelectByValue(s.sub)) m_cbSub.SetCurSel(-1);  // no list: kept as loaded
  m_barLevelA.SetPos(s.levelA);
  m_barLevelB.SetPos(s.levelB);
  // Mode 4 drives the 6-position second speed bar, and modes 2, 3 and 5 the first. For any other
  // mode neither speed bar is set and the speed caption keeps its last text.
  if (mode == 4) {
    m_barSpeed2.SetPos(s.speed2);
    m_strSpeed = MsSigSpeedCaption(true, m_barSpeed2.GetPos());
  } else if (mode == 2 || mode == 3 || mode == 5) {
    m_barSpeed.SetPos(s.speed);
    m_strSpeed = MsSigSpeedCaption(false, m_barSpeed.GetPos());
  }
  m_barBright.SetPos(s.bright);
  m_strBright = MsBrightCaption(m_barBright.GetPos());
  m_strLevelA = LevelCaption(m_barLevelA.GetPos());
  m_strLevelB = LevelCaption(m_barLevelB.GetPos());
  update();
}

void CLedMsDlg_7163Sig::LoadFromProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  DWORD stored = 0;
  {
    CProfileLock lock;
    stored = GetMsLedBlock(profile)->dwEffect;
  }
  if (stored >= static_cast<DWORD>(MS_SIG_MODES)) {
    // No mode of this panel: the list shows none and nothing is stored
    // until the user picks a mode.
    m_state.mode = -1;
    m_cbMode.SetCurSel(-1);
    update();
    return;
  }
  // The cast cannot lose anything: stored is below MS_SIG_MODES here.
  const int mode = static_cast<int>(stored);
  if (!m_cbMode.SelectByValue(mode)) m_cbMode.SetCurSel(-1);  // mode 5 or masked: held, not listed
  SelectMode(mode);
}

void CLedMsDlg_7163Sig::SaveToProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  // With no held mode nothing is written, so a block holding a mode this panel cannot load stays
  // as stored.
  if (!profile || m_state.mode < 0) return;
  const MS_SIG_STATE s = FromControls();
  MsSigStore(s, GetMsLedBlock(profile));
}

void CLedMsDlg_7163Sig::UpdateTexts() {
  RenameList(m_cbMode, [this](int i) { return GetLedEffectName(i); });
  // Both style lists, then the shown item's caption again.
  for (int list = 0; list < 2; ++list)
    for (const MS_SIG_ITEM& item : MsSigSubItems(list))
      m_cbSub.SetItemName(item.value, g_Text.ByKey(item.key).c_str(), list);
  // Re-selecting the current item makes the shown caption pick up its new name.
  if (m_cbSub.GetCurSel() >= 0) m_cbSub.SetCurSel(m_cbSub.GetCurSel());
  m_cbSub.update();
  update();
}

void CLedMsDlg_7163Sig::UpdateSkin() {
  ReloadBackground();
  m_images.thumb = LoadSkinImage("slider2.png");
  ReskinLists({&m_cbMode, &m_cbSub});
  ReskinBars({&m_barSpeed, &m_barBright});
  update();
}

// Speed, second speed and brightness share m_rcBar and repaint the same caption strip, while the
// level bars repaint their own. Only that strip is updated, not the whole panel.
bool CLedMsDlg_7163Sig::OnBarMoved(UINT id) {
  const CPngSliderBar* bar = nullptr;
  const RECT* rc = &m_rcBar;
  switch (id) {
    case IDC_LED_SPEED_BAR:
      bar = &m_barSpeed;
      m_strSpeed = MsSigSpeedCaption(false, m_barSpeed.GetPos());
      break;
    case IDC_LED_SPEED2_BAR:
      bar = &m_barSpeed2;
      m_strSpeed = MsSigSpeedCaption(true, m_barSpeed2.GetPos());
      break;
    case IDC_LED_BRIGHT_BAR:
      bar = &m_barBright;
      m_strBright = MsBrightCaption(m_barBright.GetPos());
      break;
    case IDC_LED_LEVEL_A_BAR:
      bar = &m_barLevelA;
      rc = &m_rcLevelA;
      m_strLevelA = LevelCaption(m_barLevelA.GetPos());
      break;
    case IDC_LED_LEVEL_B_BAR:
      bar = &m_barLevelB;
      rc = &m_rcLevelB;
      m_strLevelB = LevelCaption(m_barLevelB.GetPos());
      break;
    default:
      // An id of no bar here returns false so the base class can handle it.
      return false;
  }
  if (bar) update(QRectFromRECT(CaptionBeside(*rc, width())));
  return true;
}

void CLedMsDlg_7163Sig::OnSwatchColour(int id) {
  if (id == 0 && m_pSwatch) m_pSwatch->SetSelected(TRUE);
}

CLedDlg::ControlChange CLedMsDlg_7163Sig::OnControlCommand(HWND from) {
  if (from == m_cbMode.GetSafeHwnd()) {
    // No selection means mode 5 or a masked mode is held; nothing changes.
    if (m_cbMode.GetCurSel() < 0) return ControlChange::Nothing;
    SelectMode(static_cast<int>(m_cbMode.GetUserData()));
    return ControlChange::Changed;
  }
  if (from == m_cbSub.GetSafeHwnd()) {
    // A style pick before any mode is held is ignored.
    if (m_cbSub.GetCurSel() < 0 || m_state.mode < 0) return ControlChange::Nothing;
    m_state.sub = static_cast<int>(m_cbSub.GetUserData());
    CommitEdit(DeviceKind(), 0);  // applied with the change
    SelectMode(m_state.mode);     // the new sub-mode shows or hides the level bars
    return ControlChange::Changed;
  }
  return ControlChange::NotOurs;
}

void CLedMsDlg_7163Sig::DrawBarLabels(QPainter& p, const CPngSliderBar& bar, const RECT& rc, const char* key,
                                      const std::u16string& caption) {
  if (!bar.isVisibleTo(this)) return;
  DrawCaption(p, caption, CaptionBeside(rc, width()));
  DrawLabel(p, g_Text.ByKey(key), LabelAboveBar(rc));
}

void CLedMsDlg_7163Sig::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBack(p);
  DrawLabel(p, g_Text.ByKey("tc_ms14"), LabelAbove(m_rcList));
  // The separator and the style label appear only along with the style list; the line runs 35
  // pixels above it, inset 7 pixels each side.
  if (m_cbSub.isVisibleTo(this)) {
    p.setPen(QColorFromRef(kSeparator));
    p.drawLine(rect().left() + 7, m_rcSub.top - 35, rect().right() - 7, m_rcSub.top - 35);
    p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
    DrawLabel(p, g_Text.ByKey("tc_ms2_led7"), LabelAbove(m_rcSub));
  }
  DrawBarLabels(p, m_barSpeed, m_rcBar, "tc_speed", m_strSpeed);
  // Speed and second speed both print m_strSpeed at m_rcBar; whichever bar is visible shows it.
  DrawBarLabels(p, m_barSpeed2, m_rcBar, "tc_speed", m_strSpeed);
  DrawBarLabels(p, m_barBright, m_rcBar, "tc_brightness", m_strBright);
  if (m_pSwatch && m_pSwatch->isVisibleTo(this))
    DrawTextDT(p, QStr(g_Text.ByKey("tc_adv_str4")),
               QRectFromRECT(RECT{m_rcSwatch.left, m_rcSwatch.top - 26, m_rcSwatch.left + 220, m_rcSwatch.top - 10}),
               kWrapFormat);
  DrawBarLabels(p, m_barLevelA, m_rcLevelA, "tc_ms2_led8", m_strLevelA);
  DrawBarLabels(p, m_barLevelB, m_rcLevelB, "tc_ms2_led9", m_strLevelB);
}

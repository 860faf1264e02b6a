/*
 * Builds and runs the lighting panel for two-zone mice: two stacked zones, each with an effect
 * list, a speed bar and a brightness bar sharing one place, a row of colour swatches and a hidden
 * colourful check. CreateControls lays out and creates every control. LoadFromProfile splits the
 * stored effect word into one effect per zone, and SelectEffectZone loads that zone's entry under
 * the profile lock and shows only the controls the effect's view names. SaveToProfile merges each
 * zone's held state with what its controls show and stores both zones in one call; the speed and
 * brightness captions are single strings shared by both zones.
 */
#include "ui/lighting/ledms2light.h"

#include <QPainter>

#include "base/messages.h"
#include "base/strutil.h"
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
constexpr int kPanelH = 430;
constexpr UINT kWrapFormat = 0x8114;
constexpr COLORREF kSeparator = 0x5A5A5A;


// A zone's swatch row from swatch 0's rectangle, and its check under it.
void LayoutRow(CLedMsDlg_2Light::ZONE& z, const RECT& first) {
  z.rcSwatch[0] = first;
  // Each next swatch is 21 wide after a 6-pixel gap: from zone 1's first swatch (20,161)-(41,181)
  // the second is (47,161)-(68,181). The loop fills MS_2L_SWATCHES + 1 rectangles, which
  // rcSwatch's size allows.
  for (int i = 1; i <= MS_2L_SWATCHES; ++i) {
    const RECT& p = z.rcSwatch[i - 1];
    z.rcSwatch[i] = RECT{p.right + 6, p.top, p.right + 27, p.bottom};
  }
  z.rcCheck = RECT{first.left, first.bottom + 8, first.left + 11, first.bottom + 19};
}

}  // namespace

CLedMsDlg_2Light::CLedMsDlg_2Light() : CLedDlg(DEV_MOUSE, MS_APPLY_GENERAL) {}

CLedMsDlg_2Light::~CLedMsDlg_2Light() {
  for (ZONE& z : m_zone)
    for (CColorBtnDlg*& sw : z.swatch) {
      delete sw;
      sw = nullptr;
    }
}

// Every position chains from zone 1's list. Zone 1's bar place is (20,101)-(195,119); zone 2's
// list starts 140 below it at (20,259)-(169,280), and zone 2's bar place is (20,315)-(195,333).
// Both bars of a zone share rcSpeed.
void CLedMsDlg_2Light::LayoutControls() {
  ZONE& a = m_zone[0];
  ZONE& b = m_zone[1];
  a.rcList = RECT{20, 45, 169, 66};
  a.rcSpeed = RECT{a.rcList.left, a.rcList.bottom + 35, a.rcList.left + kBarW, a.rcList.bottom + 53};
  LayoutRow(a, RECT{a.rcList.left, a.rcList.bottom + 95, a.rcList.left + 21, a.rcList.bottom + 115});
  b.rcList = RECT{a.rcSpeed.left, a.rcSpeed.bottom + 140, a.rcSpeed.left + 149, a.rcSpeed.bottom + 161};
  b.rcSpeed = RECT{b.rcList.left, b.rcList.bottom + 35, b.rcList.left + kBarW, b.rcList.bottom + 53};
  LayoutRow(b, RECT{b.rcList.left, b.rcList.bottom + 90, b.rcList.left + 21, b.rcList.bottom + 110});
  m_rcPanel = RECT{0, 0, m_nHeaderW, kPanelH};
}

void CLedMsDlg_2Light::CreateControls() {
  // Images load first because every bar is handed pointers into m_images. Layout runs before
  // resize because it sets m_rcPanel.
  m_images.Load();
  LayoutControls();
  resize(RectWidth(m_rcPanel), RectHeight(m_rcPanel));
  const QImage* dot = m_images.Dot();
  const UINT speedId[2] = {IDC_LED_SPEED_BAR, IDC_LED_ZONE2_SPEED_BAR};
  const UINT brightId[2] = {IDC_LED_BRIGHT_BAR, IDC_LED_ZONE2_BRIGHT_BAR};
  const DWORD mask = static_cast<DWORD>(gVar.Ms.LedMask);
  for (int k = 0; k < 2; ++k) {
    ZONE& z = m_zone[k];
    for (int i = 0; i < MS_2L_SWATCHES; ++i) {
      // Zone 1's swatch ids are the plain index and zone 2's start at LED_ZONE2_SWATCH_ID;
      // SwatchOf maps an id back to its zone and index.
      z.swatch[i] = NewSwatch(k == 0 ? i : LED_ZONE2_SWATCH_ID + i, z.rcSwatch[i], 0, 2);
      z.swatch[i]->show();
    }
    MakeList(z.list, z.rcList);
    z.list.m_nPopupWidth = RectWidth(m_zone[0].rcList) - 4;
    MakeButton(z.check, z.rcCheck, "check_nr.png", "check_ov.png", "check_dn.png", true);
    // The colourful check is created but stays hidden; only OnControlCommand toggles it and copies
    // it into the zone's state.
    z.check.hide();
    MakeBar(z.speed, z.rcSpeed, speedId[k], MS_2L_SPEEDS, kBarW, &m_images.thumb, dot);
    // The brightness bar takes the speed bar's rectangle, so both sit in one place and the
    // effect's view decides which of them show.
    MakeBar(z.bright, z.rcSpeed, brightId[k], MS_BRIGHT_LEVELS, kBarW, &m_images.thumb, dot);
    FillEffectList(z.list, MS_2L_EFFECTS, mask, [this](int i) { return GetLedEffectName(i); });
  }
  m_strSpeed = Ms2LightSpeedCaption(1);
  m_strBright = MsBrightCaption(1);
  installEventFilter(this);
}

std::u16string CLedMsDlg_2Light::GetLedEffectName(int effect) const {
  const std::string key = Ms2LightEffectNameKey(effect);
  return key.empty() ? std::u16string() : g_Text.ByKey(key.c_str());
}

MS_2L_ZONE CLedMsDlg_2Light::FromControls(int k) const {
  const ZONE& z = m_zone[k];
  // Effect and colourful come from the held state; the bars and swatches then overwrite speed,
  // brightness, colours and on flags.
  MS_2L_ZONE s = z.state;
  ReadBars(z.speed, z.bright, &s.speed, &s.bright);
  ReadSwatches(z.swatch, MS_2L_SWATCHES, s.clr, s.on);
  return s;
}

void CLedMsDlg_2Light::SelectEffectZone(int k, int effect) {
  PROFILE* p = GetCurProfile();
  // With no profile, or an effect outside 0 .. MS_2L_EFFECTS - 1, the zone keeps what it shows.
  if (!p || effect < 0 || effect >= MS_2L_EFFECTS) return;
  ZONE& z = m_zone[k];
  // The controls' values are the starting point, so whatever the stored entry leaves unset keeps
  // what is on screen.
  MS_2L_ZONE s = FromControls(k);
  {
    CProfileLock lock;
    Ms2LightLoadZone(GetMsLedBlock(p)->Entry[k], effect, &s);
  }
  z.state = s;
  const MS_2L_VIEW v = Ms2LightView(gVar.Ms.LedOpt, effect);
  z.speed.setVisible(v.speed);
  z.bright.setVisible(v.bright);
  // Hidden again whatever the view says, yet its checked state still tracks the loaded colourful
  // flag.
  z.check.hide();
  z.check.SetChecked(s.colourful ? TRUE : FALSE);
  SetBars(z.speed, z.bright, s.speed, s.bright);
  // Only the first v.swatches swatches show; with 3, swatches 0 .. 2 show and the rest hide but
  // keep their colours and on flags.
  for (int i = 0; i < MS_2L_SWATCHES; ++i)
    if (z.swatch[i]) z.swatch[i]->setVisible(i < v.swatches);
  SetSwatches(z.swatch, MS_2L_SWATCHES, s.clr, s.on);
  // The shared captions take this zone's bar positions after SetBars, so when zone 2 loads last
  // its levels are what both zones display.
  m_strSpeed = Ms2LightSpeedCaption(z.speed.GetPos());
  m_strBright = MsBrightCaption(z.bright.GetPos());
  update();
}

void CLedMsDlg_2Light::LoadFromProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  int effect[2] = {0, 0};
  {
    CProfileLock lock;
    Ms2LightUnpack(GetMsLedBlock(profile)->dwEffect, &effect[0], &effect[1]);
  }
  for (int k = 0; k < 2; ++k)
    if (!m_zone[k].list.SelectByValue(effect[k])) m_zone[k].list.SetCurSel(-1);  // masked: held, not listed
  SelectEffectZone1(effect[0]);
  SelectEffectZone2(effect[1]);
}

void CLedMsDlg_2Light::SaveToProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  const MS_2L_ZONE z1 = FromControls(0);
  const MS_2L_ZONE z2 = FromControls(1);
  Ms2LightStore(z1, z2, GetMsLedBlock(profile));
}

void CLedMsDlg_2Light::UpdateTexts() {
  for (ZONE& z : m_zone) RenameList(z.list, [this](int i) { return GetLedEffectName(i); });
  update();
}

void CLedMsDlg_2Light::UpdateSkin() {
  ReloadBackground();
  m_images.thumb = LoadSkinImage("slider2.png");
  ReskinLists({&m_zone[0].list, &m_zone[1].list});
  ReskinBars({&m_zone[0].speed, &m_zone[0].bright, &m_zone[1].speed, &m_zone[1].bright});
  update();
}

// Ids 0 .. 7 belong to zone 1, and LED_ZONE2_SWATCH_ID .. LED_ZONE2_SWATCH_ID + 7 to zone 2; id
// 0x22 gives *z = 1 and *i = 2. Callers check the index against MS_2L_SWATCHES.
bool CLedMsDlg_2Light::SwatchOf(int id, int* z, int* i) {
  if (id >= 0 && id < 8) {
    *z = 0;
    *i = id;
    return true;
  }
  if (id >= LED_ZONE2_SWATCH_ID && id < LED_ZONE2_SWATCH_ID + 8) {
    *z = 1;
    *i = id - LED_ZONE2_SWATCH_ID;
    return true;
  }
  return false;
}

void CLedMsDlg_2Light::OnSwatchToggle(bool enable, int id) {
  int k = 0, i = 0;
  // Ms2LightSwatchClick decides the click on the zone's state as the controls show it; when it
  // returns false, nothing changes and no change is flowed.
  if (SwatchOf(id, &k, &i) && i < MS_2L_SWATCHES) {
    ZONE& z = m_zone[k];
    MS_2L_ZONE s = FromControls(k);
    if (!Ms2LightSwatchClick(&s, i, enable)) return;  // effect 0, or the zone's last colour
    z.swatch[i]->SetOn(s.on[i] ? TRUE : FALSE);
  } else if (SwatchOf(id, &k, &i) && m_zone[k].state.effect == 0) {
    return;
  }
  ChangeFlow(MS_APPLY_GENERAL);
}

bool CLedMsDlg_2Light::OnBarMoved(UINT id) {
  for (ZONE& z : m_zone) {
    if (id == z.speed.GetDlgCtrlID()) {
      m_strSpeed = Ms2LightSpeedCaption(z.speed.GetPos());
    } else if (id == z.bright.GetDlgCtrlID()) {
      m_strBright = MsBrightCaption(z.bright.GetPos());
    } else {
      continue;
    }
    // Both zones draw the captions: the level set last shows beside both.
    update();
    return true;
  }
  return false;
}

void CLedMsDlg_2Light::OnSwatchColour(int id) {
  int k = 0, i = 0;
  if (SwatchOf(id, &k, &i) && i < MS_2L_SWATCHES && m_zone[k].swatch[i]) m_zone[k].swatch[i]->SetOn(TRUE);
}

CLedDlg::ControlChange CLedMsDlg_2Light::OnControlCommand(HWND from) {
  ZONE& a = m_zone[0];
  ZONE& b = m_zone[1];
  if (from == a.list.GetSafeHwnd()) {
    if (a.list.GetCurSel() < 0) return ControlChange::Nothing;
    SelectEffectZone1(static_cast<int>(a.list.GetUserData()));
  } else if (from == b.list.GetSafeHwnd()) {
    if (b.list.GetCurSel() < 0) return ControlChange::Nothing;
    // Zone 2 stores before it loads: the picked effect with the zone's
    // settings as they were.
    const int picked = static_cast<int>(b.list.GetUserData());
    // The effect is set before CommitEdit so the commit carries the pick. An out-of-range value
    // leaves the held effect as it was, and SelectEffectZone2 then ignores it.
    if (picked >= 0 && picked < MS_2L_EFFECTS) b.state.effect = picked;
    CommitEdit(DeviceKind(), 0);
    SelectEffectZone2(picked);
  } else if (from == a.check.GetSafeHwnd() || from == b.check.GetSafeHwnd()) {
    ZONE& z = from == a.check.GetSafeHwnd() ? a : b;
    z.check.SetChecked(z.check.GetChecked() ? FALSE : TRUE);
    z.state.colourful = z.check.GetChecked() ? 1 : 0;
  } else {
    return ControlChange::NotOurs;
  }
  return ControlChange::Changed;
}

void CLedMsDlg_2Light::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBack(p);
  const ZONE& a = m_zone[0];
  const ZONE& b = m_zone[1];
  DrawLabel(p, g_Text.ByKey("tc_ms2_led11"), LabelAbove(a.rcList));
  DrawLabel(p, g_Text.ByKey("tc_ms2_led12"), LabelAbove(b.rcList));
  p.setPen(QColorFromRef(kSeparator));
  p.drawLine(rect().left() + 7, b.rcList.top - 40, rect().right() - 7, b.rcList.top - 40);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  for (const ZONE& z : m_zone) {
    if (z.swatch[0] && z.swatch[0]->isVisibleTo(this)) {
      const RECT& s = z.rcSwatch[0];
      DrawTextDT(p, QStr(g_Text.ByKey("tc_adv_str4")),
                 QRectFromRECT(RECT{s.left, s.top - 20, s.left + 220, s.top - 8}), kWrapFormat);
    }
    if (z.speed.isVisibleTo(this)) {
      // Both bars share rcSpeed, so the speed and brightness labels and captions are drawn at the
      // same place, each only while its own bar is visible.
      DrawCaption(p, m_strSpeed, CaptionBeside(z.rcSpeed, width()));
      DrawLabel(p, g_Text.ByKey("tc_speed"), LabelAboveBar(z.rcSpeed));
    }
    if (z.bright.isVisibleTo(this)) {
      DrawCaption(p, m_strBright, CaptionBeside(z.rcSpeed, width()));
      DrawLabel(p, g_Text.ByKey("tc_brightness"), LabelAboveBar(z.rcSpeed));
    }
    if (z.check.isVisibleTo(this))
      DrawLabel(p, g_Text.ByKey("tc_ms2_led14"),
                RECT{z.rcCheck.right + 5, z.rcCheck.top, z.rcCheck.right + 140, z.rcCheck.bottom});
  }
}

/*
 * Builds and runs the standard lighting panel: an effect list, up to MS_LED_ENTRY_COLORS colour
 * swatches, a colourful check, speed and brightness bars in one place, and up/down direction
 * buttons. LoadFromProfile asks MsStdShown for what this list can show of the block, then ShowView
 * and ToControls put it on screen; picking an effect goes the same way through SelectEffect and
 * MsStdPick. m_view records which controls show, and paintEvent draws labels from it. m_nEffect
 * holds the effect, and at -1 SaveToProfile stores nothing. After the first load, PreviewEffect
 * sends the controls' state to the mouse picture when effect display is on.
 */
#include "ui/lighting/ledmsstd.h"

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
#include "ui/pictures/keymarkdlg.h"

namespace {

constexpr int kBarW = 175;
constexpr int kPanelH = 320;
// Labels that wrap over several lines.
constexpr UINT kWrapFormat = 0x8114;

}  // namespace

CLedMsDlg_7163Std::CLedMsDlg_7163Std() : CLedDlg(DEV_MOUSE, MS_APPLY_GENERAL) {}

CLedMsDlg_7163Std::~CLedMsDlg_7163Std() {
  for (CColorBtnDlg*& sw : m_pSwatch) {
    delete sw;
    sw = nullptr;
  }
}

// From the list (20,50)-(169,71) come the swatch label (20,101)-(240,126) and the first swatch
// (20,131)-(41,151), each next one 6 pixels on and 21 wide. Below follow the check
// (20,161)-(32,173), the speed bar (20,213)-(195,231), up (20,271)-(49,291) and down at
// (69,271)-(98,291).
void CLedMsDlg_7163Std::LayoutControls() {
  m_rcList = RECT{20, 50, 169, 71};
  const RECT& l = m_rcList;
  m_rcListLabel = RECT{l.left, l.top - 20, l.left + 200, l.top - 5};
  m_rcSwatchLabel = RECT{l.left, l.bottom + 30, l.left + 220, l.bottom + 55};
  m_rcSwatch[0] = RECT{m_rcSwatchLabel.left, m_rcSwatchLabel.bottom + 5, m_rcSwatchLabel.left + 21,
                       m_rcSwatchLabel.bottom + 25};
  for (int i = 1; i < MS_LED_ENTRY_COLORS; ++i) {
    const RECT& p = m_rcSwatch[i - 1];
    m_rcSwatch[i] = RECT{p.right + 6, p.top, p.right + 27, p.bottom};
  }
  const RECT& s0 = m_rcSwatch[0];
  m_rcCheck = RECT{s0.left, s0.bottom + 10, s0.left + 12, s0.bottom + 22};
  m_rcCheckLabel = RECT{m_rcCheck.right + 5, m_rcCheck.top - 2, m_rcCheck.right + 200, m_rcCheck.bottom};
  m_rcSpeed = RECT{m_rcCheck.left, m_rcCheck.bottom + 40, m_rcCheck.left + kBarW, m_rcCheck.bottom + 58};
  m_rcSpeedLabel = RECT{m_rcSpeed.left, m_rcSpeed.top - 20, m_rcSpeed.left + 200, m_rcSpeed.top};
  // Brightness takes the speed bar's place and label; the view's flags decide which of the two
  // show.
  m_rcBright = m_rcSpeed;
  m_rcBrightLabel = m_rcSpeedLabel;
  m_rcUp = RECT{m_rcBright.left, m_rcBright.bottom + 40, m_rcBright.left + 29, m_rcBright.bottom + 60};
  m_rcDown = RECT{m_rcUp.right + 20, m_rcUp.top, m_rcUp.right + 49, m_rcUp.bottom};
  m_rcDirLabel = RECT{m_rcUp.left, m_rcUp.top - 25, m_rcUp.left + 100, m_rcUp.top - 5};
  m_rcPanel = RECT{0, 0, m_nHeaderW, kPanelH};
}

void CLedMsDlg_7163Std::CreateControls() {
  m_images.Load();
  LayoutControls();
  resize(RectWidth(m_rcPanel), RectHeight(m_rcPanel));

  // Swatch ids equal their index, which OnSwatchToggle and OnSwatchColour rely on for their bounds
  // checks.
  for (int i = 0; i < MS_LED_ENTRY_COLORS; ++i) m_pSwatch[i] = NewSwatch(i, m_rcSwatch[i], 0, 2);
  MakeList(m_cbEffect, m_rcList);
  MakeButton(m_btnColourful, m_rcCheck, "check_nr.png", "check_ov.png", "check_dn.png", true);
  MakeButton(m_btnUp, m_rcUp, "up_nr.png", "up_nr.png", "up_dn.png", true);
  MakeButton(m_btnDown, m_rcDown, "down_nr.png", "down_nr.png", "down_dn.png", true);
  const QImage* dot = m_images.Dot();
  MakeBar(m_barSpeed, m_rcSpeed, IDC_LED_SPEED_BAR, MS_STD_SPEEDS, kBarW, &m_images.thumb, dot);
  MakeBar(m_barBright, m_rcBright, IDC_LED_BRIGHT_BAR, MS_BRIGHT_LEVELS, kBarW, &m_images.thumb, dot);
  // MsStdListMask combines LedMask with ShowReaction to decide which effects are listed.
  FillEffectList(m_cbEffect, MS_STD_EFFECTS, MsStdListMask(static_cast<DWORD>(gVar.Ms.LedMask), gVar.Ms.ShowReaction),
                 [this](int i) { return GetLedEffectName(i); });
  m_strSpeed = LevelCaption(m_barSpeed.GetPos());
  m_strBright = MsBrightCaption(m_barBright.GetPos());
  // Before any effect is loaded, the controls take the visibility of whatever m_view holds.
  ShowView(m_view);
  installEventFilter(this);
}

std::u16string CLedMsDlg_7163Std::GetLedEffectName(int effect) const {
  // The name key depends on the firmware type flag and ShowReaction as well as the effect; an
  // empty key gives an empty name.
  const std::string key = MsStdEffectNameKey(effect, MsFwTypeIs3() != 0, gVar.Ms.ShowReaction);
  return key.empty() ? std::u16string() : g_Text.ByKey(key.c_str());
}

void CLedMsDlg_7163Std::ShowView(const MS_STD_VIEW& v) {
  // The view is kept because paintEvent draws labels from its flags rather than from the controls'
  // visibility.
  m_view = v;
  m_barSpeed.setVisible(v.speed);
  m_barBright.setVisible(v.bright);
  m_btnColourful.setVisible(v.colourful);
  m_btnUp.setVisible(v.direction);
  m_btnDown.setVisible(v.direction);
  for (int i = 0; i < MS_LED_ENTRY_COLORS; ++i)
    if (m_pSwatch[i]) m_pSwatch[i]->setVisible(i < v.swatches);
}

MS_STD_STATE CLedMsDlg_7163Std::FromControls() const {
  // Built from scratch: the effect comes from m_nEffect and everything else from the controls.
  MS_STD_STATE s;
  s.effect = m_nEffect;
  ReadBars(m_barSpeed, m_barBright, &s.speed, &s.bright);
  // Only the up button is read; CheckPair in ToControls sets both buttons from this one flag.
  s.up = m_btnUp.GetChecked() != 0;
  s.colourful = m_btnColourful.GetChecked() != 0;
  ReadSwatches(m_pSwatch, MS_LED_ENTRY_COLORS, s.clr, s.on);
  return s;
}

void CLedMsDlg_7163Std::ToControls(const MS_STD_STATE& s) {
  m_nEffect = s.effect;
  SetBars(m_barSpeed, m_barBright, s.speed, s.bright);
  CheckPair(m_btnUp, m_btnDown, s.up);
  m_btnColourful.SetChecked(s.colourful ? TRUE : FALSE);
  SetSwatches(m_pSwatch, MS_LED_ENTRY_COLORS, s.clr, s.on);
  // The captions of what the bars show, which is what will be stored.
  m_strSpeed = LevelCaption(m_barSpeed.GetPos());
  m_strBright = MsBrightCaption(m_barBright.GetPos());
}

void CLedMsDlg_7163Std::SelectEffect(int effect) {
  PROFILE* p = GetCurProfile();
  // No profile, or an effect outside 0 .. MS_LED_EFFECTS - 1, leaves the panel as it is.
  if (!p || effect < 0 || effect >= MS_LED_EFFECTS) return;
  // The view is worked out first because MsStdPick takes it along with the block.
  const MS_STD_VIEW v = MsStdView(gVar.Ms.LedOpt, effect);
  MS_STD_STATE s = FromControls();
  {
    CProfileLock lock;
    // Under the lock MsStdPick fills s for the picked effect, starting from the controls' current
    // values.
    MsStdPick(*GetMsLedBlock(p), effect, v, &s);
  }
  ShowView(v);
  ToControls(s);
  update();
}

void CLedMsDlg_7163Std::LoadFromProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  MS_STD_STATE s = FromControls();
  // A type-3 mouse's block may hold what the per-mode or two-zone panel
  // stored: an effect this list cannot show reads as its first.
  bool loaded = false;
  {
    CProfileLock lock;
    loaded = MsStdShown(*GetMsLedBlock(profile), MsLedLookOf(gVar.Opt.MsFw, gVar.Ms), &s);
  }
  if (!loaded) {
    // Nothing of this block can be shown: the list shows no item and nothing
    // is stored until the user picks an effect.
    m_nEffect = -1;
    m_cbEffect.SetCurSel(-1);
    update();
    return;
  }
  ShowView(MsStdView(gVar.Ms.LedOpt, s.effect));
  ToControls(s);
  if (!m_cbEffect.SelectByValue(s.effect)) m_cbEffect.SetCurSel(-1);  // masked: kept, not listed
  // Preview stays off until a load has succeeded once.
  m_bPreviewReady = true;
  PreviewEffect();
  update();
}

void CLedMsDlg_7163Std::SaveToProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  // Nothing is stored while no effect is held, so a block this list cannot show is left untouched.
  if (!profile || m_nEffect < 0) return;
  const MS_STD_STATE s = FromControls();
  MsStdStore(s, GetMsLedBlock(profile));
}

void CLedMsDlg_7163Std::PreviewEffect() {
  // Nothing is sent while effect display is off or before the first load, nor when there is no
  // picture.
  if (gVar.Ms.ShowEffect == 0 || !m_bPreviewReady) return;
  CKeyMarkDlg* picture = MsPicture();
  if (!picture) return;
  MsEffectRecord rec;
  // The record is built from the controls, the type-3 flag and the tail colour; the picture gets
  // only its header.
  MsStdPreview(FromControls(), MsFwTypeIs3() != 0, gVar.Ms.clrEffectTail, &rec);
  picture->SetEffect(&rec.h);
}

void CLedMsDlg_7163Std::UpdateTexts() {
  RenameList(m_cbEffect, [this](int i) { return GetLedEffectName(i); });
  update();
}

void CLedMsDlg_7163Std::UpdateSkin() {
  ReloadBackground();
  m_images.thumb = LoadSkinImage("slider2.png");
  ReskinLists({&m_cbEffect});
  ReskinChecks({&m_btnColourful});
  CPngBtn* const up[] = {&m_btnUp};
  // The direction buttons are reskinned one array at a time with their own image sets, over the
  // panel background.
  SetButtonArrayImages(up, 1, this, &m_imgBack, "up_nr.png", "up_nr.png", "up_dn.png");
  CPngBtn* const down[] = {&m_btnDown};
  SetButtonArrayImages(down, 1, this, &m_imgBack, "down_nr.png", "down_nr.png", "down_dn.png");
  ReskinBars({&m_barSpeed, &m_barBright});
  update();
}

void CLedMsDlg_7163Std::OnSwatchToggle(bool enable, int id) {
  if (id < 0 || id >= MS_LED_ENTRY_COLORS || !m_pSwatch[id]) return;
  // Turning a swatch on always goes through; turning one off asks MsCanDisableSwatch first.
  if (!enable) {
    const MS_STD_STATE s = FromControls();
    if (!MsCanDisableSwatch(s.on, id)) return;  // the last colour stays on
  }
  m_pSwatch[id]->SetOn(enable ? TRUE : FALSE);
  ChangeFlow(MS_APPLY_GENERAL);
}

bool CLedMsDlg_7163Std::OnBarMoved(UINT id) {
  if (id == IDC_LED_SPEED_BAR) {
    m_strSpeed = LevelCaption(m_barSpeed.GetPos());
    // Only the caption strip is repainted: with a 300-wide panel and the bar at
    // (20,213)-(195,231), that strip is (199,213)-(299,231).
    update(QRectFromRECT(CaptionBeside(m_rcSpeed, width())));
  } else if (id == IDC_LED_BRIGHT_BAR) {
    m_strBright = MsBrightCaption(m_barBright.GetPos());
    update(QRectFromRECT(CaptionBeside(m_rcBright, width())));
  } else {
    return false;
  }
  return true;
}

void CLedMsDlg_7163Std::OnSwatchColour(int id) {
  if (id >= 0 && id < MS_LED_ENTRY_COLORS && m_pSwatch[id]) m_pSwatch[id]->SetOn(TRUE);
}

CLedDlg::ControlChange CLedMsDlg_7163Std::OnControlCommand(HWND from) {
  if (from == m_cbEffect.GetSafeHwnd()) {
    // No selection, as when a masked effect is held, changes nothing.
    if (m_cbEffect.GetCurSel() < 0) return ControlChange::Nothing;
    SelectEffect(static_cast<int>(m_cbEffect.GetUserData()));
  } else if (from == m_btnColourful.GetSafeHwnd()) {
    // The check toggles itself; SaveToProfile picks up its value through FromControls.
    m_btnColourful.SetChecked(m_btnColourful.GetChecked() ? FALSE : TRUE);
  } else if (from == m_btnUp.GetSafeHwnd() || from == m_btnDown.GetSafeHwnd()) {
    CheckPair(m_btnUp, m_btnDown, from == m_btnUp.GetSafeHwnd());
  } else {
    return ControlChange::NotOurs;
  }
  return ControlChange::Changed;
}

void CLedMsDlg_7163Std::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBack(p);
  DrawLabel(p, g_Text.ByKey("tc_ms14"), m_rcListLabel);
  if (m_pSwatch[0] && m_pSwatch[0]->isVisibleTo(this))
    DrawTextDT(p, QStr(g_Text.ByKey("tc_adv_str4")), QRectFromRECT(m_rcSwatchLabel), kWrapFormat);
  // Labels follow m_view, so they match what ShowView last showed.
  if (m_view.speed) {
    DrawLabel(p, g_Text.ByKey("tc_speed"), m_rcSpeedLabel);
    DrawCaption(p, m_strSpeed, CaptionBeside(m_rcSpeed, width()));
  }
  if (m_view.bright) {
    DrawLabel(p, g_Text.ByKey("tc_brightness"), m_rcBrightLabel);
    DrawCaption(p, m_strBright, CaptionBeside(m_rcBright, width()));
  }
  if (m_view.colourful)
    DrawLabel(p, g_Text.ByKey("tc_adv_str5"), m_rcCheckLabel);
  if (m_view.direction) DrawLabel(p, g_Text.ByKey("tc_direct"), m_rcDirLabel);
}

/*
 * Builds and runs the pad page's lighting panel. CreateControls lays out the rectangles with
 * LayoutControls, creates the swatches, effect list, buttons and bars, and fills the list from the
 * pad's LedMask. LoadFromProfile reads the profile's pad lighting block under the profile lock
 * into a PAD_LED_CONTROLS value; ToControls puts it on the controls and ShowEffectControls shows
 * only what the effect's view offers. SaveToProfile reads the controls back with FromControls and
 * stores them. m_nEffect is the shared state: it is -1 until a load finds an effect or the user
 * picks one, and PreviewEffect draws nothing while it is invalid.
 */
#include "ui/lighting/ledpad.h"

#include <QPainter>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/device/families.h"
#include "core/device/pad/devpad.h"
#include "core/lighting/mseffect.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/pictures/padmarkdlg.h"

CLedPadDlg_Std::CLedPadDlg_Std() : CLedDlg(DEV_PAD) {}

// A strip 45 px wide that starts 6 px right of the bar and has the bar's height. A bar whose right
// edge is 178 gets a caption from 184 to 229.
RECT CLedPadDlg_Std::CaptionRect(const RECT& bar) { return RECT{bar.right + 6, bar.top, bar.right + 51, bar.bottom}; }

CLedPadDlg_Std::~CLedPadDlg_Std() {
  // The array starts as nulls, and deleting a null pointer does nothing, so a swatch that was
  // never created is skipped here.
  for (CColorBtnDlg* s : m_pSwatch) delete s;
}

std::u16string CLedPadDlg_Std::GetLedEffectName(int e) {
  // The text table counts from 1, so effect 0 reads tc_pad_led(1).
  if (!PadEffectValid(e)) return {};
  return g_Text.tc_pad_led(e + 1);
}

void CLedPadDlg_Std::LayoutControls() {
  const int w = BAR_W;
  m_rcList = RECT{18, 30, 178, 51};  // 160 wide: room beside the arrow for every effect name
  const RECT& l = m_rcList;
  // Each label sits 20 px above the control it names. Every rectangle is placed relative to the
  // one before it, so moving m_rcList moves the whole panel.
  m_rcListLabel = RECT{l.left, l.top - 20, l.left + 200, l.top - 5};
  m_rcColourLabel = RECT{l.left, l.bottom + 20, l.left + 450, l.bottom + 40};
  const RECT& c = m_rcColourLabel;
  m_rcSwatch[0] = RECT{c.left, c.bottom + 5, c.left + 21, c.bottom + 25};
  for (int i = 1; i < PAD_LED_SWATCHES; ++i) {
    const RECT& p = m_rcSwatch[i - 1];
    // Swatches are 21 px wide with a 10 px gap, so swatch i starts at c.left + 31*i. With c.left
    // 18, swatch 6 runs from 204 to 225.
    m_rcSwatch[i] = RECT{p.right + 10, p.top, p.right + 31, p.bottom};
  }
  const RECT& s0 = m_rcSwatch[0];
  // A 12 x 12 check box under the first swatch. It is created but kept hidden.
  m_rcCheck = RECT{s0.left, s0.bottom + 10, s0.left + 12, s0.bottom + 22};
  m_rcSpeed = RECT{m_rcCheck.left, m_rcCheck.bottom + 15, m_rcCheck.left + w, m_rcCheck.bottom + 33};
  m_rcSpeedLabel = RECT{m_rcSpeed.left, m_rcSpeed.top - 20, m_rcSpeed.left + 200, m_rcSpeed.top};
  m_rcBright = RECT{m_rcSpeed.left, m_rcSpeed.bottom + 28, m_rcSpeed.left + w, m_rcSpeed.bottom + 46};
  m_rcBrightLabel = RECT{m_rcBright.left, m_rcBright.top - 20, m_rcBright.left + 200, m_rcBright.top};
  // The clockwise button is 29 x 20 and sits 40 px under the brightness bar. The anticlockwise
  // button is 20 px to its right.
  m_rcCw = RECT{m_rcBright.left, m_rcBright.bottom + 40, m_rcBright.left + 29, m_rcBright.bottom + 60};
  m_rcAcw = RECT{m_rcCw.right + 20, m_rcCw.top, m_rcCw.right + 49, m_rcCw.bottom};
  m_rcDirLabel = RECT{m_rcCw.left, m_rcCw.top - 25, m_rcCw.left + 200, m_rcCw.top - 5};
}

void CLedPadDlg_Std::CreateControls() {
  // The bars keep the address of this image, so it lives in a member for as long as they do.
  m_imgThumb = LoadProgramSkinImage("slider2.png");
  // The rectangles must exist before any control is created in them.
  LayoutControls();
  for (int i = 0; i < PAD_LED_SWATCHES; ++i) {
    m_pSwatch[i] = NewSwatch(i, m_rcSwatch[i], PAD_CREATE_COLOURS[i], 2);
    m_pSwatch[i]->show();
  }
  MakeList(m_cbEffect, m_rcList);
  MakeButton(m_btnCheck, m_rcCheck, "check_nr.png", "check_ov.png", "check_dn.png", true);
  MakeButton(m_btnCw, m_rcCw, "cow_nr.png", "cow_nr.png", "cow_dn.png", true);
  MakeButton(m_btnAcw, m_rcAcw, "acow_nr.png", "acow_nr.png", "acow_dn.png", true);
  MakeBar(m_barSpeed, m_rcSpeed, IDC_LED_SPEED_BAR, 3, BAR_W, &m_imgThumb, nullptr, PAD_SPEED_VALUES);
  MakeBar(m_barBright, m_rcBright, IDC_LED_BRIGHT_BAR, 4, BAR_W, &m_imgThumb, nullptr, PAD_BRIGHT_VALUES);
  // Only effects that LedMask leaves in are listed. The lambda supplies each name in the current
  // language.
  FillEffectList(m_cbEffect, PAD_LED_EFFECTS, static_cast<DWORD>(gVar.Pad.LedMask),
                 [](int e) { return GetLedEffectName(e); });
  // No item is selected until a load finds an effect.
  m_cbEffect.SetCurSel(-1);
  m_btnCheck.hide();
  // The captions are set from the bars' starting positions, so the first paint already has text.
  m_strSpeed = LevelCaption(m_barSpeed.GetPos());
  m_strBright = HexPercentCaption(m_barBright.GetPos());
}

// ---- Controls and rules ----

PAD_LED_CONTROLS CLedPadDlg_Std::FromControls() const {
  PAD_LED_CONTROLS c;
  // The effect comes from m_nEffect, not from the list. A loaded effect that the list does not
  // show is therefore still stored.
  c.effect = m_nEffect;
  ReadBars(m_barSpeed, m_barBright, &c.speed, &c.bright);
  c.check = m_btnCheck.GetChecked() != 0;
  c.clockwise = m_btnCw.GetChecked() != 0;
  ReadSwatches(m_pSwatch, PAD_LED_SWATCHES, c.colour, c.enabled);
  return c;
}

void CLedPadDlg_Std::ToControls(const PAD_LED_CONTROLS& c) {
  // The captions are read back from the bars after SetBars, so they show the positions the bars
  // actually took.
  m_nEffect = c.effect;
  SetBars(m_barSpeed, m_barBright, c.speed, c.bright);
  m_btnCheck.SetChecked(c.check ? TRUE : FALSE);
  CheckPair(m_btnCw, m_btnAcw, c.clockwise);
  SetSwatches(m_pSwatch, PAD_LED_SWATCHES, c.colour, c.enabled);
  m_strSpeed = LevelCaption(m_barSpeed.GetPos());
  m_strBright = HexPercentCaption(m_barBright.GetPos());
}

void CLedPadDlg_Std::ShowEffectControls(int e) {
  // The view decides visibility. update() repaints the labels, which paintEvent draws only beside
  // visible controls.
  m_view = PadEffectView(e);
  m_barSpeed.setVisible(m_view.speed);
  m_barBright.setVisible(m_view.brightness);
  m_btnCheck.hide();
  m_btnCw.setVisible(m_view.direction);
  m_btnAcw.setVisible(m_view.direction);
  for (int i = 0; i < PAD_LED_SWATCHES; ++i) m_pSwatch[i]->setVisible(i < m_view.swatches);
  update();
}

void CLedPadDlg_Std::SelectEffect(int e) {
  // Nothing happens without a current profile or with an invalid effect. PadPickEffect rewrites
  // the current controls for effect e, with the colours of a fresh pick.
  if (!GetCurProfile() || !PadEffectValid(e)) return;
  PAD_LED_CONTROLS c = FromControls();
  PadPickEffect(c, e);
  ToControls(c);
  ShowEffectControls(e);
}

void CLedPadDlg_Std::LoadFromProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  // c starts from the controls. PadLoadControls fills it from the block and reports whether an
  // effect was found.
  PAD_LED_CONTROLS c = FromControls();
  bool loaded = false;
  {
    // The lock covers only the read and is released before any control is touched.
    CProfileLock lock;
    loaded = PadLoadControls(profile->Pad.Led, c);
  }
  if (!loaded) {
    // Nothing to show: nothing is stored until the user picks an effect.
    m_nEffect = -1;
    m_cbEffect.SetCurSel(-1);
    return;
  }
  ToControls(c);
  ShowEffectControls(c.effect);
  // A masked effect that is stored leaves the list without a selection. m_nEffect still holds it,
  // so it is previewed and saved again.
  if (!m_cbEffect.SelectByValue(c.effect)) m_cbEffect.SetCurSel(-1);
  PreviewEffect();
}

void CLedPadDlg_Std::SaveToProfile(PROFILE* profile) {
  if (!profile) profile = GetCurProfile();
  if (!profile) return;
  const PAD_LED_CONTROLS c = FromControls();
  PadStoreControls(profile->Pad.Led, c);
}

void CLedPadDlg_Std::PreviewEffect() {
  CPadMarkDlg* pic = PadPicture();
  // No preview without a picture, with ShowEffect at 0, or with no valid effect (for example -1
  // after an empty load).
  if (!pic || gVar.Pad.ShowEffect == 0 || !PadEffectValid(m_nEffect)) return;
  MsEffectRecord rec;
  BuildPreviewRecord(*pic, m_nEffect, FromControls(), rec);
  pic->SetEffect(&rec.h);
}

void CLedPadDlg_Std::BuildPreviewRecord(CPadMarkDlg& pic, int effect, const PAD_LED_CONTROLS& c,
                                        MsEffectRecord& rec) {
  const PAD_PREVIEW_ARGS a = PadPreviewArgs(c);
  const COLORREF* pal = PAD_PREVIEW_PALETTE;
  // Effects 0 to 9 each map to one builder. The pad-specific builders belong to the picture, which
  // prepares its cell tables; the others build mouse records. Effect 10 and any other value get
  // the Off record.
  switch (effect) {
    case 0: pic.BuildFx11(&rec.pad11, pal, 7, a.level, a.speed, a.direction); break;
    case 1: BuildMsFxStatic(&rec.fx1, a.count > 0 ? a.enabled[0] : 0, a.level); break;
    case 2: pic.BuildFx5(&rec.pad5, pal, 7, a.level, a.speed, a.direction); break;
    case 3: BuildMsFx3(&rec.fx3, a.enabled, a.count, a.speed, 0); break;
    case 4: pic.BuildFx7(&rec.pad7, pal, 7, a.level, a.speed); break;
    case 5: BuildMsFx2(&rec.fx2, pal, 7, a.speed); break;
    case 6: pic.BuildFx10(&rec.pad10, pal, 7, a.level, a.speed); break;
    case 7: pic.BuildFx9(&rec.pad9, pal, 7, a.level, a.speed); break;
    case 8: pic.BuildFx8(&rec.pad8, pal, 7, a.level, a.speed); break;
    case 9: pic.BuildFx12(&rec.pad12, pal, 7, a.level, a.speed); break;
    default: {
      MsFxOffRecord off;
      BuildMsFxOff(&off);
      AssignEffectRecord(rec, &off.h);
      break;
    }
  }
}

// ---- Handlers ----

LRESULT CLedPadDlg_Std::OnSwatchClick(BOOL enable, int id) {
  // Out-of-range ids and the no-profile case are ignored. Returning 1 marks the message as
  // handled.
  if (id < 0 || id >= PAD_LED_SWATCHES || !GetCurProfile()) return 1;
  if (!enable) {
    const PAD_LED_CONTROLS c = FromControls();
    // A swatch goes off only if CanDisableSwatch allows it, so the last enabled swatch stays on.
    if (!CanDisableSwatch(c.enabled, PAD_LED_SWATCHES)) return 1;
  }
  m_pSwatch[id]->SetOn(enable);
  ChangeFlow(PAD_APPLY_LIGHTING);
  return 1;
}

void CLedPadDlg_Std::OnCommand(HWND from) {
  if (!from || !GetCurProfile()) return;
  if (from == m_cbEffect.GetSafeHwnd()) {
    // With no row selected nothing is picked. The effect number comes from the row's user data.
    if (m_cbEffect.GetCurSel() < 0) return;
    SelectEffect(static_cast<int>(m_cbEffect.GetUserData()));
  } else if (from == m_btnCheck.GetSafeHwnd()) {
    m_btnCheck.SetChecked(!m_btnCheck.GetChecked());
  } else if (from == m_btnCw.GetSafeHwnd() || from == m_btnAcw.GetSafeHwnd()) {
    // The pressed direction button becomes checked and the other unchecked.
    CheckPair(m_btnCw, m_btnAcw, from == m_btnCw.GetSafeHwnd());
  } else {
    // Senders that are not the panel's own controls do not trigger the apply step.
    return;
  }
  ChangeFlow(PAD_APPLY_LIGHTING);
}

LRESULT CLedPadDlg_Std::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // An open menu is closed before the command is handled.
      CloseMenu();
      OnCommand(reinterpret_cast<HWND>(lParam));
      return 1;
    case WM_SLIDER_POS:
      // lParam names the bar and wParam carries its new position. The caption is taken from the
      // message, and messages from other bars are ignored.
      if (lParam == LPARAM(IDC_LED_SPEED_BAR)) {
        m_strSpeed = LevelCaption(static_cast<int>(wParam));
      } else if (lParam == LPARAM(IDC_LED_BRIGHT_BAR)) {
        m_strBright = HexPercentCaption(static_cast<int>(wParam));
      } else {
        return 1;
      }
      update();
      ChangeFlow(PAD_APPLY_LIGHTING);
      return 1;
    case WM_SWATCH_CLICK:
      return OnSwatchClick(static_cast<BOOL>(wParam), static_cast<int>(lParam));
    case WM_SWATCH_COLOR: {
      const int id = static_cast<int>(lParam);
      if (id < 0 || id >= PAD_LED_SWATCHES) return 1;
      // Picking a colour for a swatch also turns it on.
      m_pSwatch[id]->SetOn(TRUE);
      ChangeFlow(PAD_APPLY_LIGHTING);
      return 1;
    }
    default:
      // Returning 0 tells the caller that the message was not handled here.
      return 0;
  }
}

// ---- Texts, skin, painting ----

void CLedPadDlg_Std::UpdateTexts() {
  RenameList(m_cbEffect, [](int e) { return GetLedEffectName(e); });
  update();
}

void CLedPadDlg_Std::UpdateSkin() {
  ReloadBackground();
  ReskinLists({&m_cbEffect});
  ReskinChecks({&m_btnCheck});
  // Each direction button is passed as a one-element array. Its normal and hover images are the
  // same file.
  SetButtonArrayImages(std::initializer_list<CPngBtn*>{&m_btnCw}.begin(), 1, this, &m_imgBack, "cow_nr.png",
                       "cow_nr.png", "cow_dn.png");
  SetButtonArrayImages(std::initializer_list<CPngBtn*>{&m_btnAcw}.begin(), 1, this, &m_imgBack, "acow_nr.png",
                       "acow_nr.png", "acow_dn.png");
  ReskinBars({&m_barSpeed, &m_barBright});
  update();
}

void CLedPadDlg_Std::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintBack(p);
  DrawLabel(p, g_Text.tc_ms(14), m_rcListLabel);
  // isVisibleTo is measured against the panel, so a label follows its control's own visibility
  // even while the panel is hidden.
  auto shown = [this](const QWidget* w) { return w && w->isVisibleTo(this); };
  // Swatches are shown from index 0 upward, so the colour label depends on the first swatch.
  if (shown(m_pSwatch[0])) DrawLabel(p, g_Text.tc_adv_str(4), m_rcColourLabel);
  if (shown(&m_barSpeed)) {
    DrawLabel(p, g_Text.tc_speed(), m_rcSpeedLabel);
    DrawLabel(p, m_strSpeed, CaptionRect(m_rcSpeed));
  }
  if (shown(&m_barBright)) {
    DrawLabel(p, g_Text.tc_brightness(), m_rcBrightLabel);
    DrawLabel(p, m_strBright, CaptionRect(m_rcBright));
  }
  if (shown(&m_btnCheck))
    DrawLabel(p, g_Text.tc_adv_str(5), RECT{m_rcCheck.right + 5, m_rcCheck.top - 2, m_rcCheck.right + 200, m_rcCheck.bottom});
  if (shown(&m_btnCw)) DrawLabel(p, g_Text.tc_direct(), m_rcDirLabel);
}

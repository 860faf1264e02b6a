// CLedMsDlg_2Light: the lighting panel of the mouse page for two-zone mice
// ([OPT] MsFw of 256 or more with MsFw >> 8 equal to 3; section 1). The two
// zones lie one above the other, each with its effect list (five effects),
// speed and brightness bars and seven colour swatches. The two selected
// effects share the block's selected-effect word; each zone keeps one
// settings entry for all its effects (entries 0 and 1 of the lighting block
// of the current mouse mode; core/lighting/msledrules.h). The panel
// previews nothing; every change is stored and, with [OPT] ApplyNow,
// applied.
//
// Each zone stores the effect it loaded (a stored value above 4 loads as 0)
// or the user picked, also while its list does not offer it (masked).
// UI thread only.
#pragma once
#include <QImage>
#include <string>

#include "core/lighting/msledrules.h"
#include "ui/lighting/ledbase.h"
#include "ui/lighting/ledmsdraw.h"

// Zone 2's bars: brightness 150 and a speed bar of its own.
constexpr UINT IDC_LED_ZONE2_BRIGHT_BAR = 150;
constexpr UINT IDC_LED_ZONE2_SPEED_BAR = 151;
// Swatch ids of zone 2 are this plus the swatch index.
constexpr int LED_ZONE2_SWATCH_ID = 0x20;

class CLedMsDlg_2Light : public CLedDlg {
  Q_OBJECT
 public:
  CLedMsDlg_2Light();
  ~CLedMsDlg_2Light() override;

  void LayoutControls() override;
  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE* profile) override;
  void UpdateTexts() override;
  void UpdateSkin() override;

  // Shows zone 1's (zone 2's) controls for effect e and loads the zone's
  // entry; nothing for e outside 0 .. 4.
  void SelectEffectZone1(int effect) { SelectEffectZone(0, effect); }
  void SelectEffectZone2(int effect) { SelectEffectZone(1, effect); }
  // The UI text of effect i's name; empty outside 0 .. 4.
  std::u16string GetLedEffectName(int effect) const;

  // The controls of one zone.
  struct ZONE {
    CComboBtn list;
    CPngSliderBar speed, bright;
    CPngBtn check;  // the colourful check, never shown
    CColorBtnDlg* swatch[MS_2L_SWATCHES] = {};
    RECT rcList{}, rcSpeed{}, rcSwatch[MS_2L_SWATCHES + 1]{}, rcCheck{};
    MS_2L_ZONE state;  // effect loaded or picked, the hidden colourful flag
  };
  // ---- For tests ----
  ZONE& Zone(int z) { return m_zone[z == 1 ? 1 : 0]; }
  const std::u16string& SpeedCaption() const { return m_strSpeed; }
  const std::u16string& BrightCaption() const { return m_strBright; }

 protected:
  ControlChange OnControlCommand(HWND from) override;
  void OnSwatchColour(int id) override;
  void OnSwatchToggle(bool enable, int id) override;
  bool OnBarMoved(UINT id) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void CreateControls() override;
  void SelectEffectZone(int z, int effect);
  // The zone's held effect with what its controls show.
  MS_2L_ZONE FromControls(int z) const;
  // A swatch id's zone (0, 1) and index; false for an id of neither zone.
  static bool SwatchOf(int id, int* z, int* i);

  LED_BAR_IMAGES m_images;
  ZONE m_zone[2];
  std::u16string m_strSpeed, m_strBright;  // shared by both zones
};

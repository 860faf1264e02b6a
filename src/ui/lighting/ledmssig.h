// CLedMsDlg_7163Sig: the lighting panel of the mouse page for mice whose
// [OPT] MsFw is 256 or more and whose family (MsFw >> 8) is not 3
// (section 1). The user picks a lighting mode and, by mode and firmware
// family, a sub-mode, a speed, a brightness, one colour and two levels;
// each mode keeps its settings in its entry of the lighting block of the
// current mouse mode (core/lighting/msledrules.h). The panel previews
// nothing; every change is stored and, with [OPT] ApplyNow, applied.
//
// The panel stores the mode and sub-mode it loaded or the user picked: mode
// 5 (only a stored profile selects it) and a masked mode are kept while the
// mode list shows no item; a stored mode outside 0 .. 5 loads nothing and
// stores nothing until the user picks one. The style list always shows the
// sub-mode held: one its list lacks (a fresh entry's 0) is shown, and then
// stored, as the list's first item. UI thread only.
#pragma once
#include <QImage>
#include <string>

#include "core/lighting/msledrules.h"
#include "ui/lighting/ledbase.h"
#include "ui/lighting/ledmsdraw.h"

// Bars of the per-mode panel besides speed (148) and brightness (149).
constexpr UINT IDC_LED_LEVEL_A_BAR = 150;
constexpr UINT IDC_LED_LEVEL_B_BAR = 151;
constexpr UINT IDC_LED_SPEED2_BAR = 152;

class CLedMsDlg_7163Sig : public CLedDlg {
  Q_OBJECT
 public:
  CLedMsDlg_7163Sig();
  ~CLedMsDlg_7163Sig() override;

  void LayoutControls() override;
  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE* profile) override;
  void UpdateTexts() override;
  void UpdateSkin() override;

  // Shows the controls of mode m and loads its settings from the current
  // profile; nothing for m outside 0 .. 5.
  void SelectMode(int mode);
  // The UI text of mode i's name; empty outside 0 .. 4.
  std::u16string GetLedEffectName(int mode) const;

  // ---- For tests ----
  CComboBtn& ModeList() { return m_cbMode; }
  CComboBtn& SubList() { return m_cbSub; }
  CPngSliderBar& SpeedBar() { return m_barSpeed; }
  CPngSliderBar& Speed2Bar() { return m_barSpeed2; }
  CPngSliderBar& BrightBar() { return m_barBright; }
  CPngSliderBar& LevelABar() { return m_barLevelA; }
  CPngSliderBar& LevelBBar() { return m_barLevelB; }
  CColorBtnDlg* Swatch() const { return m_pSwatch; }
  int HeldMode() const { return m_state.mode; }
  const std::u16string& SpeedCaption() const { return m_strSpeed; }
  const std::u16string& BrightCaption() const { return m_strBright; }

  RECT m_rcList{}, m_rcSwatch{}, m_rcBar{}, m_rcSub{}, m_rcLevelA{}, m_rcLevelB{};

 protected:
  ControlChange OnControlCommand(HWND from) override;
  void OnSwatchColour(int id) override;
  bool OnBarMoved(UINT id) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void CreateControls() override;
  // The held mode and sub-mode with what the bars and the swatch show.
  MS_SIG_STATE FromControls() const;
  // Label and caption beside a visible bar.
  void DrawBarLabels(QPainter& p, const CPngSliderBar& bar, const RECT& rc, const char* key,
                     const std::u16string& caption);

  LED_BAR_IMAGES m_images;
  CComboBtn m_cbMode, m_cbSub;
  CPngSliderBar m_barSpeed, m_barBright, m_barSpeed2, m_barLevelA, m_barLevelB;
  CColorBtnDlg* m_pSwatch = nullptr;
  MS_SIG_STATE m_state;  // mode and sub-mode loaded or picked
  std::u16string m_strSpeed, m_strBright, m_strLevelA, m_strLevelB;
};

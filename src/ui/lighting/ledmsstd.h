// CLedMsDlg_7163Std: the lighting panel of the mouse page for mice whose
// [OPT] MsFw is below 256 or of type 3 (section 1). The user picks one of 11 effects and,
// as far as the effect's row of the mouse effect option table shows them, a
// speed, a brightness, a direction, the colourful option and up to eight
// colours, each switched on or off. Every change is stored into the effect's
// entry of the lighting block of the current mouse mode, previewed at once
// on the mouse picture, and applied with [OPT] ApplyNow. What is stored and
// previewed is decided in core/lighting/msledrules.h; the panel shows it.
//
// The panel stores the effect its controls were loaded from or the user
// picked: a stored effect the list does not offer (masked) is kept while
// the list shows no item, and a stored effect outside 0 .. 10 loads nothing
// and stores nothing until the user picks one; with a type-3 code such an
// effect (another panel's record) reads as the list's first. UI thread
// only.
#pragma once
#include <QImage>
#include <string>

#include "core/lighting/msledrules.h"
#include "ui/lighting/ledbase.h"
#include "ui/lighting/ledmsdraw.h"

class CLedMsDlg_7163Std : public CLedDlg {
  Q_OBJECT
 public:
  CLedMsDlg_7163Std();
  ~CLedMsDlg_7163Std() override;

  void LayoutControls() override;
  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE* profile) override;
  void UpdateTexts() override;
  void UpdateSkin() override;
  void PreviewEffect() override;

  // Shows the controls of effect e and loads its levels and colours from
  // the current profile (the user's pick).
  void SelectEffect(int effect);
  // The UI text of effect i's name; empty outside 0 .. 10.
  std::u16string GetLedEffectName(int effect) const;

  // ---- For tests ----
  CComboBtn& EffectList() { return m_cbEffect; }
  CPngSliderBar& SpeedBar() { return m_barSpeed; }
  CPngSliderBar& BrightBar() { return m_barBright; }
  CPngBtn& UpButton() { return m_btnUp; }
  CPngBtn& DownButton() { return m_btnDown; }
  CPngBtn& ColourfulCheck() { return m_btnColourful; }
  CColorBtnDlg* Swatch(int i) const { return i >= 0 && i < MS_LED_ENTRY_COLORS ? m_pSwatch[i] : nullptr; }
  // The effect the controls hold; -1 none.
  int HeldEffect() const { return m_nEffect; }
  const std::u16string& SpeedCaption() const { return m_strSpeed; }
  const std::u16string& BrightCaption() const { return m_strBright; }

  RECT m_rcList{}, m_rcSwatch[MS_LED_ENTRY_COLORS]{}, m_rcCheck{}, m_rcSpeed{}, m_rcBright{}, m_rcUp{}, m_rcDown{};
  RECT m_rcListLabel{}, m_rcSwatchLabel{}, m_rcSpeedLabel{}, m_rcBrightLabel{}, m_rcDirLabel{}, m_rcCheckLabel{};

 protected:
  ControlChange OnControlCommand(HWND from) override;
  void OnSwatchColour(int id) override;
  void OnSwatchToggle(bool enable, int id) override;
  bool OnBarMoved(UINT id) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void CreateControls() override;
  // What the controls show, as the rules keep it.
  MS_STD_STATE FromControls() const;
  void ToControls(const MS_STD_STATE& s);
  void ShowView(const MS_STD_VIEW& v);

  LED_BAR_IMAGES m_images;
  CComboBtn m_cbEffect;
  CPngSliderBar m_barSpeed, m_barBright;
  CPngBtn m_btnColourful, m_btnUp, m_btnDown;
  CColorBtnDlg* m_pSwatch[MS_LED_ENTRY_COLORS] = {};
  MS_STD_VIEW m_view{true, true, true, true, 7};
  std::u16string m_strSpeed, m_strBright;
  int m_nEffect = -1;           // loaded or picked; -1: nothing to store
  bool m_bPreviewReady = false;  // a load found an effect
};

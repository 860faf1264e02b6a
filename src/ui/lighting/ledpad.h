// CLedPadDlg_Std, the lighting panel of the pad page: an effect list of the
// pad's 11 effects (less those [PAD] LedMask hides) and, as far as the
// picked effect offers them, a speed bar, a brightness bar, clockwise and
// anticlockwise buttons and up to seven colour swatches, each enabled or
// disabled by a click (the last enabled one stays) and given a colour by a
// double click.
//
// Every change is stored into the current profile's PadLedBlock under the
// profile lock, previewed on the pad picture when [PAD] ShowEffect is set,
// and applied to the pad with PAD_APPLY_LIGHTING when [OPT] ApplyNow is
// set. The rules are core/lighting/padledrules.h. UI thread only.
#pragma once
#include <QImage>
#include <string>

#include "core/lighting/mseffect.h"
#include "core/lighting/padledrules.h"
#include "ui/lighting/ledbase.h"

class CLedPadDlg_Std : public CLedDlg {
  Q_OBJECT
 public:
  CLedPadDlg_Std();
  ~CLedPadDlg_Std() override;

  void LayoutControls() override;
  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE* profile) override;
  void UpdateTexts() override;
  void UpdateSkin() override;
  void PreviewEffect() override;

  // Shows the controls of effect e with the colours of a fresh pick.
  void SelectEffect(int e);
  // The preview record of `effect` with the controls `c` (the picture's
  // builders prepare its cell tables); the Off record outside 0 .. 9.
  static void BuildPreviewRecord(CPadMarkDlg& pic, int effect, const PAD_LED_CONTROLS& c, MsEffectRecord& rec);
  // The UI text tc_pad_led<e + 1> for 0 <= e < 11; empty otherwise.
  static std::u16string GetLedEffectName(int e);

  // ---- For tests ----
  CComboBtn& EffectList() { return m_cbEffect; }
  CPngSliderBar& SpeedBar() { return m_barSpeed; }
  CPngSliderBar& BrightBar() { return m_barBright; }
  CPngBtn& ClockwiseButton() { return m_btnCw; }
  CPngBtn& AnticlockwiseButton() { return m_btnAcw; }
  CColorBtnDlg* Swatch(int i) const { return i >= 0 && i < PAD_LED_SWATCHES ? m_pSwatch[i] : nullptr; }
  int Effect() const { return m_nEffect; }
  const std::u16string& SpeedCaption() const { return m_strSpeed; }
  const std::u16string& BrightCaption() const { return m_strBright; }

  static constexpr int PANEL_W = 245, PANEL_H = 320, BAR_W = 160;

  // Where the labels go; the labels above the bars and the direction
  // buttons are wide enough for every language's word.
  RECT m_rcList{}, m_rcListLabel{}, m_rcColourLabel{}, m_rcSwatch[PAD_LED_SWATCHES]{}, m_rcCheck{};
  RECT m_rcSpeed{}, m_rcSpeedLabel{}, m_rcBright{}, m_rcBrightLabel{}, m_rcCw{}, m_rcAcw{}, m_rcDirLabel{};
  // The caption right of a bar: room for the widest ("100 %") in the
  // program's font, inside the frame of a panel at the key area.
  static RECT CaptionRect(const RECT& bar);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void CreateControls() override;
  PAD_LED_CONTROLS FromControls() const;
  void ToControls(const PAD_LED_CONTROLS& c);
  void ShowEffectControls(int e);
  void OnCommand(HWND from);
  LRESULT OnSwatchClick(BOOL enable, int id);

  QImage m_imgThumb;
  CComboBtn m_cbEffect;
  CPngSliderBar m_barSpeed, m_barBright;
  CPngBtn m_btnCheck, m_btnCw, m_btnAcw;
  CColorBtnDlg* m_pSwatch[PAD_LED_SWATCHES] = {};
  std::u16string m_strSpeed, m_strBright;
  PAD_EFFECT_VIEW m_view;
  int m_nEffect = -1;  // the effect the controls hold; -1: none
};

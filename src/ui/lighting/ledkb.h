// CLedKbDlg_475Std, the lighting panel of the keyboard page. Two exclusive
// checks choose its mode: key mode hides the lighting controls and switches
// the keyboard picture to key assignment (a click on a key opens the
// key-function picker, the main window's business); lighting mode shows an
// effect list (the [KB] effect entries the mask leaves, then the per-key
// entry) with the speed and brightness bars, direction buttons, the effect
// colour and the colourful check that the entry's option row shows, or, for
// the per-key entry, the game-group list with the key colour and the other
// keys' colour of the group: a click or a band on the picture lights keys
// of a custom group in the key colour, the other keys show the other one.
//
// Every change is stored into the current profile's KbLedBlock under the
// profile lock, previewed on the picture and, with [OPT] ApplyNow, applied
// to the keyboard with the request bits of core/lighting/kbledrules.h. The
// rules (what is stored, shown and previewed) are kbledrules.h; this file
// only moves values between them and the controls. UI thread only.
#pragma once
#include <QImage>
#include <string>

#include "core/lighting/kbledrules.h"
#include "ui/lighting/ledbase.h"

class CLedKbDlg_475Std : public CLedDlg {
  Q_OBJECT
 public:
  CLedKbDlg_475Std();
  ~CLedKbDlg_475Std() override;

  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE* profile) override;
  void UpdateTexts() override;
  void UpdateSkin() override;

  // Shows the controls of entry `a` and loads its settings from `profile`
  // (null: the current one); previews it when `preview` is set.
  void SelectEntry(int a, PROFILE* profile, BOOL preview);
  // Shows or hides the lighting controls; showing selects the current
  // profile's entry again.
  void ShowLedControls(bool show);
  // The preview of the entry the controls hold; effectId -1: the entry's
  // option row. Nothing in the per-key entry.
  void PreviewEffect(int effectId);
  void PreviewEffect() override;
  // A colour confirmed for swatch `id` (WM_SWATCH_COLOR, WM_SET_COLOR).
  void OnColorPicked(COLORREF colour, int id);

  // ---- For tests ----
  CComboBtn& EffectList() { return m_cbEffect; }
  CComboBtn& GroupList() { return m_cbGroup; }
  CPngBtn& KeyModeCheck() { return m_btnKeyMode; }
  CPngBtn& LightModeCheck() { return m_btnLightMode; }
  CPngBtn& ColourfulCheck() { return m_btnColourful; }
  CPngBtn& LeftButton() { return m_btnLeft; }
  CPngBtn& RightButton() { return m_btnRight; }
  CPngSliderBar& SpeedBar() { return m_barSpeed; }
  CPngSliderBar& BrightBar() { return m_barBright; }
  CColorBtnDlg* Swatch(int i) const { return i >= 0 && i < 7 ? m_pSwatch[i] : nullptr; }
  CColorBtnDlg* PaintSwatch() const { return m_pKeySwatch[0]; }
  CColorBtnDlg* FillSwatch() const { return m_pKeySwatch[1]; }
  int Entry() const { return m_nEntry; }
  int Group() const { return m_nGroup; }
  bool PerKeyMode() const { return m_view.perKey; }
  const std::u16string& SpeedCaption() const { return m_strSpeed; }
  const std::u16string& BrightCaption() const { return m_strBright; }

  // Where the labels go: above a control, right of a check box, and the
  // captions right of the speed and brightness bars.
  static RECT Above(const RECT& rc);
  static RECT RightOf(const RECT& rc);
  static RECT SpeedCaptionRect(const RECT& bar);
  static RECT BrightCaptionRect(const RECT& bar);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void CreateControls() override;
  void OnCommand(HWND from);
  void OnEffectPicked(int a);
  void OnGroupPicked(int g);
  void SetMode(bool light);
  void OnKeyClick(int slot);
  void OnKeysSelected();
  // The controls' values as the rules take them.
  KB_LED_CONTROLS FromControls() const;
  KB_PREVIEW_INPUT PreviewInput() const;
  // The group's per-key colours onto the picture and its key colour and
  // other keys' colour onto the swatches; the band allowed and the swatches
  // shown only for a custom group.
  void ShowGroup(int g);
  // Per-key swatch i (0 key colour, 1 other keys) shows `colour`, crossed
  // for 0.
  void SetKeySwatch(int i, COLORREF colour);
  void ClearPictureKeys();
  void SetDirection(int d);
  void SetCaption(UINT bar, int value);
  // The matrix index of each picture key (g_defKEY), and their count.
  int KeyMatrix(int (&matrix)[KB_LED_PICTURE_KEYS]) const;

  QImage m_imgThumb, m_imgDot;
  CComboBtn m_cbGroup, m_cbEffect;
  CPngBtn m_btnKeyMode, m_btnLightMode, m_btnColourful, m_btnLeft, m_btnRight;
  CPngSliderBar m_barSpeed, m_barBright;
  CColorBtnDlg* m_pSwatch[7] = {};
  CColorBtnDlg* m_pKeySwatch[2] = {};  // ids 272 (key colour) and 273 (other keys)
  KB_GROUP_PAINT m_paint;              // the shown group's colours and lit keys
  std::u16string m_strSpeed, m_strBright;
  KB_ENTRY_VIEW m_view;
  int m_nEntry = -1;  // the entry the controls hold; -1 none
  int m_nSlot = 0;    // its colour slot
  int m_nGroup = 0;   // the game group shown
  bool m_bShown = true;  // lighting controls shown (lighting mode)
};

// The system settings panel of the mouse page: the desktop mouse settings of
// the current mouse mode (pointer speed with enhanced precision, wheel lines
// with page-wise scrolling, double-click time), kept per mode in the current
// profile and applied at once through the mouse's apply worker when [OPT]
// ApplyNow is set. Fields the desktop's settings backend cannot carry are
// shown disabled, never as applied; fields it refused at the last apply are
// shown in red.
#pragma once
#include <QImage>
#include <QWidget>
#include <string>

#include "base/types.h"
#include "core/store/mousesys.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/pngslider.h"
#include "ui/panels/sectiondlg.h"

struct PROFILE;

constexpr UINT IDC_SYS_SPEED = 129;
constexpr UINT IDC_SYS_DBCLICK = 130;
constexpr UINT IDC_SYS_WHEEL = 131;
constexpr int SYS_PANEL_HEIGHT = 300;
// The length of the panel's bars, from x 20.
constexpr int SYS_BAR_LENGTH = 175;

// The sliders' values: pointer speed over 11 positions, double-click time
// over 10; the wheel slider's 10 positions are the lines themselves (1-10).
inline constexpr int kSysSpeedValues[11] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
inline constexpr int kSysDbClickValues[10] = {200, 270, 340, 410, 480, 550, 620, 690, 760, 830};

// What the panel's controls hold.
struct SYS_PANEL_VALUES {
  int speed;
  int wheel;
  int dbClick;
  bool precision;
  bool pageScroll;
};
// A mode's settings as the panel shows them, and the controls back into the
// settings: page-wise scrolling stores -1 whatever the wheel slider shows.
SYS_PANEL_VALUES SysPanelFromSettings(const MOUSE_SYS_SETTINGS& s);
void SysPanelToSettings(const SYS_PANEL_VALUES& v, MOUSE_SYS_SETTINGS* s);

class CSysDlg : public CSectionDlg {
  Q_OBJECT
 public:
  CSysDlg() = default;
  ~CSysDlg() override;

  // Placed as every section panel; once a child, it is told after every
  // apply which fields the desktop refused.
  BOOL Create(int templateId, QWidget* parent) override;
  // The panel's own rectangle: the width by 300.
  void LayoutControls() override;

  // The current mode's settings of a profile (null: the current one) into
  // the controls, and the controls back into it.
  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE* profile) override;
  // A new skin: the background cut again from main_nr.png, the controls
  // re-imaged.
  void UpdateSkin() override;
  void UpdateTexts() override { update(); }

  CPngSliderBar& SpeedBar() { return m_barSpeed; }
  CPngSliderBar& WheelBar() { return m_barWheel; }
  CPngSliderBar& DbClickBar() { return m_barDbClick; }
  CPngBtn& PrecisionCheck() { return m_btnPrecision; }
  CPngBtn& PageCheck() { return m_btnPage; }
  const std::u16string& ValueText(int i) const { return m_strValue[i]; }
  // The MSF_ bits of the fields shown as not applied.
  unsigned NotAppliedFields() const { return m_nNotApplied; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;
  void CreateControls() override;

 private:
  void ReloadSkin();
  SYS_PANEL_VALUES Controls() const;
  void OnChanged();
  // Disables the controls of fields the settings backend cannot carry.
  void ShowSupport();

  QImage m_imgThumb, m_imgDot;
  std::u16string m_strValue[3];  // speed, wheel lines, double-click time
  CPngSliderBar m_barSpeed, m_barWheel, m_barDbClick;
  CPngBtn m_btnPrecision, m_btnPage;
  unsigned m_nNotApplied = 0;
};

// The DPI panel, section 0 of the mouse page: the DPI level table of the
// current mouse mode. Each shown level is a row of an enable check box, a
// level cell and a colour swatch; two slider bars on the sensor's DPI steps
// set the X and Y resolution of the level being edited; a check box makes X
// and Y separate on sensors that offer it. The cell of the level the mouse
// uses is marked and follows what the mouse reports. Every change is stored
// into the profile under the profile lock and, with [OPT] ApplyNow, the
// mouse's general data is applied.
#pragma once
#include <QImage>
#include <string>
#include <vector>

#include "base/types.h"
#include "core/config/dpirules.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/pngslider.h"
#include "ui/panels/sectiondlg.h"
#include "ui/panels/dpigriddlg.h"

struct PROFILE;

constexpr UINT IDC_DPI_XBAR = 131;
constexpr UINT IDC_DPI_YBAR = 132;

class CDpiDlg : public CSectionDlg {
  Q_OBJECT
 public:
  ~CDpiDlg() override;

  void SetBackground(const QImage* background, const RECT& rc) override;
  // Every rectangle for the current sensor's level count; m_rcPanel last.
  // The rows are [SENSOR_n] DPIH apart, or closer when the panel would
  // otherwise be higher than m_nMaxH.
  void LayoutControls() override;

  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE* profile) override;
  void UpdateSkin() override;
  void UpdateTexts() override { update(); }

  // The level the bars edit; the level marked as the one the mouse uses
  // (g_nCurDpiLevel is the caller's). Indexes of levels not offered (past
  // LevelCount) are ignored.
  void EditLevel(int i);
  void SelectLevel(int i);
  // The sensor changed: lay the rows out again for it and reload them.
  void UpdateLevelRows();

  // ---- For tests and the main window ----
  int LevelCount() const { return m_nLevels; }
  int CurLevel() const { return m_nCurLevel; }
  int EditedLevel() const;
  CDpiGridDlg* Cell(int i) const { return i >= 0 && i < 10 ? m_pCell[i] : nullptr; }
  CColorBtnDlg* Swatch(int i) const { return i >= 0 && i < 10 ? m_pSwatch[i] : nullptr; }
  CPngBtn& Check(int i) { return m_btnCheck[i]; }
  CPngSliderBar& XBar() { return m_barX; }
  // The bottom of the panel's content, 15 pixels below the X/Y check box, into
  // *out; nothing for a null pointer.
  void GetContentBottom(int* out) const {
    if (out) *out = m_rcXYCheck.bottom + 15;
  }

  RECT m_rcXBar{}, m_rcYBar{}, m_rcXYCheck{}, m_rcCurText{};
  RECT m_rcSwatch[10]{}, m_rcCell[10]{}, m_rcCheck[10]{};
  RECT m_rcMinText{}, m_rcMaxText{};
  RECT m_rcCheckTitle{}, m_rcColorTitle{}, m_rcTitle{};
  int m_nLineLen = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void CreateControls() override;
  // Every rectangle with `gap` pixels between the rows.
  void LayoutRows(int gap);
  // Creation steps 5 to 9 for the current sensor (the bars, rows and the
  // X/Y check), or placing them again when they exist.
  void BuildRows();
  // The controls into rows and back.
  DPI_ROWS FromControls() const;
  void ToControls(const DPI_ROWS& rows);
  void OnCheck(int row);
  // Row i's cell and colour as its check box says: dimmed while switched off.
  void ShowLevelOn(int i);
  void OnXYCheck();
  void OnSliderPos(UINT bar, int value);
  // The value of bar `bar` on the edited level's cell (on X and Y both while
  // they go together) and in the current DPI, stored nowhere; the level, or
  // -1 when none is edited. A drag shows its value so, and a release stores it.
  int ShowBarValue(UINT bar, DWORD value);
  void OnChanged();
  void RowVisibility();

  QImage m_imgThumb, m_imgDot;
  std::u16string m_strCurText, m_strMin, m_strMax;
  CDpiGridDlg* m_pCell[10] = {};
  CPngBtn m_btnCheck[10];
  CColorBtnDlg* m_pSwatch[10] = {};
  BOOL m_bXYAvail = 1;
  CPngBtn m_btnXY;
  CPngSliderBar m_barX, m_barY;
  std::vector<int> m_dpiValues;  // the sensor's steps, as the bars report them
  int m_nCurLevel = 0;
  int m_nLevels = 0;
  bool m_bRows = false;  // the bars, rows and X/Y check exist
};

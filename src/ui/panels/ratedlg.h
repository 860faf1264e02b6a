// The report-rate panel, section 3 of the mouse page: one drop-down with the
// rates the sensor configuration offers (item list 0) and those of [MS]
// ShowUsbRateForPUBG (item list 1), storing the picked rate into the current
// mode of the current profile. A rate the mouse reports is stored and shown
// without an apply. A stored rate the list lacks shows the offered rate the
// mouse gets for it (SentRateWord), which an edit stores.
// In a mode whose rate the mouse gets fixed (ForcedRateWord) the drop-down
// offers that rate alone (item list 2), whichever list it was asked for.
#pragma once
#include <QImage>

#include "base/types.h"
#include "ui/controls/combobtn.h"
#include "ui/panels/sectiondlg.h"

struct PROFILE;

constexpr int RATE_PANEL_HEIGHT = 124;

class CRateDlg : public CSectionDlg {
  Q_OBJECT
 public:
  void LayoutControls() override { m_rcPanel = RECT{0, 0, m_nHeaderW, RATE_PANEL_HEIGHT}; }

  void LoadFromProfile(PROFILE* profile) override;
  void SaveToProfile(PROFILE* profile) override;
  void UpdateSkin() override;
  void UpdateTexts() override { update(); }

  // A rate code the mouse reported (1 .. 4); others are ignored.
  void SetRateCode(int code);
  // The drop-down's item list (0 or 1); list 2 while the current mode's
  // rate is fixed.
  void SetList(int list);

  CComboBtn& Combo() { return m_cbRate; }
  // The rate word the drop-down stands for; 0 while it shows no item.
  DWORD ShownRate() const { return m_dwForced ? m_dwForced : m_dwRate; }

  RECT m_rcCombo{30, 60, 219, 85};

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void CreateControls() override;
  // Selects the item of the word, or none; what the panel will store.
  void Show(DWORD word);
  // The list for the current profile's mode: `asked`, or the fixed rate's.
  int ListFor(int asked) const;
  void UseList(int list);

  CComboBtn m_cbRate;
  DWORD m_dwRate = 0;  // loaded or picked; 0: nothing to store
  DWORD m_dwForced = 0;  // the fixed rate shown (item list 2); 0: none
  int m_nAskedList = 0;  // the list last asked for by SetList
};

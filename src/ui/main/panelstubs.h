// Empty stand-ins for the panels, pictures and editors that the main window
// places on its pages and opens from its buttons: key assignment and macro
// editors, device pictures with the lighting preview, lighting, DPI,
// report-rate and system-settings panels, and the options dialog. Each is an
// empty child panel in its place (it shows the main background under it), and
// every call the main window makes on it does nothing. They are replaced one
// by one as the real panels are built.
#pragma once
#include <QImage>
#include <QWidget>

#include "core/base/types.h"
#include "platform/qt/msgwindow.h"
#include "ui/main/drvcfgdlg.h"
#include "ui/main/exchangeui.h"
#include "ui/main/sysdlg.h"

struct PROFILE;

// A child panel on an empty template: placed, given its background crop.
class CPanelStub : public QWidget, public CMsgWindow {
 public:
  CPanelStub();
  ~CPanelStub() override;
  // Makes the panel a child of `parent`; the template number is kept only.
  BOOL Create(int templateId, QWidget* parent);
  void SetBackground(const QImage* background, const RECT& rc);
  void MoveTo(const RECT& rc);

  // A picture drawn over the background (the device pictures show their
  // device).
  void SetPicture(const QImage& picture) {
    m_imgPicture = picture;
    update();
  }

  RECT m_rcPanel{};     // the panel's rectangle in the main window
  int m_nHeaderW = 245;  // section width given by the main window
  int m_bPausePreview = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;
  QImage m_imgBack;
  QImage m_imgPicture;
};

// ---- Pictures ----

class CKeyMarkDlg : public CPanelStub {
 public:
  void UpdateSkin() {}
};

class CKBColorDlg : public CPanelStub {
 public:
  struct KEY_SLOT {
    COLORREF clr;
    DWORD level;
    DWORD state;
    DWORD vk;
    RECT rc;
  };

  int m_nMode = 2;
  COLORREF m_clrKeyOv = 0, m_clrKeyDn = 0;
  int m_nMaxEftKeyIndex = 0;
  int m_nKbDrawType = 0;
  int m_bKeyCapture = 0;

  void SetKeys(const KEY_SLOT*, int) {}
  void SetKeyPolygon(int, const POINT*, int) {}
  void SetMode(int mode) { m_nMode = mode; }
  int GetCurKey() const { return -1; }
  void SetKeyState(int, DWORD) {}
  void SetKeyColors(const COLORREF*, int) {}
  void OnEffectKey(UINT, UINT) {}
};

class CPadMarkDlg : public CPanelStub {
 public:
  void UpdateSkin() {}
};

// ---- Mouse key panel ----

class CKeyMsDlg : public CPanelStub {
 public:
  CKeyMarkDlg* m_pMark = nullptr;
  void Reload(PROFILE*) {}
  void UpdateLayout() {}
  void ShowCurrentKeys() {}
  void LoadSkin() {}
};
void SwitchKeyMode(CKeyMsDlg* panel, int keySet, int apply);

// ---- Section panels ----

class CSectionPanel : public CPanelStub {
 public:
  // Computes the panel's own rectangle (m_rcPanel): header width x height.
  void LayoutControls();
  virtual int StubHeight() const { return 160; }
};

class CDpiDlg : public CSectionPanel {
 public:
  void LoadFromProfile(PROFILE*) {}
  void SaveToProfile(PROFILE*) {}
  void EditLevel(int) {}
  void SelectLevel(int) {}
  void UpdateLevelRows() {}
  void UpdateSkin() {}
  void UpdateTexts() {}
};

class CRateDlg : public CSectionPanel {
 public:
  int StubHeight() const override { return 60; }
  void LoadFromProfile(PROFILE*) {}
  void SaveToProfile(PROFILE*) {}
  void SetRateCode(int) {}
  // The drop-down's item list (0 or 1).
  void SetList(int) {}
  void UpdateSkin() {}
  void UpdateTexts() {}
};

class CLedDlg : public CSectionPanel {
 public:
  virtual void LoadFromProfile(PROFILE*) {}
  virtual void SaveToProfile(PROFILE*) {}
  virtual void UpdateTexts() {}
  virtual void UpdateSkin() {}
  QWidget* m_pPicture = nullptr;
};
class CLedMsDlg_7163Std : public CLedDlg {};
class CLedMsDlg_2Light : public CLedDlg {};
class CLedMsDlg_7163Sig : public CLedDlg {};
class CLedKbDlg_475Std : public CLedDlg {};
class CLedPadDlg_Std : public CLedDlg {};

// ---- Modal editors and the options dialog ----

using CanDeleteFn = int (*)(DWORD id);

class CMacroDlg {
 public:
  CanDeleteFn m_pfnCanDelete = nullptr;
  CKeyMsDlg* m_pKeyPanel = nullptr;
  int m_bKeyboard = 1;
  // Returns IDCANCEL at once.
  int DoModal();
};

class CBulletDlg : public CMacroDlg {};


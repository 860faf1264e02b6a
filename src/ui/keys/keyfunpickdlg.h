// CKeyFunPickDlg, the modal picker of a keyboard key's function, opened by
// the main window for a key clicked on the keyboard picture in key mode. Four
// pages chosen by the tabs on the left: a key combination captured from the
// keyboard (page 1), a macro of the macro folder (2), a preset media or
// application function (3), the key's default function (4). OK leaves the
// chosen function in m_Result; the picker stores nothing itself. In the
// macro-only form (the gesture panel) only the macro page is shown. It opens
// beside the keyboard picture, which stays in sight, where it fits.
//
// Key capture on page 1 goes through the one key translator (a capture
// filter on the dialog) and the combination rules of keycombo.h with the
// second key; input methods are off so every key arrives as a key event.
// The rules of each page's OK are core/keys/keyfunpick.h. A key that plays a
// macro opens the picker on the macro page with that macro selected. On the
// macro page the list has the keys: Enter on a macro picks it, as OK does;
// elsewhere Enter is the OK, and Esc closes the picker as Cancel does, but
// on the page that captures a key combination, where both are keys.
#pragma once
#include <QFont>

#include "base/types.h"
#include "core/keys/keycombo.h"
#include "core/keys/keyfunpick.h"
#include "core/keys/keyinfo.h"
#include "ui/common/skinpopup.h"
#include "ui/controls/combobtn.h"
#include "ui/controls/treectrlex.h"

class CKeyCaptureFilter;

constexpr UINT IDC_PICK_MACRO_TREE = 17;

class CKeyFunPickDlg : public CSkinPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CKeyFunPickDlg(QWidget* owner = nullptr);
  ~CKeyFunPickDlg() override;

  // Set by the caller before DoModal.
  int m_nModifierChecks = 0;  // [OPT] ComboRec: check boxes shown, modifier keys ignored
  int m_nKeySlot = 0;         // the key's slot in the default key table
  KeyInfo m_Result{};         // the key's current record; the pick after OK
  int m_bMacroOnly = 0;
  int m_nResultKind = 1;
  // The picture of the key (screen pixels; empty none): where the program
  // places windows, the picker goes beside it rather than over it.
  RECT m_rcKeepInSight{};

  // Pages 1 to 4; other values change nothing.
  void SelectPage(int n);
  int Page() const { return m_nPage; }
  const KEY_COMBO& Combo() const { return m_Combo; }

  CPngBtn& Tab(int n) { return m_btnTab[n - 1]; }
  CComboBtn& PresetList() { return m_cbPreset; }
  CTreeCtrlEx& MacroTree() { return m_tree; }
  // 0 Ctrl, 1 Shift, 2 Alt, 3 Win.
  CPngBtn& ModifierCheck(int i) { return m_btnCheck[i]; }
  std::u16string Title() const { return m_strTitle; }

  // Fills a tree from the macro folder: the .mcf files whose macro the store
  // holds, sub-folders with [OPT] MacroDir. Returns the number of items added.
  static int ScanMacroFolder(CTreeCtrlEx* tree);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void OnCaptureKey(DWORD vk, bool up);
  void OnOkButton();
  void FillTree();

  int m_nPage = KFP_NONE;
  KEY_COMBO m_Combo{};
  std::u16string m_strTitle;
  const QFont* m_pFont;
  CPngBtn m_btnTab[4];
  CPngBtn m_btnKey;
  CComboBtn m_cbPreset;
  CTreeCtrlEx m_tree;
  CPngBtn m_btnCheck[4];
  CKeyCaptureFilter* m_pCapture = nullptr;
};

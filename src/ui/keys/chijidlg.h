// The game-mode gun dialog: the seven guns as a picture list and, for the
// chosen gun, the scope, the amplitude and the speed, the gun's colour and
// the profile's game-mode option; a second page shows the recoil-macro tree.
// The caller copies the key's record into m_KeyInfo, runs the dialog and, on
// IDOK, reads m_Result, m_byOption and m_nPage (1: ended on the recoil-macro
// page). The dialog writes nothing to the profile; its rules are in
// core/keys/mousegun.h. The list of the page shown has the keys from the
// page's opening on (the guns, or the recoil macros); on the recoil-macro
// page a click on the gun list picks a gun and leaves the keys where they
// are. Enter chooses, as OK does (on a folder of the recoil-macro list it
// opens or closes it); Esc closes the dialog, as its close button does.
#pragma once
#include <QFont>
#include <QImage>
#include <QRect>

#include "base/types.h"
#include "core/keys/gun.h"
#include "core/keys/keyinfo.h"
#include "core/keys/mousegun.h"
#include "ui/common/skinpopup.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/treectrlex.h"
#include "ui/controls/treectrlimageex.h"

class CColorBtnDlg;
class QLineEdit;

constexpr UINT IDC_GUN_AMPLITUDE = 272;
constexpr UINT IDC_GUN_SPEED = 273;
constexpr UINT IDC_GUN_LIST = 273;
constexpr UINT IDC_BULLET_TREE = 769;

// The caption band across the top of the game-mode dialogs' card, and where
// the name starts in it, past the accent mark.
inline const QRect kCardBand{20, 80, 510, 40};
constexpr int kCardCaptionIndent = 24;
// The recoil-macro choice's background in the skin's "chiji" folder, and its
// list's place in the well that background has for it.
inline constexpr const char* kBulletOnlyBack = "chiji_bullet_nr.png";
inline constexpr RECT kBulletOnlyTree{90, 136, 450, 370};

class ChijiDlg : public CSkinPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit ChijiDlg(QWidget* parent);
  ~ChijiDlg() override;

  QImage m_pBkImage;
  QImage m_pGunImage[GUN_RECORDS];
  QImage m_pGunHoverImage[GUN_RECORDS];
  // m_btnClose: the close button of CSkinPopupDlg.
  CPngBtn m_btnOK;
  CPngBtn m_btnScope0, m_btnScope1, m_btnScope2;
  CPngBtn m_btnPage[2];  // [0] gun page, [1] recoil-macro page
  QRect m_rcPageArea;
  CColorBtnDlg* m_pSwatch = nullptr;
  CPngBtn m_btnOption0, m_btnOption1;
  QLineEdit* m_pAmplitudeEdit = nullptr;
  QLineEdit* m_pSpeedEdit = nullptr;
  int m_nCurGun = 0;
  CTreeCtrlEx m_treeBullet;
  CTreeCtrlImageEx m_listGun;
  const QFont* m_pFont;
  RECT m_rcBulletTree{244, 190, 482, 350};
  POINT m_ptClose{484, 95};
  RECT m_rcSwatch{245, 400, 270, 425};
  POINT m_ptOption{245, 500};
  POINT m_ptOk{364, 569};
  KeyInfo m_KeyInfo{};
  ST_GUN m_Guns[GUN_RECORDS]{};
  BOOL m_bBulletOnly = FALSE;
  int m_nPage = 0;
  ST_GUN m_Result{};
  BYTE m_byOption = 0;
  BOOL m_bHideOption = FALSE;

  // The gun the list has selected, -1 none.
  int GetSelectedGun() const;
  // The first two top-level items of the gun list whose second data word is
  // not 0, in list order, into `out`; how many were found (0 to 2).
  int CollectMarkedGunItems(HTREEITEM out[2]) const;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateControls();
  void ShowGun(const ST_GUN* gun, int option);
  void SelectScope(int scope);
  void SelectPage(int page, int gun);
  // The keyboard to the list of the page shown.
  void GiveListTheKeys();
  void OnListItemClick(UINT id, HTREEITEM item);
  void OnBoxChanged(QLineEdit* box, int maximum);
  void OnOk();
  void CheckOption(int option);

  QFont m_boxFont;
};

// Gives a dialog the shape of its background: the background laid on pure
// green, less the pixels within `tolerance` of that green.
void SetGreenKeyedRegion(QWidget* dlg, const QImage& background, COLORREF tolerance);

// The game-mode selection dialog: two gun slots and the game-mode option.
// Clicking a slot opens the gun dialog and puts its gun, scope and amplitude
// into the slot; right-clicking empties it. On IDOK m_nResult is 1 (a lone
// second slot was moved first) or 2, with m_Slots and m_byOption filled.
// The slot list has the keys: Up and Down move its selection and open
// nothing, Enter on the selected slot opens it as a click does; Enter with
// no slot selected is the OK, and Esc closes the dialog as its close button.
// Nothing in the program opens it; its rules are in core/keys/mousegun.h.
#pragma once
#include <QImage>

#include "base/types.h"
#include "core/keys/gun.h"
#include "core/keys/keyinfo.h"
#include "ui/common/skinpopup.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/treectrlimageex.h"

constexpr UINT IDC_GUN_SLOTS = 273;

class ChijiModeDlg : public CSkinPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit ChijiModeDlg(QWidget* parent);
  ~ChijiModeDlg() override;

  QImage m_pBkImage;
  QImage m_pAddImage;
  QImage m_pAddHoverImage;
  QImage m_pGunImage[10];  // entry i: the picture of gun i + 1
  // m_btnClose: the close button of CSkinPopupDlg.
  CPngBtn m_btnOK;
  CPngBtn m_btnOption0, m_btnOption1;
  CTreeCtrlImageEx m_listGun;
  const QFont* m_pFont;
  KeyInfo m_KeyInfo{};
  BYTE m_byOption = 0;
  ST_GUN m_Slots[2]{};
  int m_nResult = 0;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateControls();
  // Text and pictures of a slot's item.
  void ShowSlot(HTREEITEM item, int slot);
  void OnSlotClick(HTREEITEM item);
  void OnSlotRightClick(HTREEITEM item);
  void CheckOption(int option);
};

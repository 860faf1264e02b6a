// The small pop-up in which the user names a new recoil macro and gives the
// numbers it is made from: shots, hold time of the fire button, delay after
// each pull-down, pull-down per shot, and whether the fire button is pressed
// once (single fire) or before every shot. After IDOK the result members hold
// the corrected values (core/store/bulletrules.h); the caller builds the
// record. Enter is OK; Esc and F1 do nothing, nor does Space outside the
// edits.
#pragma once
#include <QFont>
#include <string>

#include "base/types.h"
#include "ui/common/skinpopup.h"
#include "ui/controls/pngbtn.h"

class QLineEdit;

constexpr UINT IDC_NEWBULLET_FIRST_EDIT = 513;

class CNewBulletDlg : public CSkinPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CNewBulletDlg(QWidget* parent = nullptr);
  ~CNewBulletDlg() override;

  // The five edits in order: name, count, hold, delay, pull (null before
  // the dialog is created or when its background is missing).
  QLineEdit* Edit(int i) const { return i >= 0 && i < 5 ? m_pEdit[i] : nullptr; }
  CPngBtn& SingleFireCheck() { return m_btnSingleFire; }

  std::u16string m_strName;
  int m_nCount = 0;
  int m_nHold = 0;
  int m_nDelay = 0;
  int m_nPull = 0;
  int m_bSingleFire = 0;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void OnEditChanged(int index);

  CPngBtn m_btnTip;
  CPngBtn m_btnSingleFire;
  QLineEdit* m_pEdit[5] = {};
  int m_nFirstEditId = IDC_NEWBULLET_FIRST_EDIT;
};

// The recoil-macro picker: the macro picker over the recoil-macro folder
// BMac and the recoil-macro store (.mcb files).
#pragma once
#include "ui/macros/pickmacrodlg.h"

class CPickBulletDlg : public CPickMacroDlg {
  Q_OBJECT
 public:
  explicit CPickBulletDlg(QWidget* parent = nullptr) : CPickMacroDlg(parent) {}
  std::u16string WindowName() const override;

 protected:
  void LoadTree() override;
  int Kind() const override;
};

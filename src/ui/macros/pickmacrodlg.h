// The macro picker: the macro folder as a tree of folders and macros, of
// which the user chooses one for a mouse key. Only macros the macro store
// holds are offered (read as the start-up walk reads them), so a pick always
// names a stored record. After IDOK, m_dwResultId holds the chosen
// identifier; 0 means nothing was chosen. It never writes a file. The list
// has the keys from the start: Enter on a macro picks it, as OK does.
#pragma once
#include <QFont>
#include <QImage>

#include "base/types.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"
#include "ui/controls/treectrlex.h"

constexpr UINT IDC_PICK_TREE = 17;

class CPickMacroDlg : public CPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CPickMacroDlg(QWidget* parent = nullptr);
  ~CPickMacroDlg() override;

  CTreeCtrlEx& Tree() { return m_treeMacro; }
  CPngBtn& OkButton() { return m_btnOK; }
  CPngBtn& CloseButton() { return m_btnClose; }

  QImage m_pImgBack;
  CPngBtn m_btnClose;
  CPngBtn m_btnOK;
  QFont m_font;
  CTreeCtrlEx m_treeMacro;
  DWORD m_dwResultId = 0;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  std::vector<const CPngBtn*> EscapeButtons() const override { return {&m_btnClose}; }
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void CreateControls();
  // Fills the tree from the macro folder.
  virtual void LoadTree();
  // The folder the tree shows (MACRO_KIND_MACRO: Mac).
  virtual int Kind() const;
};

// The controls that the macro editor and the recoil-macro editor both have,
// named once with the accessors through which the opener and the tests reach
// them: the folder tree, the new, delete and close buttons, the second repeat
// mode and the repeat count. Each editor creates and places them in its own
// layout (the repeat count's edit too, which the editor's window owns); this
// class only holds them. An editor derives from it after its dialog base, so
// the controls are made after the window and go before it.
#pragma once
#include "ui/controls/pngbtn.h"
#include "ui/controls/treectrlex.h"

class QLineEdit;

class CMacroEditorControls {
 public:
  CTreeCtrlEx& MacroTree() { return m_treeMacro; }
  CPngBtn& NewButton() { return m_btnNew; }
  CPngBtn& DeleteButton() { return m_btnDelete; }
  CPngBtn& CloseButton() { return m_btnClose; }
  CPngBtn& LoopMode2Button() { return m_btnLoopMode2; }
  QLineEdit* LoopEdit() const { return m_pEditLoop; }

 protected:
  CPngBtn m_btnLoopMode2;
  CPngBtn m_btnNew, m_btnDelete;
  CPngBtn m_btnClose;
  CTreeCtrlEx m_treeMacro;
  QLineEdit* m_pEditLoop = nullptr;
};

/*
 * Turns the macro picker into the recoil-macro picker: it fills the tree from the recoil-macro
 * store and reports the recoil kind.
 */
#include "ui/macros/pickbulletdlg.h"
#include "core/text/texttable.h"

#include "core/app/gvar.h"
#include "core/store/macrofile.h"
#include "ui/macros/macrotreeview.h"

void CPickBulletDlg::LoadTree() {
  CMacroTreeView view(&m_treeMacro);
  LoadStoredBulletTree(&view, gVar.Opt.MacroDir);
}
int CPickBulletDlg::Kind() const { return MACRO_KIND_BULLET; }
std::u16string CPickBulletDlg::WindowName() const { return g_Text.tc_bullet(14); }

// The macro editor's four file commands: export and import of one macro file,
// export and import of a whole folder. The file work is in
// core/store/macroexchange.h, the tree's side in macrotreeeditor.h; here is
// what the macro editor adds: its mouse-event mask and its event list.
#include "base/strutil.h"
#include "core/app/log.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "ui/common/exchangeui.h"
#include "ui/common/msgdlg.h"
#include "ui/macros/macrodlg.h"

void CMacroDlg::ExportMacro() {
  const HTREEITEM item = m_treeMacro.GetSelectedItem();
  const ST_MACRO* rec = GetSelectedMacro();
  std::string source;
  if (!item || !rec || !m_tree.ItemPath(item, source)) return;
  CQtExchangeUi ui(this);
  const std::string dest = ui.ChooseSaveFile(MacroName(rec) + u".mcf", ".mcf");
  if (dest.empty()) return;
  if (const int err = ExportMacroFileTo(source, dest)) {
    g_pfnLog("ExportMacro: copy file err=0x%x", unsigned(err));
    ErrorBox(GetSafeHwnd(), MacroExportMessage(source, dest, err));
  }
}

void CMacroDlg::ImportMacro() {
  const HTREEITEM item = m_tree.ImportFile(m_dwMsKeyMask);
  if (!item) return;
  ClearView();
  if (const ST_MACRO* rec = m_tree.RecordOf(item)) ShowMacroOptions(rec, true);
  m_btnSave.hide();
}

void CMacroDlg::ImportFolder() { m_tree.ImportFolder(m_dwMsKeyMask); }

void CMacroDlg::ExportFolder() { m_tree.ExportFolder(false); }

// The macro editor's four file commands: export and import of one macro file,
// export and import of a whole folder. The file work is in
// core/store/macroexchange.h; here are the dialogs, the tree and the store.
#include <QApplication>
#include <QProgressDialog>

#include <cerrno>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/base/strutil.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"
#include "ui/common/browsefolder.h"
#include "ui/common/exchangeui.h"
#include "ui/common/msgdlg.h"
#include "ui/macros/macrodlg.h"
#include "ui/macros/macrotreeview.h"

namespace {

// Keeps the window painted while a folder import gives each macro its
// identifier (about 20 ms each).
class CImportProgress {
 public:
  explicit CImportProgress(QWidget* owner) : m_dlg(QString(), QString(), 0, 0, owner) {
    m_dlg.setWindowModality(Qt::WindowModal);
    m_dlg.setCancelButton(nullptr);
    m_dlg.setMinimumDuration(300);
    // Framed by the window manager, under the command's name.
    m_dlg.setWindowTitle(QString::fromStdU16String(g_Text.tc_macro_msg21()));
  }
  // Between two files: the store is released while the window repaints, so
  // an apply worker waits for one file at most.
  static void Step(void* self) {
    auto* p = static_cast<CImportProgress*>(self);
    ProfileMutex().unlock();
    p->m_dlg.setValue(++p->m_nFiles % 100);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ProfileMutex().lock();
  }

 private:
  QProgressDialog m_dlg;
  int m_nFiles = 0;
};

}  // namespace

void CMacroDlg::ExportMacro() {
  const HTREEITEM item = m_treeMacro.GetSelectedItem();
  const ST_MACRO* rec = GetSelectedMacro();
  if (!item || !rec) return;
  CMacroTreeView view(&m_treeMacro);
  std::string source;
  if (!TreeItem_To_FilePath(&view, item, source)) return;
  CQtExchangeUi ui(this);
  const std::string dest = ui.ChooseSaveFile(U16Str(rec->szName) + u".mcf", ".mcf");
  if (dest.empty()) return;
  if (const int err = ExportMacroFileTo(source, dest)) {
    g_pfnLog("ExportMacro: copy file err=0x%x", unsigned(err));
    MsgBox(GetSafeHwnd(), FromUtf8(StrFormat("Export failed. error=0x%x", unsigned(err))));
  }
}

void CMacroDlg::ImportMacro() {
  CQtExchangeUi ui(this);
  const std::string path = ui.ChooseOpenFile(".mcf");
  if (path.empty()) return;
  const HTREEITEM parent = NewItemParent();
  const std::u16string name = ImportedItemName(path, false);
  if (name.empty()) {
    MsgBox(GetSafeHwnd(), kImportInvalidNameText);
    return;
  }
  const std::string folder = FolderPathOf(parent);
  if (folder.empty() || NameClashes(parent, name, nullptr, MacroFilePath(folder, name, ".mcf"))) return;
  if (GetMacroCount() >= MACRO_STORE_LIMIT) {
    MsgBox(GetSafeHwnd(), MACRO_MSG_STORE_FULL);
    return;
  }
  ST_MACRO rec;
  int err = 0;
  const MacroImport result = ReadImportedMacro(path, m_dwMsKeyMask, &rec, &err);
  if (result != MacroImport::Ok) {
    MsgBox(GetSafeHwnd(), MacroImportMessage(result, err));
    return;
  }
  PrepareImportedMacro(&rec, name);
  const HTREEITEM item = AddMacroItem(parent, rec);
  if (!item) return;
  ClearEvents();
  ShowMacroOptions(&rec, true);
  FlushItem(item);
  m_btnSave.hide();
}

void CMacroDlg::LoadImportedFolder(HTREEITEM folderItem, const std::string& path) {
  CImportProgress progress(this);
  CMacroTreeView view(&m_treeMacro);
  ST_MACRO_SCAN scan{&view, folderItem, TRUE, m_bMacroDir ? TRUE : FALSE, TRUE, TRUE, MACRO_KIND_MACRO};
  scan.nStoreLimit = MACRO_STORE_LIMIT;
  scan.pfnEachFile = CImportProgress::Step;
  scan.pEachFileUser = &progress;
  {
    CProfileLock lock;  // released by CImportProgress::Step between files
    EnumMacroFolder(path, TRUE, &scan);
  }
  FlushAll(folderItem);
  if (scan.bLimitHit) MsgBox(GetSafeHwnd(), MACRO_MSG_STORE_FULL);
}

void CMacroDlg::ImportFolder() {
  std::string chosen;
  if (!BrowseForFolder(this, chosen)) return;
  chosen = ResolveImportFolder(chosen);
  const HTREEITEM parent = NewItemParent();
  const std::string dest = FolderPathOf(parent);
  if (dest.empty()) return;
  const std::u16string name = ImportedItemName(chosen, true);
  if (name.empty()) {
    MsgBox(GetSafeHwnd(), kImportInvalidNameText);
    return;
  }
  const std::string target = dest + "/" + ToUtf8(name);
  if (NameClashes(parent, name, nullptr, target)) return;
  MACRO_IMPORT_RULES rules{MACRO_KIND_MACRO, m_dwMsKeyMask, GetMacroCount(), MACRO_STORE_LIMIT,
                           FolderLevelsBelow(m_treeMacro, parent)};
  FOLDER_IMPORT copied;
  const FolderImport status = ImportMacroFolderInto(chosen, dest, rules, &copied);
  if (status != FolderImport::Ok) {
    MsgBox(GetSafeHwnd(), FolderImportMessage(status, copied, rules));
    return;
  }
  const HTREEITEM item = m_treeMacro.InsertItem(parent, TRUE, TRUE, nullptr, FALSE, name, 0, 0, 5);
  if (!item) return;
  if (TREE_ITEM_INFO* info = m_treeMacro.GetItemInfo(item)) {
    QImage icon;
    if (icon.load(QString::fromStdString(target + "/" + ToUtf8(name) + ".png"))) info->image = icon;
  }
  m_treeMacro.SelectItem(item);
  m_treeMacro.EnsureVisible(item);
  ClearEvents();
  LoadImportedFolder(item, target);
  m_treeMacro.update();
  const std::u16string left = FolderImportMessage(status, copied, rules);
  if (!left.empty()) MsgBox(GetSafeHwnd(), left);
}

void CMacroDlg::ExportFolder() {
  std::string chosen;
  if (!BrowseForFolder(this, chosen)) return;
  const HTREEITEM sel = m_treeMacro.GetSelectedItem();
  std::string source;
  if (IsFolder(sel)) {
    source = FolderPathOf(sel);
  } else if (sel) {
    const HTREEITEM parent = m_treeMacro.GetParentItem(sel);
    source = FolderPathOf(parent ? parent : TVI_ROOT);
  } else {
    source = GetMacroFolder();
  }
  if (source.empty()) return;
  FOLDER_COPY copied;
  if (CopyMacroFolderInto(source, chosen, &copied) == MacroFolderCopy::IntoItself) {
    MsgBox(GetSafeHwnd(), kFolderIntoItselfText);
    return;
  }
  const std::u16string failed = FolderCopyMessage(copied);
  if (!failed.empty()) MsgBox(GetSafeHwnd(), failed);
}

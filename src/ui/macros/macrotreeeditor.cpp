#include "ui/macros/macrotreeeditor.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include <unistd.h>

#include "base/shownname.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/exchange/exchange.h"  // FileTitle
#include "core/store/macroexchange.h"
#include "core/store/macrohomes.h"
#include "core/store/macroids.h"
#include "core/store/macrowalk.h"
#include "core/store/macrowatch.h"
#include "core/store/macrorules.h"
#include "core/store/profilelock.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "ui/common/browsefolder.h"
#include "ui/common/macrofollow.h"
#include "ui/common/exchangeui.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/popupdlg.h"
#include "ui/controls/skin.h"
#include "ui/controls/treectrlex.h"
#include "ui/macros/macrotreeview.h"

namespace {

// An item whose path cannot be built (a name that is no file name, a path
// too long or too deep), named by its place in the tree.
std::u16string NoPathMessage(const char16_t* key, const char* english, const std::string& item) {
  return FileFailureMessage(key, english, item, MessageText(u"tc_reason_no_path",
                                                            "its path would be too long or too deep, or a name in "
                                                            "it cannot be a file name"));
}

// An import of the file or folder at `path` refused.
REFUSED NotImported(const std::string& path) {
  return {u"tc_refused_import", "Not imported: %1.", {VisibleName(path)}};
}

// Keeps the window painted while a folder import gives each record its
// identifier (about 20 ms each). It lives only while the import works: it
// is gone before anything is told, so that no message shows under it.
class CImportProgress {
 public:
  explicit CImportProgress(QWidget* owner) : m_dlg(QString(), QString(), 0, 0, owner) {
    m_dlg.setWindowModality(Qt::WindowModal);
    m_dlg.setCancelButton(nullptr);
    m_dlg.setMinimumDuration(300);
    // Framed by the window manager, under the command's name, also shown in
    // the window, which is wide enough for the frame to show the whole title.
    const QString title = QString::fromStdU16String(g_Text.tc_macro_msg21());
    m_dlg.setWindowTitle(title);
    m_dlg.setLabelText(title);
    m_dlg.setMinimumWidth(m_dlg.fontMetrics().horizontalAdvance(title) * 2 + 160);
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

// The recoil-macro editor's name rule, as the macro editor's is called.
NameCheck CheckBulletName(std::u16string_view entry, bool folder, std::u16string* name) {
  std::u16string cut(entry);
  const NameCheck check = CheckEntryName(cut, folder);
  if (check == NameCheck::Ok && name) *name = cut;
  return check;
}

std::u16string ExportMacroFolder(const std::string& source, const std::string& destParent, bool) {
  FOLDER_COPY copied;
  if (CopyMacroFolderInto(source, destParent, &copied) == MacroFolderCopy::IntoItself) return FolderIntoItselfMessage();
  return FolderCopyMessage(copied);
}

std::u16string ExportBulletFolder(const std::string& source, const std::string& destParent, bool locked) {
  const FOLDER_COPY_RESULT copied = CopyBulletFolder(source, destParent, locked);
  if (copied.result == FolderCopy::IntoItself) return FolderIntoItselfMessage();
  if (copied.nFailed) return FolderCopyMessage({copied.nCopied, copied.nFailed, copied.dest, copied.failures});
  if (copied.result != FolderCopy::Ok) return FolderExportFailedMessage(source, destParent, copied.err);
  return {};
}

// One line for each record that could not be written, naming its file (its
// name where no path could be built) and why, then what becomes of it, once
// for each fate among them (UnwrittenFateOf), in the order of the lines.
std::u16string UnwrittenText(const std::vector<MACRO_UNWRITTEN>& records, const char16_t* lineKey,
                             const char* lineEnglish) {
  std::u16string text;
  std::vector<MacroWrite> told;
  for (const MACRO_UNWRITTEN& r : records) {
    const bool noPath = r.result.status == MacroWrite::NoPath || r.result.path.empty();
    MACRO_WRITE_RESULT why = r.result;
    if (noPath) why.status = MacroWrite::NoPath;
    const std::string reason = MacroUnwrittenReason(why);
    text += (text.empty() ? u"" : u"\n") +
            FileFailureMessage(lineKey, lineEnglish, noPath ? ToUtf8(r.name) : r.result.path, reason);
    if (std::find(told.begin(), told.end(), why.status) == told.end()) told.push_back(why.status);
  }
  for (const MacroWrite status : told) text += u" " + FromUtf8(MacroUnwrittenFate(status));
  return text;
}

std::u16string UnwrittenMacros(const std::vector<MACRO_UNWRITTEN>& records) {
  return UnwrittenText(records, u"tc_macro_unwritten", "The macro could not be saved: %1 (%2).");
}

std::u16string UnwrittenBullets(const std::vector<MACRO_UNWRITTEN>& records) {
  return UnwrittenText(records, u"tc_bullet_unwritten", "Writing the recoil macro file failed: %1 (%2).");
}

// The two trees, by MACRO_KIND_MACRO and MACRO_KIND_BULLET: Mac with its .mcf
// files and the macro store, BMac with its .mcb files and the recoil-macro store.
const MACRO_TREE_KIND kTreeKinds[2] = {
    {MACRO_KIND_MACRO, ".mcf", MACRO_STORE_LIMIT, MacroStoreFullText, GetMacroFolder, TreeItem_To_FilePath,
     LoadMacroTree, EnumMacroFolder, FindMacro, AddMacro, RemoveMacro, GetMacroCount,
     ValidateMacroName, ExportMacroFolder, UnwrittenMacros},
    {MACRO_KIND_BULLET, ".mcb", MAX_BULLETS, BulletStoreFullText, GetBulletDir,
     TreeItem_To_FilePath_MCB_MCB, LoadBulletTree, EnumBulletFolder, FindBullet, AddBullet,
     RemoveBullet, GetBulletCount, CheckBulletName, ExportBulletFolder, UnwrittenBullets},
};

}  // namespace

int SelectedRowIndex(const CTreeCtrlEx& list) {
  const HTREEITEM sel = list.GetSelectedItem();
  int i = 0;
  for (HTREEITEM h = list.GetRootItem(); h; h = list.GetNextSiblingItem(h), ++i)
    if (h == sel) return i;
  return -1;
}

int CompareItemName(HTREEITEM, const TREE_ITEM_DATA*, const std::u16string& text, void* user) {
  return SameMacroName(text, *static_cast<const std::u16string*>(user)) ? 1 : 0;
}

int CanDelete_Callback(HTREEITEM, const TREE_ITEM_DATA* record, const std::u16string&, void* user) {
  auto fn = reinterpret_cast<CanDeleteFn>(user);
  if (!record || record->nKind != TREE_KIND_LEAF) return 0;
  return fn(LeafRecordId(record)) ? 0 : 1;
}

CMacroTreeEditor::CMacroTreeEditor(int nKind, CTreeCtrlEx& tree, CPopupDlg& owner, HOOKS hooks)
    : m_kind(kTreeKinds[nKind == MACRO_KIND_BULLET ? 1 : 0]), m_tree(tree), m_owner(owner), m_hooks(std::move(hooks)), m_bMacroDir(gVar.Opt.MacroDir) {
  // A record waiting to be written is marked after its name, which stays
  // its name (on disk, in the pickers, in every message).
  m_tree.m_itemNote = [&tree = m_tree, kind = m_kind.nKind](HTREEITEM h) {
    const DWORD id = LeafRecordId(tree.GetItemInfo(h));
    if (!id || !MacroWriteWaits(kind, id)) return std::u16string();
    return u" " + FromUtf8(MessageText(u"tc_macro_unsaved_mark", "(unsaved)"));
  };
}

CMacroTreeEditor::~CMacroTreeEditor() { m_tree.m_itemNote = nullptr; }

HWND CMacroTreeEditor::OwnerHwnd() const { return m_owner.GetSafeHwnd(); }

void CMacroTreeEditor::Load() {
  TakeInPendingMacroChanges();  // what the system told comes first
  std::vector<MACRO_PENDING_RESULT> left;
  {
    // What an earlier write could not write is written where there is
    // room now, and then shown from its file.
    CProfileLock lock;
    left = WritePendingMacros(m_kind.nKind);
  }
  CMacroTreeView view(&m_tree);
  m_kind.loadTree(&view, m_bMacroDir, FALSE);
  ShowUnwritten();
  TellUnwritten(AsUnwritten(left));
  // The folders changed on disk while the editor is open: it shows them
  // as they now are.
  if (!m_following) {
    m_following = true;
    QObject::connect(&MacroFolderFollow(), &CMacroFolderFollow::Changed, &m_owner, [this] { Reload(); });
  }
}

void CMacroTreeEditor::Reload() {
  const bool selected = m_tree.GetSelectedItem() != nullptr;
  // What lives in the tree alone stays: a macro without a file of its own
  // (made and not saved yet, AutoSaveMacro off; its file moved or removed
  // while an edit of it waited) and a folder nothing was written into.
  const auto treeOnly = [this](HTREEITEM h) {
    const TREE_ITEM_INFO* info = m_tree.GetItemInfo(h);
    if (info->nKind == TREE_KIND_FOLDER) return info->dwData2 == TREE_ONLY_FOLDER;
    return MacroWithoutFile(m_kind.nKind, LeafRecordId(info));
  };
  // The macro shown stays shown, under its name now; one gone leaves the
  // view empty.
  if (!FollowMacroFolder(m_tree, m_kind.nKind, [this] { Load(); }, treeOnly) && selected) m_hooks.clearView();
}

// ---------------------------------------------------------------------------
// The tree

bool CMacroTreeEditor::IsFolder(HTREEITEM item) const {
  const TREE_ITEM_INFO* info = item ? m_tree.GetItemInfo(item) : nullptr;
  return info && info->nKind == TREE_KIND_FOLDER;
}

HTREEITEM CMacroTreeEditor::SelectedFolder() const {
  const HTREEITEM sel = m_tree.GetSelectedItem();
  return IsFolder(sel) ? sel : nullptr;
}

HTREEITEM CMacroTreeEditor::NewItemParent() const {
  const HTREEITEM folder = SelectedFolder();
  return folder ? folder : TVI_ROOT;
}

void CMacroTreeEditor::KeepFolderSelection() {
  const HTREEITEM sel = m_tree.GetSelectedItem();
  if (sel && !IsFolder(sel)) m_tree.SelectItem(nullptr);
}

ST_MACRO* CMacroTreeEditor::RecordOf(HTREEITEM item) const {
  const DWORD id = item ? LeafRecordId(m_tree.GetItemInfo(item)) : 0;
  return id ? m_kind.find(id) : nullptr;
}

ST_MACRO* CMacroTreeEditor::SelectedRecord() const { return RecordOf(m_tree.GetSelectedItem()); }

bool CMacroTreeEditor::FolderPathOf(HTREEITEM parent, std::string& path) {
  if (!parent || parent == TVI_ROOT) {
    path = m_kind.folder();
    return true;
  }
  return ItemPath(parent, path);
}

std::string CMacroTreeEditor::ItemPlace(HTREEITEM item) const {
  std::string place;
  for (HTREEITEM h = item; h && h != TVI_ROOT; h = m_tree.GetParentItem(h))
    place = ToUtf8(m_tree.GetItemText(h)) + (place.empty() ? "" : "/") + place;
  return place.empty() ? m_kind.folder() : place;
}

bool CMacroTreeEditor::ItemPath(HTREEITEM item, std::string& path) {
  // A macro lives in its home, wherever the user moved its file.
  const DWORD id = item ? LeafRecordId(m_tree.GetItemInfo(item)) : 0;
  if (std::string home = id ? MacroHomeOf(m_kind.nKind, id) : std::string(); !home.empty()) {
    path = home;
    return true;
  }
  CMacroTreeView view(&m_tree);
  return m_kind.itemPath(&view, item, path) != 0;
}

// ---------------------------------------------------------------------------
// Names

bool CMacroTreeEditor::CheckName(std::u16string_view entry, bool folder, std::u16string* name) {
  switch (m_kind.checkName(entry, folder, name)) {
    case NameCheck::Ok: return true;
    case NameCheck::Invalid: MsgBoxWhenDone(OwnerHwnd(), InvalidNameText()); return false;
    default: return false;
  }
}

bool CMacroTreeEditor::AskName(const std::u16string& prompt, bool folder, std::u16string* name,
                               const std::u16string& current) {
  std::u16string entry = current;
  if (!InputTextBox(OwnerHwnd(), prompt, entry)) return false;
  return CheckName(entry, folder, name);
}

REFUSED CMacroTreeEditor::NotCreated(const std::u16string& name) {
  return {u"tc_refused_new", "Not created: \"%1\".", {ToUtf8(ShownName(name))}};
}

bool CMacroTreeEditor::NameTaken(HTREEITEM parent, const std::u16string& name, bool folder, const REFUSED& refused) {
  std::string dir;
  if (!FolderPathOf(parent, dir)) {
    ErrorBoxWhenDone(OwnerHwnd(),
                     NoPathMessage(u"tc_get_path_failed", "Get file path failed: %1 (%2).", ItemPlace(parent)));
    return true;
  }
  CMacroTreeView view(&m_tree);
  std::u16string probe = name;
  if (view.EnumChildren(parent ? parent : TVI_ROOT, CompareItemName, &probe, FALSE) ||
      PathTaken(MacroFilePath(dir, name, folder ? "" : m_kind.ext))) {
    ErrorBoxWhenDone(OwnerHwnd(), RefusalMessage(g_Text.tc_macro_msg8(), refused));
    return true;
  }
  return false;
}

bool CMacroTreeEditor::StoreFull() {
  if (m_kind.count() < m_kind.nLimit) return false;
  MsgBoxWhenDone(OwnerHwnd(), m_kind.fullText());
  return true;
}

// ---------------------------------------------------------------------------
// Records

HTREEITEM CMacroTreeEditor::AddRecordItem(HTREEITEM parent, const ST_MACRO& rec, bool select) {
  {
    CProfileLock lock;
    if (!m_kind.add(&rec)) return nullptr;
  }
  const HTREEITEM item =
      m_tree.InsertItem(parent, select ? TRUE : FALSE, FALSE, nullptr, FALSE, MacroName(&rec), rec.dwId, 0, 5);
  if (!item) {
    CProfileLock lock;
    m_kind.remove(rec.dwId);
    return nullptr;
  }
  if (select) {
    m_tree.SelectItem(item);
    m_tree.EnsureVisible(item);
  }
  return item;
}

BOOL CMacroTreeEditor::AddAtTop(const ST_MACRO* rec) {
  if (!rec) return FALSE;
  if (rec->dwMagic != MACRO_MAGIC) {
    g_pfnLog("Add_Macro: FAILED, dwMagicNumber=0x%x", rec->dwMagic);
    return FALSE;
  }
  // Selection and record view stay: nothing is clicked.
  CMacroTreeView view(&m_tree);
  std::u16string name = MacroName(rec);
  if (view.EnumChildren(TVI_ROOT, CompareItemName, &name, FALSE)) return FALSE;
  return AddRecordItem(TVI_ROOT, *rec, false) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Commands

void CMacroTreeEditor::NewFolder() {
  std::u16string entry;
  if (!InputTextBox(OwnerHwnd(), g_Text.tc_macro_msg13(), entry) || entry.empty()) return;
  const HTREEITEM parent = NewItemParent();
  if (parent == TVI_ROOT) m_hooks.clearView();
  std::u16string name;
  if (!CheckName(entry, true, &name) || NameTaken(parent, name, true, NotCreated(name))) return;
  // Nothing is made on disk: the folder comes when a record is written into it.
  const HTREEITEM item = m_tree.InsertItem(parent, TRUE, TRUE, nullptr, FALSE, name, 0, TREE_ONLY_FOLDER, 5);
  if (item) {
    m_tree.SelectItem(item);
    m_tree.EnsureVisible(item);
  }
}

bool CMacroTreeEditor::KeepsUnloadedNamedFile(HTREEITEM item, bool renaming) {
  std::string path;
  if (!ItemPath(item, path) || !HoldsNamedUnloadedMacro(path, m_kind.nKind)) return false;
  g_pfnLog("The macro tree keeps %s: it holds a file that did not load and that a key names", path.c_str());
  if (renaming) {
    ErrorBoxWhenDone(OwnerHwnd(), FromUtf8(MessageText(u"tc_macro_rename_kept",
                                               "Rename refused: %1 holds a macro file that did not load when the "
                                               "program started and that a key plays; it keeps its name, so that "
                                               "the key finds its macro once the file loads.",
                                               {VisibleName(path)})));
  } else {
    ErrorBoxWhenDone(OwnerHwnd(), RefusalMessage(g_Text.tc_macro_msg18(),
                                         {u"tc_refused_delete_kept",
                                          "Not deleted: %1 holds a macro file that did not load when the program "
                                          "started and that a key plays.",
                                          {VisibleName(path)}}));
  }
  return true;
}

void CMacroTreeEditor::RenameItem() {
  // What the file system told comes first: the rename moves the file where
  // it is now.
  TakeInPendingMacroChanges();
  CMacroFolderHold hold;  // its own move is no user's
  const HTREEITEM item = m_tree.GetSelectedItem();
  TREE_ITEM_INFO* info = item ? m_tree.GetItemInfo(item) : nullptr;
  if (!info) return;
  const bool folder = info->nKind == TREE_KIND_FOLDER;
  if (KeepsUnloadedNamedFile(item, true)) return;
  std::u16string name;
  const std::u16string current = m_tree.GetItemText(item);
  if (!AskName(folder ? g_Text.tc_macro_msg13() : g_Text.tc_macro_msg11(), folder, &name, current)) return;
  HTREEITEM parent = m_tree.GetParentItem(item);
  if (!parent) parent = TVI_ROOT;
  std::string path, parentPath;
  // A macro whose file holds it is renamed with its file, where that is; one
  // without (none written yet, another macro's file at its place, its file
  // moved or removed while it waited) is written under the new name where
  // the tree shows it: a new name is no place the user emptied.
  const DWORD id = folder ? 0 : LeafRecordId(info);
  bool withFile;
  {
    CProfileLock lock;
    withFile = !folder && !MacroHomeOf(m_kind.nKind, id).empty() && !MacroWithoutFile(m_kind.nKind, id);
  }
  const bool placed = folder || withFile ? ItemPath(item, path) : true;
  if (!placed ||
      !(withFile ? (parentPath = path.substr(0, path.rfind('/')), true) : FolderPathOf(parent, parentPath))) {
    ErrorBoxWhenDone(OwnerHwnd(), NoPathMessage(u"tc_rename_no_path", "Rename failed: %1 (%2).", ItemPlace(item)));
    return;
  }
  // The item itself counts: an unchanged name is a clash.
  if (NameTaken(parent, name, folder,
                {u"tc_refused_rename", "Not renamed: \"%1\" to \"%2\".",
                 {ToUtf8(ShownName(current)), ToUtf8(ShownName(name))}}))
    return;
  const std::string newName = ToUtf8(name);

  if (folder) {
    // A folder not on disk yet (nothing written into it) is renamed in the
    // tree only; one whose disk is away is refused by the move. A folder
    // whose icon or itself cannot move keeps its name.
    if (PathTaken(path) || MacroPlaceOutOfReach(path)) {
      FolderRenameStep failed;
      if (const int err = RenameMacroFolder(parentPath, ToUtf8(m_tree.GetItemText(item)), newName, &failed)) {
        ErrorBoxWhenDone(OwnerHwnd(),
                         FolderRenameMessage(failed, err, parentPath, ToUtf8(m_tree.GetItemText(item)), newName));
        return;
      }
    }
    {
      // What could not be written into it yet goes where the tree shows it
      // (it has no home to follow).
      CProfileLock lock;
      MovePendingMacroPlaces(m_kind.nKind, path, parentPath + "/" + newName);
    }
    m_tree.SetItemText(item, name);
    info->image = LoadImageFile(parentPath + "/" + newName + "/" + newName + ".png");
    m_tree.update();
    m_hooks.renamed();
    return;
  }

  ST_MACRO* rec = RecordOf(item);
  if (!rec) return;
  // The file moves first, never over another (nor while its folder's disk is
  // away); then the record takes the name and is written at its new place,
  // so a failure changes nothing.
  if (withFile && (PathTaken(path) || MacroPlaceOutOfReach(path))) {
    const std::string to = MacroFilePath(parentPath, name, m_kind.ext);
    if (const int err = MoveNoReplace(path, to)) {
      ErrorBoxWhenDone(OwnerHwnd(), RenameFailedMessage(path, to, err));
      return;
    }
    SetMacroHome(m_kind.nKind, rec->dwId, to);
  }
  m_tree.SetItemText(item, name);
  {
    CProfileLock lock;
    // The home its file left is no place of its own any more.
    if (!withFile) ForgetMacroHome(m_kind.nKind, rec->dwId);
    U16Copy(rec->szName, name);
    rec->dwFlags |= MACRO_FLAG_SETTINGS_CHANGED;
  }
  FlushItem(item);
  m_hooks.renamed();
}

std::u16string CMacroTreeEditor::DeleteQuestion(HTREEITEM item) const {
  const std::string place = ToUtf8(ShownName(FromUtf8(ItemPlace(item))));
  if (IsFolder(item))
    return FromUtf8(MessageText(u"tc_delete_folder", "Delete the folder \"%1\" and everything in it?", {place}));
  if (m_kind.nKind == MACRO_KIND_BULLET)
    return FromUtf8(MessageText(u"tc_delete_bullet", "Delete the recoil macro \"%1\"?", {place}));
  return FromUtf8(MessageText(u"tc_delete_macro", "Delete the macro \"%1\"?", {place}));
}

void CMacroTreeEditor::DeleteSelected(CanDeleteFn canDelete) {
  CMacroFolderHold hold;  // its own changes of the folder are no user's
  const HTREEITEM item = m_tree.GetSelectedItem();
  const TREE_ITEM_INFO* info = item ? m_tree.GetItemInfo(item) : nullptr;
  if (!info) return;
  // A record a key uses is refused before the user is asked anything.
  const bool folder = info->nKind == TREE_KIND_FOLDER;
  if (canDelete) {
    CMacroTreeView view(&m_tree);
    if (folder ? view.EnumChildren(item, CanDelete_Callback, reinterpret_cast<void*>(canDelete), TRUE) != 0
               : !canDelete(LeafRecordId(info)))
      return;
  }
  if (KeepsUnloadedNamedFile(item)) return;
  if (ConfirmBox(OwnerHwnd(), DeleteQuestion(item)) != IDOK) return;
  // A macro without a file of its own leaves the editor and its store, and
  // with them its note (MACRO_PENDING); whatever stands at its place stays.
  bool withoutFile;
  {
    CProfileLock lock;
    withoutFile = !folder && MacroWithoutFile(m_kind.nKind, LeafRecordId(info));
    if (withoutFile) m_kind.remove(LeafRecordId(info));
  }
  if (withoutFile) {
    m_tree.DeleteItem(item);
    m_hooks.clearView();
    m_tree.SelectItem(nullptr);
    m_tree.update();
    return;
  }
  std::string path;
  if (!ItemPath(item, path)) {
    ErrorBoxWhenDone(OwnerHwnd(),
                     NoPathMessage(u"tc_get_path_failed", "Get file path failed: %1 (%2).", ItemPlace(item)));
    return;
  }
  // The file or folder goes first; an item and its record leave only once
  // their file is gone, so a delete that fails (a read-only folder) changes
  // nothing, and one that fails part of the way keeps what is still there.
  // While its folder's disk is away nothing is gone: nothing is removed.
  errno = 0;
  int err = 0;
  if (MacroPlaceRefused(path) || (folder ? !DeleteFolderTree(path) : unlink(path.c_str()) != 0)) err = errno;
  bool gone = false;
  if (err != ENOMEDIUM) {
    CMacroTreeView view(&m_tree);
    CProfileLock lock;
    gone = DropGoneItems(m_kind.nKind, &view, item);
  }
  if (gone) {
    m_hooks.clearView();
    m_tree.SelectItem(nullptr);
  }
  m_tree.update();
  if (gone && (err == 0 || err == ENOENT || err == ENOTDIR)) return;
  if (!err || err == ENOENT || err == ENOTDIR) err = EIO;
  g_pfnLog("Delete %s, err=%d", path.c_str(), err);
  ErrorBoxWhenDone(OwnerHwnd(), folder ? FileFailureMessage(u"tc_remove_dir_failed", "Remove Directory failed: %1 (%2).",
                                                            path, FileErrorReason(err))
                                       : FileFailureMessage(u"tc_delete_file_failed", "Delete File failed: %1 (%2).",
                                                            path, FileErrorReason(err)));
}

HTREEITEM CMacroTreeEditor::ImportFile(DWORD mouseMask) {
  CMacroFolderHold hold;  // its own changes of the folder are no user's
  CQtExchangeUi ui(&m_owner);
  const std::string file = ui.ChooseOpenFile(m_kind.ext);
  if (file.empty()) return nullptr;
  const HTREEITEM parent = NewItemParent();
  const std::u16string name = ImportedItemName(file, false);
  if (name.empty()) {
    ErrorBoxWhenDone(OwnerHwnd(), ImportInvalidNameMessage(file));
    return nullptr;
  }
  if (NameTaken(parent, name, false, NotImported(file)) || StoreFull()) return nullptr;
  ST_MACRO rec;
  int err = 0;
  std::string reason;
  int leftOut = 0;
  const MacroImport result = ReadImportedMacro(file, mouseMask, &rec, &err, &reason, m_kind.nKind, &leftOut);
  if (result != MacroImport::Ok) {
    ErrorBoxWhenDone(OwnerHwnd(), MacroImportMessage(result, file, reason));
    return nullptr;
  }
  PrepareImportedMacro(&rec, name);
  const HTREEITEM item = AddRecordItem(parent, rec);
  if (item) FlushItem(item);
  if (!item) return item;
  // A title longer than a name is told with the name the macro got.
  const std::u16string title = FromUtf8(FileTitle(file));
  std::u16string told = title != name ? NamesCutOnImportMessage({{title, name}}) : std::u16string();
  if (leftOut > 0) told += (told.empty() ? u"" : u"\n") + MacrosCutOnImportMessage({name});
  const std::u16string longer = LongerThanEditorKeeps({item});
  if (!longer.empty()) told += (told.empty() ? u"" : u"\n") + longer;
  if (!told.empty()) MsgBoxWhenDone(OwnerHwnd(), told);
  return item;
}

void CMacroTreeEditor::ImportFolder(DWORD mouseMask) {
  CMacroFolderHold hold;  // its own changes of the folder are no user's
  std::string chosen;
  if (!BrowseForFolder(&m_owner, chosen)) return;
  chosen = ResolveImportFolder(chosen);
  const HTREEITEM parent = NewItemParent();
  std::string dest;
  if (!FolderPathOf(parent, dest)) return;
  const std::u16string name = ImportedItemName(chosen, true);
  if (name.empty()) {
    ErrorBoxWhenDone(OwnerHwnd(), ImportInvalidNameMessage(chosen));
    return;
  }
  if (NameTaken(parent, name, true, NotImported(chosen))) return;
  const MACRO_IMPORT_RULES rules{m_kind.nKind, mouseMask, m_kind.count(), m_kind.nLimit,
                                 FolderLevelsBelow(m_tree, parent)};
  FOLDER_IMPORT copied;
  const FolderImport status = ImportMacroFolderInto(chosen, dest, rules, &copied);
  // Nothing brought in leaves no folder, in the tree or on disk.
  if (status != FolderImport::Ok) {
    ErrorBoxWhenDone(OwnerHwnd(), FolderImportMessage(status, copied, rules));
    return;
  }
  const std::string newName = ToUtf8(name);
  const HTREEITEM item =
      m_tree.InsertItemFromFile(parent, TRUE, TRUE, (copied.dest + "/" + newName + ".png").c_str(), name, 0, 0, 5);
  if (!item) return;
  m_tree.SelectItem(item);
  m_tree.EnsureVisible(item);
  m_hooks.clearView();

  // The copies join the store with fresh identifiers and are written back;
  // then the progress closes, and only then is anything told.
  CMacroTreeView view(&m_tree);
  ST_MACRO_SCAN scan{&view, item, TRUE, m_bMacroDir ? TRUE : FALSE, TRUE, TRUE, m_kind.nKind};
  std::vector<CUT_NAME> cutNames;
  scan.pCutNames = &cutNames;
  std::vector<MACRO_UNWRITTEN> failed;
  {
    CImportProgress progress(&m_owner);
    scan.nStoreLimit = m_kind.nLimit;
    scan.pfnEachFile = CImportProgress::Step;
    scan.pEachFileUser = &progress;
    {
      CProfileLock lock;  // released by CImportProgress::Step between files
      m_kind.enumFolder(copied.dest, TRUE, &scan);
    }
    scan.pfnEachFile = nullptr;
    scan.pEachFileUser = nullptr;
    WriteLeaves(LeavesOf(item), failed);
  }
  TellUnwritten(failed);
  if (scan.bLimitHit) ErrorBoxWhenDone(OwnerHwnd(), m_kind.fullText());
  m_tree.update();
  // What was left out is a warning; names cut and macros longer than the
  // editor keeps are told as news.
  const std::u16string left = FolderImportMessage(status, copied, rules);
  std::u16string told = NamesCutOnImportMessage(cutNames);
  const std::u16string longer = LongerThanEditorKeeps(LeavesOf(item));
  if (!longer.empty()) told += (told.empty() ? u"" : u"\n") + longer;
  if (!left.empty()) {
    ErrorBoxWhenDone(OwnerHwnd(), told.empty() ? left : left + u"\n" + told);
  } else if (!told.empty()) {
    MsgBoxWhenDone(OwnerHwnd(), told);
  }
}

void CMacroTreeEditor::ExportFolder(bool locked) {
  std::string chosen;
  if (!BrowseForFolder(&m_owner, chosen)) return;
  const HTREEITEM sel = m_tree.GetSelectedItem();
  const HTREEITEM folder = IsFolder(sel) ? sel : sel ? m_tree.GetParentItem(sel) : nullptr;
  std::string source;
  if (!FolderPathOf(folder, source)) return;
  const std::u16string told = m_kind.exportFolder(source, chosen, locked);
  if (!told.empty()) ErrorBoxWhenDone(OwnerHwnd(), told);
}

// ---------------------------------------------------------------------------
// Change bits and writing

ST_MACRO* CMacroTreeEditor::MarkSelected(DWORD bits) {
  CProfileLock lock;
  ST_MACRO* rec = SelectedRecord();
  if (rec) rec->dwFlags |= bits;
  return rec;
}

void CMacroTreeEditor::WriteLeaves(const std::vector<HTREEITEM>& leaves, std::vector<MACRO_UNWRITTEN>& failed) {
  CMacroTreeView view(&m_tree);
  for (HTREEITEM leaf : leaves) {
    MACRO_WRITE_RESULT written;
    {
      CProfileLock lock;
      written = WriteChangedMacro(m_kind.nKind, &view, leaf);
    }
    if (written.Unwritten()) failed.push_back({m_tree.GetItemText(leaf), written});
  }
}

std::vector<MACRO_UNWRITTEN> CMacroTreeEditor::AsUnwritten(const std::vector<MACRO_PENDING_RESULT>& left) {
  std::vector<MACRO_UNWRITTEN> unwritten;
  for (const MACRO_PENDING_RESULT& r : left) unwritten.push_back({r.name, r.result});
  return unwritten;
}

void CMacroTreeEditor::TellUnwritten(const std::vector<MACRO_UNWRITTEN>& failed) {
  m_tree.viewport()->update();  // the marks of what waits to be written
  std::vector<MACRO_UNWRITTEN> news;
  std::copy_if(failed.begin(), failed.end(), std::back_inserter(news),
               [](const MACRO_UNWRITTEN& r) { return r.result.news; });
  if (!news.empty()) ErrorBoxWhenDone(OwnerHwnd(), m_kind.unwrittenText(news));
}

bool CMacroTreeEditor::FlushItem(HTREEITEM item) {
  std::vector<MACRO_UNWRITTEN> failed;
  WriteLeaves({item}, failed);
  std::vector<MACRO_UNWRITTEN> told = failed;
  if (failed.empty()) {
    // The disk took this write: what an earlier one could not write goes
    // too (told when it was not written, and again when why changed; told
    // at the end if never).
    std::vector<MACRO_PENDING_RESULT> left;
    {
      CProfileLock lock;
      left = WritePendingMacros(m_kind.nKind);
    }
    told = AsUnwritten(left);
  }
  TellUnwritten(told);
  return failed.empty();
}

void CMacroTreeEditor::ShowUnwritten() {
  const std::string base = m_kind.folder() + "/";
  for (const MACRO_PENDING& p : PendingMacroWrites(m_kind.nKind)) {
    std::u16string name;
    {
      CProfileLock lock;
      const ST_MACRO* rec = m_kind.find(p.id);
      if (!rec || !(rec->dwFlags & MACRO_FLAGS_CHANGED)) continue;
      name = MacroName(rec);
    }
    // One with a file is shown from it.
    if (p.path.compare(0, base.size(), base) != 0 || ItemOfRecord(TVI_ROOT, p.id)) continue;
    // Under its folders, made in the tree alone where the disk has none yet.
    HTREEITEM parent = TVI_ROOT;
    std::string rest = p.path.substr(base.size());
    for (size_t slash; parent && (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
      const std::u16string folder = FromUtf8(rest.substr(0, slash));
      HTREEITEM found = nullptr;
      for (HTREEITEM h = parent == TVI_ROOT ? m_tree.GetRootItem() : m_tree.GetChildItem(parent); h && !found;
           h = m_tree.GetNextSiblingItem(h))
        if (IsFolder(h) && m_tree.GetItemText(h) == folder) found = h;
      parent = found ? found : m_tree.InsertItem(parent, FALSE, TRUE, nullptr, FALSE, folder, 0, TREE_ONLY_FOLDER, 5);
    }
    if (parent) m_tree.InsertItem(parent, FALSE, FALSE, nullptr, FALSE, name, p.id, 0, 5);
  }
}

HTREEITEM CMacroTreeEditor::ItemOfRecord(HTREEITEM parent, DWORD id) const {
  for (HTREEITEM h = parent == TVI_ROOT ? m_tree.GetRootItem() : m_tree.GetChildItem(parent); h;
       h = m_tree.GetNextSiblingItem(h)) {
    if (IsFolder(h)) {
      if (const HTREEITEM below = ItemOfRecord(h, id)) return below;
    } else if (const TREE_ITEM_INFO* info = m_tree.GetItemInfo(h); info && LeafRecordId(info) == id) {
      return h;
    }
  }
  return nullptr;
}

std::vector<HTREEITEM> CMacroTreeEditor::LeavesOf(HTREEITEM item) {
  std::vector<HTREEITEM> leaves;
  CMacroTreeView view(&m_tree);
  view.EnumChildren(item, [](HTREEITEM it, const TREE_ITEM_DATA* rec, const std::u16string&, void* user) {
    if (rec && rec->nKind == TREE_KIND_LEAF) static_cast<std::vector<HTREEITEM>*>(user)->push_back(it);
    return 0;
  }, &leaves, TRUE);
  if (item && item != TVI_ROOT && !IsFolder(item)) leaves.push_back(item);
  return leaves;
}

std::u16string CMacroTreeEditor::LongerThanEditorKeeps(const std::vector<HTREEITEM>& leaves) {
  if (m_kind.nKind != MACRO_KIND_MACRO) return {};
  const int most = MacroEventMaximum(CurrentMacroLimits());
  std::vector<std::u16string> names;
  {
    CProfileLock lock;
    for (HTREEITEM leaf : leaves)
      if (const ST_MACRO* rec = RecordOf(leaf); rec && EventListLength(rec, MACRO_MAX_EVENTS) > most)
        names.push_back(FromUtf8(ItemPlace(leaf)));
  }
  return names.empty() ? std::u16string() : MacrosLongerThanEditorMessage(most, names);
}

int CMacroTreeEditor::FlushAll(HTREEITEM item) {
  std::vector<MACRO_UNWRITTEN> failed;
  WriteLeaves(LeavesOf(item), failed);
  TellUnwritten(failed);
  return static_cast<int>(failed.size());
}

// The folder tree that the macro editor and the recoil-macro editor share:
// the tree of folders and records of one macro folder (Mac with its .mcf
// files and the macro store, or BMac with its .mcb files and the recoil-macro
// store) and the commands on it: new folder, rename, delete with the in-use
// check, import and export of single files and of folders, the change bits of
// the selected record and the writing of changed records. An editor owns one
// and adds only its record view: how a record is made, shown and edited.
//
// Everything runs on the UI thread of the owning dialog. Store records are
// changed under the profile lock; messages go to the owner's window. A record
// whose file could not be written keeps its change bits; one that waits to be
// written (MACRO_PENDING) is marked unsaved in the tree until its file holds
// it, and its user is told once per change of why it waits.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "core/exchange/exchange.h"  // REFUSED
#include "core/store/bulletrules.h"  // NameCheck
#include "core/store/macro.h"
#include "core/store/macrofile.h"

class CKeyMsDlg;
class CPopupDlg;
class CTreeCtrlEx;

// Delete permission: 1 when the record with this identifier may be deleted;
// on a refusal the callback has told the user already.
using CanDeleteFn = int (*)(DWORD id);

// What the main window sets on either editor before running it.
struct MACRO_EDITOR_LINKS {
  CanDeleteFn m_pfnCanDelete = nullptr;  // refuses to delete a record a key uses
  CKeyMsDlg* m_pKeyMsDlg = nullptr;      // the mouse key panel, shown again after a rename
};

// A record of the tree that a flush could not write.
struct MACRO_UNWRITTEN {
  std::u16string name;  // the item's text
  MACRO_WRITE_RESULT result;
};

// The most recoil macros the store takes (the macro store's limit is
// MACRO_STORE_LIMIT).
constexpr int MAX_BULLETS = BULLET_STORE_LIMIT;

// Ids of the tree editors' popup commands (WM_MENU_PICK), also the bits of
// the masks that choose a popup's rows.
enum MACRO_MENU : DWORD {
  MACRO_MENU_NEW = 0x1,
  MACRO_MENU_NEW_FOLDER = 0x2,
  MACRO_MENU_DELETE = 0x4,
  MACRO_MENU_EXPORT = 0x8,
  MACRO_MENU_IMPORT = 0x10,
  MACRO_MENU_RENAME = 0x20,
  MACRO_MENU_EDIT_EVENT = 0x40,
  MACRO_MENU_INSERT = 0x80,
  MACRO_MENU_IMPORT_FOLDER = 0x100,
  MACRO_MENU_EXPORT_FOLDER = 0x200,
  MACRO_MENU_DELETE_EVENT = 0x400,
  MACRO_MENU_INSERT_LIST = 0x8000,  // the macro editor's insert button's flat menu
};

// What tells one editor's tree from the other's.
struct MACRO_TREE_KIND {
  int nKind;                 // MACRO_KIND_MACRO or MACRO_KIND_BULLET
  const char* ext;           // extension of the record files
  int nLimit;                // the most records the store takes
  std::u16string (*fullText)();  // told when the store holds nLimit records
  std::string (*folder)();   // the folder the tree mirrors
  int (*itemPath)(IMacroTree* tree, HTREEITEM item, std::string& path);
  int (*loadTree)(IMacroTree* tree, BOOL subFolders, BOOL registerFlag);
  int (*enumFolder)(const std::string& folder, BOOL descend, ST_MACRO_SCAN* scan);
  ST_MACRO* (*find)(DWORD id);
  ST_MACRO* (*add)(const ST_MACRO* rec);
  void (*remove)(DWORD id);
  int (*count)();
  // The editor's name rule: the name an entry gives, or why it is refused.
  NameCheck (*checkName)(std::u16string_view entry, bool folder, std::u16string* name);
  // Copies the folder `source` into destParent; the message that tells what
  // went wrong (empty when nothing did).
  std::u16string (*exportFolder)(const std::string& source, const std::string& destParent, bool locked);
  // The one message for the records a flush could not write.
  std::u16string (*unwrittenText)(const std::vector<MACRO_UNWRITTEN>& records);
};

// The index of a list's selected row among the top-level rows; -1 for none.
int SelectedRowIndex(const CTreeCtrlEx& list);

// Case-blind sibling-name walk callback: `user` is the name (std::u16string);
// 1 (the walk stops) at an item that has it.
int CompareItemName(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* user);
// Delete-permission walk callback: `user` is the CanDeleteFn; 1 (the walk
// stops) when it refuses a record below the folder.
int CanDelete_Callback(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* user);

class CMacroTreeEditor {
 public:
  // What the owning editor adds around the tree's commands.
  struct HOOKS {
    std::function<void()> clearView;  // empty the record view
    std::function<void()> renamed;    // a rename is done: refresh the key captions
  };
  // nKind: MACRO_KIND_MACRO (Mac, .mcf, the macro store) or MACRO_KIND_BULLET
  // (BMac, .mcb, the recoil-macro store).
  CMacroTreeEditor(int nKind, CTreeCtrlEx& tree, CPopupDlg& owner, HOOKS hooks);
  ~CMacroTreeEditor();
  CMacroTreeEditor(const CMacroTreeEditor&) = delete;
  CMacroTreeEditor& operator=(const CMacroTreeEditor&) = delete;

  const MACRO_TREE_KIND& Kind() const { return m_kind; }
  // Fills the tree from the folder (sub-folders with [OPT] MacroDir); the
  // store is left as it is. From then on the tree follows the folder
  // (Reload) whenever the stores take in a change of it.
  void Load();
  // Brings the tree to the folder as it now is (FollowMacroFolder): the
  // folders open stay open and the selected item stays selected, also
  // where the user renamed or moved a folder; the macros not saved yet and
  // the folders made here that nothing was written into stay. When the
  // selected item is gone the record view is emptied.
  void Reload();

  // ---- The tree ----
  bool IsFolder(HTREEITEM item) const;
  // The selected item when it is a folder, else null.
  HTREEITEM SelectedFolder() const;
  // Parent of a new item: the selected folder, else the root (TVI_ROOT).
  HTREEITEM NewItemParent() const;
  // Clears the selection unless it is a folder: a new item then goes to the
  // selected folder, else to the top.
  void KeepFolderSelection();
  // The store record of a leaf; null for a folder, no item or a record the
  // store lacks.
  ST_MACRO* RecordOf(HTREEITEM item) const;
  ST_MACRO* SelectedRecord() const;
  // The folder on disk that items under `parent` (null or TVI_ROOT: the
  // top) live in; false when it cannot be built.
  bool FolderPathOf(HTREEITEM parent, std::string& path);
  bool ItemPath(HTREEITEM item, std::string& path);
  // An item named for a message: the names from the tree's top down to it,
  // '/' between them (the tree's folder for the top).
  std::string ItemPlace(HTREEITEM item) const;

  // ---- Names ----
  // Asks for a name with the prompt, the box starting with `current` (a
  // name being renamed); false when cancelled or refused by the name rule
  // (told).
  bool AskName(const std::u16string& prompt, bool folder, std::u16string* name,
               const std::u16string& current = {});
  // The name rule on an entry; false (told when it is invalid) when refused.
  bool CheckName(std::u16string_view entry, bool folder, std::u16string* name);
  // True (after telling the user, under the error picture, with `refused`,
  // what was not done) when a child of `parent` has the name in any case, or
  // a file or folder of that name lies in its folder on disk.
  bool NameTaken(HTREEITEM parent, const std::u16string& name, bool folder, const REFUSED& refused);
  // What a new item that cannot have its name is refused as: not created.
  static REFUSED NotCreated(const std::u16string& name);
  // True (after telling the user) when the store holds its most records.
  bool StoreFull();

  // ---- Records ----
  // Adds a copy of the record to the store and a leaf for it under `parent`,
  // selected and shown unless `select` is false; null (nothing added) when
  // either fails.
  HTREEITEM AddRecordItem(HTREEITEM parent, const ST_MACRO& rec, bool select = true);
  // Adds a copy of the record and a leaf at the top of the tree, unless a
  // top-level item has its name (any case). A record without the macro magic
  // is refused with a log line. TRUE when added.
  BOOL AddAtTop(const ST_MACRO* rec);

  // ---- Commands ----
  void NewFolder();
  // Renames the selected item and its file or folder: the move comes first,
  // never over another; a move that fails changes nothing and is told. Refused
  // (KeepsUnloadedNamedFile) for a file that did not load that a key names.
  // A macro without a file of its own (MacroWithoutFile) moves no file: it
  // is written under the new name where the tree shows it.
  void RenameItem();
  // Deletes the selected item with its file or folder, unless the callback
  // refuses a record of it, it holds a file that did not load that a key
  // names, or the user does not confirm. The file or folder goes first; an
  // item and its record leave only once their file is gone, and a failure is
  // told: a delete that fails changes nothing. A macro without a file of its
  // own leaves the tree and its store; no file is touched.
  void DeleteSelected(CanDeleteFn canDelete);
  // The question before `item` is deleted: it names the item by its place.
  std::u16string DeleteQuestion(HTREEITEM item) const;
  // Imports a file the user chooses as a new record under NewItemParent,
  // written at once; the new (selected) item, or null.
  HTREEITEM ImportFile(DWORD mouseMask);
  // Copies a folder the user chooses below NewItemParent and loads it with
  // fresh identifiers, written at once; what was left out is told.
  void ImportFolder(DWORD mouseMask);
  // Copies the selected folder (or the selected record's folder, or the
  // whole tree) into a folder the user chooses.
  void ExportFolder(bool locked);

  // ---- Change bits and writing ----
  // ORs the bits into the selected record's flags; the record, or null.
  ST_MACRO* MarkSelected(DWORD bits);
  // Writes the record of a leaf when it is changed; false when it could not
  // be written (told unless it waited already for the same reason).
  bool FlushItem(HTREEITEM item);
  // Writes every changed record below `item` (TVI_ROOT: the whole tree) and
  // the item's own; tells once about those that could not be written (but
  // those waiting already for the same reason) and returns their number.
  int FlushAll(HTREEITEM item);

 private:
  HWND OwnerHwnd() const;
  // True, after telling the user (a delete as a delete of a record a key uses
  // is told, a rename naming the item's file or folder), when the item's file
  // or folder holds a macro file that did not load and that a key names
  // (HoldsNamedUnloadedMacro): it is neither deleted nor moved, so that the
  // key finds its macro once the file loads.
  bool KeepsUnloadedNamedFile(HTREEITEM item, bool renaming = false);
  // The leaves below `item` (TVI_ROOT: the whole tree) and the item itself
  // when it is one.
  std::vector<HTREEITEM> LeavesOf(HTREEITEM item);
  // In the macro editor, the message naming the macros of the leaves that
  // hold more events than the editor keeps for the device; empty when none.
  std::u16string LongerThanEditorKeeps(const std::vector<HTREEITEM>& leaves);
  // Writes the records of the leaves, collecting the ones that failed.
  void WriteLeaves(const std::vector<HTREEITEM>& leaves, std::vector<MACRO_UNWRITTEN>& failed);
  // Tells in one message the records that could not be written, but those
  // whose write is no news (MACRO_WRITE_RESULT::news); the marks follow.
  void TellUnwritten(const std::vector<MACRO_UNWRITTEN>& failed);
  static std::vector<MACRO_UNWRITTEN> AsUnwritten(const std::vector<MACRO_PENDING_RESULT>& left);
  // Shows the macros a write could not write (WritePendingMacros) that no
  // file shows, at the place noted for them: one not written yet, one
  // whose file was moved or removed, one whose path cannot be built.
  void ShowUnwritten();
  // The leaf of record `id` below `parent` (TVI_ROOT: anywhere), or null.
  HTREEITEM ItemOfRecord(HTREEITEM parent, DWORD id) const;

  const MACRO_TREE_KIND& m_kind;
  CTreeCtrlEx& m_tree;
  CPopupDlg& m_owner;
  HOOKS m_hooks;
  int m_bMacroDir;
  bool m_following = false;
};

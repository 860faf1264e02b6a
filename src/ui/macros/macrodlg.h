// The macro editor: a skinned modal dialog that the main window opens from
// its macro button. Left the macro tree (folders and macros of the folder
// "Mac", one .mcf file per macro), in the middle the event list of the
// selected macro, on the right its options and the recorder.
//
// The dialog changes records of the macro store (g_MacroList) in place, under
// the profile lock, and writes every changed record to its file at once (or
// on the save button when [OPT] AutoSaveMacro is 0); a failed write keeps the
// record's change bits, tells the user and is tried again when the dialog
// closes. While recording, every key typed into the dialog goes to the
// recorder through the one key translator (no global hook), and every other
// command is refused. The rules live in src/core/store/macrorules.h and
// macroexchange.h; this class shows them.
#pragma once
#include <QFont>
#include <QImage>
#include <string>

#include "core/base/types.h"
#include "core/store/macro.h"
#include "core/store/macrorules.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"
#include "ui/controls/treectrlex.h"

class QLineEdit;
class CKeyCaptureFilter;
class CKeyMsDlg;

constexpr UINT IDC_MACRO_TREE = 261;
constexpr UINT IDC_EVENT_LIST = 262;
constexpr UINT IDC_LOOP_EDIT = 263;

// Delete permission: 1 when the macro with this identifier may be deleted;
// on a refusal the callback has told the user already.
using CanDeleteFn = int (*)(DWORD id);

// Menu item identifiers of the dialog's popup menus (also its masks).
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
  MACRO_MENU_INSERT_LIST = 0x8000,  // the insert button's flat menu
};

class CMacroDlg : public CPopupDlg {
  Q_OBJECT
 public:
  std::u16string WindowName() const override;
  explicit CMacroDlg(QWidget* parent = nullptr);
  ~CMacroDlg() override;

  // Set by the opener before DoModal.
  CanDeleteFn m_pfnCanDelete = nullptr;
  CKeyMsDlg* m_pKeyMsDlg = nullptr;
  int m_bNoLoopMode1 = 1;  // 0 for a mouse without a keyboard

  // ---- Commands (the menus and buttons run these) ----
  void NewMacro();
  void NewFolder();
  void RenameItem();
  void DeleteSelected();
  void ImportMacro();
  void ExportMacro();
  void ImportFolder();
  void ExportFolder();
  void StartRecording();
  void StopRecording();
  // One recorded key (also WM_RECORD_KEY): 0 for a repeat, else 1.
  int RecordKey(DWORD vk, bool up);
  // Inserts the rows of an insert-menu code after the selected row.
  void InsertEvent(DWORD code);
  void EditEvent();
  void DeleteEvent();
  void SaveCurrentMacro();
  // Marks the selected macro changed; writes it with AutoSaveMacro.
  void MarkDirty(DWORD bits);

  // The selected macro's record in the store; null for a folder, no selection
  // or a record the store lacks.
  ST_MACRO* GetSelectedMacro();
  // Selects a tree item as a click on it does.
  void SelectTreeItem(HTREEITEM item);
  // Adds a copy of the record to the store and a leaf for it at the top of
  // the tree, unless a top-level item has its name (any case). A record
  // without the macro magic is refused with a log line. TRUE when added.
  BOOL Add_Macro(const ST_MACRO* rec);

  // For tests and the opener.
  CTreeCtrlEx& MacroTree() { return m_treeMacro; }
  CTreeCtrlEx& EventList() { return m_treeEvent; }
  CPngBtn& RecordButton() { return m_btnRecord; }
  CPngBtn& InsertButton() { return m_btnInsert; }
  CPngBtn& SaveButton() { return m_btnSave; }
  CPngBtn& CloseButton() { return m_btnClose; }
  CPngBtn& AutoDelayCheck() { return m_btnAutoDelay; }
  CPngBtn& LoopCountRadio() { return m_btnLoopCount; }
  CPngBtn& LoopMode2Radio() { return m_btnLoopMode2; }
  CPngBtn& NewButton() { return m_btnNew; }
  CPngBtn& DeleteButton() { return m_btnDelete; }
  CPngBtn& EditEventButton() { return m_btnEditEvent; }
  CPngBtn& DeleteEventButton() { return m_btnDeleteEvent; }
  QLineEdit* LoopEdit() const { return m_pEditLoop; }
  bool IsRecording() const { return m_bRecording; }
  const MACRO_ROWS& Rows() const { return m_rows; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void done(int result) override;

 private:
  // Layout and menus.
  void LayoutRects();
  void CreateControls();
  void ShowMenu(DWORD mask, const POINT& at);
  void OnMenuCommand(WPARAM wParam, LPARAM lParam);
  void OnListItemClick(WPARAM ctrl, HTREEITEM item);
  void OnListItemRClick(WPARAM ctrl, HTREEITEM item);
  void OnListItemDblClk(WPARAM ctrl, HTREEITEM item);
  void OnListItemDelete(WPARAM ctrl);

  // Tree helpers.
  bool IsFolder(HTREEITEM item) const;
  // Parent of a new item: the selected folder, else the root.
  HTREEITEM NewItemParent() const;
  // The folder path of a parent item (the macro folder for the root); empty
  // when it cannot be built.
  std::string FolderPathOf(HTREEITEM parent);
  // True (after telling the user) when a sibling under `parent` (other than
  // `except`) has the name, or when `diskPath` is taken on disk.
  bool NameClashes(HTREEITEM parent, const std::u16string& name, HTREEITEM except, const std::string& diskPath);
  // Adds a copy of the record to the store and a leaf for it under `parent`,
  // selected unless `select` is false; null (and nothing added) when either
  // fails.
  HTREEITEM AddMacroItem(HTREEITEM parent, const ST_MACRO& rec, bool select = true);
  // Asks for a name with the prompt; false when cancelled or refused.
  bool AskName(const std::u16string& prompt, bool folder, std::u16string* name);
  // Writes the macro of a leaf when changed; false (after telling the user)
  // when the write failed.
  bool FlushItem(HTREEITEM item);
  // Writes every changed macro below `item` (TVI_ROOT: the whole tree); the
  // number of failed writes.
  int FlushAll(HTREEITEM item);
  bool RefusedWhileRecording();
  // Up and Down typed into a window of the dialog other than the trees: a
  // press is eaten; a release moves the selection of the tree that has the
  // focus to the previous or next sibling, without a click, so the event
  // list is not reloaded. True when the event is eaten.
  bool FilterArrowKey(QObject* watched, QEvent* e);
  void RefreshKeyPanel();
  // Loads a folder's macros into the tree under a new item with fresh
  // identifiers, added to the store and written back.
  void LoadImportedFolder(HTREEITEM folderItem, const std::string& path);

  // Event list and options.
  void ShowMacroOptions(const ST_MACRO* rec, bool withEvents);
  void StoreMacroOptions(ST_MACRO* rec);
  MACRO_OPTIONS ControlOptions() const;
  void SetLoopMode(int mode, bool markChanged);
  void ShowLoopCountEdit(bool show);
  void OnLoopCountChange();
  void ClearEvents();
  void RebuildEventList(int selectIndex);
  void AppendRowItem(const MACRO_ROW& row);
  int SelectedRow() const;
  void InsertRows(const MACRO_ROWS& rows);
  bool ListHasRoom(int newEvents);
  // Asks for one key as a stroke or an edited row's key; 0 when cancelled.
  DWORD AskKey();
  bool AskDelay(DWORD* ms);
  bool AskMouseMove(int mode, MACRO_ROW* row);
  void SetRecordCaption(bool recording);
  QImage RowImage(int type) const;

  QImage m_pImgBack;
  QImage m_pImgRow[5];
  CPngBtn m_btnRecord;
  CPngBtn m_btnAutoDelay;
  CPngBtn m_btnLoopCount;
  CPngBtn m_btnLoopMode2;
  CPngBtn m_btnLoopMode1;
  CPngBtn m_btnInsert;
  CPngBtn m_btnNew, m_btnDelete;
  CPngBtn m_btnEditEvent, m_btnDeleteEvent;
  CPngBtn m_btnSave;
  CPngBtn m_btnClose;
  CTreeCtrlEx m_treeMacro;
  CTreeCtrlEx m_treeEvent;
  const QFont* m_pFont;
  QLineEdit* m_pEditLoop = nullptr;
  bool m_bRecording = false;
  int m_bMacroDir = 0;
  DWORD m_dwMsKeyMask = 0;

  RECT m_rcMacroList{}, m_rcKeyList{};
  RECT m_rcRecord{}, m_rcAutoDelay{}, m_rcLoopMode2{}, m_rcLoopMode1{}, m_rcLoopCount{}, m_rcInsert{};

  MACRO_LIMITS m_limits;
  MACRO_ROWS m_rows;          // what the event list shows
  CMacroRecorder m_recorder;
  CKeyCaptureFilter* m_pCapture = nullptr;
  bool m_bLoadingOptions = false;
};

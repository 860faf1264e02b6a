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
// command is refused. The folder tree with its commands and writing is the
// one both macro editors share (macrotreeeditor.h); this class adds the event
// list, the options and the recorder. The rules live in
// src/core/store/macrorules.h and macroexchange.h.
#pragma once
#include <QFont>
#include <QImage>
#include <optional>
#include <string>

#include "base/types.h"
#include "core/store/macro.h"
#include "core/store/macrorules.h"
#include "ui/common/endsave.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"
#include "ui/controls/treectrlex.h"
#include "ui/macros/editorcontrols.h"
#include "ui/macros/macrotreeeditor.h"

class QLineEdit;
class CKeyCaptureFilter;
class CKeyMsDlg;

constexpr UINT IDC_MACRO_TREE = 261;
constexpr UINT IDC_EVENT_LIST = 262;
constexpr UINT IDC_LOOP_EDIT = 263;

// The popup menus' ids and masks are MACRO_MENU (macrotreeeditor.h).

// m_pfnCanDelete and m_pKeyMsDlg (MACRO_EDITOR_LINKS) and m_bNoLoopMode1 are
// set by the opener before DoModal.
class CMacroDlg : public CPopupDlg, public MACRO_EDITOR_LINKS, public CMacroEditorControls {
  Q_OBJECT
 public:
  explicit CMacroDlg(QWidget* parent = nullptr);
  ~CMacroDlg() override;
  std::u16string WindowName() const override;

  int m_bNoLoopMode1 = 1;  // 0 for a mouse without a keyboard

  // ---- Commands (the menus and buttons run these) ----
  void NewMacro();
  void NewFolder() { m_tree.NewFolder(); }
  void RenameItem() { m_tree.RenameItem(); }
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

  // For tests and the opener: the controls of the event view (the ones both
  // editors have are CMacroEditorControls').
  CTreeCtrlEx& EventList() { return m_treeEvent; }
  CPngBtn& RecordButton() { return m_btnRecord; }
  CPngBtn& InsertButton() { return m_btnInsert; }
  CPngBtn& SaveButton() { return m_btnSave; }
  CPngBtn& AutoDelayButton() { return m_btnAutoDelay; }
  CPngBtn& LoopCountButton() { return m_btnLoopCount; }
  bool IsRecording() const { return m_bRecording; }
  const MACRO_ROWS& Rows() const { return m_rows; }

 protected:
  // The framework's calls, in the order of the window's slots: closing (it
  // writes what changed), commands, keys before the controls, opening; then
  // the window's messages and painting.
  void done(int result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  std::vector<const CPngBtn*> EscapeButtons() const override { return {&m_btnClose}; }
  bool eventFilter(QObject* watched, QEvent* e) override;
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // Layout and menus.
  void LayoutRects();
  void CreateControls();
  // A button of the face `normal` / `over` made wide enough for its caption
  // in the program's font, its face stretched between its rounded ends.
  void WidenToCaption(CPngBtn& b, const char* normal, const char* over);
  void ShowMenu(DWORD mask, const POINT& at);
  void OnMenuCommand(WPARAM wParam, LPARAM lParam);
  void OnListItemClick(WPARAM ctrl, HTREEITEM item);
  void OnListItemRClick(WPARAM ctrl, HTREEITEM item);
  void OnListItemDblClk(WPARAM ctrl, HTREEITEM item);
  void OnListItemDelete(WPARAM ctrl);

  bool RefusedWhileRecording();
  // Up and Down typed into a window of the dialog other than the trees: a
  // press is eaten; a release moves the selection of the tree that has the
  // focus to the previous or next sibling, without a click, so the event
  // list is not reloaded. True when the event is eaten.
  bool FilterArrowKey(QObject* watched, QEvent* e);

  // Event list and options.
  void ShowMacroOptions(const ST_MACRO* rec, bool withEvents);
  void StoreMacroOptions(ST_MACRO* rec);
  MACRO_OPTIONS ControlOptions() const;
  void SetLoopMode(int mode, bool markChanged);
  void ShowLoopCountEdit(bool show);
  void OnLoopCountChange();
  void ClearEvents();
  // No macro shown: the event list emptied and the options cleared.
  void ClearView();
  // The options stand for no macro: the check and the radios unchecked, the
  // count box emptied and hidden, all of them disabled.
  void ClearOptions();
  void EnableOptions(bool enable);
  void RebuildEventList(int selectIndex);
  void AppendRowItem(const MACRO_ROW& row);
  int SelectedRow() const;
  void InsertRows(const MACRO_ROWS& rows);
  // Shows `rows` in place of the list's and marks the events changed; false
  // (the user told) when saving them would pass the event maximum.
  bool ChangeRows(MACRO_ROWS rows, int selectIndex);
  bool ListHasRoom(int newEvents);
  void TellListFull();
  // Tells the user what a save that cut the macro to the event maximum left
  // out, and which keys it now releases at its end.
  void TellMacroCut(const MACRO_ROWS_CUT& cut);
  // Asks for one key as a stroke or an edited row's key; 0 when cancelled.
  DWORD AskKey();
  // The delay box: empty for a new delay, with `editing` the delay it edits.
  bool AskDelay(DWORD* ms, std::optional<DWORD> editing = std::nullopt);
  bool AskMouseMove(int mode, MACRO_ROW* row);
  void SetRecordCaption(bool recording);
  QImage RowImage(int type) const;

  QImage m_pImgBack;
  QImage m_pImgRow[5];
  CPngBtn m_btnRecord;
  CPngBtn m_btnAutoDelay;
  CPngBtn m_btnLoopCount;
  CPngBtn m_btnLoopMode1;
  CPngBtn m_btnInsert;
  CPngBtn m_btnEditEvent, m_btnDeleteEvent;
  CPngBtn m_btnSave;
  CTreeCtrlEx m_treeEvent;
  const QFont* m_pFont;
  bool m_bRecording = false;
  int m_bMacroDir = 0;
  DWORD m_dwMsKeyMask = 0;

  RECT m_rcMacroList{}, m_rcKeyList{};
  RECT m_rcRecord{}, m_rcAutoDelay{}, m_rcLoopMode2{}, m_rcLoopMode1{}, m_rcLoopCount{}, m_rcInsert{};

  MACRO_LIMITS m_limits;
  MACRO_ROWS m_rows;          // what the event list shows
  int m_nUnshownEvents = 0;   // events of the shown record past the maximum
  CMacroRecorder m_recorder;
  CKeyCaptureFilter* m_pCapture = nullptr;
  bool m_bLoadingOptions = false;
  CMacroTreeEditor m_tree;  // the macro tree's folders, files and writing
  // An end with nobody to answer (a signal, the display gone) keeps what the
  // selected macro holds only in the editor, then writes the changed macros
  // as closing the dialog does.
  bool SaveUnattended();
  CEndSave m_endSave{[this] { return SaveUnattended(); }};
};

// The recoil-macro editor: the folder tree of BMac with its recoil macros on
// the left, the steps of the selected recoil macro in the middle, and on the
// right a value box for the selected step above the repeat mode. Buttons and
// popup menus create, rename, delete, import and export recoil macros and
// folders. Every edit goes at once into the record in the recoil-macro store
// (under the apply lock) and marks it changed; with [OPT] AutoSaveMacro, as
// in the macro editor, it is written to its .mcb file at once, and changed
// records are written when the user clicks in the tree and when the editor
// closes. A write that fails keeps the record marked changed and tells the
// user, so that the next flush tries again. Locked recoil macros can be
// renamed, exported and deleted, but their steps and settings are neither
// shown nor changed. The folder tree with its commands and writing is the
// one both macro editors share (macrotreeeditor.h); this class adds the step
// list, the value box and the repeat mode. The rules live in
// core/store/bulletsteps.h and core/store/bulletrules.h.
#pragma once
#include <QFont>
#include <QImage>
#include <QRect>
#include <string>
#include <vector>

#include "base/types.h"
#include "core/store/bulletsteps.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/popupdlg.h"
#include "ui/common/endsave.h"
#include "ui/controls/treectrlex.h"
#include "ui/macros/editorcontrols.h"
#include "ui/macros/macrotreeeditor.h"

class QLineEdit;
class CKeyMsDlg;

constexpr UINT IDC_BMAC_TREE = 261;
constexpr UINT IDC_BMAC_STEPS = 262;
constexpr UINT IDC_BMAC_VALUE1 = 513;
constexpr UINT IDC_BMAC_VALUE2 = 514;
constexpr UINT IDC_BMAC_LOOP = 515;

// Popup commands of the editor (WM_MENU_PICK ids): the tree editors' own
// (MACRO_MENU, macrotreeeditor.h) and the locked exports; an insert-menu row
// is BMENU_INSERT + (event code << 16).
constexpr DWORD BMENU_NEW = MACRO_MENU_NEW, BMENU_NEW_FOLDER = MACRO_MENU_NEW_FOLDER, BMENU_DELETE = MACRO_MENU_DELETE,
                BMENU_EXPORT = MACRO_MENU_EXPORT, BMENU_IMPORT = MACRO_MENU_IMPORT, BMENU_RENAME = MACRO_MENU_RENAME,
                BMENU_INSERT = MACRO_MENU_INSERT, BMENU_IMPORT_FOLDER = MACRO_MENU_IMPORT_FOLDER,
                BMENU_EXPORT_FOLDER = MACRO_MENU_EXPORT_FOLDER, BMENU_DELETE_STEP = MACRO_MENU_DELETE_EVENT,
                BMENU_EXPORT_LOCKED = 0x800, BMENU_EXPORT_FOLDER_LOCKED = 0x1000;
// The masks of the popups: empty tree space (with folders allowed), a
// folder, a recoil macro, empty step-list space, a step.
constexpr DWORD BMENU_MASK_SPACE = 0x10, BMENU_MASK_SPACE_FOLDERS = 0x1312, BMENU_MASK_FOLDER = 0x1337,
                BMENU_MASK_BULLET = 0x1B28, BMENU_MASK_STEPS = 0x80, BMENU_MASK_STEP = 0x480;

using BulletCanDeleteFn = CanDeleteFn;

// m_pfnCanDelete and m_pKeyMsDlg (MACRO_EDITOR_LINKS) are set by the opener
// before DoModal.
class CBulletDlg : public CPopupDlg, public MACRO_EDITOR_LINKS, public CMacroEditorControls {
  Q_OBJECT
 public:
  explicit CBulletDlg(QWidget* parent = nullptr);
  std::u16string WindowName() const override;

  // For tests: the controls of the step view as the user sees them (the
  // ones both editors have are CMacroEditorControls').
  CTreeCtrlEx& StepList() { return m_treeEvent; }
  QLineEdit* ValueEdit(int i) const { return i == 0 ? m_pEditValue1 : i == 1 ? m_pEditValue2 : nullptr; }
  CPngBtn& AddStepButton() { return m_btnAddStep; }
  CPngBtn& DeleteStepButton() { return m_btnDeleteStep; }
  CPngBtn& LoopCountButton() { return m_btnLoopCount; }
  // Stores the editor's state into the current recoil macro, then writes the
  // selected one to its file when it is changed (a failed write is told and
  // keeps the change for the next flush).
  void FlushSelected();
  // Adds a copy of the record to the store and a leaf for it at the top of
  // the tree, unless a top-level item has its name (any case). A record
  // without the macro magic is refused with a log line. TRUE when added.
  BOOL Add_Macro(const ST_MACRO* rec);

  // The value box's labels: 0 "X", 1 the first value's, 2 and 3 the move's.
  const std::u16string& ValueCaption(int i) const { return m_szCaption[i & 3]; }
  // The popup a right click would open on the tree or the step list.
  DWORD MenuMaskFor(UINT list, HTREEITEM item) const;
  // The steps the list shows, in order.
  std::vector<BULLET_STEP> ShownSteps() const;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  std::vector<const CPngBtn*> EscapeButtons() const override { return {&m_btnClose}; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void done(int result) override;

 private:
  void CreateControls();
  void CreateRadio(CPngBtn& button, const RECT& rc);

  // The record of the selected tree item; null for none, a folder, or an
  // identifier the store lacks.
  ST_MACRO* CurrentBullet() const;
  // The current record when it may be edited (not locked).
  ST_MACRO* EditableBullet() const;

  void MarkDirty(DWORD bits);
  void SaveCurrentBullet();
  // Writes every changed recoil macro to its file; tells the user about the
  // ones that could not be written (they stay marked changed).
  void FlushAll();

  void OnListItemClick(UINT list, HTREEITEM item);
  void OnListItemRClick(UINT list, HTREEITEM item);
  void OnMenuPick(DWORD id);
  // Opens the context menu of `mask` beside the last right click on `from`.
  void ShowMenu(DWORD mask, const CTreeCtrlEx& from);
  void ShowBulletOptions(const ST_MACRO* rec, bool withSteps);
  void ShowLoopCountEdit(bool show);
  // The repeat radios and count box enabled while they stand for a recoil
  // macro that may be edited, else disabled.
  void EnableRepeatControls(bool enable);
  void ClearValueBox();
  void ClearStepList();

  // Steps.
  int SelectedStepIndex() const;
  void ShowSteps(const std::vector<BULLET_STEP>& steps, int selected);
  void BulletToStepList();
  void StepListToBullet();
  void ShowStepValue(int index);
  void OnValueEdited(bool second);
  void OnLoopCountEdited();
  void EditStep();
  void InsertStep(int code);
  void AddStepGroupToList();
  void DeleteSelectedStep();
  void SetLoopMode(CPngBtn& button);
  void SetStep(int index, const BULLET_STEP& step);

  // Recoil macros and folders (the tree's own commands are in macrotreeeditor.h).
  void NewBullet();
  void NewBulletFromButton();
  void NewFolder() { m_tree.NewFolder(); }
  void RenameItem() { m_tree.RenameItem(); }
  void DeleteSelected();
  void ImportBulletFile();
  void ExportBulletFile(bool locked);
  void ImportFolder() { m_tree.ImportFolder(~DWORD(0)); }
  void ExportFolder(bool locked) { m_tree.ExportFolder(locked); }

  QImage m_pImgBack;
  QImage m_pImgStep[BSTEP_KIND_COUNT];
  CPngBtn m_btnLoopMode1, m_btnLoopCount;
  CPngBtn m_btnAddStep, m_btnDeleteStep;
  CTreeCtrlEx m_treeEvent;
  QRect m_rcValueFrame, m_rcCaptionLeft, m_rcCaptionAbove, m_rcCaptionX, m_rcCaptionY;
  std::u16string m_szCaption[4];
  QFont m_font;
  QLineEdit* m_pEditValue1 = nullptr;
  QLineEdit* m_pEditValue2 = nullptr;
  int m_bMacroDir = 0;
  DWORD m_dwMsKeyMask = 0;
  bool m_bClosing = false;
  CMacroTreeEditor m_tree;  // the recoil-macro tree's folders, files and writing
  // An end with nobody to answer (a signal, the display gone) writes what the
  // editor still holds changed, as closing it does.
  CEndSave m_endSave{[this] { return m_tree.FlushAll(TVI_ROOT) == 0; }};
};

// The program's only top-level window: the device list and one page per
// configured device, the profile selector, the mode buttons, Apply and
// Reset, the tray icon, and the handling of devices being plugged in and out
// and of the mouse's own mode, DPI-stage and rate changes. The application
// object runs it modally; the program ends when it closes.
#pragma once
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "core/exchange/exchange.h"
#include "platform/qt/msgwindow.h"
#include "ui/common/devpanel.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/treectrlex.h"
#include "ui/main/mainrules.h"

class QEventLoop;
class QSystemTrayIcon;
class QMenu;
class CHidDev;
class CNotifyDlg;
class CQtDeviceMonitor;
class CKBColorDlg;
class CKeyMarkDlg;
class CPadMarkDlg;
class CKeyMsDlg;
class CDpiDlg;
class CSysDlg;
class CRateDlg;
class CLedDlg;
class CKeyCaptureFilter;
class CImagePrefetch;
struct PROFILE;

constexpr UINT IDC_DEVICE_LIST = 256;
constexpr UINT IDT_MAIN_POLL = 576;
constexpr UINT ID_TRAY_OPEN = 0x6000;
constexpr UINT ID_TRAY_EXIT = 0x6001;
constexpr UINT WM_MONITOR_NOTIFY = 0x7EC;
constexpr UINT WM_NULL_MSG = 0;
inline constexpr const char16_t* MACRO_WINDOW_TITLE = u"MorvakMacroTopWindow";

class CMorvakDlg : public QWidget, public CMsgWindow {
  Q_OBJECT
 public:
  explicit CMorvakDlg(QWidget* parent = nullptr);
  ~CMorvakDlg() override;

  // Initialises the window and runs until it closes; then tears it down.
  int DoModal();
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- Creation, initialisation and shut-down ----
  BOOL OnInitDialog();
  void CreateDevices();
  BOOL CreateKeySwitchDevice();
  int IsAnyDeviceConnected();
  int GetConnectedMask(int mask);
  void ExitApp();
  // The end of the desktop session: the profiles and the current profile's
  // identifier saved as Exit saves them, the log closed.
  void SaveAtSessionEnd();
  // Tells the user, in one message, about the devices found since the last
  // call that this user may not open (each device once), with the command
  // that grants access. False when there were none.
  bool TellDeniedDevices();
  // The window manager's close, and with `unattended` a signal (SIGTERM,
  // SIGHUP, SIGINT): saved as at the end of the session, the program's own
  // dialogs closed, and the window ends; the shut-down then joins the
  // workers. An unattended end saves with SaveUnattended, also when the
  // profiles load only after it was asked for, and a failed save makes
  // EndSaveFailed true.
  void EndProgram(bool unattended = false);
  // Saves what the program holds only in memory, with nothing drawn and no
  // box shown (from now on every box goes to the log), for an end with
  // nobody to answer (a signal, the display gone): the open editors' changes
  // (ui/common/endsave.h), the profiles and the current profile's
  // identifier, each also when another fails. False when something was not
  // saved; the log tells what.
  bool SaveUnattended();
  // At the end, once the editors are closed: writes the macros that a write
  // could not write (WritePendingMacros) as their fate says; those that
  // still are not are told as lost (but those of `told`, which a question
  // named), or, with nobody to tell, logged. False when one was not written.
  bool WriteUnwrittenMacrosAtEnd(const std::vector<NOT_SAVED>& told = {});
  // The macros a write left unwritten, written now as their fate says; each
  // still not written, with where it goes and why.
  std::vector<NOT_SAVED> WritePendingMacrosNow();
  bool EndSaveFailed() const { return m_bEndSaveFailed; }
  void DestroyWindow();
  CHidDev* GetSelectedDevice(int* kind);

  // ---- Layout and pages ----
  // Builds the window from the skin, in steps: the background (false and the
  // window closes when the skin has none), the window's buttons and hot
  // areas, the mode buttons, the profile controls, the device pages and the
  // device list; then shows the first page.
  BOOL CreateMainLayout();
  bool LoadMainBackground();
  void CreateWindowButtons();
  void CreateModeButtons();
  void CreateProfileControls();
  // The profile box shows `name`.
  void ShowProfileName(const std::u16string& name);
  void CreateDevicePages();
  void CreateDeviceList();
  // A button from skin images at rc's corner, and one cut from the main
  // background at rc; `text` (may be null) is its caption and tip.
  void MakeSkinButton(CPngBtn& b, const char* nr, const char* ov, const char* dn, const RECT& rc,
                      const std::u16string* text);
  void MakeImageButton(CPngBtn& b, const RECT& rc, const std::u16string* text);
  void ShowDevicePage(int page);
  void ShowModeButtons(int show);
  // Opens section n of the mouse page (-1: none). While another page shows,
  // the section is only remembered: it opens with the mouse page.
  void OpenSection(int n);
  void ReopenSection();
  LRESULT OnListItemClick(WPARAM wParam, LPARAM lParam);

  // ---- Commands ----
  BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuPick(WPARAM wParam, LPARAM lParam);
  void ShowPopupMenu(POINT pt, int kind);
  void OpenMacroEditor(int kind);
  void OnApply();
  void OnReset();
  void OnAddProfile();
  void OnDeleteProfile();
  void RenameProfile();

  // ---- Devices ----
  LRESULT OnDeviceChange(UINT event, const std::string& interfaceName);
  void SyncMode();
  void SwitchMode(int mode, int write);
  void RefreshMode();
  LRESULT OnDeviceBehavior(WPARAM wParam, LPARAM lParam);
  LRESULT OnMonitorNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnKbHotkey(WPARAM wParam, LPARAM lParam);

  // ---- Keyboard keys (the keyboard picture's messages) ----
  LRESULT OnKbKeyClick(WPARAM wParam, LPARAM lParam);
  LRESULT OnKbKeysSelected(WPARAM wParam, LPARAM lParam);
  LRESULT OnKbPanelMode(WPARAM wParam, LPARAM lParam);
  // Stores a picked record on the picture's current key; 0 when the same
  // key combination was there already, else 1.
  int SetKbKeyFunction(const KeyInfo& record);

  // ---- Tray, showing and hiding ----
  void AddTrayIcon();
  void RemoveTrayIcon();
  LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
  void OnConfig();
  void EnsureProfilesLoaded();
  // Loads the profile list the first time it is called, never again.
  void LoadProfilesOnce();

  // ---- Profile view ----
  void SelectProfileById(DWORD id);
  void InitUiLayout();
  void LoadMousePanels();
  void LoadKbPanels();
  void LoadPadPanels();
  // A page's panels (pages.h), in its list order: each loads from the
  // current profile; each saves into it (the caller holds the profile lock).
  void LoadPagePanels(int kind);
  void SavePagePanels(int kind);
  void RefreshProfileView(PROFILE* profile);
  void ShowKbKeyMarks(int layer);
  void PausePreview(int pause);
  void ReskinMainWindow();
  void RetextMainWindow();

  // Whether a tray exists on this desktop; tests may say so.
  static void SetTrayAvailable(int available);  // -1: ask the desktop
  bool HasTrayIcon() const { return m_pTray != nullptr; }
  bool IsClosed() const { return m_bClosed; }
  int OpenSectionIndex() const { return m_nOpenSection; }
  CHidDev* Device(int kind) const;
  CNotifyDlg* NotifyDlg() const { return m_pNotify; }
  CTreeCtrlEx& DevList() { return m_DevList; }
  CPngBtn& Button(const char* name);
  CDevPanel* SectionPanel(int n) const;
  // The panels of the page of a device kind, picture first; empty without
  // that device.
  const std::vector<CDevPanel*>& PagePanels(int kind) const { return m_pagePanels[kind & 3]; }
  QWidget* PagePicture(int kind) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool Exists(const CPngBtn& b) const;
  void OnClose();
  // The start-up load's homes are recorded (once: the window was drawn,
  // starts hidden, or goes).
  void RecordStartHomes();
  void ArrivalTry(int kind);
  void PlayProfileSound(bool report);
  // pro.dct, then curid.dct whatever became of pro.dct; false when either
  // failed. Nothing is written (true) before the profiles have loaded.
  // Given `notSaved`, each file not saved is added there instead of told.
  bool SaveProfileFiles(std::vector<NOT_SAVED>* notSaved = nullptr);
  // Saves them after a command and tells in one message, once it is done,
  // the files not written and what became of the change.
  void SaveProfilesAfter(NotWrittenAfter after);
  void MoveEditorButtons(int page);
  static std::u16string ModeButtonText(int i);
  void UpdateDevStatus(bool connected);
  void BuildPage(int kind, int headerW);
  template <class Panel>
  Panel* FindPanel(int kind) const;
  HWND Self() const { return GetSafeHwnd(); }

  QEventLoop* m_pLoop = nullptr;
  bool m_bClosed = false;
  bool m_bDestroyed = false;
  bool m_bProfileLoadBegun = false;
  bool m_bProfilesLoaded = false;
  // SIGTERM or the window manager's close asked the program to end, and
  // whether the profiles were saved then (not while they were still loading).
  bool m_bEndRequested = false;
  bool m_bEndSaved = false;
  // The end came from a signal, and whether its save failed.
  bool m_bUnattendedEnd = false;
  bool m_bEndSaveFailed = false;

  QSystemTrayIcon* m_pTray = nullptr;
  QMenu* m_pTrayMenu = nullptr;
  CPngBtn m_btnMin, m_btnClose, m_btnApply, m_btnReset;
  CPngBtn m_btnMacro, m_btnBullet;
  CPngBtn m_btnLink[3];
  CPngBtn m_btnOptions, m_btnDevStatus;
  CPngBtn m_btnMode[3];
  CPngBtn m_btnProfile, m_btnAdd, m_btnDel, m_btnProMenu;
  CTreeCtrlEx m_DevList;
  CPngBtn m_btnSection[SECTION_COUNT];
  QImage m_imgMain;
  QFont m_linkFont;  // the home link's caption font
  QFont m_profileFont;  // the profile box's caption font, fitted to the name shown
  // Each device page's panels in list order (pages.h); they own the panels,
  // the named pointers below only name some of them.
  std::vector<CDevPanel*> m_pagePanels[4];
  CKBColorDlg* m_pKbPic = nullptr;
  CKeyMarkDlg* m_pMsPic = nullptr;
  CPadMarkDlg* m_pPadPic = nullptr;
  CKeyCaptureFilter* m_pKeyCapture = nullptr;  // owned by the window
  CNotifyDlg* m_pNotify = nullptr;
  QImage m_imgDev[3];
  int m_bStartVisible = 0;
  CHidDev* m_pDevMs = nullptr;
  CHidDev* m_pDevKb = nullptr;
  CHidDev* m_pDevPad = nullptr;
  CHidDev* m_pDevKs = nullptr;
  CDpiDlg* m_pDpiDlg = nullptr;
  CSysDlg* m_pSysDlg = nullptr;
  CLedDlg* m_pLedMsDlg = nullptr;
  CKeyMsDlg* m_pKeyMsDlg = nullptr;
  CRateDlg* m_pRateDlg = nullptr;
  CLedDlg* m_pLedKbDlg = nullptr;
  CLedDlg* m_pLedPadDlg = nullptr;
  int m_nOpenSection = -1;
  // The device page shown (DEV_MOUSE, DEV_KEYBOARD, DEV_PAD); 0 before the first.
  int m_nShownPage = 0;
  QIcon m_icon;
  // Start-up's decoded skin pictures: dropped once the window has been drawn
  // (or at once when it starts hidden), so that freeing them does not delay
  // the first paint.
  std::unique_ptr<CImagePrefetch> m_pPictures;
  // The macro homes the start-up load set wait in a batch of their own until
  // the window has been drawn (RecordStartHomes), so that their record's write
  // and flush do not delay the first paint.
  bool m_bStartHomesHeld = false;

  MAIN_LAYOUT m_lay{};
  RECT m_rcEditor{};
  RECT m_rcKbTitle{};
  std::u16string m_strCaption;
  CQtDeviceMonitor* m_pDevMon = nullptr;
  QTimer m_pollTimer;
  QTimer m_arrivalTimer[4];
  int m_nArrivalLeft[4] = {0, 0, 0, 0};
};

// The main window while it runs; null otherwise.
CMorvakDlg* MainDlg();

// From now on no box is shown: their texts go to the log (platform/msgbox.h).
void SuppressBoxesToLog();

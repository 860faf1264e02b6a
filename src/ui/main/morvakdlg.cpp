// Creation, initialisation and shut-down of the main window, its message
// handling, the tray icon, showing and hiding, and the profile view.
#include "ui/main/morvakdlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/dev.h"
#include "core/exchange/exchange.h"
#include "core/keys/defkeys.h"
#include "core/keys/kbkeyfun.h"
#include "core/store/keepfile.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/devmonitorqt.h"
#include "platform/qt/keytranslate.h"
#include "platform/qt/termsignal.h"
#include "ui/common/endsave.h"
#include "ui/common/macrofollow.h"
#include "ui/keys/keymsdlg.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorbtndlg.h"
#include "ui/controls/imageprocess.h"
#include "ui/controls/imageprefetch.h"
#include "ui/controls/menuex.h"
#include "ui/controls/popupscreens.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/controls/windowsight.h"
#include "ui/controls/windrag.h"
#include "ui/main/devices.h"
#include "ui/main/notifydlg.h"
#include "ui/main/sound.h"
#include "ui/main/startheap.h"
#include "ui/main/startmarks.h"
#include "ui/panels/dpidlg.h"
#include "ui/panels/ratedlg.h"
#include "ui/pictures/kbcolordlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/pictures/padmarkdlg.h"

namespace {
CMorvakDlg* g_pMainDlg = nullptr;
int g_nTrayAvailable = -1;

bool TrayAvailable() {
  if (g_nTrayAvailable >= 0) return g_nTrayAvailable != 0;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

// Whether an activation of the tray icon brings the window back, as a double
// click on the icon does. The icon the program draws in an X11 tray (it has
// a place on the screen) tells a click and a double click apart, and a
// single click does nothing. A desktop's StatusNotifier tray (every Wayland
// desktop's, and some X11 desktops') draws the icon itself, gives it no
// place the program knows, and tells only its activation, which is the
// user's click there, whether the desktop takes a single or a double click.
bool TrayActivationOpens(QSystemTrayIcon::ActivationReason r, const QRect& iconOnScreen) {
  return r == QSystemTrayIcon::DoubleClick || (r == QSystemTrayIcon::Trigger && iconOnScreen.isEmpty());
}

QIcon LoadAppIcon() {
  const std::string path = g_szModuleDir + "appico.ico";
  QIcon icon(QString::fromStdString(path));
  if (icon.isNull() || icon.availableSizes().isEmpty()) {
    g_pfnLog("Load Icon err=%x", static_cast<unsigned>(errno));
    // The built-in icon: a small dark tile.
    QPixmap pm(32, 32);
    pm.fill(QColor(24, 24, 28));
    QPainter p(&pm);
    p.setPen(QColor(0, 157, 192));
    p.setBrush(QColor(0, 157, 192));
    p.drawEllipse(8, 8, 16, 16);
    p.end();
    icon = QIcon(pm);
  }
  return icon;
}
}  // namespace

CMorvakDlg* MainDlg() { return g_pMainDlg; }

void SuppressBoxesToLog() {
  SuppressBoxes([](const std::string& text) { g_pfnLog("Not shown: %s", text.c_str()); });
}

void CMorvakDlg::SetTrayAvailable(int available) { g_nTrayAvailable = available; }

CMorvakDlg::CMorvakDlg(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(g_AppFont);
  m_bStartVisible = gVar.Opt.TrayIcon != 1;
  std::u16string title = gVar.Opt.pszTitle ? std::u16string(gVar.Opt.pszTitle) : std::u16string();
  AttachWindow(this, title, true);
  setWindowTitle(QStr(title));
  m_pollTimer.setInterval(1300);  // its ticks do nothing
  for (int k = 1; k <= 3; ++k) {
    m_arrivalTimer[k].setSingleShot(true);
    connect(&m_arrivalTimer[k], &QTimer::timeout, this, [this, k] { ArrivalTry(k); });
  }
  g_pMainDlg = this;
}

CMorvakDlg::~CMorvakDlg() {
  DestroyWindow();
  if (g_pMainDlg == this) g_pMainDlg = nullptr;
  DetachWindow();
}

bool CMorvakDlg::Exists(const CPngBtn& b) const { return b.parentWidget() == this; }

CHidDev* CMorvakDlg::Device(int kind) const {
  switch (kind) {
    case DEV_MOUSE: return m_pDevMs;
    case DEV_KEYBOARD: return m_pDevKb;
    case DEV_PAD: return m_pDevPad;
    case DEV_KEYSWITCH: return m_pDevKs;
    default: return nullptr;
  }
}

CDevPanel* CMorvakDlg::SectionPanel(int n) const {
  if (n < 0 || n >= SECTION_COUNT) return nullptr;
  return reinterpret_cast<CDevPanel*>(m_btnSection[n].GetUserData());
}

QWidget* CMorvakDlg::PagePicture(int kind) const {
  switch (kind) {
    case DEV_MOUSE: return m_pMsPic;
    case DEV_KEYBOARD: return m_pKbPic;
    case DEV_PAD: return m_pPadPic;
    default: return nullptr;
  }
}

CPngBtn& CMorvakDlg::Button(const char* n) {
  const std::string s = n;
  if (s == "min") return m_btnMin;
  if (s == "close") return m_btnClose;
  if (s == "apply") return m_btnApply;
  if (s == "reset") return m_btnReset;
  if (s == "macro") return m_btnMacro;
  if (s == "bullet") return m_btnBullet;
  if (s == "home") return m_btnLink[0];
  if (s == "social1") return m_btnLink[1];
  if (s == "social2") return m_btnLink[2];
  if (s == "options") return m_btnOptions;
  if (s == "status") return m_btnDevStatus;
  if (s == "mode1") return m_btnMode[0];
  if (s == "mode2") return m_btnMode[1];
  if (s == "mode3") return m_btnMode[2];
  if (s == "profile") return m_btnProfile;
  if (s == "add") return m_btnAdd;
  if (s == "del") return m_btnDel;
  if (s == "menu") return m_btnProMenu;
  if (s == "section0") return m_btnSection[0];
  if (s == "section1") return m_btnSection[1];
  if (s == "section2") return m_btnSection[2];
  return m_btnSection[3];
}

int CMorvakDlg::DoModal() {
  QEventLoop loop;
  m_pLoop = &loop;
  OnInitDialog();
  if (!m_bClosed) loop.exec();
  m_pLoop = nullptr;
  // An end asked for while a message box of the start-up was open, before
  // the profiles had loaded, saves them now that they have.
  if (m_bEndRequested && !m_bEndSaved) {
    if (!m_bUnattendedEnd) SaveAtSessionEnd();
    else if (!SaveUnattended()) m_bEndSaveFailed = true;
  }
  DestroyWindow();
  return IDCANCEL;
}

// ---- Initialisation ----

BOOL CMorvakDlg::OnInitDialog() {
  // The skin's pictures and the macro files are read on other threads while
  // the devices are found.
  m_pPictures = std::make_unique<CImagePrefetch>(StartupImageFolders());
  CMacroFilePrefetch macroFiles;
  m_icon = LoadAppIcon();
  setWindowIcon(m_icon);

  InitMacroList();
  InitBulletList();
  g_hMainWnd = Self();
  ForgetDeniedDeviceNodes();  // each device this user may not open is told once while the window runs

  CreateDevices();
  static const struct {
    const char16_t* key;
    const char* english;
  } kUnassigned[3] = {{u"tc_no_mouse", "No Mouse Assigned"},
                      {u"tc_no_keyboard", "No Keyboard Assigned"},
                      {u"tc_no_pad", "No Mouse Pad Assigned"}};
  const int fw[3] = {gVar.Opt.MsFw, gVar.Opt.KbFw, gVar.Opt.PadFw};
  CHidDev* devs[3] = {m_pDevMs, m_pDevKb, m_pDevPad};
  for (int i = 0; i < 3; ++i) {
    if (fw[i] != 0 && !devs[i]) {
      const std::string app = gVar.Opt.pszTitle ? ToUtf8(gVar.Opt.pszTitle) : std::string();
      SysMessageBox(Self(), MessageText(kUnassigned[i].key, kUnassigned[i].english), app, MB_OK);
      PostMessage(Self(), WM_CLOSE, 0, 0);
      return TRUE;
    }
  }

  CreateKeySwitchDevice();
  if (gVar.Opt.pszTitle) SetWindowTitle(gVar.Opt.pszTitle);

  const int mask = GetConnectedMask(7);
  startmarks::Mark("devices");
  // A device this user may not open is told as such, not as no device.
  const bool denied = TellDeniedDevices();
  if (mask == 0 && gVar.Opt.Suwnd == 0) {
    if (!denied) MsgBox(Self(), g_Text.tc_msg(13));
    PostMessage(Self(), WM_CLOSE, 0, 0);
    return TRUE;
  }

  if (!CreateMainLayout()) return TRUE;
  startmarks::Mark("pages");

  if (Exists(m_btnDevStatus)) UpdateDevStatus((mask & 1) != 0);

  if (m_pDevMs) {
    m_pNotify = new CNotifyDlg();
    m_pNotify->m_nPresetX = 50;
    m_pNotify->m_nPresetY = 50;
    m_pNotify->Create();
    m_pNotify->hide();
  }

  mwdev::StartApplyWorkers(m_pDevMs, m_pDevKb, m_pDevPad);

  // The macro folders are followed from before their load on: a change the
  // user's file manager makes while they load is taken in after it.
  MacroFolderFollow().Start();
  connect(&MacroFolderFollow(), &CMacroFolderFollow::Changed, this, [this] {
    if (m_pKeyMsDlg) m_pKeyMsDlg->RefreshKeys();
  });
  BeginMacroHomesBatch();
  m_bStartHomesHeld = true;
  const MACRO_LOAD_LEFT left = mwdev::LoadStartMacros(EndSignalArrived);
  startmarks::Mark("macros");
  if (left.bStopped) {
    RecordStartHomes();
    // A signal came while the files loaded: the rest of the start-up does not
    // run, and the event loop hands the signal over at once. Nothing was
    // loaded that an end save could write.
    g_pfnLog("OnInitDialog: a signal came while the macro files loaded, the start-up ends");
    return TRUE;
  }
  for (const MACRO_NOT_LOADED& m : left.notLoaded)
    g_pfnLog("Macro file not loaded, %s: %s", ToUtf8(MacroNotLoadedReason(m.why)).c_str(),
             VisibleName(m.path).c_str());
  // Told once the window shows, so that their boxes belong to it. A macro
  // folder out of reach is told by the notice of the folders away (queued
  // by the load), not here too.
  std::vector<MACRO_NOT_LOADED> notLoaded;
  const std::vector<std::string>& away = MacroFoldersOutOfReach();
  for (const MACRO_NOT_LOADED& m : left.notLoaded)
    if (m.why != MacroNotLoaded::FolderUnreadable || std::find(away.begin(), away.end(), m.path) == away.end())
      notLoaded.push_back(m);
  std::vector<std::u16string> macroNotes;
  for (std::u16string text : {MacroFilesNotLoadedMessage(notLoaded), MacroFilesLeftMessage(left)})
    if (!text.empty()) macroNotes.push_back(std::move(text));

  // Device plug and unplug: udev, and the simulator when it is the library.
  m_pDevMon = new CQtDeviceMonitor(this);
  if (!m_pDevMon->Start([this](UINT ev, const std::string& name) { OnDeviceChange(ev, name); },
                        g_szModuleDir + HIDLANE_LIBRARY))
    g_pfnLog("RegisterDeviceNotify: no device notifications");

  m_pollTimer.start();

  if (gVar.Ms.KeySwVk[0] != 0) {
    LoadProfilesOnce();
    mwdev::OpenKbMonitor();
    mwdev::StartKbMonitor(Self());
  }

  if (gVar.Opt.TrayIcon == 1 || gVar.Opt.TrayIcon == 3) AddTrayIcon();
  // Without a tray the window could not be reached: it starts visible.
  if (!m_pTray) m_bStartVisible = 1;
  if (m_bStartVisible) OnConfig();
  startmarks::Mark("shown");

  SyncMode();

  // At the end of the session the profiles are saved as Exit saves them.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SaveAtSessionEnd(); });
  // While the keyboard picture captures keys, they go to its reactive effect.
  m_pKeyCapture = new CKeyCaptureFilter(this, [this](DWORD vk, bool up) {
    if (m_pKbPic) m_pKbPic->OnEffectKey(vk, up ? KEYEVENT_UP : 0);
  });
  m_pKeyCapture->SetActiveWhen([this] { return m_pKbPic && m_pKbPic->IsReactive(); });
  qApp->installEventFilter(this);
  // The program's own box (which grows with a list of files), over the main
  // window when it shows: a window manager or compositor places and stacks
  // it with that window.
  for (const std::u16string& text : macroNotes) MsgBox(Self(), text);
  if (!isVisible()) {
    m_pPictures.reset();
    RecordStartHomes();
    startheap::End();  // no first paint to wait for
  }
  return TRUE;
}

void CMorvakDlg::RecordStartHomes() {
  if (!m_bStartHomesHeld) return;
  m_bStartHomesHeld = false;
  EndMacroHomesBatch();
}

void CMorvakDlg::CreateDevices() {
  m_pDevMs = mwdev::CreateDeviceOf(DEV_MOUSE);
  m_pDevKb = mwdev::CreateDeviceOf(DEV_KEYBOARD);
  m_pDevPad = mwdev::CreateDeviceOf(DEV_PAD);
  for (CHidDev* d : {m_pDevMs, m_pDevKb, m_pDevPad})
    if (d && d->m_pDrv) d->m_pDrv->LoadDll(Self());
  mwdev::PublishDevices(m_pDevMs, m_pDevKb, m_pDevPad);
}

BOOL CMorvakDlg::CreateKeySwitchDevice() {
  if (gVar.Ms.KeySwVk[0] == 0) return FALSE;
  if (m_pDevKs && m_pDevKs->m_pDrv && m_pDevKs->m_pDrv->GetHandle()) return TRUE;
  if (m_pDevKs) return TRUE;
  m_pDevKs = mwdev::CreateKeySwitch();
  if (!m_pDevKs) return FALSE;
  if (m_pDevKs->m_pDrv) m_pDevKs->m_pDrv->LoadDll(Self());
  return TRUE;
}

int CMorvakDlg::IsAnyDeviceConnected() {
  for (CHidDev* d : {m_pDevMs, m_pDevKb, m_pDevPad})
    if (d && d->m_pDrv && d->m_pDrv->GetHandle()) return 1;
  return 0;
}

int CMorvakDlg::GetConnectedMask(int mask) {
  int result = 0;
  if ((mask & 1) && m_pDevMs && m_pDevMs->m_pDrv && m_pDevMs->m_pDrv->FindDev() == 1) result |= 1;
  if ((mask & 2) && m_pDevKb && m_pDevKb->m_pDrv && m_pDevKb->m_pDrv->FindDev() != 0) result |= 2;
  if ((mask & 4) && m_pDevPad && m_pDevPad->m_pDrv && m_pDevPad->m_pDrv->FindDev() != 0) result |= 4;
  return result;
}

CHidDev* CMorvakDlg::GetSelectedDevice(int* kind) {
  if (kind) *kind = 0;
  HTREEITEM h = m_DevList.GetSelectedItem();
  TREE_ITEM_INFO* info = h ? m_DevList.GetItemInfo(h) : nullptr;
  if (!info) return nullptr;
  CHidDev* dev = nullptr;
  switch (info->dwData) {
    case 1: dev = m_pDevMs; break;
    case 2: dev = m_pDevKb; break;
    case 3: dev = m_pDevPad; break;
    default: return nullptr;
  }
  if (kind) *kind = static_cast<int>(info->dwData);
  return dev;
}

bool CMorvakDlg::SaveProfileFiles(std::vector<NOT_SAVED>* notSaved) {
  // A list that was never loaded holds nothing of the user's: writing it
  // would empty pro.dct.
  if (!m_bProfilesLoaded) return true;
  const bool profiles = g_ProList.SaveProfiles(notSaved) == 1;
  const bool current = g_ProList.WriteCurId(notSaved) == 1;
  return profiles && current;
}

void CMorvakDlg::SaveProfilesAfter(NotWrittenAfter after) {
  std::vector<NOT_SAVED> notSaved;
  SaveProfileFiles(&notSaved);
  if (!notSaved.empty()) ErrorBoxWhenDone(Self(), ProfilesNotWrittenMessage(notSaved, after));
}

void CMorvakDlg::ExitApp() {
  // Every file is tried; those not saved are named in one question, whose
  // answer the program follows: it ends, or it stays open as it was, holding
  // what the files would have held, until it is closed again.
  std::vector<NOT_SAVED> notSaved;
  SaveProfileFiles(&notSaved);
  for (NOT_SAVED& m : WritePendingMacrosNow()) notSaved.push_back(std::move(m));
  if (!notSaved.empty() && WarningConfirmBox(Self(), CloseNotSavedQuestion(notSaved)) != IDOK) {
    g_pfnLog("ExitApp: %zu files not saved, the program stays open", notSaved.size());
    return;
  }
  mwdev::SetKbSwitchMode(0);
  if (HWND h = msghub::FindWindow(MACRO_WINDOW_TITLE)) SendMessage(h, WM_CLOSE, 0, 0);
  if (HWND h = msghub::FindWindow(MSG_WINDOW_TITLE)) SendMessage(h, WM_CLOSE, 0, 0);
  WriteUnwrittenMacrosAtEnd(notSaved);  // what the editors left since; the question named the rest
  SaveMacroHomesAtEnd();  // once the editors wrote what they held
  TellQueuedNotices();    // what the saves had to tell, before the window goes
  PostMessage(Self(), WM_CLOSE, 0, 0);
}

void CMorvakDlg::SaveAtSessionEnd() {
  if (m_bEndRequested) m_bEndSaved = m_bProfilesLoaded;
  SaveProfileFiles();
  WriteUnwrittenMacrosAtEnd();
  SaveMacroHomesAtEnd();
  CloseLog();
}

std::vector<NOT_SAVED> CMorvakDlg::WritePendingMacrosNow() {
  std::vector<MACRO_PENDING_RESULT> left;
  {
    CProfileLock lock;
    left = WritePendingMacros();
  }
  std::vector<NOT_SAVED> notSaved;
  for (const MACRO_PENDING_RESULT& r : left) notSaved.push_back(MacroNotSaved(r));
  return notSaved;
}

bool CMorvakDlg::WriteUnwrittenMacrosAtEnd(const std::vector<NOT_SAVED>& told) {
  const std::vector<NOT_SAVED> left = WritePendingMacrosNow();
  if (left.empty()) return true;
  std::u16string text;
  for (const NOT_SAVED& n : left) {
    if (std::any_of(told.begin(), told.end(), [&](const NOT_SAVED& t) { return t.path == n.path; })) continue;
    text += (text.empty() ? u"" : u"\n") +
            FileFailureMessage(u"tc_macro_lost_at_end",
                               "The macro could not be saved as the program ended, and its changes are lost: %1 "
                               "(%2).",
                               n.path, n.reason);
  }
  g_pfnLog("Macros not written at the end: %zu", left.size());
  // With nobody to tell, each write that failed was noted for the next start.
  if (!text.empty() && !BoxesSuppressed()) ErrorBox(Self(), text);
  return false;
}

bool CMorvakDlg::SaveUnattended() {
  SuppressBoxesToLog();
  bool ok = RunEndSaves();
  if (!SaveProfileFiles()) ok = false;
  if (!WriteUnwrittenMacrosAtEnd()) ok = false;
  SaveMacroHomesAtEnd();
  if (!ok) g_pfnLog("SaveUnattended: not everything could be saved");
  return ok;
}

void CMorvakDlg::EndProgram(bool unattended) {
  if (m_bClosed) return;
  g_pfnLog("EndProgram: saving and closing");
  m_bEndRequested = true;
  if (unattended) {
    m_bUnattendedEnd = true;
    m_bEndSaved = m_bProfilesLoaded;
    if (!SaveUnattended()) m_bEndSaveFailed = true;
  } else {
    SaveAtSessionEnd();
    TellQueuedNotices();
  }
  if (HWND h = msghub::FindWindow(MACRO_WINDOW_TITLE)) SendMessage(h, WM_CLOSE, 0, 0);
  if (HWND h = msghub::FindWindow(MSG_WINDOW_TITLE)) SendMessage(h, WM_CLOSE, 0, 0);
  OnClose();
}

void CMorvakDlg::OnClose() {
  if (m_bClosed) return;
  m_bClosed = true;
  hide();
  if (m_pLoop) m_pLoop->quit();
}

void CMorvakDlg::DestroyWindow() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  g_pfnLog("DestroyWindow START");
  // What is still queued is told now, whatever holds are open: a command
  // the end cut short (an import's question) held it past the last
  // telling. After an end by a signal or the session's end no event loop
  // runs a box: it is logged and told at the next start.
  TellQueuedNoticesAtEnd(m_bEndRequested, [](const std::string& text) {
    g_pfnLog("Not told at the end, kept for the next start: %s", text.c_str());
    NoteUntoldNotice(text);
  });
  m_pPictures.reset();
  RecordStartHomes();
  qApp->removeEventFilter(this);
  for (QTimer& t : m_arrivalTimer) t.stop();
  m_pollTimer.stop();
  // Every thread that uses the devices, the profiles or this window stops
  // and is waited for before anything it uses is freed: the keyboard
  // monitor, the plug notifications, the apply workers, then the mouse's
  // notification thread with each transport's library.
  mwdev::StopKbMonitor();
  MacroFolderFollow().Stop();
  MacroFolderFollow().disconnect(this);
  if (m_pDevMon) {
    m_pDevMon->Stop();
    delete m_pDevMon;
    m_pDevMon = nullptr;
  }
  // A worker that fails right now must not wait for a message box that this
  // thread, busy joining it, would never show.
  SetWorkerBoxesCancelled(true);
  mwdev::StopApplyWorkers();
  for (CHidDev* d : {m_pDevMs, m_pDevKb, m_pDevPad, m_pDevKs}) mwdev::UnloadDevice(d);
  SetWorkerBoxesCancelled(false);

  StopSound();
  // The list is emptied: no later save (the display's loss) may write it.
  m_bProfilesLoaded = false;
  g_ProList.SetCur(nullptr);
  g_ProList.RemoveAll();
  FreeMacroList();
  FreeBulletList();
  RemoveTrayIcon();
  m_imgMain = QImage();
  for (QImage& i : m_imgDev) i = QImage();
  delete m_pNotify;
  m_pNotify = nullptr;
  // The pages' panels: the pad's, the keyboard's, then the mouse's, each in
  // its list order.
  for (int kind : {DEV_PAD, DEV_KEYBOARD, DEV_MOUSE}) {
    for (CDevPanel* p : m_pagePanels[kind]) delete p;
    m_pagePanels[kind].clear();
  }
  m_pPadPic = nullptr;
  m_pLedPadDlg = nullptr;
  m_pKbPic = nullptr;
  m_pLedKbDlg = nullptr;
  m_pMsPic = nullptr;
  m_pDpiDlg = nullptr;
  m_pSysDlg = nullptr;
  m_pLedMsDlg = nullptr;
  m_pRateDlg = nullptr;
  m_pKeyMsDlg = nullptr;
  for (CPngBtn& b : m_btnSection) b.SetUserData(0);
  mwdev::PublishDevices(nullptr, nullptr, nullptr);
  mwdev::DeleteDevice(m_pDevMs);
  mwdev::DeleteDevice(m_pDevKb);
  mwdev::DeleteDevice(m_pDevPad);
  mwdev::DeleteDevice(m_pDevKs);
  if (g_hMainWnd == Self()) g_hMainWnd = nullptr;
  g_pfnLog("DestroyWindow END");
}

// ---- Messages ----

LRESULT CMorvakDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_COMMAND:
      // Buttons act on a click; a double click's notice follows its click.
      return HiWord(wParam) == BN_CLICKED ? OnCommand(wParam, lParam) : 0;
    case WM_TRAYICON_NOTIFY:
      return OnTrayNotify(wParam, lParam);
    case WM_MENU_PICK:
      return OnMenuPick(wParam, lParam);
    case WM_LIST_ITEM_CLICK:
      return OnListItemClick(wParam, lParam);
    case WM_DEVICE_BEHAVIOR:
      return OnDeviceBehavior(wParam, lParam);
    case WM_MONITOR_NOTIFY:
      return OnMonitorNotify(wParam, lParam);
    case WM_KB_HOTKEY:
      return OnKbHotkey(wParam, lParam);
    case WM_PAUSE_PREVIEW:
      PausePreview(static_cast<int>(wParam));
      return 1;
    case WM_KB_KEY_CLICK:
      return OnKbKeyClick(wParam, lParam);
    case WM_KB_KEYS_SELECTED:
      return OnKbKeysSelected(wParam, lParam);
    case WM_KB_PANEL_MODE:
      return OnKbPanelMode(wParam, lParam);
    default:
      return 0;
  }
}

void CMorvakDlg::closeEvent(QCloseEvent* e) {
  // A close from the window manager (its close button, Alt+F4, the taskbar)
  // ends the program as the menu's exit does: what could not be saved is
  // asked about once, and nothing the user changed is lost unasked.
  e->ignore();
  if (!m_bClosed) ExitApp();
}

void CMorvakDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  DestroyMenuEx();
  setFocus();
  windrag::FollowPress(this, e);
}

bool CMorvakDlg::eventFilter(QObject* watched, QEvent* e) {
  // A capture takes every key itself; otherwise the dialog keys are eaten.
  auto* w = qobject_cast<QWidget*>(watched);
  if (w && w->window() == this && !(m_pKeyCapture && m_pKeyCapture->IsActive()) && DialogKeyOf(e)) return true;
  return QWidget::eventFilter(watched, e);
}

void CMorvakDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ClipToWindowShape(p, this);
  if (gVar.Opt.clrMask != 0) p.fillRect(rect(), QColor(255, 255, 255, 200));
  else p.fillRect(rect(), Qt::black);
  if (!m_imgMain.isNull()) p.drawImage(0, 0, m_imgMain);
  if (Exists(m_btnMode[0]) && m_btnMode[0].isVisible()) {
    p.setPen(QColorFromRef(0x969696));
    auto vline = [&](int x, const QRect& r) { p.drawLine(x, r.top(), x, r.bottom()); };
    const QRect r0 = m_btnMode[0].geometry(), r1 = m_btnMode[1].geometry(), r2 = m_btnMode[2].geometry();
    vline(r0.left() - 1, r0);
    vline(r0.right() + 1, r0);
    vline(r1.right() + 1, r1);
    if (m_btnMode[2].isVisible()) vline(r2.right() + 1, r2);
  }
  p.setFont(g_AppFont);
  p.setPen(QColorFromRef(gVar.UiClr.Txt_clr));
  const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS;
  if (Exists(m_btnProfile) && m_btnProfile.isVisible()) {
    const RECT& s = m_lay.rcProfileSel;
    DrawTextDT(p, QStr(g_Text.tc_protitle()), QRect(s.left, s.top - 25, RectWidth(s), 20), fmt);
  }
  DrawTextDT(p, QStr(U16Str(gVar.Opt.szCaption)), QRectFromRECT(m_lay.rcCaption), fmt);
  if (m_DevList.parentWidget() == this && m_DevList.isVisible()) {
    const RECT& l = m_lay.rcDevList;
    DrawTextDT(p, QStr(g_Text.tc_msg(22)), QRect(l.left + 2, l.top - 25, RectWidth(l) - 2, 20), fmt);
  }
  if (m_pPictures) QTimer::singleShot(0, this, [this] { m_pPictures.reset(); });
  // Before the heap returns what start-up freed, so that it returns what the
  // record's write used too.
  if (m_bStartHomesHeld) QTimer::singleShot(0, this, [this] { RecordStartHomes(); });
  // Marks in the log when the window has first been drawn (start-up timing).
  static bool painted = false;
  if (!painted) {
    painted = true;
    g_pfnLog("OnPaint: first");
    startmarks::Mark("paint");
    QTimer::singleShot(0, [] { startheap::End(); });
  }
}

// ---- Tray icon, showing and hiding ----

namespace {

// The tray's menu: options and exit. A menu the tray keeps reads its texts
// again as it opens, so it follows a language chosen since.
QMenu* NewTrayMenu(QObject* context, const std::function<void()>& config, const std::function<void()>& exit) {
  auto* menu = new QMenu();
  QAction* toConfig = menu->addAction(QStr(g_Text.tc_config()), context, config);
  menu->addSeparator();
  QAction* toExit = menu->addAction(QStr(g_Text.tc_exit()), context, exit);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [toConfig, toExit] {
    toConfig->setText(QStr(g_Text.tc_config()));
    toExit->setText(QStr(g_Text.tc_exit()));
  });
  return menu;
}

// The modal windows open over `main`, bottom to top: the top modal window
// and the windows it belongs to, up to `main`.
std::vector<QWidget*> ModalWindowsOver(const QWidget* main) {
  std::vector<QWidget*> over;
  for (QWidget* w = QApplication::activeModalWidget(); w && w != main;
       w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
    if (w->isVisible()) over.insert(over.begin(), w);
  return over;
}

// Brings the shown main window back to the user, with the modal windows open
// over it above it and the top one active. On Wayland the program is told
// neither that its window was minimised nor may it raise it: when the window
// the user should reach is not the active one, or the main window is out of
// sight (a minimised window may stay the active one), the main window is
// unmapped and mapped again, which the compositor shows as a new window, and then
// each modal window is mapped again over the window it belongs to (a
// window mapped anew is put above the others and given the focus), its
// platform window alone so that its dialog runs on.
void BringBack(QWidget* main) {
  const std::vector<QWidget*> over = ModalWindowsOver(main);
  QWidget* top = over.empty() ? main : over.back();
  const bool remap =
      !popupplace::ProgramPlacesWindows() && (!top->isActiveWindow() || windowsight::IsOutOfSight(main));
  if (remap) main->hide();
  windowsight::RestoreForUser(main);
  main->raise();
  for (QWidget* w : over) {
    QWindow* handle = w->windowHandle();
    if (remap && handle) {
      handle->hide();
      handle->show();
    } else if (w->isMinimized()) {
      w->showNormal();
    }
    w->raise();
  }
  top->activateWindow();
}

}  // namespace

void CMorvakDlg::AddTrayIcon() {
  if (m_pTray || !TrayAvailable()) return;
  m_pTray = new QSystemTrayIcon(m_icon, this);
  const QString title = gVar.Opt.pszTitle ? QStr(gVar.Opt.pszTitle) : QString();
  m_pTray->setToolTip(title);
  connect(m_pTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (TrayActivationOpens(r, m_pTray->geometry())) PostMessage(Self(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
    else if (r == QSystemTrayIcon::Context) PostMessage(Self(), WM_TRAYICON_NOTIFY, 0, WM_RBUTTONUP);
  });
  // Where the platform places windows (Wayland) the desktop's tray shows the
  // tray's menu itself: a menu the program opened at the pointer would land
  // wherever the compositor puts it.
  if (!popupplace::ProgramPlacesWindows()) {
    delete m_pTrayMenu;
    m_pTrayMenu = NewTrayMenu(this, [this] { OnConfig(); }, [this] { ExitApp(); });
    m_pTray->setContextMenu(m_pTrayMenu);
  }
  m_pTray->show();
}

void CMorvakDlg::RemoveTrayIcon() {
  if (!m_pTray) return;
  m_pTray->hide();
  delete m_pTray;
  m_pTray = nullptr;
  delete m_pTrayMenu;
  m_pTrayMenu = nullptr;
}

LRESULT CMorvakDlg::OnTrayNotify(WPARAM, LPARAM lParam) {
  if (lParam == WM_LBUTTONDBLCLK) {
    OnConfig();
  } else if (lParam == WM_RBUTTONUP && (!m_pTray || !m_pTray->contextMenu())) {
    delete m_pTrayMenu;
    m_pTrayMenu = NewTrayMenu(this, [this] { OnConfig(); }, [this] { ExitApp(); });
    m_pTrayMenu->popup(QCursor::pos());
  }
  return 1;
}

void CMorvakDlg::PlayProfileSound(bool report) {
  PROFILE* p = GetCurProfile();
  if (!p || !gVar.Opt.PlaySound) return;
  const std::u16string path = U16Str(p->szSound);
  if (path.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_regular_file(ToUtf8(path), ec)) {
    PlaySoundLoop(path);
  } else if (report) {
    MsgBox(Self(), FileFailureMessage(u"tc_sound_open_failed", "Open file failed, %1 (%2).", ToUtf8(path),
                                      NotAFileReason(ToUtf8(path))));
  }
}

void CMorvakDlg::OnConfig() {
  g_pfnLog("OnConfig hWnd=%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Self())));
  if (isVisible()) {
    BringBack(this);
    return;
  }
  EnsureProfilesLoaded();
  PlayProfileSound(true);
  m_bStartVisible = 1;
  showNormal();
  raise();
  activateWindow();
}

void CMorvakDlg::EnsureProfilesLoaded() {
  LoadProfilesOnce();
  if (PROFILE* p = GetCurProfile()) SelectProfileById(p->dwId);
}

void CMorvakDlg::LoadProfilesOnce() {
  // A box the load shows (a damaged pro.dct) runs the event loop, and a
  // second start's wake-up shows the window from inside it: a second load
  // there would add another set of fresh profiles to the first.
  if (m_bProfileLoadBegun) return;
  m_bProfileLoadBegun = true;
  LoadProfileList();
  m_bProfilesLoaded = true;
  // Mouse values of pro.dct this mouse cannot take were changed: told once,
  // the load done.
  std::u16string changed;
  for (const CProList::MsValuesChanged& c : g_ProList.TakeMsValuesChanged())
    changed += (changed.empty() ? u"" : u"\n\n") + MsValuesChangedMessage(c.name, c.changes);
  if (!changed.empty()) MsgBox(Self(), changed);
}

// ---- Profile view ----

void CMorvakDlg::SelectProfileById(DWORD id) {
  PROFILE* p = g_ProList.FindById(id);
  if (!p) return;
  ShowProfileName(U16Str(p->szName));
  m_btnProfile.SetUserData(static_cast<intptr_t>(id));
  g_ProList.SetCur(p);
  InitUiLayout();
}

void CMorvakDlg::InitUiLayout() {
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  g_pfnLog("Init UI Layout for 0x%x", s ? s->Sensor : 0u);
  RefreshProfileView(nullptr);
  LoadMousePanels();
  LoadKbPanels();
  LoadPadPanels();
}

void CMorvakDlg::LoadPagePanels(int kind) {
  for (CDevPanel* p : PagePanels(kind)) p->LoadFromProfile(nullptr);
}

void CMorvakDlg::SavePagePanels(int kind) {
  for (CDevPanel* p : PagePanels(kind)) p->SaveToProfile(nullptr);
}

void CMorvakDlg::LoadMousePanels() { LoadPagePanels(DEV_MOUSE); }
void CMorvakDlg::LoadKbPanels() { LoadPagePanels(DEV_KEYBOARD); }
void CMorvakDlg::LoadPadPanels() { LoadPagePanels(DEV_PAD); }

void CMorvakDlg::RefreshProfileView(PROFILE* profile) {
  PROFILE* p = profile ? profile : GetCurProfile();
  if (!p) return;
  DWORD layer = 0;
  std::memcpy(&layer, p->Kb.abyData, sizeof layer);
  ShowKbKeyMarks(static_cast<int>(layer));
  for (CPngBtn& b : m_btnMode) b.SetChecked(FALSE);
  const DWORD mode = p->Ms.nMode;
  if (mode < 3 && Exists(m_btnMode[mode])) m_btnMode[mode].SetChecked(TRUE);
  if (MsFwHasGun()) {
    if (gVar.Ms.ShowUsbRateForPUBG[0] != 0 && mode == 1) {
      if (m_pRateDlg) m_pRateDlg->SetList(1);
    } else {
      if (m_pRateDlg) m_pRateDlg->SetList(0);
      gVar.Ms.ShowUsbRate = mode == 0 ? 1 : 0;
      ReopenSection();
    }
  }
}

void CMorvakDlg::ShowKbKeyMarks(int layer) {
  PROFILE* p = GetCurProfile();
  if (!p || !m_pKbPic) return;
  (void)layer;  // the keyboard has one layer, 0
  const int n = std::clamp(gVar.Kb.KeyNum, 0, KB_PROFILE_KEYS);
  for (int i = 0; i < n; ++i) {
    const KeyInfo k = GetKbProfileKey(p, i);
    m_pKbPic->SetKeyState(i, IsKbKeyDefault(k, g_defKEY[i]) ? 0 : 1);
  }
  // The per-key colours are the keyboard lighting panel's: it loads them
  // with the profile.
}

void CMorvakDlg::PausePreview(int pause) {
  int kind = 0;
  GetSelectedDevice(&kind);
  for (CDevPanel* p : PagePanels(kind)) p->PausePreview(pause);
}

void CMorvakDlg::ReskinMainWindow() {
  QImage img = LoadSkinImage("main_nr.png");
  if (img.width() > 0) {
    m_imgMain = img;
    auto cut = [&](CPngBtn& b) {
      if (!Exists(b)) return;
      const QRect g = b.geometry();
      b.SetImages(g.x(), g.y(), g.width(), g.height(), &m_imgMain, &m_imgMain, &m_imgMain, nullptr);
    };
    cut(m_btnLink[0]);
    cut(m_btnOptions);
    CPngBtn* sections[SECTION_COUNT];
    int n = 0;
    while (n < SECTION_COUNT && Exists(m_btnSection[n])) {
      sections[n] = &m_btnSection[n];
      ++n;
    }
    SetButtonArrayImages(sections, n, this, &m_imgMain, "header_nr.png", "header_nr.png", "header_ov.png");
    CPngBtn* rr[2] = {&m_btnReset, &m_btnApply};
    SetButtonArrayImages(rr, 2, this, &m_imgMain, "button3_nr.png", "button3_ov.png", "button3_nr.png");
    CPngBtn* sel[1] = {&m_btnProfile};
    SetButtonArrayImages(sel, 1, this, &m_imgMain, "combo_nr.png", "combo_ov.png", "combo_nr.png");
    CPngBtn* add[1] = {&m_btnAdd};
    SetButtonArrayImages(add, 1, this, &m_imgMain, "add_nr.png", "add_ov.png", "add_nr.png");
    CPngBtn* del[1] = {&m_btnDel};
    SetButtonArrayImages(del, 1, this, &m_imgMain, "del_nr.png", "del_ov.png", "del_nr.png");
    CPngBtn* menu[1] = {&m_btnProMenu};
    SetButtonArrayImages(menu, 1, this, &m_imgMain, "dot_nr.png", "dot_ov.png", "dot_nr.png");
    CPngBtn* mac[1] = {&m_btnMacro};
    SetButtonArrayImages(mac, 1, this, &m_imgMain, "btn_nr.png", "btn_ov.png", "btn_nr.png");
    if (m_DevList.parentWidget() == this) {
      const QRect c = m_DevList.geometry();
      m_DevList.SetBackImage(&m_imgMain, &c);
    }
  }
  for (int kind : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD})
    for (CDevPanel* p : PagePanels(kind)) p->UpdateSkin();
  SetMenuSkinPaths();
  update();
}

void CMorvakDlg::RetextMainWindow() {
  // A button made with a caption takes the new one, and its tooltip too.
  auto retext = [](CPngBtn& b, const std::u16string& text) {
    b.SetText(text);
    if (gVar.Opt.BtnTips) b.SetTooltip(text.c_str(), TRUE);
  };
  retext(m_btnApply, g_Text.tc_apply());
  retext(m_btnMacro, g_Text.tc_macro());
  retext(m_btnBullet, g_Text.tc_bullet(4));
  for (int i = 0; i < 3; ++i) retext(m_btnMode[i], ModeButtonText(i));
  retext(m_btnReset, g_Text.tc_restore());
  m_btnOptions.SetText(g_Text.tc_ms(16), 1);
  for (int i = 0; i < SECTION_COUNT; ++i) m_btnSection[i].SetText(g_Text.tc_ms(2 + i), 10);
  std::u16string cap = g_Text.tc_version() + u" " + U16Str(gVar.Opt.Ver);
  if (cap.size() > 49) cap.resize(49);
  U16Copy(gVar.Opt.szCaption, cap);
  auto itemText = [&](DWORD data, const std::u16string& text) {
    if (m_DevList.parentWidget() != this) return;
    for (HTREEITEM h = m_DevList.GetRootItem(); h; h = m_DevList.GetNextSiblingItem(h)) {
      TREE_ITEM_INFO* info = m_DevList.GetItemInfo(h);
      if (info && info->dwData == data) m_DevList.SetItemText(h, text);
    }
  };
  for (int kind : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD})
    for (CDevPanel* p : PagePanels(kind)) p->UpdateTexts();
  if (m_pDevMs) itemText(DEV_MOUSE, g_Text.tc_msg(24));
  if (m_pDevKb) itemText(DEV_KEYBOARD, g_Text.tc_msg(25));
  if (m_pDevPad) itemText(DEV_PAD, g_Text.tc_msg(1));
  update();
}

#include "ui/main/morvakapp.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/appcfg.h"
#include "core/config/langskin.h"
#include "core/keys/defkeys.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "core/store/keepfile.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/desknotes.h"
#include "platform/msgbox.h"
#include "platform/qt/desknotesdbus.h"
#include "platform/qt/msgwindow.h"
#include "platform/qt/qtthreads.h"
#include "platform/qt/termsignal.h"
#include "platform/qt/wakeserver.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/menuex.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/qtlang.h"
#include "ui/main/sound.h"
#include "ui/main/startheap.h"
#include "ui/main/startmarks.h"

namespace {
std::u16string g_strTitleText;  // storage behind gVar.Opt.pszTitle when the title comes from the texts

// Why start-up cannot go on (a file it cannot do without: which file, in
// which folder), also on standard error for a start from a terminal.
// The box is shown before the program's font is made: it writes in the
// fallback font, as the program would without its own font file, never in
// an unset one too small to read.
void ReportAtStart(const std::string& text, const char* caption, UINT type) {
  std::fprintf(stderr, "morvak: %s\n", text.c_str());
  g_pfnLog("%s", text.c_str());
  CreateFallbackFont();
  SysMessageBox(nullptr, text, caption, type);
}
void ReportStartFailure(const std::string& text) { ReportAtStart(text, "Error", MB_OK | MB_ICONERROR); }

// What is wrong with cfg.ini, as the message says it; null when nothing is.
const char* CfgIniProblem(const std::string& path) {
  switch (ini::CheckFile(path)) {
    case ini::FileCheck::Ok: return nullptr;
    case ini::FileCheck::Missing: return "is missing from";
    case ini::FileCheck::TooLarge: return "is longer than 1 MiB in";
    case ini::FileCheck::Blank: return "is empty in";
  }
  return nullptr;
}
}

namespace {
// A lock file this user may not write and that no program holds: safe to
// remove, which the message advises.
void ReportLockNotOwned(const std::string& path) {
  ReportStartFailure(MessageText(u"tc_instance_lock_owner",
                                 "The program cannot start: this user account may not write its lock file, and no "
                                 "program holds that file. Remove that file, then start the program again.") +
                     "\n\n" + VisibleName(path));
}

// A program holds the data folder's lock, and its window could not be
// reached (no socket where it runs, as on a network share; or it is still
// starting): the second start says that one runs, and ends.
void ReportAlreadyRunning(const std::string& path) {
  ReportAtStart(MessageText(u"tc_instance_running",
                            "The program already runs with this data folder, on this computer or on another one "
                            "that shares the folder, and its window cannot be reached from here. Use the program "
                            "that runs, or end it before you start the program again.") +
                    "\n\n" + VisibleName(path),
                "Information", MB_OK | MB_ICONINFORMATION);
}
}  // namespace

std::u16string GetMutexName() {
  std::u16string name = GetUiTextByKey("tc_mutex");
  return name.empty() ? std::u16string(u"MUTEX_SELVANX7163") : name;
}

CMorvakApp::CMorvakApp() = default;
CMorvakApp::~CMorvakApp() = default;

BOOL CMorvakApp::InitInstance() {
  m_bStarted = FALSE;

  g_szModuleDir = folders::ModuleDir();
  if (g_szModuleDir.empty()) return FALSE;

  if (const char* problem = CfgIniProblem(CfgIniPath())) {
    ReportStartFailure(StrFormat("The configuration file cfg.ini %s the program folder %s. The program cannot "
                                 "start without it.",
                                 problem, g_szModuleDir.c_str()));
    return FALSE;
  }
  if (!LoadConfiguration()) {
    CreateFallbackFont();
    SysMessageBox(nullptr, "     Data Init failed.     ", "Error", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  if (!CreateAppDataFolder()) {
    ReportStartFailure(
        "The program cannot find the home folder of this account (HOME is not set to a full path and the system's "
        "user database names none), so it has no place to keep its files.");
    return FALSE;
  }
  LoadDefaultKeys();
  LoadSkinAndLangList();
  // Qt's own dialogs and buttons speak the chosen language from the first
  // box on.
  qtlang::UseChosenLanguage();

  std::string textPath;
  if (gVar.Lang.LangNum >= 1 && gVar.Lang.LangIndex >= 0 && gVar.Lang.LangIndex < 10) {
    std::string folder = folders::ToNativeSeparators(U8Str(gVar.Lang.List[gVar.Lang.LangIndex].folder));
    textPath = g_szModuleDir + "Text/" + folder + "/text.xml";
  } else {
    textPath = g_szModuleDir + "text.xml";
  }
  if (!folders::PathExists(textPath)) {
    const size_t slash = textPath.rfind('/');
    ReportStartFailure(StrFormat("The text file %s of the chosen language is missing from the folder %s. The "
                                 "program cannot start without it.",
                                 textPath.substr(slash + 1).c_str(), textPath.substr(0, slash + 1).c_str()));
    return FALSE;
  }
  LoadUiTexts(textPath);

  if (gVar.Opt.Title[0] != 0) {
    gVar.Opt.pszTitle = gVar.Opt.Title;
  } else {
    g_strTitleText = GetUiTextByKey("tc_title");
    gVar.Opt.pszTitle = g_strTitleText.c_str();
  }

  time_t now = time(nullptr);
  tm lt{};
  localtime_r(&now, &lt);
  g_pfnLog("%s", std::string(50, '-').c_str());
  g_pfnLog("Launch %04d-%d-%d:%dH, Ver=%s, Title=%s", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
           U8Str(gVar.Opt.Ver).c_str(), ToUtf8(gVar.Opt.pszTitle).c_str());

  U16Copy(gVar.Opt.szCaption, GetUiTextByKey("tc_version") + u" " + U16Str(gVar.Opt.Ver));

  LoadMenuExDll();
  startmarks::Mark("texts");
  // DPI awareness: Qt scales by itself, nothing to declare.

  // The lock lives in the data folder: every start on that folder meets it,
  // whatever its environment says of runtime folders.
  const std::string lockName = instance::SanitizeName(GetMutexName());
  switch (m_hMutex.Acquire(g_szAppDataDir, lockName)) {
    case instance::LockResult::Taken:
      break;
    case instance::LockResult::HeldByOther: {
      m_bAlreadyRunning = true;
      instance::WakeRequest wake;
      wake.msg = WM_TRAYICON_NOTIFY;
      wake.lParam = WM_LBUTTONDBLCLK;
      wake.title = gVar.Opt.pszTitle;
      wake.token = m_strActivationToken;
      uintptr_t found = instance::SendWakeUp(m_hMutex.SocketPath(), wake);
      g_pfnLog("ALREADY_EXISTS, hWnd=%lx", (unsigned long)found);
      // Held whatever owner the file shows: a program runs on this folder.
      if (!found) ReportAlreadyRunning(m_hMutex.FailedPath());
      return FALSE;
    }
    case instance::LockResult::Failed:
      // Without the lock a second start could run beside this one and
      // overwrite its profiles: the program does not start.
      ReportStartFailure(MessageText(u"tc_instance_lock", "The program cannot start: it cannot lock its data "
                                                          "folder against a second start of the program.") +
                         "\n\n" + VisibleName(m_hMutex.Path()) + ": " + FileErrorReason(m_hMutex.Error()));
      return FALSE;
    case instance::LockResult::NotOwned:
      // A lock file this user may not write, which no program holds, says
      // nothing of this user's instance; the program neither runs without
      // its lock nor ends without a word.
      ReportLockNotOwned(m_hMutex.FailedPath());
      return FALSE;
  }
  // What the last end could note only in the lock file's room (a full
  // disk) is told with the note of kept files; this run's end notes there
  // too when it must.
  CarryNoteOfLastEnd(m_hMutex.LastEndNote());
  SetNoteFallback([this](const std::string& note) { return m_hMutex.WriteEndNote(note); });
  // Only the instance that holds the lock may clear what an earlier run left
  // half-written; a second instance could take a running one's file. Without
  // [OPT] appdir the data folder is the shared one, not the program's own.
  if (int n = gVar.Opt.appdir[0] != 0 ? SettleSaveLeftovers(g_szAppDataDir) : 0)
    g_pfnLog("Removed %d temporary files left by an earlier run in %s", n, g_szAppDataDir.c_str());
  m_pWake = std::make_unique<CWakeServer>();
  if (!m_pWake->Listen(m_hMutex.SocketPath()))
    g_pfnLog("InitInstance: wake-up socket %s not available", m_hMutex.SocketPath().c_str());
  // Notes the desktop shows for the program: the notification with no
  // window of the program in sight (Wayland). The bus is reached at the
  // first note only, on the sender's own thread.
  m_pDeskNotes = std::make_unique<CDBusDeskNotes>();
  SetDeskNotes(m_pDeskNotes.get());

  if (!LoadAppFont()) CreateFallbackFont();
  QApplication::setFont(g_AppFont);
  startmarks::Mark("fonts");

  m_bStarted = TRUE;

  {
    CMorvakDlg dlg;
    dlg.DoModal();
    m_bEndSaveFailed = dlg.EndSaveFailed();
  }
  return FALSE;
}

int CMorvakApp::ExitInstance() {
  ShutdownSound();
  if (m_pWake) m_pWake->Close();
  m_pWake.reset();
  SetDeskNotes(nullptr);
  m_pDeskNotes.reset();
  SetNoteFallback(nullptr);
  m_hMutex.Release();
  CloseLog();
  if (m_bStarted) UnloadAppFont();
  g_pfnLog("Driver exit");
  return 0;
}

namespace {
// On X11, Qt hands the window's pictures to the X server through shared
// memory, and before each paint over a part it handed over last waits for
// the server to have read it: a round trip, with the thread switches it
// brings, for every frame of a lighting preview, which repaints the same
// part up to 100 times a second. Sent over the connection instead, a frame
// costs the program about a fifth less. A value the user set is kept.
void SendWindowPicturesOverTheConnection() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

// The program from its start to the application object's end; its exit
// status.
int RunApplication(int argc, char** argv) {
  startmarks::Mark("main");
  startheap::Begin();
  // The launcher's activation token, read before Qt, which may take it for
  // a window of its own.
  const std::string launchToken = instance::ActivationTokenFromEnvironment();
  SendWindowPicturesOverTheConnection();
  QApplication app(argc, argv);
  qtthreads::NamePool();
  startmarks::Mark("qt");
  app.setQuitOnLastWindowClosed(false);  // the application object decides when the program ends
  InstallQtPlatform();
  // Every message comes in the program's own box once its skin is there.
  InstallOwnMessageBox();
  // The walks of the macro folders and the writes among them stop between
  // files once a signal arrived, also before the event loop hands it over.
  SetMacroWalkStop([] { return EndSignalArrived() || ProgramEnding(); });
  // SIGTERM, SIGHUP, SIGINT and the session manager's end: saved (the
  // profiles once they have loaded, if a box of the start-up is open), then
  // every event loop (open dialogs and message boxes included) ends, with
  // status 0. A signal may come with nobody there to answer a box: from
  // then on no box is shown, a save that fails is logged and makes the
  // status 1, and further signals change nothing.
  InstallTermHandler([](const char* cause) {
    static bool signalled = false;
    if (signalled) {
      g_pfnLog("%s: already ending", cause);
      return;
    }
    g_pfnLog("%s", cause);
    const bool signal = std::strcmp(cause, "session end") != 0;
    if (signal) {
      signalled = true;
      SuppressBoxesToLog();
    }
    if (CMorvakDlg* dlg = MainDlg()) dlg->EndProgram(signal);
    QCoreApplication::exit(0);
  });
  // The display gone: Qt ends the program at once, and what is only in
  // memory is saved first, as a signal saves it.
  InstallDisplayLossHandler([] {
    g_pfnLog("Display lost: saving");
    SuppressBoxesToLog();
    if (CMorvakDlg* dlg = MainDlg()) dlg->SaveUnattended();
  });
  CMorvakApp theApp;
  theApp.m_strActivationToken = launchToken;
  theApp.InitInstance();
  const bool failed = !theApp.m_bStarted && !theApp.m_bAlreadyRunning;
  const int status = theApp.ExitInstance();
  // A start-up that could not run (no configuration, no texts) is a failure,
  // and so is an end by a signal whose save failed.
  return failed || theApp.m_bEndSaveFailed ? 1 : status;
}
}  // namespace

int RunMorvakApp(int argc, char** argv) {
  const int status = RunApplication(argc, argv);
  // The threads Qt ended with the application object may still be on their
  // way out, which is where Qt frees what it keeps for them.
  qtthreads::WaitUntilGone(std::chrono::seconds(5));
  return status;
}

// A program folder for the main window in the test program: the demo
// configuration with only the mouse, the default skin, the English texts,
// the simulator as the device library with a simulated mouse, a user data
// folder of its own, posted messages through the Qt event loop and recorded
// system message boxes.
#pragma once
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/appcfg.h"
#include "core/config/langskin.h"
#include "core/config/sensor.h"
#include "core/device/mouse/dev7163.h"
#include "core/keys/defkeys.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "hidlane/hidlane_api.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"
#include "platform/qt/msgwindow.h"
#include "support/cfgtext.h"
#include "support/globals.h"
#include "support/logcapture.h"
#include "support/recordingbox.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/common/msgdlg.h"
#include "ui/main/morvakdlg.h"
#include "ui/support/windowwait.h"

namespace mwtest {

using testlog::CaptureLog;
using testlog::ClearLog;
using testlog::Logged;

// Runs the events pending now: posted messages and those they post in turn,
// without waiting for anything more. What comes later (a worker's result, a
// timer's tick, the window system's answer) is waited for with PumpUntil.
inline void Pump() { testsupport::RunPendingEvents(); }

// Makes the main window in `dlg` (there while it starts, for watchers of the
// boxes the start-up shows) and starts it as the program does. A window the
// start-up showed is waited for until the window system shows it: a preview
// picture takes its record and runs only then, and a loaded machine answers
// late.
inline void OpenMainWindow(std::unique_ptr<CMorvakDlg>& dlg) {
  dlg = std::make_unique<CMorvakDlg>();
  dlg->OnInitDialog();
  if (dlg->isVisible()) {
    EXPECT_TRUE(testsupport::WaitExposed(dlg.get())) << "the main window on the screen";
  }
  Pump();
}

// Picks the page's device in the main window's device list, as a click does,
// and runs the events that follow.
inline void PickDevicePage(CMorvakDlg& dlg, int kind) {
  CTreeCtrlEx& list = dlg.DevList();
  for (HTREEITEM h = list.GetRootItem(); h; h = list.GetNextSiblingItem(h)) {
    TREE_ITEM_INFO* info = list.GetItemInfo(h);
    if (info && info->dwData == static_cast<DWORD>(kind)) {
      list.SelectItem(h);
      dlg.OnListItemClick(IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(h));
    }
  }
  Pump();
}

// Runs the event loop until `done` holds; fails, naming `what`, after a
// deadline of seconds (`ms`, never less than testsupport::kWaitDeadline).
inline ::testing::AssertionResult PumpUntil(const std::function<bool()>& done, int ms = 0,
                                            std::string_view what = "the awaited state came") {
  return testsupport::WaitUntil(done, what, std::max(std::chrono::milliseconds(ms), testsupport::kWaitDeadline));
}

// The message dialog that opens next: `act` runs on it once it is shown
// (within `ms`). The texts of every dialog seen are kept.
class CMsgDlgWatch {
 public:
  using Act = std::function<void(CMsgDlg*)>;
  void Next(Act act) {
    m_acts.push_back(std::move(act));
    Watch();
  }
  // What is done with a box that shows while no act is queued for it; without
  // this such a box waits for an answer that never comes and holds the test.
  void Otherwise(Act act) {
    m_otherwise = std::move(act);
    Watch();
  }
  // The texts of the boxes seen, and for each whether it showed the error
  // picture. What the program queued to tell once its command was done is
  // told first (its box seen and answered here), as the event loop would.
  const std::vector<std::u16string>& Texts() {
    TellQueuedNotices();
    return m_texts;
  }
  const std::vector<bool>& Errors() {
    TellQueuedNotices();
    return m_errors;
  }
  // Forgets the boxes seen so far.
  void Clear() {
    TellQueuedNotices();
    m_texts.clear();
    m_errors.clear();
  }
  ~CMsgDlgWatch() { m_timer.stop(); }

 private:
  void Poll() {
    HWND h = msghub::FindWindow(MSG_WINDOW_TITLE);
    auto* dlg = dynamic_cast<CMsgDlg*>(WidgetOf(h));
    if (!dlg || !dlg->isVisible() || h == m_last) return;
    m_last = h;
    m_texts.push_back(dlg->m_strText);
    m_errors.push_back(dlg->m_bError);
    if (m_acts.empty()) {
      if (m_otherwise) m_otherwise(dlg);
      return;
    }
    Act a = std::move(m_acts.front());
    m_acts.erase(m_acts.begin());
    a(dlg);
  }
  void Watch() {
    if (m_timer.isActive()) return;
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(10);
  }
  std::vector<std::u16string> m_texts;
  std::vector<bool> m_errors;
  QTimer m_timer;
  std::vector<Act> m_acts;
  Act m_otherwise;
  HWND m_last = nullptr;  // dialogs live on the stack: told apart by handle
};

// Runs `act` on the next modal window of type T once it shows.
template <typename T>
void OnNextModal(std::function<void(T*)> act, QTimer& timer) {
  QObject::connect(&timer, &QTimer::timeout, [&timer, act] {
    // Any visible window of that type: the active modal widget can lag behind
    // a dialog that has just started its own loop.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* w = dynamic_cast<T*>(top);
      if (!w || !w->isVisible()) continue;
      timer.stop();
      timer.disconnect();
      act(w);
      return;
    }
  });
  timer.start(10);
}

// Types `path` into the next file dialog's name box and accepts it, as a user
// does, again at each tick until the dialog has closed: the dialog may still
// be loading its folder, and selectFile leaves a name box that has the focus
// untouched. `startedIn` (when given) receives the folder the dialog showed
// when it opened.
inline void OnNextFileDialog(const std::string& path, QTimer& timer, QString* startedIn = nullptr) {
  if (startedIn) startedIn->clear();
  QObject::connect(&timer, &QTimer::timeout, [&timer, path, startedIn] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* fd = qobject_cast<QFileDialog*>(top);
      if (!fd || !fd->isVisible()) continue;
      if (startedIn && startedIn->isEmpty()) *startedIn = fd->directory().absolutePath();
      auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) return;
      name->setText(QString::fromStdString(path));
      static_cast<QDialog*>(fd)->accept();
      if (!fd->isVisible()) {
        timer.stop();
        timer.disconnect();
      }
      return;
    }
  });
  timer.start(10);
}

// Clicks a dialog's button as the user does.
inline void Click(CPngBtn& b) { b.click(); }

class MainWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Ok()) << sim.error;
    testsupport::ResetGlobalState();
    g_pfnLog = CaptureLog;
    InstallQtPlatform();
    SetMessageBoxImpl(&boxes);
    ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/sim/libhidlane_sim.so", prog.file("libhidlane.so").c_str()), 0);
    ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/skins", prog.file("skins").c_str()), 0);
    setenv("MORVAK_DATA_HOME", data.path().c_str(), 1);
    sim.SimReset();
    sim.SimClearTranscript();
    ASSERT_EQ(sim.SimAddDevice("mouse", "mouse", 0x258A, 0x0028, ""), 1);
  }
  void TearDown() override {
    sim.SimReset();
    testsupport::ResetGlobalState();
    unsetenv("MORVAK_DATA_HOME");
  }

  // The demo configuration with only the mouse, and `extra` [OPT] lines.
  void Configure(const std::string& extra = "") {
    LoadConfig(testsupport::WithSectionLines(testsupport::BundledCfgWithOnly("MsFw"), "OPT", extra));
  }

  // `cfg` as the program folder's cfg.ini, loaded as the program starts.
  void LoadConfig(const std::string& cfg) {
    prog.write("cfg.ini", cfg);
    g_szModuleDir = prog.dir();
    ASSERT_TRUE(LoadConfiguration());
    CreateAppDataFolder();
    LoadDefaultKeys();
    LoadSkinAndLangList();
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
    gVar.Opt.pszTitle = gVar.Opt.Title;
    g_pfnLog = CaptureLog;
  }

  std::string AppData(const std::string& name) const { return g_szAppDataDir + name; }

  SimApi& sim = Sim();
  TempDir prog, data;
  CRecordingMessageBox boxes;
};

}  // namespace mwtest

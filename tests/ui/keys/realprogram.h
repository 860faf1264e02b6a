// The real program driven by real input, for what only the whole program
// shows: it runs from a program folder of its own (the simulator as its
// device library) on an X server of the test's own with a window manager.
// The test program first builds the same main window on the same
// configuration, in the program's own font, to measure where things lie.
#pragma once
#include <QGuiApplication>
#include <QRect>
#include <QSize>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/store/macrofile.h"
#include "core/store/store_fixture.h"
#include "support/cfgtext.h"
#include "support/childprocess.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/controls/appfont.h"
#include "ui/keys/keyfixture.h"
#include "ui/support/xscreen.h"

namespace keytest {

// A guard against a hang, not a measure: a sanitizer build on a loaded
// machine takes many times what it takes alone.
inline constexpr std::chrono::seconds kRealProgramDeadline{90};

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

class RealProgramTest : public KeyPanelTest {
 protected:
  void SetUp() override {
    KeyPanelTest::SetUp();
    if (!QGuiApplication::platformName().startsWith("xcb")) GTEST_SKIP() << "runs on an X server";
  }

  void TearDown() override {
    UnloadAppFont();
    KeyPanelTest::TearDown();
  }

  // `file`.mcf in `folder`, holding the macro `id` under the name `stored`
  // (a file the user renamed keeps the name it was saved with).
  static void PutMacroFile(const std::string& folder, const char16_t* file, const char16_t* stored, DWORD id) {
    const ST_MACRO m = MakeMacro(stored, id);
    BYTE image[MACRO_RECORD_SIZE];
    EncodeMacroFile(&m, image);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(MyWriteFile(MacroFilePath(folder, file, ".mcf"), image, sizeof image), 1);
  }

  // The demo mouse with `options` in the test program, drawn in the
  // program's own font; `before` runs where Start runs it.
  void StartToMeasure(const std::string& options, const std::function<void()>& before) {
    Start(options, [&] {
      if (before) before();
      std::filesystem::copy_file(MORVAK_BINARY_DIR "/bin/appfont.ttf", prog.file("appfont.ttf"));
      ASSERT_TRUE(LoadAppFont());
    });
  }

  // A program folder for the real program: the test program's, whose
  // cfg.ini the measuring start wrote, with the simulator's devices.
  void MakeProgramFolder(const TempDir& folder) {
    std::filesystem::copy(MORVAK_BINARY_DIR "/bin", folder.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(folder.file("libhidlane.so"));
    std::filesystem::copy_file(MORVAK_BINARY_DIR "/sim/libhidlane_sim.so", folder.file("libhidlane.so"));
    std::filesystem::copy_file(MORVAK_SOURCE_DIR "/lib/hidlane/sim/simdevices.ini", folder.file("simdevices.ini"),
                               std::filesystem::copy_options::overwrite_existing);
    folder.write("cfg.ini", testsupport::WithIniValue(prog.read("cfg.ini"), "Debug", "2"));
  }
};

// One run of the real program on an X server of its own, with a desktop
// folder (where it writes its log), a home and a runtime folder of its own.
// A program still running when the run goes (a step that failed) is killed.
struct RealProgramRun {
  TempDir desk, home, run;
  testsupport::XScreen x;
  pid_t pid = -1;

  RealProgramRun() = default;
  RealProgramRun(const RealProgramRun&) = delete;
  RealProgramRun& operator=(const RealProgramRun&) = delete;
  ~RealProgramRun() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  // Starts the X server, then the program of `folder` on it; `env` goes
  // after the run's own variables and wins over them.
  ::testing::AssertionResult Start(const TempDir& folder, const std::vector<std::string>& env = {}) {
    if (!x.Start(desk.path())) return ::testing::AssertionFailure() << "no X server with a window manager";
    testsupport::ChildProgram program;
    program.args = {folder.file("morvak")};
    program.env = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Name(), "MORVAK_DESKTOP_DIR=" + desk.path(),
                   "MORVAK_DATA_HOME=" + home.path(), "HOME=" + home.path(), "XDG_RUNTIME_DIR=" + run.path()};
    program.env.insert(program.env.end(), env.begin(), env.end());
    program.stderrFile = desk.file("err.txt");
    pid = testsupport::StartChild(program);
    if (pid <= 0) return ::testing::AssertionFailure() << "the program did not start";
    return ::testing::AssertionSuccess();
  }

  // Waits for the program to end (killed after the deadline): its exit
  // status as testsupport::WaitExit tells it.
  int WaitEnd() {
    const int status = testsupport::WaitExit(pid, kRealProgramDeadline);
    pid = -1;
    return status;
  }

  // Waits until the program says in its log that it shows its main window
  // and the X server shows a window of `size`; where it shows it.
  std::optional<QRect> WaitMainWindow(QSize size) {
    std::optional<QRect> main;
    if (!testsupport::WaitUntil([&] { return Log().find("OnConfig") != std::string::npos; },
                                "the program shows its window", kRealProgramDeadline)) {
      ADD_FAILURE() << "the program did not show its window\n" << Errors();
      return std::nullopt;
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return (main = x.ClientOfSize(size)).has_value(); },
                                       "the main window shows", kRealProgramDeadline))
        << LogTail();
    return main;
  }

  std::string Log() const { return ReadAll(desk.file("Log.txt")); }
  // The end of the log, for a failure's message.
  std::string LogTail() const {
    const std::string all = Log();
    return all.substr(all.size() - std::min<size_t>(all.size(), 3000));
  }
  std::string Errors() const { return ReadAll(desk.file("err.txt")); }
};

}  // namespace keytest

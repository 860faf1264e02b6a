// Start-up and shut-down of the real program: a copy of the executable runs in
// a temporary program folder, with its desktop, data and runtime folders
// redirected, on the offscreen platform (on the X server where a test needs it).
#include <QImage>
#include <QString>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/exchange/bkm.h"
#include "core/keys/keycfg.h"
#include "core/keys/mousekeys.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/macrorules.h"
#include "core/store/prolist.h"
#include "fakesession.h"
#include "platform/instance.h"
#include "support/cfgtext.h"
#include "support/childprocess.h"
#include "support/filekinds.h"
#include "support/fusemount.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/support/sessionbus.h"
#include "ui/support/xembedtray.h"
#include "ui/support/xinput.h"
#include "ui/support/xscreen.h"

namespace {

using namespace std::chrono_literals;

// How long the program may take to reach a point or to end: a guard against a
// hang, not a measure. A sanitizer build on a machine loaded many times over
// its cores takes several times what it takes alone (6 s for some tests).
constexpr std::chrono::seconds kDeadline = 90s;

// A pro.dct of profiles with these names, identifiers 1, 2, 3 ...
std::string ProDct(const std::vector<std::u16string>& names) {
  std::string bytes(PRO_DCT_SIZE, '\0');
  for (size_t i = 0; i < names.size(); ++i) {
    PROFILE p{};
    p.dwMagic = PROFILE_MAGIC;
    p.dwId = DWORD(i + 1);
    U16Copy(p.szName, names[i]);
    std::memcpy(bytes.data() + i * PROFILE_SIZE, &p, PROFILE_SIZE);
  }
  return bytes;
}

// The names of the profiles in a pro.dct, in file order.
std::vector<std::u16string> ProfileNames(const std::string& bytes) {
  std::vector<std::u16string> names;
  for (size_t at = 0; at + PROFILE_SIZE <= bytes.size(); at += PROFILE_SIZE) {
    PROFILE p;
    std::memcpy(&p, bytes.data() + at, PROFILE_SIZE);
    if (IsProfileInUse(p)) names.push_back(U16Str(p.szName));
  }
  return names;
}

std::vector<std::u16string> NumberedNames(const char16_t* stem, int count) {
  std::vector<std::u16string> v;
  for (int i = 1; i <= count; ++i) v.push_back(stem + FromUtf8(std::to_string(i)));
  return v;
}

// A display server of the test's own, which the test can take away as a
// crash or a logout does: Xvfb on a free display, or a headless weston on a
// socket in a runtime folder. Its standard output and error are dropped.
class PrivateDisplay {
 public:
  ~PrivateDisplay() { Kill(); }
  // The variables a client needs to reach it; empty when it did not start.
  // The server's output goes to a file in `logDir`.
  std::vector<std::string> StartXvfb(const std::string& logDir) {
    m_x = std::make_unique<testsupport::XScreen>();
    if (!m_x->Start(logDir, false)) return {};
    return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + m_x->Name()};
  }
  std::vector<std::string> StartWeston(const std::string& runtimeDir) {
    const std::string socket = "wayland-display-loss";
    testsupport::ChildProgram weston;
    weston.args = {"weston", "--backend=headless-backend.so", "--use-pixman", "--width=1280", "--height=1024",
                   "--socket=" + socket, "--no-config", "--idle-time=0"};
    weston.env = {"XDG_RUNTIME_DIR=" + runtimeDir};
    if (const char* home = std::getenv("HOME")) weston.env.push_back(std::string("HOME=") + home);
    weston.stdoutFile = weston.stderrFile = "/dev/null";
    m_pid = testsupport::StartChild(weston);
    if (!testsupport::WaitUntil([&] { return std::filesystem::exists(runtimeDir + "/" + socket); },
                                "weston's socket", kDeadline))
      return {};
    return {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + socket};
  }
  // Ends the server at once, as a crash does.
  void Kill() {
    if (m_x) m_x->Kill();
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  std::unique_ptr<testsupport::XScreen> m_x;
};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // A whole program folder: executable, libraries, skins and texts; each test writes its own cfg.ini.
    std::filesystem::copy(MORVAK_BINARY_DIR "/bin", prog.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(prog.file("cfg.ini"));
  }
  // No device is configured; Suwnd keeps the window up without one. The
  // window needs its background image.
  void WriteCfg(int debug) {
    prog.write("cfg.ini", "[OPT]\nDebug=" + std::to_string(debug) +
                              "\nTitle=Startup Test\nVer=9.9\nappdir=MorvakTest\nMacProtocol=1\nSuwnd=1\n");
    // Without a language list the texts come from the program folder; these
    // leave the instance name at its default.
    prog.write("text.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts><config>\n"
                           "<tc_msg13>No device</tc_msg13>\n</config></texts>\n");
    std::filesystem::create_directories(prog.file("skins"));
    QImage back(400, 300, QImage::Format_ARGB32);
    back.fill(QColor(20, 20, 24));
    ASSERT_TRUE(back.save(QString::fromStdString(prog.file("skins/main_nr.png"))));
  }
  // Starts the program; the variables of `extraEnv` come first and win, those
  // named in `unsetEnv` are left out. SIGHUP, SIGINT and SIGTERM reach it
  // with their default actions, but for those of `ignoredSignals`, which it
  // is started to ignore.
  pid_t Start(const std::string& stderrFile) {
    testsupport::ChildProgram program;
    program.args = wrapper;
    program.args.push_back(prog.file("morvak"));
    program.env = extraEnv;
    for (std::string v : {std::string("QT_QPA_PLATFORM=offscreen"), "MORVAK_DESKTOP_DIR=" + desk.path(),
                          "MORVAK_DATA_HOME=" + data.path(), "HOME=" + data.path(),
                          "XDG_RUNTIME_DIR=" + run.path()})
      program.env.push_back(v);
    program.unset = unsetEnv;
    program.ignoredSignals = ignoredSignals;
    program.stderrFile = stderrFile;
    return testsupport::StartChild(program);
  }
  // Waits for the process: its exit status, 128 + the signal that ended it
  // (as a shell tells it), or -1 when it did not end in time (it is then
  // killed).
  int WaitExit(pid_t pid, std::chrono::milliseconds limit) { return testsupport::WaitExit(pid, limit); }
  ::testing::AssertionResult WaitForText(const std::string& file, const std::string& text,
                                         std::chrono::milliseconds limit) {
    return testsupport::WaitUntil([&] {
      std::ifstream f(file);
      std::string all((std::istreambuf_iterator<char>(f)), {});
      return all.find(text) != std::string::npos;
    }, file + " holds \"" + text + "\"", limit);
  }
  // Closes the running instance the way a second start reaches it.
  uintptr_t PostToRunning(UINT msg, LPARAM l, const char* lock = "MUTEX_SELVANX7163",
                          const std::u16string& title = u"Startup Test", WPARAM w = 0) {
    instance::WakeRequest wake;
    wake.msg = msg;
    wake.wParam = w;
    wake.lParam = l;
    wake.title = title;
    // The answer comes when the program's event loop reads the request, which
    // on a loaded machine can be long after it was sent; a request that
    // timed out would still be carried out, and a retry of a WM_CLOSE would
    // then find no window.
    return instance::SendWakeUp(instance::SocketPathFor(data.file("MorvakTest"), lock), wake,
                                int(std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline).count()));
  }
  // Posts `msg` to the running instance once its window can be reached; the
  // window's handle, or 0 when it could not be reached within the deadline.
  uintptr_t PostOnceRunning(UINT msg, const char* lock = "MUTEX_SELVANX7163",
                            const std::u16string& title = u"Startup Test") {
    uintptr_t h = 0;
    EXPECT_TRUE(testsupport::WaitUntil([&] {
      h = PostToRunning(msg, 0, lock, title);
      if (!h) std::this_thread::sleep_for(20ms);  // a try a little later, not in a tight loop
      return h != 0;
    }, "the running instance's window can be reached", kDeadline));
    return h;
  }
  // The kept copies of pro.dct in the data folder, by name.
  std::vector<std::string> KeptProDct() {
    std::vector<std::string> names, out;
    for (const auto& e : std::filesystem::directory_iterator(data.file("MorvakTest")))
      if (e.path().filename().string().rfind("pro.dct.damaged-", 0) == 0) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    for (const auto& n : names) out.push_back(data.read("MorvakTest/" + n));
    return out;
  }
  // Starts the program, waits until it shows its window (the profiles load
  // then) and ends it with SIGTERM, which saves; its exit status.
  int StartAndEnd(const std::string& stderrFile) {
    std::filesystem::remove(desk.file("Log.txt"));
    const pid_t pid = Start(stderrFile);
    EXPECT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(stderrFile);
    kill(pid, SIGTERM);
    return WaitExit(pid, kDeadline);
  }
  std::string ReadFile(const std::string& p) {
    std::ifstream f(p);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  }
  // Ends a program that a failed check left running, so that it holds no
  // pipe or folder of the test.
  void EndAfterFailure(pid_t pid) {
    kill(pid, SIGKILL);
    WaitExit(pid, kDeadline);
  }
  // Has the program start as a user for whom a file of mode 000 cannot be
  // read. For root (who reads any file) that is the user "nobody", to whom
  // the program's folders and `more` are handed; false when it cannot be.
  bool StartAsOrdinaryUser(const std::vector<std::string>& more = {}) {
    if (geteuid() != 0) return true;
    constexpr uid_t kNobody = 65534;
    std::vector<std::string> owned = {prog.path(), desk.path(), data.path(), run.path()};
    owned.insert(owned.end(), more.begin(), more.end());
    for (const std::string& top : owned) {
      if (lchown(top.c_str(), kNobody, kNobody) != 0) return false;
      for (const auto& e : std::filesystem::recursive_directory_iterator(top))
        if (lchown(e.path().c_str(), kNobody, kNobody) != 0) return false;
    }
    wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    return true;
  }
  TempDir prog, desk, data, run;
  std::vector<std::string> extraEnv, unsetEnv;
  std::vector<int> ignoredSignals;
  std::vector<std::string> wrapper;  // a command that runs the program (setpriv)
};

TEST_F(Startup, FileLogFromLaunchToExit) {
  WriteCfg(2);
  pid_t pid = Start(desk.file("err1.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "Launch ", kDeadline));
  std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find(std::string(50, '-')), std::string::npos);
  EXPECT_NE(log.find(", Ver=9.9, Title=Startup Test"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(data.file("MorvakTest")));

  // A second start wakes the first and ends at once.
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "Launch", 1s));
  ASSERT_NE(PostOnceRunning(0), 0u);  // a message the window ignores: only looks for it
  pid_t second = Start(desk.file("err2.txt"));
  EXPECT_EQ(WaitExit(second, kDeadline), 0);
  log = ReadFile(desk.file("Log.txt"));
  size_t at = log.find("ALREADY_EXISTS, hWnd=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(log.substr(at + 21, 1), "0") << "the running window was found";
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the first instance still runs";

  EXPECT_NE(PostToRunning(WM_CLOSE, 0), 0u);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err1.txt"));
  log = ReadFile(desk.file("Log.txt"));
  EXPECT_EQ(log.substr(log.size() - 11), "Driver exit");
}

TEST_F(Startup, DebuggerAndSilentLevels) {
  for (int level : {1, 0}) {
    WriteCfg(level);
    std::string err = desk.file("err" + std::to_string(level) + ".txt");
    pid_t pid = Start(err);
    EXPECT_NE(PostOnceRunning(WM_CLOSE), 0u);
    EXPECT_EQ(WaitExit(pid, kDeadline), 0);
    std::string text = ReadFile(err);
    // The profile store's trace lines at exit reach standard error only
    // when Debug asks for diagnostics.
    if (level == 1) {
      EXPECT_NE(text.find("QZ  Launch "), std::string::npos) << text;
      EXPECT_NE(text.find("QZ  Driver exit"), std::string::npos);
      EXPECT_NE(text.find("Remove profile("), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("QZ  "), std::string::npos) << text;
      EXPECT_EQ(text.find("Remove profile("), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(desk.file("Log.txt")));
  }
}

TEST_F(Startup, EnglishTextsAndTheTitleFromThem) {
  // Without [OPT] Title the window takes its title from the chosen language's texts.
  prog.write("cfg.ini", "[OPT]\nDebug=2\nVer=2.0\nappdir=MorvakTest\nMacProtocol=1\nSuwnd=1\nHideDrvOpt=0\n"
                        "Lang1=English,English\nLang2=Deutsch,German\n");
  pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "Launch ", kDeadline));
  std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find("Ver=2.0, Title=Morvak Gaming Center"), std::string::npos) << log;
  // The instance lock is named from the texts too.
  EXPECT_NE(PostOnceRunning(WM_CLOSE, "MorvakGamingCenterInstance", u"Morvak Gaming Center"), 0u) << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err.txt"));
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err.txt"));
}

// The temporary files that interrupted saves left in the data folder are
// removed at the next start, also when the data folder is a link the user
// made (to a folder on another disk, a synced one).
TEST_F(Startup, TemporaryFilesOfAnEarlierRunAreRemovedAndOthersKept) {
  WriteCfg(2);
  TempDir elsewhere;
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a linked data folder" : "a plain data folder");
    std::filesystem::remove_all(data.file("MorvakTest"));
    std::filesystem::remove(desk.file("Log.txt"));
    // The folder the files are in, as the test reaches it.
    const TempDir& folder = linked ? elsewhere : data;
    const std::string sub = linked ? "" : "MorvakTest/";
    if (linked) std::filesystem::create_directory_symlink(elsewhere.path(), data.file("MorvakTest"));
    const std::vector<std::string> stale = {sub + ".pro.dct.morvak-tmp.Ab12Cd", sub + "Mac/.a.mcf.morvak-tmp.x1y2z3"};
    const std::vector<std::string> foreign = {sub + "notes.txt", sub + ".pro.dct.tmp123456"};
    for (const auto& n : stale) folder.write(n, "half");
    for (const auto& n : foreign) folder.write(n, "keep");
    data.write("other/.pro.dct.morvak-tmp.Ab12Cd", "keep");
    pid_t pid = Start(desk.file("err.txt"));
    EXPECT_NE(PostOnceRunning(WM_CLOSE), 0u);
    EXPECT_EQ(WaitExit(pid, kDeadline), 0);
    for (const auto& n : stale) EXPECT_FALSE(std::filesystem::exists(folder.file(n))) << n;
    for (const auto& n : foreign) EXPECT_EQ(folder.read(n), "keep") << n;
    EXPECT_EQ(data.read("other/.pro.dct.morvak-tmp.Ab12Cd"), "keep");
    EXPECT_NE(ReadFile(desk.file("Log.txt")).find("Removed 2 temporary files left by an earlier run"),
              std::string::npos);
    EXPECT_EQ(linked, std::filesystem::is_symlink(data.file("MorvakTest")));
  }
}

// Qt ends the threads it started for the program with the application
// object (the pool that shares out the painting of the main window's
// picture, on X11 also the reader of the display connection), and frees what
// it keeps for each one only on that thread's way out of the process. The
// program ends only once they have gone, however long a busy machine keeps
// them: here a probe holds each thread Qt names for a second on its way out.
// Qt's bus thread alone is ended by the process's own end, after the last
// code of the program's.
TEST_F(Startup, TheProgramEndsOnlyOnceTheThreadsQtEndedWithItHaveGone) {
  WriteCfg(2);
  // Not on Wayland: there Qt's own end of the display connection can wait
  // for ever for its reader when the program is closed right after its
  // start.
  for (const bool onX : {false, true}) {
    SCOPED_TRACE(onX ? "an X server" : "no display");
    const std::string probe = desk.file("probe.txt");
    std::filesystem::remove(probe);
    PrivateDisplay display;
    extraEnv = onX ? display.StartXvfb(desk.path()) : std::vector<std::string>{};
    if (onX && extraEnv.empty()) {
      ADD_FAILURE() << "the X server did not start";
      continue;
    }
    extraEnv.push_back("LD_PRELOAD=" MORVAK_BINARY_DIR "/tests/thread_exit_probe.so");
    extraEnv.push_back("MORVAK_THREAD_PROBE=" + probe);
    // Preloaded, the probe comes before the sanitizers' runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    extraEnv.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0");
    const pid_t pid = Start(desk.file("err.txt"));
    // A thread Qt names is there: the pool's start with the first painting
    // of the main window, the X11 reader with the connection.
    EXPECT_TRUE(WaitForText(probe, "named ", kDeadline)) << ReadFile(desk.file("err.txt"));
    EXPECT_NE(PostOnceRunning(WM_CLOSE), 0u);
    EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
    const std::string seen = ReadFile(probe);
    const size_t at = seen.find("gone ");
    ASSERT_NE(at, std::string::npos) << seen;
    int gone = -1, leaving = -1;
    char names[256] = "";
    ASSERT_GE(std::sscanf(seen.c_str() + at, "gone %d leaving %d: %255[^\n]", &gone, &leaving, names), 2) << seen;
    EXPECT_GT(gone, 0) << seen;
    EXPECT_EQ(std::string(names), leaving ? "QDBusConnection" : "") << seen;
    extraEnv.clear();
  }
}

// SIGTERM (a desktop session ending, a service manager stopping the program)
// takes the path of the session's end: profiles saved, workers joined, status 0.
TEST_F(Startup, SigtermSavesTheProfilesAndEndsWithStatusZero) {
  WriteCfg(2);
  pid_t pid = Start(desk.file("err.txt"));
  EXPECT_NE(PostOnceRunning(0), 0u);  // a message the window ignores: only looks for it
  EXPECT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline));
  EXPECT_FALSE(std::filesystem::exists(data.file("MorvakTest/pro.dct"))) << "nothing saved before the signal";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
  EXPECT_EQ(std::filesystem::file_size(data.file("MorvakTest/pro.dct")), 675072u);
  EXPECT_EQ(std::filesystem::file_size(data.file("MorvakTest/curid.dct")), 4u);
  const std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find("SIGTERM"), std::string::npos);
  EXPECT_NE(log.find("DestroyWindow END"), std::string::npos) << "the shut-down ran";
  EXPECT_EQ(log.substr(log.size() - 11), "Driver exit");
}

// SIGTERM while a message box is open (here the one that tells of a kept
// damaged pro.dct, shown while the profiles load) saves too: the profiles the
// program goes on with and the current identifier, and the status is 0.
TEST_F(Startup, SigtermWhileAMessageBoxIsOpenSavesTheProfiles) {
  WriteCfg(2);
  data.write("MorvakTest/pro.dct", "not a profile file");
  pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "Kept damaged file", kDeadline)) << ReadFile(desk.file("err.txt"));
  EXPECT_FALSE(std::filesystem::exists(data.file("MorvakTest/pro.dct"))) << "nothing saved before the signal";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
  ASSERT_TRUE(std::filesystem::exists(data.file("MorvakTest/pro.dct"))) << ReadFile(desk.file("Log.txt"));
  EXPECT_EQ(std::filesystem::file_size(data.file("MorvakTest/pro.dct")), 675072u);
  EXPECT_EQ(std::filesystem::file_size(data.file("MorvakTest/curid.dct")), 4u);
  int kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(data.file("MorvakTest")))
    kept += e.path().filename().string().rfind("pro.dct.damaged-", 0) == 0;
  EXPECT_EQ(kept, 1) << "the damaged file stays as it was kept";
  EXPECT_NE(ReadFile(desk.file("Log.txt")).find("DestroyWindow END"), std::string::npos);
}

// A pro.dct with a record that does not load: before the program tells the
// user, it has kept a copy of the file and written the eleven profiles that
// load to pro.dct, so a hard kill while its box is open (or any end without
// the exit save) leaves them to the next start.
TEST_F(Startup, AHardKillAfterADamagedRecordWasFoundLeavesTheOtherProfilesToTheNextStart) {
  WriteCfg(2);
  std::vector<std::u16string> names = NumberedNames(u"Mine ", 12);
  std::string bytes = ProDct(names);
  bytes[5 * PROFILE_SIZE + 4] ^= 1;  // the sixth record's magic
  names.erase(names.begin() + 5);
  data.write("MorvakTest/pro.dct", bytes);
  const pid_t pid = Start(desk.file("err1.txt"));
  EXPECT_TRUE(WaitForText(desk.file("Log.txt"), "wrote the 11 profiles that loaded", kDeadline))
      << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err1.txt"));
  kill(pid, SIGKILL);
  EXPECT_EQ(WaitExit(pid, kDeadline), 128 + SIGKILL);

  EXPECT_EQ(StartAndEnd(desk.file("err2.txt")), 0) << ReadFile(desk.file("err2.txt"));
  EXPECT_EQ(ProfileNames(data.read("MorvakTest/pro.dct")), names);
  EXPECT_EQ(KeptProDct(), std::vector<std::string>{bytes}) << "one copy, byte for byte";
}

// A pro.dct with a record that does not load, of which no copy can be kept
// (here a file of more than 64 MiB): the user is told while the profiles
// load, and the end (SIGTERM while that box is open) keeps the file itself
// under the kept name, writes the profiles that loaded and ends with status
// 0. A pro.dct that is a link keeps its target's copy beside it, and the end
// writes through the link the profiles that loaded.
TEST_F(Startup, AProfileFileOfWhichNoCopyCanBeKeptIsKeptWholeByTheEndsSave) {
  WriteCfg(2);
  std::vector<std::u16string> names = NumberedNames(u"Mine ", 12);
  std::string bytes = ProDct(names);
  bytes[5 * PROFILE_SIZE + 4] ^= 1;  // the sixth record's magic
  names.erase(names.begin() + 5);

  const off_t bigSize = (off_t(64) << 20) + 1;
  const std::string big = data.write("MorvakTest/pro.dct", bytes);
  ASSERT_EQ(truncate(big.c_str(), bigSize), 0);
  struct stat was{};
  ASSERT_EQ(stat(big.c_str(), &was), 0);
  pid_t pid = Start(desk.file("err1.txt"));
  if (!WaitForText(desk.file("Log.txt"), "is kept aside by the next save", kDeadline)) {
    EndAfterFailure(pid);
    FAIL() << ReadFile(desk.file("err1.txt"));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err1.txt"));
  std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find("Not shown: [Warning] The file pro.dct holds " + std::to_string(bigSize) + " bytes"),
            std::string::npos)
      << log;
  EXPECT_EQ(ProfileNames(data.read("MorvakTest/pro.dct")), names);
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(data.file("MorvakTest")))
    if (e.path().filename().string().rfind("pro.dct.damaged-", 0) == 0) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  struct stat st{};
  ASSERT_EQ(stat(kept[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, was.st_ino) << "the file itself, kept as it is";
  EXPECT_EQ(st.st_size, bigSize);

  std::filesystem::remove_all(data.file("MorvakTest"));
  TempDir synced;
  synced.write("pro.dct", bytes);
  std::filesystem::create_directories(data.file("MorvakTest"));
  ASSERT_EQ(symlink(synced.file("pro.dct").c_str(), data.file("MorvakTest/pro.dct").c_str()), 0);
  std::filesystem::remove(desk.file("Log.txt"));
  pid = Start(desk.file("err2.txt"));
  if (!WaitForText(desk.file("Log.txt"), "wrote the 11 profiles that loaded", kDeadline)) {
    EndAfterFailure(pid);
    FAIL() << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err2.txt"));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err2.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(data.file("MorvakTest/pro.dct")));
  EXPECT_EQ(ProfileNames(synced.read("pro.dct")), names);
  EXPECT_EQ(KeptProDct(), std::vector<std::string>{bytes}) << "a copy of the target, byte for byte";
}

// pro.dct a link to a file of four profiles that this user may not read:
// the program starts, tells of it while the profiles load, and its end
// (SIGTERM while that box is open) keeps that file as it is under the kept
// name beside it before it saves the fresh profiles it went on with, and
// ends with status 0. The next start tells where the file went.
TEST_F(Startup, AProfileFileLinkedToAFileThatCannotBeReadIsKeptAsItIsAtTheEnd) {
  WriteCfg(2);
  const std::vector<std::u16string> names = NumberedNames(u"Mine ", 4);
  const std::string bytes = ProDct(names);
  TempDir synced;
  const std::string target = synced.write("pro.dct", bytes);
  std::filesystem::create_directories(data.file("MorvakTest"));
  ASSERT_EQ(symlink(target.c_str(), data.file("MorvakTest/pro.dct").c_str()), 0);
  ASSERT_TRUE(StartAsOrdinaryUser({synced.path()})) << std::strerror(errno);
  ASSERT_EQ(chmod(target.c_str(), 0), 0);

  pid_t pid = Start(desk.file("err1.txt"));
  if (!WaitForText(desk.file("Log.txt"), "is kept aside by the next save", kDeadline)) {
    EndAfterFailure(pid);
    FAIL() << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err1.txt"));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err1.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(data.file("MorvakTest/pro.dct")));
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(synced.path()))
    if (e.path().filename().string().rfind("pro.dct.damaged-", 0) == 0) kept.push_back(e.path().filename());
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(chmod(synced.file(kept[0]).c_str(), 0644), 0);
  EXPECT_TRUE(synced.read(kept[0]) == bytes) << "byte for byte";
  EXPECT_FALSE(ProfileNames(synced.read("pro.dct")).empty());
  EXPECT_NE(ProfileNames(synced.read("pro.dct")), names) << "the fresh profiles saved";

  std::filesystem::remove(desk.file("Log.txt"));
  pid = Start(desk.file("err2.txt"));
  if (!WaitForText(desk.file("Log.txt"), "Kept at the last end, told: ", kDeadline)) {
    EndAfterFailure(pid);
    FAIL() << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err2.txt"));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err2.txt"));
  EXPECT_NE(ReadFile(desk.file("Log.txt")).find("pro.dct in the folder " + synced.dir() + ", kept as " + kept[0]),
            std::string::npos);
}

// pro.dct and curid.dct where nothing is saved yet when the program starts,
// in a folder that is there (a mount point before its disk is mounted, a
// synchronised folder before it has synchronised): the program goes on with
// fresh profiles. The user's files arrive there while it runs (a disk mounted
// there brings files the program never read; so does a synchronising
// program, which renames each into place); the end on a signal, with nobody
// there to be told, saves the program's profiles all the same, keeps each
// file that came beside itself byte for byte, logs where, and ends with
// status 0. The next start tells once which files were kept and where; the
// start after it tells nothing. So both when the two files are links into
// that folder and when the whole data folder is, and on a file system that
// refuses the rename flags and hard links.
TEST_F(Startup, ProfileFilesThatArriveWhileTheProgramRunsAreKeptAtTheEndAndTheNextStartTells) {
  WriteCfg(2);
  const std::vector<std::u16string> names = NumberedNames(u"Mine ", 4);
  const std::string pro = ProDct(names), current("\3\0\0\0", 4);
  for (int round = 0; round < 4; ++round) {
    const bool refused = round >= 2, wholeFolder = round % 2 == 1;
    SCOPED_TRACE(wholeFolder ? "the data folder a link" : "the files links");
    SCOPED_TRACE(refused ? "rename flags and hard links refused" : "every rename");
    extraEnv.clear();
    if (refused) extraEnv.push_back("MORVAK_FS_REFUSES=exchange,noreplace,links");
    TempDir synced;
    const std::string folder = data.file("MorvakTest/");
    std::filesystem::remove_all(data.file("MorvakTest"));
    if (wholeFolder) {
      ASSERT_EQ(symlink(synced.path().c_str(), data.file("MorvakTest").c_str()), 0);
    } else {
      std::filesystem::create_directories(folder);
      for (const std::string name : {"pro.dct", "curid.dct"})
        ASSERT_EQ(symlink(synced.file(name).c_str(), (folder + name).c_str()), 0);
    }
    std::filesystem::remove(desk.file("Log.txt"));
    const pid_t pid = Start(desk.file("err1.txt"));
    // The profiles loaded (none) and the window laid out.
    if (!WaitForText(desk.file("Log.txt"), "Init UI Layout", kDeadline)) {
      EndAfterFailure(pid);
      FAIL() << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err1.txt"));
    }
    // Each put in place by a rename, as a synchronising program does.
    for (const auto& [name, bytes] : {std::pair{"pro.dct", pro}, std::pair{"curid.dct", current}}) {
      synced.write(std::string(name) + ".part", bytes);
      ASSERT_EQ(std::rename(synced.file(std::string(name) + ".part").c_str(), synced.file(name).c_str()), 0);
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err1.txt"));
    const std::string log = ReadFile(desk.file("Log.txt"));
    std::vector<std::string> keptNames;
    for (const auto& [name, bytes] : {std::pair{"pro.dct", pro}, std::pair{"curid.dct", current}}) {
      std::vector<std::string> kept;
      for (const auto& e : std::filesystem::directory_iterator(synced.path()))
        if (e.path().filename().string().rfind(std::string(name) + ".replaced-", 0) == 0)
          kept.push_back(e.path().filename());
      ASSERT_EQ(kept.size(), 1u) << name << ": good files only not the program's own are kept as replaced";
      EXPECT_TRUE(synced.read(kept[0]) == bytes) << name << " byte for byte";
      EXPECT_NE(log.find("Not shown: [Warning] " + std::string(name) + " in the folder " + folder +
                         " is not the file the program read or last wrote there"),
                std::string::npos)
          << name << "\n" << log;
      keptNames.push_back(kept[0]);
    }
    const std::vector<std::u16string> fresh = ProfileNames(synced.read("pro.dct"));
    EXPECT_FALSE(fresh.empty());
    EXPECT_NE(fresh, names) << "the program's own profiles saved";
    EXPECT_EQ(synced.read("curid.dct").size(), 4u);
    if (!wholeFolder) {
      for (const std::string name : {"pro.dct", "curid.dct"})
        EXPECT_TRUE(std::filesystem::is_symlink(folder + name)) << name;
    }

    // The next start tells once where they went; the start after it does not.
    std::filesystem::remove(desk.file("Log.txt"));
    pid_t next = Start(desk.file("err2.txt"));
    if (!WaitForText(desk.file("Log.txt"), "Kept at the last end, told: ", kDeadline)) {
      EndAfterFailure(next);
      FAIL() << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err2.txt"));
    }
    ASSERT_EQ(kill(next, SIGTERM), 0);
    EXPECT_EQ(WaitExit(next, kDeadline), 0) << ReadFile(desk.file("err2.txt"));
    const std::string told = ReadFile(desk.file("Log.txt"));
    // A link's file is kept beside that file; in a data folder that is a
    // link, the folder is named as the program reaches it.
    const std::string keptFolder = wholeFolder ? folder : synced.dir();
    for (size_t i = 0; i < keptNames.size(); ++i) {
      const std::string name = i == 0 ? "pro.dct" : "curid.dct";
      EXPECT_NE(told.find(name + " in the folder " + keptFolder + ", kept as " + keptNames[i]), std::string::npos)
          << told;
    }
    EXPECT_EQ(StartAndEnd(desk.file("err3.txt")), 0) << ReadFile(desk.file("err3.txt"));
    EXPECT_EQ(ReadFile(desk.file("Log.txt")).find("Kept at the last end"), std::string::npos) << "told once";
    EXPECT_EQ(ProfileNames(synced.read("pro.dct")), fresh);
    std::filesystem::remove_all(data.file("MorvakTest"));
  }
}

// The session's work (another current profile, a mouse mode switched, both
// only in memory) is saved at the end on a signal when pro.dct was only
// touched, or written again with the same bytes as a new file (a backup or
// sync program), while the program ran: that is the file the program read,
// so nothing is kept beside it, nothing is told, and the status is 0.
TEST_F(Startup, TheSessionsWorkIsSavedAtTheEndWhenTheProfileFileWasOnlyTouchedOrWrittenAgainAlike) {
  WriteCfg(2);
  ASSERT_EQ(StartAndEnd(desk.file("err.txt")), 0) << ReadFile(desk.file("err.txt"));
  const std::string made = data.read("MorvakTest/pro.dct");
  ASSERT_EQ(made.size(), 675072u);
  PROFILE first{};
  std::memcpy(&first, made.data(), sizeof first);
  PROFILE second = first;
  second.dwId = first.dwId ^ 0x5A5A0000u;
  std::memcpy(second.szName, u"Second", sizeof u"Second");
  std::string two = made;
  std::memcpy(two.data() + sizeof(PROFILE), &second, sizeof second);
  const std::string pro = data.file("MorvakTest/pro.dct");
  const struct {
    const char* what;
    std::function<void()> meanwhile;
  } cases[] = {
      {"touched",
       [&] {
         struct stat st{};
         ASSERT_EQ(stat(pro.c_str(), &st), 0);
         const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
         ASSERT_EQ(utimensat(AT_FDCWD, pro.c_str(), times, 0), 0);
       }},
      {"written again as a new file",
       [&] {
         data.write("MorvakTest/pro.dct.part", two);
         ASSERT_EQ(std::rename((pro + ".part").c_str(), pro.c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data.write("MorvakTest/pro.dct", two);
    data.write("MorvakTest/curid.dct", std::string(reinterpret_cast<const char*>(&first.dwId), 4));
    std::filesystem::remove(desk.file("Log.txt"));
    const pid_t pid = Start(desk.file("err.txt"));
    ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err.txt"));
    EXPECT_NE(PostToRunning(WM_MENU_PICK, 1, "MUTEX_SELVANX7163", u"Startup Test", second.dwId), 0u);
    EXPECT_NE(PostToRunning(WM_KB_HOTKEY, 0, "MUTEX_SELVANX7163", u"Startup Test", 3), 0u);
    ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "SwitchMode to 1", kDeadline));
    c.meanwhile();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
    const std::string saved = data.read("MorvakTest/pro.dct");
    ASSERT_EQ(saved.size(), 675072u);
    PROFILE slot{};
    std::memcpy(&slot, saved.data() + sizeof(PROFILE), sizeof slot);
    EXPECT_EQ(slot.dwId, second.dwId);
    EXPECT_EQ(slot.Ms.nMode, 1u) << ReadFile(desk.file("Log.txt"));
    EXPECT_EQ(data.read("MorvakTest/curid.dct"), std::string(reinterpret_cast<const char*>(&second.dwId), 4));
    EXPECT_TRUE(KeptProDct().empty());
    EXPECT_EQ(ReadFile(desk.file("Log.txt")).find("Not shown:"), std::string::npos) << ReadFile(desk.file("Log.txt"));
  }
}

// curid.dct a link to a longer file of the user's (616 bytes): the program
// takes its first 4 bytes as the current profile, but not as read whole. The
// end on a signal keeps the file beside itself byte for byte before it
// writes the 4 bytes, the link staying, and the next start tells where.
TEST_F(Startup, ACurrentProfileFileLongerThanItsRecordIsKeptWholeBeforeTheEndWritesIt) {
  WriteCfg(2);
  const std::vector<std::u16string> names = NumberedNames(u"Mine ", 4);
  data.write("MorvakTest/pro.dct", ProDct(names));
  TempDir synced;
  std::string longer(616, '\0');
  longer[0] = 2;
  for (size_t i = 4; i < longer.size(); ++i) longer[i] = char('a' + i % 26);
  synced.write("curid.dct", longer);
  ASSERT_EQ(symlink(synced.file("curid.dct").c_str(), data.file("MorvakTest/curid.dct").c_str()), 0);
  ASSERT_EQ(StartAndEnd(desk.file("err1.txt")), 0) << ReadFile(desk.file("err1.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(data.file("MorvakTest/curid.dct")));
  EXPECT_EQ(synced.read("curid.dct"), std::string("\2\0\0\0", 4)) << "the second profile stays current";
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(synced.path()))
    if (e.path().filename().string().rfind("curid.dct.damaged-", 0) == 0) kept.push_back(e.path().filename());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(synced.read(kept[0]) == longer) << "byte for byte";

  std::filesystem::remove(desk.file("Log.txt"));
  const pid_t pid = Start(desk.file("err2.txt"));
  if (!WaitForText(desk.file("Log.txt"), "Kept at the last end, told: ", kDeadline)) {
    EndAfterFailure(pid);
    FAIL() << ReadFile(desk.file("Log.txt")) << ReadFile(desk.file("err2.txt"));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err2.txt"));
  EXPECT_NE(ReadFile(desk.file("Log.txt")).find("curid.dct in the folder " + synced.dir() + ", kept as " + kept[0]),
            std::string::npos);
  EXPECT_TRUE(synced.read(kept[0]) == longer);
}

// A curid.dct that is missing, empty or cut short beside a good pro.dct (a
// kill between the two files of a save, pro.dct alone from a backup) adds no
// fresh profiles, however often the program starts so: the first profile is
// current, and the twelve-profile limit stays out of reach.
TEST_F(Startup, ACurrentProfileFileMissingOrCutShortAddsNoProfilesHoweverOftenTheProgramStarts) {
  WriteCfg(2);
  const std::vector<std::u16string> names = NumberedNames(u"Kept ", 5);
  const struct {
    const char* what;
    const char* bytes;  // null: no file
    size_t size;
  } cases[] = {{"missing", nullptr, 0}, {"empty", "", 0}, {"cut short", "\0\0", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data.file("MorvakTest"));
    data.write("MorvakTest/pro.dct", ProDct(names));
    for (int start = 1; start <= 3; ++start) {
      std::filesystem::remove(data.file("MorvakTest/curid.dct"));
      if (c.bytes) data.write("MorvakTest/curid.dct", std::string(c.bytes, c.size));
      ASSERT_EQ(StartAndEnd(desk.file("err.txt")), 0) << ReadFile(desk.file("err.txt"));
      EXPECT_EQ(ProfileNames(data.read("MorvakTest/pro.dct")), names) << "start " << start;
      EXPECT_EQ(data.read("MorvakTest/curid.dct"), std::string("\1\0\0\0", 4)) << "the first is current";
    }
  }
}

// A second start while the first start's box about a damaged pro.dct is open
// wakes the first, whose window is shown from inside that box: the profiles
// still load once. The program ends (SIGTERM, as the box cannot be answered
// here) holding the three fresh profiles, not six, and saves them.
TEST_F(Startup, ASecondStartWhileTheDamagedFileBoxIsOpenDoesNotLoadTheProfilesAgain) {
  WriteCfg(2);
  data.write("MorvakTest/pro.dct", "not a profile file");
  const pid_t pid = Start(desk.file("err1.txt"));
  EXPECT_TRUE(WaitForText(desk.file("Log.txt"), "Kept damaged file", kDeadline)) << ReadFile(desk.file("err1.txt"));
  const pid_t second = Start(desk.file("err2.txt"));
  EXPECT_EQ(WaitExit(second, kDeadline), 0);
  // The wake-up the second start posted has been handled once a later
  // request is answered.
  EXPECT_NE(PostOnceRunning(0), 0u);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err1.txt"));
  EXPECT_EQ(ProfileNames(data.read("MorvakTest/pro.dct")).size(), 3u);
  // Its trace at the end names each profile it held.
  const std::string trace = ReadFile(desk.file("err1.txt"));
  size_t held = 0;
  for (size_t at = trace.find("Remove profile("); at != std::string::npos; at = trace.find("Remove profile(", at + 1))
    ++held;
  EXPECT_EQ(held, 3u) << ReadFile(desk.file("Log.txt")) << trace;
}

// A pro.dct that is a FIFO or a socket blocks nothing and is no damaged file:
// the program starts, tells of it in a box while the profiles load, and its
// end (SIGTERM while that box is open) neither renames it nor saves over it,
// logs that the profiles were not saved and ends with status 1.
TEST_F(Startup, AProfileFileThatIsAFifoOrASocketNeitherBlocksTheStartNorIsWrittenOverAtTheEnd) {
  WriteCfg(2);
  const std::string path = data.file("MorvakTest/pro.dct");
  for (const std::string kind : {"fifo", "socket"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove_all(data.file("MorvakTest"));
    std::filesystem::create_directories(data.file("MorvakTest"));
    std::filesystem::remove(desk.file("Log.txt"));
    ASSERT_TRUE(testsupport::MakeNode(kind, path)) << std::strerror(errno);
    pid_t pid = Start(desk.file("err.txt"));
    // The profiles load once the window is to be shown; the signal is
    // handled after that.
    if (!WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) {
      EndAfterFailure(pid);
      FAIL() << ReadFile(desk.file("err.txt"));
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kDeadline), 1) << ReadFile(desk.file("err.txt"));
    EXPECT_EQ(testsupport::KindAt(path), kind);
    EXPECT_TRUE(KeptProDct().empty());
    const std::string log = ReadFile(desk.file("Log.txt"));
    EXPECT_NE(log.find("Profile has wrong size"), std::string::npos) << log;
    EXPECT_NE(log.find("pro.dct: it is not a file and stays as it is"), std::string::npos)
        << "the end's save was refused:\n" << log;
    EXPECT_NE(log.find("The profiles were not saved: pro.dct in the folder " + data.file("MorvakTest/") +
                       " is not a file"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("DestroyWindow END"), std::string::npos) << log;
  }
}

// The end of an X11 session reaches the program from the session manager:
// first a request to save for the shut-down, then the order to die. Here
// both come while the box about a kept damaged pro.dct is open, before the
// profiles have loaded: the profiles the program goes on with and the
// current identifier are saved, and the status is 0.
TEST_F(Startup, TheSessionManagersEndWhileAMessageBoxIsOpenSavesTheProfiles) {
  testsupport::CFakeSessionManager manager;
  ASSERT_FALSE(manager.Address().empty());
  const char* display = std::getenv("DISPLAY");
  if (!display) GTEST_SKIP() << "the session protocol needs an X server";
  extraEnv = {"QT_QPA_PLATFORM=xcb", std::string("DISPLAY=") + display, "SESSION_MANAGER=" + manager.Address()};
  // On X the accessibility bridge asks for the session bus; when the session
  // ends soon after, Qt's bus thread may leave what it allocated for the
  // failed connection (see lsan.supp). Whole stacks let the suppression find
  // the bus library in them.
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    extraEnv.push_back(std::string("ASAN_OPTIONS=") + asan + ":fast_unwind_on_malloc=0");
  if (const char* auth = std::getenv("XAUTHORITY")) extraEnv.push_back(std::string("XAUTHORITY=") + auth);
  WriteCfg(2);
  data.write("MorvakTest/pro.dct", "not a profile file");
  pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "Kept damaged file", kDeadline)) << ReadFile(desk.file("err.txt"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return manager.Registered() == 1; }, "the program registered", kDeadline));
  EXPECT_FALSE(std::filesystem::exists(data.file("MorvakTest/pro.dct"))) << "nothing saved before the end";
  manager.EndSession();
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt")) << manager.Steps();
  EXPECT_EQ(manager.SavesDone(), 1) << manager.Steps();
  ASSERT_TRUE(std::filesystem::exists(data.file("MorvakTest/pro.dct"))) << ReadFile(desk.file("Log.txt"));
  EXPECT_EQ(std::filesystem::file_size(data.file("MorvakTest/pro.dct")), 675072u);
  EXPECT_EQ(std::filesystem::file_size(data.file("MorvakTest/curid.dct")), 4u);
  const std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find("session end"), std::string::npos);
  EXPECT_NE(log.find("DestroyWindow END"), std::string::npos) << "the shut-down ran";
}

// A signal whose save fails (pro.dct turned into a folder after the start,
// the data folder deleted) shows no box, which nobody may be there to
// answer: the failure goes to the log, what can be saved is saved (curid.dct
// beside a pro.dct that is a folder), and the program ends with status 1,
// also when more signals follow, so that its lock is free for the next start,
// which tells what was not saved and why.
TEST_F(Startup, ASignalWhoseSaveFailsIsLoggedWithoutABoxAndEndsWithAFailureStatus) {
  WriteCfg(2);
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string logged;
    bool curidKept;
  } cases[] = {
      {"the data folder deleted", [&] { std::filesystem::remove_all(data.file("MorvakTest")); },
       "Not shown: [Error] Cannot write " + data.file("MorvakTest/pro.dct"), false},
      // Last: the lock file stays in the folder for the start below.
      {"pro.dct a folder", [&] { std::filesystem::create_directories(data.file("MorvakTest/pro.dct")); },
       "Not shown: [Error] The profiles were not saved", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data.file("MorvakTest"));
    std::filesystem::remove(desk.file("Log.txt"));
    pid_t pid = Start(desk.file("err.txt"));
    ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err.txt"));
    c.spoil();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    kill(pid, SIGHUP);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kDeadline), 1) << ReadFile(desk.file("err.txt"));
    const std::string log = ReadFile(desk.file("Log.txt"));
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("SaveUnattended: not everything could be saved"), std::string::npos) << log;
    EXPECT_NE(log.find("DestroyWindow END"), std::string::npos) << "the shut-down ran";
    EXPECT_EQ(c.curidKept, std::filesystem::exists(data.file("MorvakTest/curid.dct")));
  }
  // The lock is free: a new start runs as the only instance, and tells what
  // the last end could not save and why.
  ASSERT_TRUE(std::filesystem::exists(instance::LockPathFor(data.file("MorvakTest"), "MUTEX_SELVANX7163")));
  std::filesystem::remove_all(data.file("MorvakTest/pro.dct"));
  std::filesystem::remove(desk.file("Log.txt"));
  pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "Not saved at the last end, told: ", kDeadline))
      << ReadFile(desk.file("err.txt"));
  const std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_EQ(log.find("ALREADY_EXISTS"), std::string::npos);
  // The folder in pro.dct's place is gone by now: no file of that name was made.
  EXPECT_NE(log.find("pro.dct in the folder " + data.file("MorvakTest/") + ", which was not made (it is a folder)"),
            std::string::npos)
      << log;
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
}

// The display going away (the X server or the compositor ends, at a crash
// or some logouts) ends the program at once, as Qt ends it, with status 1:
// what was changed only in memory is saved first, as a signal saves it.
// Here the current profile is changed and that profile's mouse mode is
// switched (a key of the keyboard's hotkeys does that), both reaching the
// files only at the next save; the next start reads both.
TEST_F(Startup, TheDisplayGoingAwaySavesWhatWasChangedOnlyInMemory) {
  WriteCfg(2);
  // The program makes its first profile; a second one is a copy of it.
  pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err.txt"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
  const std::string made = ReadFile(data.file("MorvakTest/pro.dct"));
  ASSERT_EQ(made.size(), 675072u);
  PROFILE first{};
  std::memcpy(&first, made.data(), sizeof first);
  ASSERT_EQ(first.Ms.nMode, 0u);
  PROFILE second = first;
  second.dwId = first.dwId ^ 0x5A5A0000u;
  std::memcpy(second.szName, u"Second", sizeof u"Second");
  std::string two = made;
  std::memcpy(two.data() + sizeof(PROFILE), &second, sizeof second);

  for (const char* server : {"X server", "Wayland compositor"}) {
    SCOPED_TRACE(server);
    data.write("MorvakTest/pro.dct", two);
    data.write("MorvakTest/curid.dct", std::string(reinterpret_cast<const char*>(&first.dwId), 4));
    std::filesystem::remove(desk.file("Log.txt"));
    PrivateDisplay display;
    extraEnv = std::string(server) == "X server" ? display.StartXvfb(desk.path()) : display.StartWeston(run.path());
    if (extraEnv.empty()) {
      ADD_FAILURE() << "the " << server << " did not start";
      continue;
    }
    // Qt ends the program with exit(1) from inside its display-loss path, while
    // its event-reader thread may still hold an event it allocated: the leak
    // check at that exit would then fail the status at random. This test is
    // about the save and the status; the other tests check for leaks.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
      extraEnv.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    pid = Start(desk.file("err.txt"));
    ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err.txt"));
    // Messages are handled in order: once the mode switched, the second
    // profile had been made the current one.
    EXPECT_NE(PostToRunning(WM_MENU_PICK, 1, "MUTEX_SELVANX7163", u"Startup Test", second.dwId), 0u);
    EXPECT_NE(PostToRunning(WM_KB_HOTKEY, 0, "MUTEX_SELVANX7163", u"Startup Test", 3), 0u);
    ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "SwitchMode to 1", kDeadline));
    EXPECT_EQ(data.read("MorvakTest/pro.dct"), two) << "nothing saved before the display went";
    display.Kill();
    EXPECT_EQ(WaitExit(pid, kDeadline), 1) << ReadFile(desk.file("err.txt"));
    const std::string saved = data.read("MorvakTest/pro.dct");
    ASSERT_EQ(saved.size(), 675072u);
    PROFILE slot{};
    std::memcpy(&slot, saved.data() + sizeof(PROFILE), sizeof slot);
    EXPECT_EQ(slot.dwId, second.dwId);
    EXPECT_EQ(slot.Ms.nMode, 1u) << ReadFile(desk.file("Log.txt"));
    EXPECT_EQ(data.read("MorvakTest/curid.dct"), std::string(reinterpret_cast<const char*>(&second.dwId), 4));
    extraEnv.clear();
  }
}

// A desktop whose tray speaks the StatusNotifier protocol (every Wayland
// desktop with a tray, and some X11 ones; here the test's own watcher on a
// session bus of its own) draws the icon itself and tells the program only
// that the user activated it, with a click or a double click as that desktop
// has it: the program, started hidden in the tray, registers its icon there,
// and the activation brings the main window back, as a double click on the
// icon of an X11 tray does. On an X server and on a Wayland compositor.
TEST_F(Startup, TheDesktopTraysActivationOfTheIconBringsTheWindowBack) {
  WriteCfg(2);
  prog.write("cfg.ini", prog.read("cfg.ini") + "TrayIcon=1\n");  // hidden in the tray
  for (const char* server : {"X server", "Wayland compositor"}) {
    SCOPED_TRACE(server);
    std::filesystem::remove(desk.file("Log.txt"));
    testsupport::SessionBus bus;
    ASSERT_TRUE(bus.Start()) << "dbus-daemon did not start (scripts/deps test installs it)";
    QDBusConnection desktop = bus.Connect(QStringLiteral("tray-host"));
    testsupport::TrayWatcher watcher;
    ASSERT_TRUE(watcher.Register(desktop));
    PrivateDisplay display;
    extraEnv = std::string(server) == "X server" ? display.StartXvfb(desk.path()) : display.StartWeston(run.path());
    ASSERT_FALSE(extraEnv.empty()) << "the " << server << " did not start";
    extraEnv.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.Address().toStdString());
    const pid_t pid = Start(desk.file("err.txt"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !watcher.Items().empty(); }, "the program registers its tray icon",
                                       kDeadline))
        << ReadFile(desk.file("err.txt"));
    EXPECT_EQ(ReadFile(desk.file("Log.txt")).find("OnConfig"), std::string::npos) << "the window did not start hidden";
    const testsupport::TrayWatcher::Item icon = watcher.Items().front();
    QDBusMessage activate = QDBusMessage::createMethodCall(icon.service, icon.path,
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << 0 << 0;
    ASSERT_TRUE(desktop.send(activate));
    EXPECT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << "the window did not come back";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
    extraEnv.clear();
  }
}

// An X11 desktop's own tray (the test's, on an X server of its own): the
// program, started hidden in the tray, docks its icon there, and a double
// click on the icon brings the main window back.
TEST_F(Startup, ADoubleClickOnTheIconInAnX11TrayBringsTheWindowBack) {
  WriteCfg(2);
  prog.write("cfg.ini", prog.read("cfg.ini") + "TrayIcon=1\n");  // hidden in the tray
  PrivateDisplay display;
  extraEnv = display.StartXvfb(desk.path());
  ASSERT_EQ(extraEnv.size(), 2u) << "the X server did not start";
  const std::string name = extraEnv[1].substr(std::string("DISPLAY=").size());
  testsupport::XEmbedTray tray(name);
  ASSERT_TRUE(tray.Ready()) << "the tray could not be made";
  const pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    tray.Serve();
    return tray.Icons() > 0;
  }, "the program docks its icon in the tray", kDeadline)) << ReadFile(desk.file("err.txt"));
  EXPECT_EQ(ReadFile(desk.file("Log.txt")).find("OnConfig"), std::string::npos) << "the window did not start hidden";
  testsupport::XInput input(name);
  ASSERT_TRUE(input.Ready());
  input.MoveTo(tray.IconMiddle());
  input.DoubleClick();
  EXPECT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << "the window did not come back";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
  extraEnv.clear();
}

// Without its configuration or the texts of its language the program says
// which file is missing from which folder and ends with a failure status.
// The message box stays until it is closed; SIGTERM closes it here.
TEST_F(Startup, MissingOrEmptyConfigurationOrTextsEndWithAClearMessage) {
  const std::string folder = prog.path() + "/";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing cfg.ini", [] {},
       "The configuration file cfg.ini is missing from the program folder " + folder + "."},
      {"empty cfg.ini", [&] { prog.write("cfg.ini", " \r\n\n"); },
       "The configuration file cfg.ini is empty in the program folder " + folder + "."},
      {"cfg.ini too long to read (sparse, 100 GB)",
       [&] { ASSERT_EQ(truncate(prog.write("cfg.ini", "[OPT]\n").c_str(), off_t(100) << 30), 0); },
       "The configuration file cfg.ini is longer than 1 MiB in the program folder " + folder + "."},
      {"missing text file",
       [&] {
         prog.write("cfg.ini", "[OPT]\nDebug=0\nappdir=MorvakTest\nMacProtocol=1\nSuwnd=1\nHideDrvOpt=0\n"
                               "Lang1=Deutsch,German\n");
         std::filesystem::remove(prog.file("Text/German/text.xml"));
       },
       "The text file text.xml of the chosen language is missing from the folder " + folder + "Text/German/."},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(prog.file("cfg.ini"));
    c.prepare();
    const std::string err = desk.file("err.txt");
    pid_t pid = Start(err);
    EXPECT_TRUE(WaitForText(err, "morvak: " + c.message, kDeadline)) << c.what << ": " << ReadFile(err);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kDeadline), 1) << c.what;
  }
}

// The terminal that started the program closing (SIGHUP) and Ctrl+C in it
// (SIGINT) end it as SIGTERM does: profiles saved, workers joined, status 0.
TEST_F(Startup, HangUpAndInterruptSaveTheProfilesAndEndAsSigtermDoes) {
  WriteCfg(2);
  for (int sig : {SIGHUP, SIGINT}) {
    const char* name = sig == SIGHUP ? "SIGHUP" : "SIGINT";
    SCOPED_TRACE(name);
    std::filesystem::remove_all(data.file("MorvakTest"));
    std::filesystem::remove(desk.file("Log.txt"));
    pid_t pid = Start(desk.file("err.txt"));
    ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err.txt"));
    EXPECT_FALSE(std::filesystem::exists(data.file("MorvakTest/pro.dct"))) << "nothing saved before the signal";
    ASSERT_EQ(kill(pid, sig), 0);
    EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
    ASSERT_TRUE(std::filesystem::exists(data.file("MorvakTest/pro.dct")));
    EXPECT_EQ(std::filesystem::file_size(data.file("MorvakTest/pro.dct")), 675072u);
    EXPECT_EQ(std::filesystem::file_size(data.file("MorvakTest/curid.dct")), 4u);
    const std::string log = ReadFile(desk.file("Log.txt"));
    EXPECT_NE(log.find(name), std::string::npos) << log;
    EXPECT_NE(log.find("DestroyWindow END"), std::string::npos) << "the shut-down ran";
  }
}

// A program started to ignore hang-ups (nohup) goes on ignoring them.
TEST_F(Startup, AHangUpTheProgramWasStartedToIgnoreStaysIgnored) {
  WriteCfg(2);
  ignoredSignals = {SIGHUP};
  pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err.txt"));
  ASSERT_EQ(kill(pid, SIGHUP), 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
  const std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find("SIGTERM"), std::string::npos) << log;
  EXPECT_EQ(log.find("SIGHUP"), std::string::npos) << log;
}

// Two starts on one data folder meet at its lock whatever their runtime
// folders: none, a missing one, or one of their own each. The second hands
// over to the first (which is found and woken) and ends.
TEST_F(Startup, ASecondStartOnTheSameDataFolderHandsOverWhateverItsRuntimeFolder) {
  WriteCfg(2);
  TempDir otherRun;
  const struct {
    const char* what;
    std::vector<std::string> firstEnv, secondEnv, unset;
  } cases[] = {
      {"no runtime folder", {}, {}, {"XDG_RUNTIME_DIR"}},
      {"a missing runtime folder", {"XDG_RUNTIME_DIR=" + run.file("missing")},
       {"XDG_RUNTIME_DIR=" + run.file("missing")}, {}},
      {"a runtime folder each", {"XDG_RUNTIME_DIR=" + run.path()}, {"XDG_RUNTIME_DIR=" + otherRun.path()}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(desk.file("Log.txt"));
    unsetEnv = c.unset;
    extraEnv = c.firstEnv;
    pid_t first = Start(desk.file("err1.txt"));
    ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err1.txt"));
    extraEnv = c.secondEnv;
    pid_t second = Start(desk.file("err2.txt"));
    EXPECT_EQ(WaitExit(second, kDeadline), 0) << "the second start did not end";
    const std::string log = ReadFile(desk.file("Log.txt"));
    const size_t at = log.find("ALREADY_EXISTS, hWnd=");
    EXPECT_NE(at, std::string::npos) << log;
    if (at != std::string::npos) {
      EXPECT_NE(log.substr(at + 21, 1), "0") << "the running window was found";
    }
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first instance still runs";
    EXPECT_NE(PostToRunning(WM_CLOSE, 0), 0u);
    EXPECT_EQ(WaitExit(first, kDeadline), 0) << ReadFile(desk.file("err1.txt"));
  }
}

// A lock that cannot be taken (here a folder stands in the lock file's
// place) is not taken as "the only instance": the start says why it cannot
// go on, in the chosen language, and ends with a failure status. The box
// stays until it is closed; SIGTERM closes it here.
TEST_F(Startup, ALockThatCannotBeTakenStopsTheStartWithItsReason) {
  const struct {
    const char* what;
    std::string cfg, lock, message, reason;
  } cases[] = {
      {"texts without the message",
       "[OPT]\nDebug=2\nTitle=Startup Test\nVer=9.9\nappdir=MorvakTest\nMacProtocol=1\nSuwnd=1\n",
       "MUTEX_SELVANX7163",
       "The program cannot start: it cannot lock its data folder against a second start of the program.",
       "it is a folder"},
      {"German",
       "[OPT]\nDebug=2\nVer=9.9\nappdir=MorvakTest\nMacProtocol=1\nSuwnd=1\nHideDrvOpt=0\nLang1=Deutsch,German\n",
       "MorvakGamingCenterInstance",
       "Das Programm kann nicht starten: Es kann seinen Datenordner nicht gegen einen zweiten Start des Programms "
       "sperren.",
       "es ist ein Ordner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCfg(2);
    prog.write("cfg.ini", c.cfg);
    const std::string lock = instance::LockPathFor(data.file("MorvakTest"), c.lock);
    std::filesystem::create_directories(lock);
    const std::string err = desk.file("err.txt");
    pid_t pid = Start(err);
    EXPECT_TRUE(WaitForText(err, "morvak: " + c.message + "\n\n" + lock + ": " + c.reason, kDeadline))
        << ReadFile(err);
    EXPECT_FALSE(std::filesystem::exists(instance::SocketPathFor(data.file("MorvakTest"), c.lock)));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, kDeadline), 1);
    std::filesystem::remove(lock);
  }
}

// The data folder in a parent folder that every account may write (mode
// 1777, as /tmp), where another account's instance holds its lock file
// beside the data folder. Under the name without a user id (a version
// before them) it is none of this user's, and the program starts. Held at
// this user's own name, whatever owner it shows, it is a program that runs
// on the folder: the start says so, in the chosen language, and ends as a
// second start; it never advises removing a file a program holds. The
// other account's file keeps its bytes and its owner.
TEST_F(Startup, AnotherAccountsLockFileBesideTheDataFolderIsJudgedByWhetherAProgramHoldsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another account";
  constexpr uid_t kOther = 4321;
  ASSERT_EQ(chmod(data.path().c_str(), 01777), 0);
  const struct {
    const char* what;
    std::string cfg, lockName, file, message;
  } cases[] = {
      {"the name without a user id",
       "[OPT]\nDebug=2\nTitle=Startup Test\nVer=9.9\nappdir=MorvakTest\nMacProtocol=1\nSuwnd=1\n",
       "MUTEX_SELVANX7163", data.file(".morvak-MorvakTest-MUTEX_SELVANX7163.lock"), ""},
      {"this user's name",
       "[OPT]\nDebug=2\nTitle=Startup Test\nVer=9.9\nappdir=MorvakTest\nMacProtocol=1\nSuwnd=1\n",
       "MUTEX_SELVANX7163", instance::BesideLockPathFor(data.file("MorvakTest"), "MUTEX_SELVANX7163"),
       "The program already runs with this data folder, on this computer or on another one that shares the folder, "
       "and its window cannot be reached from here. Use the program that runs, or end it before you start the "
       "program again."},
      {"this user's name, German",
       "[OPT]\nDebug=2\nVer=9.9\nappdir=MorvakTest\nMacProtocol=1\nSuwnd=1\nHideDrvOpt=0\nLang1=Deutsch,German\n",
       "MorvakGamingCenterInstance", instance::BesideLockPathFor(data.file("MorvakTest"), "MorvakGamingCenterInstance"),
       "Das Programm läuft bereits mit diesem Datenordner, auf diesem Computer oder auf einem anderen, der den Ordner "
       "teilt, und sein Fenster ist von hier aus nicht erreichbar. Verwenden Sie das laufende Programm, oder beenden "
       "Sie es, bevor Sie das Programm erneut starten."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCfg(2);
    prog.write("cfg.ini", c.cfg);
    std::filesystem::create_directories(data.file("MorvakTest"));
    // The other account's instance holds its lock.
    const int held = open(c.file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0) << c.file;
    ASSERT_EQ(write(held, "theirs", 6), 6);
    ASSERT_EQ(fchown(held, kOther, kOther), 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    std::filesystem::remove(desk.file("Log.txt"));
    const std::string err = desk.file("err.txt");
    const pid_t pid = Start(err);
    if (c.message.empty()) {
      EXPECT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(err);
      EXPECT_EQ(ReadFile(desk.file("Log.txt")).find("ALREADY_EXISTS"), std::string::npos);
      EXPECT_NE(PostToRunning(WM_CLOSE, 0, c.lockName.c_str()), 0u);
      EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(err);
    } else {
      EXPECT_TRUE(WaitForText(err, "morvak: " + c.message + "\n\n" + c.file + "\n", kDeadline)) << ReadFile(err);
      kill(pid, SIGTERM);
      EXPECT_EQ(WaitExit(pid, kDeadline), 0) << "ended as a second start";
      EXPECT_NE(ReadFile(desk.file("Log.txt")).find("ALREADY_EXISTS"), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists(instance::SocketPathFor(data.file("MorvakTest"), c.lockName)));
    }
    close(held);
    EXPECT_EQ(data.read(std::filesystem::path(c.file).filename().string()), "theirs");
    struct stat st{};
    EXPECT_EQ(stat(c.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    std::filesystem::remove(c.file);
  }
}

// The data folder on a mount that shows every file as another account's (a
// network share or a FAT disk mounted with a fixed owner; here bindfs): a
// second start of the same user finds the running program and hands over.
// Where the running program's window cannot be reached (no socket where it
// runs, as a share that takes none), the second start says that one runs,
// in a box the user closes, and ends as a second start; it never takes the
// lock for another account's nor advises removing it, and the first runs on.
TEST_F(Startup, ASecondStartOnAMountThatShowsAnotherOwnerFindsTheRunningProgramOrSaysThatOneRuns) {
  testsupport::FuseMount mount(testsupport::FuseKind::Bindfs, data.path(), "-u 4321 -g 4321");
  if (!mount.Unavailable().empty()) GTEST_SKIP() << mount.Unavailable();
  WriteCfg(2);
  const pid_t first = Start(desk.file("err1.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err1.txt"));
  const std::string lock = instance::BesideLockPathFor(data.file("MorvakTest"), "MUTEX_SELVANX7163");
  struct stat st{};
  ASSERT_EQ(stat(lock.c_str(), &st), 0);
  EXPECT_NE(st.st_uid, geteuid()) << "the mount shows another owner";

  // Its window is reached.
  pid_t second = Start(desk.file("err2.txt"));
  EXPECT_EQ(WaitExit(second, kDeadline), 0);
  std::string log = ReadFile(desk.file("Log.txt"));
  size_t at = log.find("ALREADY_EXISTS, hWnd=");
  ASSERT_NE(at, std::string::npos) << log << ReadFile(desk.file("err2.txt"));
  EXPECT_NE(log.substr(at + 21, 1), "0") << "the running window was found";

  // Its window cannot be reached: the socket is not where the second start
  // looks.
  const std::string socket = instance::SocketPathFor(data.file("MorvakTest"), "MUTEX_SELVANX7163");
  ASSERT_EQ(rename(socket.c_str(), (socket + ".away").c_str()), 0);
  const std::string err = desk.file("err3.txt");
  second = Start(err);
  EXPECT_TRUE(WaitForText(err,
                          "morvak: The program already runs with this data folder, on this computer or on another "
                          "one that shares the folder, and its window cannot be reached from here. Use the program "
                          "that runs, or end it before you start the program again.\n\n" + lock + "\n",
                          kDeadline))
      << ReadFile(err);
  EXPECT_EQ(ReadFile(err).find("Remove"), std::string::npos) << ReadFile(err);
  kill(second, SIGTERM);  // closes the box, as the user would
  EXPECT_EQ(WaitExit(second, kDeadline), 0) << "ended as a second start";
  ASSERT_EQ(rename((socket + ".away").c_str(), socket.c_str()), 0);
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first instance still runs";
  EXPECT_NE(PostToRunning(WM_CLOSE, 0), 0u);
  EXPECT_EQ(WaitExit(first, kDeadline), 0) << ReadFile(desk.file("err1.txt"));
}

// A second start hands the activation token its launcher gave it
// (XDG_ACTIVATION_TOKEN) to the running instance with the wake-up. The
// running instance is played by the test: it holds the data folder's lock
// and reads the request from the socket beside it.
TEST_F(Startup, ASecondStartHandsItsActivationTokenToTheRunningInstance) {
  WriteCfg(2);
  std::filesystem::create_directories(data.file("MorvakTest"));
  instance::CInstanceLock held;
  ASSERT_EQ(held.Acquire(data.file("MorvakTest"), "MUTEX_SELVANX7163"), instance::LockResult::Taken);
  const instance::CLocalAddress addr(held.SocketPath());
  const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(bind(server, addr.Get(), addr.Size()), 0);
  ASSERT_EQ(listen(server, 1), 0);
  extraEnv = {"XDG_ACTIVATION_TOKEN=launcher-token_42"};
  pid_t pid = Start(desk.file("err.txt"));
  std::string request;
  pollfd p{server, POLLIN, 0};
  if (poll(&p, 1, int(std::chrono::milliseconds(kDeadline).count())) == 1) {
    const int c = accept(server, nullptr, nullptr);
    char buf[256];
    for (ssize_t n; request.find('\n') == std::string::npos && (n = recv(c, buf, sizeof buf, 0)) > 0;)
      request.append(buf, size_t(n));
    send(c, "7\n", 2, MSG_NOSIGNAL);
    close(c);
  }
  close(server);
  EXPECT_EQ(request, "TOKEN launcher-token_42 POST 1132 0 515 Startup Test\n") << "the second start sent nothing";
  if (request.empty()) kill(pid, SIGKILL);  // it runs as the only instance
  EXPECT_EQ(WaitExit(pid, kDeadline), 0);
  EXPECT_TRUE(WaitForText(desk.file("Log.txt"), "ALREADY_EXISTS, hWnd=7", kDeadline));
}

}  // namespace

// ---- Macro files at start-up, with the simulated mouse ----

namespace {

// A file of parts each ended by a NUL but the last, as the program writes
// the note of a folder rename.
std::string NoteBytes(std::initializer_list<std::string> parts) {
  std::string bytes;
  for (const std::string& p : parts) bytes += (bytes.empty() ? "" : std::string(1, '\0')) + p;
  return bytes;
}

// A macro record as the program writes its file.
std::string MacroImage(DWORD id, const char16_t* name) {
  ST_MACRO m{};
  m.dwMagic = MACRO_MAGIC;
  m.dwId = id;
  m.LoopCount = 1;
  U16Copy(m.szName, name);
  std::string bytes(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, bytes.data());
  return bytes;
}

KeyInfo BulletKey(DWORD id) {
  KeyInfo k{};
  k.dwFuncCode = MS_CODE_BULLET;
  k.dwMacroId = id;
  return k;
}

class StartupWithMouse : public Startup {
 protected:
  // The bundled configuration with the mouse alone, on the device simulator;
  // `simLines` go to its mouse's section of simdevices.ini.
  void WriteMouseCfg(const std::string& simLines = "") {
    std::string cfg = testsupport::WithIniValue(testsupport::BundledCfgWithOnly("MsFw"), "Debug", "2");
    cfg = testsupport::WithIniValue(cfg, "appdir", "MorvakTest");
    cfg = testsupport::WithIniValue(cfg, "Suwnd", "1");
    cfg = testsupport::WithIniValue(cfg, "TrayIcon", "0");
    prog.write("cfg.ini", cfg);
    std::filesystem::remove(prog.file("libhidlane.so"));
    std::filesystem::copy_file(MORVAK_BINARY_DIR "/sim/libhidlane_sim.so", prog.file("libhidlane.so"));
    prog.write("simdevices.ini",
               "[mouse]\nfamily = mouse\nvid = 0x258A\npid = 0x0028\nproduct = Morvak Gaming Mouse\n" + simLines);
  }
  // pro.dct with one profile whose mouse keys 3, 4 and 5 of mode 0 hold `keys`.
  void WriteProfile(const KeyInfo (&keys)[3]) {
    std::string bytes(PRO_DCT_SIZE, '\0');
    PROFILE p{};
    p.dwMagic = PROFILE_MAGIC;
    p.dwId = 1;
    U16Copy(p.szName, u"Mine");
    for (int i = 0; i < 3; ++i) p.Ms.Mode[0].Keys[0][3 + i] = keys[i];
    std::memcpy(bytes.data(), &p, PROFILE_SIZE);
    data.write("MorvakTest/pro.dct", bytes);
  }
  PROFILE SavedProfile() {
    const std::string bytes = data.read("MorvakTest/pro.dct");
    PROFILE p{};
    if (bytes.size() >= PROFILE_SIZE) std::memcpy(&p, bytes.data(), PROFILE_SIZE);
    return p;
  }
};

}  // namespace

// Keys whose macro and recoil macro did not load (their files are not there)
// keep them through the showing of the profile and the end save; a macro file
// whose name holds a tab loads, and its key keeps it too.
TEST_F(StartupWithMouse, KeysWhoseMacrosDidNotLoadKeepThemThroughTheShowingAndTheEndSave) {
  WriteMouseCfg();
  const KeyInfo keys[3] = {PackMacroMsKey(0x345678), BulletKey(0x345679), PackMacroMsKey(0x34567A)};
  WriteProfile(keys);
  data.write("MorvakTest/Mac/tab\there.mcf", MacroImage(0x34567A, u"tab"));
  const pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err.txt"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
  const PROFILE saved = SavedProfile();
  ASSERT_EQ(saved.dwId, 1u) << ReadFile(desk.file("Log.txt"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&saved.Ms.Mode[0].Keys[0][3 + i], &keys[i], sizeof(KeyInfo)), 0) << "key " << 3 + i;
  const std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_EQ(log.find("skipped file"), std::string::npos) << log;
  EXPECT_EQ(log.find("Macro file not loaded"), std::string::npos) << "a file that is not there is no news";
}

// The macro folder a link into a folder that is not mounted, and a recoil
// macro file cut short: the start tells which were not loaded and why (the
// log holds each line the message shows), the keys naming them keep them,
// and once the folder is there they load.
TEST_F(StartupWithMouse, MacroFilesThatDidNotLoadAreToldAndTheirKeysKeepThem) {
  WriteMouseCfg();
  const KeyInfo keys[3] = {PackMacroMsKey(0x345678), BulletKey(0x345679), PackMacroMsKey(0x34567A)};
  WriteProfile(keys);
  std::filesystem::create_directories(data.file("MorvakTest"));
  ASSERT_EQ(symlink(data.file("usb/Mac").c_str(), data.file("MorvakTest/Mac").c_str()), 0);
  data.write("MorvakTest/BMac/cut.mcb", MacroImage(0x345679, u"cut").substr(0, 700));
  const pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "Macro file not loaded, the folder cannot be opened (not mounted?): " +
                                                    data.file("MorvakTest/Mac"),
                          kDeadline))
      << ReadFile(desk.file("Log.txt"));
  EXPECT_TRUE(WaitForText(desk.file("Log.txt"),
                          "Macro file not loaded, not 1,480 bytes long: " + data.file("MorvakTest/BMac/cut.mcb"),
                          kDeadline));
  ASSERT_EQ(kill(pid, SIGTERM), 0);  // while the message is open
  ASSERT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
  PROFILE saved = SavedProfile();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&saved.Ms.Mode[0].Keys[0][3 + i], &keys[i], sizeof(KeyInfo)), 0) << "key " << 3 + i;

  // The folder mounted: the next start loads its macro and tells nothing.
  data.write("usb/Mac/back.mcf", MacroImage(0x345678, u"back"));
  data.write("MorvakTest/BMac/cut.mcb", MacroImage(0x345679, u"cut"));
  std::filesystem::remove(desk.file("Log.txt"));
  EXPECT_EQ(StartAndEnd(desk.file("err2.txt")), 0);
  EXPECT_EQ(ReadFile(desk.file("Log.txt")).find("Macro file not loaded"), std::string::npos);
  saved = SavedProfile();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&saved.Ms.Mode[0].Keys[0][3 + i], &keys[i], sizeof(KeyInfo)), 0) << "key " << 3 + i;
}

// Copies of the macro a keyboard key plays put into the macro folder while
// the program is closed, more of them than the store has places left and
// met before the played macros' files: the start leaves out copies and other
// macros, never a macro a key plays, and names the files it left out.
TEST_F(StartupWithMouse, CopiesOfAPlayedMacroLeaveNoKeyWithoutItsMacro) {
  WriteMouseCfg();
  const KeyInfo keys[3] = {PackMacroMsKey(0x345678), BulletKey(0x345679), PackMacroMsKey(0x34567A)};
  WriteProfile(keys);
  {
    std::string bytes = data.read("MorvakTest/pro.dct");
    PROFILE p{};
    std::memcpy(&p, bytes.data(), PROFILE_SIZE);
    p.Kb.Keys[20].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    p.Kb.Keys[20].dwMacroId = 0x34567B;
    std::memcpy(bytes.data(), &p, PROFILE_SIZE);
    data.write("MorvakTest/pro.dct", bytes);
  }
  const int others = MACRO_STORE_LIMIT - 10, copies = 30;
  for (int i = 0; i < others; ++i)
    data.write(StrFormat("MorvakTest/Mac/a/m%04d.mcf", i), MacroImage(0x100000 + DWORD(i), u"m"));
  data.write("MorvakTest/Mac/zz/keyboard.mcf", MacroImage(0x34567B, u"keyboard"));
  data.write("MorvakTest/Mac/zz/mouse.mcf", MacroImage(0x345678, u"mouse"));
  data.write("MorvakTest/Mac/zz/third.mcf", MacroImage(0x34567A, u"third"));
  data.write("MorvakTest/BMac/recoil.mcb", MacroImage(0x345679, u"recoil"));
  ASSERT_EQ(StartAndEnd(desk.file("err.txt")), 0) << ReadFile(desk.file("err.txt"));

  std::filesystem::create_directories(data.file("MorvakTest/Mac/b copies"));
  for (int i = 0; i < copies; ++i)
    std::filesystem::copy_file(data.file("MorvakTest/Mac/zz/keyboard.mcf"),
                               data.file(StrFormat("MorvakTest/Mac/b copies/keyboard (copy %d).mcf", i + 1)));
  std::filesystem::remove(desk.file("Log.txt"));
  const pid_t pid = Start(desk.file("err2.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "macro files not loaded, the store holds its most", kDeadline))
      << ReadFile(desk.file("err2.txt"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);  // while the message naming them is open
  ASSERT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err2.txt"));

  const std::string log = ReadFile(desk.file("Log.txt"));
  const std::string line = "LoadOrgMacros: not loaded, the store holds its most: ";
  int leftOut = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
    const std::string path = log.substr(at + line.size(), log.find('\n', at) - at - line.size());
    ++leftOut;
    EXPECT_EQ(path.find("/Mac/zz/"), std::string::npos) << "a macro a key plays was left out: " << path;
  }
  EXPECT_EQ(leftOut, others + copies + 3 - MACRO_STORE_LIMIT) << log;
}

namespace {

// A key configuration that gives every mouse key of every mode a left click.
std::string LeftClickKeyCfg() {
  auto cfg = std::make_unique<ST_KEYCFG>();
  std::memset(cfg.get(), 0, sizeof *cfg);
  cfg->dwMagic = KEYCFG_MAGIC;
  for (auto& mode : cfg->Keys)
    for (KeyInfo& key : mode) key.dwFuncCode = MS_CODE_LEFT_CLICK;
  return std::string(reinterpret_cast<const char*>(cfg.get()), sizeof *cfg);
}

}  // namespace

// keycfg.kyg a link into a synced folder, where a key-configuration import
// wrote it: the start reads it through the link, and the fresh profiles get
// its keys; the link and its file stay as they are.
TEST_F(StartupWithMouse, AKeyConfigurationThatIsALinkGivesTheFreshProfilesItsKeys) {
  WriteMouseCfg();
  TempDir synced;
  const std::string keys = LeftClickKeyCfg();
  synced.write("keycfg.kyg", keys);
  std::filesystem::create_directories(data.file("MorvakTest"));
  ASSERT_EQ(symlink(synced.file("keycfg.kyg").c_str(), data.file("MorvakTest/keycfg.kyg").c_str()), 0);
  ASSERT_EQ(StartAndEnd(desk.file("err.txt")), 0) << ReadFile(desk.file("err.txt"));
  const std::string pro = data.read("MorvakTest/pro.dct");
  ASSERT_EQ(ProfileNames(pro).size(), 3u) << ReadFile(desk.file("Log.txt"));
  for (int slot = 0; slot < 3; ++slot) {
    PROFILE p;
    std::memcpy(&p, pro.data() + slot * PROFILE_SIZE, PROFILE_SIZE);
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int k = 0; k < MS_KEY_COUNT; ++k)
        EXPECT_EQ(p.Ms.Mode[m].Keys[0][k].dwFuncCode, MS_CODE_LEFT_CLICK)
            << "profile " << slot + 1 << ", mode " << m << ", key " << k;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(data.file("MorvakTest/keycfg.kyg")));
  EXPECT_TRUE(synced.read("keycfg.kyg") == keys);
}

// pro.dct, curid.dct and keycfg.kyg links into a synced folder that is not
// mounted when the program starts: the start tells so, in one box, and goes
// on with fresh profiles. The folder appears while the program runs, with
// the user's four profiles: the end (SIGTERM while the box is open) writes
// nothing through the links, logs the refused save and ends with status 1.
// The files behind the links are byte for byte as they were, and the next
// start loads the user's profiles from them.
TEST_F(StartupWithMouse, FilesLinkedIntoAFolderNotMountedAtStartAreNotWrittenOverWhenItAppears) {
  WriteMouseCfg();
  const std::string away = data.file("usb/Morvak/");
  const std::string folder = data.file("MorvakTest/");
  std::filesystem::create_directories(folder);
  for (const std::string name : {"pro.dct", "curid.dct", "keycfg.kyg"})
    ASSERT_EQ(symlink((away + name).c_str(), (folder + name).c_str()), 0);
  const pid_t pid = Start(desk.file("err1.txt"));
  // Told while the profiles load, before the window is painted.
  std::string log;
  if (!testsupport::WaitUntil([&] {
        log = ReadFile(desk.file("Log.txt"));
        return log.find("Links out of reach told: ") != std::string::npos ||
               log.find("OnPaint: first") != std::string::npos;
      }, "the profiles loaded", kDeadline)) {
    EndAfterFailure(pid);
    FAIL() << log << ReadFile(desk.file("err1.txt"));
  }
  EXPECT_NE(log.find("These files in the folder " + folder + " are symbolic links to files that cannot be reached"),
            std::string::npos)
      << log;
  for (const std::string name : {"pro.dct", "curid.dct", "keycfg.kyg"})
    EXPECT_NE(log.find(name + ", a link to " + away + name + " (No such file or directory)"), std::string::npos)
        << name << "\n" << log;

  // The folder is mounted while the program runs.
  const std::vector<std::u16string> names = NumberedNames(u"Mine ", 4);
  const std::string pro = ProDct(names), current("\3\0\0\0", 4), keys = LeftClickKeyCfg();
  data.write("usb/Morvak/pro.dct", pro);
  data.write("usb/Morvak/curid.dct", current);
  data.write("usb/Morvak/keycfg.kyg", keys);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 1) << ReadFile(desk.file("err1.txt"));
  log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find("Not shown: [Error] pro.dct in the folder " + folder +
                     " was not saved: it is a symbolic link to " + away + "pro.dct"),
            std::string::npos)
      << log;
  EXPECT_TRUE(data.read("usb/Morvak/pro.dct") == pro) << "byte for byte";
  EXPECT_EQ(data.read("usb/Morvak/curid.dct"), current);
  EXPECT_TRUE(data.read("usb/Morvak/keycfg.kyg") == keys);
  for (const std::string name : {"pro.dct", "curid.dct", "keycfg.kyg"})
    EXPECT_TRUE(std::filesystem::is_symlink(folder + name)) << name;
  EXPECT_TRUE(KeptProDct().empty());

  // Started again with the folder there: the user's profiles load, the third
  // current, and the end writes them back through the links.
  EXPECT_EQ(StartAndEnd(desk.file("err2.txt")), 0) << ReadFile(desk.file("err2.txt"));
  EXPECT_EQ(ProfileNames(data.read("usb/Morvak/pro.dct")), names);
  EXPECT_EQ(data.read("usb/Morvak/curid.dct"), current);
  EXPECT_EQ(ReadFile(desk.file("Log.txt")).find("out of reach"), std::string::npos);
}

// 2,000 copies of one macro file (one identifier) and a signal early in the
// start (here while the box telling of a mouse this user may not open is
// up, before the macro files load): the program ends at once, renumbers no
// file and saves nothing, as it loaded nothing.
TEST_F(StartupWithMouse, ASignalBeforeTheMacroFilesLoadEndsTheStartWithoutReadingThem) {
  WriteMouseCfg("openerror = 13\n");
  const std::string image = MacroImage(0x123456, u"copy");
  for (int i = 0; i < 2000; ++i) data.write(StrFormat("MorvakTest/Mac/copy%04d.mcf", i), image);
  const pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "cannot be opened: Permission denied", kDeadline))
      << ReadFile(desk.file("err.txt"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
  const std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find("a signal came while the macro files loaded"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 11), "Driver exit");
  int renumbered = 0;
  for (int i = 0; i < 2000; ++i) renumbered += data.read(StrFormat("MorvakTest/Mac/copy%04d.mcf", i)) != image;
  EXPECT_EQ(renumbered, 0);
  EXPECT_FALSE(std::filesystem::exists(data.file("MorvakTest/pro.dct"))) << "nothing was loaded to save";
}

// 2,000 copies of one macro file made while the program was closed, and a
// signal while the start writes the copies' new identifiers, with eight busy
// loops beside it: the walk and its writes stop between files and the
// program ends within two seconds, nothing taken in after the stop.
TEST_F(StartupWithMouse, ASignalWhileTheStartWritesTheCopiesNewIdentifiersEndsItWithinTwoSecondsUnderLoad) {
  WriteMouseCfg();
  const std::string image = MacroImage(0x123456, u"copy");
  for (int i = 0; i < 2000; ++i) data.write(StrFormat("MorvakTest/Mac/copy%04d.mcf", i), image);
  const pid_t pid = Start(desk.file("err.txt"));
  ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "is a copy of 0x123456", kDeadline)) << ReadFile(desk.file("err.txt"));
  std::atomic<bool> busy{true};
  std::vector<std::thread> loops;
  for (int i = 0; i < 8; ++i)
    loops.emplace_back([&busy] {
      volatile unsigned long spin = 0;
      while (busy.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const auto sent = std::chrono::steady_clock::now();
  const int status = WaitExit(pid, 2s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  busy = false;
  for (std::thread& t : loops) t.join();
  EXPECT_EQ(status, 0) << "ended after " << took.count() << " ms (-1: not within 2 s)\n"
                       << ReadFile(desk.file("err.txt"));
  const std::string log = ReadFile(desk.file("Log.txt"));
  EXPECT_NE(log.find("a signal came while the macro files loaded"), std::string::npos) << log.substr(log.size() - 2000);
  int renumbered = 0;
  for (int i = 0; i < 2000; ++i) renumbered += data.read(StrFormat("MorvakTest/Mac/copy%04d.mcf", i)) != image;
  EXPECT_GT(renumbered, 0);
  EXPECT_LT(renumbered, 1999) << "the writes stopped with the walk";
}

// ---- On a screen of the test's own, with real keys ----

namespace {

// The bundled configuration's mouse on an X server of the test's own with a
// window manager, where real keys (XTest) answer the program's file dialogs.
class StartupOnTheDesktop : public StartupWithMouse {
 protected:
  // The bundled texts name the lock and the window.
  static constexpr const char* kLock = "MorvakGamingCenterInstance";
  static constexpr const char16_t* kTitle = u"Morvak Gaming Center";

  // A window shown that is none of `known`, once the window manager gives it
  // the keyboard; 0 when none shows within the deadline.
  unsigned long NextFocusedWindow(testsupport::XScreen& x, const std::vector<unsigned long>& known) {
    unsigned long found = 0;
    testsupport::WaitUntil([&] {
      const unsigned long focus = x.Focus();
      for (const auto& [window, place] : x.Clients())
        if (window == focus && std::find(known.begin(), known.end(), window) == known.end()) found = window;
      return found != 0;
    }, "a new window shows and has the keyboard", kDeadline);
    return found;
  }
};

}  // namespace

// A .bkm import asks whether to replace a macro file of its folder; the
// program ends by a signal while that question is open. The end saves the
// profiles the program holds, and the question's end stops the import: no
// profile is added, no macro file written, nothing saved after the end save.
TEST_F(StartupOnTheDesktop, ASignalWhileAnImportAsksToReplaceAMacroStopsTheImportWithoutAnotherWrite) {
  WriteMouseCfg();
  const KeyInfo keys[3] = {PackMacroMsKey(0x345678), PackMacroMsKey(0x345678), PackMacroMsKey(0x345678)};
  WriteProfile(keys);
  const std::string profiles = data.read("MorvakTest/pro.dct");
  const std::string alpha = MacroImage(0x345678, u"Alpha");
  // The file's profile names its own Alpha, which the title's folder holds.
  ST_BKM img{};
  PROFILE& game = img.Profile;
  game.dwMagic = PROFILE_MAGIC;
  game.dwId = 2;
  U16Copy(game.szName, u"Game");
  game.Ms.Mode[0].Keys[0][3] = PackMacroMsKey(0x345679);
  const std::string imported = MacroImage(0x345679, u"Alpha");
  std::memcpy(img.Slot[0], imported.data(), MACRO_RECORD_SIZE);
  data.write("copy.bkm", std::string(reinterpret_cast<const char*>(&img), sizeof img));

  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
    data.write("MorvakTest/pro.dct", profiles);
    std::filesystem::remove_all(data.file("MorvakTest/Mac"));
    data.write("MorvakTest/Mac/copy/Alpha.mcf", alpha);
    std::filesystem::remove(desk.file("Log.txt"));
    testsupport::XScreen x;
    ASSERT_TRUE(x.Start(desk.path())) << "no X server with a window manager";
    extraEnv = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Name()};
    const pid_t pid = Start(desk.file("err.txt"));
    ASSERT_TRUE(WaitForText(desk.file("Log.txt"), "OnConfig", kDeadline)) << ReadFile(desk.file("err.txt"));
    const unsigned long main = NextFocusedWindow(x, {});
    ASSERT_NE(main, 0u);
    // The profile menu's "Import": the file dialog opens in the home folder.
    ASSERT_NE(PostToRunning(WM_MENU_PICK, 2, kLock, kTitle, 4), 0u);
    const unsigned long files = NextFocusedWindow(x, {main});
    ASSERT_NE(files, 0u);
    testsupport::XInput input(x.Name());
    ASSERT_TRUE(input.Ready());
    input.Type(QStringLiteral("copy"));
    input.Key("period");
    input.Type(QStringLiteral("bkm"));
    input.Key("Return");
    ASSERT_NE(NextFocusedWindow(x, {main, files}), 0u) << "the question shows";
    ASSERT_EQ(kill(pid, sig), 0);
    EXPECT_EQ(WaitExit(pid, kDeadline), 0) << ReadFile(desk.file("err.txt"));
    const std::string log = ReadFile(desk.file("Log.txt"));
    EXPECT_NE(log.find("ImportProfileBkm: the program ends"), std::string::npos)
        << log.substr(log.size() - std::min<size_t>(log.size(), 2000));
    EXPECT_EQ(ProfileNames(data.read("MorvakTest/pro.dct")), std::vector<std::u16string>{u"Mine"});
    EXPECT_EQ(data.read("MorvakTest/Mac/copy/Alpha.mcf"), alpha);
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data.file("MorvakTest/Mac")))
      written.push_back(e.path().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{data.file("MorvakTest/Mac/copy"),
                                                 data.file("MorvakTest/Mac/copy/Alpha.mcf")}));
    extraEnv.clear();
  }
}

// A folder rename stopped before its end left its note and the folder's
// picture under its second name beside it, the same file: the start removes
// that name and the note, a note in the state folder as a rename writes it
// and one an earlier version left in the data folder alike. A second name
// of the picture that the user made (a hard link, as ln or a tool merging
// equal files makes) and a picture of the same bytes that is another file
// stay.
TEST_F(StartupWithMouse, TheStartRemovesThePicturesSecondNameThatAStoppedFolderRenameLeft) {
  WriteMouseCfg();
  data.write("MorvakTest/Mac/Games/Games.png", "icon");
  ASSERT_EQ(link(data.file("MorvakTest/Mac/Games/Games.png").c_str(),
                 data.file("MorvakTest/Mac/Games/Games (backup).png").c_str()),
            0);
  data.write("MorvakTest/Mac/Games/Copy.png", "icon");
  data.write("MorvakTest/Mac/Games/tap.mcf", MacroImage(0x345678, u"tap"));
  const std::string stateNote = DataFolderStatePath("folder-rename-1", data.file(".local/state/MorvakTest/"),
                                                    data.file("MorvakTest/"));
  for (const std::string& note : {stateNote, data.file("MorvakTest/.morvak-rename-1")}) {
    SCOPED_TRACE(note);
    ASSERT_EQ(link(data.file("MorvakTest/Mac/Games/Games.png").c_str(),
                   data.file("MorvakTest/Mac/Games/Shooters.png").c_str()),
              0);
    // The note as the program writes it: the parent below the data folder,
    // the old name, the new name, whether the picture's new name was there
    // before.
    std::filesystem::create_directories(std::filesystem::path(note).parent_path());
    std::ofstream(note, std::ios::binary) << NoteBytes({"Mac", "Shooters", "Games", "0"});
    EXPECT_EQ(StartAndEnd(desk.file("err.txt")), 0) << ReadFile(desk.file("err.txt"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(data.file("MorvakTest/Mac/Games")))
      left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Copy.png", "Games (backup).png", "Games.png", "tap.mcf"}));
    EXPECT_EQ(data.read("MorvakTest/Mac/Games/Games.png"), "icon");
    EXPECT_EQ(data.read("MorvakTest/Mac/Games/Games (backup).png"), "icon");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(note))) << "the note is gone";
  }
}

// Notes of folder renames are outside input. A note that names a file
// outside its folder (a path up and out of it, an absolute path) removes
// nothing, though that file is a second name of the folder's picture: a
// note left in a macro folder by an earlier version, and a note in the data
// folder that names such a file or a folder outside the macro folders.
// Every file, and every note, stays byte for byte.
TEST_F(StartupWithMouse, ARenameNoteThatNamesAFileOutsideItsFolderRemovesNothing) {
  WriteMouseCfg();
  const std::string keep = data.file("keep");
  data.write("MorvakTest/Mac/Games/Games.png", "icon");
  data.write("MorvakTest/Mac/Races/Races.png", "race");
  data.write("MorvakTest/Mac/Games/tap.mcf", MacroImage(0x345678, u"tap"));
  std::filesystem::create_directories(keep);
  for (const auto& [picture, second] : {std::pair<const char*, const char*>{"Games/Games.png", "mine.png"},
                                        {"Races/Races.png", "abs.png"},
                                        {"Games/Games.png", "up.png"},
                                        {"Games/Games.png", "keep.png"},
                                        {"Games/Games.png", "root.png"}})
    ASSERT_EQ(link(data.file(std::string("MorvakTest/Mac/") + picture).c_str(), (keep + "/" + second).c_str()), 0);
  const std::vector<std::pair<std::string, std::string>> notes = {
      {"MorvakTest/Mac/Games/.morvak-rename", NoteBytes({"../../../keep/mine", "Games", "0"})},
      {"MorvakTest/Mac/Races/.morvak-rename", NoteBytes({keep + "/abs", "Races", "0"})},
      {"MorvakTest/.morvak-rename-1", NoteBytes({"Mac", "../../keep/up", "Games", "0"})},
      {"MorvakTest/.morvak-rename-2", NoteBytes({"Mac/Games/../../..", "keep", "root", "0"})},
      {"MorvakTest/.morvak-rename-3", NoteBytes({"Mac", keep + "/abs", "Races", "0"})},
  };
  for (const auto& [name, bytes] : notes) data.write(name, bytes);
  EXPECT_EQ(StartAndEnd(desk.file("err.txt")), 0) << ReadFile(desk.file("err.txt"));
  for (const char* second : {"mine.png", "up.png", "keep.png", "root.png"})
    EXPECT_EQ(data.read(std::string("keep/") + second), "icon") << second;
  EXPECT_EQ(data.read("keep/abs.png"), "race");
  EXPECT_EQ(data.read("MorvakTest/Mac/Games/Games.png"), "icon");
  EXPECT_EQ(data.read("MorvakTest/Mac/Races/Races.png"), "race");
  for (const auto& [name, bytes] : notes) EXPECT_EQ(data.read(name), bytes) << name;
}

// A FIFO, a socket, a folder or a link in a rename note's place stops
// nothing: the start neither waits on it nor follows it, the window comes up
// and the program ends on SIGTERM; each stays as it was, and so does the
// file the link names and the pictures.
TEST_F(StartupWithMouse, SomethingElseInARenameNotesPlaceDoesNotStopTheStart) {
  WriteMouseCfg();
  data.write("MorvakTest/Mac/Games/Games.png", "icon");
  ASSERT_EQ(link(data.file("MorvakTest/Mac/Games/Games.png").c_str(),
                 data.file("MorvakTest/Mac/Games/Shooters.png").c_str()),
            0);
  data.write("MorvakTest/Mac/Games/tap.mcf", MacroImage(0x345678, u"tap"));
  const std::string linked = NoteBytes({"Mac", "Shooters", "Games", "0"});
  data.write("elsewhere", linked);
  const std::pair<std::string, std::string> places[] = {
      {"MorvakTest/Mac/Games/.morvak-rename", "fifo"}, {"MorvakTest/.morvak-rename-1", "fifo"},
      {"MorvakTest/.morvak-rename-2", "socket"},        {"MorvakTest/.morvak-rename-3", "folder"},
      {"MorvakTest/.morvak-rename-4", "link"},
  };
  for (const auto& [place, kind] : places) {
    if (kind == "folder")
      std::filesystem::create_directories(data.file(place));
    else if (kind == "link")
      ASSERT_EQ(symlink(data.file("elsewhere").c_str(), data.file(place).c_str()), 0);
    else
      ASSERT_TRUE(testsupport::MakeNode(kind, data.file(place))) << place;
  }
  EXPECT_EQ(StartAndEnd(desk.file("err.txt")), 0) << ReadFile(desk.file("err.txt"));
  for (const auto& [place, kind] : places) EXPECT_EQ(testsupport::KindAt(data.file(place)), kind) << place;
  EXPECT_EQ(data.read("elsewhere"), linked);
  EXPECT_EQ(data.read("MorvakTest/Mac/Games/Games.png"), "icon");
  EXPECT_EQ(data.read("MorvakTest/Mac/Games/Shooters.png"), "icon");
}

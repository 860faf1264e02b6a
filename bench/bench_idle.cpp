// The whole program left idle on its first page (the mouse page, with the
// mouse's lighting preview running), on each desktop of the benchmark's own:
// X11 (an Xvfb server with a window manager, openbox) and Wayland (weston,
// started by scripts/with-weston as the tests start it). The figure is its
// share of one core, the CPU time of all its threads (utime + stime of
// /proc/PID/stat) over the time measured. Side by side in the same run, on
// each desktop:
// - the floor, bench_window: a bare Qt Widgets window of the main window's
//   size, linked as the program is, drawing one line of text;
// - the program with its previews off (ShowEffect=0 in every section of its
//   cfg.ini, the program's own setting), which tells what the rest of the
//   idle program costs.
// Each kind starts from a copy of the demo program folder (the simulator
// with its mouse, keyboard and pad attached), is given a few seconds after
// its first paint to settle and is then measured; the kinds take turns, and
// the figure of a kind is its median over the rounds. The share of the X
// server or the compositor over the same time is shown beside each (the
// picture the program repaints is copied there too). After its measured
// time each start is looked at twice, a fifth of a second apart, on the
// screen (the X server's root window; a screenshot of weston's output): the
// program with the preview must change pixels there (else the preview did
// not run and the figure says nothing), the other two none.
// Target, on each desktop: the program idle with the preview running at most
// 3 % of a core. The exit status is 1 when a target is missed.
//
//   bench_idle [benchmark flags] [x11|wayland] [SECONDS [ROUNDS]]
// Both desktops unless one is named; SECONDS measured of each start (30),
// ROUNDS of the three kinds (1).
// Qt before Xlib, whose macros (None, Bool, Status) Qt's headers would meet.
#include <QImage>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "waitexit.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double kTargetPct = 3.0;
constexpr auto kSettle = 5s;
constexpr auto kPaintLimit = 60s;
constexpr auto kExitLimit = 30s;
constexpr auto kLookApart = 200ms;

int g_seconds = 30;
int g_rounds = 1;
// The processes that keep the desktops of the run, ended on a failure too.
std::vector<pid_t> g_keepers;

void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_idle: %s\n", why.c_str());
  for (auto pid = g_keepers.rbegin(); pid != g_keepers.rend(); ++pid)
    if (*pid > 0) kill(*pid, SIGTERM);
  std::exit(1);
}

void Forget(pid_t pid) { g_keepers.erase(std::remove(g_keepers.begin(), g_keepers.end(), pid), g_keepers.end()); }

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Starts `args` with `env` added to none, standard output to /dev/null and
// standard error to `err`; `fd3`, when not -1, becomes its descriptor 3; in
// the folder `dir` when one is given.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& err,
            int fd3 = -1, const std::string& dir = {}) {
  std::vector<std::string> all = env;
  if (const char* p = getenv("PATH")) all.push_back(std::string("PATH=") + p);
  std::vector<char*> envp, argv;
  for (auto& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&fa, fd3, 3);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, a[0].c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) Fail("cannot start " + a[0]);
  return pid;
}

using benchproc::WaitExit;

// CPU time of process `pid`, all its threads, user and system, in seconds.
double CpuSeconds(pid_t pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) Fail("cannot read the CPU time of " + std::to_string(pid));
  // After the name: state (field 3) ... utime (14), stime (15).
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                  &stime) != 2)
    Fail("cannot parse the CPU time of " + std::to_string(pid));
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Reads from `fd` until a line has come (within a minute); the line
// without its end, empty when none came.
std::string ReadLine(int fd) {
  std::string text;
  pollfd p{fd, POLLIN, 0};
  char buf[256];
  for (ssize_t n; text.find('\n') == std::string::npos && poll(&p, 1, 60000) == 1 && (n = read(fd, buf, sizeof buf)) > 0;)
    text.append(buf, size_t(n));
  const size_t nl = text.find('\n');
  return nl == std::string::npos ? std::string() : text.substr(0, nl);
}

// A desktop the programs measured run on.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Its name in the results.
  virtual const char* Name() const = 0;
  // Starts it, with its files in the folder `dir`.
  virtual void Start(const std::string& dir) = 0;
  // What a program is given to show its windows there.
  virtual std::vector<std::string> Env() const = 0;
  // The process that puts the programs' pictures on the screen.
  virtual pid_t Server() const = 0;
  // The screen's pixels now.
  virtual std::vector<uint32_t> Grab() = 0;
  virtual void Stop() = 0;
};

// An X server (Xvfb) and its window manager (openbox).
class X11Desktop : public Desktop {
 public:
  const char* Name() const override { return "X11 (Xvfb and openbox)"; }

  void Start(const std::string& dir) override {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
    // -displayfd: the server picks a free display and writes its number
    // once it takes connections.
    m_xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {},
                   dir + "/xvfb.txt", fds[1]);
    g_keepers.push_back(m_xvfb);
    close(fds[1]);
    const std::string number = ReadLine(fds[0]);
    close(fds[0]);
    if (number.empty()) Fail("Xvfb gave no display; see " + dir + "/xvfb.txt");
    m_name = ":" + number;
    m_dpy = XOpenDisplay(m_name.c_str());
    if (!m_dpy) Fail("cannot open the display " + m_name);
    m_wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + m_name, "HOME=" + dir}, dir + "/openbox.txt");
    g_keepers.push_back(m_wm);
    // The window manager names its check window on the root window.
    const Atom check = XInternAtom(m_dpy, "_NET_SUPPORTING_WM_CHECK", False);
    const auto end = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      Atom type;
      int format;
      unsigned long n = 0, rest = 0;
      unsigned char* data = nullptr;
      const bool set = XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &n, &rest, &data) == Success &&
                       data && n == 1;
      if (data) XFree(data);
      if (set) break;
      if (std::chrono::steady_clock::now() > end) Fail("openbox does not run; see " + dir + "/openbox.txt");
      std::this_thread::sleep_for(50ms);
    }
  }

  std::vector<std::string> Env() const override { return {"DISPLAY=" + m_name, "QT_QPA_PLATFORM=xcb"}; }
  pid_t Server() const override { return m_xvfb; }

  std::vector<uint32_t> Grab() override {
    const int w = DisplayWidth(m_dpy, DefaultScreen(m_dpy)), h = DisplayHeight(m_dpy, DefaultScreen(m_dpy));
    XImage* img = XGetImage(m_dpy, DefaultRootWindow(m_dpy), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) Fail("cannot read the screen");
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = uint32_t(XGetPixel(img, x, y));
    XDestroyImage(img);
    return px;
  }

  void Stop() override {
    if (m_dpy) XCloseDisplay(m_dpy);
    m_dpy = nullptr;
    for (pid_t* pid : {&m_wm, &m_xvfb})
      if (*pid > 0) {
        kill(*pid, SIGTERM);
        WaitExit(*pid, 10s);
        Forget(*pid);
        *pid = -1;
      }
  }

 private:
  pid_t m_xvfb = -1, m_wm = -1;
  std::string m_name;
  ::Display* m_dpy = nullptr;
};

// The parent process of `pid`; -1 when it has ended.
pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  int parent = -1;
  if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) != 1) return -1;
  return parent;
}

// weston as the tests have it: scripts/with-weston runs, in place of a test,
// a shell that tells the compositor's socket and waits, so the compositor
// lives until that shell is ended and the script stops it.
class WaylandDesktop : public Desktop {
 public:
  const char* Name() const override { return "Wayland (weston)"; }

  void Start(const std::string& dir) override {
    m_dir = dir;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
    m_script = Spawn({MORVAK_SOURCE_DIR "/scripts/with-weston", "sh", "-c",
                      "echo \"$$ $XDG_RUNTIME_DIR $WAYLAND_DISPLAY\" >&3; exec 3>&-; exec sleep 2147483647"},
                     {}, dir + "/weston.txt", fds[1]);
    g_keepers.push_back(m_script);
    close(fds[1]);
    const std::string line = ReadLine(fds[0]);
    close(fds[0]);
    char runtime[4096] = {}, socket[256] = {};
    int waiter = -1;
    if (std::sscanf(line.c_str(), "%d %4095s %255s", &waiter, runtime, socket) != 3)
      Fail("weston did not start; see " + dir + "/weston.txt");
    // Ended first on a failure: the script stops the compositor once its
    // command has ended.
    m_waiter = waiter;
    g_keepers.push_back(m_waiter);
    m_runtime = runtime;
    m_socket = m_runtime + "/" + socket;
    // The compositor: the script's child that is not the waiting shell.
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = pid_t(std::stol(name));
      if (pid != m_waiter && ParentOf(pid) == m_script &&
          ReadAll("/proc/" + name + "/comm").rfind("weston", 0) == 0)
        m_weston = pid;
    }
    if (m_weston < 0) Fail("weston's process not found; see " + dir + "/weston.txt");
  }

  std::vector<std::string> Env() const override {
    // The socket by its path: each program keeps a runtime folder of its own.
    return {"WAYLAND_DISPLAY=" + m_socket, "QT_QPA_PLATFORM=wayland"};
  }
  pid_t Server() const override { return m_weston; }

  // A screenshot of the output (the compositor runs with --debug, which
  // lets weston-screenshooter take it).
  std::vector<uint32_t> Grab() override {
    const std::string shots = m_dir + "/shots";
    fs::remove_all(shots);
    fs::create_directories(shots);
    // It writes the shot into the folder it runs in.
    const pid_t pid = Spawn({"weston-screenshooter"}, {"XDG_RUNTIME_DIR=" + m_runtime, "WAYLAND_DISPLAY=" + m_socket},
                            m_dir + "/screenshooter.txt", -1, shots);
    if (WaitExit(pid, 60s) != 0) Fail("no screenshot; see " + m_dir + "/screenshooter.txt");
    for (const auto& e : fs::directory_iterator(shots)) {
      const QImage img = QImage(QString::fromStdString(e.path().string())).convertToFormat(QImage::Format_RGB32);
      if (img.isNull()) continue;
      std::vector<uint32_t> px(size_t(img.width()) * size_t(img.height()));
      for (int y = 0; y < img.height(); ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(img.constScanLine(y)), img.width(),
                    px.begin() + ptrdiff_t(y) * img.width());
      return px;
    }
    Fail("the screenshot cannot be read; see " + shots);
    return {};
  }

  void Stop() override {
    if (m_waiter > 0) kill(m_waiter, SIGTERM);
    Forget(m_waiter);
    if (m_script > 0 && WaitExit(m_script, 30s) < 0) Fail("scripts/with-weston did not end");
    Forget(m_script);
    m_script = m_waiter = m_weston = -1;
  }

 private:
  std::string m_dir, m_runtime, m_socket;
  pid_t m_script = -1, m_waiter = -1, m_weston = -1;
};

enum Kind { kWindow, kStill, kPreview };
constexpr const char* kKindNames[] = {"bare window", "program, previews off", "program, preview running"};

struct Setup {
  std::string root;
  std::string prog;   // a copy of the demo folder
  std::string still;  // the same with ShowEffect=0 everywhere
  std::string home;
  std::vector<std::string> windowArgs;  // bench_window after its log path
  // The desktops measured on, each started in a folder of its own.
  std::vector<std::unique_ptr<Desktop>> desktops;
};

// The desktops named on the command line (both when none).
bool g_x11 = false, g_wayland = false;

// Writes `value` for every key `key` of the INI file `path`.
void SetEveryKey(const std::string& path, const std::string& key, const std::string& value) {
  const std::string text = ReadAll(path);
  const std::regex line("(^|\n)" + key + "=[^\r\n]*");
  const std::string out = std::regex_replace(text, line, "$1" + key + "=" + value);
  if (out == text) Fail(path + " has no " + key);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}

// The value of `key` in section `section` of the INI text; empty when none.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
  const size_t at = text.find("[" + section + "]");
  if (at == std::string::npos) return {};
  const size_t end = text.find("\n[", at + 1);
  const size_t k = text.find("\n" + key + "=", at);
  if (k == std::string::npos || k > end) return {};
  const size_t v = k + key.size() + 2;
  std::string value = text.substr(v, text.find_first_of("\r\n", v) - v);
  return value;
}

Setup& Prepare() {
  static Setup s;
  if (!s.root.empty()) return s;
  char dirTemplate[] = "/tmp/morvak-bench-idle-XXXXXX";
  if (!mkdtemp(dirTemplate)) Fail("no temporary folder");
  s.root = dirTemplate;
  s.prog = s.root + "/prog/";
  s.still = s.root + "/still/";
  s.home = s.root + "/home";
  fs::create_directories(s.home);
  fs::copy(MORVAK_BINARY_DIR "/demo", s.prog, fs::copy_options::recursive);
  fs::copy(MORVAK_BINARY_DIR "/demo", s.still, fs::copy_options::recursive);
  SetEveryKey(s.still + "cfg.ini", "ShowEffect", "0");
  const std::string cfg = ReadAll(s.prog + "cfg.ini");
  if (IniValue(cfg, "MS", "ShowEffect") == "0") Fail("the demo's cfg.ini has the mouse preview off");
  std::string picture;
  for (const auto& e : fs::recursive_directory_iterator(s.prog))
    if (e.path().filename() == "main_nr.png") {
      picture = e.path().string();
      break;
    }
  if (picture.empty()) Fail("the demo folder has no main_nr.png");
  const std::string face = IniValue(cfg, "OPT", "FontName"), size = IniValue(cfg, "OPT", "FontSize");
  const bool fontFile = fs::is_regular_file(s.prog + "appfont.ttf") && !face.empty();
  s.windowArgs = {picture, fontFile ? s.prog + "appfont.ttf" : "", face, size.empty() ? "14" : size};
  if (g_x11) s.desktops.push_back(std::make_unique<X11Desktop>());
  if (g_wayland) s.desktops.push_back(std::make_unique<WaylandDesktop>());
  for (size_t d = 0; d < s.desktops.size(); ++d) {
    const std::string dir = s.root + "/desktop" + std::to_string(d);
    fs::create_directories(dir);
    s.desktops[d]->Start(dir);
  }
  return s;
}

struct Measure {
  double pct = 0;        // the start's share of one core
  double serverPct = 0;  // the X server's or the compositor's meanwhile
  size_t changed = 0;    // screen pixels changed between two looks
};

// The screen pixels that differ between two looks `kLookApart` apart; the
// most of three pairs of looks.
size_t ChangedPixels(Desktop& d) {
  size_t most = 0;
  for (int i = 0; i < 3; ++i) {
    const auto a = d.Grab();
    std::this_thread::sleep_for(kLookApart);
    const auto b = d.Grab();
    size_t n = 0;
    for (size_t p = 0; p < a.size(); ++p) n += a[p] != b[p];
    most = std::max(most, n);
  }
  return most;
}

// One start of `kind` on `desk`: a fresh desktop folder, runtime and data
// folder, spawn, wait for the first paint, settle, measure, look, end.
Measure RunOnce(Setup& s, Desktop& desktop, Kind kind, int serial) {
  const std::string run = s.root + "/run" + std::to_string(serial);
  const std::string desk = run + "/desk", rt = run + "/rt", data = run + "/data", marks = run + "/marks.txt";
  fs::create_directories(desk);
  fs::create_directories(rt);
  fs::create_directories(data);
  fs::permissions(rt, fs::perms::owner_all);  // a runtime folder is private
  std::vector<std::string> env = {"MORVAK_DESKTOP_DIR=" + desk,
                                        "MORVAK_DATA_HOME=" + data,
                                        "MORVAK_RUNTIME_DIR=" + rt,
                                        "XDG_RUNTIME_DIR=" + rt,
                                        "HOME=" + s.home,
                                        "MORVAK_STARTUP_MARKS=" + marks,
                                        // No session bus: Qt's bridges stay quiet, as under scripts/with-xvfb.
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + run + "/no-session-bus"};
  for (const std::string& e : desktop.Env()) env.push_back(e);
  std::vector<std::string> args;
  if (kind == kWindow) {
    args = {MORVAK_BINARY_DIR "/bench/bench_window", desk + "/Log.txt"};
    args.insert(args.end(), s.windowArgs.begin(), s.windowArgs.end());
  } else {
    args = {(kind == kStill ? s.still : s.prog) + "morvak"};
  }
  const pid_t pid = Spawn(args, env, run + "/err.txt");
  const auto t0 = std::chrono::steady_clock::now();
  while (ReadAll(marks).find(" paint") == std::string::npos) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) Fail("the program ended before its first paint; see " + run);
    if (std::chrono::steady_clock::now() - t0 > kPaintLimit) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      Fail("no first paint in time; see " + run);
    }
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(kSettle);

  const double cpu0 = CpuSeconds(pid), server0 = CpuSeconds(desktop.Server());
  const auto w0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(g_seconds));
  const double cpu1 = CpuSeconds(pid), server1 = CpuSeconds(desktop.Server());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  Measure m;
  m.pct = 100 * (cpu1 - cpu0) / wall;
  m.serverPct = 100 * (server1 - server0) / wall;
  m.changed = ChangedPixels(desktop);

  kill(pid, SIGTERM);
  if (WaitExit(pid, kExitLimit) < 0) Fail("it did not end; see " + run);
  if (kind == kPreview && m.changed == 0) Fail("the preview changed nothing on the screen; see " + run);
  fs::remove_all(run);
  return m;
}

using benchproc::Median;

// The measures of each desktop (as Setup::desktops), kind by kind.
std::vector<std::array<std::vector<Measure>, 3>> g_runs;

// Each iteration is one round: on each desktop every kind once, the order
// turning; the iteration's time is the costliest figure of the program with
// the preview.
void BM_IdleOnFirstPage(benchmark::State& state) {
  Setup& s = Prepare();
  g_runs.resize(s.desktops.size());
  int serial = 0, turn = 0;
  for (auto _ : state) {
    const Kind order[3][3] = {{kWindow, kStill, kPreview}, {kStill, kPreview, kWindow}, {kPreview, kWindow, kStill}};
    double costliest = 0;
    for (size_t d = 0; d < s.desktops.size(); ++d) {
      Desktop& desktop = *s.desktops[d];
      for (Kind k : order[turn % 3]) {
        const Measure m = RunOnce(s, desktop, k, serial++);
        g_runs[d][k].push_back(m);
        std::fprintf(stderr, "%s, %s: %.2f %% of a core, its server %.2f %%, %zu pixels changing\n", desktop.Name(),
                     kKindNames[k], m.pct, m.serverPct, m.changed);
        if (k == kPreview) costliest = std::max(costliest, m.pct);
      }
    }
    ++turn;
    state.SetIterationTime(costliest / 100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<int> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "x11" || arg == "wayland") {
      (arg == "x11" ? g_x11 : g_wayland) = true;
      continue;
    }
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    if (*end != 0 || v < 1) {
      std::fprintf(stderr, "usage: %s [benchmark flags] [x11|wayland] [SECONDS [ROUNDS]]\n", argv[0]);
      return 1;
    }
    numbers.push_back(int(v));
  }
  if (!g_x11 && !g_wayland) g_x11 = g_wayland = true;
  if (numbers.size() > 0) g_seconds = numbers[0];
  if (numbers.size() > 1) g_rounds = numbers[1];
  benchmark::RegisterBenchmark("BM_IdleOnFirstPage", BM_IdleOnFirstPage)
      ->Iterations(g_rounds)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Setup& s = Prepare();
  for (auto& desktop : s.desktops) desktop->Stop();
  if (g_runs.empty()) return 0;
  std::printf("idle on the first page, %d s after a %lld s settle, median of %d rounds, share of one core (the X "
              "server's or the compositor's meanwhile; screen pixels changing in %lld ms):\n",
              g_seconds, static_cast<long long>(kSettle.count()), g_rounds,
              static_cast<long long>(kLookApart.count()));
  std::vector<double> previewPct;
  for (size_t d = 0; d < g_runs.size(); ++d) {
    std::printf("  %s:\n", s.desktops[d]->Name());
    for (int k = 0; k < 3; ++k) {
      std::vector<double> a, b;
      size_t changed = 0;
      for (const Measure& m : g_runs[d][k]) {
        a.push_back(m.pct);
        b.push_back(m.serverPct);
        changed = std::max(changed, m.changed);
      }
      std::printf("    %-26s %6.2f %%  (server %6.2f %%; %zu pixels)\n", kKindNames[k], Median(a), Median(b), changed);
      if (k == kPreview) previewPct.push_back(Median(a));
    }
  }
  bool missed = false;
  for (size_t d = 0; d < g_runs.size(); ++d) {
    const bool met = previewPct[d] <= kTargetPct;
    missed = missed || !met;
    std::printf("program idle on its first page with the preview running on %s, share of one core: %.2f %% (target "
                "%.1f %%): %s\n",
                s.desktops[d]->Name(), previewPct[d], kTargetPct, met ? "met" : "missed");
  }
  fs::remove_all(s.root);
  return missed ? 1 : 0;
}

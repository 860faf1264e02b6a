// The whole program left idle on its first page (the mouse page, with the
// mouse's lighting preview running), on an X server of the benchmark's own
// (Xvfb) with a window manager (openbox): its share of one core, the CPU
// time of all its threads (utime + stime of /proc/PID/stat) over the time
// measured. Side by side in the same run:
// - the floor, bench_window: a bare Qt Widgets window of the main window's
//   size, linked as the program is, drawing one line of text;
// - the program with its previews off (ShowEffect=0 in every section of its
//   cfg.ini, the program's own setting), which tells what the rest of the
//   idle program costs.
// Each kind starts from a copy of the demo program folder (the simulator
// with its mouse, keyboard and pad attached), is given a few seconds after
// its first paint to settle and is then measured; the kinds take turns, and
// the figure of a kind is its median over the rounds. The X server's share
// over the same time is shown beside each (the picture the program repaints
// is copied there too). After its measured time each start is looked at
// twice, a fifth of a second apart, on the screen: the program with the
// preview must change pixels there (else the preview did not run and the
// figure says nothing), the other two none.
// Target: the program idle with the preview running at most 3 % of a core.
//
//   bench_idle [benchmark flags] [SECONDS [ROUNDS]]
// SECONDS measured of each start (30), ROUNDS of the three kinds (1).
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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
// The X server and window manager of the run, ended on a failure too.
pid_t g_server = -1, g_manager = -1;

void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_idle: %s\n", why.c_str());
  for (pid_t pid : {g_manager, g_server})
    if (pid > 0) kill(pid, SIGTERM);
  std::exit(1);
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Starts `args` with `env` added to none, standard output to /dev/null and
// standard error to `err`; `fd3`, when not -1, becomes its descriptor 3.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& err,
            int fd3 = -1) {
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

// The X server of the run and its window manager.
struct Display_ {
  pid_t xvfb = -1, wm = -1;
  std::string name;
  ::Display* dpy = nullptr;

  void Start(const std::string& dir) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
    // -displayfd: the server picks a free display and writes its number
    // once it takes connections.
    xvfb = g_server = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                            {}, dir + "/xvfb.txt", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buf[32];
    for (ssize_t n; number.find('\n') == std::string::npos && poll(&p, 1, 60000) == 1 &&
                    (n = read(fds[0], buf, sizeof buf)) > 0;)
      number.append(buf, size_t(n));
    close(fds[0]);
    if (number.empty() || number.back() != '\n') Fail("Xvfb gave no display; see " + dir + "/xvfb.txt");
    number.pop_back();
    name = ":" + number;
    dpy = XOpenDisplay(name.c_str());
    if (!dpy) Fail("cannot open the display " + name);
    wm = g_manager = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + name, "HOME=" + dir}, dir + "/openbox.txt");
    // The window manager names its check window on the root window.
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    const auto end = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      Atom type;
      int format;
      unsigned long n = 0, rest = 0;
      unsigned char* data = nullptr;
      const bool set = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &n, &rest, &data) == Success &&
                       data && n == 1;
      if (data) XFree(data);
      if (set) break;
      if (std::chrono::steady_clock::now() > end) Fail("openbox does not run; see " + dir + "/openbox.txt");
      std::this_thread::sleep_for(50ms);
    }
  }

  // The screen's pixels now.
  std::vector<unsigned long> Grab() {
    const int w = DisplayWidth(dpy, DefaultScreen(dpy)), h = DisplayHeight(dpy, DefaultScreen(dpy));
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) Fail("cannot read the screen");
    std::vector<unsigned long> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = XGetPixel(img, x, y);
    XDestroyImage(img);
    return px;
  }

  void Stop() {
    if (dpy) XCloseDisplay(dpy);
    dpy = nullptr;
    for (pid_t* pid : {&wm, &xvfb})
      if (*pid > 0) {
        kill(*pid, SIGTERM);
        WaitExit(*pid, 10s);
        *pid = -1;
      }
    g_server = g_manager = -1;
  }
};

enum Kind { kWindow, kStill, kPreview };
constexpr const char* kKindNames[] = {"bare window", "program, previews off", "program, preview running"};

struct Setup {
  std::string root;
  std::string prog;   // a copy of the demo folder
  std::string still;  // the same with ShowEffect=0 everywhere
  std::string home;
  std::vector<std::string> windowArgs;  // bench_window after its log path
  Display_ display;
};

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
  s.display.Start(s.root);
  return s;
}

struct Measure {
  double pct = 0;        // the start's share of one core
  double serverPct = 0;  // the X server's meanwhile
  size_t changed = 0;    // screen pixels changed between two looks
};

// The screen pixels that differ between two looks `kLookApart` apart; the
// most of three pairs of looks.
size_t ChangedPixels(Display_& d) {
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

// One start of `kind`: a fresh desktop, runtime and data folder, spawn,
// wait for the first paint, settle, measure, look, end.
Measure RunOnce(Setup& s, Kind kind, int serial) {
  const std::string run = s.root + "/run" + std::to_string(serial);
  const std::string desk = run + "/desk", rt = run + "/rt", data = run + "/data", marks = run + "/marks.txt";
  fs::create_directories(desk);
  fs::create_directories(rt);
  fs::create_directories(data);
  fs::permissions(rt, fs::perms::owner_all);  // a runtime folder is private
  const std::vector<std::string> env = {"DISPLAY=" + s.display.name,
                                        "QT_QPA_PLATFORM=xcb",
                                        "MORVAK_DESKTOP_DIR=" + desk,
                                        "MORVAK_DATA_HOME=" + data,
                                        "MORVAK_RUNTIME_DIR=" + rt,
                                        "XDG_RUNTIME_DIR=" + rt,
                                        "HOME=" + s.home,
                                        "MORVAK_STARTUP_MARKS=" + marks,
                                        // No session bus: Qt's bridges stay quiet, as under scripts/with-xvfb.
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + run + "/no-session-bus"};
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

  const double cpu0 = CpuSeconds(pid), server0 = CpuSeconds(s.display.xvfb);
  const auto w0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(g_seconds));
  const double cpu1 = CpuSeconds(pid), server1 = CpuSeconds(s.display.xvfb);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  Measure m;
  m.pct = 100 * (cpu1 - cpu0) / wall;
  m.serverPct = 100 * (server1 - server0) / wall;
  m.changed = ChangedPixels(s.display);

  kill(pid, SIGTERM);
  if (WaitExit(pid, kExitLimit) < 0) Fail("it did not end; see " + run);
  if (kind == kPreview && m.changed == 0) Fail("the preview changed nothing on the screen; see " + run);
  fs::remove_all(run);
  return m;
}

using benchproc::Median;

std::vector<Measure> g_runs[3];

// Each iteration is one round: every kind once, the order turning; the
// iteration's time is the program's with the preview.
void BM_IdleOnFirstPage(benchmark::State& state) {
  Setup& s = Prepare();
  int serial = 0, turn = 0;
  for (auto _ : state) {
    const Kind order[3][3] = {{kWindow, kStill, kPreview}, {kStill, kPreview, kWindow}, {kPreview, kWindow, kStill}};
    for (Kind k : order[turn++ % 3]) {
      const Measure m = RunOnce(s, k, serial++);
      g_runs[k].push_back(m);
      std::fprintf(stderr, "%s: %.2f %% of a core, X server %.2f %%, %zu pixels changing\n", kKindNames[k], m.pct,
                   m.serverPct, m.changed);
      if (k == kPreview) state.SetIterationTime(m.pct / 100);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<int> numbers;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    if (*end != 0 || v < 1) {
      std::fprintf(stderr, "usage: %s [benchmark flags] [SECONDS [ROUNDS]]\n", argv[0]);
      return 1;
    }
    numbers.push_back(int(v));
  }
  if (numbers.size() > 0) g_seconds = numbers[0];
  if (numbers.size() > 1) g_rounds = numbers[1];
  benchmark::RegisterBenchmark("BM_IdleOnFirstPage", BM_IdleOnFirstPage)
      ->Iterations(g_rounds)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Setup& s = Prepare();
  s.display.Stop();
  if (g_runs[kPreview].empty()) return 0;
  double pct[3], server[3];
  size_t changed[3] = {};
  for (int k = 0; k < 3; ++k) {
    std::vector<double> a, b;
    for (const Measure& m : g_runs[k]) {
      a.push_back(m.pct);
      b.push_back(m.serverPct);
      changed[k] = std::max(changed[k], m.changed);
    }
    pct[k] = Median(a);
    server[k] = Median(b);
  }
  std::printf("idle on the first page, %d s after a %lld s settle, median of %d rounds, share of one core (the X "
              "server meanwhile; screen pixels changing in %lld ms):\n",
              g_seconds, static_cast<long long>(kSettle.count()), g_rounds,
              static_cast<long long>(kLookApart.count()));
  for (int k = 0; k < 3; ++k)
    std::printf("  %-26s %6.2f %%  (X server %6.2f %%; %zu pixels)\n", kKindNames[k], pct[k], server[k], changed[k]);
  std::printf("program idle on its first page with the preview running, share of one core: %.2f %% (target %.1f %%): "
              "%s\n",
              pct[kPreview], kTargetPct, pct[kPreview] <= kTargetPct ? "met" : "missed");
  fs::remove_all(s.root);
  return 0;
}

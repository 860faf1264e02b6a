// Start-up of the real program, from spawn to the first paint of its main
// window. The program runs from a copy of the demo program folder (the
// simulator with its mouse, keyboard and pad attached) on the offscreen
// platform, logging to Log.txt on a redirected desktop; the first paint is
// the line "OnPaint: first" there.
//
// Three kinds of start alternate in one run: the program with an empty user
// data folder; the same with 12 profiles, 2,000 macros and 200 recoil macros;
// and the floor's window, bench_window, a bare Qt Widgets window linked as
// the program is, of the main window's size, drawing one line of text with
// the program's font. The floor of a start is that window's start plus the
// waits start-up must make before its first paint, counted for that start:
// - the pauses of the device commands, told from the simulator's transcript
//   (each report's bytes, as bench_apply tells them); the pad's general-data
//   read owes its wait only before a write of it, which finding the pad does
//   not make;
// - the mouse identification's own waits, from the log: two command delays
//   for every "FindDev: GetMode", and one before each further mode's general
//   data read ("SendCmd: 21" and "SendCmd: 31" up to its "g_nCurDpiLevel");
// - the identifiers' waits, 20 ms for every new identifier: the profiles of
//   the saved pro.dct at the end whose identifiers the data folder did not
//   hold were made by the start-up (nothing else makes one in these starts).
// Targets: start-up at most 1.2 times its floor, the heavy data folder at
// most 1.3 times the empty one (medians).
//
// Beside the figures, a table says where the time before the first paint
// goes, phase by phase, for the window and both kinds of the program: each
// start is asked (MORVAK_STARTUP_MARKS) to note when each of its phases ends.
// Last, the program is started a few more times with each data folder and
// left to settle; its resident memory (VmRSS) then has a target of at most
// 60 MB, met when the highest of those starts meets it (one start alone can
// miss what the kernel or the threads do only in some runs).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/app/gvar.h"
#include "core/config/appcfg.h"
#include "pauses.h"
#include "waitexit.h"
#include "core/app/log.h"
#include "base/messages.h"
#include "base/strutil.h"
#include "core/device/kb475/dev475.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/pad/devpad.h"
#include "core/keys/defkeys.h"
#include "core/keys/keyinfo.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/prolist.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kProfiles = 12;
constexpr int kMacros = 2000;
constexpr int kBullets = 200;
constexpr double kFloorTarget = 1.2;
constexpr double kHeavyTarget = 1.3;
constexpr auto kPaintLimit = 60s;
constexpr auto kExitLimit = 30s;
constexpr auto kSettle = 3s;
constexpr double kMemoryTargetMb = 60;
constexpr int kMemoryStarts = 3;

struct Setup {
  std::string root;      // everything of this run of the benchmark
  std::string prog;      // the program folder, a copy of the demo folder
  std::string tmpl;      // the user data folder with the profiles and macros
  std::string home;      // HOME of every start, kept so caches stay warm
  std::string appdir;    // [OPT] appdir: the program's folder in the data folder
  // The floor's window: its program and arguments after the log path.
  std::string window;
  std::vector<std::string> windowArgs;
  int cmdDelay = 0;  // the mouse's command delay
  std::set<DWORD> templateIds;  // the identifiers of the heavy data folder's profiles
};

enum Kind { kWindow, kEmpty, kHeavy };

// The phases of start-up that the program and the floor's window note
// (ui/main/startmarks.h), in their order; each ends at its mark. The window
// notes only those it has.
struct Phase {
  const char* mark;
  const char* what;
};
constexpr Phase kPhases[] = {
    {"main", "loading and linking, to main"},
    {"qt", "Qt application and platform"},
    {"texts", "configuration and texts"},
    {"fonts", "fonts"},
    {"devices", "device search and its waits"},
    {"pages", "pages and panels"},
    {"macros", "macros"},
    {"shown", "profiles, panels filled, window shown"},
    {"paint", "first paint"},
};
constexpr size_t kPhaseCount = std::size(kPhases);

// What one start took: to the first paint, the waits before it, and each
// phase (-1: not noted).
struct Start {
  double ms = 0;
  double waitMs = 0;
  double phaseMs[kPhaseCount] = {};
  double rssMb = 0, peakMb = 0;  // resident memory once settled, and its peak (when asked)
};

// VmRSS and VmHWM of process `pid` in MB (of 1,024 x 1,024 bytes).
void ReadResident(pid_t pid, double& rss, double& peak) {
  std::ifstream in(StrFormat("/proc/%d/status", int(pid)));
  std::string line;
  while (std::getline(in, line)) {
    long kb = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kb) == 1) rss = double(kb) / 1024;
    if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kb) == 1) peak = double(kb) / 1024;
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_startup: %s\n", why.c_str());
  std::exit(1);
}

// A keyboard macro of `events` key presses and releases.
void MakeMacro(const std::u16string& name, int events, ST_MACRO* rec) {
  NewMacroRecord(name, rec);
  for (int i = 0; i < events && i < MACRO_MAX_EVENTS; ++i)
    rec->Events[i] = MakeMacroEvent(WORD('A' + (i / 2) % 26), WORD((i & 1) ? 0 : 1), 20 + i % 7);
}

std::u16string Numbered(const char* stem, int n) { return FromUtf8(StrFormat("%s %03d", stem, n)); }

// Writes the macros and recoil macros the way the program keeps them: OrgMac
// (flat, both kinds), Mac (macros, with sub-folders) and BMac (recoil macros,
// with sub-folders). Every record also joins its store, so identifiers stay unique.
// Returns the identifiers of the macros and of the recoil macros.
void WriteMacros(std::vector<DWORD>& macros, std::vector<DWORD>& bullets) {
  int n = 0, nMacros = 0, nBullets = 0;
  auto save = [&](const ST_MACRO& rec, const std::string& folder, const char* ext) {
    const std::string path = MacroFilePath(folder, U16Str(rec.szName), ext);
    if (path.empty() || !save_macro_to_file_mcb(&rec, path, 0)) Fail("cannot write " + path);
    ++n;
  };
  auto macro = [&](const std::string& folder) {
    ST_MACRO rec;
    MakeMacro(Numbered("Macro", n), 40 + (n * 13) % 120, &rec);
    AddMacro(&rec);
    macros.push_back(rec.dwId);
    ++nMacros;
    save(rec, folder, ".mcf");
  };
  auto bullet = [&](const std::string& folder) {
    ST_MACRO rec;
    NewBulletRecord(Numbered("Recoil", n).c_str(), &rec, 20 + n % 40, 20, 30, 240, 0x0302, 0);
    AddBullet(&rec);
    bullets.push_back(rec.dwId);
    ++nBullets;
    save(rec, folder, ".mcb");
  };
  const std::string org = GetOrgMacroFolder(), mac = GetMacroFolder(), bmac = GetBulletDir();
  for (int i = 0; i < 300; ++i) macro(org);
  for (int i = 0; i < 40; ++i) bullet(org);
  for (int i = 0; i < 500; ++i) macro(mac);
  for (int f = 1; f <= 4; ++f)
    for (int i = 0; i < 300; ++i) macro(mac + StrFormat("/Game %d", f));
  for (int i = 0; i < 80; ++i) bullet(bmac);
  for (int f = 1; f <= 2; ++f)
    for (int i = 0; i < 40; ++i) bullet(bmac + StrFormat("/Weapon %d", f));
  if (nMacros != kMacros || nBullets != kBullets || n != kMacros + kBullets) Fail("macro count");
}

// Twelve profiles made as the program makes them (the configured devices'
// defaults, the default sound), some mouse keys on macros, the fifth current.
void WriteProfiles(const std::vector<DWORD>& macros, const std::vector<DWORD>& bullets) {
  CDev7163 ms;
  CDev475 kb;
  CDevPad pad;
  g_ProList.m_pMsDev = gVar.Opt.MsFw ? &ms : nullptr;
  g_ProList.m_pKbDev = gVar.Opt.KbFw ? &kb : nullptr;
  g_ProList.m_pPadDev = gVar.Opt.PadFw ? &pad : nullptr;
  const std::u16string sound =
      fs::is_regular_file(g_szModuleDir + "DrvSound.wav") ? FromUtf8(g_szModuleDir + "DrvSound.wav") : u"";
  for (int i = 0; i < kProfiles; ++i) {
    PROFILE rec;
    g_ProList.NewProfile(FromUtf8(StrFormat("Game %d", i + 1)).c_str(), &rec);
    U16Copy(rec.szSound, sound);
    for (int m = 0; m < 3; ++m) {
      KeyInfo* keys = rec.Ms.Mode[m].Keys[0];
      keys[3].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
      keys[3].dwMacroId = macros[size_t(i * 3 + m) % macros.size()];
      keys[4].dwFuncCode = MakeFuncCode(FUN_TYPE_BULLET, 0);
      keys[4].dwMacroId = bullets[size_t(i * 3 + m) % bullets.size()];
    }
    if (!g_ProList.AddProfile(&rec)) Fail("cannot add a profile");
  }
  g_ProList.SetCur(g_ProList.GetAt(4));
  if (!g_ProList.SaveProfiles() || !g_ProList.WriteCurId()) Fail("cannot write the profiles");
  g_ProList.m_pMsDev = g_ProList.m_pKbDev = g_ProList.m_pPadDev = nullptr;
  g_ProList.RemoveAll();
}

// The identifiers of the profiles saved in pro.dct of the data folder `data`
// (none when it has no readable pro.dct).
std::set<DWORD> SavedProfileIds(const Setup& s, const std::string& data) {
  std::set<DWORD> ids;
  const std::string keep = g_szAppDataDir;
  g_szAppDataDir = data + "/" + s.appdir + "/";
  if (g_ProList.LoadProfiles() > 0) g_ProList.ForEach([&](PROFILE* p) { ids.insert(p->dwId); });
  g_ProList.RemoveAll();
  g_szAppDataDir = keep;
  return ids;
}

std::string g_root;  // removed at the end

// The program folder, the user data folder with the profiles and macros, and
// the names the running program is reached by.
const Setup& Prepare() {
  static Setup s;
  if (!s.root.empty()) return s;
  char dirTemplate[] = "/tmp/morvak-bench-startup-XXXXXX";
  if (!mkdtemp(dirTemplate)) Fail("no temporary folder");
  s.root = dirTemplate;
  g_root = s.root;
  s.prog = s.root + "/prog/";
  s.tmpl = s.root + "/data";
  s.home = s.root + "/home";
  fs::create_directories(s.home);
  fs::copy(MORVAK_BINARY_DIR "/demo", s.prog, fs::copy_options::recursive);
  if (!fs::is_regular_file(s.prog + "simdevices.ini")) Fail("the demo folder has no simdevices.ini");

  // The configuration as the program reads it, quiet in this process.
  SetDebugSink([](const char*) {});
  g_szModuleDir = s.prog;
  if (!LoadConfiguration()) Fail("cannot read cfg.ini");
  g_nDebugLevel = 0;
  g_pfnLog = DbgLog;
  LoadDefaultKeys();
  s.appdir = ToUtf8(U16Str(gVar.Opt.appdir));
  s.cmdDelay = CDrv7163::CmdDelayFor(gVar.Opt.MsFw);
  s.window = MORVAK_BINARY_DIR "/bench/bench_window";
  std::string picture;
  for (const auto& e : fs::recursive_directory_iterator(s.prog))
    if (e.path().filename() == "main_nr.png") {
      picture = e.path().string();
      break;
    }
  if (picture.empty()) Fail("the demo folder has no main_nr.png");
  const bool fontFile = fs::is_regular_file(s.prog + "appfont.ttf") && gVar.Opt.FontName[0] != 0;
  s.windowArgs = {picture, fontFile ? s.prog + "appfont.ttf" : "", ToUtf8(U16Str(gVar.Opt.FontName)),
                  std::to_string(gVar.Opt.FontSize > 0 ? gVar.Opt.FontSize : 14)};

  g_szAppDataDir = s.tmpl + "/" + s.appdir + "/";
  fs::create_directories(g_szAppDataDir);
  InitMacroList();
  InitBulletList();
  std::vector<DWORD> macros, bullets;
  WriteMacros(macros, bullets);
  WriteProfiles(macros, bullets);
  FreeMacroList();
  FreeBulletList();
  s.templateIds = SavedProfileIds(s, s.tmpl);
  if (s.templateIds.size() != size_t(kProfiles)) Fail("the profiles were not written");

  // The program logs to Log.txt on its desktop.
  const std::string cfgPath = s.prog + "cfg.ini";
  std::string cfg = ReadAll(cfgPath);
  const size_t at = cfg.find("\nDebug=");
  if (at == std::string::npos) Fail("cfg.ini has no [OPT] Debug");
  cfg.replace(at, cfg.find('\n', at + 1) - at, "\nDebug=2");
  std::ofstream(cfgPath, std::ios::binary | std::ios::trunc) << cfg;
  return s;
}

using benchproc::WaitExit;

// The waits start-up made before its first paint at `paintNs` (monotonic):
// the pauses after the device reports of the simulator's transcript; the
// mouse identification's waits of the log before "OnPaint: first"; and one
// identifier's wait for each of `newIds` identifiers made.
double CountWaits(const Setup& s, const std::string& transcript, const std::string& log, long long paintNs,
                  size_t newIds) {
  struct Report {
    std::string device;
    SimReportInfo info{};
    std::vector<uint8_t> bytes;
  };
  std::vector<Report> reports;
  std::ifstream in(transcript);
  std::string line;
  while (std::getline(in, line)) {
    long long ns = 0;
    char device[64] = {};
    int kind = 0, ok = 0, used = 0;
    if (std::sscanf(line.c_str(), "%lld %63s %d %d %n", &ns, device, &kind, &ok, &used) < 4 || ns > paintNs) continue;
    Report r;
    r.device = device;
    r.info.kind = kind;
    r.info.ok = ok;
    for (size_t i = size_t(used); i + 1 < line.size(); i += 2)
      r.bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
    reports.push_back(std::move(r));
  }
  double ms = 0;
  const benchpause::PauseRule mouse = benchpause::MousePauses(s.cmdDelay);
  for (size_t i = 0; i < reports.size(); ++i) {
    const Report& r = reports[i];
    if (r.device == "mouse") ms += mouse(r.info, r.bytes);
    else if (r.device == "keyboard" || r.device == "keyswitch") ms += benchpause::Kb475Pause(r.info, r.bytes);
    else if (r.device == "pad" && benchpause::PadPause(r.info, r.bytes) > 0) {
      // The wait is owed before the pad's next report, a write of the data read.
      const auto next = std::find_if(reports.begin() + long(i) + 1, reports.end(),
                                     [](const Report& o) { return o.device == "pad"; });
      if (next != reports.end() && next->info.kind == SIM_SET_FEATURE) ms += benchpause::PadPause(r.info, r.bytes);
    }
  }
  const size_t paint = log.find("OnPaint: first");
  for (size_t at = log.find("FindDev: GetMode"); at < paint; at = log.find("FindDev: GetMode", at + 1)) {
    ms += 2 * s.cmdDelay;
    const size_t end = std::min(log.find("g_nCurDpiLevel", at), paint);
    for (const char* read : {"SendCmd: 21,", "SendCmd: 31,"}) {
      const size_t r = log.find(read, at);
      if (r < end) ms += s.cmdDelay;
    }
  }
  return ms + 20.0 * double(newIds);
}

long long MonotonicNs(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The phases of the marks file `path` of a start spawned at `t0`: each from
// the end of the phase noted before it (the first from the spawn).
void ReadPhases(const std::string& path, std::chrono::steady_clock::time_point t0, Start& out) {
  std::fill(std::begin(out.phaseMs), std::end(out.phaseMs), -1.0);
  std::ifstream in(path);
  long long ns = 0;
  std::string mark;
  long long at[kPhaseCount];
  std::fill(std::begin(at), std::end(at), -1LL);
  while (in >> ns >> mark)
    for (size_t i = 0; i < kPhaseCount; ++i)
      if (mark == kPhases[i].mark && at[i] < 0) at[i] = ns;
  long long before = MonotonicNs(t0);
  for (size_t i = 0; i < kPhaseCount; ++i) {
    if (at[i] < 0) continue;
    out.phaseMs[i] = double(at[i] - before) / 1e6;
    before = at[i];
  }
}

// One start: a fresh desktop, runtime and data folder (a copy of the template
// for the heavy kind), spawn, wait for the first paint, close.
Start StartOnce(const Setup& s, Kind kind, int serial, bool memory = false) {
  const bool loaded = kind == kHeavy;
  const std::string run = s.root + StrFormat("/run%d", serial);
  const std::string desk = run + "/desk", rt = run + "/rt", data = run + "/data";
  fs::create_directories(desk);
  fs::create_directories(rt);
  fs::permissions(rt, fs::perms::owner_all);  // a runtime folder is private
  if (loaded)
    fs::copy(s.tmpl, data, fs::copy_options::recursive);
  else
    fs::create_directories(data);
  const std::string logPath = desk + "/Log.txt";

  int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (in < 0 || inotify_add_watch(in, desk.c_str(), IN_CLOSE_WRITE | IN_MODIFY) < 0) Fail("inotify");

  const std::string transcript = run + "/transcript.txt", marks = run + "/marks.txt";
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",          "MORVAK_DESKTOP_DIR=" + desk,
                                  "MORVAK_DATA_HOME=" + data,            "MORVAK_RUNTIME_DIR=" + rt,
                                  "XDG_RUNTIME_DIR=" + rt,               "HOME=" + s.home,
                                  "MORVAK_SIM_TRANSCRIPT=" + transcript, "MORVAK_STARTUP_MARKS=" + marks};
  if (const char* p = getenv("PATH")) env.push_back(std::string("PATH=") + p);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, (run + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {s.prog + "morvak"};
  if (kind == kWindow) {
    args = {s.window, logPath};
    args.insert(args.end(), s.windowArgs.begin(), s.windowArgs.end());
  }
  const std::string exe = args[0];
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) Fail("cannot start " + exe);
  posix_spawn_file_actions_destroy(&fa);

  bool painted = false;
  auto t1 = t0;
  while (!painted) {
    pollfd p{in, POLLIN, 0};
    poll(&p, 1, 50);
    char buf[4096];
    while (read(in, buf, sizeof buf) > 0) {
    }
    if (ReadAll(logPath).find("OnPaint: first") != std::string::npos) {
      t1 = std::chrono::steady_clock::now();
      painted = true;
    } else if (waitpid(pid, nullptr, WNOHANG) == pid) {
      Fail("the program ended before its first paint; see " + run);
    } else if (std::chrono::steady_clock::now() - t0 > kPaintLimit) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      Fail("no first paint in time; see " + run);
    }
  }
  close(in);

  Start result;
  result.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  if (memory) {
    // Settled: the pictures decoded for start-up freed, the previews running.
    std::this_thread::sleep_for(kSettle);
    ReadResident(pid, result.rssMb, result.peakMb);
  }
  if (kind == kWindow) {
    kill(pid, SIGTERM);
    WaitExit(pid, kExitLimit);
    ReadPhases(marks, t0, result);
    fs::remove_all(run);
    return result;
  }
  // Ended as the end of a session ends it, so that it saves its profiles.
  kill(pid, SIGTERM);
  if (WaitExit(pid, kExitLimit) != 0) Fail("the program did not end cleanly; see " + run);
  const std::string log = ReadAll(logPath);
  if (loaded && log.find("Open pro file err") != std::string::npos) Fail("the profiles were not read; see " + run);
  const std::set<DWORD> before = loaded ? s.templateIds : std::set<DWORD>();
  size_t newIds = 0;
  for (DWORD id : SavedProfileIds(s, data)) newIds += before.count(id) == 0;
  if (newIds == 0 && !loaded) Fail("no profiles were saved; see " + run);
  result.waitMs = CountWaits(s, transcript, log, MonotonicNs(t1), newIds);
  ReadPhases(marks, t0, result);
  fs::remove_all(run);
  return result;
}

using benchproc::Median;

double g_windowMs = 0, g_waitMs = 0, g_emptyMs = 0, g_heavyMs = 0;
double g_rssMb[3] = {}, g_peakMb[3] = {};
// The phases of every start, by kind.
std::vector<Start> g_starts[3];

// The median of each phase over the starts of `kind` that noted it; -1 when none did.
std::vector<double> PhaseMedians(Kind kind) {
  std::vector<double> out;
  for (size_t i = 0; i < kPhaseCount; ++i) {
    std::vector<double> v;
    for (const Start& r : g_starts[kind])
      if (r.phaseMs[i] >= 0) v.push_back(r.phaseMs[i]);
    out.push_back(v.empty() ? -1 : Median(v));
  }
  return out;
}

// Where the time before the first paint goes, by phase, for the floor's
// window and both kinds of the program.
void PrintPhases() {
  const std::vector<double> m[3] = {PhaseMedians(kWindow), PhaseMedians(kEmpty), PhaseMedians(kHeavy)};
  auto cell = [](double v) { return v < 0 ? std::string("      -") : StrFormat("%7.1f", v); };
  std::printf("start-up phases, medians in ms (each from the end of the phase before it, the first from the "
              "spawn):\n%-40s %7s %7s %7s\n",
              "phase", "window", "empty", "heavy");
  double sum[3] = {};
  for (size_t i = 0; i < kPhaseCount; ++i) {
    std::printf("%-40s %s %s %s\n", kPhases[i].what, cell(m[0][i]).c_str(), cell(m[1][i]).c_str(),
                cell(m[2][i]).c_str());
    for (int k = 0; k < 3; ++k) sum[k] += std::max(m[k][i], 0.0);
  }
  std::printf("%-40s %s %s %s\n", "sum of the phases", cell(sum[0]).c_str(), cell(sum[1]).c_str(),
              cell(sum[2]).c_str());
  std::printf("%-40s %s %s\n", "  of which counted waits (device search)", cell(-1).c_str(), cell(g_waitMs).c_str());
}

// Each iteration starts each kind once, the order rotating; the iteration's
// time is the start with the empty data folder.
void BM_StartupToFirstPaint(benchmark::State& state) {
  const Setup& s = Prepare();
  int serial = 0;
  for (Kind k : {kWindow, kEmpty, kHeavy}) StartOnce(s, k, serial++);  // warms the page cache
  std::vector<double> window, waits, empty, heavy;
  int turn = 0;
  for (auto _ : state) {
    const Kind order[3][3] = {{kWindow, kEmpty, kHeavy}, {kEmpty, kHeavy, kWindow}, {kHeavy, kWindow, kEmpty}};
    double e = 0;
    for (Kind k : order[turn++ % 3]) {
      const Start r = StartOnce(s, k, serial++);
      g_starts[k].push_back(r);
      if (k == kWindow) window.push_back(r.ms);
      if (k == kEmpty) {
        empty.push_back(e = r.ms);
        waits.push_back(r.waitMs);
      }
      if (k == kHeavy) heavy.push_back(r.ms);
    }
    state.SetIterationTime(e / 1000);
  }
  g_windowMs = Median(window);
  g_waitMs = Median(waits);
  g_emptyMs = Median(empty);
  g_heavyMs = Median(heavy);
  // Resident memory of the program with its three simulated devices, the
  // highest of a few starts with each data folder, after start-up has settled.
  for (int i = 0; i < kMemoryStarts; ++i)
    for (Kind k : {kEmpty, kHeavy}) {
      const Start r = StartOnce(s, k, serial++, true);
      g_rssMb[k] = std::max(g_rssMb[k], r.rssMb);
      g_peakMb[k] = std::max(g_peakMb[k], r.peakMb);
    }
  state.counters["window_ms"] = g_windowMs;
  state.counters["waits_ms"] = g_waitMs;
  state.counters["empty_ms"] = g_emptyMs;
  state.counters["heavy_ms"] = g_heavyMs;
}

}  // namespace

BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_emptyMs > 0) {
    const double floor = g_windowMs + g_waitMs;
    const double ratio = g_emptyMs / floor, heavy = g_heavyMs / g_emptyMs;
    std::printf("medians: bare window %.1f ms + start-up waits %.1f ms = floor %.1f ms; empty data folder %.1f ms; "
                "%d profiles, %d macros and %d recoil macros %.1f ms\n",
                g_windowMs, g_waitMs, floor, g_emptyMs, kProfiles, kMacros, kBullets, g_heavyMs);
    PrintPhases();
    std::printf("start-up to first paint / floor: %.2f (target %.1f): %s\n", ratio, kFloorTarget,
                ratio <= kFloorTarget ? "met" : "missed");
    std::printf("heavy data folder / empty: %.2f (target %.1f): %s\n", heavy, kHeavyTarget,
                heavy <= kHeavyTarget ? "met" : "missed");
    std::printf("resident memory %.0f s after the first paint, the highest of %d starts (VmRSS of /proc/PID/status; "
                "peak VmHWM): empty data folder %.1f MB (peak %.1f MB), heavy %.1f MB (peak %.1f MB)\n",
                std::chrono::duration<double>(kSettle).count(), kMemoryStarts, g_rssMb[kEmpty], g_peakMb[kEmpty],
                g_rssMb[kHeavy], g_peakMb[kHeavy]);
    for (Kind k : {kEmpty, kHeavy})
      std::printf("resident memory with three devices, %s data folder: %.1f MB (target %.0f MB): %s\n",
                  k == kEmpty ? "empty" : "heavy", g_rssMb[k], kMemoryTargetMb,
                  g_rssMb[k] <= kMemoryTargetMb ? "met" : "missed");
  }
  if (!g_root.empty()) fs::remove_all(g_root);
  return 0;
}

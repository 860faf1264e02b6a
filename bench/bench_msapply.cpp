// A full apply of one mouse mode (keys, macros, recoil macros, matrix, gun
// data, general data) against the simulated mouse answering each report
// after 1 ms. Its floor is what the mouse and the protocol cost: every
// report's latency plus the pauses the apply must make (after blocks, and
// before reading an answer). The "ratio" counter is the measured time over
// that floor; what the program adds on top is the difference from 1.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../lib/hidlane/sim/simapi.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/base/messages.h"
#include "core/config/sensor.h"
#include "core/device/dev7163.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "core/store/profile.h"

namespace {

constexpr int kLatencyMs = 1;

struct Sim {
  decltype(&::SimReset) Reset;
  decltype(&::SimAddDevice) AddDevice;
  decltype(&::SimSetLatency) SetLatency;
  decltype(&::SimTranscriptCount) TranscriptCount;
  decltype(&::SimTranscriptGet) TranscriptGet;
  decltype(&::SimClearTranscript) ClearTranscript;
};

template <class F>
void Resolve(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  if (!f) {
    std::fprintf(stderr, "simulator lacks %s\n", name);
    std::exit(1);
  }
}

// A program folder holding the simulator as its device library.
std::string MakeProgramFolder() {
  char tmpl[] = "/tmp/morvak-bench-XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  if (symlink(MORVAK_BINARY_DIR "/sim/libhidlane_sim.so", (dir + "libhidlane.so").c_str()) != 0) std::exit(1);
  return dir;
}

// The configuration, the stores and a sample profile whose mode 2 (the game
// mode) carries a macro, a recoil macro and a gun key.
const PROFILE& Configure() {
  gVar = ST_GVAR{};
  gVar.Opt.MsFw = 0x12;
  gVar.Ms.VID = 0x258A;
  gVar.Ms.PID = 0x0028;
  gVar.Ms.RGBIndex[1] = 1;
  gVar.Ms.RGBIndex[2] = 2;
  BuildSensorDpiTables();
  ST_SENSOR_CFG& c = gVar.Ms.SensorCfg[0];
  c.Sensor = 0x3050;
  c.DM = 6;
  c.DEFLEVEL = 0;
  c.MDNUM = 3;
  const DWORD dpi[6] = {500, 750, 1000, 1250, 1500, 1750};
  for (int i = 0; i < 6; ++i) c.DPI[i] = dpi[i];
  set_cur_sensor(0x3050);
  for (int m = 0; m < 3; ++m)
    for (int j = 0; j < 20; ++j) g_defMsKEY[m][j].dwMatrixInx = j + 1;
  InitMacroList();
  InitBulletList();
  ST_MACRO macro{};
  NewMacroRecord(u"bench", &macro);
  for (int i = 0; i < 100; ++i) macro.Events[i] = MakeMacroEvent('A', i & 1, 30);
  AddMacro(&macro);
  ST_MACRO bullet{};
  NewBulletRecord(u"bench", &bullet, 40, 20, 30, 240, 0x0302, 0);
  AddBullet(&bullet);

  static PROFILE profile{};
  profile.dwMagic = PROFILE_MAGIC;
  profile.dwId = 1;
  InitMsProfile(&profile);
  profile.Ms.nMode = 1;
  KeyInfo* keys = profile.Ms.Mode[1].Keys[0];
  keys[0].dwFuncCode = MakeFuncCode(FUN_TYPE_MOUSE, FUN_MS_LEFT);
  keys[1].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  keys[1].dwMacroId = macro.dwId;
  keys[2].dwFuncCode = MakeFuncCode(FUN_TYPE_BULLET, 0);
  keys[2].dwMacroId = bullet.dwId;
  keys[3].dwFuncCode = MakeFuncCode(FUN_TYPE_SPECIAL, FUN_GAME_GUN);
  keys[3].dwParameter = 0x19280012;
  return profile;
}

// The pause the apply owes after (or, for a read, inside) each report.
int PauseAfter(const std::vector<uint8_t>& r, int cmdDelay) {
  if (r.size() == 6 && r[0] == 5) {
    const uint8_t c = r[1];
    const bool read = (c == 0x02 && r[2] == 0) || c == 0x11 || c == 0x21 || c == 0x31;
    return read ? cmdDelay : 0;
  }
  if (r.size() == 520 && r[0] == 4) {
    if (r[1] == 0x30 && r[2] == 0x02) return 22;                     // macro block
    if ((r[1] & 0x0F) == 2 && r[3] == 0x50) return 22;               // key matrix
    if (r[1] == 0x32 && r[3] == 0x25) return 20;                     // gun data
    if ((r[1] & 0x0F) == 1 && r[3] == 0x7B) return 20;               // general data
  }
  return 0;
}

void BM_MouseApply(benchmark::State& state) {
  static void* lib = nullptr;
  static Sim sim{};
  if (!lib) {
    g_nDebugLevel = 0;
    g_szModuleDir = MakeProgramFolder();
    lib = dlopen((g_szModuleDir + "libhidlane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) std::exit(1);
    Resolve(lib, sim.Reset, "SimReset");
    Resolve(lib, sim.AddDevice, "SimAddDevice");
    Resolve(lib, sim.SetLatency, "SimSetLatency");
    Resolve(lib, sim.TranscriptCount, "SimTranscriptCount");
    Resolve(lib, sim.TranscriptGet, "SimTranscriptGet");
    Resolve(lib, sim.ClearTranscript, "SimClearTranscript");
  }
  static PROFILE sample = Configure();
  sim.Reset();
  sim.AddDevice("mouse", "mouse", 0x258A, 0x0028, "sensor=2");
  CDrv7163 drv;
  CDev7163 dev;
  dev.m_pDrv = &drv;
  drv.LoadDll(nullptr);
  if (drv.FindDev() != 1) {
    state.SkipWithError("mouse not found");
    return;
  }
  sim.SetLatency("mouse", kLatencyMs);

  double measuredMs = 0, floorMs = 0;
  long reports = 0;
  for (auto _ : state) {
    sim.ClearTranscript();
    const auto t0 = std::chrono::steady_clock::now();
    const int ok = dev.ApplySetting(&sample, nullptr, WM_PROGRESS_SETPOS, 3);
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("apply failed");
      break;
    }
    measuredMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    const int n = sim.TranscriptCount();
    reports += n;
    double floor = 0;
    for (int i = 0; i < n; ++i) {
      SimReportInfo info{};
      std::vector<uint8_t> bytes(600);
      const int len = sim.TranscriptGet(i, &info, bytes.data(), int(bytes.size()));
      bytes.resize(size_t(len > 0 ? std::min(len, 600) : 0));
      floor += kLatencyMs;
      if (info.kind == SIM_SET_FEATURE && info.ok) floor += PauseAfter(bytes, drv.m_nCmdDelay);
    }
    floorMs += floor;
  }
  state.counters["reports"] = benchmark::Counter(double(reports), benchmark::Counter::kAvgIterations);
  state.counters["floor_ms"] = benchmark::Counter(floorMs, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = floorMs > 0 ? measuredMs / floorMs : 0;
  drv.UnloadDll();
  drv.ClearHandle();
}

}  // namespace

BENCHMARK(BM_MouseApply)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK_MAIN();

// A full apply of every device family of the family table against its
// simulated device answering each report after 1 ms: the mouse (keys,
// macros, recoil macros, matrix, gun data, general data), the 475 keyboard
// with per-key colours, the 639 keyboard (its only write: the switch keys)
// and the pad. The configuration is the program's own cfg.ini.
//
// Each family's floor is what the device and the protocol cost: every report
// of the simulator's transcript times the latency, plus the pause the apply
// must make after that report (after a block, before reading an answer),
// told from the report's bytes, and the apply's closing pause. The figure is
// the measured time over that floor; the target is at most 1.05.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/appcfg.h"
#include "core/device/families.h"
#include "core/device/kb639/dev639.h"
#include "core/device/mouse/dev7163.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "core/store/profile.h"
#include "pauses.h"
#include "platform/mousesettings.h"
#include "simprogram.h"

namespace {

using namespace benchpause;
using namespace benchsim;

constexpr int kLatencyMs = 1;
constexpr double kTarget = 1.05;

// A macro of 100 key events and a recoil macro, both in their stores.
void AddSampleMacros(DWORD* macroId, DWORD* bulletId) {
  static ST_MACRO macro{}, bullet{};
  if (macro.dwId == 0) {
    NewMacroRecord(u"bench", &macro);
    for (int i = 0; i < 100; ++i) macro.Events[i] = MakeMacroEvent('A', i & 1, 30);
    AddMacro(&macro);
    NewBulletRecord(u"bench", &bullet, 40, 20, 30, 240, 0x0302, 0);
    AddBullet(&bullet);
  }
  *macroId = macro.dwId;
  *bulletId = bullet.dwId;
}

// A profile with the device's defaults.
void NewSampleProfile(CHidDev& dev, PROFILE* profile) {
  *profile = PROFILE{};
  profile->dwMagic = PROFILE_MAGIC;
  profile->dwId = 1;
  dev.InitProfile(profile);
}

struct Result {
  std::string what;
  double ratio = 0;
};
std::vector<Result> g_results;

struct Family {
  const char* what;
  int kind;
  int closingPauseMs;  // the pause that ends every apply (no window)
};

// Runs `apply` per iteration and sets the counters; the floor comes from the
// transcript of each run.
void Measure(benchmark::State& state, const char* what, const std::function<int()>& apply, const PauseRule& pause,
             int closingPauseMs) {
  double measuredMs = 0, floorMs = 0;
  long reports = 0;
  for (auto _ : state) {
    g_sim.ClearTranscript();
    const auto t0 = std::chrono::steady_clock::now();
    const int ok = apply();
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("apply failed");
      return;
    }
    measuredMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    const int n = g_sim.TranscriptCount();
    reports += n;
    double floor = closingPauseMs;
    for (int i = 0; i < n; ++i) {
      SimReportInfo info{};
      std::vector<uint8_t> bytes(2048);
      const int len = g_sim.TranscriptGet(i, &info, bytes.data(), int(bytes.size()));
      bytes.resize(size_t(len > 0 ? std::min(len, 2048) : 0));
      floor += kLatencyMs + pause(info, bytes);
    }
    floorMs += floor;
  }
  const double ratio = floorMs > 0 ? measuredMs / floorMs : 0;
  state.counters["reports"] = benchmark::Counter(double(reports), benchmark::Counter::kAvgIterations);
  state.counters["floor_ms"] = benchmark::Counter(floorMs, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ratio;
  g_results.push_back({what, ratio});
}

// Mode 2 (the game mode) carries a macro, a recoil macro and a gun key.
void BM_MouseApply(benchmark::State& state) {
  LoadProgram();
  auto dev = Plug(state, DEV_MOUSE, gVar.Ms.VID, gVar.Ms.PID, kLatencyMs);
  if (!dev) return;
  static PROFILE profile{};
  NewSampleProfile(*dev, &profile);
  DWORD macroId = 0, bulletId = 0;
  AddSampleMacros(&macroId, &bulletId);
  profile.Ms.nMode = 1;
  KeyInfo* keys = profile.Ms.Mode[1].Keys[0];
  keys[1].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  keys[1].dwMacroId = macroId;
  keys[2].dwFuncCode = MakeFuncCode(FUN_TYPE_BULLET, 0);
  keys[2].dwMacroId = bulletId;
  keys[3].dwFuncCode = MakeFuncCode(FUN_TYPE_SPECIAL, FUN_GAME_GUN);
  keys[3].dwParameter = 0x19280012;
  const int cmdDelay = static_cast<CDrv7163*>(dev->m_pDrv)->m_nCmdDelay;
  Measure(
      state, "mouse full apply / floor",
      [&] { return dev->ApplySetting(&profile, nullptr, WM_PROGRESS_SETPOS, FullApplyFlags(DEV_MOUSE)); },
      MousePauses(cmdDelay), 0);
  Unplug(dev.get());
}

// Per-key colours (the custom effect) and two keys on a macro.
void BM_Keyboard475Apply(benchmark::State& state) {
  LoadProgram();
  auto dev = Plug(state, DEV_KEYBOARD, gVar.Kb.VID, gVar.Kb.PID, kLatencyMs);
  if (!dev) return;
  static PROFILE profile{};
  NewSampleProfile(*dev, &profile);
  profile.Kb.Led.nSelected = gVar.Kb.EffectNum;
  DWORD macroId = 0, bulletId = 0;
  AddSampleMacros(&macroId, &bulletId);
  for (int k : {10, 11}) {
    profile.Kb.Keys[k].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    profile.Kb.Keys[k].dwMacroId = macroId;
  }
  Measure(
      state, "475 keyboard full apply with per-key colours / floor",
      [&] { return dev->ApplySetting(&profile, nullptr, WM_PROGRESS_SETPOS, FullApplyFlags(DEV_KEYBOARD)); },
      Kb475Pause, 20);
  Unplug(dev.get());
}

// The key-switch keyboard of the 639 family: its switch keys turned on, then
// off, so that every run writes.
void BM_Keyboard639Apply(benchmark::State& state) {
  LoadProgram();
  const int savedIc = gVar.Ms.KbIC;
  gVar.Ms.KbIC = KB_IC_639;
  gVar.Ms.KeySwVk[0] = 0x70, gVar.Ms.KeySwVk[1] = 0x41, gVar.Ms.KeySwVk[2] = 0x72;
  gVar.Ms.KeySwVkMatrix[0] = 20, gVar.Ms.KeySwVkMatrix[1] = 21, gVar.Ms.KeySwVkMatrix[2] = 22;
  auto dev = Plug(state, DEV_KEYSWITCH, gVar.Kb.VID, gVar.Kb.PID, kLatencyMs);
  if (dev) {
    int mode = 0;
    Measure(
        state, "639 keyboard switch keys / floor", [&] { return dev->UpdateMatrix(mode ^= 1, CurrentApplyContext()); }, Kb639Pause, 0);
    Unplug(dev.get());
  }
  gVar.Ms.KbIC = savedIc;
  std::memset(gVar.Ms.KeySwVk, 0, sizeof gVar.Ms.KeySwVk);
}

void BM_PadApply(benchmark::State& state) {
  LoadProgram();
  auto dev = Plug(state, DEV_PAD, gVar.Pad.VID, gVar.Pad.PID, kLatencyMs);
  if (!dev) return;
  static PROFILE profile{};
  NewSampleProfile(*dev, &profile);
  Measure(
      state, "pad full apply / floor",
      [&] { return dev->ApplySetting(&profile, nullptr, WM_PROGRESS_SETPOS, FullApplyFlags(DEV_PAD)); }, PadPause,
      0);
  Unplug(dev.get());
}

}  // namespace

BENCHMARK(BM_MouseApply)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Keyboard475Apply)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Keyboard639Apply)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_PadApply)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Result& r : g_results)
    std::printf("%s: %.3f (target %.2f): %s\n", r.what.c_str(), r.ratio, kTarget,
                r.ratio <= kTarget ? "met" : "missed");
  return 0;
}

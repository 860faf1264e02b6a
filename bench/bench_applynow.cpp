// A lighting slider dragged with [OPT] ApplyNow set, as the mouse's lighting
// panel handles it: each move writes the current profile's lighting under
// the profile lock and asks the mouse's apply worker for its general data
// (MS_APPLY_GENERAL); the worker copies what the apply needs under the same
// lock and writes the block to the simulated mouse (1 ms a report). A drag is
// 15 moves, one every 15 ms, over the levels of the selected effect, up and
// down in turn.
//
// Measured with 2,000 macros and 200 recoil macros in the stores against 10
// and 1, in alternating drags of one run:
// - to the device: from the drag's last move until the mouse holds its value;
// - the user-interface thread held: a move waits for the profile lock for at
//   most as long as an apply keeps it, and the rest of a move (the write and
//   the request) reads no store. Between moves the thread tries the lock as a
//   move at that moment would, and records each time the worker kept it: the
//   median of those holds over every drag.
// Targets: each at most 1.1 times the figure with 10 macros. The held time of
// the moves themselves (a few microseconds, most of it waking the worker on
// another core) is printed beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/device/applyctx.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/worker.h"
#include "core/keys/keyinfo.h"
#include "core/store/macro.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "simprogram.h"

namespace {

using namespace benchsim;
using Clock = std::chrono::steady_clock;

constexpr int kLatencyMs = 1;
constexpr int kMoves = 15;
constexpr auto kMoveEvery = std::chrono::milliseconds(15);
constexpr auto kDeviceLimit = std::chrono::seconds(10);
constexpr int kFewMacros = 10, kFewBullets = 1;
constexpr int kManyMacros = 2000, kManyBullets = 200;
constexpr double kTarget = 1.1;
constexpr size_t kFewestHolds = 20;  // fewer holds seen than this says the watch failed

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// The stores' records beyond the first `few`, added and removed between drags.
struct Stores {
  std::vector<ST_MACRO> macros, bullets;
  std::vector<DWORD> firstMacros;

  void Make() {
    for (int i = 0; i < kManyMacros; ++i) {
      ST_MACRO rec;
      NewMacroRecord(FromUtf8(StrFormat("Macro %04d", i)), &rec);
      const int events = 40 + (i * 13) % 120;
      for (int e = 0; e < events && e < MACRO_MAX_EVENTS; ++e)
        rec.Events[e] = MakeMacroEvent(WORD('A' + (e / 2) % 26), WORD((e & 1) ? 0 : 1), 20 + e % 7);
      AddMacro(&rec);  // so that the next record's identifier differs
      macros.push_back(rec);
      if (i < kFewMacros) firstMacros.push_back(rec.dwId);
    }
    for (int i = 0; i < kManyBullets; ++i) {
      ST_MACRO rec;
      NewBulletRecord(FromUtf8(StrFormat("Recoil %03d", i)).c_str(), &rec, 20 + i % 40, 20, 30, 240, 0x0302, 0);
      AddBullet(&rec);
      bullets.push_back(rec);
    }
    storedMacros = kManyMacros;
    storedBullets = kManyBullets;
  }
  // Leaves the first `nMacros` macros and `nBullets` recoil macros in the stores.
  void Keep(int nMacros, int nBullets) {
    CProfileLock lock;
    for (; storedMacros < nMacros; ++storedMacros) AddMacro(&macros[size_t(storedMacros)]);
    for (; storedMacros > nMacros; --storedMacros) RemoveMacro(macros[size_t(storedMacros - 1)].dwId);
    for (; storedBullets < nBullets; ++storedBullets) AddBullet(&bullets[size_t(storedBullets)]);
    for (; storedBullets > nBullets; --storedBullets) RemoveBullet(bullets[size_t(storedBullets - 1)].dwId);
  }
  int storedMacros = 0, storedBullets = 0;
};

struct Figures {
  std::vector<double> toDevice;  // per drag
  std::vector<double> held;      // per move
  std::vector<double> lockHeld;  // per hold of the profile lock by the worker
};
Figures g_few, g_many;
bool g_ran = false;

// The mouse's general data block of `mode` (1-3) as the simulator holds it.
std::vector<uint8_t> DeviceGeneral(int mode) {
  char hex[4096] = {};
  const int n = g_sim.DeviceQuery("device", ("general " + std::to_string(mode)).c_str(), hex, int(sizeof hex));
  // The simulator answers "64 02 AB ...": bytes in hex, separated by blanks.
  std::istringstream in(std::string(hex, size_t(std::clamp(n, 0, int(sizeof hex) - 1))));
  std::vector<uint8_t> out;
  for (unsigned byte = 0; in >> std::hex >> byte;) out.push_back(uint8_t(byte));
  return out;
}

// Until `due`, tries the profile lock as a move at that moment would take it,
// and records how long another thread (the apply worker) kept it. It spins
// instead of blocking, so that the figure is the worker's hold and not the
// kernel's wake-up; a microsecond between tries keeps them from delaying the
// worker.
void WatchProfileLock(Clock::time_point due, std::vector<double>& holds) {
  std::recursive_mutex& lock = ProfileMutex();
  for (Clock::time_point now = Clock::now(); now < due; now = Clock::now()) {
    if (lock.try_lock()) {
      lock.unlock();
      while (Clock::now() < now + std::chrono::microseconds(1)) {
      }
      continue;
    }
    const Clock::time_point taken = Clock::now();
    while (!lock.try_lock()) {
    }
    holds.push_back(Ms(Clock::now() - taken));
    lock.unlock();
  }
}

void BM_ApplyNowSliderDrag(benchmark::State& state) {
  LoadProgram();
  auto dev = Plug(state, DEV_MOUSE, gVar.Ms.VID, gVar.Ms.PID, kLatencyMs);
  if (!dev) return;
  auto* mouse = static_cast<CDev7163*>(dev.get());
  gVar.Opt.ApplyNow = 1;

  static Stores stores;
  if (stores.macros.empty()) stores.Make();

  // One profile with the mouse's defaults, some of its keys on macros.
  g_ProList.m_pMsDev = mouse;
  PROFILE rec;
  g_ProList.NewProfile(u"Drag", &rec);
  for (int m = 0; m < 3; ++m) {
    KeyInfo* keys = rec.Ms.Mode[m].Keys[0];
    keys[3].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    keys[3].dwMacroId = stores.firstMacros[size_t(m)];
    keys[4].dwFuncCode = MakeFuncCode(FUN_TYPE_BULLET, 0);
    keys[4].dwMacroId = stores.bullets[0].dwId;
  }
  PROFILE* profile = g_ProList.AddProfile(&rec);
  if (!profile) {
    state.SkipWithError("cannot add the profile");
    return;
  }
  g_ProList.SetCur(profile);
  MS_MODE_BLOCK& mode = profile->Ms.Mode[profile->Ms.nMode];
  const int modeNumber = int(profile->Ms.nMode) + 1;
  if (dev->ApplySetting(profile, nullptr, WM_PROGRESS_SETPOS, MS_APPLY_FULL) != 1) {
    state.SkipWithError("the first apply failed");
    return;
  }

  // The slider: the level of the selected effect's entry that the mouse's
  // block carries; the block the mouse must hold for each level, and the
  // bytes where the levels differ.
  MS_LED_ENTRY& entry = mode.Led.Entry[std::min<DWORD>(mode.Led.dwEffect, MS_LED_EFFECTS - 1)];
  const std::vector<uint8_t> base = DeviceGeneral(modeNumber);
  if (base.size() < MS_GENERAL_LEN) {
    state.SkipWithError("the simulator holds no general data");
    return;
  }
  DWORD* slider = nullptr;
  std::vector<std::vector<uint8_t>> expected(16);
  std::vector<size_t> differ;
  for (DWORD* field : {&entry.nLevel1, &entry.nLevel2}) {
    const DWORD keep = *field;
    for (DWORD v = 0; v < 16; ++v) {
      *field = v;
      expected[v] = base;
      mouse->FillLed(expected[v].data(), mode, CurrentApplyContext());
    }
    *field = keep;
    differ.clear();
    for (size_t i = 0; i < base.size(); ++i)
      for (DWORD v = 1; v < 16; ++v)
        if (expected[v][i] != expected[0][i]) {
          differ.push_back(i);
          break;
        }
    if (!differ.empty()) {
      slider = field;
      break;
    }
  }
  if (!slider) {
    state.SkipWithError("no level of the selected effect reaches the mouse");
    return;
  }
  auto holds = [&](DWORD v) {
    const std::vector<uint8_t> now = DeviceGeneral(modeNumber);
    if (now.size() < base.size()) return false;
    for (size_t i : differ)
      if (now[i] != expected[v][i]) return false;
    return true;
  };

  StartMsApplyThread(u"MyProgressDlg", WM_PROGRESS_SETPOS, mouse);
  auto idle = [] { return g_MsWorker.IsIdle(); };
  bool up = true;
  bool failed = false;
  // One drag with the stores as they are; false when the mouse never held
  // the last value.
  auto drag = [&](Figures& out) {
    const Clock::time_point start = Clock::now();
    DWORD v = 0;
    for (int i = 0; i < kMoves; ++i) {
      WatchProfileLock(start + i * kMoveEvery, out.lockHeld);
      v = up ? DWORD(1 + i) : DWORD(kMoves - i);
      const Clock::time_point t0 = Clock::now();
      {
        CProfileLock lock;
        *slider = v;
      }
      if (gVar.Opt.ApplyNow) ApplyMs(MS_APPLY_GENERAL);
      out.held.push_back(Ms(Clock::now() - t0));
    }
    const Clock::time_point last = Clock::now();
    while (!holds(v)) {
      if (Clock::now() - last > kDeviceLimit) return false;
      WatchProfileLock(Clock::now() + std::chrono::microseconds(100), out.lockHeld);
    }
    out.toDevice.push_back(Ms(Clock::now() - last));
    up = !up;
    while (!idle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  };

  int turn = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2 && !failed; ++k) {
      const bool many = (turn + k) % 2 == 1;
      stores.Keep(many ? kManyMacros : kFewMacros, many ? kManyBullets : kFewBullets);
      if (!drag(many ? g_many : g_few)) failed = true;
    }
    ++turn;
  }
  StopMsApplyThread();
  stores.Keep(kFewMacros, kFewBullets);
  g_ProList.RemoveAll();
  g_ProList.m_pMsDev = nullptr;
  Unplug(dev.get());
  if (failed) {
    state.SkipWithError("the mouse did not get the last value of a drag in time");
    return;
  }
  g_ran = true;
  state.counters["to_device_10_ms"] = Median(g_few.toDevice);
  state.counters["to_device_2000_ms"] = Median(g_many.toDevice);
  state.counters["held_10_us"] = Median(g_few.held) * 1000;
  state.counters["held_2000_us"] = Median(g_many.held) * 1000;
  state.counters["lock_held_10_us"] = Median(g_few.lockHeld) * 1000;
  state.counters["lock_held_2000_us"] = Median(g_many.lockHeld) * 1000;
}

}  // namespace

BENCHMARK(BM_ApplyNowSliderDrag)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_ran) return 1;
  const double toFew = Median(g_few.toDevice), toMany = Median(g_many.toDevice);
  const double lockFew = Median(g_few.lockHeld), lockMany = Median(g_many.lockHeld);
  // A move lasts a few microseconds, so one preemption of the thread moves a
  // mean by tens of per cent: medians are compared.
  const double heldFew = Median(g_few.held), heldMany = Median(g_many.held);
  auto maxOf = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
  std::printf("last move to the mouse, median: %.2f ms with %d macros, %.2f ms with %d\n", toFew, kFewMacros, toMany,
              kManyMacros);
  std::printf("profile lock kept by an apply, median (longest) of %zu and %zu holds: %.1f us (%.1f us) with %d, "
              "%.1f us (%.1f us) with %d\n",
              g_few.lockHeld.size(), g_many.lockHeld.size(), lockFew * 1000, maxOf(g_few.lockHeld) * 1000, kFewMacros,
              lockMany * 1000, maxOf(g_many.lockHeld) * 1000, kManyMacros);
  std::printf("user-interface thread held by a move itself, median (longest): %.1f us (%.1f us) with %d, %.1f us "
              "(%.1f us) with %d: %.2f\n",
              heldFew * 1000, maxOf(g_few.held) * 1000, kFewMacros, heldMany * 1000, maxOf(g_many.held) * 1000,
              kManyMacros, heldFew > 0 ? heldMany / heldFew : 0);
  const bool watched = g_few.lockHeld.size() >= kFewestHolds && g_many.lockHeld.size() >= kFewestHolds;
  if (!watched) std::printf("too few holds of the profile lock were seen to compare them\n");
  const double to = toFew > 0 ? toMany / toFew : 0, held = watched && lockFew > 0 ? lockMany / lockFew : 0;
  std::printf("ApplyNow slider move to the mouse, %d macros / %d: %.2f (target %.1f): %s\n", kManyMacros,
              kFewMacros, to, kTarget, to <= kTarget ? "met" : "missed");
  std::printf("ApplyNow slider move, user-interface thread held, %d macros / %d: %.2f (target %.1f): %s\n",
              kManyMacros, kFewMacros, held, kTarget, watched && held <= kTarget ? "met" : "missed");
  return 0;
}

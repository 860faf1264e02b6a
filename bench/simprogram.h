// The program's configuration and the simulator in a benchmark's own
// process: a program folder with the simulator as its device library and the
// program's cfg.ini, and a device of a family plugged in and found. Shared by
// the benchmarks that drive device families against the simulator.
#pragma once
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../lib/hidlane/sim/simapi.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/appcfg.h"
#include "core/device/dev.h"
#include "core/device/families.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "platform/mousesettings.h"

namespace benchsim {

struct Sim {
  decltype(&::SimReset) Reset;
  decltype(&::SimAddDevice) AddDevice;
  decltype(&::SimSetLatency) SetLatency;
  decltype(&::SimTranscriptCount) TranscriptCount;
  decltype(&::SimTranscriptGet) TranscriptGet;
  decltype(&::SimClearTranscript) ClearTranscript;
  decltype(&::SimDeviceQuery) DeviceQuery;
};
inline Sim g_sim;

template <class F>
inline void Resolve(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  if (!f) {
    std::fprintf(stderr, "simulator lacks %s\n", name);
    std::exit(1);
  }
}

// A program folder holding the simulator as its device library and the
// program's configuration; the configuration and default keys are read.
inline void LoadProgram() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  char tmpl[] = "/tmp/morvak-bench-XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  if (symlink(MORVAK_BINARY_DIR "/sim/libhidlane_sim.so", (dir + "libhidlane.so").c_str()) != 0 ||
      symlink(MORVAK_SOURCE_DIR "/data/cfg.ini", (dir + "cfg.ini").c_str()) != 0)
    std::exit(1);
  // MORVAK_BENCH_LOG=1 shows the program's log on standard error.
  const bool log = std::getenv("MORVAK_BENCH_LOG") != nullptr;
  if (log)
    SetDebugSink([](const char* line) {
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
      std::fprintf(stderr, "%.2f %s\n", ms, line);
    });
  else
    SetDebugSink([](const char*) {});
  g_szModuleDir = dir;
  if (!LoadConfiguration()) {
    std::fprintf(stderr, "cannot read cfg.ini\n");
    std::exit(1);
  }
  g_nDebugLevel = log ? 2 : 0;
  // The desktop mouse settings of a full mouse apply go to this folder's
  // settings file (the backend without a desktop), never to the desktop's.
  static CFileMouseSettings settings(dir + MOUSE_SETTINGS_FILE);
  SetMouseSettingsBackend(&settings);
  g_pfnLog = DbgLog;
  LoadDefaultKeys();
  InitMacroList();
  InitBulletList();
  void* lib = dlopen((dir + "libhidlane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) std::exit(1);
  Resolve(lib, g_sim.Reset, "SimReset");
  Resolve(lib, g_sim.AddDevice, "SimAddDevice");
  Resolve(lib, g_sim.SetLatency, "SimSetLatency");
  Resolve(lib, g_sim.TranscriptCount, "SimTranscriptCount");
  Resolve(lib, g_sim.TranscriptGet, "SimTranscriptGet");
  Resolve(lib, g_sim.ClearTranscript, "SimClearTranscript");
  Resolve(lib, g_sim.DeviceQuery, "SimDeviceQuery");
}

// The family of `kind` the configuration selects, plugged in the simulator
// and found; null when it cannot be.
inline std::unique_ptr<CHidDev> Plug(benchmark::State& state, int kind, WORD vid, WORD pid, int latencyMs) {
  const DEVICE_FAMILY* f = SelectedFamily(kind);
  if (!f) {
    state.SkipWithError("family not selected by the configuration");
    return nullptr;
  }
  g_sim.Reset();
  if (g_sim.AddDevice("device", f->simFamily, vid, pid, f->simParams) != 1) {
    state.SkipWithError("simulator refused the device");
    return nullptr;
  }
  std::unique_ptr<CHidDev> dev(CreateFamilyDevice(*f));
  dev->m_pDrv->LoadDll(nullptr);
  if (dev->m_pDrv->FindDev() != 1) {
    state.SkipWithError("device not found");
    return nullptr;
  }
  g_sim.SetLatency("device", latencyMs);
  return dev;
}

inline void Unplug(CHidDev* dev) {
  if (!dev) return;
  dev->m_pDrv->UnloadDll();
  dev->m_pDrv->ClearHandle();
  delete dev->m_pDrv;
}

}  // namespace benchsim

// Loads a build of the device-access library by absolute path, as the
// program does, and resolves its calls. Libraries stay loaded for the life
// of the test program.
#pragma once
#include <dlfcn.h>

#include <string>

#include "../../lib/hidlane/hidlane.h"
#include "../../lib/hidlane/sim/simapi.h"

// Holds the loaded library and one function pointer per exported call. Ok() is true only when the
// library loaded and every Resolve found its name; a name that is not found leaves its pointer
// null and adds to error. Tests therefore assert Ok() before calling through any pointer.
struct HidlaneApi {
  void* module = nullptr;
  std::string error;
  PFN_OpenHidDevice OpenHidDevice = nullptr;
  PFN_SetFeature SetFeature = nullptr;
  PFN_GetFeature GetFeature = nullptr;
  PFN_GetInputReport GetInputReport = nullptr;
  PFN_GetProductString GetProductString = nullptr;
  PFN_ReadInputReport ReadInputReport = nullptr;
  PFN_CloseHidDevice CloseHidDevice = nullptr;
  PFN_GetOpenFailure GetOpenFailure = nullptr;

  // RTLD_NOW binds every undefined symbol of the library at load time, so a library that cannot be
  // completed fails here rather than at its first call. RTLD_LOCAL keeps its symbols out of the
  // resolution of libraries loaded later.
  explicit HidlaneApi(const std::string& path) {
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* e = dlerror();
      // dlerror can return null, so a fixed text stands in. That keeps the reason the tests print
      // from being empty.
      error = e ? e : "dlopen failed";
      return;
    }
    Resolve(OpenHidDevice, "OpenHidDevice");
    Resolve(SetFeature, "SetFeature");
    Resolve(GetFeature, "GetFeature");
    Resolve(GetInputReport, "GetInputReport");
    Resolve(GetProductString, "GetProductString");
    Resolve(ReadInputReport, "ReadInputReport");
    Resolve(CloseHidDevice, "CloseHidDevice");
    Resolve(GetOpenFailure, "GetOpenFailure");
  }

  bool Ok() const { return module && error.empty(); }

  // F is deduced from the field, so the void pointer from dlsym is cast to that field's own
  // pointer type. Failures accumulate, e.g. "missing SetFeature; missing GetFeature; ", so one
  // message names every absent call.
  template <class F>
  void Resolve(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(module, name));
    if (!f) error += std::string("missing ") + name + "; ";
  }
};

// Adds the simulator's control calls to the device calls. decltype takes each pointer type from
// the declaration in simapi.h, so a signature change there changes the field with it.
struct SimApi : HidlaneApi {
  decltype(&::SimReset) SimReset = nullptr;
  decltype(&::SimLoadDevices) SimLoadDevices = nullptr;
  decltype(&::SimLoadDevicesText) SimLoadDevicesText = nullptr;
  decltype(&::SimAddDevice) SimAddDevice = nullptr;
  decltype(&::SimDeviceCount) SimDeviceCount = nullptr;
  decltype(&::SimOpenHandleCount) SimOpenHandleCount = nullptr;
  decltype(&::SimPlug) SimPlug = nullptr;
  decltype(&::SimUnplug) SimUnplug = nullptr;
  decltype(&::SimSetPlugCallback) SimSetPlugCallback = nullptr;
  decltype(&::SimRefuse) SimRefuse = nullptr;
  decltype(&::SimSetLatency) SimSetLatency = nullptr;
  decltype(&::SimDenyOpen) SimDenyOpen = nullptr;
  decltype(&::SimRaiseInputReport) SimRaiseInputReport = nullptr;
  decltype(&::SimDeviceCommand) SimDeviceCommand = nullptr;
  decltype(&::SimDeviceQuery) SimDeviceQuery = nullptr;
  decltype(&::SimTranscriptCount) SimTranscriptCount = nullptr;
  decltype(&::SimTranscriptGet) SimTranscriptGet = nullptr;
  decltype(&::SimClearTranscript) SimClearTranscript = nullptr;

  explicit SimApi(const std::string& path) : HidlaneApi(path) {
    // When the library did not load, the base constructor has already set error and Ok() is false,
    // so resolving is skipped.
    if (!module) return;
    Resolve(SimReset, "SimReset");
    Resolve(SimLoadDevices, "SimLoadDevices");
    Resolve(SimLoadDevicesText, "SimLoadDevicesText");
    Resolve(SimAddDevice, "SimAddDevice");
    Resolve(SimDeviceCount, "SimDeviceCount");
    Resolve(SimOpenHandleCount, "SimOpenHandleCount");
    Resolve(SimPlug, "SimPlug");
    Resolve(SimUnplug, "SimUnplug");
    Resolve(SimSetPlugCallback, "SimSetPlugCallback");
    Resolve(SimRefuse, "SimRefuse");
    Resolve(SimSetLatency, "SimSetLatency");
    Resolve(SimDenyOpen, "SimDenyOpen");
    Resolve(SimRaiseInputReport, "SimRaiseInputReport");
    Resolve(SimDeviceCommand, "SimDeviceCommand");
    Resolve(SimDeviceQuery, "SimDeviceQuery");
    Resolve(SimTranscriptCount, "SimTranscriptCount");
    Resolve(SimTranscriptGet, "SimTranscriptGet");
    Resolve(SimClearTranscript, "SimClearTranscript");
  }
};

// Created on first call and never deleted, so every test in the program shares one loaded
// simulator and its state. The library is never unloaded.
inline SimApi& Sim() {
  static SimApi* api = new SimApi(MORVAK_BINARY_DIR "/sim/libhidlane_sim.so");
  return *api;
}

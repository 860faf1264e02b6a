// The device families the program drives, in one table. A row is a family in
// one role: the kind of page it serves (mouse, keyboard, pad) or the
// key-switch keyboard beside the mouse. It says which configuration value
// selects it, how its device object and transport are made, which request
// bits a full apply (Apply and Reset of the main window) sends, and which
// simulator family (lib/hidlane/sim) emulates it.
//
// Each family lives in a folder of its own under src/core/device, named by
// its kind as the simulator's families and the tests are (mouse, kb475,
// kb639, pad): its transport and device logic (a CHidDrv and a CHidDev with
// named request bits), its encoders and the rules only it follows. The code
// here and beside it is what every family shares; no family includes
// another's folder.
//
// Adding a family: its folder (src/core/device/<kind>/), its simulator
// family (lib/hidlane/sim/family_<kind>.cpp) and its tests
// (tests/core/device/<kind>/, tests/hidlane/<kind>/), then one row in
// kFamilies (families.cpp, with the include of the family's header) and,
// for a kind with a page, its page's rows and one kPages line in
// src/ui/main/pages.cpp. The first row whose configuration test holds wins
// for its kind.
#pragma once
#include <span>

#include "base/types.h"
#include "core/device/dev.h"


// Kinds of device (the device list's item data and the pages).
constexpr int DEV_NONE = 0;
constexpr int DEV_MOUSE = 1;
constexpr int DEV_KEYBOARD = 2;
constexpr int DEV_PAD = 3;
constexpr int DEV_KEYSWITCH = 4;

struct DEVICE_FAMILY {
  const char* name;
  int kind;
  // Whether the configuration selects this family for its kind.
  bool (*selected)();
  CHidDev* (*makeDevice)();
  CHidDrv* (*makeTransport)();
  // The firmware code the device object keeps (m_nFwCode).
  int (*fwCode)();
  // The ids the transport looks for (its section's VID and PID).
  TRANSPORT_CONFIG (*ids)();
  // Request bits of a full apply; 0 for a family that is never applied.
  DWORD fullApply;
  // The simulator family that emulates it (simdevices.ini "family") and the
  // keys its device takes besides (SimAddDevice params: "key=value" pairs
  // separated by ";"; may be empty).
  const char* simFamily;
  const char* simParams;
};

std::span<const DEVICE_FAMILY> DeviceFamilies();
// The family the configuration selects for a kind; null when none.
const DEVICE_FAMILY* SelectedFamily(int kind);
// The request bits of a full apply of a kind's selected family; 0 when none.
DWORD FullApplyFlags(int kind);
// What the family's transport is told, from the configuration as it stands:
// its ids, the debug level, the firmware code and [MS] AutoSw.
TRANSPORT_CONFIG ConfiguredTransport(const DEVICE_FAMILY& family);
// The family's device object with its transport (m_pDrv), told its
// configuration, and its firmware code; the caller frees the transport,
// then the device.
CHidDev* CreateFamilyDevice(const DEVICE_FAMILY& family);

// The device objects of the configured kinds with their transports, the
// apply workers and the key-switch keyboard's monitor, as the main window
// creates, drives and frees them. The families come from the family table
// (core/device/families.h); a kind whose configuration selects no family
// gives no device object (the main window then reports it as unassigned).
#pragma once
#include <memory>
#include <string>

#include "base/types.h"
#include "core/store/macrofile.h"

class CHidDev;

namespace mwdev {

// The device object with its transport of a kind (DEV_MOUSE, DEV_KEYBOARD,
// DEV_PAD) for the configured firmware code; null when no family is selected.
CHidDev* CreateDeviceOf(int kind);
// The key-switch keyboard that [MS] KbIC selects; null when none.
CHidDev* CreateKeySwitch();
// Frees a device object with its transport (the transport unloaded first).
void UnloadDevice(CHidDev* dev);
void DeleteDevice(CHidDev*& dev);
// The profile list's device pointers.
void PublishDevices(CHidDev* ms, CHidDev* kb, CHidDev* pad);

// The macro and recoil-macro files loaded at start: OrgMac, then Mac and
// BMac ([OPT] MacroDir says whether sub-folders count), each store up to its
// limit; the files left on disk for the limits and those that did not load.
// Ends early once `stop` is true (LoadOrgMacros).
MACRO_LOAD_LEFT LoadStartMacros(bool (*stop)() = nullptr);

// Apply workers.
void StartApplyWorkers(CHidDev* ms, CHidDev* kb, CHidDev* pad);
// Stops the three workers and waits for them.
void StopApplyWorkers();
// Makes the next apply of a kind's worker a Reset's apply (every mode, the
// device's reset bytes), whether it is queued now or later.
void MarkReset(int kind);

// Key-switch keyboard monitor and the switch keys' mode.
int OpenKbMonitor();
void StartKbMonitor(HWND wnd);
void StopKbMonitor();
void SetKbSwitchMode(int mode);

// The mouse's current mode as the device reports it (1-3), 0 when unknown.
int ReadMouseMode(CHidDev* ms);
// Writes mode 0-2 to the mouse; 1 on success.
int WriteMouseMode(CHidDev* ms, int mode);

}  // namespace mwdev

// The key-switch keyboard's monitor: a thread that reads the keyboard's
// consumer-control reports and lets its three switch keys select the key set
// of the mouse's second mode, and the switch of those keys between switch
// keys and ordinary keys.
//
// The monitor thread never touches the profile: it hands each switch-key
// report to the user-interface thread, which stores the key set, queues the
// mouse apply and tells the main window.
#pragma once
#include "base/types.h"

class CHidDev;

// The devices the monitor works with: the mouse, whose transport's library
// opens the keyboard's collection, and the key-switch keyboard. They are set
// when the devices are made; KbMonitorForget drops a device about to be
// freed.
void SetKbMonitorMouse(CHidDev* mouse);
void SetKbMonitorKeySwitch(CHidDev* keySwitch);
void KbMonitorForget(CHidDev* device);

// Opens the key-switch keyboard's consumer-control collection (product
// 0x0016, else 0x002A) in place of any handle still open, then switches the
// switch keys on. 1 when opened.
int OpenKbMonitor();
// Starts the monitor thread, which tells `wnd` about switch keys.
void StartKbMonitor(HWND wnd);
// Stops the thread, waits for it and closes the keyboard's handle.
void StopKbMonitor();
// Switch keys on (mode 1) or off (any other mode; -1: the current profile's
// mouse mode), when a key-switch keyboard is configured and connected.
void SetKbSwitchMode(int mode);

// One report of the keyboard, on the user-interface thread: a switch key
// (marker 0x30) stores its index as the key set of mouse mode 1 in the
// current profile, queues a mouse apply (keys and general data) and posts WM_KB_HOTKEY with
// the index to `wnd`.
void OnKbMonitorReport(HWND wnd, BYTE key, BYTE marker);

// The key and marker of an input report of `length` bytes read from the
// keyboard's consumer-control collection: identifier 2, key, marker. False
// for a report of another identifier or a short one.
bool SwitchReportFields(const BYTE* report, int length, BYTE* key, BYTE* marker);
// The switch key a report names: 0-2, the place of `key` among the configured
// switch keys (a place holding 0 has none), when the marker is 0x30; -1
// otherwise.
int SwitchKeyIndex(BYTE key, BYTE marker, const BYTE switchVk[3]);

// True while the monitor thread runs.
bool IsKbMonitorRunning();

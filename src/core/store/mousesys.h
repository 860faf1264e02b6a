// The desktop mouse settings a mouse mode carries (wheel lines, double-click
// time, pointer speed, enhanced precision, trails) and how they are applied:
// each value is clamped to its range, compared with the desktop's and set only
// when it differs, in a fixed order, through the backend of
// platform/mousesettings.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/types.h"
#include "platform/mousesettings.h"

// One mode's settings, 20 bytes inside the profile record.
struct MOUSE_SYS_SETTINGS {
  int32_t nWheelLines;     // lines per wheel notch; -1 one page per notch
  int32_t nDbClickTime;    // milliseconds
  int32_t nSpeed;          // pointer speed 1 to 20
  int32_t nEnhancePrecision;  // 1 on, 0 off
  int32_t nTrails;         // number of trail pointers, 0 off
};
static_assert(sizeof(MOUSE_SYS_SETTINGS) == 20);
static_assert(offsetof(MOUSE_SYS_SETTINGS, nWheelLines) == 0);
static_assert(offsetof(MOUSE_SYS_SETTINGS, nDbClickTime) == 4);
static_assert(offsetof(MOUSE_SYS_SETTINGS, nSpeed) == 8);
static_assert(offsetof(MOUSE_SYS_SETTINGS, nEnhancePrecision) == 12);
static_assert(offsetof(MOUSE_SYS_SETTINGS, nTrails) == 16);

// Defaults of a new mode.
constexpr int32_t MS_SYS_DEF_WHEEL_LINES = 3;
constexpr int32_t MS_SYS_DEF_DBCLICK = 550;
constexpr int32_t MS_SYS_DEF_SPEED = 10;
constexpr int32_t MS_SYS_DEF_PRECISION = 1;
constexpr int32_t MS_SYS_DEF_TRAILS = 0;

// Ranges the values are clamped to before they reach the desktop.
constexpr int32_t MS_SYS_WHEEL_PAGE = -1;
constexpr int32_t MS_SYS_WHEEL_MAX = 100;
constexpr int32_t MS_SYS_DBCLICK_MIN = 100;
constexpr int32_t MS_SYS_DBCLICK_MAX = 5000;
constexpr int32_t MS_SYS_SPEED_MIN = 1;
constexpr int32_t MS_SYS_SPEED_MAX = 20;
constexpr int32_t MS_SYS_TRAILS_MAX = 16;

void SetDefaultMouseSettings(MOUSE_SYS_SETTINGS* rec);

// The record with every value inside its range.
MOUSE_SYS_SETTINGS ClampMouseSettings(const MOUSE_SYS_SETTINGS& rec);

// Each setter clamps its value to the range, changes the desktop's value only
// when it differs from the current one (a failed read counts as a difference)
// and returns true when the desktop holds the wanted value afterwards.
bool SetDbClickTime(int32_t ms);
bool SetMouseScrollLine(int32_t lines);
// Returns the MSF_PRECISION and MSF_SPEED bits of the fields that hold.
unsigned SetMouseSensitivity(const MOUSE_SYS_SETTINGS* rec);
bool SetMouseTrails(int32_t trails);

// Clamps the record, then sets double-click time, wheel lines, sensitivity and
// trails in that order. Returns the MSF_ bits of the fields the desktop holds
// afterwards; 0 for a null record. A field the backend carries but could not
// set is logged, kept as not applied and posted to the listener.
unsigned ApplyMouseSettings(const MOUSE_SYS_SETTINGS* rec);
// The MSF_ bits of the fields the backend carries that the last apply could
// not set; 0 before any apply.
unsigned MouseSettingsNotApplied();
// The window told WM_MS_SETTINGS_APPLIED (wParam: the not-applied bits) after
// every apply, from the applying thread; null for none.
void SetMouseSettingsListener(HWND wnd);

// Reads the desktop's current values into a record; fields that cannot be read
// keep their defaults. Returns the MSF_ bits of the fields read.
unsigned ReadMouseSettings(MOUSE_SYS_SETTINGS* rec);


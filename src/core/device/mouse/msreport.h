// Reading the mouse's own reports: the notification report of its mode, DPI
// and rate buttons, the answer to the mode command, and the general data
// block. Every reader takes whatever bytes arrived and never reads past them.
#pragma once
#include <cstddef>

#include "base/types.h"

constexpr BYTE MS_NOTIFY_REPORT_ID = 7;
constexpr size_t MS_NOTIFY_REPORT_LEN = 8;

// The first parameter of WM_DEVICE_BEHAVIOR for a notification report:
// byte 5 << 24 | byte 4 << 16 | byte 2 << 8 | byte 1. False (and `wParam`
// untouched) unless the report is exactly 8 bytes with identifier 7.
bool NotifyReportToWParam(const BYTE* report, size_t length, WPARAM* wParam);

// The mode in the answer to the mode command (the five answer bytes after
// the identifier): 1 to 3, or 255 when the answer names no mode.
int ModeFromAnswer(const BYTE* answer, size_t length);

// The sensor number in a mode's general data (byte 1, low six bits); 0 when
// the block is too short.
int SensorNumberFromGeneral(const BYTE* data, size_t length);

// The index of the current DPI level in a mode's general data, counted over
// the first `levelCount` levels (at most 10): the position in byte 3 (high
// nibble) counts the levels not switched off in byte 4. -1 when the block is
// too short or the result is not a level below `levelCount`.
int CurrentLevelFromGeneral(const BYTE* data, size_t length, int levelCount);

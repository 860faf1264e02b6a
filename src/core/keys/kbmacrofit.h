// What of a macro one of the 475 keyboard's macro buffers keeps, and the key
// usage each event sends there. The keyboard's encoder writes by it, and the
// key panels tell the user by it when a macro is assigned.
#pragma once
#include <cstddef>
#include <vector>

#include "base/types.h"

struct ST_MACRO;

constexpr size_t KB_MACRO_BUILD = 512;  // a macro is built in this many bytes

// HID usage a macro event of code `code` sends: right-hand modifiers become
// the left ones, the three mouse buttons keep their codes; 0 for a code
// without one (the event is left out).
BYTE KbMacroUsage(WORD code);

// What of a macro a keyboard macro buffer of `maxBytes` bytes keeps: all its
// events (MacroEventCount) when they fit. Otherwise it is cut by the macro
// cut rule (CutMacroEvents): the longest beginning that fits together with a
// release (after the shortest delay) of every key it still holds, those keys
// in `releases` (HID usages, the last pressed first), so a cut macro never
// leaves a key held.
struct KB_MACRO_FIT {
  int events;                  // the macro's events kept, from the first
  std::vector<BYTE> releases;  // keys released after them
};
KB_MACRO_FIT KbMacroFit(const ST_MACRO& macro, int maxBytes);
// The events KbMacroFit keeps. Fewer than the macro's events
// (MacroEventCount) means the keyboard plays it cut, which the user is told
// where the macro is assigned (or edited).
int KbMacroEventsHeld(const ST_MACRO& macro, int maxBytes);

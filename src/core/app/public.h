// Helpers without a subject of their own: the system version, the DPI
// declaration (both nothing to do on this system) and a byte comparison.
// The firmware-code checks live in fwcodes.h, the warning box in
// warnbox.h, the dialogs' number parsing in numparse.h, and the matrix index
// of a key code with the default key tables (core/keys/defkeys.h).
#pragma once
#include <cstddef>

#include "base/types.h"

// The Windows version class; this system has none, so 0.
int GetOsVersion();
// Declares DPI awareness; Qt scales on its own, so nothing to do.
void EnableDpiAwareness();

// 1 when the two buffers agree over `length` bytes.
BOOL ByteCompare(const void* a, const void* b, size_t length);

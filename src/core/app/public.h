// Small shared helpers: the mouse firmware-code predicates, the mode count,
// the system version, the warning box, key-code lookups and number parsing.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/types.h"

// [OPT] MsFw: low nibble the variant type 1-3, second nibble the gun
// firmware, MsFw >> 8 the family 1-3 (0 below 256).
BOOL MsFwHasGun();
BOOL MsFwIsSingleByte();
BOOL MsFwFamilyIs2();
BOOL MsFwFamilyIs1or2();
BOOL MsFwFamilyIs3();
BOOL MsFwTypeIs1();
BOOL MsFwTypeIs2();
BOOL MsFwTypeIs3();

// The codes of [OPT] KbFw, [OPT] PadFw and [MS] KbIC that select a device
// family (the family table, core/device/families.h).
constexpr int KB_FW_475 = 20;
constexpr int PAD_FW_STD = 40;
constexpr int KB_IC_475 = 1141;
constexpr int KB_IC_639 = 1593;

// Number of mouse modes the apply writes.
int GetModeCount();

// The Windows version class; this system has none, so 0.
int GetOsVersion();
// Declares DPI awareness; Qt scales on its own, so nothing to do.
void EnableDpiAwareness();

// Formats into at most 1,023 characters and shows a "Warning" box.
void WarningBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Matrix index of a virtual-key code in the keyboard's default key table, -1 none.
int VkToMatrixIndex(DWORD vk);

// Converts a whole text as an unsigned number in `radix`. Stores the value of
// the leading digits in `value` either way; true only when the whole
// (non-empty) text was a number.
bool ParseDlgNumber(std::u16string_view text, int radix, DWORD* value);

// 1 when the two buffers agree over `length` bytes.
BOOL ByteCompare(const void* a, const void* b, size_t length);

// Number parsing of the dialogs' edit fields: a whole text as an unsigned
// number in a radix, with the value of its leading digits kept for callers
// that correct a field while it is typed.
#pragma once
#include <string_view>

#include "base/types.h"

// Converts a whole text as an unsigned number in `radix`. Stores the value of
// the leading digits in `value` either way; true only when the whole
// (non-empty) text was a number.
bool ParseDlgNumber(std::u16string_view text, int radix, DWORD* value);

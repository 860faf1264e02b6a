// The firmware codes of the configuration and what they select: the [OPT]
// MsFw predicates (variant type, gun firmware, family), the codes of [OPT]
// KbFw, [OPT] PadFw and [MS] KbIC that select a device family, and the
// number of mouse modes an apply writes. They read the configuration as it
// stands (gVar, the current sensor); the device code takes the same values
// from its apply context instead.
#pragma once
#include "base/types.h"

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

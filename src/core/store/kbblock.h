// The keyboard block of a profile: 23,860 bytes at offset 616 of PROFILE.
// Its fields belong to the keyboard family; until they are laid out here the
// block is kept as bytes, zero in a new profile.
#pragma once
#include "core/base/types.h"

struct KB_PROFILE_BLOCK {
  BYTE abyData[23860];
};
static_assert(sizeof(KB_PROFILE_BLOCK) == 23860);

// The mouse-pad block of a profile: 740 bytes at offset 55516 of PROFILE.
// Its fields belong to the pad family; until they are laid out here the block
// is kept as bytes, zero in a new profile.
#pragma once
#include "core/base/types.h"

struct PAD_PROFILE_BLOCK {
  BYTE abyData[740];
};
static_assert(sizeof(PAD_PROFILE_BLOCK) == 740);

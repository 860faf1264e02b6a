// The mouse-pad block of a profile: 740 bytes at offset 55516 of PROFILE,
// stored as it lies in memory (little-endian) in pro.dct and exported
// profiles, so every offset below is part of those file formats.
#pragma once
#include <cstddef>

#include "base/types.h"

constexpr int PAD_LED_EFFECTS = 11;      // entries 0-10; entry 10 is sent as mode 0
constexpr int PAD_LED_ENTRY_COLORS = 7;

// One lighting effect of the pad.
struct PAD_LED_ENTRY {
  DWORD nSpeed;       // 1-3
  DWORD nBright;      // 32, 80, 112 or 256
  DWORD nDirection;   // 5 or 6
  DWORD nOption;      // 0 or 1; never sent
  COLORREF clr[PAD_LED_ENTRY_COLORS];  // red in the low byte
  DWORD dwColorMask;  // bit i: colour i in use
  DWORD dwReserved[2];
};
static_assert(sizeof(PAD_LED_ENTRY) == 56);
static_assert(offsetof(PAD_LED_ENTRY, nBright) == 4);
static_assert(offsetof(PAD_LED_ENTRY, nDirection) == 8);
static_assert(offsetof(PAD_LED_ENTRY, nOption) == 12);
static_assert(offsetof(PAD_LED_ENTRY, clr) == 16);
static_assert(offsetof(PAD_LED_ENTRY, dwColorMask) == 44);
static_assert(offsetof(PAD_LED_ENTRY, dwReserved) == 48);

// The pad lighting block.
struct PadLedBlock {
  DWORD nSelected;  // 0-10
  PAD_LED_ENTRY Entry[PAD_LED_EFFECTS];
};
static_assert(sizeof(PadLedBlock) == 620);
static_assert(offsetof(PadLedBlock, Entry) == 4);

struct PAD_PROFILE_BLOCK {
  union {
    struct {
      PadLedBlock Led;
      BYTE abyReserved[120];
    };
    // The same block as bytes, for code that copies or patches it by offset.
    BYTE abyData[740];
  };
};
static_assert(sizeof(PAD_PROFILE_BLOCK) == 740);
static_assert(offsetof(PAD_PROFILE_BLOCK, abyReserved) == 620);

// The keyboard block of a profile: 23,860 bytes at offset 616 of PROFILE,
// stored as it lies in memory (little-endian) in pro.dct and exported
// profiles, so every offset below is part of those file formats.
#pragma once
#include <cstddef>

#include "base/types.h"
#include "core/keys/keyinfo.h"

constexpr int KB_LED_EFFECTS = 18;      // effect entries of the lighting block
constexpr int KB_LED_ENTRY_COLORS = 7;
constexpr int KB_COLOR_GROUPS = 15;     // colour groups of per-key colours
constexpr int KB_GESTURE_KEYS = 7;

// One lighting effect of the keyboard.
struct KB_LED_ENTRY {
  DWORD nSpeed;       // speed level, from 1
  DWORD nBright;      // brightness level, from 1
  DWORD nDirection;   // 1 or 2
  DWORD bColorful;    // 1: the effect uses all its colours; 0: one colour
  COLORREF clr[KB_LED_ENTRY_COLORS];
  DWORD dwReserved1;
  DWORD nColorIndex;  // the single colour, 0-6
  DWORD dwReserved2;
};
static_assert(sizeof(KB_LED_ENTRY) == 56);
static_assert(offsetof(KB_LED_ENTRY, nBright) == 4);
static_assert(offsetof(KB_LED_ENTRY, nDirection) == 8);
static_assert(offsetof(KB_LED_ENTRY, bColorful) == 12);
static_assert(offsetof(KB_LED_ENTRY, clr) == 16);
static_assert(offsetof(KB_LED_ENTRY, dwReserved1) == 44);
static_assert(offsetof(KB_LED_ENTRY, nColorIndex) == 48);
static_assert(offsetof(KB_LED_ENTRY, dwReserved2) == 52);

// The keyboard lighting block.
struct KbLedBlock {
  // 0 to [KB] EffectNum - 1 selects an effect; EffectNum selects per-key colours.
  DWORD nSelected;
  KB_LED_ENTRY Entry[KB_LED_EFFECTS];
  DWORD bKeyMode;       // the lighting panel's own flag; never sent
  WORD nCurGameGroup;   // current colour group, 0-14
  BYTE byGroupFlag[KB_COLOR_GROUPS];  // 1: colour group g is configured
  BYTE byReserved[3];
  // Per-key colours of each colour group, indexed by the key's matrix index.
  COLORREF clrKey[KB_COLOR_GROUPS][KB_KEY_SLOTS];
};
static_assert(sizeof(KbLedBlock) == 10036);
static_assert(offsetof(KbLedBlock, Entry) == 4);
static_assert(offsetof(KbLedBlock, bKeyMode) == 1012);
static_assert(offsetof(KbLedBlock, nCurGameGroup) == 1016);
static_assert(offsetof(KbLedBlock, byGroupFlag) == 1018);
static_assert(offsetof(KbLedBlock, clrKey) == 1036);
static_assert(offsetof(KbLedBlock, clrKey[1]) == 1036 + 600);

struct KB_PROFILE_BLOCK {
  union {
    struct {
      DWORD nLayer;      // current layer, always 0
      DWORD dwReserved;
      KeyInfo Keys[KB_KEY_SLOTS];  // slot n is the key of g_defKEY slot n
      KbLedBlock Led;
      // The first seven gesture keys; each overrides the key at its matrix index.
      KeyInfo GestKeys[KB_GESTURE_KEYS];
    };
    // The same block as bytes, for code that copies or patches it by offset.
    BYTE abyData[23860];
  };
};
static_assert(sizeof(KB_PROFILE_BLOCK) == 23860);
// Offsets inside the block; the profile adds 616.
static_assert(offsetof(KB_PROFILE_BLOCK, Keys) == 624 - 616);
static_assert(offsetof(KB_PROFILE_BLOCK, Led) == 13824 - 616);
static_assert(offsetof(KB_PROFILE_BLOCK, GestKeys) == 23860 - 616);

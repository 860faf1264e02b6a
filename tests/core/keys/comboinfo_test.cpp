/*
 * Checks how a captured key combination turns into a key record. It covers which bytes of the
 * record it fills, how the function code depends on the modifiers, and which single virtual key a
 * capture stands for.
 */
#include "core/keys/comboinfo.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ComboInfo, ACapturedCombinationFillsOnlyTheKeyFieldsOfTheRecord) {
  const KEY_COMBO combo{KEYMOD_LCTRL | KEYMOD_RALT, 0x43, 0x44, 0};
  const KeyInfo k = KeyInfoFromCombo(combo, ComboFuncCode(combo));
  uint8_t bytes[sizeof(KeyInfo)];
  std::memcpy(bytes, &k, sizeof bytes);
  // Bytes 0 to 3 are the function code 0x020000A1 in little-endian order, and the rest stay zero
  // except bytes 28, 29 and 30. Those hold the modifier mask and the two keys.
  uint8_t want[sizeof(KeyInfo)] = {0xA1, 0x00, 0x00, 0x02};
  want[28] = 0x41;
  want[29] = 0x43;
  want[30] = 0x44;
  EXPECT_EQ(0, std::memcmp(bytes, want, sizeof want));
}

TEST(ComboInfo, MouseKeysTellACombinationFromAPlainKeyByItsModifiers) {
  // Any modifier, even without a key (third case), makes the low byte 0xA1, while a plain key
  // gives 0xA0.
  EXPECT_EQ(ComboFuncCode(KEY_COMBO{KEYMOD_LCTRL, 0x43, 0, 0}), 0x020000A1u);
  EXPECT_EQ(ComboFuncCode(KEY_COMBO{0, 0x43, 0, 0}), 0x020000A0u);
  EXPECT_EQ(ComboFuncCode(KEY_COMBO{KEYMOD_RWIN, 0, 0, 0}), 0x020000A1u);
}

TEST(ComboInfo, ASingleKeyCaptureStandsForOneKeyOrKeepsTheOldOne) {
  const struct {
    BYTE mods, key1;
    DWORD want;
  } cases[] = {
      {0, 'Q', 'Q'},
      {KEYMOD_LCTRL, 0, 162},  {KEYMOD_LSHIFT, 0, 160}, {KEYMOD_LALT, 0, 164}, {KEYMOD_LWIN, 0, 91},
      {KEYMOD_RCTRL, 0, 163},  {KEYMOD_RSHIFT, 0, 161}, {KEYMOD_RALT, 0, 165}, {KEYMOD_RWIN, 0, 92},
      {KEYMOD_LCTRL | KEYMOD_LALT, 0, 0xF0},  // several modifiers: the key stays as it was
  };
  // With no key and exactly one modifier, the result is that modifier's own key code. Otherwise
  // the second argument comes back unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(ComboSingleKey(KEY_COMBO{c.mods, c.key1, 0, 0}, 0xF0), c.want) << int(c.mods);
}

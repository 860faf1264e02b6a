// The 639 keyboard's switch-key words.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/device/kb639/dev639.h"
#include "support/kbsetup.h"

namespace kbtest {
namespace {

TEST(Kb639Words, SwitchKeyWords) {
  struct Case {
    BYTE code;
    Bytes on, off;
  };
  const Case cases[] = {
      {0x41, FromHex("01 00 30 41"), FromHex("00 00 04 00")},
      {0x70, FromHex("01 00 30 70"), FromHex("00 00 3A 00")},
      {0xFF, FromHex("01 00 30 FF"), FromHex("00 00 00 00")},
  };
  for (const Case& c : cases) {
    const DWORD on = Kb639SwitchOnWord(c.code), off = Kb639SwitchOffWord(c.code);
    // Little-endian words, as the matrix report carries them.
    const Bytes onBytes = {BYTE(on), BYTE(on >> 8), BYTE(on >> 16), BYTE(on >> 24)};
    const Bytes offBytes = {BYTE(off), BYTE(off >> 8), BYTE(off >> 16), BYTE(off >> 24)};
    EXPECT_EQ(onBytes, c.on) << int(c.code);
    EXPECT_EQ(offBytes, c.off) << int(c.code);
  }
}

// The matrix read from the keyboard: only the switch keys' words change, and
// a word index past the matrix is skipped, never written.
TEST(Kb639Words, SwitchKeysChangeOnlyTheirWordsInsideTheMatrix) {
  Bytes matrix(KB639_MATRIX_LEN, 0x11);
  const BYTE vk[3] = {0x70, 0x71, 0x72};
  const BYTE index[3] = {0, KB639_MATRIX_WORDS - 1, KB639_MATRIX_WORDS};
  ASSERT_TRUE(SetKb639SwitchKeys(matrix.data(), 1, vk, index));
  Bytes want(KB639_MATRIX_LEN, 0x11);
  const Bytes f1 = FromHex("01 00 30 70"), f2 = FromHex("01 00 30 71");
  std::copy(f1.begin(), f1.end(), want.begin());
  std::copy(f2.begin(), f2.end(), want.end() - 4);
  EXPECT_EQ(matrix, want);
  EXPECT_FALSE(SetKb639SwitchKeys(matrix.data(), 1, vk, index)) << "already on";
}

}  // namespace
}  // namespace kbtest

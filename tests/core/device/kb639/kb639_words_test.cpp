// The 639 keyboard's switch-key words.
#include <gtest/gtest.h>

#include "core/device/dev639.h"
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

}  // namespace
}  // namespace kbtest

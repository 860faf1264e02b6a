/*
 * Covers the gun macro settings (gun, scope, amplitude and speed). It checks how they pack into a
 * key record's parameter word and into a four-byte hardware code, and that they unpack back again.
 * It also checks the gun names, images and key text, and the game-mode option, which lives in the
 * profile supplied by SetCurrentProfileSource.
 */
#include "core/keys/gun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "support/globals.h"

namespace {

// Packs with no profile and option 0, so no profile byte is touched.
KeyInfo Pack(int gun, int scope, int amplitude, int speed) {
  KeyInfo k{};
  const ST_GUN g{gun, scope, amplitude, speed, 0x123456, 0};
  GunToKeyInfo(nullptr, &k, &g, 0);
  return k;
}

std::array<uint8_t, 4> Bytes(DWORD v) {
  std::array<uint8_t, 4> b;
  std::memcpy(b.data(), &v, 4);
  return b;
}

}  // namespace

// The parameter holds gun<<4|scope in byte 0, then amplitude and speed. The code is 0x60, then
// gun<<4|(scope+1), speed, amplitude. Gun 4, scope 1, 44, 25 gives parameter 14 00 2C 19 and code
// 60 15 19 2C.
TEST(GunCodes, GoldenBytes) {
  struct Case {
    int gun, scope, amplitude, speed;
    std::array<uint8_t, 4> param, code;
  } cases[] = {
      {0, 0, 13, 25, {0x00, 0x00, 0x0D, 0x19}, {0x60, 0x01, 0x19, 0x0D}},
      {4, 1, 44, 25, {0x14, 0x00, 0x2C, 0x19}, {0x60, 0x15, 0x19, 0x2C}},
      {6, 2, 8, 25, {0x26, 0x00, 0x08, 0x19}, {0x60, 0x27, 0x19, 0x08}},
  };
  for (const Case& c : cases) {
    const KeyInfo k = Pack(c.gun, c.scope, c.amplitude, c.speed);
    EXPECT_EQ(Bytes(k.dwParameter), c.param);
    EXPECT_EQ(Bytes(GunToHardwareCode(&k)), c.code);
  }
  const KeyInfo m4 = Pack(0, 0, 13, 25);
  // The same code read as one little-endian word.
  EXPECT_EQ(GunToHardwareCode(&m4), 0x0D190160u);
}

// Runs every gun 0-6 and scope 0-2 with the extreme amplitudes and speeds, so each nibble and byte
// is exercised at its bounds.
TEST(GunCodes, PackingIsTheInverseOfUnpacking) {
  for (int gun = 0; gun <= 6; ++gun)
    for (int scope = 0; scope <= 2; ++scope)
      for (int amplitude : {1, 64, 127})
        for (int speed : {1, 25, 255}) {
          KeyInfo k{};
          k.dwFuncCode = 0x0C000000;
          const ST_GUN in{gun, scope, amplitude, speed, 0xABCDEF, 77};
          GunToKeyInfo(nullptr, &k, &in, 1);
          EXPECT_EQ(k.dwParameter & 0xFF00, 0u);
          EXPECT_EQ(k.dwFuncCode, 0x0C000000u);  // left to the caller
          ST_GUN out{};
          KeyInfoToGun(nullptr, &k, &out, nullptr);
          // The whole struct comes back, including the 0xABCDEF and 77 fields.
          EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
        }
}

TEST(GunCodes, OversizedValuesKeepTheirLowBits) {
  // Only low bits survive: 17 becomes gun 1, 18 becomes scope 2, 0x1FF becomes 255 and 0x120
  // becomes 0x20.
  const KeyInfo k = Pack(17, 18, 0x1FF, 0x120);
  ST_GUN g{};
  KeyInfoToGun(nullptr, &k, &g, nullptr);
  EXPECT_EQ(g.nGun, 1);
  EXPECT_EQ(g.nScope, 2);
  EXPECT_EQ(g.nAmplitude, 0xFF);
  EXPECT_EQ(g.nSpeed, 0x20);
  // A damaged gun nibble stays out of the scope nibble of the code.
  KeyInfo bad{};
  bad.dwParameter = 0x0000001F;
  // Scope 0xF plus one wraps to 0 within its nibble, so byte 1 is 0x10 rather than carrying into
  // the gun nibble.
  EXPECT_EQ((GunToHardwareCode(&bad) >> 8) & 0xFF, 0x10u);
}

TEST(GunCodes, OptionNeedsProfileAndOutput) {
  KeyInfo k = Pack(1, 1, 1, 1);
  ST_GUN g{};
  // With no profile the option output stays at its sentinel 9. The next call gives a profile but
  // no output, and must not write through the null pointer.
  BYTE option = 9;
  KeyInfoToGun(nullptr, &k, &g, &option);
  EXPECT_EQ(option, 9);
  KeyInfoToGun(reinterpret_cast<PROFILE*>(&k), &k, &g, nullptr);  // only a flag
}

TEST(GunNames, NamesAndImages) {
  for (int gun = 0; gun < 7; ++gun) {
    // A name from the text table, when there is one, wins over the built-in name, and either way a
    // name in range is never empty.
    const std::u16string text = GetUiTextByKey(("tc_gunname" + std::to_string(gun + 1)).c_str());
    EXPECT_EQ(GetGunName(gun).empty(), false);
    if (!text.empty()) {
      EXPECT_EQ(GetGunName(gun), text);
    }
  }
  if (GetUiTextByKey("tc_gunname1").empty()) {
    EXPECT_EQ(GetGunName(0), u"M4");
  }
  if (GetUiTextByKey("tc_gunname7").empty()) {
    EXPECT_EQ(GetGunName(6), u"UZI");
  }
  // Indexes outside 0..6 give an empty name and a null image name.
  EXPECT_EQ(GetGunName(7), u"");
  EXPECT_EQ(GetGunName(-1), u"");
  EXPECT_STREQ(GetGunImageName(5), "gun-TOMPSON");
  EXPECT_EQ(GetGunImageName(7), nullptr);
}

TEST(GunNames, KeyText) {
  KeyInfo k = Pack(1, 1, 45, 25);
  // The text is the tc_chiji14 text, the gun name, then " + " and the scope. Scope 1 reads 4X, and
  // scope 2 uses the tc_chiji6 text.
  EXPECT_EQ(GetGunKeyText(k), GetUiTextByKey("tc_chiji14") + u" " + GetGunName(1) + u" + 4X");
  k = Pack(2, 2, 10, 25);
  EXPECT_EQ(GetGunKeyText(k), GetUiTextByKey("tc_chiji14") + u" " + GetGunName(2) + u" + " +
                                  GetUiTextByKey("tc_chiji6"));
  EXPECT_LE(GetGunKeyText(k).size(), 49u);
}

namespace {
// An empty buffer stands for no current profile.
std::vector<unsigned char> g_profile;
PROFILE* CurrentProfile() { return g_profile.empty() ? nullptr : reinterpret_cast<PROFILE*>(g_profile.data()); }
}  // namespace

class GameModeOption : public testsupport::FreshGlobalsTest {};

TEST_F(GameModeOption, LivesInTheCurrentProfile) {
  SetCurrentProfileSource(CurrentProfile);
  g_profile.clear();
  // With no profile the option reads -1, and setting it is dropped.
  EXPECT_EQ(GetGameModeOption(), -1);
  SetGameModeOption(1);  // dropped without a profile
  g_profile.assign(56256, 0);
  // A zeroed profile of 56256 bytes reads option 0.
  EXPECT_EQ(GetGameModeOption(), 0);
  KeyInfo k{};
  const ST_GUN g{3, 1, 40, 25, 0, 0};
  GunToKeyInfo(nullptr, &k, &g, 1);
  // Packing with option 1 writes it to byte 0xB04C of the current profile, and unpacking reads it
  // back out.
  EXPECT_EQ(g_profile[0xB04C], 1);
  EXPECT_EQ(GetGameModeOption(), 1);
  BYTE option = 0;
  ST_GUN out{};
  KeyInfoToGun(CurrentProfile(), &k, &out, &option);
  EXPECT_EQ(option, 1);
}

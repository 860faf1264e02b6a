// The pad block's defaults and the general data the pad apply sends.
#include <gtest/gtest.h>

#include <cstring>

#include "core/device/pad/devpad.h"
#include "support/applyconfig.h"
#include "support/kbsetup.h"

namespace kbtest {
namespace {

class PadBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Setup();
    cfg.Load();
  }
  void TearDown() override { env.Restore(); }

  // The general data for the profile, on a read report with the pad's own
  // bytes 0xAB 0xCD and leftovers everywhere else.
  Bytes General() {
    Bytes g(PAD_GENERAL_LEN, 0x99);
    g[0] = 0xAB, g[1] = 0xCD;
    BuildPadGeneral(profile.get(), g.data());
    return g;
  }

  KbEnvironment env;
  testsupport::TestApplyConfig cfg;
  CDevPad dev;
  TestProfile profile;
};

TEST_F(PadBlockTest, NewProfileDefaults) {
  std::memset(&profile->Pad, 0x5A, sizeof profile->Pad);
  dev.InitProfile(profile.get());
  const PadLedBlock& led = profile->Pad.Led;
  EXPECT_EQ(led.nSelected, 0u);
  const COLORREF colours[7] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFF0080, 0x03C6FA, 0x6A03FA, 0xFFFFFF};
  for (const PAD_LED_ENTRY& e : led.Entry) {
    EXPECT_EQ(e.nSpeed, 2u);
    EXPECT_EQ(e.nBright, 256u);
    EXPECT_EQ(e.nDirection, 5u);
    EXPECT_EQ(e.nOption, 0u);
    EXPECT_EQ(std::memcmp(e.clr, colours, sizeof colours), 0);
    EXPECT_EQ(e.dwColorMask, 0xFFFFu);
    EXPECT_EQ(e.dwReserved[0], 0u);
  }
  // The reserved tail is not the defaults' business.
  EXPECT_EQ(profile->Pad.abyReserved[0], 0x5A);

  const int params[5] = {3, 1, 80, 6, 1};
  std::memcpy(cfg.pad.LedParam, params, sizeof params);
  dev.InitProfile(profile.get(), cfg.Context());
  EXPECT_EQ(led.nSelected, 3u);
  EXPECT_EQ(led.Entry[3].nSpeed, 1u);
  EXPECT_EQ(led.Entry[3].nBright, 80u);
  EXPECT_EQ(led.Entry[3].nDirection, 6u);
  EXPECT_EQ(led.Entry[3].nOption, 1u);
  EXPECT_EQ(led.Entry[2].nSpeed, 2u);

  // Levels and a direction the panel cannot show are stored as it shows
  // them: speed 1, full brightness, anticlockwise.
  const int unshown[5] = {4, 7, 0x30, 0, 0};
  std::memcpy(cfg.pad.LedParam, unshown, sizeof unshown);
  dev.InitProfile(profile.get(), cfg.Context());
  EXPECT_EQ(led.nSelected, 4u);
  EXPECT_EQ(led.Entry[4].nSpeed, 1u);
  EXPECT_EQ(led.Entry[4].nBright, 256u);
  EXPECT_EQ(led.Entry[4].nDirection, 5u);

  // An entry past the pad's eleven is ignored.
  std::memcpy(cfg.pad.LedParam, params, sizeof params);
  cfg.pad.LedParam[0] = 11;
  dev.InitProfile(profile.get(), cfg.Context());
  EXPECT_EQ(led.nSelected, 0u);
  EXPECT_EQ(led.Entry[3].nSpeed, 2u);
  EXPECT_TRUE(Logged("InitProfile: pad LedParam entry 11 outside 0-10, ignored"));
  dev.InitProfile(nullptr);
}

TEST_F(PadBlockTest, GeneralDataOfTheSelectedEffect) {
  dev.InitProfile(profile.get());
  PadLedBlock& led = profile->Pad.Led;
  struct Case {
    DWORD selected, speed, bright, direction, mask;
    Bytes head;  // bytes 0 to 4
  };
  const Case cases[] = {
      {0, 2, 256, 5, 0xFFFF, FromHex("AB CD 01 42 00")},
      {10, 3, 80, 5, 0xFFFF, FromHex("AB CD 00 23 00")},
      {3, 1, 32, 5, 5, FromHex("AB CD 04 11 02")},
      {3, 1, 112, 5, 0, FromHex("AB CD 04 31 00")},
      {2, 2, 256, 6, 0xFFFF, FromHex("AB CD 03 42 80")},
      {0, 2, 256, 6, 0xFFFF, FromHex("AB CD 01 42 80")},
      {1, 2, 256, 6, 0xFFFF, FromHex("AB CD 02 42 00")},
      // Levels the bars cannot show go as they show them: speed 1, full brightness.
      {2, 0x13, 255, 5, 0xFFFF, FromHex("AB CD 03 41 00")},
      {0, 0, 0x30, 6, 0xFFFF, FromHex("AB CD 01 41 80")},
      {4, 7, 0x10, 5, 0xFFFF, FromHex("AB CD 05 41 00")},
      {0, 3, 0x50, 0, 0xFFFF, FromHex("AB CD 01 23 00")},
      // A selected entry past the block counts as entry 0.
      {77, 2, 256, 5, 0xFFFF, FromHex("AB CD 01 42 00")},
  };
  for (const Case& c : cases) {
    dev.InitProfile(profile.get());
    led.nSelected = c.selected;
    PAD_LED_ENTRY& e = led.Entry[c.selected < 11 ? c.selected : 0];
    e.nSpeed = c.speed;
    e.nBright = c.bright;
    e.nDirection = c.direction;
    e.dwColorMask = c.mask;
    const Bytes g = General();
    EXPECT_EQ(Bytes(g.begin(), g.begin() + 5), c.head) << c.selected << " mask " << c.mask;
  }
  EXPECT_TRUE(Logged("Apply_PAD_STD: selected entry 77 outside 0-10, entry 0 taken"));
}

TEST_F(PadBlockTest, ColoursInUseInColourOrder) {
  dev.InitProfile(profile.get());
  PAD_LED_ENTRY& e = profile->Pad.Led.Entry[3];
  profile->Pad.Led.nSelected = 3;
  e.dwColorMask = 5;
  Bytes g = General();
  EXPECT_EQ(Bytes(g.begin() + 4, g.end()),
            FromHex("02 FF 00 00 00 FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));

  e.dwColorMask = 0xFFFF;  // bits past colour 6 mean nothing
  g = General();
  EXPECT_EQ(Bytes(g.begin() + 4, g.end()),
            FromHex("07 FF 00 00 00 00 FF 00 FF 00 80 00 FF FA C6 03 FA 03 6A FF FF FF"));

  // Other modes send the colours in use too, without a count.
  profile->Pad.Led.nSelected = 0;
  profile->Pad.Led.Entry[0].dwColorMask = 0x42;
  g = General();
  EXPECT_EQ(Bytes(g.begin() + 4, g.begin() + 12), FromHex("00 00 00 FF FF FF FF 00"));
  EXPECT_EQ(Bytes(g.begin() + 12, g.end()), Bytes(14, 0));
}

}  // namespace
}  // namespace kbtest

// The 475 keyboard block's defaults and its lighting encodings: the lighting
// configuration, the colour table and the per-key colour packets, with
// configurations and profiles that point outside their buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "core/device/kb475/dev475.h"
#include "core/keys/defkeys.h"
#include "support/applyconfig.h"
#include "support/kbsetup.h"

namespace kbtest {
namespace {

class Kb475LightingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Setup();
    cfg.Load();
  }
  void TearDown() override { env.Restore(); }

  // The program's context with the test's configuration.
  APPLY_CONTEXT Ctx() const { return cfg.Context(); }

  // The 64-byte lighting configuration inside guard bytes.
  Bytes LedConfig() {
    Bytes buf(KB_LED_CFG_LEN + 16, 0xEE);
    std::fill(buf.begin() + 8, buf.end() - 8, 0);
    EXPECT_EQ(dev.BuildLedConfig(&profile->Kb, buf.data() + 8, Ctx()), 1);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 8), Bytes(8, 0xEE));
    EXPECT_EQ(Bytes(buf.end() - 8, buf.end()), Bytes(8, 0xEE));
    return Bytes(buf.begin() + 8, buf.end() - 8);
  }

  KbEnvironment env;
  testsupport::TestApplyConfig cfg;
  CDev475 dev;
  TestProfile profile;
};

TEST_F(Kb475LightingTest, NewProfileDefaults) {
  cfg.kb.GaoshouKey[0][0] = 'W';
  cfg.kb.GaoshouKey[0][7] = 'A';
  cfg.kb.GaoshouKey[0][8] = 0xFE;  // no key has it
  cfg.kb.GaoshouKey[2][140] = 'Z';
  cfg.defGestKeys[0] = FuncKey(FUN_TYPE_MEDIA, 0x26, 13);
  cfg.defGestKeys[6] = FuncKey(FUN_TYPE_APP, 0x31, 79);
  cfg.defGestKeys[7] = FuncKey(FUN_TYPE_MEDIA, 0x27, 14);  // only seven are kept
  std::memset(&profile->Kb, 0x5A, sizeof profile->Kb);
  dev.InitProfile(profile.get(), Ctx());

  const KB_PROFILE_BLOCK& kb = profile->Kb;
  EXPECT_EQ(kb.nLayer, 0u);
  EXPECT_EQ(std::memcmp(kb.Keys, cfg.defKeys, sizeof(KeyInfo) * KB_MATRIX_KEYS), 0);
  for (int s = KB_MATRIX_KEYS; s < KB_KEY_SLOTS; ++s) EXPECT_EQ(kb.Keys[s].dwFuncCode, 0u) << s;

  // LEDParam pairs (7,35) and (0,35): colourful or colour 0, speed 3, brightness 4.
  const KB_LED_ENTRY& e0 = kb.Led.Entry[0];
  EXPECT_EQ(e0.bColorful, 1u);
  EXPECT_EQ(e0.nColorIndex, 0u);
  EXPECT_EQ(e0.nDirection, 1u);
  EXPECT_EQ(e0.nSpeed, 3u);
  EXPECT_EQ(e0.nBright, 4u);
  const COLORREF colours[7] = {0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  EXPECT_EQ(std::memcmp(e0.clr, colours, sizeof colours), 0);
  EXPECT_EQ(kb.Led.Entry[5].bColorful, 0u);
  EXPECT_EQ(kb.Led.Entry[11].bColorful, 1u);
  EXPECT_EQ(kb.Led.Entry[12].bColorful, 0u);
  EXPECT_EQ(kb.Led.Entry[13].nSpeed, 0u) << "entries past EffectNum stay zero";
  EXPECT_EQ(kb.Led.nSelected, 0u);

  EXPECT_EQ(kb.Led.nCurGameGroup, 0);
  for (int g = 0; g < KB_COLOR_GROUPS; ++g) EXPECT_EQ(kb.Led.byGroupFlag[g], g < 5 ? 1 : 0) << g;
  const int w = VkToMatrixIndex('W'), a = VkToMatrixIndex('A'), z = VkToMatrixIndex('Z');
  for (int m = 0; m < KB_KEY_SLOTS; ++m) {
    EXPECT_EQ(kb.Led.clrKey[0][m], m == w || m == a ? 0xFFFFFFu : 0u) << m;
    EXPECT_EQ(kb.Led.clrKey[1][m], 0u) << m;
  }
  EXPECT_EQ(kb.Led.clrKey[2][z], 0u) << "key positions from 132 on are not read";
  EXPECT_TRUE(Logged("Error Value: GaoshouKey[0][8]=0xfe"));

  EXPECT_EQ(std::memcmp(kb.GestKeys, cfg.defGestKeys, sizeof kb.GestKeys), 0);
  dev.InitProfile(nullptr, Ctx());
}

TEST_F(Kb475LightingTest, DefaultEffectsFromTheConfiguration) {
  struct Case {
    std::vector<int> defLed;
    std::vector<BYTE> ledParam;  // pairs for the first effects
    DWORD selected;
    int entry;
    KB_LED_ENTRY expect;  // speed, brightness, direction, colourful, ..., colour index
  };
  const Case cases[] = {
      {{3, 2, 4, 0, 1}, {}, 3, 3, {2, 4, 1, 1, {}, 0, 0, 0}},
      {{0, 1, 1, 2, 0}, {}, 0, 0, {1, 1, 2, 0, {}, 0, 0, 0}},
      {{}, {0x82, 0x13}, 0, 0, {2, 4, 2, 0, {}, 0, 2, 0}},
      // Speed 16 past the bar of 4 is stored as the panel shows it: 1.
      {{}, {0x87, 0xF0}, 0, 0, {1, 1, 2, 1, {}, 0, 0, 0}},
      // Colour slot 9 past the seven colours: slot 0; levels 0 and 9: 1.
      {{}, {0x89, 0x08}, 0, 0, {1, 1, 2, 0, {}, 0, 0, 0}},
      {{0, 0, 9, 0, 0}, {0x05, 0x11}, 0, 0, {1, 1, 1, 0, {}, 0, 5, 0}},
      // An entry past the block is ignored, the rest of the defaults stand.
      {{25, 1, 1, 1, 1}, {}, 0, 0, {3, 4, 1, 1, {}, 0, 0, 0}},
      {{-4, 1, 1, 1, 1}, {}, 0, 0, {3, 4, 1, 1, {}, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DefaultKbConfig(cfg.kb);
    std::memset(cfg.kb.DefLed, 0, sizeof cfg.kb.DefLed);
    for (size_t i = 0; i < c.defLed.size(); ++i) cfg.kb.DefLed[i] = c.defLed[i];
    for (size_t i = 0; i < c.ledParam.size(); ++i) cfg.kb.LEDParam[i] = c.ledParam[i];
    dev.InitProfile(profile.get(), Ctx());
    const KB_LED_ENTRY& e = profile->Kb.Led.Entry[c.entry];
    EXPECT_EQ(profile->Kb.Led.nSelected, c.selected) << c.defLed.size();
    EXPECT_EQ(e.nSpeed, c.expect.nSpeed);
    EXPECT_EQ(e.nBright, c.expect.nBright);
    EXPECT_EQ(e.nDirection, c.expect.nDirection);
    EXPECT_EQ(e.bColorful, c.expect.bColorful);
    EXPECT_EQ(e.nColorIndex, c.expect.nColorIndex);
  }
  EXPECT_TRUE(Logged("InitProfile: DefLed entry 25 outside 0-17, ignored"));
}

TEST_F(Kb475LightingTest, OutOfRangeConfigurationStaysInsideTheBlock) {
  // More effects than the block holds, more groups than exist, a LEDParam
  // list shorter than the effects.
  cfg.kb.EffectNum = 255;
  cfg.kb.GaoshouGroupNum = 200;
  for (int g = 0; g < KB_GAOSHOU_GROUPS; ++g) cfg.kb.GaoshouKey[g][0] = 'A';
  dev.InitProfile(profile.get(), Ctx());
  for (int i = 0; i < KB_LED_EFFECTS; ++i) EXPECT_NE(profile->Kb.Led.Entry[i].nSpeed, 0u) << i;
  for (int g = 0; g < KB_COLOR_GROUPS; ++g) EXPECT_EQ(profile->Kb.Led.byGroupFlag[g], g < 10 ? 1 : 0) << g;
  EXPECT_EQ(profile->Kb.Led.clrKey[9][VkToMatrixIndex('A')], 0xFFFFFFu);
  EXPECT_EQ(profile->Kb.Led.clrKey[10][VkToMatrixIndex('A')], 0u);
}

TEST_F(Kb475LightingTest, LightingConfiguration) {
  dev.InitProfile(profile.get(), Ctx());
  KbLedBlock& led = profile->Kb.Led;
  led.nSelected = 2;
  led.Entry[1].bColorful = 0;
  led.Entry[1].nColorIndex = 3;
  led.Entry[1].nDirection = 2;
  led.Entry[2].nSpeed = 1;
  led.Entry[2].nBright = 16;        // past the bar: its lowest level
  led.Entry[3].nColorIndex = 0x1F;  // past the seven colours: slot 0
  led.Entry[3].bColorful = 0;
  Bytes expect(KB_LED_CFG_LEN, 0);
  expect[4] = 0, expect[5] = 3, expect[6] = 32;
  const Bytes effects = FromHex(
      "07 23 83 23 07 00 00 23 07 23 00 23 07 23 00 23 07 23 07 23 07 23 07 23 00 23");
  std::copy(effects.begin(), effects.end(), expect.begin() + 18);
  expect[62] = 0x5A, expect[63] = 0xA5;
  EXPECT_EQ(LedConfig(), expect);

  // Per-key colours in group 3.
  led.nSelected = 13;
  led.nCurGameGroup = 3;
  Bytes perKey = LedConfig();
  EXPECT_EQ(perKey[4], 1);
  EXPECT_EQ(perKey[5], 14);
  EXPECT_EQ(perKey[6], 35);
  // Bytes the builder does not own keep what they held.
  Bytes held(KB_LED_CFG_LEN, 0x77);
  dev.BuildLedConfig(&profile->Kb, held.data(), Ctx());
  EXPECT_EQ(held[0], 0x77);
  EXPECT_EQ(held[44], 0x77);
  EXPECT_EQ(held[61], 0x77);
}

// Every entry, selected or not, goes to the keyboard as the lighting panel
// shows it once picked: a level past its bar at the bar's lowest level, a
// colour slot past the seven colours as slot 0, "all colours" (7) only with
// the colourful flag set, a direction other than left as right. The block
// itself is not changed.
TEST_F(Kb475LightingTest, EveryEntryIsSentAsTheLightingPanelShowsIt) {
  struct Case {
    const char* what;
    int entry;
    KB_LED_ENTRY stored;  // speed, brightness, direction, colourful, ..., colour slot
    BYTE first, second;   // slot with 0x80 for right; speed - 1 and brightness - 1
  };
  const Case cases[] = {
      {"levels past both bars", 2, {7, 9, 1, 0, {}, 0, 3, 0}, 0x03, 0x00},
      {"levels below both bars", 2, {0, 0, 1, 0, {}, 0, 3, 0}, 0x03, 0x00},
      {"a speed past its bar", 2, {5, 1, 1, 0, {}, 0, 3, 0}, 0x03, 0x00},
      {"levels the bars show", 2, {4, 3, 1, 0, {}, 0, 3, 0}, 0x03, 0x32},
      {"slot 9 without colourful", 0, {2, 2, 1, 0, {}, 0, 9, 0}, 0x00, 0x11},
      {"slot 12 without colourful", 0, {2, 2, 1, 0, {}, 0, 12, 0}, 0x00, 0x11},
      {"the all-colours code without colourful", 0, {2, 2, 1, 0, {}, 0, 7, 0}, 0x00, 0x11},
      {"the all-colours code with colourful", 0, {2, 2, 1, 1, {}, 0, 7, 0}, 0x07, 0x11},
      {"slot 9 with colourful", 5, {2, 2, 1, 1, {}, 0, 9, 0}, 0x07, 0x11},
      {"slot 6 to the right", 5, {2, 2, 2, 0, {}, 0, 6, 0}, 0x86, 0x11},
      {"direction 0 shows as right", 5, {2, 2, 0, 0, {}, 0, 6, 0}, 0x86, 0x11},
      {"direction 9 shows as right", 12, {2, 2, 9, 1, {}, 0, 2, 0}, 0x87, 0x11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dev.InitProfile(profile.get(), Ctx());
    KbLedBlock& led = profile->Kb.Led;
    led.nSelected = 0;
    led.Entry[c.entry] = c.stored;
    const KbLedBlock before = led;
    const Bytes block = LedConfig();
    EXPECT_EQ(block[18 + 2 * c.entry], c.first);
    EXPECT_EQ(block[18 + 2 * c.entry + 1], c.second);
    EXPECT_EQ(std::memcmp(&before, &led, sizeof led), 0) << "the block is as it was";
  }

  // Brightness hidden with KbDrawType 1: the bar stands at BriNum.
  dev.InitProfile(profile.get(), Ctx());
  cfg.kb.KbDrawType = 1;
  cfg.kb.LedOpt[1].brightness = 0;
  profile->Kb.Led.Entry[1].nBright = 1;
  EXPECT_EQ(LedConfig()[18 + 3], 0x23);
  cfg.kb.LedOpt[1].brightness = 1;
  EXPECT_EQ(LedConfig()[18 + 3], 0x20);

  // A game group past the configured ones is sent as group 0, as shown.
  profile->Kb.Led.nCurGameGroup = 7;
  EXPECT_EQ(LedConfig()[6], 32);
  profile->Kb.Led.nCurGameGroup = 4;
  EXPECT_EQ(LedConfig()[6], 36);
}

TEST_F(Kb475LightingTest, LightingConfigurationOffsetsOutsideTheBlock) {
  dev.InitProfile(profile.get(), Ctx());
  struct Case {
    BYTE selectOffset, effectOffset, effectNum;
  };
  const Case cases[] = {{63, 18, 13}, {62, 60, 17}, {250, 255, 255}, {4, 40, 18}, {61, 0, 200}};
  for (const Case& c : cases) {
    cfg.kb.LedModeSelectOffset = c.selectOffset;
    cfg.kb.EffectOffset = c.effectOffset;
    cfg.kb.EffectNum = c.effectNum;
    const Bytes block = LedConfig();  // guard bytes checked inside
    EXPECT_EQ(block[62], 0x5A);
    EXPECT_EQ(block[63], 0xA5);
  }
  EXPECT_TRUE(Logged("BuildLedConfig: position 64 outside the 64-byte block, not written"));
  EXPECT_EQ(dev.BuildLedConfig(nullptr, nullptr, Ctx()), 0);
}

TEST_F(Kb475LightingTest, ColourTable) {
  dev.InitProfile(profile.get(), Ctx());
  profile->Kb.Led.Entry[1].clr[0] = RGB(0x11, 0x22, 0x33);
  Bytes table(KB_RGB_TAB_LEN + 4, 0xEE);
  dev.BuildRgbTab(&profile->Kb, table.data(), Ctx());
  // RGBIndex 2,1,0: red in the third byte of each colour.
  EXPECT_EQ(Bytes(table.begin(), table.begin() + 21),
            FromHex("00 00 FF FF 00 00 00 FF 00 00 FF FF FF 00 FF FF FF 00 FF FF FF"));
  EXPECT_EQ(Bytes(table.begin() + 21, table.begin() + 24), FromHex("33 22 11"));
  EXPECT_EQ(Bytes(table.begin() + KB_RGB_TAB_LEN, table.end()), Bytes(4, 0xEE));

  cfg.kb.RGBIndex[0] = 0, cfg.kb.RGBIndex[1] = 1, cfg.kb.RGBIndex[2] = 2;
  dev.BuildRgbTab(&profile->Kb, table.data(), Ctx());
  EXPECT_EQ(Bytes(table.begin() + 21, table.begin() + 24), FromHex("11 22 33"));
  // An order that is no arrangement of 0, 1, 2 never writes past a colour.
  cfg.kb.RGBIndex[0] = 9, cfg.kb.RGBIndex[1] = 1, cfg.kb.RGBIndex[2] = 1;
  dev.BuildRgbTab(&profile->Kb, table.data(), Ctx());
  EXPECT_EQ(Bytes(table.begin() + 21, table.begin() + 24), FromHex("33 22 11"));

  // Fewer effects leave the rest zero; more are cut at 273 bytes.
  cfg.kb.EffectNum = 2;
  dev.BuildRgbTab(&profile->Kb, table.data(), Ctx());
  EXPECT_EQ(Bytes(table.begin() + 42, table.begin() + KB_RGB_TAB_LEN), Bytes(KB_RGB_TAB_LEN - 42, 0));
  cfg.kb.EffectNum = 255;
  dev.BuildRgbTab(&profile->Kb, table.data(), Ctx());
  EXPECT_EQ(Bytes(table.begin() + KB_RGB_TAB_LEN, table.end()), Bytes(4, 0xEE));
}

TEST_F(Kb475LightingTest, LightingPacketPlanes) {
  dev.InitProfile(profile.get(), Ctx());
  const int a = VkToMatrixIndex('A'), b = VkToMatrixIndex('B'), c = VkToMatrixIndex('C');
  KbLedBlock& led = profile->Kb.Led;
  std::memset(led.clrKey, 0, sizeof led.clrKey);
  // LED indexes from 101 on belong to no key of the synthetic keyboard.
  profile->Kb.Keys[a].dwLedInx = 120;
  led.clrKey[4][a] = RGB(1, 2, 3);
  led.clrKey[5][a] = RGB(4, 5, 6);
  // LED 57 lights one key shown in three places.
  profile->Kb.Keys[b].dwLedInx = 57;
  led.clrKey[4][b] = RGB(7, 8, 9);
  for (int slot : {35, 57, 100}) profile->Kb.Keys[slot].dwLedInx = 125;  // the LEDs belong to B here
  // A key whose LED index is past the planes stays dark.
  profile->Kb.Keys[c].dwLedInx = 132;
  led.clrKey[4][c] = RGB(10, 11, 12);

  Bytes packet(KB_LED_PACKET + 4, 0xEE);
  dev.BuildLedPacket(profile.get(), 4, packet.data(), Ctx());
  Bytes expect(KB_LED_PACKET, 0);
  auto put = [&](int group, int h, BYTE r, BYTE g, BYTE bl) {
    expect[group * 396 + h] = bl;
    expect[group * 396 + 132 + h] = g;
    expect[group * 396 + 264 + h] = r;
  };
  put(0, 120, 1, 2, 3);
  put(1, 120, 4, 5, 6);
  put(0, 35, 7, 8, 9);
  put(0, 57, 7, 8, 9);
  put(0, 100, 7, 8, 9);
  EXPECT_EQ(Bytes(packet.begin(), packet.begin() + KB_LED_PACKET), expect);
  EXPECT_EQ(Bytes(packet.begin() + KB_LED_PACKET, packet.end()), Bytes(4, 0xEE));
  EXPECT_TRUE(Logged("ERROR: GET Key(Func="));
  EXPECT_TRUE(Logged(StrFormat(", MatrixInx=%d)", c)));

  // Groups past the last one, keys past the table and LED indexes below 0.
  profile->Kb.Keys[a].dwLedInx = -7;
  led.clrKey[14][b] = RGB(1, 1, 1);
  cfg.kb.KeyNum = 5000;
  dev.BuildLedPacket(profile.get(), 14, packet.data(), Ctx());
  EXPECT_EQ(packet[57], 1);
  EXPECT_EQ(Bytes(packet.begin() + 396, packet.begin() + KB_LED_PACKET), Bytes(396, 0));
  EXPECT_EQ(Bytes(packet.begin() + KB_LED_PACKET, packet.end()), Bytes(4, 0xEE));
  dev.BuildLedPacket(profile.get(), -9, packet.data(), Ctx());
  EXPECT_EQ(Bytes(packet.begin(), packet.begin() + KB_LED_PACKET), Bytes(KB_LED_PACKET, 0));
}

}  // namespace
}  // namespace kbtest

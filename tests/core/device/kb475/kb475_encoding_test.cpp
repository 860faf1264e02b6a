// The 475 keyboard's encodings: key codes, macros, the key matrix with its Fn
// tables and macro buffers, and the byte order of the matrix words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/device/kb475/dev475.h"
#include "core/device/macroset.h"
#include "core/keys/defkeys.h"
#include "support/applyconfig.h"
#include "support/kbsetup.h"

namespace kbtest {
namespace {

class Kb475EncodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Setup();
    cfg.Load();
  }
  void TearDown() override { env.Restore(); }

  // The program's context with copies of the macro stores as they stand and
  // the test's configuration.
  APPLY_CONTEXT Ctx() {
    APPLY_CONTEXT ctx = CurrentApplyContext(stores);
    return cfg.Use(ctx);
  }

  // The matrix FillMatrix builds from the profile's keyboard block.
  std::vector<DWORD> Fill(int* count = nullptr) {
    std::vector<DWORD> matrix(KB_MATRIX_WORDS, 0xEEEEEEEE);
    macros.assign(KB_MACRO_AREA, 0xEE);
    int c = -1;
    EXPECT_EQ(dev.FillMatrix(&profile->Kb, matrix.data(), macros.data(), &c, Ctx()), 1);
    if (count) *count = c;
    return matrix;
  }

  KbEnvironment env;
  testsupport::TestApplyConfig cfg;
  CMacroSet stores;
  CDev475 dev;
  TestProfile profile;
  Bytes macros;
};

TEST_F(Kb475EncodingTest, KeyCodesByTypeAndValue) {
  const ST_MACRO m0 = MakeMacro(0x100, u"m0", {}, 1, 0);
  const ST_MACRO m1 = MakeMacro(0x101, u"m1", {}, 1, 1);
  const ST_MACRO m2 = MakeMacro(0x102, u"m2", {}, 1, 2);
  const ST_MACRO m7 = MakeMacro(0x107, u"m7", {}, 1, 7);
  for (const ST_MACRO* m : {&m0, &m1, &m2, &m7}) ASSERT_NE(AddMacro(m), nullptr);

  struct Case {
    KeyInfo key;
    DWORD code;
  };
  const Case cases[] = {
      // Modifiers alone; the right Windows key is sent as the left one.
      {PlainKey(0, 1, 0x80), 0x060000E3},
      {PlainKey(0, 1, 0x08), 0x060000E3},
      {PlainKey(0, 1, 0x01), 0x060000E0},
      {PlainKey(0, 1, 0x02), 0x060000E1},
      {PlainKey(0, 1, 0x04), 0x060000E2},
      {PlainKey(0, 1, 0x10), 0x060000E4},
      {PlainKey(0, 1, 0x20), 0x060000E5},
      {PlainKey(0, 1, 0x40), 0x060000E6},
      {PlainKey(0, 1, 0x03), 0},
      // Keys and combinations; Enter is keypad Enter only at matrix index 130.
      {PlainKey('A', 1), 0x04},
      {PlainKey('A', 1, 0x03), 0x0304},
      {PlainKey(13, 129), 0x28},
      {PlainKey(13, 130), 0x58},
      {PlainKey(VK_FN, 1), 0x20000000},
      {PlainKey(VK_FN, 1, 0x01), 0x0100},  // Fn has no usage: a modifier with usage 0
      // Mouse buttons.
      {FuncKey(FUN_TYPE_MOUSE, FUN_MS_LEFT, 1), 0x070000F0},
      {FuncKey(FUN_TYPE_MOUSE, FUN_MS_RIGHT, 1), 0x070000F1},
      {FuncKey(FUN_TYPE_MOUSE, FUN_MS_MIDDLE, 1), 0x070000F2},
      {FuncKey(FUN_TYPE_MOUSE, FUN_MS_FORWARD, 1), 0x070000F3},
      {FuncKey(FUN_TYPE_MOUSE, FUN_MS_BACK, 1), 0x070000F4},
      {FuncKey(FUN_TYPE_MOUSE, FUN_MS_TCLICK, 1), 0x130},
      {FuncKey(FUN_TYPE_MOUSE, FUN_MS_DCLICK, 1), KB_CODE_NONE},
      // Media and application keys.
      {FuncKey(FUN_TYPE_MEDIA, 0x21, 1), 0x04000183},
      {FuncKey(FUN_TYPE_MEDIA, 0x26, 1), 0x040000E9},
      {FuncKey(FUN_TYPE_APP, 0x28, 1), 0x040000E2},
      {FuncKey(FUN_TYPE_APP, 0x30, 1), 0x0400018A},
      {FuncKey(FUN_TYPE_MEDIA, 0x39, 1), 0x0400022A},
      {FuncKey(FUN_TYPE_MEDIA, 0x29, 1), KB_CODE_NONE},
      // Macros by repeat mode.
      {MacroKey(0x100, 1), 0x10000100},
      {MacroKey(0x101, 1), 0x10000500},
      {MacroKey(0x102, 1), 0x10000400},
      {MacroKey(0x107, 1), 0x10000000},
      {MacroKey(0x999, 1), KB_CODE_NONE},
      // Special functions.
      {FuncKey(FUN_TYPE_SPECIAL, 0x17, 1), 0x130},
      {FuncKey(FUN_TYPE_SPECIAL, FUN_KEY_OFF, 1), 0},
      {FuncKey(FUN_TYPE_SPECIAL, FUN_FIRE, 1, 160 << 16 | 5 << 8 | 3), 0x0305E120},
      {FuncKey(FUN_TYPE_SPECIAL, FUN_FIRE, 1, 92 << 16 | 1 << 8 | 9), 0x0901E720},
      {FuncKey(FUN_TYPE_SPECIAL, FUN_FIRE, 1, 241 << 16 | 2 << 8 | 1), 0x0102F120},
      {FuncKey(FUN_TYPE_SPECIAL, FUN_FIRE, 1, 'A' << 16 | 2 << 8 | 1), 0x01020420},
      {FuncKey(FUN_TYPE_SPECIAL, 0xA6, 1), 0x8140},
      {FuncKey(FUN_TYPE_SPECIAL, 0xA7, 1), 0x0250},
      {FuncKey(FUN_TYPE_SPECIAL, 0xA8, 1), 0x2040},
      {FuncKey(FUN_TYPE_SPECIAL, 0xA9, 1), 0x4040},
      {FuncKey(FUN_TYPE_SPECIAL, 0xAA, 1), 0x0040},
      {FuncKey(FUN_TYPE_SPECIAL, 0xAB, 1), 0x0650},
      {FuncKey(FUN_TYPE_SPECIAL, 0xB0, 1), 0x0B000300},
      {FuncKey(FUN_TYPE_SPECIAL, 0xB1, 1), 0x12000300},
      {FuncKey(FUN_TYPE_SPECIAL, 0xB2, 1), 0x0D000100},
      {FuncKey(FUN_TYPE_SPECIAL, 0xB4, 1), 0x0D000300},
      {FuncKey(FUN_TYPE_SPECIAL, 0xB5, 1), 0x0C000100},
      {FuncKey(FUN_TYPE_SPECIAL, 0xB7, 1), 0x0C000300},
      {FuncKey(FUN_TYPE_SPECIAL, 0xAC, 1), KB_CODE_NONE},
      // Hardware codes pass through; other types have none.
      {FuncKey(FUN_TYPE_HARDWARE, 0, 1, 0x12345678), 0x12345678},
      {FuncKey(FUN_TYPE_BULLET, 0, 1), KB_CODE_NONE},
      {FuncKey(FUN_TYPE_MENU, 0x11, 1), KB_CODE_NONE},
      {KeyInfo{}, KB_CODE_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dev.keyinfo_to_hardware_code(&c.key), c.code)
        << std::hex << "func 0x" << c.key.dwFuncCode << " mods 0x" << int(c.key.byModifiers) << " vk 0x"
        << int(c.key.byVk) << " param 0x" << c.key.dwParameter;
  EXPECT_EQ(dev.keyinfo_to_hardware_code(nullptr), KB_CODE_NONE);
  EXPECT_TRUE(Logged("keyinfo_to_hardware_code can't find macro id 0x999"));
}

TEST_F(Kb475EncodingTest, MacroBytes) {
  struct Case {
    const char* what;
    ST_MACRO macro;
    Bytes start;  // first bytes of the hardware form
    int length;   // the return value
  };
  const Case cases[] = {
      {"loop count 0 is sent as 1; a release after 2 ms", MakeMacro(1, u"a", {MakeMacroEvent('A', 0, 2)}, 0),
       FromHex("00 01 83 04 00 00"), 6},
      {"a press of 250 ms", MakeMacro(1, u"a", {MakeMacroEvent('A', 1, 250)}, 1), FromHex("00 01 32 04 00 03 00 02 00"),
       10},
      {"a 1,000 ms remainder of 0 is written as 3", MakeMacro(1, u"a", {MakeMacroEvent('A', 0, 1000)}, 0x1234),
       FromHex("12 34 83 04 00 03 00 0A 00"), 10},
      {"127 ms is short, 128 ms long",
       MakeMacro(1, u"a", {MakeMacroEvent('B', 1, 127), MakeMacroEvent('B', 0, 128)}),
       FromHex("00 01 7F 05 9C 05 00 03 00 01 00"), 12},
      {"a delay of 65,280 ms", MakeMacro(1, u"a", {MakeMacroEvent('C', 1, 65280)}),
       FromHex("00 01 50 06 00 03 02 8C"), 10},
      {"right-hand modifiers become left ones, mouse buttons keep their codes",
       MakeMacro(1, u"a",
                 {MakeMacroEvent(161, 1, 5), MakeMacroEvent(163, 1, 5), MakeMacroEvent(165, 1, 5),
                  MakeMacroEvent(92, 1, 5), MakeMacroEvent(16, 1, 5), MakeMacroEvent(241, 1, 5)}),
       FromHex("00 01 05 E1 05 E0 05 E2 05 E3 05 E1 05 F1 00 00"), 16},
      {"an event without usage is skipped and leaves nothing behind",
       MakeMacro(1, u"a", {MakeMacroEvent(255, 0, 9), MakeMacroEvent('A', 1, 4)}), FromHex("00 01 04 04 00 00"), 6},
      {"a trailing event without usage", MakeMacro(1, u"a", {MakeMacroEvent('A', 1, 4), MakeMacroEvent(7, 0, 9)}),
       FromHex("00 01 04 04 00 00"), 6},
      {"a step of key 0 with a delay does not end the list: it is left out",
       MakeMacro(1, u"a", {MakeMacroEvent('A', 1, 4), MakeMacroEvent(0, 0, 9), MakeMacroEvent('B', 1, 4)}),
       FromHex("00 01 04 04 04 05 00 00"), 8},
      {"the list ends where key byte and delay are both 0, a key event of key 0 too",
       MakeMacro(1, u"a", {MakeMacroEvent('A', 1, 4), MakeMacroEvent(0x100, 1, 0), MakeMacroEvent('B', 1, 4)}),
       FromHex("00 01 04 04 00 00"), 6},
  };
  for (const Case& c : cases) {
    Bytes out(KB_MACRO_BUILD + 8, 0xEE);
    EXPECT_EQ(dev.StMacro_To_HdMacro(&c.macro, out.data()), c.length) << c.what;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + long(c.start.size())), c.start) << c.what;
    EXPECT_EQ(out[128], 0xEE) << c.what << ": only g_nMacroMaxBytes bytes are written";
  }
  EXPECT_EQ(dev.StMacro_To_HdMacro(nullptr, macros.data()), 0);
  EXPECT_EQ(dev.StMacro_To_HdMacro(&cases[0].macro, nullptr), 0);
  EXPECT_TRUE(Logged("StMacro_To_HdMacro: get wrong hid"));
}

TEST_F(Kb475EncodingTest, MacroStopsWhereTheBufferEnds) {
  ST_MACRO many = MakeMacro(1, u"many", {});
  for (int i = 0; i < MACRO_MAX_EVENTS; ++i) many.Events[i] = MakeMacroEvent('A', WORD(i & 1), 10);
  Bytes out(KB_MACRO_BUILD + 8, 0xEE);
  // Two-byte events fit while the position is below 125: positions 2 to
  // 124. The 62nd, at 124, is a press with no room for its release: the
  // macro ends with the 61st, a release.
  EXPECT_EQ(dev.StMacro_To_HdMacro(&many, out.data()), 126);
  EXPECT_EQ(out[122], 0x8A);  // the 61st event, a release
  EXPECT_EQ(out[123], 0x04);
  EXPECT_EQ(out[124], 0x00);
  EXPECT_EQ(out[125], 0x00);
  EXPECT_EQ(out[128], 0xEE);

  // A long delay needs seven bytes of room; the key the twentieth press
  // leaves down is released after it.
  for (int i = 0; i < MACRO_MAX_EVENTS; ++i) many.Events[i] = MakeMacroEvent('A', 1, 300);
  EXPECT_EQ(dev.StMacro_To_HdMacro(&many, out.data()), 2 + 6 * 20 + 2 + 2);
  EXPECT_EQ(out[122], 0x83);
  EXPECT_EQ(out[123], 0x04);

  // A limit beyond the build buffer is cut to it.
  cfg.macroMaxBytes = 5000;
  Bytes big(KB_MACRO_BUILD, 0);
  for (int i = 0; i < MACRO_MAX_EVENTS; ++i) many.Events[i] = MakeMacroEvent('A', 1, 10);
  EXPECT_EQ(dev.StMacro_To_HdMacro(&many, big.data(), Ctx()), 2 + 2 * MACRO_MAX_EVENTS + 2);
  cfg.macroMaxBytes = -3;
  EXPECT_EQ(dev.StMacro_To_HdMacro(&many, big.data(), Ctx()), 4);
}

// A macro longer than the buffer is cut so that no key stays down: the
// longest beginning that fits together with a release of every key still
// held, each after the shortest delay (3 ms), the last pressed first.
TEST_F(Kb475EncodingTest, ACutMacroReleasesEveryKeyItHolds) {
  cfg.macroMaxBytes = 24;
  auto ev = [](WORD code, WORD state, DWORD delay) { return MakeMacroEvent(code, state, delay); };
  struct Case {
    const char* what;
    std::vector<MACRO_EVENT> events;
    Bytes sent;  // the 24 bytes of the buffer
    int kept;    // events of the macro kept
  };
  const Case cases[] = {
      {"cut after a press: its key is released",
       {ev('A', 1, 500), ev('A', 0, 500), ev('B', 1, 500), ev('B', 0, 500), ev('C', 1, 500)},
       FromHex("00 01 03 04 00 03 00 05 83 04 00 03 00 05 03 05 00 03 00 05 83 05 00 00"), 3},
      {"Shift held over the keys: released at the cut, where its release fits",
       {ev(160, 1, 10), ev('A', 1, 10), ev('A', 0, 10), ev('B', 1, 10), ev('B', 0, 10), ev('C', 1, 10),
        ev('C', 0, 10), ev('D', 1, 10), ev('D', 0, 10), ev('E', 1, 10), ev('E', 0, 10), ev(160, 0, 10)},
       FromHex("00 01 0A E1 0A 04 8A 04 0A 05 8A 05 0A 06 8A 06 0A 07 8A 07 83 E1 00 00"), 9},
      {"two keys held: the last pressed is released first",
       {ev('A', 1, 500), ev(240, 1, 500), ev('B', 1, 500), ev('B', 0, 500), ev(240, 0, 10), ev('A', 0, 10)},
       FromHex("00 01 03 04 00 03 00 05 03 F0 00 03 00 05 83 F0 83 04 00 00 00 00 00 00"), 2},
      {"a cut where no key is down adds nothing",
       {ev('A', 1, 500), ev('A', 0, 500), ev('B', 1, 500), ev('B', 0, 10), ev('C', 1, 10)},
       FromHex("00 01 03 04 00 03 00 05 83 04 00 03 00 05 03 05 00 03 00 05 8A 05 00 00"), 4},
      {"a macro that fits is sent as recorded, a key left down included",
       {ev('A', 1, 10), ev('B', 1, 10)}, FromHex("00 01 0A 04 0A 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
       2},
  };
  for (const Case& c : cases) {
    ST_MACRO m = MakeMacro(1, u"cut", {});
    std::copy(c.events.begin(), c.events.end(), m.Events);
    Bytes out(KB_MACRO_BUILD, 0xEE);
    dev.StMacro_To_HdMacro(&m, out.data(), Ctx());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 24), c.sent) << c.what;
    EXPECT_EQ(KbMacroEventsHeld(m, 24), c.kept) << c.what;
  }
}

TEST_F(Kb475EncodingTest, KeyMatrixWithFnTables) {
  KeyInfo* keys = profile->Kb.Keys;
  std::memcpy(keys, cfg.defKeys, sizeof(KeyInfo) * KB_MATRIX_KEYS);
  const int a = VkToMatrixIndex('A'), b = VkToMatrixIndex('B'), c = VkToMatrixIndex('C');
  // B has an Fn layer with a media key, C an Fn layer without a code.
  keys[b].nFnInx = 3;
  keys[b].fnKey.dwFuncCode = MakeFuncCode(FUN_TYPE_MEDIA, 0x26);
  keys[c].nFnInx = 4;
  keys[c].fnKey.dwFuncCode = MakeFuncCode(FUN_TYPE_MEDIA, 0x77);

  std::vector<DWORD> m(KB_MATRIX_WORDS, 0xEEEEEEEE);
  dev.BuildKeyMatrix(keys, m.data(), Ctx());
  EXPECT_EQ(m[a], 0x04u);
  EXPECT_EQ(m[b], 0x02000003u);
  EXPECT_EQ(m[KB_FN_SINGLE + 3], 0x05u);
  EXPECT_EQ(m[KB_FN_COMBO + 3], 0x040000E9u);
  EXPECT_EQ(m[c], 0u);
  EXPECT_EQ(m[KB_FN_SINGLE + 4], 0u);
  EXPECT_EQ(m[130], 0x58u);
  EXPECT_EQ(m[75], 0u);
  EXPECT_EQ(m[227], 0u);
  EXPECT_EQ(m[228], 0xEEEEEEEEu) << "only the 228 words of keys and Fn tables are written";
  EXPECT_TRUE(env.boxes.Texts().empty());
}

TEST_F(Kb475EncodingTest, KeyMatrixRefusesWhatItCannotPlace) {
  KeyInfo* keys = profile->Kb.Keys;
  std::memcpy(keys, cfg.defKeys, sizeof(KeyInfo) * KB_MATRIX_KEYS);
  const int a = VkToMatrixIndex('A'), b = VkToMatrixIndex('B'), d = VkToMatrixIndex('D');
  // A key without a code: a warning box, the key is skipped.
  keys[a] = FuncKey(FUN_TYPE_MEDIA, 0x77, a);
  // Fn indexes outside the tables are refused, whatever their layer holds.
  keys[b].nFnInx = 48;
  keys[b].fnKey.dwFuncCode = MakeFuncCode(FUN_TYPE_MEDIA, 0x26);
  keys[d].nFnInx = 200;
  keys[d].fnKey.dwFuncCode = MakeFuncCode(FUN_TYPE_MEDIA, 0x26);
  // Two default keys on one matrix index: the first keeps it.
  cfg.defKeys[120] = PlainKey('E', 5);
  keys[120] = cfg.defKeys[120];
  // A default key without a matrix index.
  cfg.defKeys[121] = PlainKey('F', -1);
  keys[121] = cfg.defKeys[121];

  std::vector<DWORD> m(KB_MATRIX_WORDS, 0);
  dev.BuildKeyMatrix(keys, m.data(), Ctx());
  EXPECT_EQ(m[a], 0u);
  ASSERT_EQ(env.boxes.Entries().size(), 1u);
  EXPECT_EQ(env.boxes.Entries()[0].text, StrFormat("Get Invaild keycode, key index=%d, MatrixInx=%d", a, a));
  EXPECT_EQ(env.boxes.Entries()[0].caption, "Warning");
  EXPECT_EQ(m[b], 0u);
  EXPECT_EQ(m[d], 0u);
  for (int w = KB_FN_SINGLE; w < KB_MATRIX_WORDS; ++w) EXPECT_EQ(m[w], 0u) << w;
  EXPECT_EQ(m[5], 0x09u);  // F, the first key on index 5
  EXPECT_TRUE(Logged(StrFormat("Error: Matrix[ 5 ]=0x%x", m[5])));
  EXPECT_TRUE(Logged("Error: nMatrixInx=-1"));
  EXPECT_TRUE(Logged("Fn index 48"));
  EXPECT_TRUE(Logged("Fn index 200"));
}

TEST_F(Kb475EncodingTest, Words75And80AreOneKey) {
  struct Case {
    BYTE vk75, vk80;
    DWORD w75, w80;
  };
  const Case cases[] = {
      {0, 'A', 0x04, 0x04},
      {'B', 0, 0x05, 0x05},
      {'B', 'A', 0x04, 0x04},
      {'A', 'A', 0x04, 0x04},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    KeyInfo keys[KB_MATRIX_KEYS] = {};
    cfg.defKeys[75] = PlainKey(c.vk75, 75);
    cfg.defKeys[80] = PlainKey(c.vk80, 80);
    if (c.vk75) keys[75] = cfg.defKeys[75];
    if (c.vk80) keys[80] = cfg.defKeys[80];
    std::vector<DWORD> m(KB_MATRIX_WORDS, 0);
    dev.BuildKeyMatrix(keys, m.data(), Ctx());
    EXPECT_EQ(m[75], c.w75) << int(c.vk75) << "/" << int(c.vk80);
    EXPECT_EQ(m[80], c.w80) << int(c.vk75) << "/" << int(c.vk80);
  }
}

TEST_F(Kb475EncodingTest, MacroBuffersAreSharedAndNumberedPerCall) {
  const ST_MACRO first = MakeMacro(0x111, u"first", {MakeMacroEvent('A', 1, 5), MakeMacroEvent('A', 0, 5)});
  const ST_MACRO second = MakeMacro(0x222, u"second", {MakeMacroEvent('B', 1, 5)}, 3);
  ASSERT_NE(AddMacro(&first), nullptr);
  ASSERT_NE(AddMacro(&second), nullptr);
  KeyInfo* keys = profile->Kb.Keys;
  std::memcpy(keys, cfg.defKeys, sizeof(KeyInfo) * KB_MATRIX_KEYS);
  keys[3] = MacroKey(0x111, 3);
  keys[7] = MacroKey(0x222, 7);
  keys[9] = MacroKey(0x111, 9);
  // A key whose Fn layer plays a macro keeps the low byte 0 in the combination table.
  keys[12].nFnInx = 6;
  keys[12].fnKey.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  keys[12].fnKey.dwMacroId = 0x222;
  // A key that plays a macro itself and has an Fn layer: its buffer goes to
  // the single-key table.
  keys[14] = MacroKey(0x222, 14);
  keys[14].nFnInx = 7;
  keys[14].fnKey.dwFuncCode = MakeFuncCode(FUN_TYPE_MEDIA, 0x22);
  // A gesture key with its own matrix place, which no key has, plays the
  // first macro too.
  profile->Kb.GestKeys[0] = MacroKey(0x111, 131);
  profile->Kb.GestKeys[0].nFnInx = 0;  // ignored for gesture keys

  int count = 0;
  const std::vector<DWORD> m = Fill(&count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(m[3], 0x10000100u);
  EXPECT_EQ(m[9], 0x10000100u);
  EXPECT_EQ(m[7], 0x10000101u);
  EXPECT_EQ(m[131], 0x10000100u);
  EXPECT_EQ(m[12], 0x02000006u);
  EXPECT_EQ(m[KB_FN_COMBO + 6], 0x10000100u);
  EXPECT_EQ(m[14], 0x02000007u);
  EXPECT_EQ(m[KB_FN_SINGLE + 7], 0x10000101u);
  EXPECT_EQ(m[KB_FN_COMBO + 7], 0x040000CDu);
  for (int w = 228; w < KB_MATRIX_WORDS; ++w) EXPECT_EQ(m[w], 0u) << w;

  // Each macro once, at its buffer's place; the rest of the area zero.
  Bytes one(128), two(128);
  dev.StMacro_To_HdMacro(&first, one.data(), Ctx());
  dev.StMacro_To_HdMacro(&second, two.data(), Ctx());
  EXPECT_EQ(Bytes(macros.begin(), macros.begin() + 128), one);
  EXPECT_EQ(Bytes(macros.begin() + 128, macros.begin() + 256), two);
  EXPECT_EQ(Bytes(macros.begin() + 256, macros.end()), Bytes(KB_MACRO_AREA - 256, 0));

  // The stored records are left as they were.
  EXPECT_EQ(FindMacro(0x111)->BufferID, 0);
  EXPECT_EQ(FindMacro(0x222)->BufferID, 0);
  EXPECT_TRUE(Logged("Key[0][3] Set To Macro first(0x00000111), Macro_Buffer_ID=0"));
  EXPECT_TRUE(Logged("Key[0][9] Set To Macro first(0x00000111), Macro_Buffer_ID=1"));
  EXPECT_TRUE(Logged("New Assign Buffer_ID= 2"));
  EXPECT_TRUE(Logged("Matrix[0][139] = 0x10000101"));
  EXPECT_TRUE(Logged("Gest------"));
  EXPECT_TRUE(Logged("Matrix[131] = 0x10000100"));

  // A second call numbers from 1 again.
  const std::vector<DWORD> again = Fill(&count);
  EXPECT_EQ(again, m);
}

TEST_F(Kb475EncodingTest, AnEleventhMacroIsRefused) {
  KeyInfo* keys = profile->Kb.Keys;
  for (int i = 0; i < 11; ++i) {
    const ST_MACRO mac = MakeMacro(0x300 + i, u"m", {MakeMacroEvent(WORD('A' + i), 1, 5)});
    ASSERT_NE(AddMacro(&mac), nullptr);
    keys[i] = MacroKey(0x300 + i, i);
  }
  keys[20] = MacroKey(0x300, 20);  // a known macro still gets its buffer after the refusal
  int count = 0;
  const std::vector<DWORD> m = Fill(&count);
  EXPECT_EQ(count, 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m[i], 0x10000100u + i) << i;
  EXPECT_EQ(m[10], 0u) << "the refused key must not play buffer 1";
  EXPECT_EQ(m[20], 0x10000100u);
  EXPECT_TRUE(Logged("Key[0][10]: more than 10 macros on the keyboard, macro m refused"));
  EXPECT_EQ(Bytes(macros.begin() + 10 * 128, macros.end()), Bytes(KB_MACRO_AREA - 10 * 128, 0));
}

TEST_F(Kb475EncodingTest, MacroKeysWithBadIndexesGetNoMacro) {
  const ST_MACRO mac = MakeMacro(0x500, u"g", {MakeMacroEvent('A', 1, 5)});
  ASSERT_NE(AddMacro(&mac), nullptr);
  KeyInfo* keys = profile->Kb.Keys;
  // Gesture keys at matrix index -1 and 132; a key the default table gives
  // a matrix index out of range; a key whose Fn index is past the tables.
  profile->Kb.GestKeys[1] = MacroKey(0x500, -1);
  profile->Kb.GestKeys[2] = MacroKey(0x500, 132);
  keys[4] = MacroKey(0x500, 4);
  cfg.defKeys[4].dwMatrixInx = 500;
  keys[6] = MacroKey(0x500, 6);
  keys[6].nFnInx = 90;
  keys[8] = MacroKey(0x777, 8);  // not in the store
  int count = -1;
  const std::vector<DWORD> m = Fill(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Bytes(macros.begin(), macros.end()), Bytes(KB_MACRO_AREA, 0));
  for (int w = KB_FN_SINGLE; w < KB_MATRIX_WORDS; ++w) EXPECT_EQ(m[w], 0u) << w;
  // The key's own record; gestures without a place among the keys are not
  // sent at all, so they warn of nothing.
  int warnings = 0;
  for (const std::string& t : env.boxes.Texts()) warnings += t == "Matrix inx warning";
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(Logged("Key[0][8] Set To Macro NULL"));
  EXPECT_TRUE(Logged("Key[0][6]: Fn index 90 outside 0-47, no macro"));
}

TEST_F(Kb475EncodingTest, GestureKeysTakeTheirMatrixPlaceOnlyWhereNoKeyIs) {
  std::memcpy(profile->Kb.Keys, cfg.defKeys, sizeof(KeyInfo) * KB_MATRIX_KEYS);
  profile->Kb.GestKeys[0] = FuncKey(FUN_TYPE_MEDIA, 0x26, 2);     // a key's place: not sent
  profile->Kb.GestKeys[1] = FuncKey(FUN_TYPE_MEDIA, 0x27, 131);
  profile->Kb.GestKeys[2] = FuncKey(FUN_TYPE_MEDIA, 0x28, 132);   // outside the keys: ignored
  profile->Kb.GestKeys[3] = FuncKey(FUN_TYPE_MEDIA, 0x77, 3);     // no code: ignored
  const std::vector<DWORD> m = Fill();
  EXPECT_EQ(m[2], dev.keyinfo_to_hardware_code(&cfg.defKeys[2]));
  EXPECT_EQ(m[131], 0x040000EAu);
  EXPECT_EQ(m[KB_FN_SINGLE], 0u);
  EXPECT_EQ(m[3], dev.keyinfo_to_hardware_code(&cfg.defKeys[3]));
}

TEST_F(Kb475EncodingTest, MatrixWordsAreSentMostSignificantByteFirst) {
  DWORD words[3] = {0x12345678, 0x000000E3, 0x04003070};
  SwapMatrixBytes(words, 2);
  Bytes bytes(reinterpret_cast<uint8_t*>(words), reinterpret_cast<uint8_t*>(words) + sizeof words);
  EXPECT_EQ(bytes, FromHex("12 34 56 78 00 00 00 E3 70 30 00 04"));
  SwapMatrixBytes(nullptr, 4);
}

TEST_F(Kb475EncodingTest, LedIndexOfTheCurrentProfile) {
  EXPECT_EQ(GetKbKeyLedIndex(0), -1);
  PROFILE p{};
  p.dwMagic = PROFILE_MAGIC;
  p.dwId = 7;
  p.Kb.Keys[4].dwLedInx = 99;
  PROFILE* stored = g_ProList.AddProfile(&p);
  ASSERT_NE(stored, nullptr);
  g_ProList.SetCur(stored);
  EXPECT_EQ(GetKbKeyLedIndex(4), 99);
  EXPECT_EQ(GetKbKeyLedIndex(-1), -1);
  EXPECT_EQ(GetKbKeyLedIndex(150), -1);
}

}  // namespace
}  // namespace kbtest

// The mouse key-assignment rules: the left click stays usable, the macro
// capacity of the mouse, the game-mode keys, the key tables and key sets the
// panel shows and stores into.
#include "core/keys/mouserules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/device/mouse/dev7163.h"
#include "core/keys/keynames.h"
#include "core/keys/msfixture.h"

TEST_F(MouseKeysTest, TheLastLeftClickStaysOnItsKey) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, DWORD>> table;  // keys changed from the defaults
    int key;
    DWORD code;
    bool allowed;
  } cases[] = {
      {"right click on the only left click", {}, 0, 0x01000013, false},
      {"right click on another key", {}, 1, 0x01000013, true},
      {"left click anywhere", {{0, 0x01000013}}, 4, 0x01000011, true},
      {"second left click kept", {{3, 0x01000011}}, 0, 0x01000013, true},
      {"a left click past the key count does not count", {{9, 0x01000011}}, 0, 0x01000013, false},
  };
  for (const Case& c : cases) {
    KeyInfo table[MS_KEY_COUNT];
    std::copy(g_defMsKEY[0], g_defMsKEY[0] + MS_KEY_COUNT, table);
    for (auto [k, code] : c.table) table[k].dwFuncCode = code;
    EXPECT_EQ(CheckPrimaryClickRule(table, kKeys, c.key, Code(c.code)), c.allowed) << c.name;
  }
}

TEST_F(MouseKeysTest, AKeySetPlaysNoMoreMacrosThanTheMousesBuffersHold) {
  for (DWORD id = 1; id <= 12; ++id) StoreMacro(0x100 + id);
  for (DWORD id = 1; id <= 12; ++id) StoreMacro(0x200 + id, true);
  // A table whose keys 0..n-1 hold distinct macros (or recoil macros).
  auto table = [](int macros, int bullets) {
    std::vector<KeyInfo> t(MS_KEY_COUNT);
    for (int i = 0; i < macros; ++i) t[i] = PackMacroMsKey(0x101 + i);
    for (int i = 0; i < bullets; ++i) t[macros + i] = PackGunMsKey(ST_GUN{0, 0, 1, 1, 0, 0x201 + i}, true);
    return t;
  };
  // Variant type 2 keeps ten buffers for macros and ten for recoil macros;
  // the others share ten, and type 1 takes at most eight recoil macros.
  constexpr int kType3 = 0x113, kType1 = 0x111, kType2 = 0x112;
  struct Case {
    const char* name;
    int macros, bullets;
    int fw;
    int key;
    DWORD id, type;
    bool refused;
  } cases[] = {
      {"eleventh macro", 10, 0, kType3, 15, 0x10B, FUN_TYPE_MACRO, true},
      {"tenth macro", 9, 0, kType3, 15, 0x10B, FUN_TYPE_MACRO, false},
      {"a recoil macro beside ten macros shares their buffers", 10, 0, kType3, 15, 0x201, FUN_TYPE_BULLET, true},
      {"a macro beside nine macros and a recoil macro", 9, 1, kType3, 15, 0x10A, FUN_TYPE_MACRO, true},
      {"tenth together", 5, 4, kType3, 15, 0x205, FUN_TYPE_BULLET, false},
      {"eleventh recoil macro", 0, 10, kType3, 15, 0x20B, FUN_TYPE_BULLET, true},
      {"another key's macro again", 10, 0, kType3, 15, 0x103, FUN_TYPE_MACRO, false},
      {"the key's own macro again", 10, 0, kType3, 9, 0x10A, FUN_TYPE_MACRO, false},
      {"replacing the key's own macro", 10, 0, kType3, 9, 0x10B, FUN_TYPE_MACRO, false},
      {"type 2: a recoil macro beside ten macros", 10, 0, kType2, 15, 0x201, FUN_TYPE_BULLET, false},
      {"type 2: eleventh macro beside recoil macros", 10, 5, kType2, 17, 0x10B, FUN_TYPE_MACRO, true},
      {"type 2: tenth recoil macro beside ten macros", 10, 9, kType2, 19, 0x20A, FUN_TYPE_BULLET, false},
      {"type 2: eleventh recoil macro", 0, 10, kType2, 15, 0x20B, FUN_TYPE_BULLET, true},
      {"type 1: ninth recoil macro", 0, 8, kType1, 15, 0x209, FUN_TYPE_BULLET, true},
      {"type 1: a macro beside eight recoil macros", 0, 8, kType1, 15, 0x101, FUN_TYPE_MACRO, false},
      {"type 1: eleventh together", 4, 6, kType1, 15, 0x105, FUN_TYPE_MACRO, true},
      {"type 1: eleventh macro", 10, 0, kType1, 15, 0x10B, FUN_TYPE_MACRO, true},
      {"type 1: tenth together", 3, 6, kType1, 15, 0x104, FUN_TYPE_MACRO, false},
      {"type 1: a recoil macro already there", 0, 8, kType1, 15, 0x203, FUN_TYPE_BULLET, false},
  };
  // A mouse with all 21 keys.
  for (const Case& c : cases) {
    const std::vector<KeyInfo> t = table(c.macros, c.bullets);
    EXPECT_EQ(CheckMacroLimits(t.data(), MS_KEY_COUNT, c.key, c.id, c.type, MsMacroCapacity(c.fw)), c.refused)
        << c.name;
  }
  // Keys at position 20 and keys whose record the store lacks are not counted.
  std::vector<KeyInfo> t = table(9, 0);
  t[20] = PackMacroMsKey(0x10C);
  t[12] = PackMacroMsKey(0xDEAD);
  EXPECT_FALSE(CheckMacroLimits(t.data(), MS_KEY_COUNT, 15, 0x10B, FUN_TYPE_MACRO, MsMacroCapacity(kType3)));
  // Other functions are never limited.
  EXPECT_FALSE(
      CheckMacroLimits(table(10, 0).data(), MS_KEY_COUNT, 15, 0, FUN_TYPE_SPECIAL, MsMacroCapacity(kType3)));

  // Keys the mouse does not have are never sent and take no buffer: with ten
  // macros or recoil macros on keys 9 to 18 of an eight-key mouse, key 2
  // takes a macro or recoil macro on every firmware. Seven macros on the
  // mouse's keys and three on keys 9 to 11 leave room on an eight-key mouse;
  // on an eleven-key mouse they are ten, its limit (type 2 keeps ten more
  // buffers for recoil macros).
  for (int fw : {0x11, 0x12, 0x113, 0x203}) {
    for (DWORD type : {FUN_TYPE_MACRO, FUN_TYPE_BULLET}) {
      SCOPED_TRACE(testing::Message() << "firmware 0x" << std::hex << fw << std::dec << ", type " << type);
      const MS_MACRO_CAPACITY cap = MsMacroCapacity(fw);
      const DWORD id = type == FUN_TYPE_MACRO ? 0x10B : 0x20B;
      std::vector<KeyInfo> hidden(MS_KEY_COUNT);
      for (int i = 0; i < 10; ++i)
        hidden[8 + i] = type == FUN_TYPE_MACRO ? PackMacroMsKey(0x101 + i)
                                               : PackGunMsKey(ST_GUN{0, 0, 1, 1, 0, int32_t(0x201 + i)}, true);
      EXPECT_FALSE(CheckMacroLimits(hidden.data(), kKeys, 1, id, type, cap));
      EXPECT_TRUE(CheckMacroLimits(hidden.data(), 18, 1, id, type, cap)) << "the same keys on an 18-key mouse";

      std::vector<KeyInfo> mixed = table(8, 0);
      mixed[1] = KeyInfo{};
      mixed[8] = PackMacroMsKey(0x109);
      mixed[9] = PackMacroMsKey(0x10A);
      mixed[10] = PackMacroMsKey(0x10C);
      EXPECT_FALSE(CheckMacroLimits(mixed.data(), kKeys, 1, id, type, cap));
      EXPECT_EQ(CheckMacroLimits(mixed.data(), 11, 1, id, type, cap), cap.Shared() || type == FUN_TYPE_MACRO);
    }
  }
}

TEST_F(MouseKeysTest, AStoredKeyGetsItsMatrixIndexAndARefusalChangesNothing) {
  profile->Ms.nMode = 2;
  profile->Ms.Mode[2].nKeySet = 1;
  KeyInfo r = Code(0x01000014);
  r.dwMatrixInx = 99;
  ASSERT_EQ(StoreMouseKey(profile.get(), 2, 1, 3, r, kKeys), MsRefusal::None);
  EXPECT_EQ(Table(2, 1)[3].dwFuncCode, 0x01000014u);
  EXPECT_EQ(Table(2, 1)[3].dwMatrixInx, 4);
  ASSERT_EQ(StoreMouseKey(profile.get(), 2, 1, 4, Code(0x080000A2), kKeys), MsRefusal::None);
  EXPECT_EQ(Table(2, 0)[4].dwFuncCode, 0x01000015u);  // only the shown table

  const PROFILE before = *profile;
  EXPECT_EQ(StoreMouseKey(profile.get(), 2, 1, 0, Code(0x01000013), kKeys), MsRefusal::LastLeftClick);
  EXPECT_EQ(std::memcmp(&before, profile.get(), sizeof before), 0);
  EXPECT_EQ(StoreMouseKey(nullptr, 0, 0, 0, Code(0x01000013), kKeys), MsRefusal::NoProfile);
  profile->dwId = 0;
  EXPECT_EQ(StoreMouseKey(profile.get(), 2, 1, 5, Code(0x080000A2), kKeys), MsRefusal::NoProfile);
  EXPECT_EQ(Table(2, 1)[5].dwFuncCode, 0x080000AAu);
}

TEST_F(MouseKeysTest, TheModeSwitchGoesIntoModesZeroAndOne) {
  profile->Ms.nMode = 2;
  profile->Ms.Mode[1].nKeySet = 2;
  ASSERT_EQ(StoreMouseKey(profile.get(), 2, 0, 5, Code(MS_CODE_MODE_SWITCH), kKeys), MsRefusal::None);
  EXPECT_EQ(Table(0, 0)[5].dwFuncCode, MS_CODE_MODE_SWITCH);
  EXPECT_EQ(Table(1, 2)[5].dwFuncCode, MS_CODE_MODE_SWITCH);  // mode 1's current key set
  EXPECT_EQ(Table(1, 0)[5].dwFuncCode, 0x080000AAu);
  EXPECT_EQ(Table(2, 0)[5].dwFuncCode, 0x080000AAu);  // the mode it was picked in keeps its key

  // Another function on that key in mode 0: both modes get their mode-0 default back first.
  profile->Ms.nMode = 0;
  g_defMsKEY[0][5].dwFuncCode = 0x080000A9;
  ASSERT_EQ(StoreMouseKey(profile.get(), 0, 0, 5, Code(0x04000022), kKeys), MsRefusal::None);
  EXPECT_EQ(Table(0, 0)[5].dwFuncCode, 0x04000022u);
  EXPECT_EQ(Table(1, 2)[5].dwFuncCode, 0x080000A9u);
}

TEST_F(MouseKeysTest, TheModeSwitchMayNotTakeTheLastLeftClickOfModeZeroOrOne) {
  // Mode 0's only left click is key 0; mode 2 has two.
  Table(2, 0)[3].dwFuncCode = MS_CODE_LEFT_CLICK;
  profile->Ms.nMode = 2;
  const PROFILE before = *profile;
  EXPECT_EQ(StoreMouseKey(profile.get(), 2, 0, 0, Code(MS_CODE_MODE_SWITCH), kKeys), MsRefusal::LastLeftClick);
  EXPECT_EQ(std::memcmp(&before, profile.get(), sizeof before), 0);
  Table(0, 0)[2].dwFuncCode = MS_CODE_LEFT_CLICK;
  EXPECT_EQ(StoreMouseKey(profile.get(), 2, 0, 0, Code(MS_CODE_MODE_SWITCH), kKeys), MsRefusal::LastLeftClick);
  Table(1, 0)[2].dwFuncCode = MS_CODE_LEFT_CLICK;
  EXPECT_EQ(StoreMouseKey(profile.get(), 2, 0, 0, Code(MS_CODE_MODE_SWITCH), kKeys), MsRefusal::None);
}

TEST_F(MouseKeysTest, TheGameOptionIsStoredOnlyWithItsKey) {
  profile->Ms.nMode = 1;
  const BYTE option = 1;
  // A gun key refused by the left-click rule leaves the option word.
  EXPECT_EQ(StoreMouseKey(profile.get(), 1, 0, 0, PackGunMsKey(ST_GUN{1, 0, 11, 25, 0, 0}, false), kKeys, &option),
            MsRefusal::LastLeftClick);
  EXPECT_EQ(profile->Ms.Mode[1].dwGun, 0u);
  EXPECT_EQ(StoreMouseKey(profile.get(), 1, 0, 3, PackGunMsKey(ST_GUN{1, 0, 11, 25, 0, 0}, false), kKeys, &option),
            MsRefusal::None);
  EXPECT_EQ(profile->Ms.Mode[1].dwGun, 1u);
  EXPECT_EQ(Table(1, 0)[3].dwFuncCode, MS_CODE_GUN);
}

TEST_F(MouseKeysTest, GameKeysAreCountedInModeOnesCurrentKeySet) {
  profile->Ms.Mode[1].nKeySet = 1;
  EXPECT_EQ(CountGameKeys(profile.get(), kKeys), 0);
  for (int k : {2, 3, 4, 20}) Table(1, 1)[k] = PackGunMsKey(ST_GUN{}, k == 4);
  Table(1, 0)[5] = PackGunMsKey(ST_GUN{}, false);  // another key set
  Table(1, 1)[6].dwFuncCode = MS_CODE_GAME_KEY;    // the companion key is no gun
  // Key 21 is not the eight-key mouse's: only a mouse with 21 keys counts it.
  EXPECT_EQ(CountGameKeys(profile.get(), kKeys), 3);
  EXPECT_EQ(CountGameKeys(profile.get(), MS_KEY_COUNT), 4);
  EXPECT_EQ(CountGameKeys(nullptr, kKeys), 0);

  // The limit is the key count - 1 (7 here), 6 without a sensor configuration.
  EXPECT_EQ(GetGameKeyLimit(), kKeys - 1);
  for (int k : {5, 6, 7, 8}) Table(1, 1)[k] = PackGunMsKey(ST_GUN{}, false);
  // Six gun keys of the mouse's eight: keys 9 and 21 are not its own.
  EXPECT_FALSE(TooManyGameKeys(profile.get(), Code(0x01000013), kKeys));
  // Counted over all 21 positions, eight are above the limit of 7.
  EXPECT_TRUE(TooManyGameKeys(profile.get(), Code(0x01000013), MS_KEY_COUNT));
  EXPECT_FALSE(TooManyGameKeys(profile.get(), Table(1, 1)[2], MS_KEY_COUNT));  // a gun key keeps being one
  pSensorCfg = nullptr;
  EXPECT_EQ(GetGameKeyLimit(), 6);
  EXPECT_EQ(GetMsKeyCount(), 0);
}

TEST_F(MouseKeysTest, TheSniperKeyIsOnOneKeyOfATable) {
  KeyInfo* t = Table(0, 0);
  EXPECT_FALSE(IsKeySnipeTakenElsewhere(t, kKeys, 3));
  t[3] = PackKeySnipeMsKey(0xFF);
  EXPECT_FALSE(IsKeySnipeTakenElsewhere(t, kKeys, 3));
  EXPECT_TRUE(IsKeySnipeTakenElsewhere(t, kKeys, 4));
  // A sniper on key 11, which the eight-key mouse does not have, takes no
  // key's place; on a mouse with eleven keys it does.
  t[3] = Code(0x01000014);
  t[10] = PackKeySnipeMsKey(0x030201);
  EXPECT_FALSE(IsKeySnipeTakenElsewhere(t, kKeys, 3));
  EXPECT_TRUE(IsKeySnipeTakenElsewhere(t, 11, 3));
  EXPECT_FALSE(IsKeySnipeTakenElsewhere(t, 11, 10));
}

// The keys a mouse has are those below the key count of its sensor
// configuration, at most 21; none without a configuration.
TEST_F(MouseKeysTest, TheKeysAMouseHasAreThoseBelowItsKeyCount) {
  ST_SENSOR_CFG cfg{};
  const struct {
    DWORD km;
    int count;
  } counts[] = {{0, 0}, {1, 1}, {8, 8}, {21, 21}, {25, 21}};
  for (const auto& c : counts) {
    cfg.KM = c.km;
    EXPECT_EQ(MsKeyCountOf(&cfg), c.count) << c.km;
  }
  EXPECT_EQ(MsKeyCountOf(nullptr), 0);
  const struct {
    int keyCount, key;
    bool has;
  } keys[] = {{8, 0, true}, {8, 7, true}, {8, 8, false}, {8, -1, false}, {0, 0, false},
              {21, 20, true}, {25, 21, false}, {-3, 0, false}};
  for (const auto& c : keys) EXPECT_EQ(MsHasKey(c.keyCount, c.key), c.has) << c.keyCount << " " << c.key;
}

TEST_F(MouseKeysTest, OutOfRangeModesAndKeySetsCountAsZero) {
  profile->Ms.nMode = 7;
  profile->Ms.Mode[0].nKeySet = 9;
  EXPECT_EQ(GetMouseKeyTable(profile.get(), -1, -1), Table(0, 0));
  profile->Ms.nMode = 2;
  profile->Ms.Mode[2].nKeySet = 4;
  EXPECT_EQ(GetMouseKeyTable(profile.get(), -1, -1), Table(2, 4));
  EXPECT_EQ(GetMouseKeyTable(profile.get(), 3, 0), nullptr);
  EXPECT_EQ(GetMouseKeyTable(profile.get(), 0, 5), nullptr);
}

TEST_F(MouseKeysTest, CaptionsRestoreARecordWithoutTextFromItsModesDefault) {
  Table(1, 0)[2].dwFuncCode = 0x01000077;  // no such function
  const std::vector<std::u16string> captions = GetMouseKeyCaptions(Table(1, 0), 1, kKeys);
  ASSERT_EQ(captions.size(), size_t(kKeys));
  EXPECT_EQ(Table(1, 0)[2].dwFuncCode, 0x01000012u);
  EXPECT_EQ(captions[2], GetKeyFunctionText(g_defMsKEY[1][2]));
  EXPECT_EQ(captions[0], u"Left click");
  EXPECT_TRUE(GetMouseKeyCaptions(Table(1, 0), 1, 0).empty());
}

// A key whose macro or recoil macro the store lacks (its file did not load
// at start-up) keeps it, shown as missing; once the record is there, the key
// shows it by its name.
TEST_F(MouseKeysTest, AKeyWhoseMacroDidNotLoadKeepsItAndShowsItMissing) {
  KeyInfo bullet{};
  bullet.dwFuncCode = MS_CODE_BULLET;
  bullet.dwMacroId = 0x998;
  Table(1, 0)[3] = PackMacroMsKey(0x999);
  Table(1, 0)[4] = bullet;
  const KeyInfo macroKey = Table(1, 0)[3];
  const std::vector<std::u16string> captions = GetMouseKeyCaptions(Table(1, 0), 1, kKeys);
  EXPECT_EQ(std::memcmp(&Table(1, 0)[3], &macroKey, sizeof macroKey), 0);
  EXPECT_EQ(std::memcmp(&Table(1, 0)[4], &bullet, sizeof bullet), 0);
  EXPECT_EQ(captions[3], u"Macro - missing");
  EXPECT_EQ(captions[4], u"Recoil macro - missing");

  ST_MACRO m{};
  m.dwMagic = MACRO_MAGIC;
  m.dwId = 0x999;
  U16Copy(m.szName, u"Reload");
  AddMacro(&m);
  EXPECT_EQ(GetMouseKeyCaptions(Table(1, 0), 1, kKeys)[3], u"Macro - Reload");
}

TEST_F(MouseKeysTest, TheShownKeySetFollowsFirmwareModeAndIndex) {
  const BYTE three[3] = {0x70, 0x71, 0x72}, one[3] = {0x70, 0, 0};
  struct Case {
    const char* name;
    bool gun;
    DWORD mode, set;
    const BYTE (&sw)[3];
    int shownSet, checked;
    bool visible[3];
  } cases[] = {
      {"gun firmware, mode 1", true, 1, 2, three, 2, 2, {true, true, true}},
      {"gun firmware, mode 1, one switch key", true, 1, 1, one, 1, 1, {true, false, false}},
      {"gun firmware, mode 0", true, 0, 2, three, 0, 2, {false, false, false}},
      {"no gun firmware", false, 1, 2, three, 0, 2, {false, false, false}},
      {"key set 4", true, 1, 4, three, 4, -1, {true, true, true}},
      {"key set out of range", true, 1, 77, three, 0, 0, {true, true, true}},
      {"mode out of range", true, 5, 1, three, 0, 1, {false, false, false}},
  };
  for (const Case& c : cases) {
    profile->Ms.nMode = c.mode;
    if (c.mode < 3) profile->Ms.Mode[c.mode].nKeySet = c.set;
    profile->Ms.Mode[0].nKeySet = c.mode < 3 ? profile->Ms.Mode[0].nKeySet : c.set;
    const MsKeySetView v = GetLoadKeySetView(profile.get(), c.gun, c.sw);
    EXPECT_EQ(v.mode, c.mode < 3 ? int(c.mode) : 0) << c.name;
    EXPECT_EQ(v.set, c.shownSet) << c.name;
    EXPECT_EQ(v.checked, c.checked) << c.name;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(v.visible[j], c.visible[j]) << c.name << " button " << j;
  }
}

TEST_F(MouseKeysTest, SwitchingTheKeySetStoresItOnlyForItsFirmware) {
  const BYTE sw[3] = {0x70, 0x71, 0x72};
  profile->Ms.nMode = 1;
  MsKeySetSwitch s;
  ASSERT_TRUE(SwitchMouseKeySet(profile.get(), 1, 0x112, sw, &s));
  EXPECT_EQ(profile->Ms.Mode[1].nKeySet, 1u);
  EXPECT_EQ(s.view.set, 1);
  EXPECT_EQ(s.view.checked, 1);
  EXPECT_TRUE(s.view.visible[0] && s.view.visible[1] && s.view.visible[2]);
  EXPECT_EQ(s.applyFlags, MS_APPLY_KEYS);
  EXPECT_TRUE(Logged("SwitchKeyMode to 0x1"));

  // Other firmware: shown, not stored; with a gun key in mode 1 the configuration is applied too.
  Table(1, 1)[4] = PackGunMsKey(ST_GUN{}, false);
  ASSERT_TRUE(SwitchMouseKeySet(profile.get(), 2, 0x113, sw, &s));
  EXPECT_EQ(profile->Ms.Mode[1].nKeySet, 1u);
  EXPECT_EQ(s.view.set, 2);
  EXPECT_EQ(s.applyFlags, MS_APPLY_KEYS | MS_APPLY_GENERAL);
  for (DWORD fw : {0x12u, 0x212u}) {
    ASSERT_TRUE(SwitchMouseKeySet(profile.get(), 2, fw, sw, &s));
    EXPECT_EQ(profile->Ms.Mode[1].nKeySet, 2u);
    profile->Ms.Mode[1].nKeySet = 0;
  }

  // Mode 0 shows no key-set buttons; a set outside 0..2 changes nothing.
  profile->Ms.nMode = 0;
  ASSERT_TRUE(SwitchMouseKeySet(profile.get(), 2, 0x112, sw, &s));
  EXPECT_FALSE(s.view.visible[0] || s.view.visible[1] || s.view.visible[2]);
  const PROFILE before = *profile;
  EXPECT_FALSE(SwitchMouseKeySet(profile.get(), 3, 0x112, sw, &s));
  EXPECT_FALSE(SwitchMouseKeySet(nullptr, 1, 0x112, sw, &s));
  EXPECT_EQ(std::memcmp(&before, profile.get(), sizeof before), 0);
}

TEST_F(MouseKeysTest, KeySetButtonsSitAboveTheFirstKey) {
  const BYTE three[3] = {1, 2, 3}, two[3] = {1, 0, 3}, one[3] = {0, 0, 3};
  EXPECT_EQ(CountKeySetButtons(three), 3);
  EXPECT_EQ(CountKeySetButtons(two), 2);
  EXPECT_EQ(CountKeySetButtons(one), 1);
  const RECT key{40, 60, 140, 85};
  const std::vector<RECT> r3 = LayoutKeySetButtons(key, 3);
  ASSERT_EQ(r3.size(), 3u);
  EXPECT_EQ(r3[0].left, 40);
  EXPECT_EQ(r3[0].top, 35);
  EXPECT_EQ(r3[0].bottom, 50);
  EXPECT_EQ(r3[1].left - r3[0].left, 65);
  EXPECT_EQ(r3[2].right - r3[2].left, 15);
  const std::vector<RECT> r2 = LayoutKeySetButtons(key, 2);
  ASSERT_EQ(r2.size(), 2u);
  EXPECT_EQ(r2[1].left - r2[0].left, 105);
  EXPECT_TRUE(LayoutKeySetButtons(key, 1).empty());
  EXPECT_TRUE(LayoutKeySetButtons(key, 4).empty());
}

// A macro put on a mouse key that passes a macro block of the mouse is told
// with how much of it the mouse plays: the cut that leaves no key held.
TEST_F(MouseKeysTest, AMacroLongerThanTheMouseHoldsIsToldWithWhatItPlays) {
  const struct {
    const char* what;
    int taps;         // press-release pairs of A
    bool shiftAround; // Shift pressed first and released last
    std::u16string told;
  } cases[] = {
      {"168 events fit", 84, false, u""},
      {"170 events, nothing held at 168", 85, false,
       u"This macro has 170 events, more than the mouse holds: it plays the first 168, then releases every key still "
       u"held. The rest is not sent."},
      {"Shift held across 170 events: its release must fit too", 84, true,
       u"This macro has 170 events, more than the mouse holds: it plays the first 167, then releases every key still "
       u"held. The rest is not sent."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveMacro(0x777);
    ST_MACRO m{};
    m.dwMagic = MACRO_MAGIC;
    m.dwId = 0x777;
    U16Copy(m.szName, u"Long");
    int n = 0;
    if (c.shiftAround) m.Events[n++] = MakeMacroEvent(0x10, 1, 20);
    for (int i = 0; i < c.taps; ++i) {
      m.Events[n++] = MakeMacroEvent('A', 1, 20);
      m.Events[n++] = MakeMacroEvent('A', 0, 20);
    }
    if (c.shiftAround) m.Events[n++] = MakeMacroEvent(0x10, 0, 20);
    AddMacro(&m);
    EXPECT_EQ(MsMacroCutMessage(0x777), c.told);
  }
  EXPECT_EQ(MsMacroCutMessage(0x778), u"") << "a macro the store does not hold";
}

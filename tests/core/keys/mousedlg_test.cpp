// Rules of the rapid-fire dialog, the game-mode gun dialog and the game-mode
// selection dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/keys/keynames.h"
#include "core/keys/mousefire.h"
#include "core/keys/mousegun.h"
#include "core/keys/mousekeys.h"
#include "core/keys/msfixture.h"

TEST_F(MouseKeysTest, RapidFireOpensOnTheKeysSettingsOrTheDefaults) {
  // Packed as key 0xF1, speed 10, count 3; reading it back gives the same values as text.
  KeyInfo fire = PackFireMsKey(0xF1, 10, 3);
  FireSettings s = GetFireSettings(fire);
  EXPECT_EQ(s.key, 0xF1);
  EXPECT_EQ(s.speed, u"10");
  EXPECT_EQ(s.count, u"3");
  EXPECT_EQ(s.caption, GetVkName(0xF1).substr(0, 9));  // a name from the record is cut to 9
  fire = PackFireMsKey(0x0D, 20, 0);
  EXPECT_EQ(GetFireSettings(fire).caption, GetVkName(0x0D).substr(0, 9));

  // A record of another function (right click) opens on the defaults: left-click key 0xF0, speed
  // 50, count 0.
  s = GetFireSettings(Code(0x01000013));
  EXPECT_EQ(s.key, 0xF0);
  EXPECT_EQ(s.speed, u"50");
  EXPECT_EQ(s.count, u"0");
  EXPECT_EQ(s.caption, g_Text.tc_click());
  // The starting values differ from the results, which shows CheckFireOk writes both outputs on
  // Ok.
  BYTE speed = 0, count = 9;
  EXPECT_EQ(CheckFireOk(s.speed, s.count, s.key, &speed, &count), FireOk::Ok);
  EXPECT_EQ(speed, 50);
  EXPECT_EQ(count, 0);
}

TEST_F(MouseKeysTest, RapidFireFieldsAndKeys) {
  struct Clamp {
    const char16_t* text;
    std::optional<std::u16string> speed, count;
  } clamps[] = {
      {u"3", u"5", std::nullopt},        {u"300", u"255", u"255"},          {u"0", u"5", std::nullopt},
      {u"", std::nullopt, std::nullopt}, {u"12x", std::nullopt, std::nullopt}, {u"99999999999", u"255", u"255"},
      {u"120", std::nullopt, std::nullopt},
  };
  // nullopt means the box is left as typed. Speed below 5 becomes 5 and above 255 becomes 255,
  // overflow included; count is only capped at 255; empty, non-numeric and in-range text stays.
  for (const Clamp& c : clamps) {
    EXPECT_EQ(ClampFireSpeedText(c.text), c.speed) << ToUtf8(c.text);
    EXPECT_EQ(ClampFireCountText(c.text), c.count) << ToUtf8(c.text);
  }

  struct Ok {
    const char16_t *speed, *count;
    BYTE key;
    FireOk result;
  } oks[] = {
      {u"", u"0", 0xF0, FireOk::BadSpeed},   {u"4", u"0", 0xF0, FireOk::BadSpeed},
      {u"256", u"0", 0xF0, FireOk::BadSpeed}, {u"5", u"", 0xF0, FireOk::BadCount},
      {u"5", u"256", 0xF0, FireOk::BadCount}, {u"255", u"255", 0, FireOk::BadKey},
      {u"255", u"0", 'A', FireOk::Ok},
  };
  // Speed must be 5 to 255, count 0 to 255 and the key nonzero; the output pointers may be null.
  for (const Ok& o : oks) EXPECT_EQ(CheckFireOk(o.speed, o.count, o.key, nullptr, nullptr), o.result);
  EXPECT_EQ(FireOkMessage(FireOk::BadSpeed), u"The value of speed is invalid");
  EXPECT_EQ(FireOkMessage(FireOk::BadCount), u"The value of count is invalid");
  EXPECT_EQ(FireOkMessage(FireOk::BadKey), u"The value of key is invalid");

  // The key menu: five rows, tilts accepted too; 8 captures a key instead.
  BYTE key = 0;
  std::u16string caption;
  // Menu value v gives key 0xEF + v, so 3 gives 0xF2.
  const std::pair<int, BYTE> menu[] = {{1, 0xF0}, {2, 0xF1}, {3, 0xF2}, {4, 0xF3}, {5, 0xF4}, {6, 0xF5}, {7, 0xF6}};
  for (auto [value, code] : menu) {
    ASSERT_TRUE(GetFireMenuKey(value, &key, &caption));
    EXPECT_EQ(key, code);
    EXPECT_FALSE(caption.empty());
  }
  EXPECT_FALSE(GetFireMenuKey(FIRE_MENU_CAPTURE, &key, &caption));
  EXPECT_FALSE(GetFireMenuKey(0, &key, &caption));
}

TEST_F(MouseKeysTest, GunRecordsStartFromTheConfiguration) {
  // Three bytes per gun, indexed gun * 3 + scope: gun 0 scope 0 is 13, gun 4 scope 1 is values[13]
  // = 44, and gun 6 scope 0 is values[18] = 8.
  static const BYTE values[21] = {13, 40, 10, 11, 45, 10, 11, 41, 10, 11, 0, 10, 12, 44, 10, 12, 0, 10, 8, 0, 8};
  std::copy(std::begin(values), std::end(values), gVar.Ms.GunValue);
  ST_GUN guns[GUN_RECORDS];
  // ShootSpeed 1 or 0 gives the default speed 25; 40 is taken as it is.
  gVar.Ms.ShootSpeed = 1;
  InitGunRecords(guns);
  EXPECT_EQ(guns[0].nAmplitude, 13);
  EXPECT_EQ(guns[0].nSpeed, 25);
  EXPECT_EQ(guns[0].clrGun, 0x0000FFu);
  EXPECT_EQ(guns[6].nGun, 6);
  EXPECT_EQ(guns[6].nAmplitude, 8);
  EXPECT_EQ(guns[6].clrGun, 0xFFFFFFu);
  gVar.Ms.ShootSpeed = 40;
  InitGunRecords(guns);
  EXPECT_EQ(guns[3].nSpeed, 40);
  gVar.Ms.ShootSpeed = 0;
  EXPECT_EQ(GetGunDefaultSpeed(), 25);
  EXPECT_EQ(GetGunDefaultAmplitude(4, 1), 44);
  // Gun 7 and scope 3 are outside the table and give 0. GunHasScope1 is true for gun 4, whose
  // scope-1 byte is 44, and false for guns 5 and 6, whose byte is 0.
  EXPECT_EQ(GetGunDefaultAmplitude(7, 0), 0);
  EXPECT_EQ(GetGunDefaultAmplitude(1, 3), 0);
  EXPECT_TRUE(GunHasScope1(4));
  EXPECT_FALSE(GunHasScope1(5));
  EXPECT_FALSE(GunHasScope1(6));
}

TEST_F(MouseKeysTest, GunDialogOpensOnTheKeysGunAndRefusesNumbersOutOfRange) {
  KeyInfo scar = PackGunMsKey(ST_GUN{4, 1, 44, 30, 0x123456, 0}, false);
  KeyInfo recoil = PackGunMsKey(ST_GUN{2, 2, 9, 20, 0x654321, 0x4242}, true);
  KeyInfo badGun = scar, badScope = recoil;
  // The gun number sits in the parameter's low nibble and the scope in the next one.
  badGun.dwParameter = (badGun.dwParameter & ~0xFu) | 9;           // gun 9 from a damaged profile
  badScope.dwParameter = (badScope.dwParameter & ~0xF0u) | 0x30;  // scope 3
  struct Case {
    const char* name;
    KeyInfo key;
    int gun, scope, amplitude;
    bool fromKey, bulletPage;
    DWORD bulletId;
  } cases[] = {
      {"gun key", scar, 4, 1, 44, true, false, 0},
      {"recoil key", recoil, 2, 2, 9, true, true, 0x4242},
      {"gun out of range", badGun, 0, 0, 0, false, false, 0},
      {"scope out of range", badScope, 0, 0, 0, false, true, 0x4242},
      {"any other key", Code(0x01000013), 0, 0, 0, false, false, 0},
  };
  // A gun or scope out of range opens on gun 0, scope 0, amplitude 0, not taken from the key, yet
  // keeps the recoil page and bullet id; every start passes IsGunInRange.
  for (const Case& c : cases) {
    const GunDlgStart s = GetGunDlgStart(c.key);
    EXPECT_EQ(s.gun.nGun, c.gun) << c.name;
    EXPECT_EQ(s.gun.nScope, c.scope) << c.name;
    EXPECT_EQ(s.gun.nAmplitude, c.amplitude) << c.name;
    EXPECT_EQ(s.fromKey, c.fromKey) << c.name;
    EXPECT_EQ(s.bulletPage, c.bulletPage) << c.name;
    EXPECT_EQ(s.bulletId, c.bulletId) << c.name;
    EXPECT_TRUE(IsGunInRange(s.gun)) << c.name;
  }
  EXPECT_FALSE(IsGunInRange(ST_GUN{7, 0, 1, 1, 0, 0}));
  EXPECT_FALSE(IsGunInRange(ST_GUN{0, -1, 1, 1, 0, 0}));
}

TEST_F(MouseKeysTest, GunBoxesAreCorrectedWhileTypingAndReadAtOk) {
  struct Case {
    const char16_t* text;
    std::optional<std::u16string> amplitude, speed;
    int read;
  } cases[] = {
      {u"200", u"127", std::nullopt, 200}, {u"300", u"127", u"255", 300 & 0xFF}, {u"0", u"1", u"1", 0},
      {u"x", u"1", u"1", GUN_BOX_DEFAULT}, {u"", std::nullopt, std::nullopt, GUN_BOX_DEFAULT},
      {u"64", std::nullopt, std::nullopt, 64}, {u"123456789012", u"127", u"255", 0xFF},
  };
  // While typing, the boxes clamp to 1..127 for amplitude and 1..255 for speed, and nullopt leaves
  // the text as it is. ReadGunBox keeps the low byte (300 reads 44), gives GUN_BOX_DEFAULT for
  // empty or non-numeric text, and gives 0xFF past the integer range.
  for (const Case& c : cases) {
    EXPECT_EQ(ClampGunBoxText(c.text, GUN_AMPLITUDE_MAX), c.amplitude) << ToUtf8(c.text);
    EXPECT_EQ(ClampGunBoxText(c.text, GUN_SPEED_MAX), c.speed) << ToUtf8(c.text);
    EXPECT_EQ(ReadGunBox(c.text), c.read) << ToUtf8(c.text);
  }
}

TEST_F(MouseKeysTest, GunSlotsMoveALoneSecondSlotFirst) {
  const ST_GUN akm{1, 1, 45, 25, 0, 0}, uzi{6, 0, 8, 25, 0, 0};
  ST_GUN both[2] = {akm, uzi};
  EXPECT_EQ(FinishGunSlots(both), 2);
  ST_GUN first[2] = {akm, {}};
  EXPECT_EQ(FinishGunSlots(first), 2);
  // A lone second slot moves into the first, the second is cleared, and the count returned is 1.
  ST_GUN second[2] = {{}, uzi};
  EXPECT_EQ(FinishGunSlots(second), 1);
  EXPECT_EQ(second[0].nGun, 6);
  EXPECT_EQ(second[1].nGun, 0);
  ST_GUN none[2] = {};
  EXPECT_EQ(FinishGunSlots(none), 0);
  // Scope 1 shows 4X; scope 3 has no text.
  EXPECT_EQ(GetGunScopeText(1), u"4X");
  EXPECT_TRUE(GetGunScopeText(3).empty());
}

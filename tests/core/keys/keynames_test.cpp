/*
 * Tests the key-naming helpers: the virtual-key to HID-usage table in both directions, fixed key
 * names, and long and short combination text. It also covers the key picked from a record's
 * modifiers and GetKeyFunctionText for each function type. Expected texts come from the UI text
 * table through T, so they follow whatever texts are loaded rather than fixed strings.
 */
#include "core/keys/keynames.h"

#include <gtest/gtest.h>

#include "core/config/sensor.h"
#include "core/keys/gun.h"
#include "core/store/macro.h"
#include "core/text/texttable.h"
#include "support/recordingbox.h"
#include "support/globals.h"

namespace {

std::u16string T(const char* key) { return GetUiTextByKey(key); }

// Only the function code is set; every other field is zero.
KeyInfo Key(DWORD type, DWORD value) {
  KeyInfo k{};
  k.dwFuncCode = MakeFuncCode(type, value);
  return k;
}

}  // namespace

TEST(HidUsage, Table) {
  const std::pair<DWORD, BYTE> vkToUsage[] = {
      {253, 0x58}, {13, 0x28}, {0xFF, 0}, {'A', 0x04}, {'Z', 0x1D}, {'0', 0x27}, {'1', 0x1E},
      {0x7B, 0x45}, {92, 0xE7}, {193, 0x87}, {0x60, 0x62}, {0, 0},   {1000, 0},
  };
  // Codes without a usage (0xFF, 0, 1000) map to 0.
  for (const auto& [vk, usage] : vkToUsage) EXPECT_EQ(VkToHidUsage(vk), usage) << vk;
  EXPECT_EQ(HidUsageToVk(0x58), 253);
  EXPECT_EQ(HidUsageToVk(0xE0), 162);
  // 0 also stands for no code: usage 0x32 has none.
  EXPECT_EQ(HidUsageToVk(0x32), 0);
  // Every usage maps back to its code.
  for (DWORD u = 1; u < 256; ++u)
    if (BYTE vk = HidUsageToVk(u)) {
      EXPECT_EQ(VkToHidUsage(vk), u);
    }
}

TEST(VkNames, FixedNamesAndRanges) {
  const std::pair<DWORD, const char16_t*> cases[] = {
      {8, u"Backspace"}, {13, u"Enter"},  {43, u"Enter"},        {253, u"Enter"},   {'7', u"7"},
      {'Q', u"Q"},       {96, u"Num 0"},  {105, u"Num 9"},       {112, u"F1"},      {123, u"F12"},
      {108, u"\\"},      {145, u"Scroll Lock"}, {250, u"Fn"},     {226, u"<"},       {186, u";"},
      {222, u"'"},       {0, u""},        {300, u""},            {124, u""},
  };
  // Several codes share a name (13, 43 and 253 are all Enter); codes without one give an empty
  // string.
  for (const auto& [vk, name] : cases) EXPECT_EQ(GetVkName(vk), name) << vk;
  EXPECT_EQ(GetVkName(240), T("tc_click"));
  EXPECT_EQ(GetVkName(241), T("tc_menu"));
}

TEST(KeyCombo, LongAndShortForms) {
  EXPECT_EQ(FormatKeyCombo(0x50, 0x74, 0), u"R-Ctrl + R-Alt + F5");
  EXPECT_EQ(FormatKeyCombo(0x0F, 'A', 'B'), u"L-Ctrl + L-Alt + L-Shift + L-Win + A + B");
  EXPECT_EQ(FormatKeyCombo(0, 0, 0), u"");
  EXPECT_EQ(FormatKeyCombo(0, 0x141, 0), u"A");  // only the low byte counts
  // The short form drops sides: 0x21 (L-Ctrl, R-Shift) prints Ctrl + Shift, 0x11 (both Ctrls)
  // prints one Ctrl, and a zero first key is skipped.
  EXPECT_EQ(FormatKeyComboShort(0x21, 'C', 0), u"Ctrl + Shift + C");
  EXPECT_EQ(FormatKeyComboShort(0x11, 0, 0), u"Ctrl");
  EXPECT_EQ(FormatKeyComboShort(0x88, 0, 'X'), u"Win + X");
}

TEST(KeyModifierVk, Order) {
  KeyInfo k = Key(2, 0xA0);
  k.byModifiers = 0x12;
  // 0x12 holds L-Shift and R-Ctrl and yields 163, so Ctrl is taken before Shift; 0x22 holds both
  // Shifts and yields 160, the left one.
  EXPECT_EQ(GetKeyModifierVk(k), 163);
  k.byModifiers = 0x22;
  EXPECT_EQ(GetKeyModifierVk(k), 160);
  k.byModifiers = 0;
  k.byVk = 'A';
  EXPECT_EQ(GetKeyModifierVk(k), 'A');
  k.byVk = 0;
  EXPECT_EQ(GetKeyModifierVk(k), 0);
  // With no modifiers the key's own code is returned, but a record of another function type gives
  // 0 even with byVk set.
  k.dwFuncCode = MakeFuncCode(1, 0x11);
  k.byVk = 'A';
  EXPECT_EQ(GetKeyModifierVk(k), 0);
}

class KeyFunctionText : public testsupport::FreshGlobalsTest {};

TEST_F(KeyFunctionText, Rules) {
  KeyInfo fn = Key(2, 0xA0);
  fn.byVk = VK_FN;
  EXPECT_EQ(GetKeyFunctionText(fn), u"Fn");
  fn.byModifiers = 0x01;
  EXPECT_EQ(GetKeyFunctionText(fn), u"Ctrl + Fn");

  KeyInfo fire = Key(8, FUN_FIRE);
  // The key sits in the parameter's third byte: 245 is named by UI text, while a letter is named
  // by itself.
  fire.dwParameter = 245u << 16 | 0x0A05;
  EXPECT_EQ(GetKeyFunctionText(fire), T("tc_fire") + u" - " + T("tc_titlt1"));
  fire.dwParameter = 'K' << 16;
  EXPECT_EQ(GetKeyFunctionText(fire), T("tc_fire") + u" - K");

  EXPECT_EQ(GetKeyFunctionText(Key(9, 2)), T("tc_hw3"));
  EXPECT_EQ(GetKeyFunctionText(Key(11, 3)), T("tc_ex4"));
  // Value 4 of type 11 has no text, and neither do unknown values such as 0x99.
  EXPECT_EQ(GetKeyFunctionText(Key(11, 4)), u"");
  EXPECT_EQ(GetKeyFunctionText(Key(8, FUN_SHIFT)), u"Shift");
  EXPECT_EQ(GetKeyFunctionText(Key(3, FUN_MEDIA_MUTE)), T("tc_mute"));
  EXPECT_EQ(GetKeyFunctionText(Key(8, FUN_SPEED_DOWN)), T("tc_speed") + u" -");
  EXPECT_EQ(GetKeyFunctionText(Key(8, FUN_BRIGHT_UP)), T("tc_brightness") + u" +");
  EXPECT_EQ(GetKeyFunctionText(Key(8, 0x99)), u"");
  EXPECT_EQ(GetKeyFunctionText(Key(0, 0)), u"");

  // The DPI step of the current sensor; no sensor section is needed for it.
  CRecordingMessageBox box;
  SetMessageBoxImpl(&box);
  set_cur_sensor(0x3050);
  KeyInfo snipe = Key(8, FUN_SNIPE);
  snipe.dwParameter = 2;
  // The level picks a DPI of sensor 0x3050: level 2 shows 750, and level 0 shows 0 rather than a
  // value from the list.
  EXPECT_EQ(GetKeyFunctionText(snipe), T("tc_snipe") + u" - 750");
  snipe.dwParameter = 0;
  EXPECT_EQ(GetKeyFunctionText(snipe), T("tc_snipe") + u" - 0");

  KeyInfo gun = Key(8, FUN_GAME_GUN);
  gun.dwParameter = 0x19080026;
  EXPECT_EQ(GetKeyFunctionText(gun), GetGunKeyText(gun));
}

TEST_F(KeyFunctionText, MacrosByTheirStoreNames) {
  ST_MACRO rec{};
  NewMacroRecord(u"Combo", &rec);
  const ST_MACRO* macro = AddMacro(&rec);
  NewMacroRecord(u"Spray", &rec);
  // Both stores get the same id; the function type (5 for macro, 12 for recoil macro) decides
  // which store is searched.
  rec.dwId = macro->dwId;  // the two stores number apart
  AddBullet(&rec);
  KeyInfo m = Key(5, 0);
  m.dwMacroId = macro->dwId;
  KeyInfo b = Key(12, 0);
  b.dwMacroId = macro->dwId;
  EXPECT_EQ(GetKeyFunctionText(m), T("tc_mac_def") + u" - Combo");
  EXPECT_EQ(GetKeyFunctionText(b), T("tc_bullet14") + u" - Spray");
  // Not in the store (its file did not load): shown as missing, never empty.
  m.dwMacroId += 1;
  EXPECT_EQ(GetKeyFunctionText(m), T("tc_mac_def") + u" - missing");
  // After both lists are freed, the recoil key's id is missing as well.
  FreeMacroList();
  FreeBulletList();
  EXPECT_EQ(GetKeyFunctionText(b), T("tc_bullet14") + u" - missing");
}

/*
 * Checks small shared helpers that read global state: firmware-code predicates on gVar.Opt.MsFw,
 * the mode count taken from the firmware or the current sensor configuration, WarningBox
 * formatting, the mapping from a virtual-key code to a matrix index through g_defKEY, dialog
 * number parsing and byte comparison. The fixtures set only the globals each case needs.
 */
#include "core/app/fwcodes.h"
#include "core/app/numparse.h"
#include "core/app/public.h"
#include "core/app/warnbox.h"
#include "core/keys/defkeys.h"

#include <gtest/gtest.h>

#include "core/config/cfg_fixture.h"
#include "support/recordingbox.h"
#include "support/globals.h"

class FirmwarePredicates : public testsupport::FreshGlobalsTest {};

TEST_F(FirmwarePredicates, TableOfCodes) {
  struct Case {
    int msFw;
    BOOL gun, single, fam2, fam12, fam3, t1, t2, t3;
  } cases[] = {
      {0x123, 1, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0, 0, 0, 0},      {0x21, 1, 1, 0, 0, 0, 1, 0, 0},
      {0x201, 0, 0, 1, 1, 0, 1, 0, 0}, {0x312, 1, 0, 0, 0, 1, 0, 1, 0},  {0xFF, 1, 1, 0, 0, 0, 0, 0, 0},
      {-1, 1, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msFw);
    gVar.Opt.MsFw = c.msFw;
    EXPECT_EQ(MsFwHasGun(), c.gun);
    EXPECT_EQ(MsFwIsSingleByte(), c.single);
    EXPECT_EQ(MsFwFamilyIs2(), c.fam2);
    EXPECT_EQ(MsFwFamilyIs1or2(), c.fam12);
    EXPECT_EQ(MsFwFamilyIs3(), c.fam3);
    EXPECT_EQ(MsFwTypeIs1(), c.t1);
    EXPECT_EQ(MsFwTypeIs2(), c.t2);
    EXPECT_EQ(MsFwTypeIs3(), c.t3);
  }
}

class ModeCount : public testsupport::FreshGlobalsTest {};

TEST_F(ModeCount, FromFirmwareOrSensor) {
  ST_SENSOR_CFG cfg{};
  cfg.MDNUM = 2;
  // With no sensor configuration the count is 3. With one, MDNUM decides, but a PopByte1 of 3 or
  // firmware 0x113 turns an MDNUM of 1 into 2.
  EXPECT_EQ(GetModeCount(), 3);
  pSensorCfg = &cfg;
  EXPECT_EQ(GetModeCount(), 2);
  cfg.MDNUM = 1;
  EXPECT_EQ(GetModeCount(), 1);
  gVar.Ms.PopByte1 = 3;
  EXPECT_EQ(GetModeCount(), 2);
  gVar.Ms.PopByte1 = 0;
  gVar.Opt.MsFw = 0x113;
  EXPECT_EQ(GetModeCount(), 2);
}

TEST(OsVersion, NoWindowsVersionOnThisSystem) {
  // GetOsVersion reports 0 here, and EnableDpiAwareness must still return normally.
  EXPECT_EQ(GetOsVersion(), 0);
  EnableDpiAwareness();
}

class WarningBoxTest : public testsupport::FreshGlobalsTest {};

TEST_F(WarningBoxTest, FormatsAndCuts) {
  CRecordingMessageBox box;
  SetMessageBoxImpl(&box);
  // WarningBox formats printf-style and shows an OK box with an information icon, captioned
  // Warning. A 2000-character text is cut to 1023 characters.
  WarningBox("Key %d of %s", 3, "mouse");
  WarningBox("%s", std::string(2000, 'x').c_str());
  const auto e = box.Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].text, "Key 3 of mouse");
  EXPECT_EQ(e[0].caption, "Warning");
  EXPECT_EQ(e[0].type, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(e[1].text.size(), 1023u);
}

class VkToMatrixIndexTest : public testsupport::FreshGlobalsTest {};

TEST_F(VkToMatrixIndexTest, PlainKeysAndModifiers) {
  // Marks a slot as a plain key by giving it the code 0x020000A0, which loading gives to type-2
  // lines.
  auto set = [](int slot, BYTE vk, BYTE mods, int matrix) {
    g_defKEY[slot].dwFuncCode = 0x020000A0;
    g_defKEY[slot].byVk = vk;
    g_defKEY[slot].byModifiers = mods;
    g_defKEY[slot].dwMatrixInx = matrix;
  };
  set(0, 'A', 0, 10);
  set(1, 0, 0x01, 20);  // left Ctrl
  set(2, 0, 0x01, 21);  // a second left Ctrl: the last one wins
  set(3, 'A', 0, 30);   // a second A: the first one wins
  set(4, 0, 0x10, 40);
  g_defKEY[5].byVk = 'B';  // no function: not a key
  g_defKEY[5].dwMatrixInx = 50;
  // 162 (left Ctrl) and 17 (Ctrl) both find the later of the two left-Ctrl slots, while 'A' finds
  // the earlier of its two. 163 maps through bit 0x10. A slot without a function code is never
  // found.
  EXPECT_EQ(VkToMatrixIndex('A'), 10);
  EXPECT_EQ(VkToMatrixIndex(162), 21);
  EXPECT_EQ(VkToMatrixIndex(17), 21);
  EXPECT_EQ(VkToMatrixIndex(163), 40);
  EXPECT_EQ(VkToMatrixIndex('B'), -1);
  EXPECT_EQ(VkToMatrixIndex(0), -1);
  // VkToDefKeySlot returns the slot index instead of the matrix index.
  EXPECT_EQ(VkToDefKeySlot(163), 4);
  EXPECT_EQ(VkToDefKeySlot('B'), -1);
}

TEST(ParseDlgNumberTest, WholeTextOrNot) {
  struct Case {
    const char16_t* text;
    int radix;
    bool ok;
    DWORD value;
  } cases[] = {
      {u"12", 10, true, 12},    {u"12a", 10, false, 12}, {u"1F", 16, true, 0x1F}, {u"0x10", 16, true, 16},
      {u"abc", 10, false, 0},   {u"-1", 10, true, 0xFFFFFFFF}, {u"99999999999", 10, true, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    DWORD v = 7;
    EXPECT_EQ(ParseDlgNumber(c.text, c.radix, &v), c.ok);
    EXPECT_EQ(v, c.value);
  }
  DWORD v = 7;
  // Empty text fails and leaves the output untouched, and a null output pointer also fails.
  EXPECT_FALSE(ParseDlgNumber(u"", 10, &v));
  EXPECT_EQ(v, 7u);
  EXPECT_FALSE(ParseDlgNumber(u"5", 10, nullptr));
}

TEST(ByteCompareTest, Buffers) {
  const char a[] = "abcd", b[] = "abce";
  // Only the first n bytes are compared, and the strings differ at the fourth.
  EXPECT_TRUE(ByteCompare(a, b, 3));
  EXPECT_FALSE(ByteCompare(a, b, 4));
}

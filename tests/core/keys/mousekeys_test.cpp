// The mouse key menu and the packing of every function it offers into the
// key record and the code the mouse encoder sends for it.
#include "core/keys/mousekeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/device/mouse/dev7163.h"
#include "core/keys/comboinfo.h"
#include "core/keys/keynames.h"
#include "core/keys/msfixture.h"

namespace {

// Collects each row's function code in order, so the whole menu can be compared as one list.
std::vector<DWORD> Values(const std::vector<MsMenuRow>& rows) {
  std::vector<DWORD> v;
  for (const MsMenuRow& r : rows) v.push_back(r.value);
  return v;
}

// Turns every optional entry on, sets sniper levels 1, 3, 0, 4, 10, and gives an 11-value DPI list
// with indexes 0 to 10.
MsMenuInputs AllOn() {
  MsMenuInputs in;
  in.gunEntries = in.rgbEntry = in.rgbSwEntry = in.customKeyEntry = in.keySnipeEntry = in.exEntries = true;
  in.snipMenu[0] = 1;
  in.snipMenu[1] = 3;
  in.snipMenu[2] = 0;
  in.snipMenu[3] = 4;
  in.snipMenu[4] = 10;
  in.sensorDpiFound = true;
  in.sensorDpi = {500, 750, 1000, 1250, 1500, 1750, 2000, 2500, 3000, 3500, 4000};
  return in;
}

}  // namespace

TEST_F(MouseKeysTest, TheMenuOffersEveryEntryInItsOrderWithItsSubmenus) {
  const std::vector<MsMenuRow> rows = BuildMsKeyMenu(AllOn());
  // The top rows in menu order; all submenu rows follow them, media first, then DPI, then sniper.
  const std::vector<DWORD> top = {
      0x01000011, 0x01000013, 0x01000012, 0x01000014, 0x01000015, 0x01000018, 0x01000019, 0x01000017,
      0x0A0000C0, 0x0A0000C2, 0x080000A4, 0x020000A1, 0x080000A7, 0x080000AE, 0x05000000, 0x080000AD,
      0x080000A2, 0x080000AF, 0x0B000000, 0x0B000001, 0x0B000002, 0x0B000003, 0x08000000, 0x04000000,
      0x080000A6};
  const std::vector<DWORD> media = {0x04000021, 0x04000022, 0x04000025, 0x04000024, 0x04000023, 0x04000028,
                                    0x04000026, 0x04000027, 0x03000030, 0x03000031, 0x03000032, 0x03000034};
  const std::vector<DWORD> dpi = {0x080000A8, 0x080000A9, 0x080000AA};
  // A sniper row keeps its DPI-list index in bits 8 to 11: 0x4 shows 1500 and 0xA shows 4000, the
  // list's fifth and eleventh values.
  const std::vector<DWORD> snipe = {0x080000A6, 0x080004A6, 0x08000AA6};
  std::vector<DWORD> all = top;
  all.insert(all.end(), media.begin(), media.end());
  all.insert(all.end(), dpi.begin(), dpi.end());
  all.insert(all.end(), snipe.begin(), snipe.end());
  EXPECT_EQ(Values(rows), all);

  // A submenu's parent is its head's index among the top rows: 22 is 0x08000000, 23 is 0x04000000
  // and 24 is the sniper entry 0x080000A6.
  const int dpiHead = 22, mediaHead = 23, snipeHead = 24;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int want = i < top.size() ? MS_MENU_TOP
                     : i < top.size() + media.size() ? mediaHead
                     : i < top.size() + media.size() + dpi.size() ? dpiHead
                                                                  : snipeHead;
    EXPECT_EQ(rows[i].parent, want) << i;
    EXPECT_FALSE(rows[i].text.empty()) << i;
  }
  EXPECT_EQ(rows[0].text, u"Left click");
  EXPECT_EQ(rows[rows.size() - 2].text, u"1500");  // the sniper entries show the level's DPI
  EXPECT_EQ(rows.back().text, u"4000");
  // Only top rows are counted: 25.
  EXPECT_EQ(CountMsKeyMenuRows(AllOn()), static_cast<int>(top.size()));
}

TEST_F(MouseKeysTest, OptionalEntriesFollowTheConfiguration) {
  // Nothing optional: the always-offered entries and the DPI and media heads.
  MsMenuInputs none;
  EXPECT_EQ(CountMsKeyMenuRows(none), 12 + 2);
  const std::vector<DWORD> v = Values(BuildMsKeyMenu(none));
  // None of the optional entries appears, the sniper head included.
  for (DWORD absent : {0x0A0000C0u, 0x0A0000C2u, 0x080000A7u, 0x080000AEu, 0x080000ADu, 0x080000AFu, 0x0B000000u,
                       0x080000A6u})
    EXPECT_EQ(std::count(v.begin(), v.end(), absent), 0) << std::hex << absent;

  // The inputs as the configuration gives them.
  gVar.Ms.SpecialAdParam = 0x1234;
  gVar.Ms.ShowKeySnip = 1;
  gVar.Ms.RgbSW = 1;
  g_defMsKEY[2][3].dwFuncCode = 0x080000A7;
  gVar.Ms.SnipMenu[0] = 1;
  MsMenuInputs in = GetMsMenuInputs(profile.get());
  EXPECT_TRUE(in.customKeyEntry && in.keySnipeEntry && in.rgbSwEntry && in.rgbEntry && in.exEntries);
  EXPECT_TRUE(in.sensorDpiFound);
  // Gun entries need the firmware value 0x113, a mode other than 0 and a nonzero ShowPUBGMenu;
  // each of the following checks turns one of these off.
  EXPECT_FALSE(in.gunEntries);  // no gun firmware
  gVar.Opt.MsFw = 0x113;
  EXPECT_FALSE(GetMsMenuInputs(profile.get()).gunEntries);  // mode 0
  profile->Ms.nMode = 1;
  EXPECT_TRUE(GetMsMenuInputs(profile.get()).gunEntries);
  gVar.Ms.ShowPUBGMenu = 0;
  EXPECT_FALSE(GetMsMenuInputs(profile.get()).gunEntries);
  // ShowEx has one byte per mode; a mode out of range counts as mode 0.
  gVar.Ms.ShowEx = 0x000100;
  EXPECT_TRUE(GetMsMenuInputs(profile.get()).exEntries);
  profile->Ms.nMode = 9;
  EXPECT_FALSE(GetMsMenuInputs(profile.get()).exEntries);
  EXPECT_FALSE(GetMsMenuInputs(nullptr).exEntries);
}

TEST_F(MouseKeysTest, ExtraKeyEntriesStopAtTheFirstEmptyText) {
  MsMenuInputs in;
  in.exEntries = true;
  // Clearing the third extra key's text (value 0x0B000002) ends the list there.
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_ex3")).clear();
  const std::vector<DWORD> v = Values(BuildMsKeyMenu(in));
  EXPECT_EQ(std::count(v.begin(), v.end(), 0x0B000001u), 1);
  EXPECT_EQ(std::count(v.begin(), v.end(), 0x0B000002u), 0);
  EXPECT_EQ(std::count(v.begin(), v.end(), 0x0B000003u), 0);  // set, but after the gap
}

TEST_F(MouseKeysTest, SniperEntriesStayWithinTheBytesTheDpiListAndTheMenu) {
  MsMenuInputs in = AllOn();
  in.snipMenu[1] = 200;  // more than the bytes hold
  // Odd positions get 11, one past the last index of the 11-value list, and even positions get 1.
  // The 11s are dropped and logged, so every sniper row is level 1 (0x080001A6).
  for (int i = 2; i < MS_SNIP_MENU_BYTES; ++i) in.snipMenu[i] = static_cast<BYTE>(i % 2 ? 11 : 1);  // 11: past the list
  const std::vector<MsMenuRow> rows = BuildMsKeyMenu(in);
  // However many levels are asked for, the menu stays within MS_MENU_ROWS_MAX rows.
  EXPECT_LE(rows.size(), size_t(MS_MENU_ROWS_MAX));
  for (const MsMenuRow& r : rows)
    if (r.parent == 24) { EXPECT_EQ(r.value, 0x080001A6u); }  // never an entry past the sensor's list
  EXPECT_TRUE(Logged("SnipMenu level 11"));
  // Without the sensor's list the head stays and has no entries.
  in.sensorDpiFound = false;
  in.sensorDpi.clear();
  const std::vector<MsMenuRow> bare = BuildMsKeyMenu(in);
  // Without a list the last row is the DPI submenu's last, 0x080000AA, and the top-row count stays
  // at 25.
  EXPECT_EQ(bare.back().value, 0x080000AAu);
  EXPECT_EQ(CountMsKeyMenuRows(in), 25);
}

// Each function of the catalogue: the step it takes, the record it becomes
// and the code the mouse receives for it.
TEST_F(MouseKeysTest, EveryFunctionPacksIntoItsRecordAndItsMouseCode) {
  // The second record goes to the recoil-macro store; the recoil case uses its id 0x654321.
  StoreMacro(0x123456);
  StoreMacro(0x654321, true);
  gVar.Ms.SpecialAdParam = 0x00C0FFEE;
  gVar.Ms.ExKey[1] = 0x4455;
  // Indexed by the extra key's low byte: value 0x0B000001 reads exKeys[1] = 0x4455.
  const int exKeys[6] = {0, 0x4455, 0, 0, 0, 0};
  KEY_COMBO ctrlC{KEYMOD_LCTRL, 0x43, 0, 0};
  KEY_COMBO plainC{0, 0x43, 0, 0};
  const ST_GUN m4{0, 0, 13, 25, 0x0000FF, 0};
  const ST_GUN scar{4, 1, 44, 25, 0x00FF00, 0x654321};

  struct Case {
    const char* name;
    DWORD value;
    MsPickStep step;
    KeyInfo packed;  // what the step's packer gives
    DWORD code, parameter, macroId;
    BYTE mods, vk;
    COLORREF colour;
    DWORD hardware;
  };
  // Packs a menu value that needs no dialog, taking the custom-key parameter from the
  // configuration, and fails the test on any refusal.
  auto plain = [&](DWORD value) {
    KeyInfo k{};
    EXPECT_EQ(PackPlainMsKey(value, DWORD(gVar.Ms.SpecialAdParam), exKeys, &k), MsRefusal::None);
    return k;
  };
  // Rapid fire 0x00F03200 holds key 0xF0, speed 0x32 = 50 and count 0, from the third byte down to
  // the low byte. A gun's parameter holds speed 25 (0x19) in the top byte, amplitude in the next,
  // then scope and gun in the lowest nibbles, so 0x192C0014 is amplitude 44, scope 1, gun 4. Menu
  // codes 0x0A... are stored as 0x08..., and a recoil gun becomes 0x0C000000 with its bullet id as
  // macro id. A combo without modifiers gets 0x020000A0.
  const Case cases[] = {
      {"left click", 0x01000011, MsPickStep::Ready, plain(0x01000011), 0x01000011, 0, 0, 0, 0, 0, 0x111},
      {"right click", 0x01000013, MsPickStep::Ready, plain(0x01000013), 0x01000013, 0, 0, 0, 0, 0, 0x211},
      {"middle", 0x01000012, MsPickStep::Ready, plain(0x01000012), 0x01000012, 0, 0, 0, 0, 0, 0x411},
      {"forward", 0x01000014, MsPickStep::Ready, plain(0x01000014), 0x01000014, 0, 0, 0, 0, 0, 0x1011},
      {"back", 0x01000015, MsPickStep::Ready, plain(0x01000015), 0x01000015, 0, 0, 0, 0, 0, 0x811},
      {"wheel up", 0x01000018, MsPickStep::Ready, plain(0x01000018), 0x01000018, 0, 0, 0, 0, 0, 0x112},
      {"wheel down", 0x01000019, MsPickStep::Ready, plain(0x01000019), 0x01000019, 0, 0, 0, 0, 0, 0xFF12},
      {"triple click", 0x01000017, MsPickStep::Ready, plain(0x01000017), 0x01000017, 0, 0, 0, 0, 0, 0x3320131},
      {"key off", 0x080000A2, MsPickStep::Ready, plain(0x080000A2), 0x080000A2, 0, 0, 0, 0, 0, 0x150},
      {"lighting", 0x080000A7, MsPickStep::Ready, plain(0x080000A7), 0x080000A7, 0, 0, 0, 0, 0, 0x250},
      {"lighting switch", 0x080000AE, MsPickStep::Ready, plain(0x080000AE), 0x080000AE, 0, 0, 0, 0, 0, 0x750},
      {"DPI up", 0x080000A8, MsPickStep::Ready, plain(0x080000A8), 0x080000A8, 0, 0, 0, 0, 0, 0x141},
      {"DPI down", 0x080000A9, MsPickStep::Ready, plain(0x080000A9), 0x080000A9, 0, 0, 0, 0, 0, 0x241},
      {"DPI cycle", 0x080000AA, MsPickStep::Ready, plain(0x080000AA), 0x080000AA, 0, 0, 0, 0, 0, 0x41},
      // Sniper level index 3 is stored as level 4; 0x3050's fourth value has lock code 4.
      {"sniper DPI", 0x080003A6, MsPickStep::Ready, plain(0x080003A6), 0x080000A6, 4, 0, 0, 0, 0, 0x0442},
      {"custom key", 0x080000AD, MsPickStep::Ready, plain(0x080000AD), 0x080000AD, 0x00C0FFEE, 0, 0, 0, 0,
       0x00C0FFEE},
      {"extra key", 0x0B000001, MsPickStep::Ready, plain(0x0B000001), 0x0B000001, 0x4455, 0, 0, 0, 0, 0x4455},
      {"game-mode key", 0x0A0000C2, MsPickStep::Ready, plain(0x0A0000C2), 0x080000C2, 0, 0, 0, 0, 0, 0x850},
      {"media select", 0x04000021, MsPickStep::Ready, plain(0x04000021), 0x04000021, 0, 0, 0, 0, 0, 0x10022},
      {"play", 0x04000022, MsPickStep::Ready, plain(0x04000022), 0x04000022, 0, 0, 0, 0, 0, 0x822},
      {"next", 0x04000025, MsPickStep::Ready, plain(0x04000025), 0x04000025, 0, 0, 0, 0, 0, 0x122},
      {"previous", 0x04000024, MsPickStep::Ready, plain(0x04000024), 0x04000024, 0, 0, 0, 0, 0, 0x222},
      {"stop", 0x04000023, MsPickStep::Ready, plain(0x04000023), 0x04000023, 0, 0, 0, 0, 0, 0x422},
      {"mute", 0x04000028, MsPickStep::Ready, plain(0x04000028), 0x04000028, 0, 0, 0, 0, 0, 0x1022},
      {"volume up", 0x04000026, MsPickStep::Ready, plain(0x04000026), 0x04000026, 0, 0, 0, 0, 0, 0x4022},
      {"volume down", 0x04000027, MsPickStep::Ready, plain(0x04000027), 0x04000027, 0, 0, 0, 0, 0, 0x8022},
      {"mail", 0x03000030, MsPickStep::Ready, plain(0x03000030), 0x03000030, 0, 0, 0, 0, 0, 0x100022},
      {"calculator", 0x03000031, MsPickStep::Ready, plain(0x03000031), 0x03000031, 0, 0, 0, 0, 0, 0x200022},
      {"explorer", 0x03000032, MsPickStep::Ready, plain(0x03000032), 0x03000032, 0, 0, 0, 0, 0, 0x20022},
      {"home", 0x03000034, MsPickStep::Ready, plain(0x03000034), 0x03000034, 0, 0, 0, 0, 0, 0x2000022},
      {"macro", 0x05000000, MsPickStep::Macro, PackMacroMsKey(0x123456), 0x05000000, 0, 0x123456, 0, 0, 0,
       0x01010070},
      {"Ctrl + C", 0x020000A1, MsPickStep::KeyCombo, KeyInfoFromCombo(ctrlC, ComboFuncCode(ctrlC)), 0x020000A1, 0, 0, KEYMOD_LCTRL, 0x43,
       0, 0x00060121},
      {"C alone", 0x020000A1, MsPickStep::KeyCombo, KeyInfoFromCombo(plainC, ComboFuncCode(plainC)), 0x020000A0, 0, 0, 0, 0x43, 0,
       0x00060021},
      {"rapid fire", 0x080000A4, MsPickStep::RapidFire, PackFireMsKey(0xF0, 50, 0), 0x080000A4, 0x00F03200, 0, 0,
       0, 0, 0x00320131},
      {"sniper key", 0x080000AF, MsPickStep::KeySnipe, PackKeySnipeMsKey(0x00FF8040), 0x080000AF, 0x00FF8040, 0,
       0, 0, 0, 0x950},
      {"gun", 0x0A0000C0, MsPickStep::GameGun, PackGunMsKey(m4, false), 0x080000C0, 0x190D0000, 0, 0, 0,
       0x0000FF, 0x0D190160},
      {"recoil macro", 0x0A0000C0, MsPickStep::GameGun, PackGunMsKey(scar, true), 0x0C000000, 0x192C0014,
       0x654321, 0, 0, 0x00FF00, 0x01010060},
  };
  // Each record is turned into the mouse's code by the device class; the hardware column holds the
  // expected result.
  CDev7163 dev;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only plain functions are Ready; macro, combo, rapid-fire, sniper-key and gun values each
    // have their own step.
    EXPECT_EQ(GetMsPickStep(c.value), c.step);
    const KeyInfo& k = c.packed;
    EXPECT_EQ(k.dwFuncCode, c.code);
    EXPECT_EQ(k.dwParameter, c.parameter);
    EXPECT_EQ(k.dwMacroId, c.macroId);
    EXPECT_EQ(k.byModifiers, c.mods);
    EXPECT_EQ(k.byVk, c.vk);
    EXPECT_EQ(k.dwGunColor, c.colour);
    EXPECT_EQ(dev.keyinfo_to_hardware_code(&k), c.hardware);
    EXPECT_FALSE(GetKeyFunctionText(k).empty());  // every function has a caption
  }
}

TEST_F(MouseKeysTest, PackingRefusesAnExtraKeyWithoutItsValue) {
  const int exKeys[6] = {0x11, 0, 0, 0, 0, 0x66};
  KeyInfo k = Code(0x12345678);
  // exKeys[1] is 0 and 6 is past the six entries, so both are refused and the record stays as it
  // was; 5 reads 0x66.
  EXPECT_EQ(PackPlainMsKey(0x0B000001, 0, exKeys, &k), MsRefusal::WrongExKey);
  EXPECT_EQ(PackPlainMsKey(0x0B000006, 0, exKeys, &k), MsRefusal::WrongExKey);
  EXPECT_EQ(k.dwFuncCode, 0x12345678u);  // untouched
  EXPECT_EQ(PackPlainMsKey(0x0B000005, 0, exKeys, &k), MsRefusal::None);
  EXPECT_EQ(k.dwParameter, 0x66u);
  EXPECT_EQ(MsRefusalText(MsRefusal::WrongExKey), u"Wrong Ex Key Index");
  // The left-click refusal's text is UI text tc_ms(12); a missing profile has none.
  EXPECT_EQ(MsRefusalText(MsRefusal::LastLeftClick), g_Text.tc_ms(12));
  EXPECT_TRUE(MsRefusalText(MsRefusal::NoProfile).empty());
}

/*
 * Tests how a profile record's mouse block is filled and read. The fixture sets up two sensor
 * configurations, default key tables and LED colours, and hooks a test mouse into g_ProList.
 * NewProfile then applies these through InitMsProfile. Most expectations read fields at raw byte
 * offsets, so they also check the record's binary layout. The helpers GetKeyTable,
 * SetProfileSensor and RepairProfile are each checked against that layout, including out-of-range
 * indexes and null records.
 */
#include "core/store/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/keys/gun.h"
#include "store_fixture.h"

namespace {

// The mouse device as far as profiles go: its block's defaults.
class CTestMouse : public IProfileDefaults {
 public:
  // NewProfile calls this, so every new record gets its mouse block from InitMsProfile and nothing
  // else.
  void InitProfile(PROFILE* p) override { InitMsProfile(p); }
};

// Copies n raw bytes into a vector, so whole blocks can be compared and a mismatch prints its
// contents.
std::vector<unsigned char> Bytes(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  return {b, b + n};
}

// Reads four bytes at a byte offset in native order; memcpy avoids reading a misaligned or
// differently typed field through a cast pointer.
DWORD U32At(const PROFILE& p, size_t off) {
  DWORD v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&p) + off, 4);
  return v;
}

class ProfileTest : public StoreTest {
 protected:
  // The globals set here are read when the profile is initialised, so they must be in place before
  // NewRecord runs.
  void SetUp() override {
    StoreTest::SetUp();
    // Two configured sensors; 0x3050 with four levels is current.
    ST_SENSOR_CFG& a = gVar.Ms.SensorCfg[0];
    a.Sensor = 0x3050;
    a.DM = 4;
    const DWORD dpi[4] = {500, 1000, 2000, 4000};
    const COLORREF clr[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(1, 2, 3)};
    for (int i = 0; i < 4; ++i) {
      a.DPI[i] = dpi[i];
      a.DC[i] = clr[i];
    }
    a.DR = MS_RATE_1000;
    a.DR_2 = MS_RATE_500;
    a.DR_3 = MS_RATE_125;
    ST_SENSOR_CFG& b = gVar.Ms.SensorCfg[1];
    b.Sensor = 0x3360;
    b.DM = 10;
    for (int i = 0; i < 10; ++i) b.DPI[i] = 800 + 100 * i;
    // Only this sensor's configuration is applied to new records: 4 levels and rates 1000/500/125
    // for modes 0 to 2.
    set_cur_sensor(0x3050);
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int k = 0; k < MS_KEY_COUNT; ++k) {
        // Each default key's matrix index is mode*100+key, so a test can tell which mode's table
        // was copied; for example mode 1, key 2 gives 102.
        g_defMsKEY[m][k].dwFuncCode = MakeFuncCode(FUN_TYPE_MOUSE, 0x11 + k % 9);
        g_defMsKEY[m][k].dwMatrixInx = m * 100 + k;
      }
    for (int i = 0; i < MS_LED_OPT_COUNT; ++i)
      for (int c = 0; c < MS_LED_COLORS; ++c) gVar.Ms.LedOpt[i].defColors[c] = RGB(i, c, 7);
    // Without a mouse defaults provider, NewProfile leaves the mouse block unset.
    g_ProList.m_pMsDev = &m_mouse;
  }
  // The zeroed record is owned by m_records and freed with free at teardown; NewProfile fills it
  // in place.
  PROFILE* NewRecord(const char16_t* name = u"P") {
    auto* p = static_cast<PROFILE*>(calloc(1, sizeof(PROFILE)));
    m_records.emplace_back(p, free);
    g_ProList.NewProfile(name, p);
    return p;
  }
  CTestMouse m_mouse;
  std::vector<std::unique_ptr<PROFILE, void (*)(void*)>> m_records;
};

}  // namespace

TEST_F(ProfileTest, NewProfileWithOnlyAMouse) {
  PROFILE* p = NewRecord(u"A name longer than nineteen");
  EXPECT_EQ(U32At(*p, 0), 0u);
  EXPECT_EQ(U32At(*p, 4), PROFILE_MAGIC);
  EXPECT_NE(p->dwId, 0u);
  // Only 19 characters of the name are kept.
  EXPECT_EQ(U16Str(p->szName), u"A name longer than ");  // 19 characters
  EXPECT_EQ(p->szSound[0], 0);
  // The keyboard and pad blocks stay zero.
  EXPECT_EQ(Bytes(&p->Kb, sizeof p->Kb), std::vector<unsigned char>(sizeof p->Kb, 0));
  EXPECT_EQ(Bytes(&p->Pad, sizeof p->Pad), std::vector<unsigned char>(sizeof p->Pad, 0));
  // The mouse block at its offsets.
  EXPECT_EQ(U32At(*p, 24480), 0x3050u);                             // sensor
  EXPECT_EQ(U32At(*p, 24496 + 4), MS_RATE_1000);                     // mode 0 rate
  EXPECT_EQ(U32At(*p, 24496 + 10340 + 4), MS_RATE_500);
  EXPECT_EQ(U32At(*p, 24496 + 2 * 10340 + 4), MS_RATE_125);
  // Mode 1 starts 10340 bytes after mode 0, key set 3 adds 3*1848, key 2 adds 2*88, and the index
  // field is 20 bytes in; 1*100+2 gives 102.
  EXPECT_EQ(U32At(*p, 24508 + 10340 + 1848 * 3 + 88 * 2 + 20), 102u);  // mode 1, set 3, key 2 matrix
  EXPECT_EQ(U32At(*p, 24496 + 9252 + 4), 550u);                      // double-click default
  // Each DPI level takes 16 bytes; level 1 gets dpi[1] = 1000.
  EXPECT_EQ(U32At(*p, 24496 + 9272 + 16 * 1), 1000u);                // level 1 X
  // With DM = 4 only levels 0 to 3 are used, so level 4's off flag, 12 bytes into the level, is 1.
  EXPECT_EQ(U32At(*p, 24496 + 9272 + 16 * 4 + 12), 1u);              // level 4 off

  PROFILE* q = NewRecord();
  EXPECT_NE(q->dwId, p->dwId);
  // A null name or a null record must return without touching anything and without a crash.
  g_ProList.NewProfile(nullptr, q);  // nothing
  g_ProList.NewProfile(u"x", nullptr);
}

TEST_F(ProfileTest, MouseDefaults) {
  // Set before the record is made, because the speed is copied into each mode's system settings at
  // creation.
  gVar.Ms.MsMoveSpeed = 14;
  PROFILE* p = NewRecord();
  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    const MS_MODE_BLOCK& mb = p->Ms.Mode[m];
    for (int s = 0; s < MS_KEYSET_COUNT; ++s)
      EXPECT_EQ(Bytes(mb.Keys[s], 1848), Bytes(g_defMsKEY[m], 1848)) << m << "/" << s;
    EXPECT_EQ(mb.nKeySet, 0u);
    EXPECT_EQ(mb.dwGun, 0u);
    EXPECT_EQ(mb.SysSet.nWheelLines, 3);
    EXPECT_EQ(mb.SysSet.nSpeed, 14);
    EXPECT_EQ(mb.SysSet.nEnhancePrecision, 1);
    for (int i = 0; i < MS_LED_EFFECTS; ++i) {
      const MS_LED_ENTRY& e = mb.Led.Entry[i];
      EXPECT_EQ(e.nLevel1, 2u);
      EXPECT_EQ(e.nLevel2, 4u);
      EXPECT_EQ(e.nStyle, 0u);
      EXPECT_EQ(e.dwColorMask, 0xFFu);
      // Entry i takes LedOpt[i]'s default colours, so colour 5 of entry i is RGB(i, 5, 7).
      EXPECT_EQ(e.clr[5], RGB(i, 5, 7));
    }
    EXPECT_EQ(mb.Led.dwEffect, 0u);
  }
}

TEST_F(ProfileTest, ModeSurvivesAResetOnlyWithShowOnlyModeString) {
  PROFILE* p = NewRecord();
  p->Ms.nMode = 2;
  InitMsProfile(p);
  EXPECT_EQ(p->Ms.nMode, 0u);
  gVar.Ms.ShowOnlyModeString = 1;
  p->Ms.nMode = 2;
  InitMsProfile(p);
  EXPECT_EQ(p->Ms.nMode, 2u);
  // Even with ShowOnlyModeString set, a mode past the last one is reset to 0.
  p->Ms.nMode = 9;  // out of range: the default
  InitMsProfile(p);
  EXPECT_EQ(p->Ms.nMode, 0u);
  InitMsProfile(nullptr);
}

TEST_F(ProfileTest, FamilyPresetsAndLedParams) {
  gVar.Opt.MsFw = 0x213;  // family 2
  // The fields, in order, become the selected effect and then that entry's level 1, level 2,
  // style, option and colour mask; the mode 1 table has one more value, its extra field.
  const int lp[20] = {3, 5, 6, 4, 1, 0x0F};
  const int lp2[20] = {7, 1, 2, 3, 0, 0x03, 0x55};
  std::memcpy(gVar.Ms.LedParam, lp, sizeof lp);
  std::memcpy(gVar.Ms.LedParam2, lp2, sizeof lp2);
  const BYTE sw[3] = {0x11, 0x22, 0x33}, sw2[3] = {0x44, 0, 0x66};
  std::memcpy(gVar.Ms.DpiSW, sw, 3);
  std::memcpy(gVar.Ms.DpiSW2, sw2, 3);
  PROFILE* p = NewRecord();

  const struct {
    DWORD l1, l2, packed;
  } presets[5] = {{0, 3, 1}, {1, 3, 1}, {1, 3, 0x030403}, {2, 3, 0x030403}, {0, 3, 0}};
  for (int i = 0; i < 5; ++i) {
    const MS_LED_ENTRY& e = p->Ms.Mode[1].Led.Entry[i];
    EXPECT_EQ(e.nLevel1, presets[i].l1) << i;
    EXPECT_EQ(e.nLevel2, presets[i].l2) << i;
    EXPECT_EQ(e.dwPacked, presets[i].packed) << i;
    EXPECT_EQ(e.clr[0], 0xFFu) << i;
  }
  // Mode 0 from LedParam, with the DpiSW bytes.
  const MS_LED_ENTRY& e0 = p->Ms.Mode[0].Led.Entry[3];
  EXPECT_EQ(p->Ms.Mode[0].Led.dwEffect, 3u);
  EXPECT_EQ(e0.nLevel1, 5u);
  EXPECT_EQ(e0.nLevel2, 6u);
  EXPECT_EQ(e0.nStyle, 4u);
  EXPECT_EQ(e0.nOption, 1u);
  EXPECT_EQ(e0.dwColorMask, 0x0Fu);
  // The DpiSW bytes 0x11, 0x22 and 0x33 are packed with the first byte lowest.
  EXPECT_EQ(e0.dwPacked, 0x332211u);
  EXPECT_EQ(e0.dwExtra, 0u);
  // Mode 1 from LedParam2, with the extra value; DpiSW2's second byte is 0.
  const MS_LED_ENTRY& e1 = p->Ms.Mode[1].Led.Entry[7];
  EXPECT_EQ(p->Ms.Mode[1].Led.dwEffect, 7u);
  EXPECT_EQ(e1.nStyle, 3u);
  EXPECT_EQ(e1.dwExtra, 0x55u);
  EXPECT_EQ(e1.dwPacked, 0u);
  // Mode 2 is a copy of mode 0's lighting.
  EXPECT_EQ(Bytes(&p->Ms.Mode[2].Led, 852), Bytes(&p->Ms.Mode[0].Led, 852));

  // An effect index outside 0-13 leaves the lighting at its defaults.
  gVar.Ms.LedParam[0] = 14;
  InitMsProfile(p);
  EXPECT_EQ(p->Ms.Mode[0].Led.dwEffect, 0u);
}

TEST_F(ProfileTest, SensorLayout) {
  PROFILE* p = NewRecord();
  p->Ms.Mode[1].bXYSeparate = 1;
  // Switching sensors also clears the X/Y split flag in every mode.
  SetProfileSensor(p, 0x3360);
  EXPECT_EQ(p->Ms.nSensor, 0x3360u);
  // Ten configured levels: the eight the mouse receives are laid out and on,
  // the last two stay off.
  for (const MS_MODE_BLOCK& m : p->Ms.Mode) {
    EXPECT_EQ(m.bXYSeparate, 0u);
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(m.Dpi[j].dwX, 800u + 100 * j);
      EXPECT_EQ(m.Dpi[j].dwY, 800u + 100 * j);
      EXPECT_EQ(m.Dpi[j].bOff, 0u);
    }
    for (int j = 8; j < 10; ++j) EXPECT_EQ(m.Dpi[j].bOff, 1u);
  }
  // Four levels: 4 to 9 off in every mode.
  SetProfileSensor(p, 0x3050);
  for (const MS_MODE_BLOCK& m : p->Ms.Mode) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.Dpi[j].bOff, 0u);
    for (int j = 4; j < 10; ++j) EXPECT_EQ(m.Dpi[j].bOff, 1u);
    // The level colour comes from the sensor's DC table: index 2 is blue.
    EXPECT_EQ(m.Dpi[2].clr, RGB(0, 0, 255));
  }
  // A sensor without configuration changes nothing, its identifier included.
  const std::vector<unsigned char> before = Bytes(p, sizeof *p);
  SetProfileSensor(p, 0x9800);
  EXPECT_EQ(Bytes(p, sizeof *p), before);
  // A null record must be ignored.
  SetProfileSensor(nullptr, 0x3050);
}

TEST_F(ProfileTest, KeyTables) {
  PROFILE* p = NewRecord();
  p->Ms.nMode = 1;
  p->Ms.Mode[1].nKeySet = 3;
  // Mode or set -1 means the record's current one; the offset is 24508 + mode*10340 + set*1848,
  // and -1 means null is expected.
  const struct {
    int mode, set;
    ptrdiff_t offset;  // -1: null
  } cases[] = {
      {-1, -1, 24508 + 10340 + 1848 * 3},
      {0, 0, 24508},
      {2, 4, 24508 + 2 * 10340 + 4 * 1848},
      {-1, 2, 24508 + 10340 + 2 * 1848},
      {1, 5, -1},
      {3, 0, -1},
      {-2, 0, -1},
      {0, -2, -1},
  };
  for (const auto& c : cases) {
    KeyInfo* t = GetKeyTable(p, c.mode, c.set);
    if (c.offset < 0)
      EXPECT_EQ(t, nullptr) << c.mode << "/" << c.set;
    else
      EXPECT_EQ(reinterpret_cast<unsigned char*>(t) - reinterpret_cast<unsigned char*>(p), c.offset)
          << c.mode << "/" << c.set;
  }
  EXPECT_EQ(GetKeyTable(nullptr, 0, 0), nullptr);
  // Current indexes out of range in the record count as 0.
  p->Ms.nMode = 7;
  p->Ms.Mode[0].nKeySet = 99;
  // Mode 7 counts as 0, and that mode's key set 99 counts as 0, giving the first table.
  EXPECT_EQ(GetKeyTable(p, -1, -1), p->Ms.Mode[0].Keys[0]);
}

TEST_F(ProfileTest, RepairTerminatesTextsAndResetsIndexes) {
  PROFILE* p = NewRecord();
  for (auto& c : p->szName) c = u'n';
  for (auto& c : p->szSound) c = u's';
  p->Ms.nMode = 3;
  p->Ms.Mode[2].nKeySet = 5;
  p->Ms.Mode[1].nKeySet = 4;
  // The name is cut to 19 characters and the sound path to 259, mode 3 is out of range, and of the
  // key-set indexes only 5 is out of range.
  RepairProfile(p);
  EXPECT_EQ(U16Str(p->szName).size(), 19u);
  EXPECT_EQ(U16Str(p->szSound).size(), 259u);
  EXPECT_EQ(p->Ms.nMode, 0u);
  EXPECT_EQ(p->Ms.Mode[2].nKeySet, 0u);
  EXPECT_EQ(p->Ms.Mode[1].nKeySet, 4u);
}

TEST_F(ProfileTest, NoSensorConfiguration) {
  // With no sensor configuration, the sensor stays 0, every DPI level stays zero and the rate
  // falls back to MS_RATE_500.
  pSensorCfg = nullptr;
  gVar.Ms.nCurSensor = 0x1234;
  PROFILE* p = NewRecord();
  EXPECT_EQ(p->Ms.nSensor, 0u);
  EXPECT_EQ(p->Ms.Mode[0].dwRate, MS_RATE_500);
  EXPECT_EQ(p->Ms.Mode[2].Dpi[0].dwX, 0u);
}

// The game-mode option word is the gun value of the second mode, and it
// follows the list's current profile.
TEST_F(ProfileTest, GameModeOptionOfTheCurrentProfile) {
  // The option word lives in mode 1's gun field, so raw offset readers and the struct must agree.
  static_assert(PROFILE_GAME_OPTION_OFFSET == offsetof(PROFILE, Ms.Mode[1].dwGun));
  SetCurrentProfileSource(GetCurProfile);  // as the list connects itself at start-up
  // With no current profile, the option reads as -1.
  EXPECT_EQ(GetGameModeOption(), -1);
  PROFILE tmp;
  g_ProList.NewProfile(u"g", &tmp);
  // The option is written to the record that AddProfile returned and SetCur made current, not to
  // tmp.
  PROFILE* p = g_ProList.AddProfile(&tmp);
  g_ProList.SetCur(p);
  SetGameModeOption(1);
  EXPECT_EQ(p->Ms.Mode[1].dwGun, 1u);
  EXPECT_EQ(GetGameModeOption(), 1);
}

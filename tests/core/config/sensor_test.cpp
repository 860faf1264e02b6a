/*
 * Checks the sensor DPI tables and the [SENSOR_n] sections. SensorTableTest resets global state
 * and queries the built-in tables, where each sensor code has an ascending list of DPI steps and
 * lookups convert between a DPI value, its step index and its hardware code. SensorSectionTest
 * writes an [MS] section naming the current sensor, plus sensor sections, and runs
 * LoadMouseConfig. The load fills gVar.Ms.SensorCfg slots, points pSensorCfg at the current
 * sensor's slot and can replace a sensor's built-in steps. Sensor codes in the files are decimal,
 * so 12368 is 0x3050.
 */
#include "core/config/sensor.h"

#include <gtest/gtest.h>

#include "core/config/cfg_fixture.h"
#include "core/app/cfgread.h"
#include "core/config/mscfg.h"
#include "support/globals.h"

namespace {

// The built-in tables as the fresh global state builds them.
class SensorTableTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetGlobalState(); }
};

}  // namespace

TEST_F(SensorTableTest, EveryBuiltInSensorHasItsStepCountAscending) {
  // Step counts per sensor code; the loop also checks that each list strictly ascends.
  const std::pair<DWORD, DWORD> counts[] = {{0x3050, 11}, {0x5050, 10}, {0x9800, 21}, {0x3310, 100}, {0x3212, 16},
                                            {0x3320, 18}, {0x3325, 59}, {0x3330, 19}, {0x3360, 21},  {0x3610, 14},
                                            {0x7350, 8},  {0x3327, 73}, {0x3606, 12}, {0x3389, 170}};
  for (const auto& [sensor, n] : counts) {
    SCOPED_TRACE(sensor);
    const DWORD* list = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(GetSensorDpiList(sensor, &list, &count));
    EXPECT_EQ(count, n);
    EXPECT_EQ(GetSensorDpiCount(sensor), n);
    for (DWORD k = 1; k < count; ++k) EXPECT_LT(list[k - 1], list[k]);
  }
  // Level indexes count from 0, so index 169 is the last of the 170 steps of 0x3389.
  EXPECT_EQ(LevelIndexToDpi(0x3389, 169), 26000u);
  EXPECT_EQ(LevelIndexToDpi(0x3327, 72), 12400u);
  // A value missing from the list gives 0, the same as the first step.
  EXPECT_EQ(DpiToLevelIndex(0x3327, 9500), 0u);  // 9500 is left out
  EXPECT_EQ(LevelIndexToDpi(0x9800, 20), 16400u);
}

TEST_F(SensorTableTest, Lookups) {
  struct Case {
    const char* what;
    DWORD got, want;
  } cases[] = {
      {"DpiToLevelIndex(0x3050,1500)", DpiToLevelIndex(0x3050, 1500), 5},
      {"DpiToHwCode(0x3050,1500)", DpiToHwCode(0x3050, 1500), 5},
      {"DpiToHwCode(0x3606,1200)", DpiToHwCode(0x3606, 1200), 2},
      {"DpiToHwCode(0x3606,400)", DpiToHwCode(0x3606, 400), 0},
      {"DpiToHwCode unknown dpi", DpiToHwCode(0x3050, 1234), 0},
      {"DpiToHwCode unknown sensor", DpiToHwCode(0x1234, 1500), 0},
      {"LevelIndexToDpi(0x7350,7)", LevelIndexToDpi(0x7350, 7), 3200},
      {"LevelIndexToDpi(0x7350,8)", LevelIndexToDpi(0x7350, 8), 0},
      {"DpiToLevelIndex absent", DpiToLevelIndex(0x7350, 500), 0},
      {"GetSensorDpiCount(0)", GetSensorDpiCount(0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(FindSensorDpiTable(0), nullptr);
  const DWORD* list = nullptr;
  // GetSensorDpiList fails with a null list pointer or an unknown sensor, while the count pointer
  // may be null.
  EXPECT_FALSE(GetSensorDpiList(0x3050, nullptr, nullptr));
  EXPECT_FALSE(GetSensorDpiList(0x1111, &list, nullptr));
  EXPECT_TRUE(GetSensorDpiList(0x3050, &list, nullptr));
}

TEST_F(SensorTableTest, DefaultSets) {
  // A default set ends with 0 after its levels. The set of 0x3389 has an eighth value, and 0x3310
  // and 0x7350 have none.
  const DWORD* set = GetSensorDefaultDpiSet(0x3606);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set[0], 800u);
  EXPECT_EQ(set[6], 6000u);
  EXPECT_EQ(set[7], 0u);
  ASSERT_NE(GetSensorDefaultDpiSet(0x3389), nullptr);
  EXPECT_EQ(GetSensorDefaultDpiSet(0x3389)[7], 8000u);
  EXPECT_EQ(GetSensorDefaultDpiSet(0x3310), nullptr);
  EXPECT_EQ(GetSensorDefaultDpiSet(0x7350), nullptr);
}

TEST_F(SensorTableTest, FirmwareSensorNumbers) {
  // GetSenosr maps firmware sensor numbers to codes. 10, 13, 17 and values outside the table give
  // 0.
  const std::pair<int, DWORD> cases[] = {{1, 0x5050},  {2, 0x3050},  {3, 0x9800}, {4, 0x3320}, {5, 0x3330},
                                         {6, 0x3360},  {7, 0x3610},  {8, 0x3212}, {9, 0x3310}, {10, 0},
                                         {11, 0x3325}, {12, 0x7350}, {13, 0},     {14, 0x3327}, {15, 0x3389},
                                         {16, 0x3606}, {17, 0},      {0, 0},      {-1, 0},     {1000, 0}};
  for (const auto& [n, sensor] : cases) EXPECT_EQ(GetSenosr(n), sensor) << n;
}

// Sensor sections read through LoadMouseConfig, as start-up does.
class SensorSectionTest : public CfgTest {
 protected:
  // The default firmware 259 is 0x103.
  void Load(const std::string& ms, const std::string& sections, int msFw = 259) {
    WriteCfg("[MS]\n" + ms + "\n" + sections);
    gVar.Opt.MsFw = msFw;
    LoadMouseConfig();
  }
  ST_SENSOR_CFG& Slot(int i) { return gVar.Ms.SensorCfg[i]; }
};

TEST_F(SensorSectionTest, DefaultsOfAMinimalSection) {
  // A section with only Sensor and one key line gets six levels from the default set, DEFLEVEL -1
  // and default layout values. The single key line raises one warning.
  Load("Sensor=12368", "[SENSOR_1]\nSensor=12368\nK1_1=1,11,0,1\n");
  ASSERT_EQ(pSensorCfg.get(), &Slot(0));
  const ST_SENSOR_CFG& c = Slot(0);
  EXPECT_EQ(c.DM, 6u);
  EXPECT_EQ(c.DEFLEVEL, -1);
  EXPECT_EQ(c.DPI[0], 750u);  // the default set (no DPI key)
  EXPECT_EQ(c.DPI[5], 3000u);
  EXPECT_EQ(c.DC[1], RGB(0, 0, 255));
  EXPECT_EQ(c.DC[6], 0u);
  EXPECT_EQ(c.RATE1, 0x125u);
  EXPECT_EQ(c.RATE4, 0x1000u);
  EXPECT_EQ(c.DR_3, 0x500u);
  EXPECT_EQ(c.MDNUM, 3u);
  EXPECT_EQ(c.KEYY, 35u);
  EXPECT_EQ(c.KEYH, 6u);
  EXPECT_EQ(c.KM, 7u);
  EXPECT_EQ(c.DPIH, 10u);
  EXPECT_EQ(c.MOUSEX, 360u);
  // K1_1 with type 1 and code 11 is stored as 0x01000011.
  EXPECT_EQ(c.Keys[0][0].dwFuncCode, 0x01000011u);
  // Modes without keys copy the first mode's keys.
  EXPECT_EQ(c.Keys[2][0].dwFuncCode, 0x01000011u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Key num to small"}));
  EXPECT_EQ(get_cur_sensor(), 0x3050u);
}

TEST_F(SensorSectionTest, DpiListThatDoesNotMatchDm) {
  Load("Sensor=12368",
       "[SENSOR_1]\nSensor=12368\nDM=6\nDPI=800,1600\nKM=2\nK1_1=1,11,0,1\n"
       "[SENSOR_2]\nSensor=29520\nDM=6\nDPI=800,1600\nKM=2\nK1_1=1,11,0,1\n");
  // Two DPI values for six levels are rejected with a warning, and the default set of 0x3050 is
  // used instead.
  EXPECT_EQ(Slot(0).DPI[0], 750u);  // 0x3050's default set
  // 0x7350 has no default set: the levels stay 0 and each is reported.
  EXPECT_EQ(Slot(1).DPI[0], 0u);
  std::vector<std::string> want = {"DPI != DM.", "DPI != DM."};
  for (int i = 0; i < 6; ++i) want.push_back("Wrong default dpi value: 0");
  EXPECT_EQ(Boxes(), want);
}

TEST_F(SensorSectionTest, LevelsAndColours) {
  // DC holds r,g,b for each level. Nine values fill three levels, and later levels keep their
  // defaults. 1234 is not a step of 0x3050, so it is stored but warned about.
  Load("Sensor=12368",
       "[SENSOR_1]\nSensor=12368\nDM=3\nDPI=500,1000,1234\nDC=1,2,3,4,5,6,7,8,9\nDEFLEVEL=2\nKM=2\nK1_1=1,11,0,1\n"
       "[SENSOR_2]\nSensor=20560\nDM=2\nDC=1,2,3\nDEFLEVEL=2\nKM=2\nK1_1=1,11,0,1\n");
  const ST_SENSOR_CFG& c = Slot(0);
  EXPECT_EQ(c.DPI[2], 1234u);
  EXPECT_EQ(c.DC[0], RGB(1, 2, 3));
  EXPECT_EQ(c.DC[2], RGB(7, 8, 9));
  EXPECT_EQ(c.DC[3], RGB(0, 255, 255));
  EXPECT_EQ(c.DEFLEVEL, 2);
  EXPECT_EQ(Slot(1).DC[0], RGB(255, 0, 0));  // a colour count other than 3 x DM is ignored
  EXPECT_EQ(Slot(1).DEFLEVEL, -1);            // level 2 of two levels does not exist
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Wrong default dpi value: 1234"}));
}

TEST_F(SensorSectionTest, DmAboveTenIsCut) {
  // A DM of 40 is cut to 10.
  Load("Sensor=12368", "[SENSOR_1]\nSensor=12368\nDM=40\nKM=2\nK1_1=1,11,0,1\n");
  EXPECT_EQ(Slot(0).DM, 10u);
}

TEST_F(SensorSectionTest, ModeCountAndKeyCountRules) {
  struct Case {
    const char* keys;
    bool used;
    DWORD modes, keyy, km;
  } cases[] = {
      {"MDNUM=6\nKM=2", true, 2, 35, 1}, {"MDNUM=3\nKM=2", true, 1, 10, 1}, {"MDNUM=4\nKM=2", false, 0, 0, 0},
      {"KM=15", false, 0, 0, 0},         {"KM=44", false, 0, 0, 0},         {"KM=42", true, 3, 35, 21},
      {"KM=0", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    gVar = ST_GVAR{};
    Load("Sensor=12368", std::string("[SENSOR_1]\nSensor=12368\nK1_1=1,11,0,1\n") + c.keys + "\n");
    EXPECT_EQ(Slot(0).Sensor != 0, c.used);
    EXPECT_EQ(pSensorCfg.get() != nullptr, c.used);
    EXPECT_EQ(Slot(0).MDNUM, c.modes);
    EXPECT_EQ(Slot(0).KEYY, c.keyy);
    EXPECT_EQ(Slot(0).KM, c.km);
  }
}

TEST_F(SensorSectionTest, SensorWithoutSectionLeavesNoConfiguration) {
  // 39936 is 0x9C00, which no section describes, so no configuration is current. SENSOR_2 names
  // 4660, which is 0x1234, is refused, and its slot stays empty.
  Load("Sensor=39936", "[SENSOR_1]\nSensor=12368\nKM=2\nK1_1=1,11,0,1\n[SENSOR_2]\nSensor=4660\n");
  EXPECT_EQ(pSensorCfg.get(), nullptr);
  EXPECT_EQ(Slot(1).Sensor, 0u);  // the unknown sensor's slot is not kept
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error, Sensor vaulue of SENSOR_2 section is 0x1234",
                                               "set_cur_sensor:  pSensorCfg=null for 0x9c00"}));
  // set_cur_sensor points pSensorCfg at the slot of a loaded sensor, and code 0 clears it.
  set_cur_sensor(0x3050);
  EXPECT_EQ(pSensorCfg.get(), &Slot(0));
  set_cur_sensor(0);
  EXPECT_EQ(pSensorCfg.get(), nullptr);
}

TEST_F(SensorSectionTest, DpiStepsReplacedBySection) {
  // DPISET replaces the steps of 0x3050 with three values. DPIHW gives hardware codes for only the
  // first two, so 800 maps to 8 and 1600 to 0, and the count mismatch is warned about.
  Load("Sensor=12368\nSnipMenu=1,2,1,2",
       "[SENSOR_1]\nSensor=12368\nDPISET=400,800,1600\nDPIHW=9,8\nDM=3\nDPI=400,800,1600\nKM=2\nK1_1=1,11,0,1\n");
  EXPECT_EQ(GetSensorDpiCount(0x3050), 3u);
  EXPECT_EQ(DpiToHwCode(0x3050, 800), 8u);
  EXPECT_EQ(DpiToHwCode(0x3050, 1600), 0u);
  // No DPILK after a DPISET: the lock codes copy the hardware codes.
  EXPECT_EQ(FindSensorDpiTable(0x3050)->DpiLk[0], 9u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"DPISET Num != DPIHW Num"}));

  // A second load with DPISET but no DPIHW replaces the table again, and each hardware code
  // becomes the step's position.
  Load("Sensor=12368", "[SENSOR_1]\nSensor=12368\nDPISET=400,800\nDM=2\nDPI=400,800\nKM=2\nK1_1=1,11,0,1\n");
  EXPECT_EQ(DpiToHwCode(0x3050, 800), 2u);  // positions from 1
}

TEST_F(SensorSectionTest, KeyLines) {
  // Key lines hold a type, a code, a parameter and a matrix index, all in hex. The combination
  // code 4241 splits into byVk 0x41 and byVk2 0x42, with the parameter 3 as modifiers.
  Load("Sensor=12368\nExKey2=77\nGunValue=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\nShootSpeed=0",
       "[SENSOR_1]\nSensor=12368\nKM=20\n"
       "K1_1=2,4241,3,5\n"        // key combination
       "K2_1=5,99,1234,6\n"       // macro
       "K3_1=8,A4,F00A05,7\n"     // rapid fire keeps its parameter
       "K4_1=8,AD,42,8\n"         // custom key
       "K5_1=9,7,55,9\n"          // hardware function out of range
       "K6_1=B,1,0,A\n"           // extra key 1
       "K7_1=1,11,0\n"            // three numbers: not a key
       "K8_1=1,11,0,1,2\n"        // five numbers: not a key
       "K9_1=8,C0,00000312,1FF\n" // gun 2, scope 1, colour 3; matrix index low byte
       "K10_1=B,9,0,1\n",         // extra key past the table
       0x113);
  const KeyInfo* k = Slot(0).Keys[0];
  EXPECT_EQ(k[0].dwFuncCode, 0x020000A1u);
  EXPECT_EQ(k[0].byVk, 0x41);
  EXPECT_EQ(k[0].byVk2, 0x42);
  EXPECT_EQ(k[0].byModifiers, 3);
  EXPECT_EQ(k[0].dwMatrixInx, 5);
  EXPECT_EQ(k[1].dwFuncCode, 0x05000000u);
  EXPECT_EQ(k[1].dwMacroId, 0x1234u);
  EXPECT_EQ(k[2].dwParameter, 0xF00A05u);
  // The custom key's parameter 0x42 goes to gVar.Ms.SpecialAdParam.
  EXPECT_EQ(gVar.Ms.SpecialAdParam, 0x42);
  // The out-of-range hardware function 7 is kept with its parameter despite the warning.
  EXPECT_EQ(k[4].dwFuncCode, 0x09000007u);
  EXPECT_EQ(k[4].dwParameter, 0x55u);
  EXPECT_EQ(k[5].dwFuncCode, 0x0B000001u);
  // Extra key 1 takes its parameter 77 from ExKey2.
  EXPECT_EQ(k[5].dwParameter, 77u);
  EXPECT_EQ(k[6].dwFuncCode, 0u);
  EXPECT_EQ(k[7].dwFuncCode, 0u);
  // The matrix index 0x1FF keeps only its low byte.
  EXPECT_EQ(k[8].dwMatrixInx, 0xFF);
  // Recoil value from GunValue[2 * 3 + 1], speed 25 for a ShootSpeed below 2.
  EXPECT_EQ(k[8].dwParameter, 25u << 24 | 8u << 16 | 0x12);
  // The extra key past the table gets parameter 0.
  EXPECT_EQ(k[9].dwParameter, 0u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Wrong FUN_HW Index", "Wrong ExKey Index", "UnSet ExKey Value",
                                               "Key num to small"}));
}

TEST_F(SensorSectionTest, GunKeyIndexesOutsideTheTablesGiveZero) {
  gVar.Opt.MsFw = 0x113;
  // ShootSpeed 30 is used as the speed byte. GunColor's six values make two colours, so colour
  // indexes past them warn.
  WriteCfg("[MS]\nSensor=12368\nShootSpeed=30\nGunColor=1,2,3,4,5,6\n"
           "[SENSOR_1]\nSensor=12368\nKM=2\nK1_1=8,C0,0A0F37,1\nK1_2=8,C0,00000B27,1\n");
  LoadMouseConfig();
  const ST_SENSOR_CFG& c = Slot(0);
  // Gun 7, scope 3 and colour 15 fall back to 0; the recoil value 0x0A is kept.
  EXPECT_EQ(c.Keys[0][0].dwParameter, 30u << 24 | 0x0Au << 16);
  EXPECT_EQ(c.Keys[0][0].dwGunColor, RGB(1, 2, 3));
  // Colour index 11 falls back to 0; gun 7 -> 0, scope 2 stays.
  EXPECT_EQ(c.Keys[1][0].dwParameter, 30u << 24 | 10u << 16 | 0x20);
  EXPECT_EQ(c.Keys[1][0].dwGunColor, RGB(1, 2, 3));
  // Each bad index gets its own warning naming the section and the key, in the order gun, scope,
  // colour.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Wrong gun index 7 in SENSOR_1 K1_1", "Wrong scope index 3 in SENSOR_1 K1_1",
                                               "Wrong gun color index 15 in SENSOR_1 K1_1",
                                               "Wrong gun index 7 in SENSOR_1 K1_2",
                                               "Wrong gun color index 11 in SENSOR_1 K1_2"}));
}

TEST_F(SensorSectionTest, Marks) {
  // Mark lines hold x, y, width, height, so Mark1 ends at 15,26. Mark2 has three numbers and stays
  // empty with a warning. Mark4 is missing, so Mark5 is never read.
  Load("Sensor=12368",
       "[SENSOR_1]\nSensor=12368\nKM=2\nK1_1=1,11,0,1\nMark1=10,20,5,6\nMark2=1,2,3\nMark3=7,8,9,10\nMark5=1,1,1,1\n");
  EXPECT_EQ(Slot(0).Mark[0], (RECT{10, 20, 15, 26}));
  EXPECT_EQ(Slot(0).Mark[1], (RECT{}));
  EXPECT_EQ(Slot(0).Mark[2], (RECT{7, 8, 16, 18}));
  EXPECT_EQ(Slot(0).Mark[4], (RECT{}));  // reading stops at the missing Mark4
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Mark value error"}));
}

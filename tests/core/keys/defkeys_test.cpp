/*
 * Covers how the default key tables are built. It checks the macro limits chosen from the
 * configured devices, a mouse table taken from the sensor section or from keycfg.kyg, and the
 * refusal of a key configuration with the wrong size or magic. It also covers the per-row reports
 * of differing matrix indexes and a keyboard Fn and gesture table that loads for KbFw 20 but not
 * for 21.
 */
#include "core/keys/defkeys.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/config/cfg_fixture.h"
#include "core/config/mscfg.h"
#include "core/keys/keycfg.h"

namespace {

class DefKeysTest : public CfgTest {
 protected:
  // A mouse with two modes whose keys differ, and a sensor section for it.
  void LoadMouse(const std::string& extra = "") {
    gVar.Opt.MsFw = 0x103;
    // Each K<key>_<mode> line gives type, hex value, an unused field and matrix index. For
    // example, K2_2=8,A9,0,2 becomes g_defMsKEY[1][1] with code 0x080000A9 and matrix index 2.
    WriteCfg("[MS]\nSensor=12368\n[SENSOR_1]\nSensor=12368\nMDNUM=6\nKM=4\nKEYY=40\nKEYH=5\n"
             "K1_1=1,11,0,1\nK2_1=1,13,0,2\nK1_2=8,A8,0,1\nK2_2=8,A9,0,2\n" + extra);
    LoadMouseConfig();
    ClearBoxes();
  }
  // Writes exactly size bytes, either zero-padded past the record or cut short, so a file's length
  // can be tested apart from its contents.
  void WriteKeyCfg(const ST_KEYCFG& cfg, size_t size) {
    std::ofstream out(KeyCfgPath(), std::ios::binary);
    std::vector<char> bytes(size, 0);
    std::memcpy(bytes.data(), &cfg, std::min(size, sizeof cfg));
    out.write(bytes.data(), bytes.size());
  }
};

}  // namespace

// The six limits are compared in the order of got: minimum delay, maximum bytes, keyboard macros,
// loop, maximum delay, events.
TEST_F(DefKeysTest, MacroLimitsByConfiguredDevices) {
  struct Case {
    int msFw, kbFw;
    int limits[6];
  } cases[] = {
      {0x103, 20, {1, 128, 64, 255, 25627, 32}}, {0x103, 0, {1, 506, 20, 255, 4095, 168}},
      {0, 20, {1, 128, 64, 65535, 65280, 60}},   {0, 0, {1, 128, 0, 65535, 0, 0}},
      {0, 7, {1, 128, 64, 65535, 65280, 60}},  // any non-zero KbFw counts here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.msFw << "/" << c.kbFw);
    gVar.Opt.MsFw = c.msFw;
    gVar.Opt.KbFw = c.kbFw;
    SetMacroLimits();
    const int got[6] = {g_nMacroMinDelay, g_nMacroMaxBytes, g_nMaxKbMacros, g_nMacroMaxLoop, g_nMacroMaxDelay,
                        g_nMacroMaxEvents};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.limits[i]) << i;
  }
}

TEST_F(DefKeysTest, MouseTableFromTheSensorConfiguration) {
  LoadMouse();
  ASSERT_EQ(LoadDefaultKeys(), 1);
  EXPECT_EQ(g_defMsKEY[0][0].dwFuncCode, 0x01000011u);
  EXPECT_EQ(g_defMsKEY[1][1].dwFuncCode, 0x080000A9u);
  EXPECT_EQ(g_defMsKEY[0][0].rcRow, (RECT{45, 40, 224, 65}));
  EXPECT_EQ(g_defMsKEY[2][1].rcRow, (RECT{45, 70, 224, 95}));
  EXPECT_EQ(g_defMsKEY[1][1].dwMatrixInx, 2);
  EXPECT_TRUE(Boxes().empty());
}

// keycfg.kyg supplies only the function code here. The bogus matrix index 99 and rectangle give
// way to the sensor's values.
TEST_F(DefKeysTest, MouseTableFromKeyCfgKeepsTheSensorsRowsAndMatrix) {
  LoadMouse();
  ST_KEYCFG cfg{};
  cfg.dwMagic = KEYCFG_MAGIC;
  cfg.Keys[0][0].dwFuncCode = 0x03000022;
  cfg.Keys[0][0].dwMatrixInx = 99;
  cfg.Keys[0][0].rcRow = {1, 1, 1, 1};
  WriteKeyCfg(cfg, sizeof cfg);
  LoadDefaultKeys();
  EXPECT_EQ(g_defMsKEY[0][0].dwFuncCode, 0x03000022u);
  EXPECT_EQ(g_defMsKEY[0][0].dwMatrixInx, 1);
  EXPECT_EQ(g_defMsKEY[0][0].rcRow, (RECT{45, 40, 224, 65}));
}

// A file one byte short, or one with the wrong magic, falls back to the sensor's 0x01000011. A
// file longer than the record is still accepted.
TEST_F(DefKeysTest, KeyCfgOfWrongSizeOrMagicIsIgnored) {
  LoadMouse();
  ST_KEYCFG cfg{};
  cfg.dwMagic = KEYCFG_MAGIC;
  cfg.Keys[0][0].dwFuncCode = 0x03000022;
  struct Case {
    DWORD magic;
    size_t size;
    DWORD want;
  } cases[] = {
      {KEYCFG_MAGIC, sizeof cfg - 1, 0x01000011},
      {KEYCFG_MAGIC + 1, sizeof cfg, 0x01000011},
      {KEYCFG_MAGIC, 30000, 0x03000022},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Clears the loaded configuration so that a rejected file cannot inherit the previous case's
    // keys.
    std::memset(&g_KeyCfg, 0, sizeof g_KeyCfg);
    cfg.dwMagic = c.magic;
    WriteKeyCfg(cfg, c.size);
    LoadDefaultKeys();
    EXPECT_EQ(g_defMsKEY[0][0].dwFuncCode, c.want);
  }
}

TEST_F(DefKeysTest, DifferingMatrixIndexesAreReportedPerRow) {
  // Keys 3 and 4 each have a different matrix index in mode 1 and mode 2, so each yields one
  // report.
  LoadMouse("K3_1=1,12,0,3\nK3_2=1,12,0,4\nK4_1=1,14,0,5\nK4_2=1,14,0,6\n");
  LoadDefaultKeys();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Matrix index repeat", "Matrix index repeat"}));
}

TEST_F(DefKeysTest, NoSensorConfigurationLeavesTheMouseTableEmpty) {
  gVar.Opt.MsFw = 0x103;
  WriteCfg("[MS]\nSensor=12368\n");
  LoadMouseConfig();
  // Sets a stale value first to show that the table is really zeroed rather than left untouched,
  // and the call still returns 1.
  g_defMsKEY[0][0].dwFuncCode = 1;
  EXPECT_EQ(LoadDefaultKeys(), 1);
  const KeyInfo zero{};
  for (const auto& mode : g_defMsKEY)
    for (const KeyInfo& k : mode) EXPECT_EQ(std::memcmp(&k, &zero, sizeof k), 0);
}

TEST_F(DefKeysTest, KeyboardFnAndGestureOnlyForFamily475) {
  WriteCfg("[KB]\nShowGest=1\n[FN]\nK1=8,A8,0,3\n[GEST]\nK1=2,41,0,5\n");
  gVar.Opt.KbFw = 21;
  gVar.Kb.ShowGest = 1;
  LoadDefaultKeys();
  // With KbFw 21 the Fn index stays 0 and the gesture table stays empty.
  EXPECT_EQ(g_defKEY[0].nFnInx, 0);
  EXPECT_EQ(g_defGestKEY[0].dwFuncCode, 0u);
  gVar.Opt.KbFw = 20;
  LoadDefaultKeys();
  // With KbFw 20, the last field of [FN] K1 becomes nFnInx and [GEST] K1's hex value 41 becomes
  // byVk.
  EXPECT_EQ(g_defKEY[0].nFnInx, 3);
  EXPECT_EQ(g_defGestKEY[0].byVk, 0x41);
}

TEST_F(DefKeysTest, ClearDefKeyTable) {
  g_defKEY[3].dwFuncCode = 5;
  ClearDefKeyTable();
  EXPECT_EQ(g_defKEY[3].dwFuncCode, 0u);
  // Clearing zeroes function codes but sets matrix indexes to -1, checked here up to entry 149.
  EXPECT_EQ(g_defKEY[149].dwMatrixInx, -1);
}

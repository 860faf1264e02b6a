// The demo installation's cfg.ini loads without a message and fills every
// device section.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app/cfgread.h"
#include "core/config/appcfg.h"
#include "core/config/cfg_fixture.h"
#include "core/config/kbcfg.h"
#include "core/config/langskin.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"

namespace {

class DemoCfgTest : public CfgTest {
 protected:
  void SetUp() override {
    CfgTest::SetUp();
    // Copies the demo installation's files from the source tree into the test's program folder and
    // the language file's place.
    std::filesystem::copy_file(MORVAK_SOURCE_DIR "/data/cfg.ini", Cfg());
    std::filesystem::copy_file(MORVAK_SOURCE_DIR "/data/lang.ini", LangIniPath());
    ini::ClearCache();
    // Configuration is loaded first, then the default keys (1 means success), then the skin and
    // language lists.
    ASSERT_TRUE(LoadConfiguration());
    ASSERT_EQ(LoadDefaultKeys(), 1);
    LoadSkinAndLangList();
  }

  // Returns the first keyboard slot among the first KeyNum with this virtual key, or -1 if none
  // has it.
  int SlotOfVk(BYTE vk) {
    for (int i = 0; i < gVar.Kb.KeyNum; ++i)
      if (g_defKEY[i].byVk == vk) return i;
    return -1;
  }
};

}  // namespace

TEST_F(DemoCfgTest, LoadsWithoutMessages) { EXPECT_EQ(Boxes(), std::vector<std::string>{}); }

TEST_F(DemoCfgTest, MouseAndSensors) {
  EXPECT_EQ(gVar.Ms.VID, 0x258A);
  EXPECT_EQ(gVar.Ms.PID, 0x28);
  EXPECT_EQ(gVar.Ms.AutoSw, 1);
  ASSERT_NE(pSensorCfg.get(), nullptr);
  EXPECT_EQ(pSensorCfg->Sensor, 0x3050u);
  EXPECT_EQ(pSensorCfg->KM, 8u);
  EXPECT_EQ(pSensorCfg->MDNUM, 2u) << "a gun mouse's two modes";
  EXPECT_EQ(pSensorCfg->DPI[5], 4000u);
  ASSERT_NE(FindSensorCfg(0x3389), nullptr);
  EXPECT_EQ(FindSensorCfg(0x3389)->DPI[5], 12000u);
  // A sensor change shows other DPI levels and keeps the keys.
  set_cur_sensor(GetSenosr(15));
  BuildDefMsKeyTable();
  EXPECT_EQ(pSensorCfg->Sensor, 0x3389u);
  EXPECT_EQ(g_defMsKEY[1][3].byVk, 'C');
  EXPECT_EQ(g_defMsKEY[1][3].byModifiers, 0x01);
  EXPECT_EQ(g_defMsKEY[2][3].dwFuncCode, 0x01000015u);  // mode 3 copies mode 1
  EXPECT_TRUE(Boxes().empty());
  // The LED table of a type 3 mouse, and the picker colours.
  EXPECT_EQ(gVar.Ms.LedOpt[2].colors, 7u);
  EXPECT_EQ(gVar.Ms.PickColor[6].code, 7u);
}

TEST_F(DemoCfgTest, DefaultMouseKeys) {
  EXPECT_EQ(g_defMsKEY[0][0].dwFuncCode, 0x01000011u);
  EXPECT_EQ(g_defMsKEY[0][5].dwFuncCode, 0x080000AAu);
  EXPECT_EQ(GetKeyFunctionText(g_defMsKEY[1][3]), u"Ctrl + C");
  EXPECT_EQ(g_defMsKEY[0][7].dwMatrixInx, 7);
  EXPECT_EQ(g_defMsKEY[0][1].rcRow, (RECT{45, 66, 224, 91}));
  EXPECT_EQ(g_nMacroMaxEvents, 32);  // mouse and keyboard
}

TEST_F(DemoCfgTest, KeyboardWithEveryKeyOnThePicture) {
  const ST_KB_VAR& kb = gVar.Kb;
  EXPECT_EQ(kb.PID, 0x49);
  EXPECT_EQ(kb.KeyNum, 104);
  EXPECT_EQ(kb.MaxEftKeyIndex, 104);
  EXPECT_EQ(kb.rcKB, (RECT{290, 230, 726, 370}));
  // Key rectangles are relative to the keyboard picture, so they must fit inside its width and
  // height.
  const int w = RectWidth(kb.rcKB), h = RectHeight(kb.rcKB);
  for (int i = 0; i < kb.KeyNum; ++i) {
    const KeyInfo& k = g_defKEY[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(FuncType(k), FUN_TYPE_KEY);
    EXPECT_GE(k.rcRow.left, 0);
    EXPECT_GE(k.rcRow.top, 0);
    EXPECT_LE(k.rcRow.right, w);
    EXPECT_LE(k.rcRow.bottom, h);
    EXPECT_LT(k.rcRow.left, k.rcRow.right);
    EXPECT_LT(k.rcRow.top, k.rcRow.bottom);
    EXPECT_LT(k.dwMatrixInx, 132);
    // A result of -1 shows no other key carries this key's matrix index.
    EXPECT_EQ(FindKeyWithMatrixIndex(k.dwMatrixInx, i), -1);
    // No two keys overlap on the picture.
    for (int j = i + 1; j < kb.KeyNum; ++j) {
      const RECT& a = k.rcRow;
      const RECT& b = g_defKEY[j].rcRow;
      // The strict comparisons let keys share an edge; only a true overlap fails.
      EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) << j;
    }
  }
  EXPECT_EQ(g_defKEY[SlotOfVk(VK_NUMPAD_ENTER)].dwMatrixInx, 130);
  EXPECT_GE(SlotOfVk(VK_FN), 0);
  EXPECT_EQ(VkToMatrixIndex(162), 110);  // left Ctrl, a modifier bit
  EXPECT_EQ(VkToMatrixIndex(165), 114);
  EXPECT_EQ(kb.GaoshouKey[0][0], 'W');
}

TEST_F(DemoCfgTest, FnLayerAndGestures) {
  const KeyInfo& f1 = g_defKEY[1];
  EXPECT_EQ(f1.byVk, 0x70);
  EXPECT_EQ(f1.nFnInx, 0);
  EXPECT_EQ(f1.fnKey.dwFuncCode, 0x03000028u);
  EXPECT_EQ(g_defKEY[0].nFnInx, -1);
  int fnKeys = 0;
  // The whole g_defKEY array is scanned, not just the first KeyNum slots.
  for (const KeyInfo& k : g_defKEY) {
    if (k.nFnInx >= 0) {
      ++fnKeys;
      EXPECT_LT(k.nFnInx, 48);
    }
  }
  EXPECT_EQ(fnKeys, 14);
  EXPECT_EQ(g_defGestKEY[0].dwFuncCode, 0x03000026u);
  // Every gesture has a place of its own that reaches no key.
  const int places[7] = {13, 14, 18, 19, 20, 21, 36};
  // Each of the seven gestures sits at its own matrix place, and no key is reached from any of
  // them.
  for (int g = 0; g < 7; ++g) {
    EXPECT_EQ(g_defGestKEY[g].dwMatrixInx, places[g]) << g;
    EXPECT_EQ(FindKeyReachedFromWord(g_defGestKEY[g].dwMatrixInx), -1) << g;
  }
}

TEST_F(DemoCfgTest, PadLanguagesAndSkins) {
  EXPECT_EQ(gVar.Pad.PID, 0x61);
  EXPECT_EQ(gVar.Pad.ptEft2, (POINT{416, 320}));
  EXPECT_EQ(gVar.Lang.LangNum, 2);
  EXPECT_EQ(gVar.Skins.SkinsNum, 1);
  EXPECT_EQ(GetSkinFolder(), g_szModuleDir + "skins/");
}

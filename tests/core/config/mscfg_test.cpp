/*
 * Checks LoadMouseConfig, which reads [MS] into gVar.Ms with defaults that depend on the firmware
 * code in gVar.Opt.MsFw, and LoadPadConfig, which reads [PAD]. The fixture sets the firmware code
 * before loading and always appends a minimal [SENSOR_1] section, so the sensor part of the load
 * raises no warnings. Because the tested [MS] text comes first, it may end with keys of another
 * section such as [KB]. EndingEntry finds where the LED preset list ends, which is how the presets
 * of different firmware codes are compared.
 */
#include "core/config/mscfg.h"

#include <gtest/gtest.h>

#include "core/config/cfg_fixture.h"

namespace {

class MouseCfgTest : public CfgTest {
 protected:
  // [MS] with a valid sensor section, so only the tested keys give messages.
  void Load(int msFw, const std::string& ms) {
    gVar = ST_GVAR{};
    gVar.Opt.MsFw = msFw;
    WriteCfg("[MS]\n" + ms + "\n[SENSOR_1]\nSensor=12368\nKM=2\nK1_1=1,11,0,1\n");
    ClearBoxes();
    LoadMouseConfig();
  }
  const ST_MS_LED_OPT& Led(int i) { return gVar.Ms.LedOpt[i]; }
  // Index of the first entry whose switches and colour count are all 0.
  int EndingEntry() {
    for (int i = 0; i < MS_LED_OPT_COUNT; ++i) {
      const ST_MS_LED_OPT& e = Led(i);
      // colors is a count, so an entry can hold colour values and still end the list when its
      // count and switches are 0.
      if (!e.speed && !e.brightness && !e.direction && !e.option && !e.colors) return i;
    }
    return -1;
  }
};

}  // namespace

TEST_F(MouseCfgTest, ProductIdDefaultsByFirmwareType) {
  // Firmware 0x21 and 0x12 give different default PIDs. PID and VID are read as decimal: 70000
  // keeps its low 16 bits, and 4660 is 0x1234.
  Load(0x21, "");
  EXPECT_EQ(gVar.Ms.PID, 0x1007);
  EXPECT_EQ(gVar.Ms.VID, 0x258A);
  Load(0x12, "");
  EXPECT_EQ(gVar.Ms.PID, 0x28);
  Load(0x12, "PID=70000\nVID=4660");
  EXPECT_EQ(gVar.Ms.PID, 70000 & 0xFFFF);
  EXPECT_EQ(gVar.Ms.VID, 0x1234);
}

TEST_F(MouseCfgTest, DefaultsOfAnEmptySection) {
  Load(0x103, "");
  const ST_MS_VAR& ms = gVar.Ms;
  EXPECT_EQ(ms.LedInd, 1);
  EXPECT_EQ(ms.LedOffVal, 3);
  EXPECT_EQ(ms.HandOft, 51);
  // ShowEx defaults to 0x10101.
  EXPECT_EQ(ms.ShowEx, 0x10101);
  EXPECT_EQ(ms.KbIC, 1141);
  EXPECT_EQ(ms.clrChijiBkg, RGB(4, 106, 157));
  EXPECT_EQ(ms.clrDpiMark, RGB(255, 0, 0));
  EXPECT_EQ(ms.RGBIndex[0], 0);
  EXPECT_EQ(ms.RGBIndex[2], 2);
  EXPECT_EQ(ms.ShowLED[0], 1);
  EXPECT_EQ(ms.ShowLED[1], 0);
  EXPECT_EQ(ms.clrEffectTail[0], 0u);  // read only with ShowEffect
  EXPECT_EQ(ms.GunValue[0], 0);        // no gun firmware
  // With no Sensor key in [MS], the current sensor is 0x3050, the sensor of the fixture's section.
  EXPECT_EQ(ms.nCurSensor, 0x3050u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MouseCfgTest, LedPresetsByFirmware) {
  struct Case {
    int msFw;
    const char* keys;
    int ending;
    COLORREF second;  // colour 1 of entry 0
  } cases[] = {
      {0x12, "ShowReaction=1", 10, RGB(0, 0, 255)},  {0x12, "ShowReaction=0", 9, RGB(0, 0, 255)},
      {0x213, "ShowReaction=2", 10, RGB(0, 0, 255)}, {0x13, "", 10, RGB(0, 0, 255)},
      {0x301, "", 4, RGB(0, 255, 0)},                {0x101, "", 3, RGB(0, 255, 0)},
      {0x112, "ShowReaction=1", 3, RGB(0, 255, 0)},  // type 2 above 255 takes the last case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msFw);
    Load(c.msFw, c.keys);
    EXPECT_EQ(EndingEntry(), c.ending);
    EXPECT_EQ(Led(0).defColors[1], c.second);
    EXPECT_EQ(Led(c.ending).defColors[0], RGB(255, 0, 0));  // the ending entry has colours too
  }
  // Entry 9, the last preset for 0x213, is an option entry with seven colours under ShowReaction=2
  // and a speed entry under ShowReaction=1.
  Load(0x213, "ShowReaction=2");
  EXPECT_EQ(Led(9).option, 1u);
  EXPECT_EQ(Led(9).colors, 7u);
  Load(0x213, "ShowReaction=1");
  EXPECT_EQ(Led(9).option, 0u);
  EXPECT_EQ(Led(9).speed, 1u);
}

TEST_F(MouseCfgTest, LedOptOverrides) {
  // LedOpt3 fills entry 2. With five numbers only the switches and the colour count change.
  Load(0x13, "LedOpt3=1,1,0,0,2");
  EXPECT_EQ(Led(2).brightness, 1u);
  EXPECT_EQ(Led(2).colors, 2u);
  EXPECT_EQ(Led(2).defColors[0], RGB(255, 0, 0));  // colours untouched
  // The numbers after the first five are read as RGB triples. The two numbers left over from ten
  // make a partial colour with blue 0, and the colours after it are cleared.
  Load(0x13, "LedOpt3=1,1,0,0,2,10,20,30,40,50");
  EXPECT_EQ(Led(2).defColors[0], RGB(10, 20, 30));
  EXPECT_EQ(Led(2).defColors[1], RGB(40, 50, 0));
  for (int k = 2; k < 8; ++k) EXPECT_EQ(Led(2).defColors[k], 0u);
  // A colour count of 200 is cut to 8.
  Load(0x13, "LedOpt15=1,0,0,0,200");
  EXPECT_EQ(Led(14).colors, 8u);  // no more swatches than colours
}

TEST_F(MouseCfgTest, PickColors) {
  Load(0x13, "");
  // Seven built-in pick colours, with codes counting from 1.
  EXPECT_EQ(gVar.Ms.PickColor[0].clr, RGB(255, 0, 0));
  EXPECT_EQ(gVar.Ms.PickColor[6].clr, RGB(255, 255, 255));
  EXPECT_EQ(gVar.Ms.PickColor[6].code, 7u);
  EXPECT_EQ(gVar.Ms.PickColor[7].clr, 0u);
  // Groups are r,g,b,code. The black group 0,0,0,4 ends the list, so the group after it is not
  // read.
  Load(0x13, "PickColor=1,2,3,9,0,0,0,4,7,7,7,5");
  EXPECT_EQ(gVar.Ms.PickColor[0].clr, RGB(1, 2, 3));
  EXPECT_EQ(gVar.Ms.PickColor[0].code, 9u);
  EXPECT_EQ(gVar.Ms.PickColor[1].clr, 0u);  // the black group ended the list
}

TEST_F(MouseCfgTest, ShowLedValues) {
  // 513 is 0x201: the low byte gives 1 and the next byte gives 2.
  Load(0x13, "ShowLED=513");
  EXPECT_EQ(gVar.Ms.ShowLED[0], 1);
  EXPECT_EQ(gVar.Ms.ShowLED[1], 2);
}

TEST_F(MouseCfgTest, KeySwitchKeyboardIdentifiers) {
  // All-zero KeySwVk codes raise no warning about an empty keyboard PID. Once codes are set, a
  // [KB] PID of 0 is reported. KeySwVk is read as hex and the [KB] VID as decimal.
  Load(0x13, "KeySwVk=0,0,0\n[KB]\nPID=0");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(gVar.Kb.VID, 0);
  Load(0x13, "KeySwVk=70,71,72\nKeySwVkMatrix=1,2,3\n[KB]\nVID=1234\n");
  EXPECT_EQ(gVar.Ms.KeySwVk[0], 0x70);
  EXPECT_EQ(gVar.Ms.KeySwVkMatrix[2], 3);
  EXPECT_EQ(gVar.Kb.VID, 1234);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"KB PID is Null"}));
}

TEST_F(MouseCfgTest, RgbIndexTakesOnlyAnArrangementOfTheThreeComponents) {
  struct Case {
    const char* value;
    BYTE want[3];
    bool warned;
  } cases[] = {
      {"2,0,1", {2, 0, 1}, false}, {"1,0", {0, 1, 2}, false}, {"0,1,3", {0, 1, 2}, true},
      {"0,0,1", {0, 1, 2}, true},  {"FF,1,2", {0, 1, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Load(0x13, std::string("RGBIndex=") + c.value);
    EXPECT_EQ(gVar.Ms.RGBIndex[0], c.want[0]);
    EXPECT_EQ(gVar.Ms.RGBIndex[1], c.want[1]);
    EXPECT_EQ(gVar.Ms.RGBIndex[2], c.want[2]);
    EXPECT_EQ(Boxes().size(), c.warned ? 1u : 0u);
  }
}

TEST_F(MouseCfgTest, GunTables) {
  // Firmware 0x113 loads the gun tables: 21 recoil values and seven colours by default.
  Load(0x113, "");
  EXPECT_EQ(gVar.Ms.GunValue[0], 13);
  EXPECT_EQ(gVar.Ms.GunValue[20], 8);
  EXPECT_EQ(gVar.Ms.GunColor[6], RGB(255, 255, 255));
  EXPECT_EQ(gVar.Ms.GunColor[7], 0u);
  // Twenty values instead of 21 are stored with a warning and the last slot cleared. A single
  // GunColor triple clears the other colours.
  Load(0x113, "GunValue=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\nGunColor=9,9,9");
  EXPECT_EQ(gVar.Ms.GunValue[19], 20);
  EXPECT_EQ(gVar.Ms.GunValue[20], 0);
  EXPECT_EQ(gVar.Ms.GunColor[0], RGB(9, 9, 9));
  EXPECT_EQ(gVar.Ms.GunColor[1], 0u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"GunValue number!=21"}));
}

TEST_F(MouseCfgTest, ListsAndDependentDefaults) {
  // ShowEffect=1 loads the effect tail colours. LedParam and ShowUsbRateForPUBG are read as hex.
  // SnipMenu's second value 20 is cut to 15 with a warning.
  Load(0x113, "ShowEffect=1\nLedParam=A,1F\nSnipMenu=1,20,3\nDpiSW=1,2,3\nShowUsbRateForPUBG=125,1000");
  EXPECT_EQ(gVar.Ms.clrEffectTail[6], RGB(250, 198, 3));
  EXPECT_EQ(gVar.Ms.LedParam[1], 0x1F);
  EXPECT_EQ(gVar.Ms.LedParam2[0], 0xA);  // a copy of LedParam
  EXPECT_EQ(gVar.Ms.DpiSW2[2], 3);       // a copy of DpiSW
  EXPECT_EQ(gVar.Ms.SnipMenu[1], 15);    // the menu holds 15 entries
  EXPECT_EQ(gVar.Ms.ShowUsbRateForPUBG[1], 0x1000);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Dpi lock menus > 15"}));
  Load(0x13, "DpiSW=1,2,3");
  EXPECT_EQ(gVar.Ms.DpiSW[0], 0);  // single-byte firmware: not read
}

TEST_F(MouseCfgTest, PadSection) {
  gVar = ST_GVAR{};
  // A PID of 65538 keeps its low 16 bits, 2. Keys that are not given take their defaults.
  WriteCfg("[PAD]\nVID=1\nPID=65538\nptEft2=5,6\nLedParam=10,20\n");
  LoadPadConfig();
  EXPECT_EQ(gVar.Pad.VID, 1);
  EXPECT_EQ(gVar.Pad.PID, 2);
  EXPECT_EQ(gVar.Pad.ptPadDlg, (POINT{360, 100}));
  EXPECT_EQ(gVar.Pad.ptEft1, (POINT{23, 47}));
  EXPECT_EQ(gVar.Pad.ptEft2, (POINT{5, 6}));
  EXPECT_EQ(gVar.Pad.EftGridW, 16);
  EXPECT_EQ(gVar.Pad.LedParam[1], 0x20);
}

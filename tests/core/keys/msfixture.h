// A mouse for the key-assignment rules: eight keys (left, right, middle,
// forward, back, DPI cycle, DPI up, DPI down) at matrix positions 1 to 8 in
// every mode, sensor 0x3050, the English texts, empty stores and one profile
// whose fifteen key tables hold the defaults.
#pragma once
#include <memory>

#include "core/app/gvar.h"
#include "core/config/sensor.h"
#include "core/keys/defkeys.h"
#include "core/store/profile.h"
#include "core/store/store_fixture.h"
#include "core/text/texttable.h"

class MouseKeysTest : public StoreTest {
 protected:
  static constexpr int kKeys = 8;

  void SetUp() override {
    StoreTest::SetUp();
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
    gVar.Opt.MsFw = 0x103;
    gVar.Ms.ShowPUBGMenu = 1;
    gVar.Ms.ShowEx = 0x10101;
    ST_SENSOR_CFG& c = gVar.Ms.SensorCfg[0];
    c = ST_SENSOR_CFG{};
    c.Sensor = 0x3050;
    c.DM = 6;
    c.KM = kKeys;
    c.MDNUM = 3;
    pSensorCfg = &c;
    set_cur_sensor(0x3050);
    static const DWORD codes[kKeys] = {0x01000011, 0x01000013, 0x01000012, 0x01000014,
                                       0x01000015, 0x080000AA, 0x080000A8, 0x080000A9};
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int k = 0; k < kKeys; ++k) {
        g_defMsKEY[m][k].dwFuncCode = codes[k];
        g_defMsKEY[m][k].dwMatrixInx = k + 1;
        g_defMsKEY[m][k].rcRow = RECT{40, 60 + 30 * k, 140, 85 + 30 * k};
      }
    profile = std::make_unique<PROFILE>();
    profile->dwMagic = PROFILE_MAGIC;
    profile->dwId = 7;
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int s = 0; s < MS_KEYSET_COUNT; ++s)
        for (int k = 0; k < MS_KEY_COUNT; ++k) profile->Ms.Mode[m].Keys[s][k] = g_defMsKEY[m][k];
  }
  void TearDown() override {
    profile.reset();
    StoreTest::TearDown();
  }

  KeyInfo* Table(int mode, int set) { return profile->Ms.Mode[mode].Keys[set]; }

  // A macro (or recoil macro) in its store.
  void StoreMacro(DWORD id, bool bullet = false) {
    ST_MACRO m = MakeMacro(bullet ? u"recoil" : u"macro", id, {MakeMacroEvent('A', 1, 10)});
    if (bullet)
      AddBullet(&m);
    else
      AddMacro(&m);
  }

  std::unique_ptr<PROFILE> profile;
};

inline KeyInfo Code(DWORD code) {
  KeyInfo k{};
  k.dwFuncCode = code;
  return k;
}

// The mouse family's encodings, without a device: key codes, macro and
// recoil-macro blocks, the key matrix with its buffer numbers, the general
// data and the lighting layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/macroset.h"
#include "core/device/mouse/dev7163.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "core/store/profile.h"
#include "support/applyconfig.h"
#include "support/globals.h"
#include "support/recordingbox.h"

namespace {

using Bytes = std::vector<BYTE>;

KeyInfo Key(DWORD type, DWORD value) {
  KeyInfo k{};
  k.dwFuncCode = MakeFuncCode(type, value);
  return k;
}

ST_MACRO Macro(DWORD id, std::initializer_list<MACRO_EVENT> events, WORD loops = 1, int repeat = 0) {
  ST_MACRO m{};
  m.dwMagic = MACRO_MAGIC;
  m.dwId = id;
  m.LoopCount = loops;
  m.nRepeatMode = repeat;
  int i = 0;
  for (const MACRO_EVENT& e : events) m.Events[i++] = e;
  return m;
}

class Ms7163EncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    ST_SENSOR_CFG& c = gVar.Ms.SensorCfg[0];
    c = ST_SENSOR_CFG{};
    c.Sensor = 0x3050;
    c.DM = 6;
    c.DEFLEVEL = 1;
    c.MDNUM = 3;
    c.KM = 20;
    set_cur_sensor(0x3050);
    cfg.Load();
    cfg.ms.RGBIndex[1] = 1;
    cfg.ms.RGBIndex[2] = 2;
    cfg.ms.LedOffVal = 3;
    // Key j of the default table sits at matrix position j.
    for (int j = 0; j < MS_KEY_COUNT; ++j) cfg.defMsKeys[0][j].dwMatrixInx = j < 20 ? j + 1 : 0;
    SetMessageBoxImpl(&boxes);
  }
  void TearDown() override { testsupport::ResetGlobalState(); }

  // Twenty keys without function, each at its own matrix position.
  std::vector<KeyInfo> KeySet() {
    std::vector<KeyInfo> keys(MS_KEY_COUNT);
    for (int j = 0; j < MS_KEY_COUNT; ++j) keys[j].dwMatrixInx = j < 20 ? j + 1 : 0;
    return keys;
  }

  static DWORD Code(const BYTE* matrix, int i) {
    return DWORD(matrix[i * 4]) | DWORD(matrix[i * 4 + 1]) << 8 | DWORD(matrix[i * 4 + 2]) << 16 |
           DWORD(matrix[i * 4 + 3]) << 24;
  }

  Bytes Encode(const ST_MACRO& m, bool bullet = false) {
    BYTE block[MS_MACRO_DATA];
    const int n = bullet ? dev.StMacro_To_HdMacro_Bullet(&m, block) : dev.StMacro_To_HdMacro(&m, block);
    return Bytes(block, block + n);
  }

  // The program's context as it stands (sensor, DPI levels), with the test's
  // firmware code, configuration and macro copies.
  APPLY_CONTEXT Ctx() {
    APPLY_CONTEXT ctx = CurrentApplyContext();
    ctx.macros = &macros;
    ctx.msFw = msFw;
    return cfg.Use(ctx);
  }

  testsupport::TestApplyConfig cfg;
  int msFw = 0x12;  // [OPT] MsFw
  CDev7163 dev;
  CMacroSet macros;
  CRecordingMessageBox boxes;
};

TEST_F(Ms7163EncTest, KeyCodes) {
  KeyInfo ctrlA = Key(FUN_TYPE_KEY, FUN_KEY_VALUE);
  ctrlA.byVk = 'A';
  ctrlA.byModifiers = KEYMOD_LCTRL;
  KeyInfo combo = Key(FUN_TYPE_KEY, FUN_KEY_VALUE);
  combo.byVk = 'A';
  combo.byVk2 = 'B';
  combo.byModifiers = KEYMOD_LSHIFT | KEYMOD_RALT;
  KeyInfo custom = Key(FUN_TYPE_SPECIAL, FUN_CUSTOM_KEY);
  custom.dwParameter = 0xCAFE0123;
  KeyInfo hw = Key(FUN_TYPE_HARDWARE, 2);
  hw.dwParameter = 0x00ABCDEF;
  KeyInfo exkey = Key(FUN_TYPE_EXKEY, 1);
  exkey.dwParameter = 0x4455;
  KeyInfo snipe = Key(FUN_TYPE_SPECIAL, FUN_SNIPE);
  snipe.dwParameter = 5;  // 0x3050's fifth value, 1500, has lock code 5
  KeyInfo snipeOut = snipe;
  snipeOut.dwParameter = 12;

  struct Case {
    const char* name;
    KeyInfo key;
    DWORD code;
  };
  const Case cases[] = {
      {"right button", Key(FUN_TYPE_MOUSE, FUN_MS_RIGHT), 0x00000211},
      {"left button", Key(FUN_TYPE_MOUSE, FUN_MS_LEFT), 0x111},
      {"forward", Key(FUN_TYPE_MOUSE, FUN_MS_FORWARD), 0x1011},
      {"double click", Key(FUN_TYPE_MOUSE, FUN_MS_DCLICK), 0x2320131},
      {"wheel down", Key(FUN_TYPE_MOUSE, FUN_MS_WHEEL_DOWN), 0xFF12},
      {"mouse other", Key(FUN_TYPE_MOUSE, 0x1A), HW_CODE_NONE},
      {"Ctrl+A", ctrlA, 0x00040121},
      {"Shift+RAlt+A+B", combo, 0x05044221},
      {"play", Key(FUN_TYPE_MEDIA, FUN_MEDIA_PLAY), 0x822},
      {"favourites", Key(FUN_TYPE_APP, FUN_APP_FAVORITES), 0x40000022},
      {"media other", Key(FUN_TYPE_MEDIA, 0x29), HW_CODE_NONE},
      {"key off", Key(FUN_TYPE_SPECIAL, FUN_KEY_OFF), 0x150},
      {"DPI cycle", Key(FUN_TYPE_SPECIAL, FUN_DPI_LOOP), 0x41},
      {"mode switch", Key(FUN_TYPE_SPECIAL, FUN_MODE_SWITCH), 0x650},
      {"key sniper", Key(FUN_TYPE_SPECIAL, FUN_KEY_SNIPE), 0x950},
      {"game key", Key(FUN_TYPE_SPECIAL, FUN_GAME_KEY), 0x850},
      {"custom", custom, 0xCAFE0123},
      {"sniper DPI", snipe, 0x0542},
      {"sniper DPI past the list", snipeOut, HW_CODE_NONE},
      {"special other", Key(FUN_TYPE_SPECIAL, 0xA3), HW_CODE_NONE},
      {"hardware", hw, 0x00ABCDEF},
      {"extra key", exkey, 0x4455},
      {"menu entry", Key(FUN_TYPE_MENU, 0xA8), HW_CODE_NONE},
      {"macro not in the store", Key(FUN_TYPE_MACRO, 0), HW_CODE_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(dev.keyinfo_to_hardware_code(&c.key), c.code) << c.name;
  EXPECT_EQ(dev.keyinfo_to_hardware_code(nullptr), HW_CODE_NONE);
}

TEST_F(Ms7163EncTest, RapidFireCodes) {
  struct Case {
    DWORD key;
    DWORD code;  // count 3, speed 0x20
  };
  const Case cases[] = {
      {91, 0x03200833},  {92, 0x03208033},  {160, 0x03200233}, {161, 0x03202033}, {162, 0x03200133},
      {163, 0x03201033}, {164, 0x03200433}, {165, 0x03204033}, {240, 0x03200131}, {241, 0x03200231},
      {242, 0x03200431}, {243, 0x03201031}, {244, 0x03200831}, {'A', 0x03200432}, {0x70, 0x03203A32},  // F1
  };
  for (const Case& c : cases) {
    KeyInfo k = Key(FUN_TYPE_SPECIAL, FUN_FIRE);
    k.dwParameter = c.key << 16 | 0x20 << 8 | 3;
    EXPECT_EQ(dev.keyinfo_to_hardware_code(&k), c.code) << c.key;
  }
}

TEST_F(Ms7163EncTest, MacroKeysCarryLoopsAndRepeatMode) {
  macros.m_macros = {Macro(0x11, {}, 5, 0), Macro(0x12, {}, 0, 1), Macro(0x13, {}, 0x1FF, 2), Macro(0x14, {}, 1, 7)};
  macros.m_bullets = {Macro(0x21, {}, 2, 1)};
  const struct {
    DWORD type, id, code;
  } cases[] = {
      {FUN_TYPE_MACRO, 0x11, 0x05010070},  {FUN_TYPE_MACRO, 0x12, 0x01020070}, {FUN_TYPE_MACRO, 0x13, 0xFF040070},
      {FUN_TYPE_MACRO, 0x14, 0x01000070},  {FUN_TYPE_BULLET, 0x21, 0x02020060},
      {FUN_TYPE_BULLET, 0x11, HW_CODE_NONE},  // a macro is no recoil macro
  };
  for (const auto& c : cases) {
    KeyInfo k = Key(c.type, 0);
    k.dwMacroId = c.id;
    EXPECT_EQ(dev.KeyCode(&k, Ctx()), c.code) << std::hex << c.id;
  }
}

TEST_F(Ms7163EncTest, MacroDelaysAreTwelveBitsAndNeverWrap) {
  const ST_MACRO m = Macro(1, {MakeMacroEvent('A', 1, 0), MakeMacroEvent('A', 0, 300), MakeMacroEvent('B', 1, 5000)});
  // 'A' and 'B' are HID usages 4 and 5; a release sets bit 7.
  EXPECT_EQ(Encode(m), (Bytes{0x00, 0x03,                 //
                              0x50, 0x01, 0x04,           // 0 ms: the time byte is never 0
                              0xD1, 0x2C, 0x04,           // 300 ms = 0x12C, released
                              0x5F, 0xFF, 0x05}));        // 5000 ms sent as 4095 ms
}

TEST_F(Ms7163EncTest, MacroEventKinds) {
  const ST_MACRO m = Macro(1, {
                                  MakeMacroEvent(160, 1, 10),             // right Shift -> modifier 2
                                  MakeMacroEvent(17, 0, 10),              // Ctrl released -> modifier 1
                                  MakeMacroEvent(92, 1, 10),              // Windows -> modifier 8
                                  MakeMacroEvent(243, 1, 10),             // forward -> button 8
                                  MakeMacroEvent(244, 0, 10),             // back released -> button 0x10
                                  MakeMacroEvent(245 | 3 << 8, 0, 10),    // wheel +3, never released
                                  MakeMacroEvent(246 | 2 << 8, 0, 10),    // wheel -2
                                  MakeMacroEvent(247 | 5 << 8, 1, 10),    // second axis -5
                                  MakeMacroEvent(250 | 7 << 8, 1, 10),    // first axis +7
                                  MakeMacroEvent(0xFF, 1, 256),           // no usage: written with 0
                                  MakeMacroEvent(0 | 3 << 8, 1, 0),       // key and delay 0: the end
                                  MakeMacroEvent('A', 1, 10),
                              });
  EXPECT_EQ(Encode(m), (Bytes{0x00, 0x0A,                   //
                              0x60, 0x0A, 0x02, 0xE0, 0x0A, 0x01, 0x60, 0x0A, 0x08,  //
                              0x10, 0x0A, 0x08, 0x90, 0x0A, 0x10,                    //
                              0x40, 0x0A, 0x03, 0x40, 0x0A, 0xFE,                    //
                              0x30, 0x0A, 0xFB, 0x20, 0x0A, 0x07,                    //
                              0x51, 0x01, 0x00}));
}

TEST_F(Ms7163EncTest, LongMacroIsCutToWhatFits) {
  ST_MACRO m = Macro(1, {});
  for (int i = 0; i < 170; ++i) m.Events[i] = MakeMacroEvent('A', i & 1, 20);
  // The 168th event presses A: the cut ends before it, with nothing held.
  const Bytes b = Encode(m);
  ASSERT_EQ(b.size(), 2 + 167 * 3u);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 167);
  BYTE block[MS_MACRO_DATA];
  EXPECT_EQ(dev.StMacro_To_HdMacro(nullptr, block), 0);
  EXPECT_EQ(dev.StMacro_To_HdMacro(&m, nullptr), 0);
  EXPECT_EQ(Encode(Macro(1, {})), (Bytes{0, 0}));
}

TEST_F(Ms7163EncTest, RecoilMacroForms) {
  struct Case {
    const char* name;
    std::vector<MACRO_EVENT> events;
    Bytes bytes;
  };
  const Case cases[] = {
      {"button held 30 ms, released after 50", {MakeMacroEvent(240, 30, 50)},
       {0, 2, 0x10, 30, 0x01, 0x90, 50, 0x01}},
      {"move x 5, y -3", {MakeMacroEvent(252, 0xFD05, 20)}, {0, 2, 0x20, 0, 0x05, 0x30, 20, 0xFD}},
      {"move y only, 300 ms", {MakeMacroEvent(252, 0x0400, 300)}, {0, 1, 0x31, 0x2C, 0x04}},
      {"pure pause", {MakeMacroEvent(252, 0, 40)}, {0, 1, 0x20, 40, 0x00}},
      {"nothing at all", {MakeMacroEvent(252, 0, 0)}, {0, 0}},
      {"wheel", {MakeMacroEvent(245, 2, 15), MakeMacroEvent(246, 0, 15)}, {0, 1, 0x40, 15, 0x02}},
      {"key with an amount", {MakeMacroEvent('A' | 1 << 8, 0, 700)}, {0, 1, 0xD2, 0xBC, 0x04}},
      {"key state 0: an 8-bit time", {MakeMacroEvent('A', 0, 300)}, {0, 1, 0x50, 0xFF, 0x04}},
      {"last time byte 0 becomes 1", {MakeMacroEvent(252, 0x0001, 256)}, {0, 1, 0x21, 0x01, 0x01}},
      {"no usage: skipped", {MakeMacroEvent(0xFF, 1, 10), MakeMacroEvent(252, 1, 10)}, {0, 1, 0x20, 10, 1}},
      {"fire key 0: its clicks are skipped, the steps after them stay",
       {MakeMacroEvent(0, 30, 50), MakeMacroEvent(252, 0x0002, 20)}, {0, 1, 0x20, 20, 0x02}},
      {"an amount over key 0 without delay ends the list",
       {MakeMacroEvent(0 | 1 << 8, 1, 0), MakeMacroEvent(252, 0x0002, 20)}, {0, 0}},
  };
  for (const Case& c : cases) {
    ST_MACRO m = Macro(1, {});
    for (size_t i = 0; i < c.events.size(); ++i) m.Events[i] = c.events[i];
    EXPECT_EQ(Encode(m, true), c.bytes) << c.name;
  }

  // Two-event forms need six free bytes: 84 pairs fill 506 bytes exactly.
  ST_MACRO full = Macro(1, {});
  for (int i = 0; i < 170; ++i) full.Events[i] = MakeMacroEvent(240, 10, 10);
  const Bytes b = Encode(full, true);
  EXPECT_EQ(b.size(), 2u + 3 * 168);
  EXPECT_EQ(b[1], 168);
}

TEST_F(Ms7163EncTest, MatrixPositionsAndRunningNumbers) {
  macros.m_bullets = {Macro(0x21, {MakeMacroEvent(240, 10, 10)}), Macro(0x22, {MakeMacroEvent(240, 10, 10)})};
  std::vector<KeyInfo> keys = KeySet();
  keys[0] = Key(FUN_TYPE_MOUSE, FUN_MS_LEFT);
  keys[3] = Key(FUN_TYPE_BULLET, 0);
  keys[3].dwMacroId = 0x21;
  keys[7] = Key(FUN_TYPE_SPECIAL, FUN_GAME_GUN);
  keys[7].dwParameter = 0x19280012;
  keys[9] = Key(FUN_TYPE_BULLET, 0);
  keys[9].dwMacroId = 0x22;
  keys[20] = Key(FUN_TYPE_MOUSE, FUN_MS_RIGHT);  // the 21st record is no matrix key
  for (int j = 0; j < 20; ++j) keys[j].dwMatrixInx = j + 1;
  // Key 1 lands where the default table puts it.
  cfg.defMsKeys[0][1].dwMatrixInx = 12;
  keys[1] = Key(FUN_TYPE_MOUSE, FUN_MS_MIDDLE);

  BYTE matrix[MS_MATRIX_LEN];
  dev.KeysToMatrix(keys.data(), matrix, Ctx());
  EXPECT_EQ(Code(matrix, 0), 0x111u);
  EXPECT_EQ(Code(matrix, 11), 0x411u);
  EXPECT_EQ(Code(matrix, 1), MS_KEY_NONE);
  EXPECT_EQ(Code(matrix, 3) & 0xFF, 0x61u);
  EXPECT_EQ(Code(matrix, 7) & 0xFF, 0x62u);
  EXPECT_EQ(Code(matrix, 9) & 0xFF, 0x63u);
  EXPECT_EQ(Code(matrix, 19), MS_KEY_NONE);
  EXPECT_TRUE(boxes.Texts().empty());

  // A key without a code is reported and left without function; one whose
  // macro is missing is left without function for the apply to name.
  keys[5] = Key(FUN_TYPE_SPECIAL, 0xEE);
  keys[6] = Key(FUN_TYPE_MACRO, 0);
  keys[6].dwMacroId = 0x99;
  dev.KeysToMatrix(keys.data(), matrix, Ctx());
  EXPECT_EQ(Code(matrix, 5), MS_KEY_NONE);
  EXPECT_EQ(Code(matrix, 6), MS_KEY_NONE);
  ASSERT_EQ(boxes.Entries().size(), 1u);
  EXPECT_EQ(boxes.Entries()[0].text.rfind("Invalid key 5: FunID=0x80000ee, MacroID=0x0, Name=", 0), 0u)
      << boxes.Entries()[0].text;
  EXPECT_EQ(boxes.Entries()[0].caption, "");
}

TEST_F(Ms7163EncTest, HdDataNumbersEachMacroOnceAcrossTheApply) {
  macros.m_macros = {Macro(0x11, {MakeMacroEvent('A', 1, 5)}), Macro(0x12, {MakeMacroEvent('B', 1, 5)})};
  macros.m_bullets = {Macro(0x21, {MakeMacroEvent(252, 1, 5)})};
  std::vector<KeyInfo> keys = KeySet();
  auto use = [&](int j, DWORD type, DWORD id) {
    keys[j].dwFuncCode = MakeFuncCode(type, 0);
    keys[j].dwMacroId = id;
  };
  use(2, FUN_TYPE_MACRO, 0x11);
  use(4, FUN_TYPE_MACRO, 0x11);  // the same macro twice: one block
  use(6, FUN_TYPE_BULLET, 0x21);
  auto data = std::make_unique<MS_HD_DATA>();
  EXPECT_EQ(dev.HdData(keys.data(), data.get(), Ctx()), 1 + 65536 * 1);
  ASSERT_EQ(data->macroCount, 1);
  EXPECT_EQ(data->macroNumber[0], 1);
  EXPECT_EQ(data->macro[0][1], 1);  // one event
  EXPECT_EQ(Code(data->matrix, 2), 0x01010170u);
  EXPECT_EQ(Code(data->matrix, 4), 0x01010170u);
  // MsFw 0x12: recoil macros are numbered apart, from 1, with bit 15 set.
  ASSERT_EQ(data->bulletCount, 1);
  EXPECT_EQ(data->bulletNumber[0], 1);
  EXPECT_EQ(Code(data->matrix, 6), 0x01018161u);

  // The next mode's key set: the numbered macro keeps its number and is not
  // sent again; a new one gets the next number, never a used one.
  keys = KeySet();
  use(0, FUN_TYPE_MACRO, 0x12);
  use(1, FUN_TYPE_MACRO, 0x11);
  EXPECT_EQ(dev.HdData(keys.data(), data.get(), Ctx()), 1);
  EXPECT_EQ(data->macroNumber[0], 2);
  EXPECT_EQ(Code(data->matrix, 0), 0x01010270u);
  EXPECT_EQ(Code(data->matrix, 1), 0x01010170u);

  // Other variants share one numbering between macros and recoil macros.
  msFw = 0x13;
  macros.ClearBufferIds();
  keys = KeySet();
  use(0, FUN_TYPE_MACRO, 0x11);
  use(1, FUN_TYPE_BULLET, 0x21);
  use(2, FUN_TYPE_MACRO, 0x12);
  dev.HdData(keys.data(), data.get(), Ctx());
  EXPECT_EQ(data->macroNumber[0], 1);
  EXPECT_EQ(data->macroNumber[1], 2);
  EXPECT_EQ(data->bulletNumber[0], 3);
  EXPECT_EQ(Code(data->matrix, 1), 0x01018361u);
}

TEST_F(Ms7163EncTest, HdDataRefusesMacrosBeyondTenBuffers) {
  std::vector<KeyInfo> keys = KeySet();
  for (DWORD i = 0; i < 12; ++i) {
    macros.m_macros.push_back(Macro(0x100 + i, {MakeMacroEvent('A', 1, 5)}));
    keys[i].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    keys[i].dwMacroId = 0x100 + i;
  }
  keys[12].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  keys[12].dwMacroId = 0x100;
  // A key the default table gives no matrix position is reported and
  // skipped, whatever matrix index its own record carries.
  cfg.defMsKeys[0][12].dwMatrixInx = 0;
  auto data = std::make_unique<MS_HD_DATA>();
  EXPECT_EQ(dev.HdData(keys.data(), data.get(), Ctx()), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(data->macroNumber[i], i + 1);
  EXPECT_EQ(Code(data->matrix, 9), 0x01010A70u);
  EXPECT_EQ(Code(data->matrix, 10), MS_KEY_NONE);
  EXPECT_EQ(Code(data->matrix, 11), MS_KEY_NONE);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Matrix inx warning"});
}

MS_MODE_BLOCK LevelsMode(std::initializer_list<int> enabled) {
  MS_MODE_BLOCK m{};
  const DWORD dpi[10] = {500, 750, 1000, 1250, 1500, 1750, 2000, 2500, 3000, 3500};
  for (int i = 0; i < 10; ++i) {
    m.Dpi[i] = {dpi[i], dpi[i], RGB(i, 0x10 + i, 0x20 + i), 1};
  }
  for (int i : enabled) m.Dpi[i].bOff = 0;
  m.dwRate = MS_RATE_500;
  return m;
}

TEST_F(Ms7163EncTest, GeneralDataLevelsPositionAndMask) {
  BYTE g[MS_DATA_PAYLOAD] = {};
  MS_MODE_BLOCK mode = LevelsMode({0, 2, 3});
  g_nCurDpiLevel[0] = 2;
  dev.FillGeneral(g, mode, 1, Ctx());
  EXPECT_EQ(g[0], 0x64);
  EXPECT_EQ(g[3], 0x23);
  EXPECT_EQ(g[4], 0xF2);
  EXPECT_EQ(g[2], 0x03);
  EXPECT_EQ(Bytes(g + 5, g + 13), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));  // codes of 500 .. 2500
  EXPECT_EQ(Bytes(g + 21, g + 27), (Bytes{0, 0x10, 0x20, 1, 0x11, 0x21}));

  struct Case {
    std::vector<int> enabled;
    int current;
    BYTE byte3;
  };
  const Case cases[] = {
      {{0, 2, 3}, 3, 0x33},
      {{0, 2, 3}, 1, 0x33},   // the current level is off: the number of enabled levels
      {{0, 2, 3}, -1, 0x33},  // none: the configured default level 1 is off too
      {{0, 1, 2}, -1, 0x23},  // none: the configured default level 1
      {{0, 1, 2, 3, 4, 5, 6, 7}, 7, 0x88},
      {{0, 1, 8, 9}, 9, 0x22},  // levels 8 and 9 are not sent
  };
  for (const Case& c : cases) {
    std::memset(g, 0, sizeof g);
    MS_MODE_BLOCK m = LevelsMode({});
    for (int i : c.enabled) m.Dpi[i].bOff = 0;
    g_nCurDpiLevel[1] = c.current;
    dev.FillGeneral(g, m, 2, Ctx());
    EXPECT_EQ(g[3], c.byte3) << c.current;
  }

  // Report rates, separate X and Y.
  const struct {
    DWORD rate;
    BYTE code;
  } rates[] = {{MS_RATE_125, 1}, {MS_RATE_250, 2}, {MS_RATE_500, 3}, {MS_RATE_1000, 4}, {0x333, 3}};
  for (const auto& r : rates) {
    std::memset(g, 0, sizeof g);
    g[2] = 0x70;  // bits 4 to 6 are kept
    mode.dwRate = r.rate;
    dev.FillGeneral(g, mode, 1, Ctx());
    EXPECT_EQ(g[2], 0x70 | r.code) << std::hex << r.rate;
  }
  mode.bXYSeparate = 1;
  mode.Dpi[0].dwY = 1000;
  dev.FillGeneral(g, mode, 1, Ctx());
  EXPECT_EQ(g[2] & 0x80, 0x80);
  EXPECT_EQ(Bytes(g + 5, g + 21), (Bytes{1, 3, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8}));

  // A reset clears the lighting's off value; another mode number writes nothing.
  g[122] = 9;
  APPLY_CONTEXT reset = Ctx();
  reset.reset = true;
  dev.FillGeneral(g, mode, 1, reset);
  EXPECT_EQ(g[122], 0);
  BYTE untouched[MS_DATA_PAYLOAD] = {};
  dev.FillGeneral(untouched, mode, 4, Ctx());
  EXPECT_EQ(untouched[0], 0);
}

MS_MODE_BLOCK LedMode(DWORD effect, DWORD level1, DWORD level2, DWORD mask) {
  MS_MODE_BLOCK m{};
  m.Led.dwEffect = effect;
  for (MS_LED_ENTRY& e : m.Led.Entry) {
    e.nLevel1 = level1;
    e.nLevel2 = level2;
    e.nStyle = 3;
    e.dwColorMask = mask;
    for (int i = 0; i < 8; ++i) e.clr[i] = RGB(0x10 * (i + 1), 0x01 + i, 0xA0 + i);
    e.dwPacked = 0x00302;  // w0 2, w1 3
  }
  return m;
}

TEST_F(Ms7163EncTest, StandardLightingLayout) {
  struct Case {
    DWORD effect;
    std::vector<std::pair<int, BYTE>> bytes;
  };
  const Case cases[] = {
      {0, {{45, 1}, {46, 0x42}, {47, 1}, {122, 0}}},
      {1, {{45, 2}, {48, 0x4F}, {49, 0x20}, {50, 0x02}, {51, 0xA1}}},  // first colour in use is colour 1
      {2, {{45, 3}, {52, 0x42}, {53, 2}, {54, 0x20}, {57, 0x40}, {60, 0}}},
      {5, {{45, 6}, {77, 0x4F}, {78, 0x20}, {81, 0x40}, {84, 0}}},
      {6, {{45, 7}, {108, 0x42}, {109, 0x20}, {112, 0x40}}},
      {9, {{45, 10}, {117, 0xF2}}},
      {10, {{45, 0}, {122, 3}}},  // lighting off: the configured off value
      {13, {{45, 14}, {46, 0xFF}}},
  };
  for (const Case& c : cases) {
    BYTE g[MS_DATA_PAYLOAD];
    std::memset(g, 0xFF, sizeof g);
    dev.FillLed(g, LedMode(c.effect, 2, 4, 0x0A), Ctx());
    for (auto [at, value] : c.bytes) EXPECT_EQ(g[at], value) << "effect " << c.effect << " byte " << at;
  }
  // Colour components in the configured order.
  cfg.ms.RGBIndex[0] = 2;
  cfg.ms.RGBIndex[1] = 0;
  cfg.ms.RGBIndex[2] = 1;
  BYTE g[MS_DATA_PAYLOAD] = {};
  dev.FillLed(g, LedMode(1, 2, 5, 0x01), Ctx());
  EXPECT_EQ(Bytes(g + 49, g + 52), (Bytes{0x01, 0xA0, 0x10}));
  // A selected effect past the table leaves the lighting alone.
  std::memset(g, 0x77, sizeof g);
  dev.FillLed(g, LedMode(20, 2, 5, 1), Ctx());
  EXPECT_EQ(g[45], 0x77);
}

TEST_F(Ms7163EncTest, OtherLightingLayouts) {
  struct Case {
    int msFw;
    DWORD effect;
    std::vector<std::pair<int, BYTE>> bytes;
  };
  const Case cases[] = {
      // type 3: effects 7 to 10 sit six bytes lower; ShowReaction 0 writes no colours for 10
      {0x13, 6, {{45, 7}, {102, 0x42}, {103, 0x20}, {122, 0xEE}}},
      {0x13, 9, {{45, 10}, {111, 0xE2}, {112, 0xEE}}},
      // simple (family 1, type 1)
      {0x101, 0, {{45, 0x00}, {122, 1}}},
      {0x101, 1, {{45, 0x11}, {46, 2}, {48, 4}, {122, 0}}},
      {0x101, 3, {{45, 0x22}, {46, 3}, {52, 2}, {77, 3}, {78, 0xEE}}},
      {0x101, 4, {{45, 0x32}, {46, 2}, {76, 2}, {77, 3}}},
      {0x101, 5, {{45, 0xEE}, {122, 0xEE}}},  // no such lighting mode: nothing written
      // family 2: first colour as a triple
      {0x201, 1, {{45, 0x1E}, {46, 1}, {48, 4}, {49, 0x10}, {50, 0x01}, {51, 0xA0}}},
      {0x201, 2, {{45, 0x2E}, {46, 1}, {52, 2}, {49, 0x10}}},
      {0x201, 3, {{45, 0x2E}, {46, 3}, {52, 2}, {49, 0xEE}}},
  };
  for (const Case& c : cases) {
    msFw = c.msFw;
    cfg.ms.ShowDpiColor = 1;
    BYTE g[MS_DATA_PAYLOAD];
    std::memset(g, 0xEE, sizeof g);
    dev.FillLed(g, LedMode(c.effect, 2, 4, 0x0A), Ctx());
    for (auto [at, value] : c.bytes)
      EXPECT_EQ(g[at], value) << std::hex << "fw " << c.msFw << " effect " << c.effect << " byte " << std::dec << at;
  }
  msFw = 0x201;
  cfg.ms.ShowDpiColor = 0;
  BYTE g[MS_DATA_PAYLOAD];
  std::memset(g, 0xEE, sizeof g);
  dev.FillLed(g, LedMode(1, 2, 5, 1), Ctx());
  EXPECT_EQ(g[45], 0x10);

  // type 3 with the reaction effect's colours
  msFw = 0x13;
  cfg.ms.ShowReaction = 2;
  MS_MODE_BLOCK m = LedMode(9, 2, 5, 0x05);
  m.Led.Entry[9].nOption = 1;
  dev.FillLed(g, m, Ctx());
  EXPECT_EQ(g[112], 0x82);
  EXPECT_EQ(Bytes(g + 113, g + 119), (Bytes{0x10, 0x01, 0xA0, 0x30, 0x03, 0xA2}));
}

// A block holding what its lighting panel cannot show goes to the mouse as
// the panel shows it: a level past its slider as the slider's lowest, on a
// type-3 code an effect past the list as the list's first (Wave).
TEST_F(Ms7163EncTest, LightingThePanelCannotShowIsSentAsThePanelShowsIt) {
  struct Case {
    int msFw;
    DWORD effect, level1, level2;
    std::vector<std::pair<int, BYTE>> bytes;
  };
  const Case cases[] = {
      // Wave at speed 0, the defaults of type-3 codes of families 1 and 2.
      {0x103, 0, 0, 3, {{45, 1}, {46, 0x31}}},
      {0x113, 0, 0, 3, {{45, 1}, {46, 0x31}}},
      {0x213, 0, 0, 3, {{45, 1}, {46, 0x31}}},
      // Speed 7 and brightness 0 on the bars of 3 and 4 levels.
      {0x12, 2, 7, 0, {{45, 3}, {52, 0x11}}},
      {0x313, 6, 7, 0, {{45, 7}, {102, 0x11}}},
      // Effect 12 is past the type-3 list: Wave with Wave's entry.
      {0x203, 12, 2, 4, {{45, 1}, {46, 0x42}}},
      // The per-mode panel's mode 4 with speed 9 on its bar of 6.
      {0x112, 4, 9, 3, {{45, 0x32}, {76, 1}}},
  };
  for (const Case& c : cases) {
    msFw = c.msFw;
    BYTE g[MS_DATA_PAYLOAD];
    std::memset(g, 0xEE, sizeof g);
    dev.FillLed(g, LedMode(c.effect, c.level1, c.level2, 0xFF), Ctx());
    for (auto [at, value] : c.bytes)
      EXPECT_EQ(g[at], value) << std::hex << "fw " << c.msFw << " effect " << c.effect << " byte " << std::dec << at;
  }
}

TEST_F(Ms7163EncTest, TwoLightLayout) {
  msFw = 0x301;
  MS_MODE_BLOCK m = LedMode(0, 0, 0, 0);
  m.Led.dwEffect = 0x00040000 | 0;  // light 1 effect 0, light 2 effect 4
  m.Led.Entry[0] = LedMode(0, 3, 2, 0x83).Led.Entry[0];
  m.Led.Entry[1] = LedMode(0, 4, 3, 0x06).Led.Entry[1];
  BYTE g[MS_DATA_PAYLOAD];
  std::memset(g, 0xEE, sizeof g);
  dev.FillLed(g, m, Ctx());
  EXPECT_EQ(g[79], 0x1E);
  EXPECT_EQ(g[80], 1);
  EXPECT_EQ(Bytes(g + 82, g + 85), (Bytes{0x10, 0x01, 0xA0}));
  EXPECT_EQ(g[81], 2);
  EXPECT_EQ(g[85], 3);
  EXPECT_EQ(g[108], 3);
  EXPECT_EQ(g[109], 3);
  EXPECT_EQ(g[86], 2);  // colours 0, 1 in use among the first seven (7 is not counted)
  EXPECT_EQ(Bytes(g + 87, g + 93), (Bytes{0x10, 0x01, 0xA0, 0x20, 0x02, 0xA1}));
  EXPECT_EQ(g[93], 0);
  EXPECT_EQ(g[45], 0x0E);  // light 2 effect 4: 0
  EXPECT_EQ(g[46], 2);
  EXPECT_EQ(g[49], 0xEE);  // only light effect 0 writes its first colour
  EXPECT_EQ(g[48], 3);
  EXPECT_EQ(g[52], 4);
  EXPECT_EQ(g[75], 4);
  EXPECT_EQ(g[76], 4);
  EXPECT_EQ(g[53], 2);
  EXPECT_EQ(Bytes(g + 54, g + 60), (Bytes{0x20, 0x02, 0xA1, 0x30, 0x03, 0xA2}));
}

}  // namespace

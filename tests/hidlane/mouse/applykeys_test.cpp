// Which keys of a stored key set reach the simulated mouse, and where: only
// the keys the mouse has, each at its own place, and keys whose macro is
// missing or found no buffer named in one message.
#include <gtest/gtest.h>

#include "apply_fixture.h"
#include "core/exchange/exchange.h"
#include "core/text/texttable.h"

namespace mousetest {
namespace {

constexpr DWORD kThirdId = 0x333333;

// `text` with "%1", "%2" ... replaced by `args` in order.
std::string Filled(std::string text, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + args[i].size()))
      text.replace(at, mark.size(), args[i]);
  }
  return text;
}

class MouseKeyPlacesTest : public MouseApplyTest {
 protected:
  void AddMacro(DWORD id, const char16_t* name) {
    ST_MACRO m{};
    NewMacroRecord(name, &m);
    m.dwId = id;
    m.Events[0] = MakeMacroEvent('C', 1, 5);
    ASSERT_NE(::AddMacro(&m), nullptr);
  }
  // The profile saved to pro.dct and loaded again, as the program does.
  PROFILE* SavedAndLoaded() {
    g_ProList.RemoveAll();
    EXPECT_NE(g_ProList.AddProfile(profile.get()), nullptr);
    EXPECT_EQ(g_ProList.SaveProfiles(), 1);
    g_ProList.RemoveAll();
    EXPECT_EQ(g_ProList.LoadProfiles(), 1);
    return g_ProList.GetAt(0);
  }
  void TearDown() override {
    g_ProList.RemoveAll();
    MouseApplyTest::TearDown();
  }
  KeyInfo MacroKey(DWORD type, DWORD id, int matrixIndex) {
    KeyInfo k{};
    k.dwFuncCode = MakeFuncCode(type, 0);
    k.dwMacroId = id;
    k.dwMatrixInx = matrixIndex;
    return k;
  }
};

}  // namespace

// The mouse has eight keys. Key 9, which it does not have, names another
// macro and carries key 2's matrix index, as a stored or imported record may:
// it is not sent, and key 2 keeps its own macro. Key 10 is not sent at its
// own place either. Key 5 carries key 2's index too: its macro goes to its
// own place. Codes: count 1, repeat 1, the buffer in byte 1, 0x70.
TEST_F(MouseKeyPlacesTest, AKeyTheMouseDoesNotHaveIsNeverSentAndNoStoredIndexTakesAnotherKeysPlace) {
  gVar.Ms.SensorCfg[0].KM = 8;
  AddMacro(kThirdId, u"Third");
  KeyInfo* keys = profile->Ms.Mode[0].Keys[0];
  keys[1] = MacroKey(FUN_TYPE_MACRO, kMacroId, 2);   // key 2: the first macro, at its own place
  keys[4] = MacroKey(FUN_TYPE_MACRO, kThirdId, 2);   // key 5: key 2's index
  keys[8] = MacroKey(FUN_TYPE_MACRO, kThirdId, 2);   // key 9: past the mouse's keys, key 2's index
  keys[9] = keys[0];                                 // key 10: a button past the mouse's keys
  keys[9].dwMatrixInx = 10;
  PROFILE* loaded = SavedAndLoaded();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->Ms.Mode[0].Keys[0][8].dwMatrixInx, 2) << "the load keeps the stored record";

  ASSERT_EQ(dev.ApplySetting(loaded, nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS), 1);
  const Bytes matrix = Matrix(1);
  ASSERT_EQ(matrix.size(), 80u);
  const DWORD expected[20] = {0x111, 0x01010170, 0x01010170, 0x01018161, 0x01010270, 0x28191362, 0x950,
                              0x150, 0x150,      0x150,      0x150,      0x150,      0x150,      0x150,
                              0x150, 0x150,      0x150,      0x150,      0x150,      0x150};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Code(matrix, i), expected[i]) << "position " << i;
  EXPECT_EQ(Query("macros"), "1 2 11");
  EXPECT_TRUE(boxes.Texts().empty());
}

// Keys whose macro or recoil macro is missing (its file did not load) and
// keys whose macro found no buffer are sent without function (0x150); one
// message names them all, in the language of the loaded text file, and no
// box stops the apply per key.
TEST_F(MouseKeyPlacesTest, KeysWithMissingMacrosAreNamedInTheOneMessageWithTheKeysLeftWithoutABuffer) {
  for (const char* language : {MORVAK_SOURCE_DIR "/data/Text/English/text.xml",
                               MORVAK_SOURCE_DIR "/data/Text/German/text.xml"}) {
    SCOPED_TRACE(language);
    LoadUiTexts(language);
    boxes.Clear();
    MakeProfile();
    KeyInfo* keys = profile->Ms.Mode[0].Keys[0];
    keys[1] = MacroKey(FUN_TYPE_MACRO, 0xDEAD, 2);   // key 2: a macro not in the store
    keys[4] = MacroKey(FUN_TYPE_BULLET, 0xBEEF, 5);  // key 5: a recoil macro not in the store
    // Keys 8 to 18 play eleven more macros: with the macro of key 3 the
    // mouse's ten buffers take those of keys 8 to 16.
    for (int i = 0; i < 11; ++i) {
      const DWORD id = 0x5000 + DWORD(i);
      if (!FindMacro(id)) AddMacro(id, FromUtf8("More" + std::to_string(i)).c_str());
      keys[7 + i] = MacroKey(FUN_TYPE_MACRO, id, 8 + i);
    }
    ASSERT_EQ(dev.ApplySetting(SavedAndLoaded(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS), 1);
    const Bytes matrix = Matrix(1);
    for (int position : {1, 4, 16, 17}) EXPECT_EQ(Code(matrix, position), 0x150u) << "position " << position;
    EXPECT_EQ(Code(matrix, 15), 0x01010A70u);

    const std::string noRoom = ToUtf8(LeftOutKeysList({{0, 0, 16}, {0, 0, 17}}));
    const std::string missing = ToUtf8(LeftOutKeysList({{0, 0, 1}, {0, 0, 4}}));
    const std::string apart = ToUtf8(GetXmlText(u"config", u"tc_ms_apply_left_out_apart"));
    const std::string gone = ToUtf8(GetXmlText(u"config", u"tc_apply_missing_macros"));
    ASSERT_FALSE(apart.empty());
    ASSERT_FALSE(gone.empty());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{Filled(apart, {"10", noRoom}) + "\n" + Filled(gone, {missing})});
    ClearLog();
  }
}

}  // namespace mousetest

namespace mousetest {
namespace {

KeyInfo SniperKey(DWORD colour) {
  KeyInfo k{};
  k.dwFuncCode = MakeFuncCode(FUN_TYPE_SPECIAL, FUN_KEY_SNIPE);
  k.dwParameter = colour;
  return k;
}

}  // namespace

// A stored profile made for a mouse with more keys (or imported) holds a key
// sniper (colour 01 02 03) on key 11 and gun and recoil keys on keys 13 and
// 14 of every mode; the mouse has eight keys. Those keys are not the mouse's:
// on every firmware and in every mode, and in a Reset of every mode, the gun
// data sends none of them. With no gun or sniper key among its eight keys the
// mouse is sent no gun data at all; a sniper on key 7 puts its own colour
// (0C 0B 0A) into bytes 33 to 35, and the mode's gun value into byte 36.
TEST_F(MouseKeyPlacesTest, GunAndSniperKeysTheMouseDoesNotHaveReachNoGunData) {
  gVar.Ms.SensorCfg[0].KM = 8;
  Bytes withSniper(63, 0);
  withSniper[33] = 0x0C, withSniper[34] = 0x0B, withSniper[35] = 0x0A, withSniper[36] = 0x5A;
  for (int fw : {0x11, 0x113, 0x203}) {
    for (int mode : {0, 1, 2, -1}) {  // -1: a Reset
      for (bool shownSniper : {false, true}) {
        SCOPED_TRACE(testing::Message() << "firmware 0x" << std::hex << fw << std::dec << ", "
                                        << (mode < 0 ? std::string("Reset") : "mode " + std::to_string(mode))
                                        << (shownSniper ? ", sniper on key 7" : ""));
        gVar.Opt.MsFw = fw;
        sim.SimDeviceCommand("mouse", "clear");
        MakeProfile();
        for (int m = 0; m < MS_MODE_COUNT; ++m) {
          KeyInfo* keys = profile->Ms.Mode[m].Keys[0];
          for (int k : {3, 5, 6}) keys[k] = g_defMsKEY[m][k];
          if (shownSniper) keys[6] = SniperKey(0x0A0B0C);
          keys[10] = SniperKey(0x030201);
          keys[12] = KeyInfo{};
          keys[12].dwFuncCode = MakeFuncCode(FUN_TYPE_SPECIAL, FUN_GAME_GUN);
          keys[12].dwParameter = 0x19280012;
          keys[12].dwGunColor = RGB(7, 8, 9);
          keys[12].dwMatrixInx = 13;
          keys[13] = MacroKey(FUN_TYPE_BULLET, kBulletId, 14);
          keys[13].dwGunColor = RGB(1, 2, 3);
        }
        profile->Ms.nMode = mode < 0 ? 0 : mode;
        PROFILE* loaded = SavedAndLoaded();
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->Ms.Mode[1].Keys[0][10].dwParameter, 0x030201u) << "the load keeps the stored record";
        const DWORD flags = mode < 0 ? (APPLY_RESET | MS_APPLY_KEYS) : MS_APPLY_KEYS;
        ASSERT_EQ(dev.ApplySetting(loaded, nullptr, WM_PROGRESS_SETPOS, flags), 1);
        EXPECT_EQ(QueryBytes("gun"), shownSniper ? withSniper : Bytes());
        // Key 7 is sent as the sniper key it holds; keys 11, 13 and 14 nowhere.
        const Bytes matrix = Matrix(mode < 0 ? 1 : mode + 1);
        ASSERT_EQ(matrix.size(), 80u);
        for (int i = 0; i < 20; ++i) {
          DWORD code = i == 0 ? 0x111 : i == 1 ? 0x211 : i == 2 ? 0x01010170 : 0x150;
          if (i == 6 && shownSniper) code = 0x950;
          EXPECT_EQ(Code(matrix, i), code) << "position " << i;
        }
        EXPECT_TRUE(boxes.Texts().empty());
      }
    }
  }
}

}  // namespace mousetest

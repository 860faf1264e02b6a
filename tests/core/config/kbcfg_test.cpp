/*
 * Checks how LoadKeyboardConfig reads the [KB] and [KBKEY] sections into gVar.Kb and the g_defKEY
 * records, and how LoadFnKeys and LoadGestKeys read [FN] and [GEST] into the same kind of key
 * records. Each test writes configuration text through the fixture, runs a loader, then compares
 * fields against worked values and against the exact list of warning boxes, in the order they were
 * raised. The keyboard Load resets gVar and zeroes g_defKEY before each load. The Fn and gesture
 * tests call their loaders directly, so they work on whatever key records the steps before them
 * left.
 */
#include "core/config/kbcfg.h"

#include <gtest/gtest.h>

#include "base/strutil.h"
#include "core/app/log.h"
#include "core/config/cfg_fixture.h"
#include "support/logcapture.h"

namespace {

class KbCfgTest : public CfgTest {
 protected:
  // Resets the state the loader reads and writes before the new text is written. Without the
  // memset, key records from an earlier Load in the same test would survive wherever the new text
  // has fewer lines. ClearBoxes keeps earlier warnings out of the comparison.
  void Load(const std::string& text) {
    gVar = ST_GVAR{};
    std::memset(g_defKEY, 0, sizeof g_defKEY);
    WriteCfg(text);
    ClearBoxes();
    LoadKeyboardConfig();
  }
};

}  // namespace

TEST_F(KbCfgTest, DefaultsOfAnEmptySection) {
  Load("[KB]\n");
  const ST_KB_VAR& kb = gVar.Kb;
  // The default rectangle runs from (280,180) to (954,365), a box 674 wide and 185 high.
  EXPECT_EQ(kb.rcKB, (RECT{280, 180, 954, 365}));
  EXPECT_EQ(kb.ShowEffect, 65535);
  EXPECT_EQ(kb.SpeedNum, 4);
  EXPECT_EQ(kb.NeonSpeed[0], 50);
  EXPECT_EQ(kb.NeonSpeed[4], 15);
  EXPECT_EQ(kb.RGBIndex[0], 2);
  EXPECT_EQ(kb.RGBIndex[2], 0);
  EXPECT_EQ(kb.EffectNum, 13);
  EXPECT_EQ(kb.EffectOffset, 18);
  EXPECT_EQ(kb.LedModeSelectOffset, 4);
  EXPECT_EQ(kb.EffectBase, 1);
  EXPECT_EQ(kb.StartGp, 32);
  EXPECT_EQ(kb.GaoshouAddr, 172);
  EXPECT_EQ(kb.GaoshouGroupNum, 5);
  EXPECT_EQ(kb.CustomGp[1], 4);
  EXPECT_EQ(kb.clrGaoshou, RGB(255, 255, 255));
  // The default LEDParam repeats the pair 7,35; the checks on bytes 10 and 27 show the later bytes
  // do not follow one simple pattern.
  const BYTE ledParam[8] = {7, 35, 7, 35, 7, 35, 7, 35};
  EXPECT_EQ(std::memcmp(kb.LEDParam, ledParam, 8), 0);
  EXPECT_EQ(kb.LEDParam[10], 0);
  EXPECT_EQ(kb.LEDParam[27], 35);
  EXPECT_EQ(kb.LedOpt[0].code, 5u);
  EXPECT_EQ(kb.LedOpt[12].code, 18u);
  EXPECT_EQ(kb.LedOpt[12].defColors[5], RGB(0, 255, 255));
  EXPECT_EQ(kb.LedOpt[13].code, 0u);
  EXPECT_EQ(kb.KeyNum, 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(KbCfgTest, KeyboardRectangle) {
  // rcKB is read as x, y, width, height and stored as a RECT, so 10+300 gives right 310 and 20+100
  // gives bottom 120.
  Load("[KB]\nrcKB=10,20,300,100\n");
  EXPECT_EQ(gVar.Kb.rcKB, (RECT{10, 20, 310, 120}));
  // With three numbers instead of four, the default rectangle is kept and one warning is raised.
  Load("[KB]\nrcKB=10,20,300\n");
  EXPECT_EQ(gVar.Kb.rcKB, (RECT{280, 180, 954, 365}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Wrong rect num"}));
}

TEST_F(KbCfgTest, GroupsAndCustomGroups) {
  // A GaoshouGroupNum of 12 is cut to 10. Group keys are read as hex byte lists, so GaoshouKey1
  // gives 0x41 and 0x42.
  Load("[KB]\nGaoshouGroupNum=12\nGaoshouKey1=41,42\nGaoshouKey2=1B\nGaoshouKey4=1\n");
  EXPECT_EQ(gVar.Kb.GaoshouGroupNum, 10);
  EXPECT_EQ(gVar.Kb.CustomGp[0], 0);
  // The default last group (11, taken before the cut) lies outside the ten groups.
  EXPECT_EQ(gVar.Kb.CustomGp[1], 9);
  EXPECT_EQ(gVar.Kb.GaoshouKey[0][1], 0x42);
  EXPECT_EQ(gVar.Kb.GaoshouKey[1][0], 0x1B);
  EXPECT_EQ(gVar.Kb.GaoshouKey[3][0], 0);  // reading stopped at the missing group 3
  // CustomGp given explicitly is stored as read when both values lie within the six groups.
  Load("[KB]\nGaoshouGroupNum=6\nCustomGp=2,4\n");
  EXPECT_EQ(gVar.Kb.CustomGp[0], 2);
  EXPECT_EQ(gVar.Kb.CustomGp[1], 4);
}

TEST_F(KbCfgTest, WarningsOfLightingValues) {
  // Out-of-range lighting values are kept as read, but each one raises its own warning. The order
  // of the boxes shows the checks run EffectOffset, EffectNum, RGBIndex, LEDParam, then
  // ColorIndex, which is not the order of the keys in the text.
  Load("[KB]\nEffectOffset=61\nEffectNum=18\nColorIndex=7\nLEDParam=1,2,3,4\nRGBIndex=0,1,1\n");
  EXPECT_EQ(gVar.Kb.EffectOffset, 61);  // kept as read
  EXPECT_EQ(gVar.Kb.EffectNum, 18);
  EXPECT_EQ(gVar.Kb.nColorIndex, 7);
  EXPECT_EQ(gVar.Kb.LEDParam[3], 4);
  // LEDParamNum counts the numbers read, here four.
  EXPECT_EQ(gVar.Kb.LEDParamNum, 4);
  EXPECT_EQ(gVar.Kb.RGBIndex[0], 2);  // not an arrangement of 0, 1, 2: the default
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Invalid nEffectOffset", "Invalid nEffectNum", "R G B Index Error",
                                               "Invalid LEDParam", "Invalid gVar.nColorIndex"}));
}

TEST_F(KbCfgTest, LedOptOverrides) {
  // LedOpt keys are numbered from 1, so LedOpt2 fills entry 1 and LedOpt18 fills entry 17.
  Load("[KB]\nLedOpt2=7,1,0,0,0,1\nLedOpt18=9,1,1,1,1\n");
  const ST_KB_LED_OPT& e = gVar.Kb.LedOpt[1];
  EXPECT_EQ(e.code, 7u);
  EXPECT_EQ(e.swatches, 1u);
  // With six numbers the entry's colours are replaced: colour 0 becomes RGB(1,0,0) and colours 1
  // to 6 are 0.
  EXPECT_EQ(e.defColors[0], RGB(1, 0, 0));
  for (int k = 1; k < 7; ++k) EXPECT_EQ(e.defColors[k], 0u);
  EXPECT_EQ(gVar.Kb.LedOpt[17].code, 9u);
  // With five numbers the code is set, but swatches and colours stay at the zeroed values the
  // fixture left.
  EXPECT_EQ(gVar.Kb.LedOpt[17].swatches, 0u);
  EXPECT_EQ(gVar.Kb.LedOpt[17].defColors[0], 0u);  // five numbers: colours untouched
}

TEST_F(KbCfgTest, UnRectKeyOutline) {
  // UnRectKey holds a key number followed by x,y pairs. Four points whose last equals the first
  // form a closed outline, and no warning is raised.
  Load("[KB]\nUnRectKey=40,1,1,5,1,5,5,1,1\n");
  EXPECT_EQ(gVar.Kb.UnRectKey, 40);
  EXPECT_EQ(gVar.Kb.UnRectPtNum, 4);
  EXPECT_EQ(gVar.Kb.UnRectPt[3], (POINT{1, 1}));
  EXPECT_TRUE(Boxes().empty());
  // The x of 0 stops the outline after four points. The last point (2,2) differs from the first
  // (1,1), so the closing check warns.
  Load("[KB]\nUnRectKey=40,1,1,5,1,5,5,2,2,0,9\n");
  EXPECT_EQ(gVar.Kb.UnRectPtNum, 4);  // an x of 0 ends the outline
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"EnterPt[0]!=EnterPt[Last] "}));
  Load("[KB]\nUnRectKey=40,1,1,5,1,5,5\n");
  EXPECT_EQ(gVar.Kb.UnRectPtNum, 0);  // fewer than nine numbers
}

TEST_F(KbCfgTest, KeyLines) {
  // Each line holds a rectangle, a function type, a hex code, a modifier or parameter value, a
  // matrix index and an LED index.
  Load("[KB]\n[KBKEY]\n"
       "K1=10,20,40,50,2,41,5,3,4\n"      // A with modifiers 0x05
       "K2=10,20,40,50,2,A2,0,7,8\n"      // left Ctrl alone
       "K3=1,2,3,4,2,41,0,150,1\n"        // matrix index out of range: dropped
       "K4=1,2,3,4,9,2,1234,11,12\n"      // hardware function keeps its parameter
       "K5=1,2,3,4,8,A8,99,13,14\n"       // special function: no parameter
       "K6=1,2,x,4,2,41,0,20,20\n");      // parse error ends the line
  // Five records remain: K3 is dropped, and K6 still counts. MaxEftKeyIndex takes the key count
  // when [KB] does not give one.
  ASSERT_EQ(gVar.Kb.KeyNum, 5);
  EXPECT_EQ(gVar.Kb.MaxEftKeyIndex, 5);
  const KeyInfo* k = g_defKEY;
  EXPECT_EQ(k[0].rcRow, (RECT{10, 20, 40, 50}));
  // A plain key of type 2 always stores the code 0x020000A0. The hex code on the line moves to
  // byVk and the third number to byModifiers.
  EXPECT_EQ(k[0].dwFuncCode, 0x020000A0u);
  EXPECT_EQ(k[0].byVk, 0x41);
  EXPECT_EQ(k[0].byModifiers, 5);
  EXPECT_EQ(k[0].dwMatrixInx, 3);
  EXPECT_EQ(k[0].dwLedInx, 4);
  // Left Ctrl (0xA2) is turned into a modifier: byVk stays 0, bit 0x01 is set and byModVk is 17.
  EXPECT_EQ(k[1].byVk, 0);
  EXPECT_EQ(k[1].byModifiers, 0x01);
  EXPECT_EQ(k[1].byModVk, 17);
  EXPECT_EQ(k[2].dwFuncCode, 0x09000002u);  // K4 took the dropped line's record
  EXPECT_EQ(k[2].dwParameter, 0x1234u);
  EXPECT_EQ(k[3].dwFuncCode, 0x080000A8u);
  EXPECT_EQ(k[3].dwParameter, 0u);
  // K6 stops at the parse error in its third number. Its first two values are kept, the rest stay
  // 0, and the record still counts.
  EXPECT_EQ(k[4].rcRow, (RECT{1, 2, 0, 0}));
  EXPECT_EQ(k[4].dwMatrixInx, 0);
  // Record 5 is untouched, so the dropped K3 left no gap in the records.
  EXPECT_EQ(k[5].dwFuncCode, 0u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Wrong matrix index value!", "Data parse error!"}));
}

TEST_F(KbCfgTest, RejectedLastLineLeavesNoRecord) {
  // A MaxEftKeyIndex given in [KB] is kept instead of being replaced by the key count. K2 is
  // rejected.
  Load("[KB]\nMaxEftKeyIndex=77\n[KBKEY]\nK1=1,2,3,4,2,41,0,1,1\nK2=1,2,3,4,2,42,0,1,200\n");
  EXPECT_EQ(gVar.Kb.KeyNum, 1);
  EXPECT_EQ(gVar.Kb.MaxEftKeyIndex, 77);
  // The rejected line's record must stay all zero, not half filled.
  const KeyInfo zero{};
  EXPECT_EQ(std::memcmp(&g_defKEY[1], &zero, sizeof zero), 0);
}

TEST_F(KbCfgTest, ModifierKeysBecomeModifierBits) {
  // Each pair maps a virtual-key code to its expected modifier bit and byModVk. Generic and left
  // Shift, Ctrl and Alt fold to 16, 17 and 18 with bits 0x02, 0x01 and 0x04. The right-hand keys
  // and the Windows keys keep their own code with bits of their own.
  const std::pair<int, std::pair<BYTE, BYTE>> cases[] = {
      {16, {0x02, 16}},  {160, {0x02, 16}}, {17, {0x01, 17}},  {162, {0x01, 17}}, {18, {0x04, 18}},
      {164, {0x04, 18}}, {91, {0x08, 91}},  {92, {0x80, 92}},  {161, {0x20, 161}}, {163, {0x10, 163}},
      {165, {0x40, 165}},
  };
  std::string text = "[KB]\n[KBKEY]\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    text += StrFormat("K%zu=0,0,1,1,2,%X,%X,%zu,0\n", i + 1, cases[i].first, 0x80, i);
  Load(text);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    EXPECT_EQ(g_defKEY[i].byVk, 0);
    EXPECT_EQ(g_defKEY[i].byModifiers, cases[i].second.first);  // replaces the given modifiers
    EXPECT_EQ(g_defKEY[i].byModVk, cases[i].second.second);
  }
}

TEST_F(KbCfgTest, DuplicateMatrixIndexesReportedWhenDebugging) {
  // Duplicate matrix indexes are reported only at debug level 1 or above. The level is raised
  // around the load and set back to 0 after it, so later tests are not affected.
  g_nDebugLevel = 1;
  Load("[KB]\n[KBKEY]\nK1=1,2,3,4,2,41,0,5,1\nK2=1,2,3,4,2,42,0,6,1\nK3=1,2,3,4,2,43,0,5,1\n");
  g_nDebugLevel = 0;
  // The K1/K3 pair is reported in both directions, and keys are named by their zero-based record
  // index.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Key0 and Key2 has the same matrix index",
                                               "Key2 and Key0 has the same matrix index"}));
  // The second argument names a record that does not count as a match. -1 excludes none, and
  // excluding record 1 leaves no record with index 6.
  EXPECT_EQ(FindKeyWithMatrixIndex(6, -1), 1);
  EXPECT_EQ(FindKeyWithMatrixIndex(6, 1), -1);
}

TEST_F(KbCfgTest, FnKeys) {
  // [FN] lines hold a function type, a code, a parameter and an optional Fn index. K2 is absent,
  // so record 1 gets -1.
  WriteCfg("[FN]\nK1=8,A8,0,3\nK3=2,41,0\nK4=2,A0,0,200\nK5=\n");
  // Every record's nFnInx is preset to 7 so the test can tell which records LoadFnKeys wrote.
  for (KeyInfo& k : g_defKEY) k.nFnInx = 7;
  LoadFnKeys();
  EXPECT_EQ(g_defKEY[0].nFnInx, 3);
  EXPECT_EQ(g_defKEY[0].fnKey.dwFuncCode, 0x080000A8u);
  EXPECT_EQ(g_defKEY[1].nFnInx, -1);
  // No index given: the first free one.
  EXPECT_EQ(g_defKEY[2].fnKey.dwFuncCode, 0x020000A0u);
  EXPECT_EQ(g_defKEY[2].fnKey.byVk, 0x41);
  EXPECT_EQ(g_defKEY[2].nFnInx, 0);
  // The index 200 ends up as 47. A0 (left Shift) folds into bit 0x02 with byModVk 16, the same as
  // on [KBKEY] lines.
  EXPECT_EQ(g_defKEY[3].nFnInx, 47);
  EXPECT_EQ(g_defKEY[3].fnKey.byModifiers, 0x02);
  EXPECT_EQ(g_defKEY[3].fnKey.byModVk, 16);
  // A present empty entry counts, with no index given.
  EXPECT_EQ(g_defKEY[4].nFnInx, 1);
  EXPECT_EQ(g_defKEY[4].fnKey.dwFuncCode, 0u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(KbCfgTest, FnKeysStopCountingAt64) {
  std::string text = "[FN]\n";
  // The loop writes sixty-four entries whose indexes run 1 to 47, then 0 to 16.
  for (int k = 1; k <= 64; ++k) text += StrFormat("K%d=8,A8,0,%d\n", k, k % 48);
  WriteCfg(text);
  LoadFnKeys();
  const std::vector<std::string> boxes = Boxes();
  // Reading stops at 64 records: K64 fills record 63 and record 64 keeps -1. The warnings number
  // 150 minus 64, and the first of them reads k>=64.
  EXPECT_EQ(boxes.size(), 150u - 64u);
  EXPECT_EQ(boxes.front(), "k>=64");
  EXPECT_EQ(g_defKEY[63].nFnInx, 64 % 48);
  EXPECT_EQ(g_defKEY[64].nFnInx, -1);
}

TEST_F(KbCfgTest, GestureKeys) {
  // [GEST] lines fill g_defGestKEY. The macro id preset on record 1 checks that the table is
  // cleared before reading.
  WriteCfg("[GEST]\nK1=2,A2,0,5\nK2=8,B5,0,200\nK10=5,1,77,9\nK11=1,11,0,1\n");
  g_defGestKEY[1].dwMacroId = 9;
  LoadGestKeys();
  EXPECT_EQ(g_defGestKEY[0].byModifiers, 0x01);
  EXPECT_EQ(g_defGestKEY[0].byModVk, 17);
  EXPECT_EQ(g_defGestKEY[0].byVk, 0);
  EXPECT_EQ(g_defGestKEY[0].dwMatrixInx, 5);
  EXPECT_EQ(g_defGestKEY[1].dwFuncCode, 0x080000B5u);
  // The index 200 lies outside the key matrix, so it becomes -1.
  EXPECT_EQ(g_defGestKEY[1].dwMatrixInx, -1);  // outside the key matrix
  EXPECT_EQ(g_defGestKEY[1].dwMacroId, 0u);    // the table was cleared
  // K10 is read even though K3 to K9 are absent, and its parameter 77 is read as hex.
  EXPECT_EQ(g_defGestKEY[9].dwParameter, 0x77u);
}

// A gesture's code takes the matrix word at its place, and the keyboard sends
// words 75, 79 and 80 as one key: a gesture on a key's word, or on a word tied
// to one, would replace that key and is refused; a free word is kept.
TEST_F(KbCfgTest, AGestureOnAKeysPlaceOrAPlaceTiedToOneIsRefusedWithAWarning) {
  const struct {
    int key, gesture;
    bool refused;
  } cases[] = {
      {40, 40, true},  {75, 79, true},  {75, 80, true},  {79, 75, true}, {80, 79, true},
      {80, 75, true},  {75, 76, false}, {74, 79, false}, {40, 12, false},
  };
  // Log output is captured so the test can check that a refusal is logged and not only shown in a
  // box.
  g_pfnLog = testlog::CaptureLog;
  for (const auto& c : cases) {
    SCOPED_TRACE(StrFormat("key at %d, gesture at %d", c.key, c.gesture));
    // K1 puts a key at the case's matrix index, and K2 puts a second key at index 1. Gesture K2 at
    // 13 never collides, so it shows that a refusal touches only the offending gesture.
    Load(StrFormat("[KB]\nShowGest=1\n[KBKEY]\nK1=1,2,3,4,2,4C,0,%d,%d\nK2=5,2,8,4,2,41,0,1,1\n"
                   "[GEST]\nK1=4,31,0,%d\nK2=3,26,0,13\n",
                   c.key, c.key, c.gesture));
    // The log is cleared after Load so messages from the keyboard load do not reach the Logged
    // check.
    testlog::ClearLog();
    LoadGestKeys();
    EXPECT_EQ(g_defGestKEY[0].dwFuncCode, 0x04000031u) << "the function stays";
    // A refused gesture keeps its function but gets matrix index -1.
    EXPECT_EQ(g_defGestKEY[0].dwMatrixInx, c.refused ? -1 : c.gesture);
    EXPECT_EQ(g_defGestKEY[1].dwMatrixInx, 13) << "the other gesture keeps its place";
    const std::string text =
        StrFormat("Gesture K1 at matrix index %d would replace the key at matrix index %d", c.gesture, c.key);
    EXPECT_EQ(Boxes(), c.refused ? std::vector<std::string>{text} : std::vector<std::string>{});
    EXPECT_EQ(testlog::Logged(text), c.refused);
  }
}

// Two gestures on one word, or on two words the keyboard sends as one key
// where no key sits, would play as one: the later is refused with a warning
// and gets no place; the earlier keeps its place.
TEST_F(KbCfgTest, AGestureOnTheWordOfAGestureBeforeItOrOneTiedToItIsRefusedWithAWarning) {
  const struct {
    int first, second;
    bool refused;
  } cases[] = {{13, 13, true}, {79, 80, true}, {80, 75, true}, {75, 79, true}, {79, 78, false}, {13, 14, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(StrFormat("gestures at %d and %d", c.first, c.second));
    // The only key sits at 40 and gesture K3 sits at 20, away from every case, so only the K1/K2
    // pair can collide. The cases show that 75, 79 and 80 behave as one word in any order, while
    // the neighbours 78 and 14 do not.
    Load(StrFormat("[KB]\nShowGest=1\n[KBKEY]\nK1=1,2,3,4,2,4C,0,40,40\n"
                   "[GEST]\nK1=3,26,0,%d\nK2=4,31,0,%d\nK3=3,27,0,20\n",
                   c.first, c.second));
    LoadGestKeys();
    EXPECT_EQ(g_defGestKEY[0].dwMatrixInx, c.first);
    EXPECT_EQ(g_defGestKEY[1].dwMatrixInx, c.refused ? -1 : c.second);
    EXPECT_EQ(g_defGestKEY[1].dwFuncCode, 0x04000031u) << "the function stays";
    EXPECT_EQ(g_defGestKEY[2].dwMatrixInx, 20);
    const std::string text = StrFormat("Gesture K2 at matrix index %d would replace gesture K1 at matrix index %d",
                                       c.second, c.first);
    EXPECT_EQ(Boxes(), c.refused ? std::vector<std::string>{text} : std::vector<std::string>{});
  }
}

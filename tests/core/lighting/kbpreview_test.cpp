// The keyboard preview engine: the frames every effect produces on a full
// keyboard of key slots, key presses into the reactive effects, the random
// effects with a generator started at a fixed value and a fixed clock.
#include "core/lighting/kbpreview.h"

#include <functional>
#include <map>
#include <set>

#include "core/lighting/kbkeytables.h"
#include "core/lighting/kbfx_fixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255), kYellow = RGB(255, 255, 0);
constexpr int kKeySize = 20;

// The six rows as the picture's slots: row r, position p at (20p, 20r), 18 x 18.
class KbPreviewTest : public KbFxTest {
 protected:
  void SetUp() override {
    KbFxTest::SetUp();
    int slot = 0;
    for (int r = 0; r < KB_FX_ROWS; ++r) {
      const std::span<const BYTE> row = KbKeyRow(r);
      for (size_t p = 0; p < row.size(); ++p, ++slot) {
        KB_KEY_SLOT& s = pv.m_KeySlots[slot];
        s.vk = row[p];
        const int x = static_cast<int>(p) * kKeySize, y = r * kKeySize;
        s.rc = RECT{x, y, x + kKeySize - 2, y + kKeySize - 2};
      }
    }
    keys = slot;  // 104
    pv.m_nEffectKeys = keys;
    pv.m_rcClient = RECT{0, 0, 21 * kKeySize, 6 * kKeySize};
    pv.m_rng.SetStart(1);
    pv.m_rng.SetClock([] { return int64_t{1700000000}; });
  }

  const KB_KEY_SLOT& Key(BYTE vk) { return pv.m_KeySlots[pv.FindKeyByVk(vk)]; }
  // Slot of position p of row r.
  int SlotAt(int row, int p) { return pv.FindKeyByVk(KbKeyRow(row)[p]); }
  int LitKeys() {
    int lit = 0;
    for (int i = 0; i < KB_SLOTS; ++i) lit += pv.m_KeySlots[i].clr != 0;
    return lit;
  }
  // Keys drawn: a colour and a level above 0.
  int VisibleKeys() {
    int n = 0;
    for (int i = 0; i < KB_SLOTS; ++i) n += pv.m_KeySlots[i].clr != 0 && pv.m_KeySlots[i].level > 0;
    return n;
  }
  bool Step() { return pv.StepEffect(pv.Effect()); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  void Press(int vk) { pv.OnEffectKey(vk, 0); }

  KbPreview pv;
  int keys = 0;
};

TEST_F(KbPreviewTest, SetEffectStartsEveryKeyDarkAtItsStartLevelAndRefusesMoreThan140EffectKeys) {
  BuildKbFxStatic(rec(), kBlue, 10, FALSE);
  EXPECT_TRUE(pv.SetEffect(rec()));
  EXPECT_EQ(kBlue, pv.m_KeySlots[0].clr);
  EXPECT_EQ(200, pv.m_KeySlots[0].level);
  EXPECT_EQ(0u, pv.m_KeySlots[keys].clr);  // past n: dark
  EXPECT_EQ(300, pv.TimerPeriod());
  EXPECT_FALSE(pv.m_bReactive);

  pv.m_nDrawType = 1;
  BuildKbFxReactive(rec(), kRed, 0, 1, FALSE);
  ASSERT_TRUE(pv.SetEffect(rec()));
  EXPECT_EQ(255, pv.m_KeySlots[5].level);
  EXPECT_EQ(0u, pv.m_KeySlots[5].clr);
  EXPECT_TRUE(pv.m_bReactive);

  const COLORREF two[2] = {kRed, kGreen};
  BuildKbFxRespire(rec(), two, 2, 4, FALSE);
  ASSERT_TRUE(pv.SetEffect(rec()));
  EXPECT_EQ(178, pv.m_KeySlots[0].level);  // from the high turning level, one frame shown
  EXPECT_EQ(10, pv.TimerPeriod());         // asks for 3 ms, runs at 10

  pv.m_nEffectKeys = 141;
  BuildKbFxOff(rec());
  EXPECT_FALSE(pv.SetEffect(rec()));
  EXPECT_EQ(KBFX_RESPIRE, pv.Effect()->id);  // the running effect stays
  EXPECT_FALSE(pv.SetEffect(nullptr));
  pv.m_nEffectKeys = keys;
  BuildKbFxRainbowColumns(rec(), kRed, 1, FALSE);
  ASSERT_TRUE(pv.SetEffect(rec()));
  EXPECT_EQ(0, pv.TimerPeriod());  // one frame, no timer
}

TEST_F(KbPreviewTest, OffAndIdsWithoutAFrameDrawNothing) {
  BuildKbFxStatic(rec(), kBlue, 10, FALSE);
  pv.SetEffect(rec());
  BuildKbFxOff(rec());
  pv.SetEffect(rec());
  EXPECT_EQ(0, LitKeys());
  EXPECT_FALSE(Step());
  for (DWORD id : {6u, 8u, 11u, 25u}) {
    KbEffectRecord r{12, id, 100};
    pv.SetEffect(&r);
    EXPECT_FALSE(Step()) << id;
    EXPECT_EQ(0, LitKeys()) << id;
  }
}

TEST_F(KbPreviewTest, StaticShowsItsColoursOnceAndStaysSo) {
  BuildKbFxStatic(rec(), RGB(100, 200, 50), 10, FALSE);
  pv.SetEffect(rec());
  EXPECT_EQ(keys, LitKeys());
  EXPECT_EQ(RGB(100, 200, 50), pv.m_KeySlots[keys - 1].clr);
  Steps(5);
  EXPECT_EQ(keys, LitKeys());
  EXPECT_EQ(200, pv.m_KeySlots[keys - 1].level);
}

TEST_F(KbPreviewTest, RespireFallsToFourChangesColourRisesTo182AndFallsAgain) {
  const COLORREF two[2] = {kRed, kGreen};
  BuildKbFxRespire(rec(), two, 2, 1, FALSE);
  pv.SetEffect(rec());  // frame 1
  EXPECT_EQ(178, pv.m_KeySlots[0].level);
  EXPECT_EQ(kRed, pv.m_KeySlots[0].clr);
  Step();
  EXPECT_EQ(176, pv.m_KeySlots[0].level);
  Steps(86);  // frame 88
  EXPECT_EQ(4, pv.m_KeySlots[0].level);
  EXPECT_EQ(kRed, pv.m_KeySlots[0].clr);
  Step();
  EXPECT_EQ(6, pv.m_KeySlots[0].level);
  EXPECT_EQ(kGreen, pv.m_KeySlots[keys - 1].clr);
  Steps(88);
  EXPECT_EQ(182, pv.m_KeySlots[0].level);
  Step();
  EXPECT_EQ(180, pv.m_KeySlots[0].level);
  // Next trough: back to the first colour.
  Steps(89);
  EXPECT_EQ(kRed, pv.m_KeySlots[0].clr);
}

TEST_F(KbPreviewTest, RespireWithRandomColoursGivesNeighboursDifferentColoursOnce) {
  const COLORREF one[1] = {kRed};
  BuildKbFxRespire(rec(), one, 1, 1, TRUE);
  pv.SetEffect(rec());
  std::vector<COLORREF> first;
  for (int i = 0; i < keys; ++i) {
    first.push_back(pv.m_KeySlots[i].clr);
    if (i) {
      EXPECT_NE(first[i - 1], first[i]) << i;
    }
  }
  Steps(120);  // through a trough: the keys keep their colours
  for (int i = 0; i < keys; ++i) EXPECT_EQ(first[i], pv.m_KeySlots[i].clr) << i;
}

TEST_F(KbPreviewTest, NeonRunsThroughItsGradientAndIsBackAtTheStartAfter200Frames) {
  const COLORREF three[3] = {kRed, kGreen, kBlue};
  BuildKbFxNeon(rec(), three, 3, 2, 1);
  pv.SetEffect(rec());
  EXPECT_EQ(kRed, pv.m_KeySlots[0].clr);
  EXPECT_EQ(100, pv.m_KeySlots[0].level);
  Steps(50);  // position 50 of 200 over four stops: the second stop plus 0.33 of a segment
  EXPECT_EQ(GradientColorAt(KbFxAs<KbFxNeon>(pv.Effect())->clrStop, 4, 200, 50), pv.m_KeySlots[7].clr);
  EXPECT_EQ(pv.m_KeySlots[0].clr, pv.m_KeySlots[keys - 1].clr);
  Steps(149);
  EXPECT_EQ(0u, KbFxAs<KbFxNeon>(pv.Effect())->nPosition);
  Step();
  EXPECT_EQ(kRed, pv.m_KeySlots[0].clr);
}

TEST_F(KbPreviewTest, RandomCycleGivesEachKeyItsOwnPlaceOnTheGradient) {
  const COLORREF three[3] = {kRed, kGreen, kBlue};
  BuildKbFxRandomCycle(rec(), three, 3, 1, 1);
  const KbFxRandomCycle start = *as<KbFxRandomCycle>();
  pv.SetEffect(rec());
  for (int i = 0; i < keys; ++i) {
    EXPECT_EQ(GradientColorAt(start.clrStop, 4, 200, static_cast<int>(start.nPosition[i])), pv.m_KeySlots[i].clr);
    EXPECT_EQ(50, pv.m_KeySlots[i].level);
    EXPECT_EQ((start.nPosition[i] + 4) % 200, KbFxAs<KbFxRandomCycle>(pv.Effect())->nPosition[i]);
  }
}

TEST_F(KbPreviewTest, PaomaRunsTwelveKeysAlongThePathShorterAtItsStart) {
  BuildKbFxPaoma(rec(), RGB(200, 0, 100), 5, 1, FALSE, 1);  // the ring path
  pv.SetEffect(rec());
  EXPECT_EQ(1, LitKeys());
  EXPECT_EQ(RGB(100, 0, 50), Key(0x1B).clr);
  Steps(3);  // head position 3: path keys 3, 2, 1, 0
  EXPECT_EQ(4, LitKeys());
  for (BYTE vk : {0x1B, 0x70, 0x71, 0x72}) EXPECT_NE(0u, Key(vk).clr);
  Steps(20);
  EXPECT_EQ(12, LitKeys());
  EXPECT_EQ(200, Key(KbPaomaPath(1, 0)[23]).level);  // levels stay
  Steps(105 - 24);  // the head wraps to the start of the path
  EXPECT_EQ(0u, KbFxAs<KbFxPaoma>(pv.Effect())->nHead);
}

TEST_F(KbPreviewTest, PaomaWithRandomColoursPicksADifferentColourForEachKeyOfTheRun) {
  BuildKbFxPaoma(rec(), kRed, 10, 1, TRUE, 1);
  pv.SetEffect(rec());
  Steps(20);
  const std::span<const BYTE> path = KbPaomaPath(1, 0);
  const std::set<COLORREF> four = {kRed, kGreen, kBlue, kMagenta};
  for (int k = 20; k > 9; --k) {
    EXPECT_TRUE(four.count(Key(path[k]).clr)) << k;
    EXPECT_NE(Key(path[k]).clr, Key(path[k - 1]).clr) << k;
  }
}

TEST_F(KbPreviewTest, WaveHoldsEachColourThenFadesIntoTheNext) {
  BuildKbFxWave(rec(), 1, 1, 1);
  pv.SetEffect(rec());  // column 0 at phase 0: magenta held
  EXPECT_EQ(kMagenta, Key(0x1B).clr);
  EXPECT_EQ(30, Key(0x1B).level);
  // Column 9 starts at phase 1197, the last moment of the fade: step 0 of
  // the blend, then yellow held.
  EXPECT_EQ(kMagenta, Key('O').clr);
  Step();
  EXPECT_EQ(kYellow, Key('O').clr);
  Steps(28);  // Esc: phase 600 at frame 31, fading
  EXPECT_EQ(kMagenta, Key(0x1B).clr);
  Step();
  EXPECT_EQ(kMagenta, Key(0x1B).clr);
  Step();
  EXPECT_EQ(BlendColor(kMagenta, kYellow, 30, 1), Key(0x1B).clr);
  Steps(29);  // frame 61: phase 1200, yellow held
  EXPECT_EQ(kYellow, Key(0x1B).clr);
  Steps(180);  // frame 241: phase 4800 wraps to 0
  EXPECT_EQ(kMagenta, Key(0x1B).clr);
}

TEST_F(KbPreviewTest, RowWaveHoldsTheTopRowWhileTheBottomRowAlreadyFades) {
  BuildKbFxWaveRows(rec(), 10, 1, 3);  // hold 40, fade 800 in 40 steps; rows at 0, 35, ... 175
  pv.SetEffect(rec());
  const BYTE top = KbKeyRow(0)[0], bottom = KbKeyRow(5)[0];
  EXPECT_EQ(kMagenta, Key(top).clr);
  EXPECT_EQ(160, Key(top).level);
  EXPECT_EQ(kMagenta, Key(bottom).clr);  // fading, step 0 of the blend
  Step();
  // Top: phase 20, still held. Bottom: step 1 of magenta to orange, G 0 +
  // 128 / 40 = 3.2, B 255 - 255 / 40 = 248.6, truncated.
  EXPECT_EQ(kMagenta, Key(top).clr);
  EXPECT_EQ(RGB(255, 3, 248), Key(bottom).clr);
  Steps(2);  // top: phase 60, step 1 of its fade
  EXPECT_EQ(RGB(255, 3, 248), Key(top).clr);
  EXPECT_EQ(Key(KbKeyRow(0)[15]).clr, Key(top).clr) << "a row lights as one";
}

TEST_F(KbPreviewTest, GroupCycleRunsItsGroupsThroughFiveColours) {
  BuildKbFxGroupCycle(rec(), 2, 4, 1);  // fade 250 ms, 25 steps
  pv.SetEffect(rec());
  EXPECT_EQ(kGreen, Key(0x26).clr);  // group 0, the arrows
  EXPECT_EQ(100, Key(0x26).level);
  Steps(5);  // phase 50: fading toward blue
  Step();
  EXPECT_EQ(BlendColor(kGreen, kBlue, 25, 1), Key(0x26).clr);
  Steps(24);  // phase 300: blue held
  EXPECT_EQ(kBlue, Key(0x28).clr);
}

TEST_F(KbPreviewTest, FramesPlaysOnceThenLoopsFromFrame13WithThePreviousFrameDimmer) {
  BuildKbFxFrames(rec(), RGB(200, 100, 0), 10, 1, FALSE);
  pv.SetEffect(rec());
  EXPECT_EQ(1, LitKeys());
  EXPECT_EQ(RGB(200, 100, 0), Key(0x20).clr);  // frame 0: Space
  Step();  // frame 1: B, and Space 4 tenths dimmer
  EXPECT_EQ(2, LitKeys());
  EXPECT_EQ(RGB(200, 100, 0), Key('B').clr);
  EXPECT_EQ(RGB(120, 60, 0), Key(0x20).clr);
  Steps(24);  // frame 25
  EXPECT_EQ(26u, KbFxAs<KbFxFrames>(pv.Effect())->nFrame);
  Step();  // frame 13 again, frame 12 dimmer over it
  EXPECT_EQ(14u, KbFxAs<KbFxFrames>(pv.Effect())->nFrame);
  EXPECT_EQ(RGB(200, 100, 0), Key(0x2C).clr);  // PrtSc: frame 13 only
  EXPECT_EQ(RGB(120, 60, 0), Key(0x2D).clr);   // Ins: frame 12
  EXPECT_EQ(200, Key(0x2D).level);
}

TEST_F(KbPreviewTest, GroupRunRestartsIdleGroupsAtRandomAndRunsDownEachGroup) {
  BuildKbFxGroupRun(rec(), kGreen, 10, 1, FALSE);
  pv.SetEffect(rec());  // all 22 idle: 20 draws restart groups
  EXPECT_EQ(0, LitKeys());
  const auto* r = KbFxAs<KbFxGroupRun>(pv.Effect());
  int started = 0;
  for (int g = 0; g < 22; ++g) started += static_cast<int32_t>(r->block[g].dw[KBFX_BLOCK_RUN_POS]) == 0;
  EXPECT_GE(started, 1);
  EXPECT_LE(started, 20);
  Step();  // each restarted group lights its first key
  EXPECT_EQ(started, LitKeys());
  for (int g = 0; g < 22; ++g)
    if (static_cast<int32_t>(r->block[g].dw[KBFX_BLOCK_RUN_POS]) == 1) {
      EXPECT_EQ(kGreen, Key(KbRunGroup(g)[0]).clr);
    }
  // F11 is a group of one: lit for one frame, dark on the next.
  KbFxGroupRun* w = KbFxAs<KbFxGroupRun>(pv.Effect());
  w->block[13].dw[KBFX_BLOCK_RUN_POS] = 0;
  Step();
  EXPECT_EQ(kGreen, Key(0x7A).clr);
  Step();
  EXPECT_EQ(0u, Key(0x7A).clr);
}

TEST_F(KbPreviewTest, RandomColorsChangesEveryKeyEveryFrame) {
  BuildKbFxRandomColors(rec(), 10, 1);
  pv.SetEffect(rec());
  const std::set<COLORREF> seven(std::begin(kKbFxSevenColours), std::end(kKbFxSevenColours));
  for (int f = 0; f < 5; ++f) {
    std::vector<COLORREF> before(keys);
    for (int i = 0; i < keys; ++i) before[i] = KbFxAs<KbFxRandomColors>(pv.Effect())->clr[i];
    Step();
    for (int i = 0; i < keys; ++i) {
      EXPECT_NE(before[i], pv.m_KeySlots[i].clr) << i;
      EXPECT_TRUE(seven.count(pv.m_KeySlots[i].clr)) << i;
    }
  }
}

TEST_F(KbPreviewTest, ReactiveLightsAPressedKeyAndFadesItOut) {
  BuildKbFxReactive(rec(), kBlue, 3, 4, FALSE);  // step 40
  pv.SetEffect(rec());
  EXPECT_EQ(0, LitKeys());
  Press('A');
  pv.OnEffectKey('S', 0x80);  // a release changes nothing
  Press(0x90 + 100);           // a key the picture lacks
  Step();
  EXPECT_EQ(1, LitKeys());
  EXPECT_EQ(kBlue, Key('A').clr);
  EXPECT_EQ(180, Key('A').level);
  Steps(4);
  EXPECT_EQ(20, Key('A').level);
  Step();
  EXPECT_EQ(0, Key('A').level);
  // The generic Shift code is the left Shift key.
  Press(16);
  Step();
  EXPECT_EQ(180, Key(0xA0).level);
}

TEST_F(KbPreviewTest, ReactiveFadeDarkensAPressedKeyWhichClimbsBackToTheMaximum) {
  BuildKbFxReactiveFade(rec(), kGreen, 2, 2, FALSE);  // maximum 120, step 10
  pv.SetEffect(rec());
  EXPECT_EQ(keys, LitKeys());
  EXPECT_EQ(120, Key('Q').level);
  Press('Q');
  Step();  // -50 + 10
  EXPECT_EQ(0, Key('Q').level);
  Steps(4);  // 0
  EXPECT_EQ(0, Key('Q').level);
  Step();
  EXPECT_EQ(10, Key('Q').level);
  Steps(11);
  EXPECT_EQ(120, Key('Q').level);
  EXPECT_EQ(kGreen, Key('Q').clr);
}

TEST_F(KbPreviewTest, ReactiveRowsShowsRowColoursAndRaisesAPressedKeyFromDark) {
  BuildKbFxReactiveRows(rec(), kGreen, 2, 2, TRUE);  // maximum 120, step 20
  pv.SetEffect(rec());
  EXPECT_EQ(kRed, Key(0x1B).clr);
  EXPECT_EQ(RGB(255, 255, 0), Key(0x20).clr);
  EXPECT_EQ(120, Key(0x20).level);
  Press(0x20);
  Step();
  EXPECT_EQ(20, Key(0x20).level);
  Steps(5);
  EXPECT_EQ(120, Key(0x20).level);
}

TEST_F(KbPreviewTest, RippleRunsTwoArmsAlongTheRowFadingBehind) {
  BuildKbFxRipple(rec(), kBlue, 5, 1, FALSE);  // level 240, fade 20
  pv.SetEffect(rec());
  const int row = 2;
  Press(KbKeyRow(row)[5]);
  Step();
  EXPECT_EQ(1, LitKeys());
  EXPECT_EQ(220, pv.m_KeySlots[SlotAt(row, 5)].level);
  Step();
  EXPECT_EQ(200, pv.m_KeySlots[SlotAt(row, 5)].level);
  EXPECT_EQ(220, pv.m_KeySlots[SlotAt(row, 4)].level);
  EXPECT_EQ(220, pv.m_KeySlots[SlotAt(row, 6)].level);
  Steps(14);  // frame 16: the right arm ends after the row's last key (20)
  EXPECT_EQ(220, pv.m_KeySlots[SlotAt(row, 20)].level);
  EXPECT_EQ(-1, KbFxAs<KbFxRipple>(pv.Effect())->ripple[0].nRight);
  EXPECT_EQ(-1, KbFxAs<KbFxRipple>(pv.Effect())->ripple[0].nLeft);
  Steps(11);
  EXPECT_EQ(0, VisibleKeys());
  // Ten ripples at once; an eleventh press is ignored.
  for (int i = 0; i < 11; ++i) Press(KbKeyRow(1)[i]);
  Step();
  EXPECT_EQ(10, VisibleKeys());
}

TEST_F(KbPreviewTest, CrossLightsTheKeysOnTheGrowingDiamondsEdgeUntilItCoversThePicture) {
  BuildKbFxCross(rec(), kGreen, 4, 1, FALSE);  // growth 15
  pv.SetEffect(rec());
  EXPECT_FALSE(Step());  // inactive: nothing, no repaint
  Press('G');
  EXPECT_EQ(kRed, Key('G').clr);
  EXPECT_TRUE(Step());
  EXPECT_EQ(kGreen, Key('G').clr);  // the pressed key, then the record's colour
  Steps(2);
  // Keys inside the diamond are dark again; keys on its edge are lit.
  EXPECT_EQ(0u, Key('G').clr);
  const KbFxCross* r = KbFxAs<KbFxCross>(pv.Effect());
  int lit = 0;
  for (int i = 0; i < keys; ++i) {
    const int c = CountCornersInPolygon(r->corner, 4, pv.m_KeySlots[i].rc);
    EXPECT_EQ(c > 0 && c < 4, pv.m_KeySlots[i].clr != 0) << i;
    lit += pv.m_KeySlots[i].clr != 0;
  }
  EXPECT_GT(lit, 4);
  for (int i = 0; i < 60 && r->bActive; ++i) Step();
  EXPECT_FALSE(r->bActive);
  EXPECT_EQ(0, LitKeys());
  EXPECT_FALSE(Step());
}

TEST_F(KbPreviewTest, RandomKeysLightsOneKeyPerFrameAndFadesThem) {
  BuildKbFxRandomKeys(rec(), kMagenta, 5, 5, FALSE);  // 240, step 9
  pv.SetEffect(rec());
  EXPECT_EQ(1, LitKeys());
  int lit = -1;
  for (int i = 0; i < keys; ++i)
    if (pv.m_KeySlots[i].clr) lit = i;
  EXPECT_EQ(231, pv.m_KeySlots[lit].level);
  Step();
  EXPECT_EQ(222, pv.m_KeySlots[lit].level);
  Steps(40);
  EXPECT_GE(LitKeys(), 20);
  // No effect keys: nothing is drawn.
  pv.m_nEffectKeys = -5;
  BuildKbFxRandomKeys(rec(), kMagenta, 5, 5, FALSE);
  pv.SetEffect(rec());
  Steps(3);
  EXPECT_EQ(0, LitKeys());
}

TEST_F(KbPreviewTest, RainbowColumnsDrawsColumnsOrOneColourOnce) {
  BuildKbFxRainbowColumns(rec(), kBlue, 1, TRUE);
  pv.SetEffect(rec());
  EXPECT_EQ(kRed, Key(0x1B).clr);
  EXPECT_EQ(RGB(255, 127, 0), Key('Q').clr);
  EXPECT_EQ(100, Key('Q').level);
  EXPECT_EQ(kRed, Key(0x6D).clr);  // NumSub, column 19
  BuildKbFxRainbowColumns(rec(), kBlue, 2, FALSE);
  pv.SetEffect(rec());
  EXPECT_EQ(keys, LitKeys());
  EXPECT_EQ(120, Key('Q').level);
}

TEST_F(KbPreviewTest, APausedPreviewChangesNothingAndResumesWhereItStood) {
  const COLORREF three[3] = {kRed, kGreen, kBlue};
  BuildKbFxNeon(rec(), three, 3, 2, 1);
  pv.SetEffect(rec());
  Steps(9);
  pv.m_bPausePreview = 1;
  const COLORREF held = pv.m_KeySlots[0].clr;
  EXPECT_FALSE(Step());
  EXPECT_EQ(held, pv.m_KeySlots[0].clr);
  EXPECT_EQ(10u, KbFxAs<KbFxNeon>(pv.Effect())->nPosition);
  pv.m_bPausePreview = 0;
  Step();
  EXPECT_EQ(11u, KbFxAs<KbFxNeon>(pv.Effect())->nPosition);
}

TEST_F(KbPreviewTest, AnEffectSetWhileHiddenShowsItsFirstFrameWhenShown) {
  BuildKbFxStatic(rec(), kBlue, 10, FALSE);
  pv.SetEffect(rec(), false);
  EXPECT_EQ(0, LitKeys());
  EXPECT_TRUE(pv.ShowPendingFrame());
  EXPECT_EQ(keys, LitKeys());
  EXPECT_FALSE(pv.ShowPendingFrame());
}

// A digest of the slots after every frame: any change to an effect's frames
// changes it. Reactive effects get a press every 7 frames.
uint64_t RunDigest(KbPreview& pv, int frames, bool presses) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  for (int f = 0; f < frames; ++f) {
    if (presses && f % 7 == 0) pv.OnEffectKey(KbKeyRow(f % 6)[(f / 6) % 13], 0);
    pv.StepEffect(pv.Effect());
    for (const KB_KEY_SLOT& s : pv.m_KeySlots) mix(uint64_t{s.clr} << 32 | static_cast<uint32_t>(s.level));
  }
  return h;
}

TEST_F(KbPreviewTest, EveryEffectProducesItsGoldenFrames) {
  const COLORREF six[6] = {kRed, kGreen, kBlue, kMagenta, kYellow, RGB(0, 255, 255)};
  struct Case {
    const char* name;
    std::function<void(KbEffectRecord*)> build;
    uint64_t digest;
  };
  const Case cases[] = {
      {"Static", [](KbEffectRecord* r) { BuildKbFxStatic(r, kRed, 10, TRUE); }, 0xd7cdfeadfb68da13ull},
      {"Neon", [&](KbEffectRecord* r) { BuildKbFxNeon(r, six, 6, 3, 2); }, 0xe3021365508f3043ull},
      {"Respire", [&](KbEffectRecord* r) { BuildKbFxRespire(r, six, 6, 2, TRUE); }, 0x6659a7978a6d65e3ull},
      {"Fx4", [](KbEffectRecord* r) { BuildKbFx4(r); }, 0x60f1621bb8c59283ull},
      {"Paoma", [](KbEffectRecord* r) { BuildKbFxPaoma(r, kRed, 8, 2, TRUE, 0); }, 0xf03a25bd856a9bbfull},
      {"Wave", [](KbEffectRecord* r) { BuildKbFxWave(r, 3, 4, 2); }, 0x87b37779265160c3ull},
      {"Frames", [](KbEffectRecord* r) { BuildKbFxFrames(r, kRed, 10, 2, TRUE); }, 0xb3e358b70b7b5381ull},
      {"GroupCycle", [](KbEffectRecord* r) { BuildKbFxGroupCycle(r, 3, 4, 1); }, 0xafae95f259dbc57ull},
      {"Fx14", [](KbEffectRecord* r) { BuildKbFx14(r, 10); }, 0xfcf505e736cc35fdull},
      {"GroupRun", [](KbEffectRecord* r) { BuildKbFxGroupRun(r, kRed, 10, 2, TRUE); }, 0x590143ce8789c3f9ull},
      {"RandomColors", [](KbEffectRecord* r) { BuildKbFxRandomColors(r, 7, 2); }, 0x3ba8e288b71b1973ull},
      {"Reactive", [](KbEffectRecord* r) { BuildKbFxReactive(r, kRed, 10, 2, TRUE); }, 0xa8f0237024e70039ull},
      {"ReactiveFade", [](KbEffectRecord* r) { BuildKbFxReactiveFade(r, kRed, 3, 2, TRUE); }, 0x19f85e1d507041abull},
      {"Ripple", [](KbEffectRecord* r) { BuildKbFxRipple(r, kRed, 3, 2, TRUE); }, 0x7570036835b69293ull},
      {"Cross", [](KbEffectRecord* r) { BuildKbFxCross(r, kRed, 3, 2, TRUE); }, 0x9f711e1980264affull},
      {"RandomKeys", [](KbEffectRecord* r) { BuildKbFxRandomKeys(r, kRed, 3, 2, TRUE); }, 0xc3279fa3240c426cull},
      {"RandomCycle", [&](KbEffectRecord* r) { BuildKbFxRandomCycle(r, six, 6, 3, 2); }, 0x223072ad60e65b12ull},
      {"RainbowColumns", [](KbEffectRecord* r) { BuildKbFxRainbowColumns(r, kRed, 3, TRUE); }, 0x4dbc7296cac7bbe3ull},
      {"ReactiveRows", [](KbEffectRecord* r) { BuildKbFxReactiveRows(r, kRed, 3, 2, TRUE); }, 0x190dd937f83ccf7bull},
  };
  for (const Case& c : cases) {
    KbBuilderRandom().SetStart(1);
    pv.m_rng.SetStart(1);
    c.build(rec());
    ASSERT_TRUE(pv.SetEffect(rec())) << c.name;
    const uint64_t d = RunDigest(pv, 300, pv.m_bReactive != 0);
    EXPECT_EQ(c.digest, d) << c.name << std::hex << " 0x" << d;
  }
}

}  // namespace

// Mouse effect records: the bytes each builder writes and the state and band
// colours after the first steps.
#include "core/lighting/mseffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "core/lighting/colormath.h"
#include "core/lighting/fxrandom.h"

namespace {

// COLORREF keeps red in the low byte, which is why kRed is 0x0000FF and kBlue 0xFF0000.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// The record as little-endian 32-bit words.
template <class Rec>
std::vector<uint32_t> Words(const Rec& rec) {
  // The record is read as whole 32-bit words, sizeof(Rec) / 4 of them, so the expected map is
  // keyed by byte offsets that are multiples of four.
  std::vector<uint32_t> w(sizeof(Rec) / 4);
  std::memcpy(w.data(), &rec, sizeof(Rec));
  return w;
}

// Compares a record with the words named by byte offset; every other word
// must be 0.
template <class Rec>
void ExpectWords(const Rec& rec, const std::map<int, uint32_t>& named) {
  const std::vector<uint32_t> w = Words(rec);
  for (size_t i = 0; i < w.size(); ++i) {
    // Any offset absent from the map must read 0, so a builder that leaves stale bytes behind
    // fails here.
    const auto it = named.find(static_cast<int>(4 * i));
    EXPECT_EQ(it == named.end() ? 0u : it->second, w[i]) << "offset " << 4 * i;
  }
}

// A record copied in as the picture keeps it.
template <class Rec>
MsEffectRecord Copy(const Rec& rec) {
  MsEffectRecord r;
  // The copy takes only the header pointer, so the size stored in the header decides how many
  // bytes are copied into the union record.
  EXPECT_TRUE(AssignEffectRecord(r, &rec.h));
  return r;
}

struct Bands {
  COLORREF c[MS_FX_BAND_COLOURS] = {};
};

TEST(MsEffectBuild, OffAndStaticHoldOnlyTheirHeaderAndColour) {
  MsFxOffRecord off;
  // Filling the record with 0xAB first shows that BuildMsFxOff writes every byte, leaving only the
  // size word 12.
  std::memset(&off, 0xAB, sizeof(off));
  BuildMsFxOff(&off);
  ExpectWords(off, {{0, 12}});

  MsFxStaticRecord st;
  BuildMsFxStatic(&st, 0x0000FF, 5);
  // Word 0 is the record size and word 4 the id; level 5 halves 0xFF to 0x7F, while level 10
  // stores 0x123456 unscaled.
  ExpectWords(st, {{0, 16}, {4, 1}, {12, 0x00007F}});
  BuildMsFxStatic(&st, 0x123456, 10);
  EXPECT_EQ(0x123456u, st.colour);
}

TEST(MsEffectBuild, GradientAppendsTheFirstStopAndTakesItsPeriodFromTheSpeed) {
  const COLORREF two[] = {kRed, kBlue};
  MsFx2Record r;
  BuildMsFx2(&r, two, 2, 1);
  // Two colours become three stops, the first repeated at offset 20 to close the loop; offset 52
  // holds the stop count 3, and offsets 8 and 56 both hold 200 for speed 1.
  ExpectWords(r, {{0, 64}, {4, 2}, {8, 200}, {12, kRed}, {16, kBlue}, {20, kRed}, {52, 3}, {56, 200}});
  // Speed 1 gives period 200, speed 2 gives 100, speed 3 gives 30, and speed 4 or 0 gives 0.
  const int periods[][2] = {{1, 200}, {2, 100}, {3, 30}, {4, 0}, {0, 0}};
  for (const auto& p : periods) {
    BuildMsFx2(&r, two, 2, p[0]);
    EXPECT_EQ(p[1], r.h.period) << "speed " << p[0];
  }
  // No colours: no stops at all. Twelve colours: the nine that fit and the
  // closing stop.
  BuildMsFx2(&r, two, 0, 1);
  // With no colours the count word stays 0 and no closing stop is written, yet offsets 8 and 56
  // still carry 200.
  ExpectWords(r, {{0, 64}, {4, 2}, {8, 200}, {56, 200}});
  COLORREF many[12];
  for (int i = 0; i < 12; ++i) many[i] = 0x010101u * (i + 1);
  BuildMsFx2(&r, many, 12, 3);
  // Twelve colours are cut to the nine that fit, and stop 9 repeats the first colour, giving a
  // count of 10.
  EXPECT_EQ(10, r.count);
  EXPECT_EQ(many[8], r.stops[8]);
  EXPECT_EQ(many[0], r.stops[9]);
}

TEST(MsEffectBuild, BreathingKeepsItsColoursUnscaledAndStartsFalling) {
  const COLORREF c[] = {kRed, kGreen, kBlue};
  MsFx3Record r;
  BuildMsFx3(&r, c, 3, 2, 1);
  // Speed 2 gives period 50 and the colours stay unscaled; offset 72 carries the last argument 1,
  // offset 60 holds 20, and the words at 64 and 68 start at 255.
  ExpectWords(r, {{0, 84}, {4, 3}, {8, 50}, {12, kRed}, {16, kGreen}, {20, kBlue}, {52, 3},
                  {60, 20}, {64, 255}, {68, 255}, {72, 1}});
  BuildMsFx3(&r, c, 3, 4, 0);
  // Speeds 1 to 4 map to periods 70, 50, 30 and 0.
  EXPECT_EQ(0, r.h.period) << "speed 4: one frame";
  BuildMsFx3(&r, c, 3, 1, 0);
  EXPECT_EQ(70, r.h.period);
  BuildMsFx3(&r, c, 3, 3, 0);
  EXPECT_EQ(30, r.h.period);
}

TEST(MsEffectBuild, ColourCycleScalesItsColoursAndKeepsTheExtraValue) {
  const COLORREF c[] = {kWhite, 0x0000FF};
  MsFx4Record r;
  BuildMsFx4(&r, c, 2, 5, 1, 77);
  // Level 5 scales white to 0x7F7F7F and red to 0x00007F, speed 1 gives period 350, and the extra
  // value 77 lands unchanged at offset 60.
  ExpectWords(r, {{0, 64}, {4, 4}, {8, 350}, {12, 0x7F7F7F}, {16, 0x00007F}, {52, 2}, {60, 77}});
  BuildMsFx4(&r, c, 2, 5, 2, 0);
  EXPECT_EQ(250, r.h.period);
  BuildMsFx4(&r, c, 2, 5, 3, 0);
  EXPECT_EQ(150, r.h.period);
  BuildMsFx4(&r, c, 2, 5, 9, 0);
  EXPECT_EQ(0, r.h.period);
}

TEST(MsEffectBuild, MovingGradientRampsThePhasesAcrossTheBands) {
  const COLORREF c[] = {kRed, kBlue};
  MsFx5Record r;
  BuildMsFx5(&r, c, 2, 5, 3, 1);
  // Size 1712 and id 5 identify the moving gradient; speed argument 3 becomes the advance, and
  // level 5 halves each stop.
  EXPECT_EQ(1712, r.h.size);
  EXPECT_EQ(5, r.h.id);
  EXPECT_EQ(20, r.h.period);
  EXPECT_EQ(3, r.count);
  EXPECT_EQ(0x00007Fu, r.stops[0]);
  EXPECT_EQ(0x7F0000u, r.stops[1]);
  EXPECT_EQ(0x00007Fu, r.stops[2]) << "the closing stop is scaled like the others";
  EXPECT_EQ(3, r.rowsPerBand);
  EXPECT_EQ(146, r.bands);
  EXPECT_EQ(1000, r.span);
  EXPECT_EQ(3, r.advance);
  // Direction 1 ramps the phases by 2 per band, so band 145 holds 145 x 2 = 290.
  EXPECT_EQ(0, r.phase[0]);
  EXPECT_EQ(2, r.phase[1]);
  EXPECT_EQ(290, r.phase[145]);
  EXPECT_EQ(0, r.phase[146]) << "bands past the count stay 0";

  // Direction 2 reverses the same ramp, so band 0 holds 290 and band 145 holds 0.
  BuildMsFx5(&r, c, 2, 10, 3, 2);
  EXPECT_EQ(0, r.phase[145]);
  EXPECT_EQ(290, r.phase[0]);
  // The Step4 builder doubles the ramp to 4 per band, reaching 145 x 4 = 580 at the far end in
  // either direction.
  BuildMsFx5Step4(&r, c, 2, 10, 3, 1);
  EXPECT_EQ(4, r.phase[1]);
  EXPECT_EQ(580, r.phase[145]);
  BuildMsFx5Step4(&r, c, 2, 10, 3, 2);
  EXPECT_EQ(580, r.phase[0]);
  BuildMsFx5(&r, c, 2, 10, 3, 0);
  // Any direction other than 1 or 2, here 0, leaves all 146 phases at 0.
  for (int b = 0; b < 146; ++b) ASSERT_EQ(0, r.phase[b]) << "other directions keep every phase 0";

  // Nineteen colours and the closing stop fill the twenty stops.
  COLORREF many[25];
  for (int i = 0; i < 25; ++i) many[i] = 0x000001u * (i + 1);
  // Twenty-five colours are cut to nineteen so that the closing copy of the first colour is stop
  // 19, giving count 20.
  BuildMsFx5(&r, many, 25, 10, 1, 1);
  EXPECT_EQ(20, r.count);
  EXPECT_EQ(many[0], r.stops[19]);
}

TEST(MsEffectBuild, FadingBandsRampByThreeAndRevealEightyBands) {
  const COLORREF c[] = {kRed, kGreen};
  MsFx6Record r;
  // Speed 4 gives period 15 and advance 4; fade 220 and dark 250 are fixed, and 80 bands start
  // revealed.
  BuildMsFx6(&r, c, 2, 10, 4, 1);
  EXPECT_EQ(3320, r.h.size);
  EXPECT_EQ(6, r.h.id);
  EXPECT_EQ(15, r.h.period);
  EXPECT_EQ(2, r.count);
  EXPECT_EQ(0u, r.colours[2]) << "no closing stop";
  EXPECT_EQ(220, r.fade);
  EXPECT_EQ(250, r.dark);
  EXPECT_EQ(80, r.revealed);
  EXPECT_EQ(4, r.advance);
  // The phases ramp by 3 per band, so band 145 holds 145 x 3 = 435.
  EXPECT_EQ(3, r.phase[1]);
  EXPECT_EQ(435, r.phase[145]);
}

TEST(MsEffectBuild, CometStartsAtTheEndItRunsFrom) {
  const COLORREF c[] = {kWhite};
  MsFx8Record r;
  // Speed 2 gives period 18, the 146 bands span three rows each, and the tail is 420 long;
  // direction 2 leaves the head at 0.
  BuildMsFx8(&r, c, 1, 5, 2, 2, 1);
  ExpectWords(r, {{0, 136}, {4, 8}, {8, 18}, {12, 0x7F7F7F}, {92, 1}, {100, 3}, {104, 146}, {108, 420},
                  {116, 2}, {120, 1}, {124, 2}});
  // Direction 1 starts the head at the last band, 145, so the comet always enters from the end it
  // runs away from.
  BuildMsFx8(&r, c, 1, 5, 2, 1, 0);
  EXPECT_EQ(145, r.head);
}

TEST(MsEffectBuild, RotatingGradientSpansSixtyPerColour) {
  const COLORREF c[] = {kRed, kGreen, kBlue};
  MsFx9Record r;
  // The span is 60 per colour, 3 x 60 = 180; direction 2 starts the rotation at the last colour
  // index, 2, and speed 2 gives period 400.
  BuildMsFx9(&r, c, 3, 10, 2, 2);
  ExpectWords(r, {{0, 120}, {4, 9}, {8, 400}, {12, kRed}, {16, kGreen}, {20, kBlue}, {92, 3}, {96, 2},
                  {100, 3}, {104, 146}, {108, 180}, {112, 60}, {116, 2}});
  // Speed 1 gives 600, speed 3 gives 150 and speed 4 gives 500, and direction 1 starts the
  // rotation at 0.
  const int periods[][2] = {{1, 600}, {3, 150}, {4, 500}};
  for (const auto& p : periods) {
    BuildMsFx9(&r, c, 3, 10, p[0], 1);
    EXPECT_EQ(p[1], r.h.period);
    EXPECT_EQ(0, r.rotation);
  }
  // With no colours both the rotation and the span are 0, even under direction 2.
  BuildMsFx9(&r, c, 0, 10, 1, 2);
  EXPECT_EQ(0, r.rotation);
  EXPECT_EQ(0, r.span);
}

TEST(MsEffectBuild, NullRecordsAndNullColourListsAreHarmless) {
  const COLORREF c[] = {kRed};
  // Every builder returns without writing when the record is null.
  BuildMsFxOff(nullptr);
  BuildMsFxStatic(nullptr, kRed, 10);
  BuildMsFx2(nullptr, c, 1, 1);
  BuildMsFx3(nullptr, c, 1, 1, 0);
  BuildMsFx4(nullptr, c, 1, 10, 1, 0);
  BuildMsFx5(nullptr, c, 1, 10, 1, 1);
  BuildMsFx5Step4(nullptr, c, 1, 10, 1, 1);
  BuildMsFx6(nullptr, c, 1, 10, 1, 1);
  BuildMsFx8(nullptr, c, 1, 10, 1, 1, 0);
  BuildMsFx9(nullptr, c, 1, 10, 1, 1);
  MsFx4Record r;
  // A null colour list with a count of 5 yields a record of count 0 rather than a read through the
  // pointer.
  BuildMsFx4(&r, nullptr, 5, 10, 1, 0);
  EXPECT_EQ(0, r.count);
}

TEST(MsEffectRecordCopy, RefusesSizesNoBuilderMakes) {
  MsEffectRecord out;
  // Size 8 is smaller than any record a builder writes, and one word past MsEffectRecord would
  // overflow the copy, so both are refused, as is a null header.
  MsFxHeader h{8, 1, 0};
  EXPECT_FALSE(AssignEffectRecord(out, &h));
  h.size = static_cast<int32_t>(sizeof(MsEffectRecord)) + 4;
  EXPECT_FALSE(AssignEffectRecord(out, &h));
  EXPECT_FALSE(AssignEffectRecord(out, nullptr));
}

// ---- Steps ----

class MsStep : public ::testing::Test {
 protected:
  // Each new record also clears the bands, so colours from an earlier effect cannot show through
  // in later expectations.
  template <class Rec>
  void Set(const Rec& rec) {
    fx = Copy(rec);
    bands = Bands{};
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) StepMsEffect(fx, bands.c, rng);
  }
  MsEffectRecord fx{};
  Bands bands;
  // fx, bands and the generator persist across Step calls within one test, so every expectation
  // depends on all the steps before it.
  FxRandom rng{5};
};

TEST_F(MsStep, StaticColourIsBandZero) {
  MsFxStaticRecord r;
  BuildMsFxStatic(&r, 0x336699, 10);
  Set(r);
  Step();
  EXPECT_EQ(0x336699u, bands.c[0]);
}

TEST_F(MsStep, GradientAdvancesOnePositionPerStepAndWrapsAtTheSpan) {
  const COLORREF c[] = {kRed, kBlue};
  MsFx2Record r;
  BuildMsFx2(&r, c, 2, 1);
  Set(r);
  Step();
  EXPECT_EQ(kRed, bands.c[0]);
  // A step shows the current position and then advances it, so the first step shows red at
  // position 0 and leaves position 1.
  EXPECT_EQ(1, fx.fx2.position);
  Step(99);
  // After 100 steps the colour shown is from position 99, a blend of red toward blue at 99 of 100.
  EXPECT_EQ(BlendColor(kRed, kBlue, 100, 99), bands.c[0]);
  Step();
  EXPECT_EQ(kBlue, bands.c[0]) << "position 100 is the middle stop";
  Step(99);
  // The span is 200 for two colours and the closing stop; 101 + 99 reaches 200 and wraps to 0.
  EXPECT_EQ(0, fx.fx2.position) << "back to 0 when it reaches the span";
}

TEST_F(MsStep, BreathingFallsToTheLowestLevelThenShowsTheNextColourRising) {
  const COLORREF c[] = {kRed, kGreen};
  MsFx3Record r;
  BuildMsFx3(&r, c, 2, 1, 0);
  Set(r);
  COLORREF rows[1];
  Step();
  EXPECT_EQ(kRed, bands.c[0]);
  // The level starts at 255 and falls by 5 per step, so the first step shows level 250.
  EXPECT_EQ(250, fx.fx3.level);
  ASSERT_TRUE(MsRowColours(fx, bands.c, 1, rows));
  EXPECT_EQ(ScaleColor255(kRed, 250), rows[0]) << "the first frame shows colour 0 at level 250";
  Step(46);  // 255 - 47 x 5 = 20: this step selects the next colour
  EXPECT_EQ(20, fx.fx3.level);
  EXPECT_EQ(1, fx.fx3.index);
  EXPECT_EQ(1, fx.fx3.rising);
  EXPECT_EQ(kRed, bands.c[0]);
  Step();
  EXPECT_EQ(kGreen, bands.c[0]);
  // The new colour rises by 5 per step from 20.
  EXPECT_EQ(25, fx.fx3.level);
  Step(46);
  // 25 + 46 x 5 = 255, the top, where the breathing turns round and falls again.
  EXPECT_EQ(255, fx.fx3.level);
  EXPECT_EQ(0, fx.fx3.rising) << "falls again from the highest level";
  // 255 - 47 x 5 = 20 selects the next colour, and with two colours index 2 wraps to 0.
  Step(47);
  EXPECT_EQ(0, fx.fx3.index) << "back to the first colour at the colour count";
}

TEST_F(MsStep, RandomBreathingNeverRepeatsTheColourBefore) {
  const COLORREF c[] = {kRed, kGreen, kBlue};
  MsFx3Record r;
  BuildMsFx3(&r, c, 3, 1, 1);
  Set(r);
  rng.SetClock([] { return int64_t{42}; });
  COLORREF previous = 0;
  for (int i = 0; i < 50; ++i) {
    Step();
    EXPECT_NE(previous, bands.c[0]);
    // previousRandom holds the colour just shown, so the next draw can exclude it.
    EXPECT_EQ(bands.c[0], fx.fx3.previousRandom);
    previous = bands.c[0];
  }
}

TEST_F(MsStep, NoColoursShowBlackAndKeepTheIndexAtZero) {
  const COLORREF c[] = {kRed};
  MsFx3Record r3;
  BuildMsFx3(&r3, c, 0, 1, 0);
  Set(r3);
  // With no colours, a hundred steps show black and the index never moves off 0.
  Step(100);
  EXPECT_EQ(0u, bands.c[0]);
  EXPECT_EQ(0, fx.fx3.index);
  BuildMsFx3(&r3, c, 0, 1, 1);
  Set(r3);
  Step(3);
  EXPECT_EQ(0u, bands.c[0]);

  MsFx4Record r4;
  BuildMsFx4(&r4, c, 0, 10, 1, 0);
  Set(r4);
  Step(5);
  EXPECT_EQ(0u, bands.c[0]);
  EXPECT_EQ(0, fx.fx4.index);

  MsFx8Record r8;
  BuildMsFx8(&r8, c, 0, 10, 50, 1, 1);
  Set(r8);
  Step(40);
  EXPECT_EQ(0, fx.fx8.index);
  for (int b = 0; b < 146; ++b) ASSERT_EQ(0u, bands.c[b]);

  MsFx9Record r9;
  BuildMsFx9(&r9, c, 0, 10, 1, 2);
  Set(r9);
  Step(3);
  EXPECT_EQ(0, fx.fx9.rotation);
  for (int b = 0; b < 146; ++b) ASSERT_EQ(0u, bands.c[b]);
}

TEST_F(MsStep, ColourCycleShowsOneColourPerStep) {
  const COLORREF c[] = {kRed, kGreen, kBlue};
  MsFx4Record r;
  BuildMsFx4(&r, c, 3, 10, 1, 0);
  Set(r);
  const COLORREF expected[] = {kRed, kGreen, kBlue, kRed};
  for (COLORREF e : expected) {
    Step();
    EXPECT_EQ(e, bands.c[0]);
  }
}

TEST_F(MsStep, MovingGradientWrapsPhasesPastTheSpan) {
  const COLORREF c[] = {kRed, kBlue};
  MsFx5Record r;
  BuildMsFx5(&r, c, 2, 10, 2, 1);
  // The phases are seeded near the span of 1000: 999 + 2 = 1001 wraps to 1, while 998 + 2 = 1000
  // stays, because only values past the span wrap.
  r.phase[0] = 999;
  r.phase[1] = 998;
  Set(r);
  Step();
  EXPECT_EQ(1, fx.fx5.phase[0]);
  EXPECT_EQ(1000, fx.fx5.phase[1]);
  EXPECT_EQ(6, fx.fx5.phase[2]);
  // Colours are drawn from the phases before the advance, so band 0 shows phase 999 and band 2
  // shows phase 4, which then moves on to 6.
  EXPECT_EQ(GradientColorAt(r.stops, 3, 1000, 999), bands.c[0]);
  EXPECT_EQ(GradientColorAt(r.stops, 3, 1000, 4), bands.c[2]);
  Step();
  // Band 1 now draws phase 1000, which is exactly the closing stop, red.
  EXPECT_EQ(kRed, bands.c[1]) << "phase 1000 is the closing stop";
}

TEST_F(MsStep, FadingBandsStayDarkAboveTheRevealedCount) {
  const COLORREF c[] = {kRed, kGreen};
  MsFx6Record r;
  BuildMsFx6(&r, c, 2, 10, 10, 1);
  Set(r);
  Step();
  EXPECT_EQ(kRed, bands.c[0]);
  // Band 1 has phase 3 and blends from red toward black at 3 of the 220-long fade.
  EXPECT_EQ(BlendColor(kRed, 0, 220, 3), bands.c[1]);
  EXPECT_EQ(0u, bands.c[81]) << "band 81 is above the 80 revealed";
  // Each step reveals one more band, starting from the 80 set by the builder.
  EXPECT_EQ(81, fx.fx6.revealed);
  // A phase past fade + dark starts over with the band's next colour.
  fx.fx6.phase[0] = 465;
  Step();
  // 465 + 10 = 475 exceeds fade + dark = 470 and starts over at 475 - 470 = 5.
  EXPECT_EQ(5, fx.fx6.phase[0]);
  EXPECT_EQ(1, fx.fx6.index[0]);
  Step(200);
  // 81 + 200 would pass 146, so revealed stops at the band count.
  EXPECT_EQ(146, fx.fx6.revealed) << "stops at the band count";
}

TEST_F(MsStep, CometHeadRunsDownTheBandsDrainsAndBounces) {
  const COLORREF c[] = {kRed, kGreen};
  MsFx8Record r;
  // Advance 50, direction 2 (running up from band 0) and bounce 1.
  BuildMsFx8(&r, c, 2, 10, 50, 2, 1);
  Set(r);
  Step();
  EXPECT_EQ(kRed, bands.c[0]);
  EXPECT_EQ(50, fx.fx8.head);
  Step();
  EXPECT_EQ(kRed, bands.c[50]) << "the head";
  // Each band behind the head sits 5 further along the 420-long tail, so band 49 is at offset 5.
  EXPECT_EQ(BlendColor(kRed, 0, 420, 5), bands.c[49]);
  EXPECT_EQ(0u, bands.c[51]) << "bands ahead of the head are not visited";
  Step();
  EXPECT_EQ(0u, bands.c[15]) << "offset 425 is past the tail";
  // The third step draws the head at 100: band 16 is 84 x 5 = 420, the tail's end, and band 15 at
  // 425 is dark.
  EXPECT_EQ(BlendColor(kRed, 0, 420, 420), bands.c[16]);
  EXPECT_EQ(150, fx.fx8.head) << "the head may pass the last band";
  Step();
  // Once the head has passed the last band, drain grows each step, reaching 250 here.
  EXPECT_EQ(250, fx.fx8.drain);
  Step();  // drain 500 > 420: next colour, and the bounce turns it round
  EXPECT_EQ(0, fx.fx8.drain);
  EXPECT_EQ(1, fx.fx8.index);
  EXPECT_EQ(1, fx.fx8.direction);
  EXPECT_EQ(145, fx.fx8.head);
  Step();
  EXPECT_EQ(kGreen, bands.c[145]);
  // Direction 1 runs the head down by the advance, 145 - 50 = 95.
  EXPECT_EQ(95, fx.fx8.head);
}

TEST_F(MsStep, RotatingGradientStartsEachStepOneColourFurther) {
  const COLORREF c[] = {kRed, kGreen, kBlue};
  MsFx9Record r;
  BuildMsFx9(&r, c, 3, 10, 1, 1);
  Set(r);
  Step();
  EXPECT_EQ(kRed, bands.c[0]);
  // Each band covers three rows, so band 30 is row 90 and band 60 is row 180.
  EXPECT_EQ(kGreen, bands.c[30]) << "row 90 of span 180 is the middle stop";
  EXPECT_EQ(kBlue, bands.c[60]) << "rows at or past the span take the last colour";
  Step();
  // Direction 1 adds one to the rotation each step, so the next step starts at green.
  EXPECT_EQ(kGreen, bands.c[0]);
  BuildMsFx9(&r, c, 3, 10, 1, 2);
  Set(r);
  Step();
  EXPECT_EQ(kBlue, bands.c[0]) << "direction 2 starts at the last colour and runs backwards";
  EXPECT_EQ(kGreen, bands.c[30]);
  EXPECT_EQ(0, fx.fx9.rotation) << "rotation 2 + 1 wraps to 0 in both directions";
}

TEST_F(MsStep, RowsTakeTheirBandInGroupsOfThreeAndStartOverAfterTheCount) {
  const COLORREF c[] = {kRed, kBlue};
  MsFx5Record r;
  BuildMsFx5(&r, c, 2, 10, 1, 1);
  Set(r);
  Step();
  std::vector<COLORREF> rows(500);
  // Each group of three rows shares a band: rows 0 to 2 take band 0 and row 3 takes band 1, so row
  // 437 takes band 145 and row 438 = 146 x 3 starts over at band 0.
  ASSERT_TRUE(MsRowColours(fx, bands.c, 500, rows.data()));
  EXPECT_EQ(bands.c[0], rows[2]);
  EXPECT_EQ(bands.c[1], rows[3]);
  EXPECT_EQ(bands.c[145], rows[437]);
  EXPECT_EQ(bands.c[0], rows[438]);

  MsFxOffRecord off;
  BuildMsFxOff(&off);
  Set(off);
  Step();
  EXPECT_FALSE(MsRowColours(fx, bands.c, 500, rows.data())) << "id 0 draws no tint";
  // Only ids with a tint return true; 0 and 7 leave the rows untouched.
  fx.h.id = 7;
  EXPECT_FALSE(MsRowColours(fx, bands.c, 500, rows.data())) << "nor does an id the mouse does not know";
}

}  // namespace

// The pad's LED frame: cells from the configured corners, the pad builders'
// records and cell tables, and the steps of every pad effect.
#include "core/lighting/padeffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/lighting/colormath.h"
#include "core/lighting/fxrandom.h"

namespace {

// Checks PadFrame against fixed corners and cell sizes: first the cell geometry and the 820-cell
// cap, then each pad effect builder's record fields and what stepping that record does to cell
// levels, indices, colours and the record's own state. Effect tests share the PadStep fixture. A
// builder fills a typed record, Set copies it into the generic MsEffectRecord through its header,
// and Step advances the frame with an FxRandom seeded with 9. Expected values are worked by hand
// from the default frame of 536 cells.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kMagenta = 0xFF00FF;
constexpr POINT kCorner1{23, 47}, kCorner2{484, 372};

// Copies any builder's record into the generic effect record through its header h; the EXPECT_TRUE
// fails the test if AssignEffectRecord rejects that header.
template <class Rec>
MsEffectRecord Copy(const Rec& rec) {
  MsEffectRecord r;
  EXPECT_TRUE(AssignEffectRecord(r, &rec.h));
  return r;
}

TEST(PadFrameCells, DefaultConfigurationMakes536CellsRoundTheFrame) {
  // Top and bottom strips span x2 - x1 + 16 = 477 pixels, cut into 159 cells of 3. The sides span
  // y2 - y1 = 325 rows, giving 109 cells, so 159 + 109 + 159 + 109 = 536.
  const PadFrame f(kCorner1, kCorner2, 16);
  EXPECT_EQ(536, f.CellCount());
  EXPECT_EQ(159, f.StripCells(PadFrame::TOP));
  EXPECT_EQ(109, f.StripCells(PadFrame::LEFT));
  EXPECT_EQ(159, f.StripCells(PadFrame::BOTTOM));
  EXPECT_EQ(109, f.StripCells(PadFrame::RIGHT));
  EXPECT_FALSE(f.Overflowed());
  // Top strip from its right end; left from the top; bottom from the left;
  // right from the bottom.
  EXPECT_EQ((RECT{489, 31, 492, 47}), f.CellAt(0).rc);
  // Top cells sit in the 16 pixels above y1 and reach 8 pixels past each corner, from x 15 (23 -
  // 8) to 492 (484 + 8).
  EXPECT_EQ((RECT{15, 31, 18, 47}), f.CellAt(158).rc);
  EXPECT_EQ((RECT{7, 47, 23, 50}), f.CellAt(159).rc);
  EXPECT_EQ((RECT{7, 371, 23, 372}), f.CellAt(267).rc) << "325 rows: 108 cells of 3 and one of 1";
  EXPECT_EQ((RECT{15, 372, 18, 388}), f.CellAt(268).rc);
  EXPECT_EQ((RECT{484, 369, 500, 372}), f.CellAt(427).rc);
  EXPECT_EQ((RECT{484, 47, 500, 48}), f.CellAt(535).rc);
}

TEST(PadFrameCells, StripsOfNoLengthHaveNoCellsAndTheCountStopsAt820) {
  const PadFrame flat(POINT{100, 100}, POINT{50, 100}, 16);  // x2 < x1, y2 == y1
  EXPECT_EQ(0, flat.StripCells(PadFrame::LEFT));
  EXPECT_EQ(0, flat.StripCells(PadFrame::RIGHT));
  EXPECT_EQ(0, flat.StripCells(PadFrame::TOP)) << "length 50 - 100 + 16 = -34";
  EXPECT_EQ(0, flat.CellCount());

  // Top length 1510 - 10 + 8 = 1508 gives 503 cells. The left strip would need 334, but only 820 -
  // 503 = 317 fit, so the bottom and right get none.
  const PadFrame big(POINT{10, 10}, POINT{1510, 1010}, 8);
  EXPECT_TRUE(big.Overflowed());
  EXPECT_EQ(PAD_CELLS_MAX, big.CellCount());
  EXPECT_EQ(503, big.StripCells(PadFrame::TOP));
  EXPECT_EQ(317, big.StripCells(PadFrame::LEFT)) << "cells beyond 820 are not made";
  EXPECT_EQ(0, big.StripCells(PadFrame::BOTTOM));
}

class PadStep : public ::testing::Test {
 protected:
  template <class Rec>
  void Set(const Rec& rec) {
    fx = Copy(rec);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) frame.Step(fx, rng);
  }
  std::vector<int> Levels(int from, int count) const {
    std::vector<int> v;
    // Indices wrap modulo the cell count, so a window that starts near the end continues at cell
    // 0.
    for (int i = 0; i < count; ++i) v.push_back(frame.CellAt((from + i) % frame.CellCount()).level);
    return v;
  }
  PadFrame frame{kCorner1, kCorner2, 16};
  MsEffectRecord fx{};
  FxRandom rng{9};
};

TEST_F(PadStep, WholeEffectsColourEveryLitPixelAlike) {
  MsFxStaticRecord st;
  BuildMsFxStatic(&st, kGreen, 10);
  Set(st);
  Step();
  COLORREF whole = 0;
  EXPECT_EQ(PadFrame::Tint::Whole, frame.TintKind(fx, &whole));
  EXPECT_EQ(kGreen, whole);

  const COLORREF c[] = {kRed, kBlue};
  MsFx3Record br;
  BuildMsFx3(&br, c, 2, 1, 0);
  Set(br);
  Step();
  EXPECT_EQ(PadFrame::Tint::Whole, frame.TintKind(fx, &whole));
  // One step of the two-colour effect leaves the whole pad on red, scaled to level 250.
  EXPECT_EQ(ScaleColor255(kRed, 250), whole);

  MsFxOffRecord off;
  BuildMsFxOff(&off);
  Set(off);
  Step();
  EXPECT_EQ(PadFrame::Tint::None, frame.TintKind(fx, &whole));
}

TEST_F(PadStep, RainbowTurnsByTheShiftWithANonNegativeRemainder) {
  const COLORREF c[] = {kRed, kGreen, kBlue};
  PadFx5Record r;
  // Period and shift depend on the last two arguments: (1, 3) gives 70 and 8, (2, 4) gives 50 and
  // 10, and (3, 4) gives 40 and 16.
  frame.BuildFx5(&r, c, 3, 10, 1, 3);
  EXPECT_EQ(32, r.h.size);
  EXPECT_EQ(70, r.h.period);
  EXPECT_EQ(8, r.shift);
  EXPECT_EQ(3, r.direction);
  const COLORREF ramp[] = {kRed, kGreen, kBlue, kRed};
  // Cell colours follow a ramp over all 536 cells that repeats the first colour at the end, so the
  // two ends of the frame meet.
  EXPECT_EQ(GradientColorAt(ramp, 4, 536, 300), frame.CellColour(300));
  EXPECT_EQ(300, frame.CellAt(300).index);
  Set(r);
  Step();
  EXPECT_EQ(2, frame.CellAt(530).index) << "530 + 8 modulo 536";
  EXPECT_EQ(frame.CellColour(2), frame.CellTint(fx, 530));

  frame.BuildFx5(&r, c, 3, 10, 2, 4);
  EXPECT_EQ(50, r.h.period);
  EXPECT_EQ(10, r.shift);
  Set(r);
  Step();
  EXPECT_EQ(530, frame.CellAt(4).index) << "backward: 4 - 10 becomes 530, never negative";
  frame.BuildFx5(&r, c, 3, 10, 3, 4);
  EXPECT_EQ(40, r.h.period);
  EXPECT_EQ(16, r.shift);
}

TEST_F(PadStep, PulseRunsRoundAndCountsRevolutions) {
  PadFx6Record r;
  // This builds a pulse of 150 cells, going from black through the colour and back to black. Each
  // step moves the start back by 200, wrapping by adding 536.
  frame.BuildFx6(&r, kRed, 10, 200, 7);
  EXPECT_EQ(32, r.h.size);
  EXPECT_EQ(25, r.h.period);
  EXPECT_EQ(150, r.pulse);
  EXPECT_EQ(7, r.value);
  EXPECT_EQ(kRed, frame.CellColour(75)) << "the middle of black, colour, black";
  EXPECT_EQ(0u, frame.CellColour(0));
  // Cells past the pulse keep its last index, 149.
  EXPECT_EQ(149, frame.CellAt(400).index);
  Set(r);
  Step();
  // The first step draws from the old start 0 and only then moves the start to 336, so the drawing
  // lags the stored start by one step.
  EXPECT_EQ(0, frame.CellAt(0).index);
  EXPECT_EQ(149, frame.CellAt(150).index);
  EXPECT_EQ(336, fx.pad6.start) << "0 - 200 + 536";
  EXPECT_EQ(1, fx.pad6.revolutions);
  Step();
  // Cells 336 to 486 now carry indices 0 to 149, and 336 - 200 = 136 becomes the next start.
  EXPECT_EQ(0, frame.CellAt(336).index);
  EXPECT_EQ(100, frame.CellAt(436).index);
  EXPECT_EQ(149, frame.CellAt(486).index);
  EXPECT_EQ(136, fx.pad6.start);
}

TEST_F(PadStep, RotatingRampMovesItsStartEachStep) {
  const COLORREF c[] = {kRed, kGreen, kBlue};
  PadFx7Record r;
  frame.BuildFx7(&r, c, 3, 10, 1);
  // count 4 is the three colours plus the first one again, which closes the ramp. The period is
  // 1000, 500 or 300 for a last argument of 1, 2 or 3.
  EXPECT_EQ(136, r.h.size);
  EXPECT_EQ(1000, r.h.period);
  EXPECT_EQ(4, r.count);
  EXPECT_EQ(kRed, r.stops[3]);
  EXPECT_EQ(3, r.direction);
  EXPECT_EQ(10, r.level);
  Set(r);
  Step();
  EXPECT_EQ(kRed, frame.CellColour(0));
  EXPECT_EQ(1, fx.pad7.rotation);
  Step();
  EXPECT_EQ(kGreen, frame.CellColour(0));
  EXPECT_EQ(frame.CellColour(10), frame.CellTint(fx, 10));
  // Direction is switched by hand on the copied record: stepping back from rotation 0 wraps to
  // index 2, the last of the three colours.
  fx.pad7.direction = 1;
  fx.pad7.rotation = 0;
  Step();
  EXPECT_EQ(2, fx.pad7.rotation) << "backwards from 0 to the last colour";
  frame.BuildFx7(&r, c, 3, 10, 3);
  EXPECT_EQ(300, r.h.period);
  frame.BuildFx7(&r, c, 3, 10, 2);
  EXPECT_EQ(500, r.h.period);
}

TEST_F(PadStep, RandomStopsNeverRepeatTheirNeighbour) {
  const COLORREF c[] = {kRed, kGreen, kBlue, kMagenta};
  PadFx8Record r;
  frame.BuildFx8(&r, c, 4, 10, 3);
  EXPECT_EQ(200, r.h.period);
  EXPECT_EQ(4, r.count);
  Set(r);
  // Pins the clock FxRandom reads to one value. Each step must then pick a new first stop, keep
  // adjacent stops distinct and repeat the first stop in slot 4 to close the ramp.
  rng.SetClock([] { return int64_t{1700000000}; });
  for (int i = 0; i < 20; ++i) {
    const COLORREF before = fx.pad8.previous[0];
    Step();
    const COLORREF* s = fx.pad8.previous;
    EXPECT_NE(before, s[0]);
    for (int k = 1; k < 4; ++k) EXPECT_NE(s[k - 1], s[k]);
    EXPECT_EQ(s[0], s[4]);
    EXPECT_EQ(s[0], frame.CellColour(0));
  }
}

TEST_F(PadStep, RunningFillRunsDownBothSidesHoldsEightTicksAndReturns) {
  PadFx9Record r;
  frame.BuildFx9(&r, 10, 1);
  EXPECT_EQ(6612, r.h.size);
  EXPECT_EQ(70, r.h.period);
  EXPECT_EQ(10, r.step);
  // Runs from the middle of the top strip (79) to the middle of the bottom
  // strip (159 + 109 + 79 = 347).
  EXPECT_EQ(269, r.lengthA);
  // Run A climbs cell indices from 79 through the left strip to 347, 269 cells. Run B falls from
  // 79 to 0, wraps to 535 and stops at 348, 80 + 188 = 268 cells.
  EXPECT_EQ(79, r.runA[0]);
  EXPECT_EQ(347, r.runA[268]);
  EXPECT_EQ(268, r.lengthB);
  EXPECT_EQ(79, r.runB[0]);
  EXPECT_EQ(0, r.runB[79]);
  EXPECT_EQ(535, r.runB[80]);
  EXPECT_EQ(348, r.runB[267]);
  EXPECT_EQ(kRed, frame.CellColour(0));
  EXPECT_EQ(0, frame.CellAt(100).level);

  Set(r);
  Step();
  // The head advances by step 10 each tick. Cells at or past the head stay at 0, and levels behind
  // it grow with distance: 1 cell back is 12 and 10 cells back is 120.
  EXPECT_EQ(10, fx.pad9.positionA);
  EXPECT_EQ(0, frame.CellAt(r.runA[10]).level);
  EXPECT_EQ(12, frame.CellAt(r.runA[9]).level);
  EXPECT_EQ(120, frame.CellAt(r.runA[0]).level);
  EXPECT_EQ(120, frame.CellAt(r.runB[0]).level);
  EXPECT_EQ(0, frame.CellAt(r.runA[11]).level);
  Step(2);
  EXPECT_EQ(255, frame.CellAt(r.runA[0]).level) << "past 21 cells from the head: full";
  EXPECT_EQ(ScaleColor255(frame.CellColour(r.runA[1]), 255), frame.CellTint(fx, r.runA[1]));

  // After three steps the head is at 30. Another 24 steps reach 270, past run A's 269 cells, and
  // that sets hold.
  Step(24);  // position 270 passes run A's 269 cells: hold
  EXPECT_EQ(1, fx.pad9.hold);
  // hold stays set for seven ticks and clears on the eighth while the pad stays full. The next
  // step reverses and moves the head back by 10, from 270 to 260.
  for (int t = 1; t <= 8; ++t) {
    Step();
    EXPECT_EQ(255, frame.CellAt(300).level);
    EXPECT_EQ(t < 8 ? 1 : 0, fx.pad9.hold) << "tick " << t;
  }
  Step();
  EXPECT_EQ(260, fx.pad9.positionA) << "then the fill runs back";
  EXPECT_EQ(1, fx.pad9.backward);
}

TEST_F(PadStep, MovingStopsAdvanceTheirFivePositions) {
  const COLORREF c[] = {kRed, kBlue};
  PadFx10Record r;
  frame.BuildFx10(&r, c, 2, 10, 3);
  EXPECT_EQ(80, r.h.period);
  EXPECT_EQ(7, r.step);
  EXPECT_EQ(3, r.count);
  // The positions start at multiples of 107, which is 536 / 5 rounded down, with the last slot at
  // 0. Each step adds 7, so 107 becomes 114.
  const int expected[5] = {0, 107, 214, 321, 0};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(expected[p], r.position[p]);
  Set(r);
  Step();
  EXPECT_EQ(114, fx.pad10.position[1]);
  EXPECT_EQ(kRed, frame.CellColour(0));
  // 530 + 7 = 537 passes the cell count, so the position resets to 0 rather than wrapping to 1.
  fx.pad10.position[0] = 530;
  Step();
  EXPECT_EQ(0, fx.pad10.position[0]) << "back to 0 at the cell count";
}

TEST_F(PadStep, RunningLightPairsRiseThenFade) {
  const COLORREF c[] = {kRed, kGreen};
  PadFx11Record r;
  frame.BuildFx11(&r, c, 2, 10, 1, 3);
  EXPECT_EQ(70, r.h.period);
  EXPECT_EQ(22, r.step);
  EXPECT_EQ(0, r.position);
  Set(r);
  Step();
  // 16 rising pairs and 253 fading ones make 538 writes round 536 cells: the
  // last pair lands on the first.
  EXPECT_EQ((std::vector<int>{3, 3, 26, 26, 42, 42}), Levels(0, 6));
  EXPECT_EQ((std::vector<int>{250, 250, 255, 255, 254, 254}), Levels(30, 6));
  EXPECT_EQ(514, fx.pad11.position) << "0 - 22 + 536";
  EXPECT_EQ(ScaleColor255(frame.CellColour(2), 26), frame.CellTint(fx, 2));

  // With (3, 4) the position starts at the last cell, 535, and step is 42. The position moves
  // forward by the step and wraps at 536.
  frame.BuildFx11(&r, c, 2, 10, 3, 4);
  EXPECT_EQ(535, r.position);
  EXPECT_EQ(42, r.step);
  Set(r);
  Step();
  // Levels climb in pairs below cell 535 and reach the full 255 by cell 503.
  EXPECT_EQ(3, frame.CellAt(535).level);
  EXPECT_EQ(3, frame.CellAt(534).level);
  EXPECT_EQ(63, frame.CellAt(533).level);
  EXPECT_EQ(245, frame.CellAt(505).level);
  EXPECT_EQ(255, frame.CellAt(503).level);
  EXPECT_EQ(41, fx.pad11.position) << "535 + 42 - 536";
}

TEST_F(PadStep, BlinkShowsEachColourThenBlack) {
  const COLORREF c[] = {kRed, kBlue};
  PadFx12Record r;
  // The list pairs each colour with black, so the steps show red, black, blue, black and then red
  // again.
  frame.BuildFx12(&r, c, 2, 1);
  EXPECT_EQ(800, r.h.period);
  EXPECT_EQ(4, r.count);
  EXPECT_EQ((std::vector<COLORREF>{kRed, 0, kBlue, 0}), std::vector<COLORREF>(r.list, r.list + 4));
  Set(r);
  const COLORREF expected[] = {kRed, 0, kBlue, 0, kRed};
  for (COLORREF e : expected) {
    Step();
    EXPECT_EQ(e, frame.CellTint(fx, 200));
  }
  // The period is 800, 400 or 300 for a last argument of 1, 2 or 3.
  frame.BuildFx12(&r, c, 2, 3);
  EXPECT_EQ(300, r.h.period);
  frame.BuildFx12(&r, c, 2, 2);
  EXPECT_EQ(400, r.h.period);
  COLORREF many[15] = {};
  frame.BuildFx12(&r, many, 15, 2);
  EXPECT_EQ(20, r.count) << "ten colours and their blacks fill the list";
}

// With a colour count of 0 the red in the array is never used: cells stay black and the blink
// position stays at 0.
TEST_F(PadStep, NoColoursGiveBlackCells) {
  const COLORREF c[] = {kRed};
  PadFx7Record r7;
  frame.BuildFx7(&r7, c, 0, 10, 1);
  Set(r7);
  Step(3);
  EXPECT_EQ(0u, frame.CellColour(100));
  PadFx8Record r8;
  frame.BuildFx8(&r8, c, 0, 10, 1);
  Set(r8);
  Step(3);
  EXPECT_EQ(0u, frame.CellColour(100));
  PadFx12Record r12;
  frame.BuildFx12(&r12, c, 0, 1);
  Set(r12);
  Step(3);
  EXPECT_EQ(0u, frame.CellColour(0));
  EXPECT_EQ(0, fx.pad12.position);
}

TEST(PadFrameWithoutCells, CellEffectsChangeNothing) {
  // x2 < x1 and y2 < y1 with cell size 0 leave no cells. The stepping loop below only has to
  // finish for every cell effect.
  PadFrame f(POINT{10, 10}, POINT{5, 5}, 0);
  ASSERT_EQ(0, f.CellCount());
  FxRandom rng(1);
  const COLORREF c[] = {kRed, kGreen};
  PadFx5Record r5;
  f.BuildFx5(&r5, c, 2, 10, 1, 4);
  PadFx6Record r6;
  f.BuildFx6(&r6, kRed, 10, 5, 0);
  PadFx9Record r9;
  f.BuildFx9(&r9, 10, 1);
  EXPECT_EQ(0, r9.lengthA);
  EXPECT_EQ(0, r9.lengthB);
  PadFx11Record r11;
  f.BuildFx11(&r11, c, 2, 10, 1, 4);
  EXPECT_EQ(0, r11.position);
  for (MsEffectRecord fx : {Copy(r5), Copy(r6), Copy(r9), Copy(r11)})
    for (int i = 0; i < 30; ++i) f.Step(fx, rng);
}

TEST(PadFrameCut, RunsOfTheFillNameOnlyCellsThatWereMade) {
  // In the capped frame the fill runs must name only the 820 cells that exist, and 200 steps must
  // run over those cells.
  PadFrame f(POINT{10, 10}, POINT{1510, 1010}, 8);
  PadFx9Record r;
  f.BuildFx9(&r, 10, 2);
  ASSERT_LE(r.lengthA, PAD_CELLS_MAX);
  ASSERT_LE(r.lengthB, PAD_CELLS_MAX);
  for (int i = 0; i < r.lengthA; ++i) ASSERT_LT(r.runA[i], f.CellCount());
  for (int i = 0; i < r.lengthB; ++i) ASSERT_LT(r.runB[i], f.CellCount());
  FxRandom rng(1);
  MsEffectRecord fx = Copy(r);
  for (int i = 0; i < 200; ++i) f.Step(fx, rng);
}

}  // namespace

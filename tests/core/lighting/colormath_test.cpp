// Colour arithmetic of the previews: blends, gradients, brightness scaling,
// the alpha mix of one lit pixel and of a picture's lit pixels, and the
// previews' random source.
#include "core/lighting/colormath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/lighting/fxrandom.h"
#include "core/lighting/fxtint.h"

namespace {

TEST(BlendColor, EndsAndMiddle) {
  const COLORREF from = RGB(10, 20, 30), to = RGB(110, 20, 0);
  EXPECT_EQ(from, BlendColor(from, to, 10, 0));
  EXPECT_EQ(RGB(60, 20, 15), BlendColor(from, to, 10, 5));
  EXPECT_EQ(to, BlendColor(from, to, 10, 10));
  // The increment is kept in single precision: 255 / 7 * 7 truncates to 254.
  EXPECT_EQ(RGB(254, 0, 0), BlendColor(RGB(0, 0, 0), RGB(255, 0, 0), 7, 7));
  // Falling channels truncate toward zero as well.
  EXPECT_EQ(RGB(0, 0, 127), BlendColor(RGB(0, 0, 255), RGB(0, 0, 0), 2, 1));
}

TEST(BlendColor, SameColourAtEveryStep) {
  for (int step = 0; step <= 12; ++step) EXPECT_EQ(0x123456u, BlendColor(0x123456, 0x123456, 12, step)) << step;
}

TEST(BlendColor, ZeroOrNegativeStepsGiveFrom) {
  EXPECT_EQ(0x102030u, BlendColor(0x102030, 0xFFFFFF, 0, 0));
  EXPECT_EQ(0x102030u, BlendColor(0x102030, 0xFFFFFF, 0, 5));
  EXPECT_EQ(0x102030u, BlendColor(0x102030, 0xFFFFFF, -3, 1));
  // The high byte of the inputs never reaches the result.
  EXPECT_EQ(0x102030u, BlendColor(0xFF102030, 0xFF102030, 4, 2));
}

class Gradient : public ::testing::Test {
 protected:
  // Nine stops over 200 positions: segments of 25.
  const COLORREF stops[9] = {RGB(255, 0, 0),   RGB(255, 128, 0), RGB(255, 255, 0), RGB(0, 255, 0),  RGB(0, 255, 255),
                             RGB(0, 0, 255),   RGB(128, 0, 255), RGB(255, 0, 255), RGB(255, 255, 255)};
};

TEST_F(Gradient, NineStopsOverTwoHundredPositions) {
  struct Case {
    int position;
    COLORREF expected;
  } cases[] = {
      {0, stops[0]},
      {25, stops[1]},
      {50, stops[2]},
      {12, BlendColor(stops[0], stops[1], 25, 12)},
      {100, stops[4]},
      {199, BlendColor(stops[7], stops[8], 25, 24)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, GradientColorAt(stops, 9, 200, c.position)) << c.position;
  EXPECT_EQ(RGB(255, 244, 255), GradientColorAt(stops, 9, 200, 199));
}

TEST(GradientColorAt, OnlyTheSegmentIsRoundedToSinglePrecision) {
  // Seven stops over 22 positions: segment 3.6666667f, so 3 * segment is a
  // hair above 11. Single-precision arithmetic after the segment would put
  // position 11 on stop 3 and position 14 at step 3 of stops 3 to 4.
  const COLORREF stops[7] = {RGB(0, 0, 255),   RGB(0, 255, 0),     RGB(0, 0, 0), RGB(100, 0, 0),
                             RGB(190, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)};
  struct Case {
    int position;
    COLORREF blend, expected;
  } cases[] = {
      {11, BlendColor(stops[2], stops[3], 3, 3), RGB(99, 0, 0)},
      {14, BlendColor(stops[3], stops[4], 3, 2), RGB(160, 0, 0)},
      {15, BlendColor(stops[4], stops[5], 3, 0), stops[4]},
      {21, BlendColor(stops[5], stops[6], 3, 2), RGB(85, 85, 85)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.blend, c.expected) << c.position;
    EXPECT_EQ(c.expected, GradientColorAt(stops, 7, 22, c.position)) << c.position;
  }
}

TEST_F(Gradient, OutsideTheRangeGivesTheEndStops) {
  EXPECT_EQ(stops[8], GradientColorAt(stops, 9, 200, 200));
  EXPECT_EQ(stops[8], GradientColorAt(stops, 9, 200, 5000));
  EXPECT_EQ(stops[0], GradientColorAt(stops, 9, 200, -1));
  EXPECT_EQ(stops[3], GradientColorAt(stops, 1 + 3, 0, 0));  // no positions at all: the last stop
  EXPECT_EQ(stops[0], GradientColorAt(stops, 1, 200, 100));
  EXPECT_EQ(0u, GradientColorAt(nullptr, 9, 200, 10));
  EXPECT_EQ(0u, GradientColorAt(stops, 0, 200, 10));
}

TEST_F(Gradient, FewerPositionsThanStopsDoesNotDivideByZero) {
  // Segments shorter than a pixel blend over zero steps: the stop itself.
  EXPECT_EQ(stops[5], GradientColorAt(stops, 9, 3, 2));
  EXPECT_EQ(stops[0], GradientColorAt(stops, 9, 3, 0));
}

TEST(ScaleColor, TenthsAndTwoHundredFiftyFifthsTruncate) {
  struct Case {
    COLORREF colour;
    int level;
    COLORREF tenths, of255;
  } cases[] = {
      {0x0000FF, 10, 0x0000FF, 0x00000A},  // level 10 keeps the colour
      {0x0000FF, 5, 0x00007F, 0x000005},   // halves, rounding down
      {0xFFFFFF, 0, 0x000000, 0x000000},
      {0x123456, 1, 0x010508, 0x000000},
      {0xFFFFFF, 255, 0x666666, 0xFFFFFF},  // 255 * 255 / 10 = 6502: its low 8 bits
      {0x804020, 128, 0x663399, 0x402010},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tenths, ScaleColor10(c.colour, c.level)) << c.level;
    EXPECT_EQ(c.of255, ScaleColor255(c.colour, c.level)) << c.level;
  }
  EXPECT_EQ(0x00FFFFu, ScaleColor255(0xFF00FFFF, 255)) << "the high byte never reaches the result";
}

TEST(MixColorAlpha, AlphaIsTheWeightOfTheEffectColour) {
  const COLORREF picture = RGB(40, 80, 120), effect = RGB(255, 0, 10);
  EXPECT_EQ(picture, MixColorAlpha(picture, effect, 0));
  EXPECT_EQ(effect, MixColorAlpha(picture, effect, 255));
  // 128 / 255 of the effect: 40 + (255 - 40) * 0.50196 = 147.9, 80 * 0.498 = 39.8, 120 * 0.498 + 5.02 = 64.8.
  EXPECT_EQ(RGB(147, 39, 64), MixColorAlpha(picture, effect, 128));
}

TEST(MixColor, TheFractionIsTheWeightOfTheEffectColour) {
  const COLORREF picture = RGB(40, 80, 120), effect = RGB(255, 0, 10);
  EXPECT_EQ(picture, MixColor(picture, effect, 0.0f));
  EXPECT_EQ(effect, MixColor(picture, effect, 1.0f));
  // A quarter: 40 * 0.75 + 255 * 0.25 = 93.75, 80 * 0.75 = 60, 120 * 0.75 + 2.5 = 92.5, truncated.
  EXPECT_EQ(RGB(93, 60, 92), MixColor(picture, effect, 0.25f));
  EXPECT_EQ(MixColorAlpha(picture, effect, 51), MixColor(picture, effect, 0.2f)) << "alpha is the fraction of 255";
}

TEST(TintLitPixels, EachPixelIsItsPicturePixelMixedWithItsGroupsColourAtItsWeight) {
  // Every weight, over pictures and colours that reach each channel's ends,
  // against the mix of one pixel; the frame's other pixels stay untouched.
  const uint32_t pictures[] = {0xFF000000, 0xFFFFFFFF, 0xFF28507A, 0xFF0180FE, 0x00FF7F01};
  const COLORREF colours[] = {RGB(255, 0, 10), RGB(0, 0, 0), RGB(255, 255, 255), RGB(1, 128, 254)};
  std::vector<LitPixel> lit;
  for (int a = 1; a <= 255; ++a)
    for (uint16_t g = 0; g < 4; ++g)
      lit.push_back(LitPixel{static_cast<uint32_t>(lit.size() * 2 + 1), pictures[a % 5], g, static_cast<uint8_t>(a)});
  std::vector<uint32_t> frame(lit.size() * 2 + 2, 0x12345678);
  TintLitPixels(frame.data(), lit, colours);
  for (const LitPixel& p : lit) {
    const COLORREF mixed = MixColorAlpha(ArgbToColorref(p.picture), colours[p.group], p.alpha);
    ASSERT_EQ(ColorrefToRgb32(mixed), frame[p.offset]) << "alpha " << int(p.alpha) << ", group " << p.group;
    ASSERT_EQ(0x12345678u, frame[p.offset - 1]);
  }

  // With the colours the frame shows, a group whose colour is unchanged is left as it is.
  const COLORREF shown[] = {RGB(255, 0, 10), RGB(9, 9, 9), RGB(255, 255, 255), RGB(9, 9, 9)};
  std::fill(frame.begin(), frame.end(), 0x12345678);
  TintLitPixels(frame.data(), lit, colours, shown);
  for (const LitPixel& p : lit)
    EXPECT_EQ(p.group % 2 == 0, frame[p.offset] == 0x12345678u) << "group " << p.group;
}

TEST(FxRandom, SameStartGivesTheSameDrawsInRange) {
  FxRandom a(7), b(7);
  for (int i = 0; i < 1000; ++i) {
    const int v = a.Next();
    EXPECT_EQ(v, b.Next());
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
  // The classic generator: start value 1 gives 41, 18467, 6334.
  FxRandom c(1);
  EXPECT_EQ(41, c.Next());
  EXPECT_EQ(18467, c.Next());
  EXPECT_EQ(6334, c.Next());
  EXPECT_EQ(0, c.Below(0));
}

TEST(FxRandom, RestartFromClockTakesTheClockInWholeSeconds) {
  FxRandom r, s(1234);
  r.SetClock([] { return int64_t{1234}; });
  r.Next();
  r.RestartFromClock();
  EXPECT_EQ(s.Next(), r.Next());
}

TEST(PickRandomOther, NeverGivesThePreviousColourAndEndsWithoutOne) {
  FxRandom rng(3);
  const COLORREF list[] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int i = 0; i < 200; ++i) EXPECT_NE(0x00FF00u, PickRandomOther(rng, list, 3, 0x00FF00));
  const COLORREF same[] = {0x0000FF, 0x0000FF};
  EXPECT_EQ(0x0000FFu, PickRandomOther(rng, same, 2, 0x0000FF)) << "no other colour: the first one";
  EXPECT_EQ(0x0000FFu, PickRandomOther(rng, same, 1, 0x0000FF));
  EXPECT_EQ(0u, PickRandomOther(rng, list, 0, 0x0000FF)) << "no colours: black";
  EXPECT_EQ(0u, PickRandomOther(rng, nullptr, 3, 0x0000FF));
}

}  // namespace

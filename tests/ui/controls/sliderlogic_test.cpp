// The slider's value logic without a window.
#include "ui/controls/sliderlogic.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AverageScaleOnBar, SpreadsPositionsAndRemainder) {
  int out[4] = {};
  EXPECT_EQ(4, CSliderScale::average_scale_on_bar(30, 200, 4, out));
  EXPECT_EQ((std::vector<int>{15, 72, 129, 185}), std::vector<int>(out, out + 4));

  int two[2] = {};
  EXPECT_EQ(2, CSliderScale::average_scale_on_bar(30, 200, 2, two));
  EXPECT_EQ(15, two[0]);
  EXPECT_EQ(185, two[1]);

  // The system settings sliders: 11 positions of an 18-pixel thumb on 185 pixels.
  int eleven[11] = {};
  EXPECT_EQ(11, CSliderScale::average_scale_on_bar(18, 185, 11, eleven));
  EXPECT_EQ(9, eleven[0]);
  EXPECT_EQ(176, eleven[10]);
  for (int i = 1; i < 11; ++i) EXPECT_GT(eleven[i], eleven[i - 1]);
}

TEST(AverageScaleOnBar, FailuresAreReportedNotWritten) {
  // A thumb longer than the bar: the first inner position passes the last one.
  int out[3] = {};
  EXPECT_EQ(1, CSliderScale::average_scale_on_bar(10, 5, 3, out));
  // Fewer than two positions divide by nothing: 0, nothing written.
  int one[1] = {77};
  EXPECT_EQ(0, CSliderScale::average_scale_on_bar(10, 100, 1, one));
  EXPECT_EQ(77, one[0]);
  EXPECT_EQ(0, CSliderScale::average_scale_on_bar(10, 100, 0, one));
}

TEST(PosToValue, EvenLayoutRoundsToNearestKeepingLowerOnTies) {
  CSliderScale s;
  s.SetRange(0, 10);
  struct Case {
    int pixel, position;
  } cases[] = {{34, 3}, {36, 4}, {35, 3}, {0, 0}, {100, 10}, {-20, 0}, {150, 10}, {4, 0}, {6, 1}};
  for (const Case& c : cases) EXPECT_EQ(c.position, s.PosToValue(c.pixel, 0, 10, 100)) << c.pixel;
}

TEST(PosToValue, ScalePositionsNearestLaterWinsTies) {
  CSliderScale s;
  s.SetRange(0, 2);
  const int scale[3] = {10, 20, 30};
  EXPECT_TRUE(s.SetScalePos(scale, 3));
  EXPECT_EQ(1, s.PosToValue(15, 0, 2, 100));
  EXPECT_EQ(0, s.PosToValue(14, 0, 2, 100));
  EXPECT_EQ(2, s.PosToValue(90, 0, 2, 100));
  EXPECT_EQ(0, s.PosToValue(-5, 0, 2, 100));
}

TEST(PosToValue, SinglePositionRangeOrEmptyBarGiveMinimum) {
  CSliderScale s;
  s.SetRange(5, 5);
  EXPECT_EQ(5, s.PosToValue(40, 5, 5, 100));
  s.SetRange(0, 10);
  EXPECT_EQ(0, s.PosToValue(40, 0, 10, 0));
}

TEST(SliderScale, LeadingEdgeAndValueToPixel) {
  CSliderScale s;
  s.SetRange(0, 10);
  // Step 100 / 10 = 10; thumb 8 wide.
  EXPECT_EQ(26, s.LeadingEdge(3, 100, 8));
  EXPECT_EQ(31, s.ValueToPixel(3, 100, 8));  // edge + 4 + 1: just past the centre
  EXPECT_EQ(-1, s.ValueToPixel(11, 100, 8));
  EXPECT_EQ(-1, s.ValueToPixel(-1, 100, 8));

  const int scale[11] = {5, 14, 23, 32, 41, 50, 59, 68, 77, 86, 95};
  s.SetScalePos(scale, 11);
  EXPECT_EQ(28, s.LeadingEdge(3, 100, 8));
}

TEST(SliderScale, ShortScaleTableFallsBackToEvenLayout) {
  CSliderScale s;
  s.SetRange(0, 10);
  const int scale[3] = {0, 10, 20};
  EXPECT_FALSE(s.SetScalePos(scale, 3));  // a mismatch the caller warns about
  EXPECT_EQ(10 - 4, s.LeadingEdge(1, 100, 8));
  // Position 7 lies past the table: the even layout, never past the table.
  EXPECT_EQ(70 - 4, s.LeadingEdge(7, 100, 8));
}

TEST(SliderScale, SingleValueRangeNeverDividesByZero) {
  CSliderScale s;
  s.SetRange(3, 3);
  EXPECT_EQ(-4, s.LeadingEdge(3, 100, 8));
  EXPECT_EQ(1, s.ValueToPixel(3, 100, 8));
  int p = -1;
  EXPECT_TRUE(s.ResolvePos(3, p));
  EXPECT_EQ(3, p);
}

TEST(SliderScale, ValueTableMapsValuesToPositions) {
  CSliderScale s;
  s.SetRange(1, 3);
  const int values[3] = {100, 200, 400};
  s.SetValueTable(values, 3);
  int p = 0;
  ASSERT_TRUE(s.ResolvePos(200, p));
  EXPECT_EQ(2, p);
  EXPECT_FALSE(s.ResolvePos(300, p));  // not in the table: nothing moves
  EXPECT_EQ(2, p);
  s.m_nPos = 2;
  int v = 0;
  EXPECT_TRUE(s.ValueOfPos(v));
  EXPECT_EQ(200, v);
  EXPECT_EQ(400, s.ValueAt(3));
  EXPECT_EQ(0, s.ValueAt(4));
  EXPECT_EQ(0, s.ValueAt(0));
  EXPECT_EQ(3, s.IndexOfValue(400));
  EXPECT_EQ(-1, s.IndexOfValue(401));
}

TEST(SliderScale, OutOfRangePositionGoesToMinimum) {
  CSliderScale s;
  s.SetRange(2, 10);
  int p = 0;
  ASSERT_TRUE(s.ResolvePos(11, p));
  EXPECT_EQ(2, p);
  ASSERT_TRUE(s.ResolvePos(-1, p));  // compared as unsigned: far above
  EXPECT_EQ(2, p);
  ASSERT_TRUE(s.ResolvePos(1, p));
  EXPECT_EQ(2, p);
}

TEST(SliderScale, ReadingOutsideTheTableGivesZero) {
  CSliderScale s;
  s.SetRange(0, 5);
  const int values[2] = {7, 8};  // shorter than the range
  s.SetValueTable(values, 2);
  s.m_nPos = 4;
  int v = -1;
  EXPECT_FALSE(s.ValueOfPos(v));
  EXPECT_EQ(0, v);
  EXPECT_EQ(0, s.ValueAt(4));  // entries past the table read as 0, not as garbage
}

TEST(SliderScale, TablesKeepAtMost250Entries) {
  CSliderScale s;
  s.SetRange(0, 299);
  std::vector<int> big(300);
  for (int i = 0; i < 300; ++i) big[i] = i * 2;
  EXPECT_TRUE(s.SetScalePos(big.data(), 300));
  EXPECT_EQ(250u, s.m_nScaleCount);
  s.SetValueTable(big.data(), 300);
  EXPECT_EQ(250u, s.m_nValueCount);
  EXPECT_EQ(0, s.ValueAt(260));
  s.SetScalePos(nullptr, 5);
  EXPECT_EQ(250u, s.m_nScaleCount);
}

}  // namespace

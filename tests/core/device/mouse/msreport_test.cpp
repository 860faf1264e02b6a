// Reading the mouse's notification, mode answer and general data.
#include <gtest/gtest.h>

#include <vector>

#include "core/device/mouse/msreport.h"

namespace {

TEST(MsReportTest, NotificationReportBecomesTheMessageParameter) {
  struct Case {
    std::vector<BYTE> report;
    bool ok;
    WPARAM wParam;
  };
  const Case cases[] = {
      {{0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, true, 0x05040201},
      {{0x07, 0x03, 0x0F, 0xFF, 0x00, 0x04, 0xFF, 0xFF}, true, 0x04000F03},
      {{0x07, 0, 0, 0, 0, 0, 0, 0}, true, 0},
      {{0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, false, 0},         // short
      {{0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, false, 0},  // long
      {{0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, false, 0},   // another report
      {{}, false, 0},
  };
  for (const Case& c : cases) {
    WPARAM w = 0xDEAD;
    EXPECT_EQ(NotifyReportToWParam(c.report.data(), c.report.size(), &w), c.ok) << c.report.size();
    EXPECT_EQ(w, c.ok ? c.wParam : 0xDEAD);
  }
  EXPECT_FALSE(NotifyReportToWParam(nullptr, 8, nullptr));
}

TEST(MsReportTest, ModeAnswer) {
  const BYTE answers[][5] = {{2, 1}, {2, 3}, {2, 0}, {2, 4}, {2, 0xFF}};
  const int modes[] = {1, 3, 255, 255, 255};
  for (size_t i = 0; i < std::size(modes); ++i) EXPECT_EQ(ModeFromAnswer(answers[i], 5), modes[i]) << i;
  EXPECT_EQ(ModeFromAnswer(answers[0], 1), 255);
  EXPECT_EQ(ModeFromAnswer(nullptr, 5), 255);
}

TEST(MsReportTest, CurrentLevelCountsEnabledLevels) {
  struct Case {
    BYTE positionNibble;
    BYTE offMask;
    int levels;
    int expected;
  };
  const Case cases[] = {
      {2, 0x05, 4, 3},   // levels 1 and 3 enabled: the second is level 3
      {1, 0x05, 4, 1},
      {1, 0x00, 6, 0},
      {6, 0x00, 6, 5},
      {0, 0x00, 6, 0},   // position 0 is never reached: taken as the level itself
      {5, 0x03, 4, -1},  // not reached, and 5 is no level of four
      {2, 0xFF, 10, 9},  // levels 8 and 9 have no bit in the mask
      {3, 0xFF, 10, 3},  // beyond the enabled ones: the position itself
      {15, 0x00, 10, -1},
      {2, 0x00, 0, -1},  // no configured levels
      {2, 0x00, 40, 1},  // more than ten levels counts as ten
  };
  for (const Case& c : cases) {
    const BYTE data[5] = {0x64, 0x02, 0x03, BYTE(c.positionNibble << 4 | 6), c.offMask};
    EXPECT_EQ(CurrentLevelFromGeneral(data, sizeof data, c.levels), c.expected)
        << int(c.positionNibble) << " " << int(c.offMask) << " " << c.levels;
  }
  const BYTE shortData[4] = {0x64, 0x02, 0x03, 0x26};
  EXPECT_EQ(CurrentLevelFromGeneral(shortData, sizeof shortData, 6), -1);
  EXPECT_EQ(SensorNumberFromGeneral(shortData, 4), 2);
  EXPECT_EQ(SensorNumberFromGeneral(shortData, 1), 0);
  const BYTE highBits[2] = {0x64, 0xC5};
  EXPECT_EQ(SensorNumberFromGeneral(highBits, 2), 5);
}

}  // namespace

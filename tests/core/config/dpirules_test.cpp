// The DPI level and report-rate rules of the mouse page.
#include "core/config/dpirules.h"

#include <gtest/gtest.h>

#include <string>

#include "core/config/msvar.h"
#include "core/config/sensor.h"
#include "core/store/profile.h"

namespace {

// Rows with the given levels switched on, the first n shown.
DPI_ROWS Rows(std::initializer_list<int> on) {
  DPI_ROWS r;
  for (int i : on) r.on[i] = true;
  return r;
}

TEST(DpiRules, TheLevelTableIsTheCurrentModesAndAnOutOfRangeModeIsModeZero) {
  PROFILE* p = new PROFILE{};
  for (DWORD mode : {0u, 1u, 2u, 3u, 0x80000000u}) {
    p->Ms.nMode = mode;
    const DWORD expect = mode < 3 ? mode : 0;
    EXPECT_EQ(GetLevelTable(p), p->Ms.Mode[expect].Dpi) << "mode word " << mode;
    EXPECT_EQ(CurModeBlock(p), &p->Ms.Mode[expect]);
  }
  EXPECT_EQ(GetLevelTable(nullptr), nullptr);
  delete p;
}

// The panel offers no more levels than the mouse receives: eight.
TEST(DpiRules, LevelCountIsTheSensorsCutToTheEightTheMouseReceivesAndZeroWithoutASensor) {
  ST_SENSOR_CFG* s = new ST_SENSOR_CFG{};
  for (auto [dm, n] : {std::pair{0u, 0}, {1u, 1}, {6u, 6}, {8u, 8}, {9u, 8}, {10u, 8}, {0xFFFFFFFFu, 8}}) {
    s->DM = dm;
    EXPECT_EQ(DpiLevelCount(s), n) << dm;
  }
  EXPECT_EQ(DpiLevelCount(nullptr), 0);
  delete s;
}

TEST(DpiRules, RowsRoundTripTheFirstNLevelsAndLeaveTheOthers) {
  ST_DPI_LEVEL t[10] = {};
  for (int i = 0; i < 10; ++i) t[i] = {DWORD(400 * (i + 1)), DWORD(200 * (i + 1)), COLORREF(0x10 * i), DWORD(i % 2)};
  DWORD sep = 1;
  DPI_ROWS r = ReadDpiRows(t, sep, 4);
  EXPECT_TRUE(r.separate);
  EXPECT_EQ(r.x[3], 1600u);
  EXPECT_EQ(r.y[3], 800u);
  EXPECT_EQ(r.clr[2], 0x20u);
  EXPECT_TRUE(r.on[2]);
  EXPECT_FALSE(r.on[3]);
  EXPECT_EQ(r.x[4], 0u) << "rows past n are not read";

  r.on[3] = true;
  r.clr[0] = 0x0000FF;
  r.x[4] = 12345;  // past n: never written
  r.separate = false;
  WriteDpiRows(r, 4, t, &sep);
  EXPECT_EQ(t[3].bOff, 0u);
  EXPECT_EQ(t[0].clr, 0x0000FFu);
  EXPECT_EQ(t[4].dwX, 2000u);
  EXPECT_EQ(sep, 0u);
}

TEST(DpiRules, TheLastEnabledLevelCannotBeDisabled) {
  struct Case {
    DPI_ROWS rows;
    int n, i;
    bool can;
  };
  const Case cases[] = {
      {Rows({0}), 1, 0, false},           // one level only
      {Rows({0, 1, 2, 3}), 4, 2, true},   // others stay on
      {Rows({2}), 4, 2, false},           // the last enabled one
      {Rows({2, 5}), 4, 2, false},        // row 5 is past n, it does not count
      {Rows({1, 2}), 4, 1, true},
      {Rows({0, 1}), 4, 7, false},        // a row past n
      {Rows({0, 1}), 4, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CanDisableLevel(c.rows, c.n, c.i), c.can) << "n " << c.n << " row " << c.i;
}

TEST(DpiRules, TheCurrentLevelMovesToTheNearestEnabledOneWhenItIsDisabled) {
  struct Case {
    DPI_ROWS rows;  // the row being disabled is still on
    int i;
    bool jumpBack;
    int next;
  };
  const Case cases[] = {
      {Rows({0, 1, 2, 3}), 2, false, 3},  // after first
      {Rows({0, 1, 2}), 2, false, 1},     // none after: before
      {Rows({0, 1, 2, 3}), 2, true, 1},   // DpiJump: before first
      {Rows({2, 3}), 2, true, 3},         // none before: after
      {Rows({0, 2, 5}), 2, false, 0},     // row 5 past n = 4
      {Rows({2}), 2, false, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextCurrentLevel(c.rows, 4, c.i, c.jumpBack), c.next) << "row " << c.i << " jump " << c.jumpBack;
}

TEST(DpiRules, ReleasedValuesSetBothAxesUnlessXAndYAreSeparate) {
  struct Case {
    bool separate;
    int bar;
    DWORD x, y;
  };
  const Case cases[] = {{false, 0, 1600, 1600}, {false, 1, 1600, 1600}, {true, 0, 1600, 400}, {true, 1, 800, 1600}};
  for (const Case& c : cases) {
    DPI_ROWS r;
    r.x[3] = 800;
    r.y[3] = 400;
    r.separate = c.separate;
    SetLevelValue(&r, 3, c.bar, 1600);
    EXPECT_EQ(r.x[3], c.x) << "separate " << c.separate << " bar " << c.bar;
    EXPECT_EQ(r.y[3], c.y) << "separate " << c.separate << " bar " << c.bar;
  }
  DPI_ROWS r;
  SetLevelValue(&r, 10, 0, 1600);  // ignored, no write past the rows
  SetLevelValue(&r, -1, 1, 1600);
  EXPECT_EQ(r.x[9], 0u);
}

TEST(DpiRules, SwitchingSeparateOffCopiesXIntoYOfEveryLevel) {
  DPI_ROWS r;
  r.separate = true;
  for (int i = 0; i < 10; ++i) {
    r.x[i] = 100 * (i + 1);
    r.y[i] = 50;
  }
  SetSeparate(&r, true);
  EXPECT_EQ(r.y[4], 50u) << "switching on keeps Y";
  SetSeparate(&r, false);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r.y[i], r.x[i]);
  EXPECT_FALSE(r.separate);
}

TEST(DpiRules, ValuesSnapToTheSensorsDpiSteps) {
  ST_DPI* steps = new ST_DPI{};
  const DWORD list[] = {400, 800, 1600, 3200};
  steps->nNum = 4;
  for (int i = 0; i < 4; ++i) steps->nDpi[i] = list[i];
  struct Case {
    DWORD in, out;
  };
  for (Case c : {Case{0, 400}, {400, 400}, {599, 400}, {600, 400}, {601, 800}, {1600, 1600}, {2500, 3200},
                 {0xFFFFFFFF, 3200}})
    EXPECT_EQ(SnapToDpiStep(steps, c.in), c.out) << c.in;
  steps->nNum = 0;
  EXPECT_EQ(SnapToDpiStep(steps, 1234), 1234u) << "no steps: unchanged";
  EXPECT_EQ(SnapToDpiStep(nullptr, 1234), 1234u);
  delete steps;
}

TEST(DpiRules, ABuiltInSensorsStepsAreWhatItsValuesSnapTo) {
  BuildSensorDpiTables();
  const ST_DPI* steps = &stDPI[0];
  ASSERT_GT(steps->nNum, 1u);
  for (DWORD k = 0; k < steps->nNum; ++k) EXPECT_EQ(SnapToDpiStep(steps, steps->nDpi[k]), steps->nDpi[k]);
  EXPECT_EQ(SnapToDpiStep(steps, steps->nDpi[steps->nNum - 1] + 10000), steps->nDpi[steps->nNum - 1]);
}

TEST(DpiRules, AReportedStageNamesTheNthEnabledLevelOfTheReportedMode) {
  PROFILE* p = new PROFILE{};
  ST_DPI_LEVEL* t = p->Ms.Mode[1].Dpi;  // mode 2 as reported
  t[1].bOff = 1;
  t[3].bOff = 1;
  struct Case {
    int mode, stage, n, level;
  };
  const Case cases[] = {
      {2, 1, 5, 0}, {2, 2, 5, 2}, {2, 3, 5, 4},
      {2, 4, 5, -1},   // fewer enabled levels than the stage
      {2, 0, 5, -1},   // stage 0: no DPI change
      {1, 2, 5, 1},    // mode 1's table has all on
      {0, 1, 5, -1}, {4, 1, 5, -1},  // modes outside 1 .. 3
      {2, 3, 4, -1},   // level 4 is past n
      {2, 1, 11, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReportedLevel(p, c.mode, c.stage, c.n), c.level) << "mode " << c.mode << " stage " << c.stage;
  EXPECT_EQ(ReportedLevel(nullptr, 1, 1, 5), -1);
  delete p;
}

TEST(RateRules, ReportedCodesBecomeRateWords) {
  const std::pair<int, DWORD> cases[] = {{1, 0x125}, {2, 0x250}, {3, 0x500}, {4, 0x1000},
                                         {0, 0},     {5, 0},     {-1, 0},     {255, 0}};
  for (auto [code, word] : cases) EXPECT_EQ(RateCodeToWord(code), word) << code;
}

TEST(RateRules, ItemsAreTheConfiguredRatesAndAWordWithoutOneHasNoItem) {
  ST_SENSOR_CFG* s = new ST_SENSOR_CFG{};
  s->RATE1 = 0x125;
  s->RATE2 = 0;
  s->RATE3 = 0x500;
  s->RATE4 = 0x1000;
  const std::vector<DWORD> items = RateItems(s);
  EXPECT_EQ(items, (std::vector<DWORD>{0x125, 0x500, 0x1000}));
  struct Case {
    DWORD word;
    int index;
  };
  for (Case c : {Case{0x125, 0}, {0x500, 1}, {0x1000, 2}, {0x250, -1}, {0, -1}, {0xFFFFFFFF, -1}})
    EXPECT_EQ(RateItemIndex(items, c.word), c.index) << std::hex << c.word;
  // every reported code: its word, and whether the configuration offers it
  for (int code = 1; code <= 4; ++code)
    EXPECT_EQ(RateItemIndex(items, RateCodeToWord(code)) >= 0, code != 2) << "code " << code;
  EXPECT_TRUE(RateItems(nullptr).empty());
  delete s;
}

TEST(RateRules, ItemNamesAreTheHexDigitsAndTheUnit) {
  EXPECT_EQ(RateItemName(0x500, u"Hz"), u"500Hz");
  EXPECT_EQ(RateItemName(0x1000, u" Hz"), u"1000 Hz");
  EXPECT_EQ(RateItemName(0x125, std::u16string(30, u'x')).size(), 19u);
}

}  // namespace

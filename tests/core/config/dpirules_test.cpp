// The DPI level and report-rate rules of the mouse page.
#include "core/config/dpirules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/msvar.h"
#include "core/config/sensor.h"
#include "core/store/profile.h"

namespace {

// Rows with the given levels switched on, the first n shown.
DPI_ROWS Rows(std::initializer_list<int> on) {
  DPI_ROWS r;
  // Every other row keeps DPI_ROWS's default values.
  for (int i : on) r.on[i] = true;
  return r;
}

TEST(DpiRules, TheLevelTableIsTheCurrentModesAndAnOutOfRangeModeIsModeZero) {
  // A zeroed profile; modes 0 to 2 index Mode directly, and 3 or 0x80000000 fall back to mode 0.
  PROFILE* p = new PROFILE{};
  for (DWORD mode : {0u, 1u, 2u, 3u, 0x80000000u}) {
    p->Ms.nMode = mode;
    const DWORD expect = mode < 3 ? mode : 0;
    EXPECT_EQ(GetLevelTable(p), p->Ms.Mode[expect].Dpi) << "mode word " << mode;
    EXPECT_EQ(CurModeBlock(p), &p->Ms.Mode[expect]);
  }
  // A null profile gives a null table rather than a crash.
  EXPECT_EQ(GetLevelTable(nullptr), nullptr);
  delete p;
}

// The panel offers no more levels than the mouse receives: eight.
TEST(DpiRules, LevelCountIsTheSensorsCutToTheEightTheMouseReceivesAndZeroWithoutASensor) {
  ST_SENSOR_CFG* s = new ST_SENSOR_CFG{};
  // The count is the sensor's DM capped at 8: 9, 10 and 0xFFFFFFFF give 8, while 0 gives 0.
  for (auto [dm, n] : {std::pair{0u, 0}, {1u, 1}, {6u, 6}, {8u, 8}, {9u, 8}, {10u, 8}, {0xFFFFFFFFu, 8}}) {
    s->DM = dm;
    EXPECT_EQ(DpiLevelCount(s), n) << dm;
  }
  EXPECT_EQ(DpiLevelCount(nullptr), 0);
  delete s;
}

TEST(DpiRules, RowsRoundTripTheFirstNLevelsAndLeaveTheOthers) {
  ST_DPI_LEVEL t[10] = {};
  // Row i holds X 400(i+1), Y 200(i+1), colour 0x10·i, and is off for odd i: row 3 is 1600 by 800
  // and off, row 2 on with colour 0x20.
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
  // Writing back turns row 3 on (bOff 0) and the separate flag off; row 4, past n, keeps its 2000.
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
  // A row may be disabled only if it lies in 0..n-1 and another row below n stays on.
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
  // The search goes to the nearest enabled row after, then before; jumpBack reverses this. Rows
  // past n are ignored, and -1 means no other row is on.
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
  // Together, either bar sets both axes to 1600; separate, bar 0 sets X only and bar 1 sets Y
  // only.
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
  // Rows 10 and -1 are outside the ten rows and are ignored.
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
  // Switching separate on keeps every Y; switching it off copies X into Y for all ten rows, not
  // just the first n.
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
  // Values go to the nearest step, a tie to the lower: 600 lies midway between 400 and 800 and
  // gives 400, 601 gives 800. 2500 is past the midpoint 2400 of 1600 and 3200 and gives 3200;
  // anything over the top gives 3200.
  for (Case c : {Case{0, 400}, {400, 400}, {599, 400}, {600, 400}, {601, 800}, {1600, 1600}, {2500, 3200},
                 {0xFFFFFFFF, 3200}})
    EXPECT_EQ(SnapToDpiStep(steps, c.in), c.out) << c.in;
  // With no steps, or no table, the value passes through unchanged.
  steps->nNum = 0;
  EXPECT_EQ(SnapToDpiStep(steps, 1234), 1234u) << "no steps: unchanged";
  EXPECT_EQ(SnapToDpiStep(nullptr, 1234), 1234u);
  delete steps;
}

TEST(DpiRules, ABuiltInSensorsStepsAreWhatItsValuesSnapTo) {
  // Fills stDPI for the built-in sensors; every step of the first table must snap to itself, and a
  // value far above the top snaps to the top.
  BuildSensorDpiTables();
  const ST_DPI* steps = &stDPI[0];
  ASSERT_GT(steps->nNum, 1u);
  for (DWORD k = 0; k < steps->nNum; ++k) EXPECT_EQ(SnapToDpiStep(steps, steps->nDpi[k]), steps->nDpi[k]);
  EXPECT_EQ(SnapToDpiStep(steps, steps->nDpi[steps->nNum - 1] + 10000), steps->nDpi[steps->nNum - 1]);
}

TEST(DpiRules, AReportedStageNamesTheNthEnabledLevelOfTheReportedMode) {
  PROFILE* p = new PROFILE{};
  // Reported modes count from 1, so reported mode 2 is Mode[1].
  ST_DPI_LEVEL* t = p->Ms.Mode[1].Dpi;  // mode 2 as reported
  t[1].bOff = 1;
  t[3].bOff = 1;
  struct Case {
    int mode, stage, n, level;
  };
  // Stages count the enabled rows among the first n: with rows 1 and 3 off, stages 1, 2 and 3 are
  // rows 0, 2 and 4, and stage 4 finds none. With n 4, stage 3 would be row 4, past n, so -1; an n
  // of 11 still gives row 0 for stage 1.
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
  // Only codes 1 to 4 have a word; every other code gives 0.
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
  // A zero rate is left out, so the items are three and the indexes close up: 0x500 is item 1.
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
  // The word's hex digits are written out as the number, followed by the unit as given.
  EXPECT_EQ(RateItemName(0x500, u"Hz"), u"500Hz");
  EXPECT_EQ(RateItemName(0x1000, u" Hz"), u"1000 Hz");
  // The name is cut at 19 characters: "125" and 16 of the unit's.
  EXPECT_EQ(RateItemName(0x125, std::u16string(30, u'x')).size(), 19u);
}

}  // namespace

namespace {

// The demo mouse: sensor 0x3050 (500 ... 4000), six levels, no separate X/Y,
// the four rates in every mode; the highest step of every sensor 26000.
MOUSE_CAN DemoMouse() {
  BuildSensorDpiTables();
  MOUSE_CAN can;
  can.sensor = 0x3050;
  can.steps = FindSensorDpiTable(0x3050);
  can.levels = 6;
  const DWORD dpi[6] = {500, 1000, 1500, 2000, 3000, 4000};
  std::copy(dpi, dpi + 6, can.defaultDpi);
  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    can.rates[m] = {MS_RATE_125, MS_RATE_250, MS_RATE_500, MS_RATE_1000};
    can.defaultRate[m] = MS_RATE_500;
  }
  can.mostDpi = 26000;
  return can;
}

// A profile as the demo lays it out: 500, 1000, 1500, 2000, 3000, 4000 on,
// the rest off, 500 Hz in every mode.
std::unique_ptr<PROFILE> DemoProfile() {
  auto p = std::make_unique<PROFILE>();
  for (MS_MODE_BLOCK& m : p->Ms.Mode) {
    const DWORD dpi[6] = {500, 1000, 1500, 2000, 3000, 4000};
    // Rows 0 to 5 hold the demo values and are on; rows 6 to 9 are zero and off.
    for (int i = 0; i < MS_DPI_LEVELS; ++i) m.Dpi[i] = {i < 6 ? dpi[i] : 0, i < 6 ? dpi[i] : 0, 0, i < 6 ? 0u : 1u};
    m.dwRate = MS_RATE_500;
  }
  p->Ms.nSensor = 0x3050;
  return p;
}

// Writes each change as "m<mode index> <kind> L<row> <from>><to>", with "!" for a senseless one
// and "; " after each, e.g. "m0 0 L1 1100>1000; ".
std::string Describe(const std::vector<MS_VALUE_CHANGE>& changes) {
  std::string s;
  for (const MS_VALUE_CHANGE& c : changes)
    s += "m" + std::to_string(c.mode) + " " + std::to_string(int(c.what)) + " L" + std::to_string(c.level) + " " +
         std::to_string(c.from) + ">" + std::to_string(c.to) + (c.senseless ? "!" : "") + "; ";
  return s;
}

}  // namespace

// Each foreign value of mode 1 (index 0), and what the rule makes of it,
// with the one change it reports.
TEST(MsValuesAsMouseCan, EachForeignValueBecomesWhatTheMouseTakesAndIsReportedOnce) {
  struct Case {
    const char* what;
    std::function<void(MS_MODE_BLOCK&)> foreign;
    std::function<void(const MS_MODE_BLOCK&)> expect;
    std::string changes;
  };
  // 875 lies midway between the steps 750 and 1000 and goes down. 99999 is past the highest step
  // of any sensor, 26000, so besides being cut to 4000 it is marked senseless. A Y that only
  // follows X is fixed without a reported change.
  const Case cases[] = {
      {"a level between steps", [](MS_MODE_BLOCK& m) { m.Dpi[1].dwX = m.Dpi[1].dwY = 1100; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.Dpi[1].dwX, 1000u); EXPECT_EQ(m.Dpi[1].dwY, 1000u); },
       "m0 0 L1 1100>1000; "},
      {"a tie takes the lower step", [](MS_MODE_BLOCK& m) { m.Dpi[1].dwX = m.Dpi[1].dwY = 875; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.Dpi[1].dwX, 750u); }, "m0 0 L1 875>750; "},
      {"over the sensor's highest", [](MS_MODE_BLOCK& m) { m.Dpi[1].dwX = m.Dpi[1].dwY = 4250; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.Dpi[1].dwX, 4000u); }, "m0 0 L1 4250>4000; "},
      {"0, no value, takes the configured one", [](MS_MODE_BLOCK& m) { m.Dpi[1].dwX = m.Dpi[1].dwY = 0; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.Dpi[1].dwX, 1000u); }, "m0 0 L1 0>1000; "},
      {"past every sensor has no sense", [](MS_MODE_BLOCK& m) { m.Dpi[1].dwX = m.Dpi[1].dwY = 99999; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.Dpi[1].dwX, 4000u); }, "m0 0 L1 99999>4000!; "},
      {"an off level of 0, which the other mouse did not have, takes the configured value",
       [](MS_MODE_BLOCK& m) { m.Dpi[4] = {0, 0, 0, 1}; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.Dpi[4].dwX, 3000u); EXPECT_EQ(m.Dpi[4].bOff, 1u); },
       "m0 0 L4 0>3000; "},
      {"an off level's value too", [](MS_MODE_BLOCK& m) { m.Dpi[4] = {1100, 1100, 0, 1}; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.Dpi[4].dwX, 1000u); EXPECT_EQ(m.Dpi[4].bOff, 1u); },
       "m0 0 L4 1100>1000; "},
      {"a Y apart while X and Y go together follows X", [](MS_MODE_BLOCK& m) { m.Dpi[0].dwY = 1100; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.Dpi[0].dwY, 500u); }, ""},
      {"X/Y separate on a mouse without it",
       [](MS_MODE_BLOCK& m) {
         m.bXYSeparate = 1;
         m.Dpi[0].dwY = 1100;
       },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.bXYSeparate, 0u); EXPECT_EQ(m.Dpi[0].dwY, 500u); },
       "m0 5 L-1 0>0; "},
      {"levels 7 to 10 on", [](MS_MODE_BLOCK& m) { for (int i = 6; i < 10; ++i) m.Dpi[i] = {750, 750, 0x123, 0}; },
       [](const MS_MODE_BLOCK& m) {
         for (int i = 6; i < 10; ++i) {
           EXPECT_EQ(m.Dpi[i].bOff, 1u) << i;
           EXPECT_EQ(m.Dpi[i].dwX, 0u) << i;
           EXPECT_EQ(m.Dpi[i].clr, 0u) << i;
         }
       },
       "m0 3 L6 0>6; m0 3 L7 0>6; m0 3 L8 0>6; m0 3 L9 0>6; "},
      {"every level off", [](MS_MODE_BLOCK& m) { for (ST_DPI_LEVEL& l : m.Dpi) l.bOff = 1; },
       [](const MS_MODE_BLOCK& m) {
         EXPECT_EQ(m.Dpi[0].bOff, 0u);
         for (int i = 1; i < 10; ++i) EXPECT_EQ(m.Dpi[i].bOff, 1u) << i;
       },
       "m0 4 L0 0>0; "},
      {"a rate word between rates", [](MS_MODE_BLOCK& m) { m.dwRate = 0x777; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.dwRate, MS_RATE_1000); }, "m0 6 L-1 1911>4096; "},
      {"a rate past the highest", [](MS_MODE_BLOCK& m) { m.dwRate = 0x2000; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.dwRate, MS_RATE_1000); }, "m0 6 L-1 8192>4096; "},
      {"no rate at all", [](MS_MODE_BLOCK& m) { m.dwRate = 0; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.dwRate, MS_RATE_500); }, "m0 6 L-1 0>1280; "},
      {"a word with a digit past 9", [](MS_MODE_BLOCK& m) { m.dwRate = 0x12A; },
       [](const MS_MODE_BLOCK& m) { EXPECT_EQ(m.dwRate, MS_RATE_500); }, "m0 6 L-1 298>1280!; "},
  };
  const MOUSE_CAN can = DemoMouse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = DemoProfile();
    // The profile claims a different sensor; after the rule it names the mouse's sensor.
    p->Ms.nSensor = 0x3310;
    c.foreign(p->Ms.Mode[0]);
    const std::vector<MS_VALUE_CHANGE> changes = MsValuesAsMouseCan(p.get(), can);
    EXPECT_EQ(Describe(changes), c.changes);
    c.expect(p->Ms.Mode[0]);
    EXPECT_EQ(p->Ms.nSensor, 0x3050u) << "laid out for this mouse";
    EXPECT_EQ(AnySenseless(changes), c.changes.find('!') != std::string::npos);
    // The rule made it what the mouse takes: a second pass changes nothing.
    EXPECT_EQ(Describe(MsValuesAsMouseCan(p.get(), can)), "");
  }
}

// A mouse that sets X and Y apart keeps them apart and snaps each; more
// levels than the demo's are kept, fewer leave the rest out.
TEST(MsValuesAsMouseCan, XAndYStayApartWhereTheMouseHasItAndTheLevelCountIsTheMouses) {
  MOUSE_CAN can = DemoMouse();
  can.separateXY = true;
  auto p = DemoProfile();
  p->Ms.Mode[2].bXYSeparate = 1;
  p->Ms.Mode[2].Dpi[0] = {1100, 1600, 0, 0};
  // Where the mouse sets X and Y apart, each axis is snapped and reported on its own, X as kind 1
  // and Y as kind 2.
  EXPECT_EQ(Describe(MsValuesAsMouseCan(p.get(), can)), "m2 1 L0 1100>1000; m2 2 L0 1600>1500; ");
  EXPECT_EQ(p->Ms.Mode[2].bXYSeparate, 1u);
  EXPECT_EQ(p->Ms.Mode[2].Dpi[0].dwY, 1500u);

  // With four levels, rows 4 and 5 of every mode are turned off and reported with 4 as the count.
  can.levels = 4;
  p = DemoProfile();
  EXPECT_EQ(Describe(MsValuesAsMouseCan(p.get(), can)),
            "m0 3 L4 0>4; m0 3 L5 0>4; m1 3 L4 0>4; m1 3 L5 0>4; m2 3 L4 0>4; m2 3 L5 0>4; ");
  // A mouse with eight levels: the profile's levels 7 and 8, off and 0, take
  // the configured values and stay off.
  can.levels = 8;
  // The configured values for the seventh and eighth levels are what rows 6 and 7, zero and off,
  // take.
  can.defaultDpi[6] = 2500;
  can.defaultDpi[7] = 3500;
  p = DemoProfile();
  EXPECT_EQ(Describe(MsValuesAsMouseCan(p.get(), can)),
            "m0 0 L6 0>2500; m0 0 L7 0>3500; m1 0 L6 0>2500; m1 0 L7 0>3500; m2 0 L6 0>2500; m2 0 L7 0>3500; ");
  EXPECT_EQ(p->Ms.Mode[0].Dpi[6].bOff, 1u);
}

// Without a sensor configuration nothing is known of the mouse: the DPI
// levels stay; a mode whose rate is fixed keeps its stored word.
TEST(MsValuesAsMouseCan, WhatIsNotKnownOrNotShownIsLeftAsItIs) {
  auto p = DemoProfile();
  p->Ms.Mode[0].Dpi[1].dwX = 1100;
  p->Ms.Mode[1].dwRate = 0x777;
  // A default MOUSE_CAN knows no sensor, so neither the DPI row nor the rate word is touched.
  MOUSE_CAN none;
  EXPECT_EQ(Describe(MsValuesAsMouseCan(p.get(), none)), "");
  // A mode the mouse does not have is made what it takes without a word.
  MOUSE_CAN two = DemoMouse();
  // With two modes, Mode[2] is still brought in line (99999 becomes 4000), but nothing about it is
  // reported and it marks nothing senseless.
  two.modes = 2;
  p->Ms.Mode[2].Dpi[1].dwX = 99999;
  const std::vector<MS_VALUE_CHANGE> told = MsValuesAsMouseCan(p.get(), two);
  EXPECT_EQ(Describe(told), "m0 0 L1 1100>1000; m1 6 L-1 1911>4096; ");
  EXPECT_FALSE(AnySenseless(told)) << "a value nobody sees refuses nothing";
  EXPECT_EQ(p->Ms.Mode[2].Dpi[1].dwX, 4000u);
  // The previous pass fixed these two values; they are made foreign again for the next check.
  p->Ms.Mode[0].Dpi[1].dwX = 1100;
  p->Ms.Mode[1].dwRate = 0x777;
  MOUSE_CAN fixed = DemoMouse();
  // An empty rate list for mode index 1 means its rate cannot be chosen, so its stored 0x777
  // stays.
  fixed.rates[1].clear();
  EXPECT_EQ(Describe(MsValuesAsMouseCan(p.get(), fixed)), "m0 0 L1 1100>1000; ");
  EXPECT_EQ(p->Ms.Mode[1].dwRate, 0x777u);
}

TEST(DpiRules, ARateWordIsShownAndSentAsTheNearestOfferedRate) {
  const std::vector<DWORD> all = {MS_RATE_125, MS_RATE_250, MS_RATE_500, MS_RATE_1000};
  struct Case {
    std::vector<DWORD> offered;
    DWORD word, fallback, want;
  } cases[] = {
      {all, 0x500, 0x500, 0x500},    {all, 0x777, 0x500, 0x1000}, {all, 0x300, 0x500, 0x250},
      {all, 0x2000, 0x500, 0x1000},  {all, 0, 0x250, 0x250},      {all, 0xFFFF, 0x777, 0x1000},
      {{0x1000, 0x500}, 0x125, 0x500, 0x500}, {{}, 0x777, 0x500, 0x777},
      {all, 0x375, 0x500, 0x250},  // a tie: the lower
  };
  for (const Case& c : cases)
    EXPECT_EQ(RateAsOffered(c.offered, c.word, c.fallback), c.want) << std::hex << c.word;
  // The hex digits read as a decimal number of Hz; a digit past 9, or a zero word, gives -1.
  EXPECT_EQ(RateHz(0x1000), 1000);
  EXPECT_EQ(RateHz(0x12A), -1);
  EXPECT_EQ(RateHz(0), -1);
}

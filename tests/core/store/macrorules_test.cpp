#include "core/store/macrorules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/keys/keynames.h"
#include "core/store/macroexchange.h"
#include "store_fixture.h"

namespace {

const MACRO_LIMITS kMouseAndKb = MacroLimitsFor(0x12, 20);
const MACRO_LIMITS kMouseOnly = MacroLimitsFor(0x12, 0);
const MACRO_LIMITS kKbOnly = MacroLimitsFor(0, 20);

// Rows as "type:value" words, e.g. "1:65 2:100 0:65".
std::string Shape(const MACRO_ROWS& rows) {
  std::string s;
  for (const MACRO_ROW& r : rows) s += (s.empty() ? "" : " ") + std::to_string(r.nType) + ":" + std::to_string(r.dwValue);
  return s;
}

// Events as "code/state/delay" words up to the end marker.
std::string Events(const ST_MACRO& m) {
  std::string s;
  for (int i = 0; i < MACRO_EVENT_SLOTS; ++i) {
    const MACRO_EVENT& e = m.Events[i];
    if (e.wCode == 0 && e.Delay() == 0) break;
    s += (s.empty() ? "" : " ") + std::to_string(e.wCode) + "/" + std::to_string(e.wState) + "/" +
         std::to_string(e.Delay());
  }
  return s;
}

MACRO_ROWS KeyRows(int n) {
  MACRO_ROWS rows;
  for (int i = 0; i < n; ++i) rows.push_back(KeyRow(DWORD(0x41 + i % 26), i % 2 == 0));
  return rows;
}

TEST(MacroLimits, FollowTheConfiguredDeviceFamilies) {
  struct Case {
    int ms, kb;
    MACRO_LIMITS want;
  } cases[] = {
      {0x12, 20, {32, 25627, 255, 128, 1}},
      {0x12, 0, {168, 4095, 255, 506, 1}},
      {0, 20, {60, 65280, 65535, 128, 1}},
      {0, 0, {0, 0, 65535, 128, 1}},
  };
  for (const Case& c : cases) {
    const MACRO_LIMITS l = MacroLimitsFor(c.ms, c.kb);
    EXPECT_EQ(l.nMaxEvents, c.want.nMaxEvents) << c.ms << "/" << c.kb;
    EXPECT_EQ(l.nMaxDelay, c.want.nMaxDelay);
    EXPECT_EQ(l.nMaxLoop, c.want.nMaxLoop);
    EXPECT_EQ(l.nBufBytes, c.want.nBufBytes);
  }
  EXPECT_EQ(MacroEventMaximum(MacroLimitsFor(0, 0)), 170) << "0 stands for 170, the last slot stays the end";
}

TEST(MacroRows, EventsBecomeRowsAndTheRowsGiveTheSameEventsBack) {
  ST_MACRO m = MakeMacro(u"m", 0x10, {
                                        MakeMacroEvent(0x41, 1, 120),   // A down, 120 ms
                                        MakeMacroEvent(0x41, 0, 0),     // A up
                                        MakeMacroEvent(0x03F5, 0, 0),   // wheel up 3
                                        MakeMacroEvent(0x05F7, 0, 30),  // move 5 in direction 247
                                        MakeMacroEvent(0xF0, 1, 50),    // left down
                                        MakeMacroEvent(0xF0, 0, 0),     // left up
                                        MakeMacroEvent(0xA3, 1, 0),     // right Ctrl down
                                    });
  const MACRO_ROWS rows = MacroToRows(m, kMouseOnly);
  EXPECT_EQ(Shape(rows), "1:65 2:120 0:65 4:1013 3:1527 2:30 1:240 2:50 0:240 1:163");
  EXPECT_EQ(rows[1].text, u"120 ms");

  ST_MACRO back = MakeMacro(u"m", 0x10);
  EXPECT_EQ(RowsToMacro(rows, &back, kMouseOnly), 7);
  EXPECT_EQ(Events(back), Events(m));
  EXPECT_EQ(Events(back), "65/1/120 65/0/0 1013/0/0 1527/0/30 240/1/50 240/0/0 163/1/0");
}

TEST(MacroRows, ARecordThatStartsWithTheEndMarkerShowsNoRows) {
  ST_MACRO m = MakeMacro(u"m", 1, {MakeMacroEvent(0, 0, 0), MakeMacroEvent(0x41, 1, 0)});
  EXPECT_TRUE(MacroToRows(m, kMouseOnly).empty());
}

TEST(MacroRows, RowsPastTheEventMaximumAreNotShown) {
  ST_MACRO m = MakeMacro(u"m", 1);
  for (int i = 0; i < 40; ++i) m.Events[i] = MakeMacroEvent(0x41, WORD(i % 2 == 0), 0);
  EXPECT_EQ(MacroToRows(m, kMouseAndKb).size(), 32u);
}

TEST(MacroRows, CleaningDropsLeadingReleasesAndDelaysAndMergesDelayRuns) {
  struct Case {
    MACRO_ROWS in;
    std::string want;
  } cases[] = {
      {{DelayRow(5), KeyRow(0x41, false), KeyRow(0x42, true)}, "1:66"},
      {{KeyRow(0x41, true), DelayRow(10), DelayRow(20), DelayRow(30), KeyRow(0x41, false)}, "1:65 2:60 0:65"},
      // Wheel and movement steps start a macro: they stay, with their delay.
      {{MouseMoveRow(0xF7, 4), DelayRow(7), KeyRow(0x41, true)}, "3:1271 2:7 1:65"},
      {{MouseItemRows(0xF5, u"up", false)[0], DelayRow(9)}, "0:245 2:9"},
      {{DelayRow(1), DelayRow(2)}, ""},
  };
  for (Case& c : cases) {
    NormalizeRows(c.in, kMouseOnly);
    EXPECT_EQ(Shape(c.in), c.want);
  }
}

// A run of delays past the longest delay is split at it: no row passes the
// limit, and the macro takes as long as before. The rest waits after a row
// that changes no key's state on the device: never a second press of a key
// held there, but a release of a key that is up (the last one released and
// not pressed since, else one pressed later), a wheel or movement of 0 after
// one, and a movement of 0 when no key is up.
TEST(MacroRows, DelaysMergedPastTheLimitKeepTheRestAfterARowThatChangesNoKey) {
  const MACRO_LIMITS both = MacroLimitsFor(1, 1);  // 25,627 ms
  const MACRO_ROW a = KeyRow(0x41, true), b = KeyRow(0x42, true), c = KeyRow(0x43, true);
  const MACRO_ROW aUp = KeyRow(0x41, false), bUp = KeyRow(0x42, false), cUp = KeyRow(0x43, false);
  struct Case {
    const char* what;
    MACRO_ROWS in;
    MACRO_LIMITS limits;
    std::string want;
  } cases[] = {
      {"A held, B pressed later: B released", {a, DelayRow(13), DelayRow(25627), aUp, b, bUp}, both,
       "1:65 2:25627 0:66 2:13 0:65 1:66 0:66"},
      {"A held, B released before", {b, bUp, a, DelayRow(25627), DelayRow(6), aUp}, both,
       "1:66 0:66 1:65 2:25627 0:66 2:6 0:65"},
      {"B released, then pressed again: C, pressed later",
       {b, bUp, a, b, DelayRow(25627), DelayRow(6), bUp, aUp, c, cUp}, both,
       "1:66 0:66 1:65 1:66 2:25627 0:67 2:6 0:66 0:65 1:67 0:67"},
      {"after a release, that release", {b, bUp, DelayRow(4095), DelayRow(4095), DelayRow(4096)}, kMouseOnly,
       "1:66 0:66 2:4095 0:66 2:4095 0:66 2:4095 0:66 2:1"},
      {"no key up: a movement of 0", {a, DelayRow(25627), DelayRow(6), aUp}, both, "1:65 2:25627 3:247 2:6 0:65"},
      {"a button held alone", {KeyRow(0xF0, true), DelayRow(5000)}, kMouseOnly, "1:240 2:4095 3:247 2:905"},
      {"after a movement, a movement of 0", {MouseMoveRow(0xF8, 9), DelayRow(3000), DelayRow(3000)}, kMouseOnly,
       "3:2552 2:4095 3:248 2:1905"},
      {"after a wheel step of the menu, no second step",
       {b, bUp, MouseItemRows(0xF6, u"down", false)[0], DelayRow(3000), DelayRow(3000)}, kMouseOnly,
       "1:66 0:66 1:246 2:4095 0:66 2:1905"},
      {"exactly the limit", {a, DelayRow(25000), DelayRow(627)}, both, "1:65 2:25627"},
      {"no limit configured: 65,535", {a, DelayRow(60000), DelayRow(10000), aUp, c}, MacroLimitsFor(0, 0),
       "1:65 2:65535 0:67 2:4465 0:65 1:67"},
  };
  for (Case& k : cases) {
    NormalizeRows(k.in, k.limits);
    EXPECT_EQ(Shape(k.in), k.want) << k.what;
  }
  // Stored as it is shown: each part is one event's delay.
  ST_MACRO m = MakeMacro(u"m", 1);
  EXPECT_EQ(RowsToMacro({a, DelayRow(25627), DelayRow(6), aUp, b, bUp}, &m, both), 5);
  EXPECT_EQ(Events(m), "65/1/25627 66/0/6 65/0/0 66/1/0 66/0/0");
  EXPECT_EQ(Shape(MacroToRows(m, both)), "1:65 2:25627 0:66 2:6 0:65 1:66 0:66");
  EXPECT_EQ(CleanedEventCount({a, DelayRow(25627), DelayRow(6), aUp, b, bUp}, both), 5);
  EXPECT_EQ(CleanedEventCount({aUp, DelayRow(9), a, DelayRow(9), aUp}, both), 2) << "the leading rows go";
}

TEST(MacroRows, AMacroOfWheelStepsAloneIsNotSavedEmpty) {
  ST_MACRO m = MakeMacro(u"m", 1);
  const MACRO_ROWS rows = MouseItemRows(0xF5, u"up", true);
  EXPECT_EQ(RowsToMacro(rows, &m, kMouseOnly), 1);
  EXPECT_EQ(Events(m), "245/0/0");
  EXPECT_EQ(Shape(MacroToRows(m, kMouseOnly)), "4:245") << "shown again as a wheel row of amount 0";
}

// Rows typing `letters` letters from A (wrapping after Z), each pressed and
// released, `gap` ms after each half; the keys of `held` are pressed before
// them in order, 10 ms after each, and released after them in reverse.
MACRO_ROWS Typed(const std::vector<DWORD>& held, int letters, DWORD gap) {
  MACRO_ROWS rows;
  for (DWORD k : held) rows.insert(rows.end(), {KeyRow(k, true), DelayRow(10)});
  for (int i = 0; i < letters; ++i)
    for (bool down : {true, false}) rows.insert(rows.end(), {KeyRow(DWORD('A' + i % 26), down), DelayRow(gap)});
  for (auto k = held.rbegin(); k != held.rend(); ++k) rows.push_back(KeyRow(*k, false));
  return rows;
}

// The keys and buttons a record's events leave held at their end.
std::vector<int> HeldAtTheEnd(const ST_MACRO& m) {
  std::vector<int> held;
  for (int i = 0; i < MACRO_EVENT_SLOTS && !IsEventListEnd(m.Events[i]); ++i) {
    const int low = m.Events[i].wCode & 0xFF;
    if (low == 0 || low > 244) continue;
    std::erase(held, low);
    if (m.Events[i].wState) held.push_back(low);
  }
  return held;
}

// A save of rows past the event maximum keeps the longest beginning after
// which a release of every key and button still held fits within the
// maximum too, the last pressed released first: no cut leaves a key down, and
// the kept events never pass the maximum. The kept events keep their delays.
TEST(MacroRows, SavingCutsAtTheEventMaximumWithEveryHeldKeyReleasedInsideIt) {
  const DWORD shift = 160, ctrl = 162, left = 240;
  MACRO_ROWS rollover{MouseMoveRow(0xF5, 1), MouseMoveRow(0xF6, 1)};  // two wheel steps, then keys overlapping
  for (int i = 0; i < 10; ++i)
    rollover.insert(rollover.end(), {KeyRow('X', true), KeyRow('Y', true), KeyRow('X', false), KeyRow('Y', false)});
  MACRO_ROWS wheels{KeyRow(shift, true)};
  for (int i = 0; i < 40; ++i) wheels.push_back(MouseMoveRow(0xF6, 2));
  wheels.push_back(KeyRow(shift, false));
  MACRO_ROWS shown = Typed({shift}, 29, 20);  // what the list shows of a 60-event record: its first 32 events
  shown.resize(2 + 31 * 2);
  struct Case {
    const char* what;
    MACRO_ROWS rows;
    MACRO_LIMITS limits;
    int after;                  // events after the rows that the list does not show
    int kept;                   // events of the rows kept from the first
    std::vector<WORD> releases; // then released
    int leftOut;
  };
  const Case cases[] = {
      {"Shift held across 29 letters: cut after O, Shift released", Typed({shift}, 29, 20), kMouseAndKb, 0, 31,
       {160}, 29},
      {"the same record shown to its maximum, the rest unshown", shown, kMouseAndKb, 28, 31, {160}, 29},
      {"16 letters fit exactly", Typed({}, 16, 20), kMouseAndKb, 0, 32, {}, 0},
      {"a press past the maximum: the letters before it stay whole", Typed({}, 17, 20), kMouseAndKb, 0, 32, {}, 2},
      {"a button and Ctrl held: the last pressed is released first", Typed({left, ctrl}, 20, 5), kMouseAndKb, 0, 30,
       {162, 240}, 14},
      {"keys overlapping: the one pressed before the cut is released", rollover, kMouseAndKb, 0, 31, {'X'}, 11},
      {"wheel steps hold nothing", wheels, kMouseAndKb, 0, 31, {160}, 11},
      {"no device configured: 170 events", Typed({shift}, 100, 3), MacroLimitsFor(0, 0), 0, 169, {160}, 33},
      {"a keyboard alone takes the 60 events whole", Typed({shift}, 29, 20), kKbOnly, 0, 60, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int max = MacroEventMaximum(c.limits);
    ST_MACRO whole = MakeMacro(u"w", 1), cut = MakeMacro(u"c", 1);
    RowsToMacro(c.rows, &whole, MacroLimitsFor(0, 0));
    const int written = RowsToMacro(c.rows, &cut, c.limits, c.after);
    EXPECT_EQ(written, c.kept + int(c.releases.size()));
    EXPECT_LE(written, max);
    EXPECT_EQ(MacroEventCount(&cut), written);
    for (int i = 0; i < c.kept; ++i) {
      EXPECT_EQ(cut.Events[i].wCode, whole.Events[i].wCode) << "event " << i;
      EXPECT_EQ(cut.Events[i].wState, whole.Events[i].wState) << "event " << i;
      EXPECT_EQ(cut.Events[i].Delay(), whole.Events[i].Delay()) << "event " << i;
    }
    for (size_t r = 0; r < c.releases.size() && c.kept + int(r) < MACRO_EVENT_SLOTS; ++r) {
      const MACRO_EVENT& e = cut.Events[c.kept + int(r)];
      EXPECT_EQ(e.wCode, c.releases[r]);
      EXPECT_EQ(e.wState, 0);
      EXPECT_EQ(e.Delay(), 0u);
    }
    if (c.leftOut > 0) {
      EXPECT_TRUE(HeldAtTheEnd(cut).empty());
    }
    EXPECT_EQ(cut.Events[MACRO_MAX_EVENTS].wCode, 0) << "the last slot stays the end";
    // The editor's cut of its rows: what it left out, and the names of the
    // keys it now releases.
    MACRO_ROWS rows = c.rows;
    NormalizeRows(rows, c.limits);
    const MACRO_ROWS_CUT told = CutRowsToEventMaximum(rows, c.limits, c.after);
    EXPECT_EQ(told.nLeftOut, c.leftOut);
    std::vector<std::u16string> names;
    for (WORD k : c.releases) names.push_back(GetVkName(k));
    EXPECT_EQ(told.released, names);
    EXPECT_EQ(RowEventCount(rows), written);
  }
}

// A button inserted from the menu keeps its item's text in the release the
// cut adds.
TEST(MacroRows, TheReleaseACutAddsIsShownAsItsPress) {
  MACRO_ROWS rows = MouseItemRows(0xF0, u"Left click", false);
  rows.pop_back();  // the button stays down
  const MACRO_ROWS letters = Typed({}, 16, 0);
  rows.insert(rows.end(), letters.begin(), letters.end());
  const MACRO_ROWS_CUT cut = CutRowsToEventMaximum(rows, kMouseAndKb);
  EXPECT_EQ(cut.released, std::vector<std::u16string>{u"Left click"});
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), (MACRO_ROW{MACRO_ROW_RELEASED, 0xF0, u"Left click"}));
  EXPECT_EQ(RowEventCount(rows), 32);
}

TEST(MacroRows, AKeyRowWithoutCodeIsLeftOutUnlessADelayFollowsIt) {
  ST_MACRO m = MakeMacro(u"m", 1);
  MACRO_ROWS rows{KeyRow(0x41, true), KeyRow(0, false), KeyRow(0x41, false)};
  EXPECT_EQ(RowsToMacro(rows, &m, kMouseOnly), 2);
  EXPECT_EQ(Events(m), "65/1/0 65/0/0") << "a code-0 event would end the list there";
  rows = {KeyRow(0x41, true), KeyRow(0, false), DelayRow(40), KeyRow(0x41, false)};
  EXPECT_EQ(RowsToMacro(rows, &m, kMouseOnly), 3);
  EXPECT_EQ(Events(m), "65/1/0 0/0/40 65/0/0");
}

TEST(MacroRows, InsertsStopAtTheByteBudgetAndAtTheEventMaximum) {
  struct Case {
    int keyRows, newEvents;
    MACRO_LIMITS limits;
    bool room;
  } cases[] = {
      {42, 1, kMouseOnly, true},    // 2 + 126 bytes are under 506
      {42, 1, kKbOnly, false},      // 2 + 126 = 128 bytes: full
      {41, 1, kKbOnly, true},       // 125 bytes, 42 of 60 events
      {31, 1, kMouseAndKb, true},   // 32 events fit
      {31, 3, kMouseAndKb, false},  // a stroke with its delay would make 33 events
      {32, 1, kMouseAndKb, false},
      {167, 1, kMouseOnly, true},   // 168 events, 503 bytes
      {168, 1, kMouseOnly, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RowsHaveRoom(KeyRows(c.keyRows), c.newEvents, c.limits), c.room) << c.keyRows << "+" << c.newEvents;
  MACRO_ROWS moves(32, MouseMoveRow(0xF7, 1));
  EXPECT_FALSE(RowsHaveRoom(moves, 1, kMouseAndKb)) << "movement rows count as events";
}

TEST(MacroInsert, RowsOfEachInsertCommand) {
  EXPECT_EQ(Shape(MouseItemRows(0xF0, u"Left", true)), "1:240 2:50 0:240");
  EXPECT_EQ(Shape(MouseItemRows(0xF0, u"Left", false)), "1:240 0:240");
  EXPECT_EQ(MouseItemRows(0xF0, u"Left", true)[0].text, u"Left");
  EXPECT_EQ(Shape(MouseItemRows(0xF5, u"Up", true)), "0:245");
  EXPECT_EQ(Shape(MouseItemRows(0xF6, u"Down", true)), "1:246");
  EXPECT_EQ(Shape(KeyStrokeRows(0x41, true)), "1:65 2:50 0:65");
  EXPECT_TRUE(KeyStrokeRows(0, true).empty());
  EXPECT_EQ(LimitedDelay(0, kMouseOnly), 1u);
  EXPECT_EQ(LimitedDelay(250999999, kMouseOnly), 4095u);
  EXPECT_EQ(LimitedDelay(30000, MacroLimitsFor(1, 1)), 25627u);
  EXPECT_EQ(LimitedDelay(-4, kMouseOnly), 1u);
  EXPECT_EQ(LimitedDelay(70000, MacroLimitsFor(0, 0)), 65535u) << "no limit configured";
  EXPECT_EQ(MacroDelayRange(kKbOnly), (VALUE_RANGE{1, 65280}));
  EXPECT_EQ(LoopCountRange(kMouseOnly), (VALUE_RANGE{1, 255}));
  EXPECT_EQ(Shape({MouseMoveRow(0xF6, 5)}), "4:1526");
}

TEST(MacroInsert, TheMenuOffersTheMouseEventsOfTheMaskAndTheMovementsOfTheFirmware) {
  auto codes = [](DWORD mask, int fw) {
    std::string s;
    for (const auto& i : MacroInsertItems(mask, fw)) s += (s.empty() ? "" : " ") + std::to_string(i.dwCode);
    return s;
  };
  EXPECT_EQ(codes(0, 0x113), "247 249") << "key stroke and delay always";
  EXPECT_EQ(codes(0x7, 0x113), "247 249 240 241 242");
  EXPECT_EQ(codes(0, 18), "247 249 250 251");
  EXPECT_EQ(codes(0x60, 274), "247 249 245 246 250 251");
  EXPECT_EQ(MacroInsertCommand(0xF9), 0xF90080u);
}

TEST(MacroInsert, AOneKeyCaptureStandsForItsKeyOrItsFirstModifier) {
  struct Case {
    KEY_COMBO c;
    DWORD want;
  } cases[] = {
      {{0, 0x41, 0, 0}, 0x41}, {{0x01, 0, 0, 0}, 162}, {{0x02, 0, 0, 0}, 160}, {{0x04, 0, 0, 0}, 164},
      {{0x08, 0, 0, 0}, 91},   {{0x10, 0, 0, 0}, 163}, {{0x20, 0, 0, 0}, 161}, {{0x40, 0, 0, 0}, 165},
      {{0x80, 0, 0, 0}, 92},   {{0x22, 0, 0, 0}, 160}, {{0x02, 0x41, 0, 0}, 0x41}, {{0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StrokeKeyOf(c.c), c.want) << int(c.c.byModifiers) << "/" << int(c.c.byKey1);
}

class RecorderTest : public ::testing::Test {
 protected:
  int Key(DWORD vk, bool up, DWORD tick, bool delays = true, const MACRO_LIMITS& l = kMouseOnly) {
    return rec.RecordKey(vk, up, tick, delays, rows, l);
  }
  CMacroRecorder rec;
  MACRO_ROWS rows;
};

TEST_F(RecorderTest, AHeldKeyGivesOnePressAndOneRelease) {
  rec.Start();
  EXPECT_EQ(Key(0x41, false, 100), 1);
  EXPECT_EQ(Key(0x41, false, 130), 0);
  EXPECT_EQ(Key(0x41, false, 160), 0);
  EXPECT_EQ(Key(0x41, true, 400), 1);
  EXPECT_EQ(Shape(rows), "1:65 2:300 0:65");
}

TEST_F(RecorderTest, TwoStrokesOfOneKeyRecordAllFourHalvesWithTheirDelays) {
  rec.Start();
  Key(0x41, false, 1000);
  Key(0x41, true, 1080);
  Key(0x41, false, 1200);
  Key(0x41, true, 1230);
  EXPECT_EQ(Shape(rows), "1:65 2:80 0:65 2:120 1:65 2:30 0:65") << "no delay before the first key";
}

TEST_F(RecorderTest, ALongPauseRecordsTheMaximumDelayAndNoDelaysWithoutTheOption) {
  rec.Start();
  Key(0x41, false, 0);
  Key(0x41, true, 60000);
  EXPECT_EQ(Shape(rows), "1:65 2:4095 0:65");
  rows.clear();
  rec.Start();
  Key(0x42, false, 0, false);
  Key(0x42, true, 500, false);
  EXPECT_EQ(Shape(rows), "1:66 0:66");
}

// A key that takes the recording past the event maximum fills it: the rows
// are cut as a save cuts them, so they end with no key held and the kept
// events never pass the maximum, and later keys add nothing.
TEST_F(RecorderTest, ARecordingThatReachesTheEventMaximumIsFullAndEndsWithNoKeyHeld) {
  struct Case {
    const char* what;
    MACRO_LIMITS limits;
    std::vector<DWORD> held;  // pressed before the letters, released after them
    int letters;              // typed A, B, ...
    bool delays;
    std::string want;         // the rows at the end
  };
  auto pairs = [](int n, const char* gap) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      const std::string code = std::to_string('A' + i % 26);
      s += " 1:" + code + gap + " 0:" + code;
      if (i + 1 < n) s += gap;
    }
    return s.substr(1);
  };
  const Case cases[] = {
      {"A to T typed: A to P kept", kMouseAndKb, {}, 20, false, pairs(16, "")},
      {"Shift held across A to T: A to O, then Shift released", kMouseAndKb, {160}, 20, false,
       "1:160 " + pairs(15, "") + " 0:160"},
      {"with the delays between the keys", kMouseAndKb, {160}, 20, true,
       "1:160 2:1 " + pairs(15, " 2:1") + " 2:1 0:160"},
      {"a mouse alone: 168 events", kMouseOnly, {160, 162}, 100, false, "1:160 1:162 " + pairs(82, "") + " 0:162 0:160"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rows.clear();
    rec.Start();
    DWORD tick = 0;
    for (DWORD k : c.held) Key(k, false, ++tick, c.delays, c.limits);
    for (int i = 0; i < c.letters; ++i) {
      Key(DWORD('A' + i % 26), false, ++tick, c.delays, c.limits);
      Key(DWORD('A' + i % 26), true, ++tick, c.delays, c.limits);
    }
    for (auto k = c.held.rbegin(); k != c.held.rend(); ++k) Key(*k, true, ++tick, c.delays, c.limits);
    EXPECT_TRUE(rec.Full());
    EXPECT_EQ(Shape(rows), c.want);
    EXPECT_LE(RowEventCount(rows), MacroEventMaximum(c.limits));
  }
  // Up to the maximum and no further: not full, nothing cut.
  rows.clear();
  rec.Start();
  for (int i = 0; i < 32; ++i) Key(DWORD('A' + i / 2), i % 2 == 1, DWORD(i), false, kMouseAndKb);
  EXPECT_FALSE(rec.Full());
  EXPECT_EQ(Shape(rows), pairs(16, ""));
  EXPECT_EQ(rec.Count(), 32);
}

TEST_F(RecorderTest, ANewRecordingStartsCleanAndKeysWithoutCodeAreIgnored) {
  rec.Start();
  Key(0x41, false, 10);
  Key(0x41, true, 20);
  rows.clear();
  rec.Start();
  EXPECT_EQ(Key(0x41, true, 30), 1) << "the first key of a recording is not a repeat of the last one before";
  EXPECT_EQ(Key(0, false, 40), 0);
  EXPECT_EQ(Shape(rows), "0:65");
}

// Loop modes 1 and 2 clear the loop-count edit: the stored count is 1,
// whatever the record or the options held before.
TEST(MacroOptions, StoredOptionsKeepTheCountInLoopModeZeroAndOneInTheOtherModes) {
  const struct {
    MACRO_OPTIONS options;
    int mode, count;
  } cases[] = {
      {{0, 2, 40}, 2, 1}, {{0, 1, 40}, 1, 1}, {{1, 0, 40}, 0, 40},
      {{1, 0, 0}, 0, 1},  {{1, 0, 70000}, 0, 65535},
  };
  for (const auto& c : cases) {
    ST_MACRO m = MakeMacro(u"m", 1);
    m.LoopCount = 7;
    StoreOptions(&m, c.options);
    EXPECT_EQ(m.dwKey, DWORD(c.options.bInsertDelays));
    EXPECT_EQ(m.nRepeatMode, c.mode);
    EXPECT_EQ(m.LoopCount, c.count) << "mode " << c.options.nLoopMode << ", count " << c.options.nLoopCount;
  }
}

TEST(MacroNames, EntriesFollowTheNameRule) {
  struct Case {
    std::u16string entry;
    bool folder;
    NameCheck result;
    std::u16string name;
  } cases[] = {
      {u"x.y.mcf", false, NameCheck::Ok, u"x.y"},
      {u"Fire", false, NameCheck::Ok, u"Fire"},
      {u"", false, NameCheck::Empty, u""},
      {u".", false, NameCheck::Empty, u""},
      {u".x", false, NameCheck::Empty, u""},
      {u"a-b", false, NameCheck::Invalid, u""},
      {u"a/b", true, NameCheck::Invalid, u""},
      {u"a\\b", false, NameCheck::Invalid, u""},
      {u"a#", false, NameCheck::Invalid, u""},
      {u"..x", false, NameCheck::Invalid, u""},
      {u"tab\there", false, NameCheck::Invalid, u""},
      {u"$x", true, NameCheck::Invalid, u""},
      {u"$x", false, NameCheck::Ok, u"$x"},
      // Blanks alone are no name, as for profiles; blanks around one stay.
      {u"   ", false, NameCheck::Empty, u""},
      {u"   ", true, NameCheck::Empty, u""},
      {u" \u00A0\u2003.mcf", false, NameCheck::Empty, u""},
      {u" Fire  ", false, NameCheck::Ok, u" Fire  "},
      // 45 characters: cut to 39 before anything else, so the refused '-' at 42 no longer counts.
      {u"abcdefghijklmnopqrstuvwxyzabcdefghijklmno-xyz", false, NameCheck::Ok,
       u"abcdefghijklmnopqrstuvwxyzabcdefghijklm"},
  };
  for (const Case& c : cases) {
    std::u16string name;
    EXPECT_EQ(ValidateMacroName(c.entry, c.folder, &name), c.result) << ToUtf8(c.entry);
    if (c.result == NameCheck::Ok) {
      EXPECT_EQ(name, c.name) << ToUtf8(c.entry);
    }
  }
  EXPECT_TRUE(SameMacroName(u"Fire", u"fIRE"));
}

TEST(MacroNames, ImportedTitlesAndFolderNames) {
  EXPECT_EQ(ImportedItemName("in/a-b.mcf", false), u"a-b") << "imports skip the character rule";
  EXPECT_EQ(ImportedItemName("in/abcdefghijklmnopqrstuvwxyzabcdefghijklmnop.mcf", false),
            u"abcdefghijklmnopqrstuvwxyzabcdefghijklm");
  EXPECT_EQ(ImportedItemName("in/.mcf", false), u"");
  EXPECT_EQ(ImportedItemName("in/Games-2", true), u"Games-2");
  EXPECT_EQ(ImportedItemName("in/.hidden", true), u"");
  EXPECT_EQ(ImportedItemName("in/$x", true), u"");
  EXPECT_EQ(ImportedItemName("in/" + std::string(40, 'a'), true), u"");
}

}  // namespace

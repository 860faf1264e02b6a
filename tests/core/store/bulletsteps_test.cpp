/*
 * Exercises the rules of the recoil-macro step editor, which are functions over step lists,
 * ST_MACRO records and a few global limits. Dialog texts become events through ReadNewBulletValues
 * and BuildNewBullet. A record's events become editor steps through BulletToSteps and return
 * through StepsToBullet, which merges and splits delays and stops at an event limit. Further tests
 * cover insertion and deletion with the selection they return, typed and edited values within each
 * field's range, step texts and name checks. g_nMacroMaxDelay, g_nMacroMinDelay and
 * g_nMacroMaxEvents are set before the calls whose results depend on them.
 */
#include "core/store/bulletsteps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/store/bulletrules.h"
#include "core/text/texttable.h"
#include "store_fixture.h"

namespace {

// A plain event triple with defaulted equality, so whole event lists compare as one value in an
// expectation.
struct Ev {
  WORD code, state;
  DWORD delay;
  friend bool operator==(const Ev&, const Ev&) = default;
};

// Collects events until the first event of code 0 or the slot count, which is how these tests read
// a record's list.
std::vector<Ev> EventsOf(const ST_MACRO& m) {
  std::vector<Ev> out;
  for (int i = 0; i < MACRO_EVENT_SLOTS && m.Events[i].wCode; ++i)
    out.push_back({m.Events[i].wCode, m.Events[i].wState, m.Events[i].Delay()});
  return out;
}

// Concatenates the group the given number of times; 0 gives an empty list.
std::vector<Ev> Repeat(std::initializer_list<Ev> group, int times) {
  std::vector<Ev> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), group);
  return out;
}

// Value-initialised record carrying the magic and BULLET_FIRE_KEY; events fill from slot 0 and
// every later slot stays zero.
ST_MACRO WithEvents(const std::vector<Ev>& events) {
  ST_MACRO m{};
  m.dwMagic = MACRO_MAGIC;
  m.dwKey = BULLET_FIRE_KEY;
  for (size_t i = 0; i < events.size(); ++i) m.Events[i] = MakeMacroEvent(events[i].code, events[i].state, events[i].delay);
  return m;
}

// Shorthand steps: a move packs X and Y through MoveValue, a click packs key and hold through
// ClickValue, and the others carry one number.
constexpr BULLET_STEP Move(int x, int y) { return {BSTEP_MOVE, MoveValue(x, y)}; }
constexpr BULLET_STEP Delay(DWORD ms) { return {BSTEP_DELAY, ms}; }
constexpr BULLET_STEP Click(DWORD key, DWORD hold) { return {BSTEP_CLICK, ClickValue(key, hold)}; }
constexpr BULLET_STEP Press(DWORD key) { return {BSTEP_PRESS, key}; }
constexpr BULLET_STEP Release(DWORD key) { return {BSTEP_RELEASE, key}; }

class BulletStepsTest : public StoreTest {};

}  // namespace

// The events of a new recoil macro, from the dialog's texts as the user left
// them, through the dialog's corrections, to the record.
TEST_F(BulletStepsTest, NewRecoilMacroEventsFromTheDialogsValues) {
  // fire is the shot's click and pull the move between shots. The pull text becomes the move's Y
  // in the high byte, so 10 gives 0x0A00 and 300 is held at 127, giving 0x7F00. The delay text
  // goes to the move's delay, while the click's delay is 10 in every case here.
  const Ev fire{240, 20, 10}, pull{252, 0x0A00, 20};
  const struct {
    const char* what;
    const char16_t *count, *hold, *delay, *pull;
    int single;
    std::vector<Ev> events;
  } cases[] = {
      {"defaults", u"5", u"20", u"20", u"10", 0, Repeat({fire, pull}, 5)},
      {"single fire", u"5", u"20", u"20", u"10", 1, [&] {
         std::vector<Ev> e{fire};
         for (int i = 0; i < 5; ++i) e.push_back(pull);
         return e;
       }()},
      {"zero shots", u"0", u"20", u"20", u"10", 0, {}},
      {"empty count", u"", u"20", u"20", u"10", 1, {}},
      {"maximum shots", u"56", u"20", u"20", u"10", 0, Repeat({fire, pull}, 56)},
      {"maximum shots, single fire", u"56", u"20", u"20", u"10", 1, [&] {
         std::vector<Ev> e{fire};
         for (int i = 0; i < 56; ++i) e.push_back(pull);
         return e;
       }()},
      {"one shot, empty hold and delay become 10, empty pull 0", u"1", u"", u"0", u"", 0,
       {{240, 10, 10}, {252, 0, 10}}},
      {"pull and hold held at their maxima", u"1", u"99999999999999", u"7", u"300", 0,
       {{240, 65535, 10}, {252, 0x7F00, 7}}},
  };
  // Each case reads the texts as the dialog would and builds a record. Single fire gives one click
  // and then count pulls; otherwise each shot gets a click and a pull, so 56 shots make 112
  // events.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NEW_BULLET_VALUES v;
    ASSERT_TRUE(ReadNewBulletValues(kNewBulletName, c.count, c.hold, c.delay, c.pull, c.single, &v));
    ST_MACRO m;
    ASSERT_EQ(BuildNewBullet(v, v.name, &m), 1);
    EXPECT_EQ(EventsOf(m), c.events);
    EXPECT_EQ(m.dwMagic, MACRO_MAGIC);
    EXPECT_NE(m.dwId, 0u);
    EXPECT_EQ(m.dwKey, 240u);
    EXPECT_EQ(m.nRepeatMode, 0);
    EXPECT_EQ(m.LoopCount, 1);
    EXPECT_EQ(U16Str(m.szName), u"Bullet");
  }
  NEW_BULLET_VALUES v;
  EXPECT_FALSE(ReadNewBulletValues(u"", u"5", u"20", u"20", u"10", 0, &v)) << "an empty name keeps the dialog open";
}

// Each event becomes one step, plus a delay step when its delay is non-zero. Code 0x141 is
// Press(0x41) with state 1 and Release(0x41) with state 0. A move's state holds Y in the high byte
// and X as a signed low byte, so 0x0AFE is X -2, Y 10, and 0x8181 is -127, -127.
TEST_F(BulletStepsTest, EventsBecomeStepsAndStepsTheSameEvents) {
  const std::vector<Ev> events{{240, 20, 10},     {252, 0x0AFE, 20}, {0x141, 1, 50}, {0x141, 0, 0},
                               {241, 300, 0},     {252, 0x8181, 0},  {245, 1, 7}};
  const std::vector<BULLET_STEP> steps{Click(240, 20), Delay(10), Move(-2, 10), Delay(20), Press(0x41), Delay(50),
                                       Release(0x41),  Click(241, 300), Move(-127, -127), Click(245, 1), Delay(7)};
  const ST_MACRO m = WithEvents(events);
  EXPECT_EQ(BulletToSteps(&m), steps);
  std::vector<BULLET_STEP> list = steps;
  // Eight stale events, so the store must also clear the slot after its seven.
  ST_MACRO back = WithEvents({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}});
  // The 11 steps fold into 7 events, each delay joining the event before it.
  EXPECT_EQ(StepsToBullet(list, &back, 170), 7);
  EXPECT_EQ(EventsOf(back), events);
  EXPECT_EQ(back.Events[7].wCode, 0) << "the events after the list are cleared";
  EXPECT_EQ(back.Events[7].Delay(), 0u);
}

TEST_F(BulletStepsTest, ListReadsStopAtTheEndMarkerAndAfter170Events) {
  // {0x100, 1, 0} has a low code byte and a delay of zero, so reading stops there and the pull
  // after it is never seen.
  ST_MACRO m = WithEvents({{240, 20, 10}, {0x100, 1, 0}, {252, 0x0A00, 20}});  // low byte and delay 0: end
  EXPECT_EQ(BulletToSteps(&m), (std::vector<BULLET_STEP>{Click(240, 20), Delay(10)}));
  // Every slot holds a move without a delay, so there is no end marker and the read stops at 170
  // steps.
  std::vector<Ev> full(MACRO_EVENT_SLOTS, Ev{252, 0x0100, 0});
  m = WithEvents(full);
  EXPECT_EQ(BulletToSteps(&m).size(), 170u);
}

// A recoil macro from elsewhere may have fire key 0: its clicks are events of
// code 0 with a hold and a delay, which do not end the list.
TEST_F(BulletStepsTest, RecoilMacrosOfFireKeysZeroAnd240ReadBackTheStepsTheyWereWrittenFrom) {
  // Two step groups, a key press and release, and a final click make seven events. With fire key 0
  // the clicks are code-0 events whose hold and delay are non-zero, so none of them ends the list.
  for (DWORD fire : {0u, 240u}) {
    std::vector<BULLET_STEP> steps = StepGroup(fire);
    for (const BULLET_STEP& s : StepGroup(fire)) steps.push_back(s);
    steps.insert(steps.end(), {Press(0x41), Delay(50), Release(0x41), Click(fire, 7), Delay(1)});
    std::vector<BULLET_STEP> list = steps;
    ST_MACRO m = WithEvents({});
    m.dwKey = fire;
    EXPECT_EQ(StepsToBullet(list, &m, 170), 7) << fire;
    EXPECT_EQ(m.Events[0].wCode, fire);
    EXPECT_EQ(m.Events[0].wState, 20);
    EXPECT_EQ(m.Events[0].Delay(), 10u);
    EXPECT_EQ(BulletToSteps(&m), steps) << fire;
  }
}

// Low code byte and delay both 0 end the list: a step of key 0 without a
// delay after it is not written, so the steps after it stay readable.
TEST_F(BulletStepsTest, StepsOfKeyZeroWithoutADelayAreLeftOut) {
  // Click(0,20), Press(0) and the last Click(0,4) have no delay after them and are dropped;
  // Move(0,3) with 5 ms and Release(0) with 1 ms make the two events.
  std::vector<BULLET_STEP> list{Click(0, 20), Move(0, 3), Delay(5), Press(0), Release(0), Delay(1), Click(0, 4)};
  ST_MACRO m{};
  EXPECT_EQ(StepsToBullet(list, &m, 170), 2);
  EXPECT_EQ(BulletToSteps(&m), (std::vector<BULLET_STEP>{Move(0, 3), Delay(5), Release(0), Delay(1)}));
}

TEST_F(BulletStepsTest, DelayRunsMergeIntoTheirFirstStep) {
  std::vector<BULLET_STEP> steps{Click(240, 20), Delay(10), Delay(20), Delay(30), Move(0, 1), Delay(5), Move(0, 2),
                                 Delay(1),       Delay(2)};
  // Index 7 is Delay(1), the second step of its run; after merging, that run sits at index 5.
  int selected = 7;
  EXPECT_TRUE(MergeDelaySteps(steps, 4095, &selected));
  EXPECT_EQ(steps, (std::vector<BULLET_STEP>{Click(240, 20), Delay(60), Move(0, 1), Delay(5), Move(0, 2), Delay(3)}));
  EXPECT_EQ(selected, 5) << "a merged delay hands the selection to its run";
  selected = 2;
  // A list with no adjacent delays is left unchanged, the call returns false and the selection
  // stays.
  EXPECT_FALSE(MergeDelaySteps(steps, 4095, &selected));
  EXPECT_EQ(selected, 2);

  std::vector<BULLET_STEP> list{Click(240, 20), Delay(10), Delay(20), Delay(30)};
  ST_MACRO m{};
  // StepsToBullet merges the caller's list in place, here from four steps to two, and stores one
  // event of 60 ms.
  StepsToBullet(list, &m, 170);
  EXPECT_EQ(EventsOf(m), (std::vector<Ev>{{240, 20, 60}}));
  EXPECT_EQ(list.size(), 2u) << "the list itself is merged when stored";
}

// A run of delays past the longest delay is split at it: no delay passes the
// limit, and the rest waits after a move of 0, 0 (the mouse's pause), so the
// recoil macro takes as long as before.
TEST_F(BulletStepsTest, DelaysMergedPastTheLimitKeepTheRestAfterAStillMove) {
  // Worked example, 8192 at limit 4095: 4095, a still move, 4095, a still move, then 2. In the
  // 32-bit case 0xFFFFFFF0 + 0x100 sums to 0x1000000F0 without wrapping, which leaves 0xF2 after
  // two full parts. A limit of 0 caps delays at 65535.
  const struct {
    const char* what;
    std::vector<BULLET_STEP> in;
    int max;
    std::vector<BULLET_STEP> out;
  } cases[] = {
      {"4,000 + 100 ms", {Click(240, 20), Delay(4000), Delay(100), Move(0, 3)}, 4095,
       {Click(240, 20), Delay(4095), Move(0, 0), Delay(5), Move(0, 3)}},
      {"exactly the limit", {Move(0, 1), Delay(4000), Delay(95)}, 4095, {Move(0, 1), Delay(4095)}},
      {"two limits and 2 ms", {Move(0, 1), Delay(8192)}, 4095,
       {Move(0, 1), Delay(4095), Move(0, 0), Delay(4095), Move(0, 0), Delay(2)}},
      {"a sum past 32 bits", {Move(0, 1), Delay(0xFFFFFFF0u), Delay(0x100)}, 0x7FFFFFFF,
       {Move(0, 1), Delay(0x7FFFFFFF), Move(0, 0), Delay(0x7FFFFFFF), Move(0, 0), Delay(0xF2)}},
      {"no limit configured: 65,535", {Move(0, 1), Delay(65535), Delay(1)}, 0,
       {Move(0, 1), Delay(65535), Move(0, 0), Delay(1)}},
  };
  for (const auto& c : cases) {
    std::vector<BULLET_STEP> steps = c.in;
    EXPECT_TRUE(MergeDelaySteps(steps, c.max)) << c.what;
    EXPECT_EQ(steps, c.out) << c.what;
  }
  // Stored as shown, each part one event's delay; read back the same.
  g_nMacroMaxDelay = 4095;
  // The split here follows g_nMacroMaxDelay, and the still move is stored as event {252, 0, 5}.
  std::vector<BULLET_STEP> list{Click(240, 20), Delay(4000), Delay(100)};
  ST_MACRO m{};
  EXPECT_EQ(StepsToBullet(list, &m, 170), 2);
  EXPECT_EQ(EventsOf(m), (std::vector<Ev>{{240, 20, 4095}, {252, 0, 5}}));
  EXPECT_EQ(BulletToSteps(&m), list);
}

// A delay at the top has no event to go into; written as an event it would
// be code 0, the end of the list, and hide every step after it.
TEST_F(BulletStepsTest, DelayWithNoEventBeforeItIsLeftOut) {
  // Delays 10 and 5 come before any event and are dropped; the click keeps delay 0 because nothing
  // follows it.
  std::vector<BULLET_STEP> list{Delay(10), Delay(5), Move(0, 3), Delay(20), Click(240, 20)};
  ST_MACRO m{};
  EXPECT_EQ(StepsToBullet(list, &m, 170), 2);
  EXPECT_EQ(EventsOf(m), (std::vector<Ev>{{252, 0x0300, 20}, {240, 20, 0}}));
  EXPECT_EQ(BulletToSteps(&m), (std::vector<BULLET_STEP>{Move(0, 3), Delay(20), Click(240, 20)}));
}

TEST_F(BulletStepsTest, StoredEventsStopAtTheDevicesLimit) {
  std::vector<BULLET_STEP> list;
  // Forty move-and-delay pairs make forty events, more than the 32 allowed.
  for (int i = 0; i < 40; ++i) list.insert(list.end(), {Move(0, 1), Delay(3)});
  ST_MACRO m{};
  g_nMacroMaxEvents = 32;  // a mouse and a keyboard
  std::vector<BULLET_STEP> copy = list;
  // BulletEventLimit reads g_nMacroMaxEvents, and a value of 0 there gives the record's 170.
  EXPECT_EQ(StepsToBullet(copy, &m, BulletEventLimit()), 32);
  EXPECT_EQ(EventsOf(m).size(), 32u);
  g_nMacroMaxEvents = 0;
  EXPECT_EQ(BulletEventLimit(), 170);
}

TEST_F(BulletStepsTest, InsertionsAreRefusedPastTheMeasureOrTheEventLimit) {
  // A move counts two units of measure, so 84 moves reach the limit of 168 and even a delay is
  // refused; at 166 another move still fits.
  g_nMacroMaxEvents = 168;
  std::vector<BULLET_STEP> steps;
  for (int i = 0; i < 84; ++i) steps.push_back(Move(0, 1));  // measure 168
  EXPECT_FALSE(CanAddSteps(steps, {Delay(5)}));
  steps.pop_back();  // 166
  EXPECT_TRUE(CanAddSteps(steps, {Move(0, 1)}));
  g_nMacroMaxEvents = 32;  // presses and releases count no measure but are events
  std::vector<BULLET_STEP> keys;
  // Presses and releases add events but no measure. Thirty events leave room for the move and the
  // click, and the delay adds no event.
  for (int i = 0; i < 15; ++i) keys.insert(keys.end(), {Press(0x41), Release(0x41)});  // 30 events
  EXPECT_EQ(CountStepUnits(keys), 0);
  EXPECT_TRUE(CanAddSteps(keys, {Move(0, 1), Delay(3), Click(240, 1)}));
  keys.insert(keys.end(), {Press(0x42), Release(0x42)});  // 32 events
  // At 32 events a key insert, which is a press and a release, no longer fits.
  EXPECT_FALSE(CanAddSteps(keys, StepsForInsert(247, 0x41, 0, 0, 0)));
  EXPECT_TRUE(CanAddSteps(keys, {Delay(3)})) << "a delay adds no event";
}

TEST_F(BulletStepsTest, InsertMenuStepsAndTheirPlaces) {
  // Typed insert delays are clamped between these limits: 2 becomes 5, and 250999999 becomes 4095.
  g_nMacroMinDelay = 5;
  g_nMacroMaxDelay = 4095;
  const struct {
    int code;
    DWORD key;
    int x, y, delay;
    std::vector<BULLET_STEP> steps;
  } cases[] = {
      {247, 0x41, 0, 0, 0, {Press(0x41), Delay(50), Release(0x41)}},
      {247, 0, 0, 0, 0, {}},
      {251, 0, -3, 127, 0, {Move(-3, 127)}},
      {249, 0, 0, 0, 2, {Delay(5)}},
      {249, 0, 0, 0, 900, {Delay(900)}},
      {249, 0, 0, 0, 250999999, {Delay(4095)}},
      {240, 0, 0, 0, 0, {Click(240, 20)}},
      {245, 0, 0, 0, 0, {Click(245, 1)}},
      {246, 0, 0, 0, 0, {Click(246, 1)}},
      {242, 0, 0, 0, 0, {Press(242), Delay(50), Release(242)}},
      {250, 0, 0, 0, 0, {}},
  };
  // Code 247 needs a key and gives press, 50 ms, release; without a key it gives nothing. 242
  // presses and releases that code itself. Click 240 holds 20, clicks 245 and 246 hold 1, and 250
  // inserts nothing.
  for (const auto& c : cases) EXPECT_EQ(StepsForInsert(c.code, c.key, c.x, c.y, c.delay), c.steps) << c.code;

  EXPECT_EQ(InsertMenuCodes(0), (std::vector<int>{247, 251, 249}));
  // The argument 0x61 adds the click codes 240, 245 and 246 after the three of the first call.
  EXPECT_EQ(InsertMenuCodes(0x61), (std::vector<int>{247, 251, 249, 240, 245, 246}));

  std::vector<BULLET_STEP> steps{Move(0, 1), Move(0, 2)};
  // InsertSteps returns the new selection. Inserting before an index selects the first inserted
  // step; appending with -1 selects the last, here 7, the last index of eight steps.
  EXPECT_EQ(InsertSteps(steps, 1, {Press(1), Delay(50), Release(1)}), 1) << "before the selection, press selected";
  EXPECT_EQ(steps, (std::vector<BULLET_STEP>{Move(0, 1), Press(1), Delay(50), Release(1), Move(0, 2)}));
  EXPECT_EQ(InsertSteps(steps, -1, {Press(2), Delay(50), Release(2)}), 7) << "appended, the last selected";
  EXPECT_EQ(steps.back(), Release(2));
}

TEST_F(BulletStepsTest, KeyOfASingleKeyCapture) {
  const struct {
    BYTE mods, key;
    DWORD vk;
  } cases[] = {{0, 0x41, 0x41}, {0x20, 0, 161}, {0x01, 0, 162}, {0x80, 0, 92},
               {0x06, 0, 160},  {0x02, 0x30, 0x30}, {0, 0, 0}};
  // A captured key wins over its modifiers, as 0x30 with modifier 0x02 shows. With modifiers alone
  // the result is a modifier's key code, and an empty capture gives 0.
  for (const auto& c : cases) EXPECT_EQ(KeyFromCombo(KEY_COMBO{c.mods, c.key, 0, 0}), c.vk) << int(c.mods);
}

TEST_F(BulletStepsTest, StepGroupGoesAfterTheSelectionAndDeletionMovesTheSelection) {
  std::vector<BULLET_STEP> steps{Move(0, 1), Move(0, 2)};
  // The group goes after index 0 and the call returns its last step, index 4; appending with -1
  // returns 9, the last of ten steps.
  EXPECT_EQ(AddStepGroup(steps, 0, 240), 4);
  EXPECT_EQ(steps, (std::vector<BULLET_STEP>{Move(0, 1), Click(240, 20), Delay(10), Move(0, 10), Delay(20),
                                             Move(0, 2)}));
  EXPECT_EQ(AddStepGroup(steps, -1, 240), 9);
  EXPECT_EQ(steps.size(), 10u);

  // DeleteStep returns the new selection, which is -1 once nothing is left or there was nothing to
  // delete.
  EXPECT_EQ(DeleteStep(steps, 9), 8) << "the last deleted: the one before";
  EXPECT_EQ(DeleteStep(steps, 0), 0) << "the next moves up";
  std::vector<BULLET_STEP> one{Delay(1)};
  EXPECT_EQ(DeleteStep(one, 0), -1);
  EXPECT_EQ(DeleteStep(one, 0), -1);
}

// The value box's text, as the box rule leaves it, gives the step's value
// within the range of the field: X and Y signed bytes, hold 16 bits, a delay
// the configured devices' longest.
TEST_F(BulletStepsTest, TypingInTheValueBox) {
  g_nMacroMaxDelay = 4095;
  const struct {
    BULLET_STEP step;
    bool second;
    const char16_t* text;
    bool changed;
    DWORD value;
  } cases[] = {
      {Move(5, 9), false, u"-127", true, MoveValue(-127, 9)},
      {Move(5, 9), false, u"-", true, MoveValue(0, 9)},
      {Move(5, 9), true, u"127", true, MoveValue(5, 127)},
      {Move(5, 9), true, u"", true, MoveValue(5, 0)},
      {Delay(10), false, u"", true, 0},
      {Delay(10), false, u"4095", true, 4095},
      {Delay(10), true, u"3", false, 0},
      {Click(241, 20), false, u"70", true, ClickValue(241, 70)},
      {Click(241, 20), false, u"65535", true, ClickValue(241, 65535)},
      {Press(0x41), false, u"3", false, 0},
  };
  for (const auto& c : cases) {
    // A lone '-' or an empty text reads as 0. A delay has no second field and a press has no
    // value, so those report no change.
    const TYPED_VALUE r = ApplyTypedValue(c.step, c.second, c.text);
    EXPECT_EQ(r.bChanged, c.changed) << ToUtf8(c.text);
    if (c.changed) { EXPECT_EQ(r.dwValue, c.value) << ToUtf8(c.text); }
  }
  // Move fields use BULLET_MOVE_RANGE and a hold spans 16 bits. A delay's top follows
  // g_nMacroMaxDelay, or 65535 when that is 0.
  EXPECT_EQ(StepValueRange(Move(0, 0), true), BULLET_MOVE_RANGE);
  EXPECT_EQ(StepValueRange(Delay(0), false), (VALUE_RANGE{0, 4095}));
  EXPECT_EQ(StepValueRange(Click(240, 1), false), (VALUE_RANGE{0, 65535}));
  g_nMacroMaxDelay = 0;
  EXPECT_EQ(StepValueRange(Delay(0), false), (VALUE_RANGE{0, 65535})) << "no limit configured";
}

// Values outside the ranges are refused; the step keeps its value.
TEST_F(BulletStepsTest, StepEditorRefusesValuesOutsideTheirRanges) {
  // 25627 is the configured top: that value passes, while 30000 and -5 fail. Move fields stop at
  // -127 and 127, a hold stops at 65535, and a press has nothing to edit.
  g_nMacroMaxDelay = 25627;
  const struct {
    BULLET_STEP step;
    int a, b;
    bool ok;
    DWORD value;
  } cases[] = {
      {Delay(10), 30000, 0, false, 10}, {Delay(10), -5, 0, false, 10},    {Delay(10), 25627, 0, true, 25627},
      {Move(1, 2), 200, 0, false, 0},   {Move(1, 2), -127, 127, true, MoveValue(-127, 127)},
      {Move(1, 2), 0, -128, false, 0},  {Click(240, 20), 0, 0, true, ClickValue(240, 0)},
      {Click(240, 20), 65536, 0, false, 0}, {Press(0x41), 1, 0, false, 0},
  };
  for (const auto& c : cases) {
    int values[2] = {c.a, c.b};
    // 0xDEAD pre-fills the output, and only successful edits are compared against it.
    DWORD value = 0xDEAD;
    EXPECT_EQ(EditedStepValue(c.step, values, &value), c.ok) << c.a << " " << c.b;
    if (c.ok) { EXPECT_EQ(value, c.value); }
  }
  // A move edits two values and a release none.
  EXPECT_EQ(EditValueCount(Move(0, 0)), 2);
  EXPECT_EQ(EditValueCount(Release(1)), 0);
}

TEST_F(BulletStepsTest, StepTexts) {
  // The texts are set in the shared table before formatting, because step names come from these
  // slots.
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_bullet1")) = u"Move";
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_bullet5")) = u"Fire";
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_menu")) = u"Right button";
  EXPECT_EQ(FormatStepText(Move(-2, 10), 240), u"Move     X= -2,   Y= 10");
  EXPECT_EQ(FormatStepText(Delay(60), 240), u"60 ms");
  // A click of the given fire key shows the fire text, while other keys show their own name; a
  // press shows only the name.
  EXPECT_EQ(FormatStepText(Click(240, 20), 240), u"Fire        20 ms");
  EXPECT_EQ(FormatStepText(Click(241, 20), 240), u"Right button        20 ms") << "not the fire key: its name";
  EXPECT_EQ(FormatStepText(Press(241), 240), u"Right button");
}

TEST_F(BulletStepsTest, EnteredNames) {
  const struct {
    const char16_t* in;
    bool folder;
    NameCheck check;
    const char16_t* out;
  } cases[] = {
      {u"Spray", false, NameCheck::Ok, u"Spray"},
      {u"Spray.mcb", false, NameCheck::Ok, u"Spray"},
      {u"a-b", false, NameCheck::Invalid, nullptr},
      {u"a#b", true, NameCheck::Invalid, nullptr},
      {u"", false, NameCheck::Empty, nullptr},
      {u".x", false, NameCheck::Empty, nullptr},
      {u"..", false, NameCheck::Invalid, nullptr},
      {u"$x", true, NameCheck::Invalid, nullptr},
      {u"$x", false, NameCheck::Ok, u"$x"},
      {u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM-tail", false, NameCheck::Ok,
       u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM"},
      // Blanks alone are no name, as for profiles; blanks around one stay.
      {u"   ", false, NameCheck::Empty, nullptr},
      {u" \u00A0\u3000.mcb", false, NameCheck::Empty, nullptr},
      {u"\t", true, NameCheck::Empty, nullptr},
      {u"  Spray ", false, NameCheck::Ok, u"  Spray "},
  };
  // CheckEntryName strips a '.mcb' suffix and cuts to 39 characters in place. '-' fails for files,
  // and '#' or a leading '$' fails for folders. A name starting with a dot, or made only of blanks
  // such as spaces, no-break spaces, ideographic spaces or tabs, counts as empty, while '..' is
  // invalid.
  for (const auto& c : cases) {
    std::u16string name = c.in;
    EXPECT_EQ(CheckEntryName(name, c.folder), c.check) << ToUtf8(c.in);
    if (c.out) { EXPECT_EQ(name, c.out); }
  }
  // The import check differs from the entry check: a hidden name, a '$' name and a 40-character
  // name are refused, while '-' is accepted.
  EXPECT_FALSE(IsImportableFolderName(u".hidden"));
  EXPECT_FALSE(IsImportableFolderName(u"$x"));
  EXPECT_FALSE(IsImportableFolderName(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"));
  EXPECT_TRUE(IsImportableFolderName(u"a-b"));
}

TEST_F(BulletStepsTest, NewDialogTypingRules) {
  std::u16string name = u"Bu.";
  // FilterNewBulletName drops '.', cuts at a full-width character along with everything after it,
  // and returns whether it changed the name.
  EXPECT_TRUE(FilterNewBulletName(name));
  EXPECT_EQ(name, u"Bu");
  name = u"Bull\xFF01" u"et";
  EXPECT_TRUE(FilterNewBulletName(name));
  EXPECT_EQ(name, u"Bull");
  name = u"Bullet-1";
  EXPECT_FALSE(FilterNewBulletName(name)) << "'-' passes the dialog, the editor refuses it";
  std::u16string count = u"999";
  // CapTypedNumber replaces an over-cap count with NEW_BULLET_MAX_COUNT, here 56, and returns
  // false when nothing changed.
  EXPECT_TRUE(CapTypedNumber(count, NEW_BULLET_MAX_COUNT));
  EXPECT_EQ(count, u"56");
  count = u"56";
  EXPECT_FALSE(CapTypedNumber(count, NEW_BULLET_MAX_COUNT));
}

// The pace of a preview that paints fewer frames than its effect steps: how
// often it paints, and how many steps each frame takes so that the effect
// stands where its period puts it.
#include "core/lighting/fxpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(FxFrameInterval, AFrameComesEveryPeriodButNeverSoonerThanTheLeastFrameTime) {
  struct Case {
    int period, minPeriod, leastFrame, interval;
  } const cases[] = {
      {3, 10, 40, 40},  {10, 10, 40, 40},   {18, 10, 40, 40}, {39, 10, 40, 40}, {40, 10, 40, 40},
      {41, 10, 40, 41}, {300, 10, 40, 300}, {18, 10, 80, 80}, {70, 10, 80, 80}, {20, 50, 40, 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.interval, FxFrameInterval(c.period, c.minPeriod, c.leastFrame))
        << "period " << c.period << ", least period " << c.minPeriod << ", least frame " << c.leastFrame;
  static_assert(FX_FRAME_MIN_MS >= 40 && FX_FRAME_MIN_MS_WHOLE_COPY >= FX_FRAME_MIN_MS, "at most 25 frames a second");
}

// The steps taken by frames at `times` (ms after Start at 0).
std::vector<int> StepsAt(int period, const std::vector<int64_t>& times) {
  FxPace pace;
  pace.Start(0, period);
  std::vector<int> steps;
  for (int64_t t : times) steps.push_back(pace.StepsDue(t));
  return steps;
}

int Sum(const std::vector<int>& v) {
  int n = 0;
  for (int x : v) n += x;
  return n;
}

TEST(FxPace, FramesTakeTheStepsThatFellDueSoTheEffectKeepsItsSpeed) {
  // 18 ms a step, a frame every 40 ms: a second of frames takes a second of
  // steps, two or three at a time.
  std::vector<int64_t> times;
  for (int t = 40; t <= 1000; t += 40) times.push_back(t);
  const std::vector<int> steps = StepsAt(18, times);
  EXPECT_EQ(56, Sum(steps)) << "1000 ms / 18 ms, to the nearest step";
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_GE(steps[i], 2) << "frame " << i;
    EXPECT_LE(steps[i], 3) << "frame " << i;
  }
  // An effect as slow as the frames: one step each.
  EXPECT_EQ(std::vector<int>({1, 1, 1, 1}), StepsAt(70, {70, 140, 210, 280}));
}

TEST(FxPace, FramesEarlyOrLateNeverMakeThePaceDrift) {
  // A timer a little early takes the step it was meant for, a late one
  // catches up, and after any of them the effect stands where the time
  // puts it.
  const std::vector<int64_t> times = {67, 141, 199, 281, 352, 418, 489, 561, 700};
  const std::vector<int> steps = StepsAt(70, times);
  EXPECT_EQ(std::vector<int>({1, 1, 1, 1, 1, 1, 1, 1, 2}), steps);
  EXPECT_EQ(10, Sum(steps)) << "700 ms / 70 ms";
  // Two frames at the same moment: the second takes nothing.
  EXPECT_EQ(std::vector<int>({2, 0, 0}), StepsAt(20, {40, 40, 39}));
}

TEST(FxPace, AStalledMachineCatchesUpASecondAndCountsOnFromThere) {
  FxPace pace;
  pace.Start(1000, 20);
  EXPECT_EQ(FX_CATCH_UP_MS / 20, pace.StepsDue(1000 + 10 * FX_CATCH_UP_MS)) << "ten seconds late";
  EXPECT_EQ(2, pace.StepsDue(1000 + 10 * FX_CATCH_UP_MS + 40)) << "the next frame in pace again";
}

TEST(FxPace, ARestartOwesNoStepsOfTheTimeBefore) {
  FxPace pace;
  pace.Start(0, 20);
  EXPECT_EQ(2, pace.StepsDue(40));
  // Paused at 40, running again at 5000.
  pace.Start(5000, 20);
  EXPECT_EQ(0, pace.StepsDue(5000));
  EXPECT_EQ(2, pace.StepsDue(5040));
  // A clock behind the start takes nothing.
  EXPECT_EQ(0, pace.StepsDue(4000));
}

// The times at which frames came when asked for at `asks` (ms), frames
// `frameMs` apart; `forced` asks are shown whether due or not.
std::vector<int64_t> FramesShown(const std::vector<int64_t>& asks, int frameMs,
                                 const std::vector<int64_t>& forced = {}) {
  FxFrameGate gate;
  std::vector<int64_t> shown;
  for (int64_t t : asks) {
    const bool force = std::find(forced.begin(), forced.end(), t) != forced.end();
    if (!force && !gate.MayShow(t, frameMs)) continue;
    gate.Shown(t, frameMs);
    shown.push_back(t);
  }
  return shown;
}

TEST(FxFrameGate, HoweverOftenAFrameIsAskedForFramesComeAtMostOncePerFrameTime) {
  // Asked every millisecond for two seconds, every 7 ms, and by two timers
  // of the frame time out of step: at most one frame per 100 ms, none two
  // closer than 90 ms.
  struct Case {
    const char* what;
    std::vector<int64_t> asks;
  };
  std::vector<Case> cases(3);
  cases[0].what = "every millisecond";
  cases[1].what = "every 7 ms";
  cases[2].what = "two timers 50 ms out of step";
  for (int64_t t = 0; t <= 2000; ++t) {
    cases[0].asks.push_back(t);
    if (t % 7 == 0) cases[1].asks.push_back(t);
    if (t % 50 == 0) cases[2].asks.push_back(t);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int64_t> shown = FramesShown(c.asks, 100);
    EXPECT_LE(shown.size(), 21u) << "2000 ms hold 20 frame times";
    EXPECT_GE(shown.size(), 19u) << "the frames still come";
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i] - shown[i - 1], 90) << "frame " << i;
  }
}

TEST(FxFrameGate, ATimerALittleEarlyOrLateShowsEveryFrameOnItsOwnGrid) {
  // A coarse timer 5 % early or late, and one tick 45 ms late: every tick is
  // a frame.
  const std::vector<int64_t> ticks = {0, 95, 205, 300, 396, 503, 645, 700, 795, 905};
  EXPECT_EQ(ticks, FramesShown(ticks, 100));
  // A tick more than half a frame time late starts the grid anew: the
  // tick of the old grid right after it waits for the next one.
  EXPECT_EQ(std::vector<int64_t>({0, 100, 270, 400, 500}), FramesShown({0, 100, 270, 300, 400, 500}, 100));
}

TEST(FxFrameGate, AFrameShownAtOnceDelaysTheNextOneFrameTimeButNoMore) {
  // A new effect drawn at 130, between the frames of the grid: the tick at
  // 200 waits, the next comes a frame time later.
  EXPECT_EQ(std::vector<int64_t>({0, 100, 130, 300, 400}),
            FramesShown({0, 100, 130, 200, 300, 400}, 100, {130}));
  // Ten shown at once in a row put the next frame off by one frame time
  // after the last of them, not ten.
  std::vector<int64_t> asks = {0}, forced;
  for (int64_t t = 10; t <= 100; t += 10) asks.push_back(t), forced.push_back(t);
  for (int64_t t = 110; t <= 400; t += 10) asks.push_back(t);
  const std::vector<int64_t> shown = FramesShown(asks, 100, forced);
  ASSERT_EQ(14u, shown.size());
  EXPECT_EQ(190, shown[11]) << "a frame time less the slack after the last one shown at once";
}

}  // namespace

// The pace of a preview that paints fewer frames than its effect steps: how
// often it paints, and how many steps each frame takes so that the effect
// stands where its period puts it.
#include "core/lighting/fxpace.h"

#include <gtest/gtest.h>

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

}  // namespace

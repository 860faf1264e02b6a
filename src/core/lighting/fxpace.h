// The pace of a lighting preview that paints fewer frames than its effect
// steps. An effect steps once per period; a preview whose period is shorter
// than the least frame time paints a frame only every least frame time, and
// each frame first takes the record through every step that fell due since
// the last one, so the frame shows the effect where it stands at that moment
// and the animation keeps the speed its period gives. The steps due are
// counted from the time the preview (re)started, so a frame that comes early
// or late never makes the pace drift; a frame later than FX_CATCH_UP_MS (a
// machine that stalled) takes the steps of that time only and counts on from
// there. Times are milliseconds of a monotonic clock. Plain value; any
// thread.
#pragma once
#include <cstdint>

// The least frame time of a preview: at most 25 frames a second.
constexpr int FX_FRAME_MIN_MS = 40;
// The least frame time where a frame costs the program a copy of its whole
// window (Wayland, see the picture's platform rule): at most 10 frames a
// second.
constexpr int FX_FRAME_MIN_MS_WHOLE_COPY = 100;
// The most time one frame catches up.
constexpr int FX_CATCH_UP_MS = 1000;

// The time between two frames of a preview whose effect steps every
// `period` ms (at least `minPeriod`): the period, or `leastFrame` when that
// is longer.
int FxFrameInterval(int period, int minPeriod, int leastFrame);

class FxPace {
 public:
  // Starts counting the steps of an effect stepping every `period` ms
  // (at least 1) from `nowMs`, with none due yet.
  void Start(int64_t nowMs, int period);
  // The steps due at `nowMs` since the last call (or Start): the steps
  // whose time has come, the nearest step rounding up, so that a frame a
  // little early takes the step it was meant for. At least 0.
  int StepsDue(int64_t nowMs);

 private:
  int64_t m_origin = 0;  // when step 0 stood
  int64_t m_taken = 0;   // steps taken since m_origin
  int m_period = 1;
};

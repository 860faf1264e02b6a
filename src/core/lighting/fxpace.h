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
// How early a frame may come, in hundredths of the time between two frames:
// a timer's slack (Qt's coarse timers fire up to 5 % early).
constexpr int FX_FRAME_SLACK_PERCENT = 10;

// The time between two frames of a preview whose effect steps every
// `period` ms (at least `minPeriod`): the period, or `leastFrame` when that
// is longer.
int FxFrameInterval(int period, int minPeriod, int leastFrame);

// The frames of a preview, however often something asks for one (its timer,
// a second timer, a restart, the window shown or exposed again): a frame is
// due once per frame time, on a grid of frame times that the first frame
// starts, and at most one frame comes per point of the grid, so N frame
// times hold at most N + 1 frames. A frame up to FX_FRAME_SLACK_PERCENT of a
// frame time early may come and takes its point; a late one takes the point
// it belongs to, and one more than half a frame time late starts the grid
// anew from itself. A frame shown although it was not due (a new effect,
// drawn at once) leaves the next frame at least a frame time less the slack
// after it. Plain value; any thread.
class FxFrameGate {
 public:
  // Whether a frame may come at `nowMs`, frames being `frameMs` apart.
  bool MayShow(int64_t nowMs, int frameMs) const;
  // A frame came at `nowMs`.
  void Shown(int64_t nowMs, int frameMs);

 private:
  bool m_any = false;  // a frame has come
  int64_t m_next = 0;  // the point of the grid the next frame is due at
};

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

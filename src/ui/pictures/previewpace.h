// What the lighting previews of the pictures (mouse, pad, keyboard) share
// about their pace (core/lighting/fxpace.h): the least time between two of
// their frames on the window system the program runs on, and the clock their
// steps are counted by. UI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>

#include "core/lighting/fxpace.h"

// The least time between two frames of a preview. Under Wayland each frame
// of a window costs the program a copy of the whole window into another
// buffer (Qt's shared-memory buffers: the compositor keeps the one it shows
// until the next arrives) and several more wake-ups than under X11, so
// frames come less often there: FX_FRAME_MIN_MS_WHOLE_COPY, elsewhere
// FX_FRAME_MIN_MS.
int PreviewLeastFrameMs();

// The clock of a preview's steps, in ms; tests give one of their own.
using PreviewClock = std::function<int64_t()>;
// A monotonic clock.
int64_t PreviewNowMs();

// The steps of a preview counted by its clock (FxPace), and the time between
// its frames on this window system.
class CPreviewPace {
 public:
  // Counts steps of `period` ms from now on, none due yet; returns the time
  // between two frames of an effect stepping at least every `minPeriod` ms.
  int Start(int period, int minPeriod);
  // The steps due since the last call (or Start).
  int StepsDue() { return m_pace.StepsDue(m_clock()); }
  void SetClock(PreviewClock clock) { m_clock = std::move(clock); }

 private:
  FxPace m_pace;
  PreviewClock m_clock = PreviewNowMs;
};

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

// The steps of a preview counted by its clock (FxPace), the time between its
// frames on this window system, and the frames themselves, which come no
// more often than that whatever asks for them (FxFrameGate, by the time
// each frame was shown): a second timer, a restart, the window exposed again.
class CPreviewPace {
 public:
  // Counts steps of `period` ms from now on, none due yet; returns the time
  // between two frames of an effect stepping at least every `minPeriod` ms.
  // The frames keep their times through a restart.
  int Start(int period, int minPeriod);
  // The steps due since the last call (or Start).
  int StepsDue() { return m_pace.StepsDue(m_clock()); }
  // Whether a frame of the animation may be shown now; when it may not, its
  // steps wait for the next frame.
  bool FrameDue() const { return m_frames.MayShow(m_clock(), m_frameMs); }
  // A frame was shown now (due, or the first of a new effect).
  void FrameShown() { m_frames.Shown(m_clock(), m_frameMs); }
  void SetClock(PreviewClock clock) { m_clock = std::move(clock); }

 private:
  FxPace m_pace;
  FxFrameGate m_frames;
  int m_frameMs = FX_FRAME_MIN_MS;  // the time between two frames, as Start gave it
  PreviewClock m_clock = PreviewNowMs;
};

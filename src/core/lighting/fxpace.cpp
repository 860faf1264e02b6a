#include "core/lighting/fxpace.h"

#include <algorithm>

int FxFrameInterval(int period, int minPeriod, int leastFrame) { return std::max({period, minPeriod, leastFrame}); }

void FxPace::Start(int64_t nowMs, int period) {
  m_period = std::max(period, 1);
  m_origin = nowMs;
  m_taken = 0;
}

int FxPace::StepsDue(int64_t nowMs) {
  const int64_t elapsed = nowMs - m_origin;
  if (elapsed < 0) return 0;
  // The nearest step: one half a period away counts as come.
  const int64_t due = (elapsed + m_period / 2) / m_period - m_taken;
  if (due <= 0) return 0;
  const int64_t most = std::max<int64_t>(1, FX_CATCH_UP_MS / m_period);
  if (due > most) {
    // Stalled: the time beyond the catch-up is skipped, the pace counted on
    // from the step now taken.
    m_origin = nowMs;
    m_taken = 0;
    return static_cast<int>(most);
  }
  m_taken += due;
  return static_cast<int>(due);
}

namespace {
int64_t Slack(int frameMs) { return static_cast<int64_t>(frameMs) * FX_FRAME_SLACK_PERCENT / 100; }
}  // namespace

bool FxFrameGate::MayShow(int64_t nowMs, int frameMs) const { return !m_any || nowMs >= m_next - Slack(frameMs); }

void FxFrameGate::Shown(int64_t nowMs, int frameMs) {
  if (!m_any) {
    m_next = nowMs + frameMs;
  } else if (MayShow(nowMs, frameMs)) {
    // The next point of the grid, or a new grid from a frame more than half
    // a frame time late.
    m_next = std::max(m_next + frameMs, nowMs + frameMs / 2);
  } else {
    m_next = std::max(m_next, nowMs + frameMs);
  }
  m_any = true;
}

/*
 * Supplies the frame spacing and the millisecond clock for CPreviewPace. Start restarts step
 * counting at the clock's present time and stores the frame interval it returns.
 */
#include "ui/pictures/previewpace.h"

#include <QGuiApplication>
#include <chrono>

int PreviewLeastFrameMs() {
  // The platform is checked once and kept for the process.
  static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  return wayland ? FX_FRAME_MIN_MS_WHOLE_COPY : FX_FRAME_MIN_MS;
}

int64_t PreviewNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int CPreviewPace::Start(int period, int minPeriod) {
  m_pace.Start(m_clock(), period);
  m_frameMs = FxFrameInterval(period, minPeriod, PreviewLeastFrameMs());
  return m_frameMs;
}

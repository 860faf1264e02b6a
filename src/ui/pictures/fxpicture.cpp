/*
 * Shows a picture whose lit parts, given by an alpha mask, an effect record tints frame by frame,
 * and repaints only the parts that changed. SetPicturePixels and then LoadMask fill the packed
 * picture and the mask. RebuildFrame, run on each resize, stretches the normal image into m_base,
 * copies it into m_frame and finds the lit areas. RenderFrame tints m_frame or copies m_base back
 * into it, and RepaintChanges then compares each lit area with its kept copy and repaints the
 * areas that differ. A timer steps the effect only while CanRun holds; an effect set while it does
 * not waits in m_pending until UpdateTimer can apply it.
 */
#include "ui/pictures/fxpicture.h"

#include <QEvent>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimerEvent>
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/app/log.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/controls/windowsight.h"

CFxPicture::CFxPicture() {
  // The paint covers the whole panel: no background erase.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CFxPicture::~CFxPicture() { m_timer.stop(); }

void CFxPicture::SetBackground(const QImage* background, const RECT& rc) {
  CDevPanel::SetBackground(background, rc);
  // A background with no pixels is dropped, so it counts as absent when painting.
  if (m_imgBack.width() <= 0 || m_imgBack.height() <= 0) m_imgBack = QImage();
}

void CFxPicture::PausePreview(int pause) {
  m_bPausePreview = pause;
  UpdateTimer();
}

// ---- Loading ----

QImage CFxPicture::ComposeOverBackground(const QImage& picture) const {
  if (m_imgBack.isNull()) return picture;
  // A background smaller than the picture yields a null image.
  if (m_imgBack.width() < picture.width() || m_imgBack.height() < picture.height()) return QImage();
  QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  // Source mode copies the background's pixels, alpha included, before the picture is blended over
  // them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, m_imgBack);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(0, 0, picture);
  p.end();
  return out;
}

void CFxPicture::SetPicturePixels(const QImage& picture) {
  const QImage rows = picture.convertToFormat(QImage::Format_ARGB32);
  m_nPicW = rows.width();
  m_nPicH = rows.height();
  // m_picture is packed, with pixel (x, y) at y * width + x, whatever the image's line length.
  m_picture.resize(static_cast<size_t>(m_nPicW) * m_nPicH);
  for (int y = 0; y < m_nPicH; ++y)
    std::memcpy(&m_picture[static_cast<size_t>(y) * m_nPicW], rows.constScanLine(y), static_cast<size_t>(m_nPicW) * 4);
}

CFxPicture::MaskLoad CFxPicture::LoadMask(const std::string& path) {
  // Any failure leaves the mask empty, which turns off both tinting and the lit areas.
  m_mask.clear();
  const QImage img = LoadImageFile(path);
  if (img.width() <= 0) return MaskLoad::Missing;
  // The mask must match the picture loaded last, so SetPicturePixels must be called first.
  if (img.width() != m_nPicW || img.height() != m_nPicH) return MaskLoad::WrongSize;
  // The alpha as stored, not premultiplied.
  const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
  m_mask.resize(static_cast<size_t>(m_nPicW) * m_nPicH);
  for (int y = 0; y < m_nPicH; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < m_nPicW; ++x) m_mask[static_cast<size_t>(y) * m_nPicW + x] = static_cast<uint8_t>(qAlpha(row[x]));
  }
  return MaskLoad::Loaded;
}

void CFxPicture::ShowLoadMessage(const char16_t* text) { MsgBox(HwndOf(parentWidget()), text); }

std::vector<LitPixel> CFxPicture::LitPixels(const std::function<int(int x, int y)>& group) const {
  if (m_frame.isNull() || m_mask.empty()) return {};
  // The frame's stride is passed in pixels, not bytes.
  return CollectLitPixels(m_mask.data(), m_picture.data(), m_nPicW, m_nPicH, m_frame.width(), m_frame.height(),
                          static_cast<int>(m_frame.bytesPerLine() / 4), group);
}

// ---- Frames ----

void CFxPicture::RebuildFrame() {
  if (m_imgNormal.isNull() || width() <= 0 || height() <= 0) {
    // Null frames make paintEvent fall back on the background.
    m_base = m_frame = QImage();
  } else {
    // The picture stretched to the panel (which has the picture's size).
    QImage base(size(), QImage::Format_RGB32);
    QPainter p(&base);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(base.rect(), m_imgNormal);
    p.end();
    m_base = base;
    // This is a deep copy: m_frame is written in place on each step, while m_base keeps the
    // untinted picture.
    m_frame = base.copy();
  }
  // The lit pixels and areas are found before the first render, which needs them. m_bRebuilt makes
  // that render repaint the whole panel.
  CollectLit();
  FindLitAreas();
  m_bRebuilt = true;
  RenderFrame();
}

void CFxPicture::FindLitAreas() {
  m_areas.clear();
  m_areaPixels.clear();
  if (m_frame.isNull() || m_mask.empty()) return;
  // The mask and the frame may differ in size, so only their overlap is scanned.
  const int w = std::min(m_nPicW, m_frame.width()), h = std::min(m_nPicH, m_frame.height());
  std::vector<uint8_t> lit(static_cast<size_t>(w));  // columns of the strip with a lit pixel
  size_t pixels = 0;
  // Each strip of FX_AREA_ROWS rows yields areas that span from the strip's first lit row to its
  // last.
  for (int top = 0; top < h; top += FX_AREA_ROWS) {
    const int end = std::min(h, top + FX_AREA_ROWS);
    std::fill(lit.begin(), lit.end(), 0);
    int first = end, last = -1;  // rows of the strip with a lit pixel
    for (int y = top; y < end; ++y) {
      const uint8_t* row = &m_mask[static_cast<size_t>(y) * m_nPicW];
      bool any = false;
      for (int x = 0; x < w; ++x)
        if (row[x] != 0) lit[x] = 1, any = true;
      if (any) first = std::min(first, y), last = y;
    }
    for (int x = 0; x < w;) {
      if (!lit[x]) {
        ++x;
        continue;
      }
      // A run, with the gaps narrower than FX_AREA_GAP inside it.
      int right = x, gap = 0;
      // A run stops at its last lit column once FX_AREA_GAP unlit columns follow it. For example,
      // lit columns 10, 11 and 14 make one area spanning 10-14 when FX_AREA_GAP exceeds 2.
      for (int c = x + 1; c < w && gap < FX_AREA_GAP; ++c) {
        if (lit[c]) right = c, gap = 0;
        else ++gap;
      }
      m_areas.emplace_back(QPoint(x, first), QPoint(right, last));
      pixels += static_cast<size_t>(right - x + 1) * (last - first + 1);
      x = right + 1;
    }
  }
  // One kept pixel is stored per area pixel, in area order, for RepaintChanges to compare against.
  m_areaPixels.assign(pixels, 0);
}

void CFxPicture::RestoreLit(const std::vector<LitPixel>& lit, uint32_t* frame) const {
  RestoreLitPixels(frame, reinterpret_cast<const uint32_t*>(m_base.constBits()), lit);
}

void CFxPicture::RenderFrame() {
  if (m_frame.isNull()) return;
  // bits() would detach a shared image; the frame is never shared.
  auto* frame = reinterpret_cast<uint32_t*>(m_frame.bits());
  if (m_fx && !m_mask.empty()) {
    TintFrame(*m_fx, frame);
  } else {
    // Without an effect or a mask, the frame goes back to the plain picture. Both images share
    // size and format, since m_frame is a copy of m_base.
    std::memcpy(frame, m_base.constBits(), static_cast<size_t>(m_base.sizeInBytes()));
  }
  // The rebuild flag is read and cleared in one step.
  RepaintChanges(std::exchange(m_bRebuilt, false));
}

void CFxPicture::RepaintChanges(bool whole) {
  const auto* frame = reinterpret_cast<const uint32_t*>(m_frame.constBits());
  const size_t stride = static_cast<size_t>(m_frame.bytesPerLine() / 4);
  // kept walks m_areaPixels in the order FindLitAreas laid them out, n pixels per area row.
  uint32_t* kept = m_areaPixels.data();
  m_changed.clear();
  for (const QRect& a : m_areas) {
    const size_t n = static_cast<size_t>(a.width());
    bool differs = false;
    for (int y = a.top(); y <= a.bottom(); ++y, kept += n) {
      const uint32_t* row = frame + static_cast<size_t>(y) * stride + a.left();
      // Past the first row that differs, the rest are kept without a look.
      if (differs || std::memcmp(row, kept, n * 4) != 0) {
        std::memcpy(kept, row, n * 4);
        differs = true;
      }
    }
    if (differs) m_changed.push_back(a);
  }
  if (whole) {
    // After a rebuild the whole panel is scheduled for painting; otherwise the changed areas are
    // repainted at once.
    update();
  } else if (!m_changed.empty()) {
    // The areas are banded as a region keeps its rectangles: strip after
    // strip, left to right, apart within a strip.
    QRegion changed;
    changed.setRects(m_changed.data(), static_cast<int>(m_changed.size()));
    repaint(changed);
  }
}

void CFxPicture::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (!m_frame.isNull()) {
    // Only the parts asked for: a step repaints the lit areas it changed.
    for (const QRect& r : e->region()) p.drawImage(r.topLeft(), m_frame, r);
  } else if (!m_imgBack.isNull()) {
    p.drawImage(0, 0, m_imgBack);
  }
}

// A resize rebuilds both frames and the lit areas at the new size.
void CFxPicture::resizeEvent(QResizeEvent*) { RebuildFrame(); }

// ---- Effect and timer ----

void CFxPicture::SetEffect(const MsFxHeader* record) {
  MsEffectRecord copy;
  // A record that AssignEffectRecord rejects leaves the current effect and the timer untouched.
  if (!AssignEffectRecord(copy, record)) return;
  m_timer.stop();
  // A panel that can run shows the first step at once; otherwise the latest record waits,
  // replacing any earlier pending one.
  if (CanRun()) {
    m_pending.reset();
    m_fx = copy;
    OnNewEffect();
    StepAndRender();
  } else {
    m_pending = copy;
  }
  UpdateTimer();
}

void CFxPicture::OnPreviewTimer() {
  // Steps once per call, without the pace check.
  if (m_bPausePreview || !m_fx) return;
  StepAndRender();
}

void CFxPicture::OnFrameTimer() {
  if (m_bPausePreview || !m_fx || !m_pace.FrameDue()) return;
  // A late timer catches up by stepping several times before a single render.
  const int steps = m_pace.StepsDue();
  if (steps == 0) return;
  for (int i = 0; i < steps; ++i) StepEffect(*m_fx);
  RenderFrame();
  m_pace.FrameShown();
  ++m_nTimerFrames;
  m_nTimerSteps += steps;
}

void CFxPicture::StepAndRender() {
  if (!m_fx) return;
  StepEffect(*m_fx);
  RenderFrame();
  m_pace.FrameShown();
}

bool CFxPicture::CanRun() const {
  return !m_bPausePreview && !m_bUnmapped && windowsight::IsShownInSight(this);
}

void CFxPicture::UpdateTimer() {
  const bool run = CanRun();
  // An effect held back while the panel could not run is applied as soon as it can.
  if (run && m_pending) {
    m_fx = *m_pending;
    m_pending.reset();
    OnNewEffect();
    StepAndRender();
  }
  const int period = m_fx ? m_fx->h.period : 0;
  if (run && period > 0) {
    // The step interval never goes below FX_MIN_PERIOD_MS. The timer restarts only when it is
    // stopped or that interval changes, so repeated calls keep the pace.
    const int interval = std::max(period, FX_MIN_PERIOD_MS);
    if (!m_timer.isActive() || interval != m_nInterval) {
      m_nInterval = interval;
      m_nFrameInterval = m_pace.Start(interval, FX_MIN_PERIOD_MS);
      // The timer runs at the frame interval the pace chooses, which may differ from the step
      // interval.
      m_timer.start(m_nFrameInterval, this);
    }
  } else {
    m_timer.stop();
  }
}

void CFxPicture::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_timer.timerId()) {
    OnFrameTimer();
    return;
  }
  QWidget::timerEvent(e);
}

void CFxPicture::WatchWindow() {
  QWidget* top = window();
  // The window is rewatched only when the panel's top-level window changes; each change of sight
  // re-runs UpdateTimer.
  if (top == m_watched) return;
  m_watched = top;
  delete m_sightWatch;
  m_sightWatch = new QObject(this);
  windowsight::WatchSight(top, m_sightWatch, [this] { UpdateTimer(); });
}

void CFxPicture::showEvent(QShowEvent*) {
  m_bUnmapped = false;
  WatchWindow();
  UpdateTimer();
}

void CFxPicture::hideEvent(QHideEvent* e) {
  // A hide from the window system (the window minimised or unmapped)
  // leaves the widget "visible" to Qt.
  if (e->spontaneous()) m_bUnmapped = true;
  // Either way, the timer is checked again against CanRun.
  UpdateTimer();
}

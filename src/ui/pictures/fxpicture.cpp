#include "ui/pictures/fxpicture.h"

#include <QEvent>
#include <QHideEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>
#include <cstring>

#include "core/app/log.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"

CFxPicture::CFxPicture() {
  // The paint covers the whole panel: no background erase.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CFxPicture::~CFxPicture() {
  m_timer.stop();
  if (m_watched) m_watched->removeEventFilter(this);
}

void CFxPicture::SetBackground(const QImage* background, const RECT& rc) {
  CDevPanel::SetBackground(background, rc);
  if (m_imgBack.width() <= 0 || m_imgBack.height() <= 0) m_imgBack = QImage();
}

void CFxPicture::PausePreview(int pause) {
  m_bPausePreview = pause;
  UpdateTimer();
}

// ---- Loading ----

QImage CFxPicture::ComposeOverBackground(const QImage& picture) const {
  if (m_imgBack.isNull()) return picture;
  if (m_imgBack.width() < picture.width() || m_imgBack.height() < picture.height()) return QImage();
  QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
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
  m_picture.resize(static_cast<size_t>(m_nPicW) * m_nPicH);
  for (int y = 0; y < m_nPicH; ++y)
    std::memcpy(&m_picture[static_cast<size_t>(y) * m_nPicW], rows.constScanLine(y), static_cast<size_t>(m_nPicW) * 4);
}

CFxPicture::MaskLoad CFxPicture::LoadMask(const std::string& path) {
  m_mask.clear();
  const QImage img = LoadImageFile(path);
  if (img.width() <= 0) return MaskLoad::Missing;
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
  return CollectLitPixels(m_mask.data(), m_picture.data(), m_nPicW, m_nPicH, m_frame.width(), m_frame.height(),
                          static_cast<int>(m_frame.bytesPerLine() / 4), group);
}

// ---- Frames ----

void CFxPicture::RebuildFrame() {
  if (m_imgNormal.isNull() || width() <= 0 || height() <= 0) {
    m_base = m_frame = QImage();
  } else {
    // The picture stretched to the panel (which has the picture's size).
    QImage base(size(), QImage::Format_RGB32);
    QPainter p(&base);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(base.rect(), m_imgNormal);
    p.end();
    m_base = base;
    m_frame = base.copy();
  }
  CollectLit();
  RenderFrame();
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
    std::memcpy(frame, m_base.constBits(), static_cast<size_t>(m_base.sizeInBytes()));
  }
  update();
}

void CFxPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_frame.isNull()) {
    p.drawImage(0, 0, m_frame);
  } else if (!m_imgBack.isNull()) {
    p.drawImage(0, 0, m_imgBack);
  }
}

void CFxPicture::resizeEvent(QResizeEvent*) { RebuildFrame(); }

// ---- Effect and timer ----

void CFxPicture::SetEffect(const MsFxHeader* record) {
  MsEffectRecord copy;
  if (!AssignEffectRecord(copy, record)) return;
  m_timer.stop();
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
  if (m_bPausePreview || !m_fx) return;
  StepAndRender();
}

void CFxPicture::StepAndRender() {
  if (!m_fx) return;
  StepEffect(*m_fx);
  RenderFrame();
}

bool CFxPicture::CanRun() const {
  const QWidget* top = window();
  return !m_bPausePreview && isVisible() && !m_bUnmapped && !(top && top->isMinimized());
}

void CFxPicture::UpdateTimer() {
  const bool run = CanRun();
  if (run && m_pending) {
    m_fx = *m_pending;
    m_pending.reset();
    OnNewEffect();
    StepAndRender();
  }
  const int period = m_fx ? m_fx->h.period : 0;
  if (run && period > 0) {
    const int interval = std::max(period, FX_MIN_PERIOD_MS);
    if (!m_timer.isActive() || interval != m_nInterval) {
      m_nInterval = interval;
      m_timer.start(interval, this);
    }
  } else {
    m_timer.stop();
  }
}

void CFxPicture::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_timer.timerId()) {
    OnPreviewTimer();
    return;
  }
  QWidget::timerEvent(e);
}

void CFxPicture::WatchWindow() {
  QWidget* top = window();
  if (top == m_watched || top == this) return;
  if (m_watched) m_watched->removeEventFilter(this);
  m_watched = top;
  top->installEventFilter(this);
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
  UpdateTimer();
}

bool CFxPicture::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_watched && e->type() == QEvent::WindowStateChange) UpdateTimer();
  return QWidget::eventFilter(watched, e);
}

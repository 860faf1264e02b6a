/*
 * A slider made of a bar widget that owns its thumb as a member. The thumb keeps the
 * value-to-pixel mapping in m_scale and moves itself on SetPos and while dragged. It posts
 * WM_SLIDER_TRACK to the bar during a drag and WM_SLIDER_POS on a change; the bar re-posts both to
 * its owner. A click on the bar jumps the thumb there. SetVertical must come before Create, which
 * derives the mark offset from it, and SetRange before SetScalePos, which checks the count against
 * the range.
 */
#include "ui/controls/pngslider.h"

#include <QMouseEvent>
#include <QPainter>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/log.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"
#include "ui/controls/uidraw.h"

// ---------------------------------------------------------------------------
// Thumb

// The thumb covers its rectangle only when it draws the bar behind it (a
// backdrop); otherwise the bar shows through round its picture's transparent
// edges, and nothing left on the screen from before does.
CPngSlider::CPngSlider(CPngSliderBar* bar) : QWidget(nullptr), m_pBar(bar) { hide(); }

CPngSlider::~CPngSlider() = default;

// `id` is unused. The thumb starts at the bar's origin, sized to its picture, or 0x0 without one.
BOOL CPngSlider::Create(QWidget* parent, const QImage* image, UINT id, UINT notifyId) {
  m_nNotifyId = notifyId;
  m_thumb = image ? *image : QImage();
  setParent(parent);
  int w = m_thumb.isNull() ? 0 : m_thumb.width();
  int h = m_thumb.isNull() ? 0 : m_thumb.height();
  setGeometry(0, 0, w, h);
  AttachWindow(this);
  raise();
  // setParent leaves a widget hidden, so show() is needed. raise() puts the thumb above the bar's
  // other children.
  show();
  return TRUE;
}

BOOL CPngSlider::SetThumbImage(const QImage* image) {
  // A null picture is refused and the old thumb kept. The thumb's size is not changed either way.
  if (!image || image->isNull()) return FALSE;
  m_thumb = image->copy();
  update();
  return TRUE;
}

void CPngSlider::SetAlpha(int mode, const QImage* bitmap, int) {
  // Only mode 1 does anything, and the third argument is ignored. With a backdrop, paintEvent
  // covers the whole thumb, so it is marked opaque.
  if (mode != 1) return;
  if (!bitmap || bitmap->isNull()) {
    OutputDebugString("SetAlpha Error");
    m_backdrop = QImage();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    return;
  }
  m_backdrop = *bitmap;
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void CPngSlider::SetScalePos(const int* positions, DWORD count) {
  if (!positions) return;
  // The count must be max - min + 1; for example, range 0..4 takes 5. It is worked in long long so
  // a wide range cannot overflow int. A mismatch only warns, and the positions are still applied.
  if (static_cast<long long>(count) != static_cast<long long>(m_scale.m_nMax) - m_scale.m_nMin + 1)
    SysMessageBox(nullptr, "CPngSlider::SetScalePos  dwScale and Range unmatch!", "Warning", MB_OK);
  m_scale.SetScalePos(positions, count);
}

int CPngSlider::BarLength() const {
  return m_pBar ? (m_bVertical ? m_pBar->height() : m_pBar->width()) : 0;
}

int CPngSlider::ThumbLength() const { return m_bVertical ? height() : width(); }

int CPngSlider::ValueToPixel(int value) const { return m_scale.ValueToPixel(value, BarLength(), ThumbLength()); }

void CPngSlider::SetPos(int value, BOOL notify) {
  int p;
  // A value that m_scale rejects leaves the position, thumb and fill unchanged. Only the
  // coordinate along the axis moves; the other stays 0.
  if (!m_scale.ResolvePos(value, p)) return;
  m_scale.m_nPos = p;
  int edge = m_scale.LeadingEdge(p, BarLength(), ThumbLength());
  if (m_bVertical)
    move(0, edge);
  else
    move(edge, 0);
  update();
  // A negative pixel result clamps the fill to 0.
  if (m_pBar && !m_pBar->m_fillPic.isNull()) {
    int fill = ValueToPixel(value);
    m_pBar->SetFillLength(fill < 0 ? 0 : fill);
  }
  if (notify) NotifyPos();
}

int CPngSlider::GetPos() const {
  int v;
  if (!m_scale.ValueOfPos(v)) {
    OutputDebugString(StrFormat("ERROR: GetPos() with wrong index, BarID=0x%x", m_nNotifyId).c_str());
    return 0;
  }
  return v;
}

void CPngSlider::NotifyPos() {
  // Posted, so the bar and then its owner hear of it after the current event.
  if (m_pBar) PostMessage(m_pBar->GetSafeHwnd(), WM_SLIDER_POS, static_cast<WPARAM>(GetPos()), m_nNotifyId);
}

void CPngSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_backdrop.isNull()) {
    QRect r = geometry();
    // The backdrop is in bar coordinates: a thumb at x 40 and 12 wide draws bar pixels 40 to 51
    // under its picture.
    p.drawImage(QRect(0, 0, r.width(), r.height()), m_backdrop, r);
  }
  if (!m_thumb.isNull()) p.drawImage(QPoint(0, 0), m_thumb);
}

void CPngSlider::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_bDragging = TRUE;
  // The anchor is in thumb coordinates. Because the thumb moves with the pointer, each move's
  // offset from the anchor is the distance travelled since the last move.
  m_ptAnchor = e->position().toPoint();
}

void CPngSlider::mouseMoveEvent(QMouseEvent* e) {
  if (!m_bDragging || !m_pBar) return;
  QPoint pt = e->position().toPoint();
  int dx = pt.x() - m_ptAnchor.x();
  int dy = pt.y() - m_ptAnchor.y();
  const QRect r = geometry();
  const int W = m_pBar->width(), H = m_pBar->height();
  // Keep the thumb inside the bar.
  if (r.top() + dy < 0) dy = -r.top();
  if (r.top() + r.height() + dy > H) dy = H - (r.top() + r.height());
  if (r.left() + dx < 0) dx = -r.left();
  // For example, a bar 200 wide with a 12-wide thumb at x 180 and dx 15: 180 + 12 + 15 > 200, so
  // dx becomes 8 and the thumb lands at 188.
  if (r.left() + r.width() + dx > W) dx = W - (r.left() + r.width());
  const int nx = r.left() + dx, ny = r.top() + dy;
  if (m_bVertical)
    move(r.left(), ny);
  else
    move(nx, r.top());
  if (m_bTrack) {
    // The value is read at the thumb's centre. A track message goes out only when that value
    // differs from the last one sent.
    int m = m_bVertical ? ny + r.height() / 2 : nx + r.width() / 2;
    int v = m_scale.PosToValue(m, m_scale.m_nMin, m_scale.m_nMax, m_bVertical ? H : W);
    // With a value list, the raw result is passed through ValueAt.
    if (m_scale.m_nValueCount > 0) v = m_scale.ValueAt(v);
    if (v != m_nLastTrack) {
      PostMessage(m_pBar->GetSafeHwnd(), WM_SLIDER_TRACK, static_cast<WPARAM>(v), m_nNotifyId);
      m_nLastTrack = v;
    }
  }
  // During a drag the fill follows the thumb's leading edge in pixels, not ValueToPixel.
  if (!m_pBar->m_fillPic.isNull()) m_pBar->SetFillLength(m_bVertical ? ny : nx);
  update();
}

void CPngSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  m_bDragging = FALSE;
  if (!m_pBar) return;
  int old = GetPos();
  const QRect r = geometry();
  // Reads the centre over the whole bar length, as in the drag. SetPos then places the thumb for
  // that value and posts WM_SLIDER_POS, but only when the value changed.
  int m = m_bVertical ? r.top() + r.height() / 2 : r.left() + r.width() / 2;
  int v = m_scale.PosToValue(m, m_scale.m_nMin, m_scale.m_nMax, BarLength());
  if (m_scale.m_nValueCount > 0) v = m_scale.ValueAt(v);
  if (v != old) SetPos(v, TRUE);
  m_nLastTrack = 0;
}

// ---------------------------------------------------------------------------
// Bar

CPngSliderBar::CPngSliderBar(QWidget* parent) : QWidget(parent), m_thumb(this) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

CPngSliderBar::~CPngSliderBar() = default;

void CPngSliderBar::SetVertical(int vertical) {
  m_bVertical = vertical;
  m_thumb.m_bVertical = vertical;
}

BOOL CPngSliderBar::Create(QWidget* parent, const QImage* thumbImage, const RECT& rect, UINT id, UINT notifyId) {
  m_nNotifyId = notifyId;
  m_nCtrlId = id;
  if (!thumbImage || thumbImage->isNull() || thumbImage->width() == 0) return FALSE;
  if (parent != parentWidget()) setParent(parent);
  setGeometry(QRectFromRECT(rect));
  AttachWindow(this);
  // Half the cross-axis size less 1: a horizontal bar 20 high gives 9, which is the cross-axis
  // coordinate of every scale mark.
  m_nMarkOffset = (m_bVertical ? RectWidth(rect) : RectHeight(rect)) / 2 - 1;
  if (!m_thumb.Create(this, thumbImage, id, notifyId)) {
    SysMessageBox(nullptr, "Create slider failed", "Warrning", MB_OK);
    DetachWindow();
    return FALSE;
  }
  show();
  return TRUE;
}

QImage CPngSliderBar::ComposeBarImage(const QImage* image, int sx, int sy, int sw, int sh, const QImage* background,
                                      int bx, int by, int bw, int bh) const {
  const bool hasBack = background && !background->isNull();
  // With a background, its crop must be at least as large as the source part, or the result is
  // empty. The result is bw x bh: the background crop first, then the part at m_ptPicOffset.
  if (hasBack && (bw < sw || bh < sh)) return QImage();
  if (bw <= 0 || bh <= 0) return QImage();
  QImage pic(bw, bh, QImage::Format_ARGB32_Premultiplied);
  pic.fill(Qt::transparent);
  QPainter p(&pic);
  if (hasBack) p.drawImage(QRect(0, 0, bw, bh), *background, QRect(bx, by, bw, bh));
  if (image && !image->isNull())
    p.drawImage(QRect(m_ptPicOffset.x, m_ptPicOffset.y, sw, sh), *image, QRect(sx, sy, sw, sh));
  return pic;
}

void CPngSliderBar::BuildBarImages(const QImage* bar, const QImage* fill, int sx, int sy, int sw, int sh,
                                   const QImage* background, int bx, int by, int bw, int bh) {
  if (bar) m_barPic = ComposeBarImage(bar, sx, sy, sw, sh, background, bx, by, bw, bh);
  if (fill) m_fillPic = ComposeBarImage(fill, sx, sy, sw, sh, background, bx, by, bw, bh);
  update();
}

void CPngSliderBar::SetSkin(const QImage* background, const RECT& crop, const QImage* bar, const QImage* fill,
                            const QImage* thumb) {
  if (!bar || bar->isNull()) return;
  int sw = bar->width(), sh = bar->height();
  // Along the axis the bar picture is cut to the crop, so a picture 300 wide on a 200-wide crop
  // gives 200. Across the axis it must already fit, or ComposeBarImage returns empty.
  if (m_bVertical)
    sh = std::min(sh, RectHeight(crop));
  else
    sw = std::min(sw, RectWidth(crop));
  // Without a fill picture, the old fill is cleared and none is built.
  if (!fill || fill->isNull()) {
    m_fillPic = QImage();
    fill = nullptr;
  }
  BuildBarImages(bar, fill, 0, 0, sw, sh, background, crop.left, crop.top, RectWidth(crop), RectHeight(crop));
  m_thumb.SetThumbImage(thumb);
  // The thumb draws the bar picture under itself, so this must follow BuildBarImages.
  m_thumb.SetAlpha(1, &m_barPic, 0);
  update();
}

void CPngSliderBar::SetRange(int minimum, int maximum) {
  m_nMin = minimum;
  m_nMax = maximum;
  m_thumb.SetRange(minimum, maximum);
}

void CPngSliderBar::SetFillLength(int len) {
  m_nFillLen = len;
  update();
}

LRESULT CPngSliderBar::WindowProc(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_SLIDER_POS || msg == WM_SLIDER_TRACK) {
    PostMessage(OwnerHwnd(this), msg, wParam, m_nNotifyId);
    return 1;
  }
  return 0;
}

void CPngSliderBar::mousePressEvent(QMouseEvent* e) { e->accept(); }

void CPngSliderBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !ReleasedOver(this, e)) return;
  QPoint pt = e->position().toPoint();
  int L = m_bVertical ? height() : width();
  int v = m_thumb.PosToValue(m_bVertical ? pt.y() : pt.x(), m_nMin, m_nMax, L);
  if (m_thumb.Scale().m_nValueCount > 0) v = m_thumb.ValueAt(v);
  m_thumb.SetPos(v, m_bNotify);
  if (!m_fillPic.isNull()) {
    int fill = m_thumb.ValueToPixel(v);
    SetFillLength(fill < 0 ? 0 : fill);
  }
  // When the thumb was told not to notify, the bar posts WM_SLIDER_POS itself, so the owner hears
  // of the change once either way.
  if (!m_bNotify) PostMessage(OwnerHwnd(this), WM_SLIDER_POS, static_cast<WPARAM>(v), m_nNotifyId);
}

void CPngSliderBar::paintEvent(QPaintEvent*) {
  if (m_barPic.isNull()) return;
  QPainter p(this);
  p.drawImage(QPoint(0, 0), m_barPic);
  if (!m_fillPic.isNull() && m_nFillLen > 0) {
    // The same rectangle serves as source and target, so only the first m_nFillLen pixels of the
    // fill show over the bar.
    QRect r = m_bVertical ? QRect(0, 0, m_barPic.width(), m_nFillLen) : QRect(0, 0, m_nFillLen, m_barPic.height());
    p.drawImage(r, m_fillPic, r);
  }
  const CSliderScale& sc = m_thumb.Scale();
  if (!m_markImage.isNull() && sc.m_nScaleCount > 0) {
    const int mw = m_markImage.width(), mh = m_markImage.height();
    for (unsigned i = 0; i < sc.m_nScaleCount; ++i) {
      int s = sc.m_aScale[i];
      // Marks are centred on each scale pixel: a 7-wide mark at s = 50 with picture offset x 4
      // lands at 4 + 50 - 3 = 51.
      QPoint at = m_bVertical ? QPoint(m_nMarkOffset, m_ptPicOffset.y + s - mh / 2)
                              : QPoint(m_ptPicOffset.x + s - mw / 2, m_nMarkOffset);
      p.drawImage(at, m_markImage);
    }
  }
  if (m_bFrameDebug) {
    const int W = width(), H = height();
    p.setPen(QColor(255, 0, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
    if (sc.m_nScaleCount > 0) {
      for (unsigned i = 0; i < sc.m_nScaleCount; ++i) {
        int s = sc.m_aScale[i];
        if (m_bVertical)
          p.drawLine(0, s, W - 1, s);
        else
          p.drawLine(s, 0, s, H - 1);
      }
    } else if (m_nMax != m_nMin) {
      int range = m_nMax - m_nMin;
      // The step uses integer division: width 200 and range 3 give 66, with lines at 0, 66 and
      // 132. A range larger than the bar, or a negative one, gives step <= 0 and no lines.
      int step = (m_bVertical ? H : W) / range;
      for (int i = 0; step > 0 && i < range; ++i) {
        if (m_bVertical)
          p.drawLine(0, i * step, W - 1, i * step);
        else
          p.drawLine(i * step, 0, i * step, H - 1);
      }
    }
  }
}

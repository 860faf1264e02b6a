/*
 * Draws the keyboard picture and handles its mouse input and effect-preview timer. Setters write
 * into the slots of m_fx and ask for a repaint. Each paint calls Render, which copies the cached
 * m_imgUnder layer, draws the keys for the current mode, lays m_imgOver on top and then the band.
 * RebuildLayers refreshes the layers on creation, on a new background, on a resize and whenever
 * their size no longer matches the picture. The timer runs only through UpdateTimer, and each tick
 * goes through OnFrameTimer, which m_pace paces.
 */
#include "ui/pictures/kbcolordlg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "platform/msghub.h"
#include "platform/qt/keytranslate.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/controls/windowsight.h"
#include "ui/pictures/solidfill.h"

namespace {

// Keeps only the low byte of `alpha`, so values from 0 to 255 pass through unchanged.
QColor Argb(int alpha, COLORREF c) { return QColorFromRef(c, alpha & 0xFF); }

// The grey of key frames. kBandGrey is the rubber band's colour, and kDarkFill is the keyboard
// area under draw type 1.
constexpr COLORREF kFrameGrey = RGB(200, 200, 200);
constexpr COLORREF kBandGrey = RGB(200, 200, 200);
constexpr QRgb kDarkFill = qRgb(20, 20, 20);

}  // namespace

CKBColorDlg::CKBColorDlg() {
  // paintEvent covers every pixel with an opaque frame in Source mode, so Qt need not clear or
  // blend the background first.
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tracking lets mouseMoveEvent update the hover key while no button is down.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // 0xFFFF marks a slot of the band selection as empty.
  std::fill(std::begin(m_SelKeys), std::end(m_SelKeys), WORD{0xFFFF});
  m_nKeyCount = std::clamp(gVar.Kb.KeyNum, 0, KB_SLOTS);
  m_nFrameKey = gVar.Kb.FrameKey;
  // A precise timer keeps frame ticks close to the interval given by m_pace; a coarse timer may
  // drift by a few percent.
  m_timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnFrameTimer(); });
}

CKBColorDlg::~CKBColorDlg() = default;

BOOL CKBColorDlg::Create(int templateId, QWidget* parent) {
  CDevPanel::Create(templateId, parent);
  m_imgKey = LoadProgramSkinImage("keyimg.png");
  // A zero-width load result becomes a null image, so later checks need only test isNull.
  if (m_imgKey.width() == 0) m_imgKey = QImage();
  // The timer stays stopped until UpdateTimer finds a record with a period and the picture in
  // sight.
  m_timer.stop();
  if (parent) {
    // When the parent window's sight changes, a frame held back while it was out of sight is
    // painted, and the timer is decided again.
    windowsight::WatchSight(parent->window(), this, [this] {
      if (CanBeSeen() && m_fx.ShowPendingFrame()) update();
      UpdateTimer();
    });
  }
  // Not yet sized: the resize event builds the layers at the final size.
  if (!ResizePending()) RebuildLayers();
  return TRUE;
}

void CKBColorDlg::SetKeyCount(int n) {
  m_nKeyCount = std::clamp(n, 0, KB_SLOTS);
  update();
}

// Copies whole slots (rectangles, colours, states and levels) for the first n, at most KB_SLOTS.
// It asks for no repaint.
void CKBColorDlg::SetKeys(const KB_KEY_SLOT* keys, int n) {
  if (!keys) return;
  n = std::clamp(n, 0, KB_SLOTS);
  std::memcpy(m_fx.m_KeySlots, keys, sizeof(KB_KEY_SLOT) * static_cast<size_t>(n));
}

void CKBColorDlg::SetCurKey(int slot) { m_nCurKey = slot >= 0 && slot < KB_SLOTS ? slot : -1; }

void CKBColorDlg::SetKeyRects(const RECT* rects, int n) {
  if (!rects) return;
  n = std::clamp(n, 0, KB_SLOTS);
  for (int i = 0; i < n; ++i) m_fx.m_KeySlots[i].rc = rects[i];
}

// Only one slot is a polygon key, so a new call replaces the previous one. The path is not closed,
// so fillPath closes it, while strokePath draws just the given segments. Four points give three
// lines, which is why the last point must repeat the first.
void CKBColorDlg::SetKeyPolygon(int slot, const POINT* points, int n) {
  if (slot < 0 || slot >= KB_SLOTS || !points || n < 3) return;
  m_poly.slot = slot;
  m_poly.points.assign(points, points + n);
  m_KeyPath = QPainterPath();
  m_KeyPath.moveTo(points[0].x, points[0].y);
  for (int i = 1; i < n; ++i) m_KeyPath.lineTo(points[i].x, points[i].y);
}

void CKBColorDlg::SetBackground(const QImage* source, const RECT& rc) {
  CDevPanel::SetBackground(source, rc);
  // An empty crop becomes a null image, so HasBackground reports FALSE and RebuildLayers draws no
  // background.
  if (m_imgBack.width() <= 0) m_imgBack = QImage();
  // While a resize is pending, the resize event rebuilds at the final size instead.
  if (!ResizePending()) RebuildLayers();
  update();
}

void CKBColorDlg::UpdateSkin() { RecutBackground(); }

void CKBColorDlg::SetMode(int mode) {
  m_nMode = mode;
  // Darkens every key so the new mode starts from dark. Only mode 2 lets the timer run.
  m_fx.DarkenAll();
  UpdateTimer();
  update();
}

void CKBColorDlg::SetKeyState(int slot, int state) {
  if (slot >= KB_SLOTS) return;
  // A negative slot means the current key. With no current key, nothing changes.
  if (slot < 0) slot = m_nCurKey;
  if (slot < 0) return;
  m_fx.m_KeySlots[slot].state = state;
  update();
}

void CKBColorDlg::SetKeyColor(int slot, COLORREF colour) {
  if (slot >= KB_SLOTS) return;
  if (slot < 0) slot = m_nCurKey;
  if (slot < 0) return;
  m_fx.m_KeySlots[slot].clr = colour;
  update();
}

COLORREF CKBColorDlg::GetKeyColor(int slot) const {
  return slot >= 0 && slot < KB_SLOTS ? m_fx.m_KeySlots[slot].clr : 0;
}

void CKBColorDlg::SetKeyColors(const COLORREF* colours, int n) {
  if (!colours) return;
  n = std::clamp(n, 0, KB_SLOTS);
  for (int i = 0; i < n; ++i) m_fx.m_KeySlots[i].clr = colours[i];
  // A whole new set of colours leaves no key selected.
  m_nCurKey = -1;
  update();
}

void CKBColorDlg::GetKeyColors(COLORREF* out, int n) const {
  if (!out) return;
  n = std::clamp(n, 0, KB_SLOTS);
  for (int i = 0; i < n; ++i) out[i] = m_fx.m_KeySlots[i].clr;
}

int CKBColorDlg::HitTest(int x, int y) const { return KbHitTest(m_fx.m_KeySlots, m_nKeyCount, m_poly, x, y); }

// ---- Effect preview ----

void CKBColorDlg::SetEffect(const KbEffectRecord* record) {
  // The engine lays out and clips against the client rectangle, so it is refreshed before each
  // use.
  m_fx.m_rcClient = RECT{0, 0, width(), height()};
  // CanBeSeen tells the engine whether to draw now or hold the first frame until ShowPendingFrame.
  if (!m_fx.SetEffect(record, CanBeSeen())) return;
  // Stopping first makes UpdateTimer start afresh even when the period is unchanged. Otherwise its
  // early return would keep the old timer and pace.
  m_timer.stop();
  UpdateTimer();
  update();
  // The first frame counts as shown, so the next tick waits a full frame interval.
  m_pace.FrameShown();
}

void CKBColorDlg::StepEffect(KbEffectRecord* record) {
  m_fx.m_rcClient = RECT{0, 0, width(), height()};
  if (m_fx.StepEffect(record)) update();
}

BOOL CKBColorDlg::OnEffectKey(int keyCode, int flags) { return m_fx.OnEffectKey(keyCode, flags); }

void CKBColorDlg::PausePreview(int pause) {
  // Normalised to 0 or 1 and mirrored into the engine, whose flag UpdateTimer reads.
  m_bPausePreview = pause ? 1 : 0;
  m_fx.m_bPausePreview = m_bPausePreview;
  UpdateTimer();
}

void CKBColorDlg::OnFrameTimer() {
  // Ticks that come before the next frame is due, or outside lighting mode, do nothing; their
  // steps stay due for a later tick.
  if (m_nMode != 2 || !m_pace.FrameDue()) return;
  m_fx.m_rcClient = RECT{0, 0, width(), height()};
  bool repaint = false;
  // The step call comes before `||` so that every due step runs. With 3 steps due and the first
  // changing the picture, the other two still run.
  for (int steps = m_pace.StepsDue(); steps > 0; --steps) repaint = m_fx.StepEffect(m_fx.Effect()) || repaint;
  // When no step changed a pixel, the frame is not counted, so the next tick may paint at once.
  if (!repaint) return;
  update();
  m_pace.FrameShown();
}

bool CKBColorDlg::CanBeSeen() const { return windowsight::IsShownInSight(this); }

void CKBColorDlg::UpdateTimer() {
  const int period = m_fx.TimerPeriod();
  // The timer runs only with a record period, in lighting mode, unpaused and in sight. Anything
  // else stops it, and the engine keeps its state for the next start.
  const bool run = period > 0 && m_nMode == 2 && !m_fx.m_bPausePreview && CanBeSeen();
  if (!run) {
    m_timer.stop();
    return;
  }
  // Calling QTimer::start again would restart the interval, so an active timer with the same
  // period is left as it is.
  if (m_timer.isActive() && m_nPeriod == period) return;
  m_nPeriod = period;
  // m_pace turns the step period, never below KB_MIN_TIMER_MS, into the interval between frames.
  m_timer.start(m_pace.Start(period, KB_MIN_TIMER_MS));
}

void CKBColorDlg::showEvent(QShowEvent*) {
  m_fx.m_rcClient = RECT{0, 0, width(), height()};
  if (m_fx.ShowPendingFrame()) update();
  UpdateTimer();
}

// UpdateTimer decides again with the picture's current sight.
void CKBColorDlg::hideEvent(QHideEvent*) { UpdateTimer(); }

// ---- Painting ----

void CKBColorDlg::resizeEvent(QResizeEvent*) { RebuildLayers(); }

void CKBColorDlg::RebuildLayers() {
  const QSize size = this->size();
  // With an empty size, the previous layers stay as they are.
  if (size.isEmpty()) return;
  // Under the keys: the background, then the keyboard image (draw type 0) or
  // a dark keyboard area (draw type 1); over them, with draw type 1, the
  // image, whose transparent parts let the colours through.
  m_imgUnder = QImage(size, QImage::Format_ARGB32_Premultiplied);
  // Black makes the layer opaque even without a background, as the Source-mode copy in paintEvent
  // needs.
  m_imgUnder.fill(Qt::black);
  QPainter p(&m_imgUnder);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect client(QPoint(0, 0), size);
  if (!m_imgBack.isNull()) p.drawImage(client, m_imgBack);
  // The overlay exists only under draw type 1 with a keyboard image. Every rebuild clears it
  // first.
  m_imgOver = QImage();
  if (m_fx.m_nDrawType == 0) {
    if (!m_imgKey.isNull()) p.drawImage(client, m_imgKey);
  } else {
    // The dark area spans from the Escape key's top-left (or the origin when there is none) to the
    // numpad Enter key's bottom-right. With Escape at (10, 20) and Enter ending at (500, 180), the
    // fill is QRect(10, 20, 490, 160).
    const int esc = m_fx.FindKeyByVk(0x1B), enter = m_fx.FindKeyByVk(VK_NUMPAD_ENTER);
    if (enter >= 0) {
      const POINT tl = esc >= 0 ? POINT{m_fx.m_KeySlots[esc].rc.left, m_fx.m_KeySlots[esc].rc.top} : POINT{0, 0};
      const RECT& br = m_fx.m_KeySlots[enter].rc;
      if (br.right > tl.x) p.fillRect(QRect(tl.x, tl.y, br.right - tl.x, br.bottom - tl.y), QColor(kDarkFill));
    }
    if (!m_imgKey.isNull()) {
      m_imgOver = QImage(size, QImage::Format_ARGB32_Premultiplied);
      m_imgOver.fill(Qt::transparent);
      QPainter o(&m_imgOver);
      o.setRenderHint(QPainter::SmoothPixmapTransform);
      o.drawImage(client, m_imgKey);
    }
  }
}

namespace {

// The one-pixel outline that a one-pixel pen draws around (x, y, w, h): the
// pixels x to x + w and y to y + h, each once, as four fills (much cheaper
// than stroking a path, and a frame is drawn for every key of every frame).
void StrokeRect(QPainter& p, int x, int y, int w, int h, const QColor& c) {
  // With w = 3, h = 2 at (0, 0): rows 0 and 2 cover x 0 to 3, and the sides cover only y 1. When h
  // is 0, a single row is drawn.
  if (w < 0 || h < 0) return;
  p.fillRect(QRect(x, y, w + 1, 1), c);
  if (h == 0) return;
  p.fillRect(QRect(x, y + h, w + 1, 1), c);
  if (h > 1) {
    p.fillRect(QRect(x, y + 1, 1, h - 1), c);
    if (w > 0) p.fillRect(QRect(x + w, y + 1, 1, h - 1), c);
  }
}

}  // namespace

// A rectangular key of at least 4 x 4 pixels is blended straight into the
// frame's rows (solidfill: the same pixels as the painter's fills, without a
// painter call for each of them); a smaller key, whose fills may be empty or
// inverted, and the polygon key go through the painter.
bool CKBColorDlg::IsPlainKey(int slot) const {
  const RECT& r = m_fx.m_KeySlots[slot].rc;
  // The polygon key and keys under 4 x 4 pixels go through the painter instead.
  return slot != m_poly.slot && RectWidth(r) >= 4 && RectHeight(r) >= 4;
}

void CKBColorDlg::DrawKeyFramed(QPainter& p, const solidfill::Target& t, int slot, COLORREF colour, int level) const {
  const RECT& r = m_fx.m_KeySlots[slot].rc;
  const int w = RectWidth(r), h = RectHeight(r);
  if (IsPlainKey(slot)) {
    // The RECT's right and bottom are exclusive. For a 10 x 8 key at (0, 0), the fill is (1, 1, 8,
    // 6) and the frame covers x 0 to 9, y 0 to 7.
    solidfill::Fill(t, r.left + 1, r.top + 1, w - 2, h - 2, solidfill::Premultiplied(colour, level));
    solidfill::Outline(t, r.left, r.top, w - 1, h - 1, solidfill::Premultiplied(kFrameGrey, level));
    return;
  }
  if (slot == m_poly.slot) {
    p.fillPath(m_KeyPath, Argb(level, colour));
    p.strokePath(m_KeyPath, QPen(Argb(level, kFrameGrey), 1));
    return;
  }
  p.fillRect(QRect(r.left + 1, r.top + 1, w - 2, h - 2), Argb(level, colour));
  StrokeRect(p, r.left, r.top, w - 1, h - 1, Argb(level, kFrameGrey));
}

void CKBColorDlg::DrawKeyGlow(QPainter& p, const solidfill::Target& t, int slot, COLORREF colour, int level) const {
  const RECT& r = m_fx.m_KeySlots[slot].rc;
  const int w = RectWidth(r), h = RectHeight(r);
  // The rings fade outward. At level 200, the inner ring is 150 and the outer ring is 150 - 50 =
  // 100.
  const int a = level - level / 4;
  if (IsPlainKey(slot)) {
    solidfill::Fill(t, r.left + 2, r.top + 2, w - 3, h - 3, solidfill::Premultiplied(colour, level));
    solidfill::Outline(t, r.left + 1, r.top + 1, w - 2, h - 2, solidfill::Premultiplied(colour, a));
    // The outer ring reaches r.right and r.bottom, one pixel beyond the key's rectangle.
    solidfill::Outline(t, r.left, r.top, w, h, solidfill::Premultiplied(colour, a - a / 3));
    return;
  }
  // A polygon key glows as a plain fill with no rings.
  if (slot == m_poly.slot) {
    p.fillPath(m_KeyPath, Argb(level, colour));
    return;
  }
  p.fillRect(QRect(r.left + 2, r.top + 2, w - 3, h - 3), Argb(level, colour));
  StrokeRect(p, r.left + 1, r.top + 1, w - 2, h - 2, Argb(a, colour));
  StrokeRect(p, r.left, r.top, w, h, Argb(a - a / 3, colour));
}

void CKBColorDlg::DrawKeyOutline(QPainter& p, int slot, COLORREF colour) const {
  if (slot == m_poly.slot) {
    p.strokePath(m_KeyPath, QPen(Argb(255, colour), 1));
    return;
  }
  const RECT& r = m_fx.m_KeySlots[slot].rc;
  StrokeRect(p, r.left, r.top, RectWidth(r), RectHeight(r), Argb(255, colour));
}

void CKBColorDlg::Render(QImage& out) {
  // After a resize that has not yet been handled, the layers are rebuilt here so the memcpy below
  // sizes match.
  if (m_imgUnder.size() != size()) RebuildLayers();
  if (out.size() != size() || out.format() != QImage::Format_ARGB32_Premultiplied)
    out = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  if (m_imgUnder.isNull()) return;
  // Both images are ARGB32_Premultiplied at size(), so the byte counts are equal.
  std::memcpy(out.bits(), m_imgUnder.constBits(), static_cast<size_t>(m_imgUnder.sizeInBytes()));
  QPainter p(&out);
  const solidfill::Target t(out);  // the painter draws into the same rows, in turn
  const int keys = m_nKeyCount;
  const KB_KEY_SLOT* s = m_fx.m_KeySlots;
  if (m_nMode == 2) {
    for (int i = 0; i < keys; ++i) {
      // Keys with colour 0 stay dark. m_nFrameKey chooses framed or glowing keys.
      if (s[i].clr == 0) continue;
      if (m_nFrameKey != 0) DrawKeyFramed(p, t, i, s[i].clr, s[i].level);
      else DrawKeyGlow(p, t, i, s[i].clr, s[i].level);
    }
  }
  // The overlay comes after the lighting colours, so they show only through its transparent parts,
  // and before the key-mode marks, which stay on top.
  if (!m_imgOver.isNull()) p.drawImage(0, 0, m_imgOver);
  if (m_nMode == 1) {
    for (int i = 0; i < keys; ++i) {
      if (s[i].state != 0) DrawKeyOutline(p, i, m_clrStateOutline);
      if (s[i].clr != 0) DrawKeyGlow(p, t, i, s[i].clr, s[i].level);
    }
    // The hover outline comes last, so it stays visible over the state outlines and glows.
    if (m_nHoverKey >= 0 && m_nHoverKey < KB_SLOTS) DrawKeyOutline(p, m_nHoverKey, m_clrHover);
  }
  if (m_bSelecting)
    StrokeRect(p, m_rcBand.left, m_rcBand.top, RectWidth(m_rcBand), RectHeight(m_rcBand), QColorFromRef(kBandGrey));
}

void CKBColorDlg::paintEvent(QPaintEvent*) {
  // The whole picture is rendered on each paint, whatever region was exposed.
  Render(m_imgOffscreen);
  QPainter p(this);
  // The frame is opaque: copied, not blended pixel by pixel.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, m_imgOffscreen);
}

// ---- Mouse and keys ----

void CKBColorDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The rubber band starts only in lighting mode when the panel allows it. It begins as a point at
  // the press.
  if (m_bAllowSelect && m_nMode == 2) {
    m_bSelecting = true;
    const QPoint pt = e->position().toPoint();
    m_ptAnchor = m_ptCurrent = POINT{pt.x(), pt.y()};
    m_rcBand = KbBandRect(m_ptAnchor, m_ptCurrent);
  }
}

void CKBColorDlg::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (!m_bSelecting) {
    const int hover = HitTest(pt.x(), pt.y());
    // A repaint is asked for only when the key under the pointer changes.
    if (hover != m_nHoverKey) {
      m_nHoverKey = hover;
      update();
    }
    return;
  }
  // A band dragged out of the picture is dropped (Qt holds the pointer
  // while a button is down, so the leave comes only after the release).
  if (!rect().contains(pt)) {
    DropBand();
    return;
  }
  m_ptCurrent = POINT{pt.x(), pt.y()};
  m_rcBand = KbBandRect(m_ptAnchor, m_ptCurrent);
  update();
}

void CKBColorDlg::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  g_pfnLog("OnLButtonUp: m_bSelecting");
  const QPoint pt = e->position().toPoint();
  // KbBandIsClick decides whether the drag was small enough to count as a click.
  if (KbBandIsClick(m_ptAnchor, m_ptCurrent, m_rcBand, m_fx.m_KeySlots[0].rc)) m_bSelecting = false;
  if (!m_bSelecting) {
    const int old = m_nCurKey;
    m_nCurKey = HitTest(pt.x(), pt.y());
    if (m_nCurKey != old) update();
    // A hit key is posted to the owner by slot. A miss after a band was drawn still repaints to
    // clear the band.
    if (m_nCurKey != -1) PostMessage(OwnerHwnd(this), WM_KB_KEY_CLICK, static_cast<WPARAM>(m_nCurKey), 0);
    else if (RectWidth(m_rcBand) > 0) update();
    return;
  }
  m_bSelecting = false;
  // Fills m_SelKeys with the slots inside the band, and the owner reads them on
  // WM_KB_KEYS_SELECTED.
  KbSelectInBand(m_fx.m_KeySlots, m_nKeyCount, m_rcBand, m_SelKeys);
  PostMessage(OwnerHwnd(this), WM_KB_KEYS_SELECTED, 0, 0);
  update();
}

void CKBColorDlg::DropBand() {
  m_bSelecting = false;
  m_rcBand = RECT{};
  update();
}

void CKBColorDlg::leaveEvent(QEvent*) { DropBand(); }

void CKBColorDlg::keyPressEvent(QKeyEvent* e) {
  // Keys that DialogKeyOf recognises are consumed here. Every other key goes to the default
  // handling.
  if (DialogKeyOf(e)) return e->accept();
  QWidget::keyPressEvent(e);
}

void CKBColorDlg::keyReleaseEvent(QKeyEvent* e) {
  if (DialogKeyOf(e)) return e->accept();
  QWidget::keyReleaseEvent(e);
}

// The device pictures of the mouse and pad pages and their lighting masks.
//
// mouse/mouse_nr.png is the mouse from above with a numbered badge for each
// of the eight keys of the demo configuration, at the [SENSOR_n] MarkN
// rectangles of data/cfg.ini (kept in step with kMarks below), and
// mouse/mouse_dn.png the same with the badges lit: a highlighted key shows
// its badge cut from the second picture. ms_mk.skn is the mouse's lighting:
// a light pipe round the whole rim, the tail strip, the wheel and the logo,
// so that the band effects (three pixel rows per band, rows 0-437) run the
// full height of the body. The body lies within those rows.
//
// pad_nr.png is the mat with an LED rim that follows the cell frame of
// [PAD] ptEft1 (23, 47), ptEft2 (416, 320) and EftGridW 16 (kept in step
// with kEft1, kEft2 and kGridW below): strips from (7, 31) to (432, 336);
// pd_mk.skn lights exactly that rim. The mat fits the middle column of the
// main window.
//
// The masks are PNGs under the .skn extension; only their alpha counts.
#include <QLinearGradient>
#include <QPainterPath>

#include "skintable.h"
#include "style.h"

namespace {

constexpr int kMouseW = 360, kMouseH = 500;
constexpr qreal kBodyW = 212, kBodyH = 404;
const QPointF kBodyAt((kMouseW - kBodyW) / 2, 24);

// A key badge (x, y of a 26 x 20 mark) and the point of its key that the
// leader line reaches.
struct Mark {
  int number;
  QPoint badge;
  QPointF key;
};
const Mark kMarks[] = {
    {1, {12, 52}, {120, 70}},   {2, {322, 52}, {240, 70}},  {3, {322, 89}, {190, 99}},
    {4, {12, 225}, {70, 234}},  {5, {12, 185}, {70, 194}},  {6, {12, 133}, {72, 143}},
    {7, {322, 128}, {188, 138}}, {8, {322, 160}, {188, 158}},
};

QPainterPath Body() { return look::MouseBody(kBodyW, kBodyH).translated(kBodyAt); }

QRectF Wheel() { return QRectF(kBodyAt.x() + kBodyW / 2 - 9, kBodyAt.y() + 52, 18, 46); }

QPainterPath Tail() {
  const QPointF o = kBodyAt;
  const qreal w = kBodyW, h = kBodyH;
  QPainterPath tail;
  tail.moveTo(o.x() + w * 0.1, o.y() + h * 0.84);
  tail.cubicTo(o.x() + w * 0.3, o.y() + h * 0.99, o.x() + w * 0.7, o.y() + h * 0.99, o.x() + w * 0.9, o.y() + h * 0.84);
  return tail;
}

QRectF Logo() { return QRectF(kBodyAt.x() + kBodyW / 2 - 11, kBodyAt.y() + kBodyH * 0.62, 22, 30); }

// A digit as seven-segment strokes in a box of 6 x 10 at `o` (no font, so
// the picture is the same on every machine).
void Digit(QPainter& p, QPointF o, int d) {
  static const char* const kSegments[10] = {"abcdef", "bc",    "abged", "abgcd",   "fgbc",
                                            "afgcd",  "afgedc", "abc",   "abcdefg", "abcdfg"};
  const QPointF a(o.x(), o.y()), b(o.x() + 6, o.y()), c(o.x(), o.y() + 5), dd(o.x() + 6, o.y() + 5),
      e(o.x(), o.y() + 10), f(o.x() + 6, o.y() + 10);
  for (const char* s = kSegments[d]; *s; ++s) {
    switch (*s) {
      case 'a': p.drawLine(a, b); break;
      case 'b': p.drawLine(b, dd); break;
      case 'c': p.drawLine(dd, f); break;
      case 'd': p.drawLine(e, f); break;
      case 'e': p.drawLine(c, e); break;
      case 'f': p.drawLine(a, c); break;
      default: p.drawLine(c, dd); break;
    }
  }
}

void Badges(QPainter& p, bool lit) {
  for (const Mark& m : kMarks) {
    const QRectF box(m.badge.x() + 0.5, m.badge.y() + 0.5, 25, 19);
    // The leader from the badge's inner edge to the key.
    const QPointF from(m.badge.x() < kMouseW / 2 ? box.right() : box.left(), box.center().y());
    p.setPen(QPen(QColor(84, 90, 100), 1));
    p.drawLine(from, m.key);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(84, 90, 100));
    p.drawEllipse(m.key, 1.8, 1.8);
    p.setPen(QPen(lit ? look::kAccent : QColor(58, 64, 72), 1));
    p.setBrush(lit ? look::Mix(look::kAccent, QColor(20, 40, 52), 0.25) : QColor(24, 27, 32));
    p.drawRoundedRect(box, 5, 5);
    p.setPen(QPen(lit ? QColor(255, 255, 255) : QColor(170, 174, 180), 1.6, Qt::SolidLine, Qt::RoundCap));
    Digit(p, QPointF(box.center().x() - 3, box.center().y() - 5), m.number);
  }
}

void MouseBodyPicture(QPainter& p) {
  const QPointF o = kBodyAt;
  const qreal w = kBodyW, h = kBodyH;
  const QPainterPath body = Body();

  // Body with a soft side light.
  QLinearGradient g(o.x(), 0, o.x() + w, 0);
  g.setColorAt(0, QColor(30, 33, 38));
  g.setColorAt(0.45, QColor(44, 48, 55));
  g.setColorAt(1, QColor(24, 26, 30));
  p.setPen(QPen(QColor(70, 76, 86), 1.5));
  p.setBrush(g);
  p.drawPath(body);

  // The light pipe round the rim, unlit.
  p.save();
  p.setClipPath(body);
  p.setPen(QPen(QColor(67, 156, 200, 70), 7));
  p.setBrush(Qt::NoBrush);
  p.drawPath(body);
  p.restore();

  // Buttons: the split and the palm edge.
  p.setPen(QPen(QColor(14, 15, 18), 2));
  p.drawLine(QPointF(o.x() + w / 2, o.y() + 2), QPointF(o.x() + w / 2, o.y() + h * 0.36));
  QPainterPath palm;
  palm.moveTo(o.x() + 6, o.y() + h * 0.4);
  palm.cubicTo(o.x() + w * 0.3, o.y() + h * 0.36, o.x() + w * 0.7, o.y() + h * 0.36, o.x() + w - 6, o.y() + h * 0.4);
  p.setBrush(Qt::NoBrush);
  p.drawPath(palm);

  // Wheel.
  const QRectF wheel = Wheel();
  QLinearGradient wg(wheel.topLeft(), wheel.bottomLeft());
  wg.setColorAt(0, QColor(90, 96, 106));
  wg.setColorAt(0.5, QColor(54, 58, 66));
  wg.setColorAt(1, QColor(90, 96, 106));
  p.setPen(QPen(QColor(12, 13, 15), 1.5));
  p.setBrush(wg);
  p.drawRoundedRect(wheel, 8, 8);
  p.setPen(QPen(QColor(30, 33, 38), 1));
  for (int i = 1; i < 8; ++i)
    p.drawLine(QPointF(wheel.left() + 3, wheel.top() + 5.5 * i), QPointF(wheel.right() - 3, wheel.top() + 5.5 * i));

  // DPI up and down behind the wheel, the DPI loop key and the two side
  // keys on the left flank.
  p.setPen(QPen(QColor(12, 13, 15), 1.5));
  p.setBrush(QColor(36, 39, 45));
  p.drawRoundedRect(QRectF(o.x() + w / 2 - 7, o.y() + 106, 14, 16), 4, 4);
  p.drawRoundedRect(QRectF(o.x() + w / 2 - 7, o.y() + 126, 14, 16), 4, 4);
  p.setBrush(QColor(40, 44, 50));
  p.drawRoundedRect(QRectF(o.x() - 4, o.y() + 106, 10, 26), 4, 4);
  p.drawRoundedRect(QRectF(o.x() - 4, o.y() + h * 0.38, 10, 34), 4, 4);
  p.drawRoundedRect(QRectF(o.x() - 4, o.y() + h * 0.38 + 40, 10, 34), 4, 4);

  // Tail strip and logo mark.
  p.save();
  p.setClipPath(body);
  p.setPen(QPen(QColor(67, 156, 200, 200), 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(Tail());
  p.restore();
  look::MouseGlyph(p, Logo(), QColor(67, 156, 200, 220), 1.8);
}

void MouseNormal(QPainter& p, const QRect&) {
  MouseBodyPicture(p);
  Badges(p, false);
}

void MousePressed(QPainter& p, const QRect&) {
  MouseBodyPicture(p);
  Badges(p, true);
}

void MouseMask(QPainter& p, const QRect&) {
  const QPainterPath body = Body();
  p.save();
  p.setClipPath(body);
  p.setBrush(Qt::NoBrush);
  // A soft glow inside the rim, then the pipe itself at full weight.
  p.setPen(QPen(QColor(255, 255, 255, 90), 20));
  p.drawPath(body);
  p.setPen(QPen(QColor(255, 255, 255, 255), 8));
  p.drawPath(body);
  p.setPen(QPen(QColor(255, 255, 255, 255), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(Tail());
  p.restore();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawRoundedRect(Wheel(), 8, 8);
  look::MouseGlyph(p, Logo(), QColor(255, 255, 255, 255), 2.6);
}

// ---- Pad ----

constexpr QPoint kEft1(23, 47), kEft2(416, 320);
constexpr int kGridW = 16;
constexpr int kPadW = kEft2.x() + kGridW + kGridW / 2, kPadH = kEft2.y() + kGridW + kGridW / 2;
const QRectF kRimOuter{QPointF(kEft1.x() - kGridW, kEft1.y() - kGridW), QPointF(kEft2.x() + kGridW, kEft2.y() + kGridW)};
const QRectF kCloth{QPointF(kEft1), QPointF(kEft2)};

QPainterPath Rim(qreal grow) {
  QPainterPath outer, inner;
  outer.addRoundedRect(kRimOuter.adjusted(-grow, -grow, grow, grow), 14 + grow, 14 + grow);
  inner.addRoundedRect(kCloth.adjusted(grow, grow, -grow, -grow), 4, 4);
  return outer.subtracted(inner);
}

void PadPicture(QPainter& p, const QRect&) {
  // The LED rim, unlit: a dark strip with a faint light line.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(22, 25, 30));
  p.drawPath(Rim(0));
  p.setPen(QPen(QColor(67, 156, 200, 90), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(kRimOuter.adjusted(8, 8, -8, -8), 8, 8);
  p.setPen(QPen(QColor(70, 76, 86), 1));
  p.drawRoundedRect(kRimOuter.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

  // The cloth.
  QLinearGradient g(kCloth.topLeft(), kCloth.bottomRight());
  g.setColorAt(0, QColor(30, 33, 38));
  g.setColorAt(1, QColor(18, 20, 24));
  p.setPen(QPen(QColor(12, 13, 15), 1));
  p.setBrush(g);
  p.drawRoundedRect(kCloth, 4, 4);
  p.setPen(QPen(QColor(255, 255, 255, 6), 1));
  for (qreal x = kCloth.left() + 10; x < kCloth.right() - 6; x += 6)
    p.drawLine(QPointF(x, kCloth.top() + 6), QPointF(x, kCloth.bottom() - 6));
  // Hub near the top right and the logo mark.
  p.setPen(QPen(QColor(12, 13, 15), 1.5));
  p.setBrush(QColor(40, 44, 50));
  p.drawRoundedRect(QRectF(kCloth.right() - 86, kCloth.top() + 6, 70, 12), 5, 5);
  look::MouseGlyph(p, QRectF(kCloth.left() + 18, kCloth.bottom() - 42, 18, 26), QColor(67, 156, 200, 200), 1.6);
}

// The corners of the rim that no cell covers (the top and bottom strips
// end W/2 short of the outer edge): lit, they would stay plain in every
// cell effect.
QPainterPath CellFrame(const QPainterPath& rim) {
  QPainterPath corners;
  const qreal w = kGridW, h = kGridW / 2;
  const qreal left = kRimOuter.left(), right = kRimOuter.right() - h;
  for (const QRectF& c : {QRectF(left, kRimOuter.top(), h, w), QRectF(right, kRimOuter.top(), h, w),
                          QRectF(left, kEft2.y(), h, w), QRectF(right, kEft2.y(), h, w)})
    corners.addRect(c);
  return rim.subtracted(corners);
}

void PadMask(QPainter& p, const QRect&) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawPath(CellFrame(Rim(0)));
  p.setBrush(QColor(255, 255, 255, 255));
  p.drawPath(CellFrame(Rim(-2)));
}

SkinGroup pictures({
    {"skins/mouse/mouse_nr.png", kMouseW, kMouseH, MouseNormal},
    {"skins/mouse/mouse_dn.png", kMouseW, kMouseH, MousePressed},
    {"skins/ms_mk.skn", kMouseW, kMouseH, MouseMask},
    {"skins/pad_nr.png", kPadW, kPadH, PadPicture},
    {"skins/pd_mk.skn", kPadW, kPadH, PadMask},
});

}  // namespace

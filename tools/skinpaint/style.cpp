/*
 * Painting helpers for the default skin's dark theme: colour blending, button faces for normal,
 * hover and pressed states, bordered panels, pop-up backgrounds with a title band, chevrons and a
 * mouse outline. Each helper that changes pen, brush or transform brackets it with save and
 * restore, so the caller's painter state is left as it was. Shapes come from rectangles or centre
 * points the caller passes, with half-pixel insets so 1-pixel borders land on whole pixels.
 */
#include "style.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace look {

// Interpolates each RGBA channel linearly: t = 0 gives a, t = 1 gives b, so Mix(kAccent,
// kFaceHover, 0.45) lies 45% of the way from the accent to the hover face.
QColor Mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QColor GlyphColour(State s) { return s == State::Normal ? kGlyph : s == State::Hover ? kGlyphHover : kAccent; }

// Shading runs top to bottom from the fill lightened by 12% to the fill itself; the border
// brightens on hover and becomes the accent when pressed.
void Face(QPainter& p, const QRectF& r, State s, qreal radius) {
  QColor fill = s == State::Normal ? kFace : s == State::Hover ? kFaceHover : kFaceDown;
  QColor border = s == State::Normal ? QColor(52, 58, 66) : s == State::Hover ? Mix(kAccent, kFaceHover, 0.45) : kAccent;
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, fill.lighter(112));
  g.setColorAt(1, fill);
  // The half-pixel inset centres the 1-pixel pen on a pixel row, keeping the border crisp and
  // inside r.
  QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
  p.save();
  p.setPen(QPen(border, 1));
  p.setBrush(g);
  p.drawRoundedRect(inner, radius, radius);
  // Pressed faces get no highlight line.
  if (s != State::Down) {
    // A faint top highlight.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    p.drawLine(QPointF(inner.left() + radius, inner.top() + 1), QPointF(inner.right() - radius, inner.top() + 1));
  }
  p.restore();
}

void Panel(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border, qreal radius) {
  p.save();
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.restore();
}

void PopupBack(QPainter& p, const QRect& r, int titleHeight) {
  p.save();
  p.fillRect(r, kPopup);
  // A titleHeight of zero or less draws no band; the accent mark is titleHeight - 16 tall but at
  // least 4, so 40 gives 24 and 18 gives 4.
  if (titleHeight > 0) {
    QLinearGradient g(0, 0, 0, titleHeight);
    g.setColorAt(0, QColor(24, 27, 32));
    g.setColorAt(1, QColor(19, 21, 25));
    p.fillRect(QRect(r.left(), r.top(), r.width(), titleHeight), g);
    p.fillRect(QRect(r.left(), r.top() + titleHeight, r.width(), 1), kLine);
    // The accent mark at the title's start.
    p.fillRect(QRect(r.left(), r.top() + 8, 3, titleHeight - 16 > 4 ? titleHeight - 16 : 4), kAccent);
  }
  p.setPen(QPen(kLine, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
  p.restore();
}

// An open V stroked with no fill: arms reach size to each side and size/2 above c, the apex sits
// size/2 below c.
void ChevronDown(QPainter& p, QPointF c, qreal size, const QColor& colour) {
  QPainterPath path;
  path.moveTo(c.x() - size, c.y() - size / 2);
  path.lineTo(c.x(), c.y() + size / 2);
  path.lineTo(c.x() + size, c.y() - size / 2);
  p.save();
  p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

// The same V turned to point right: arms reach size above and below, apex size/2 right of c.
void ChevronRight(QPainter& p, QPointF c, qreal size, const QColor& colour) {
  QPainterPath path;
  path.moveTo(c.x() - size / 2, c.y() - size);
  path.lineTo(c.x() + size / 2, c.y());
  path.lineTo(c.x() - size / 2, c.y() + size);
  p.save();
  p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

// Five cubic segments run clockwise from top centre, widest near h * 0.34 and narrowing to a
// rounded base between w * 0.16 and w * 0.84.
QPainterPath MouseBody(qreal w, qreal h) {
  QPainterPath body;
  body.moveTo(w * 0.5, 0);
  body.cubicTo(w * 0.86, 0, w, h * 0.12, w, h * 0.34);
  body.cubicTo(w, h * 0.55, w * 0.94, h * 0.78, w * 0.84, h * 0.9);
  body.cubicTo(w * 0.74, h, w * 0.26, h, w * 0.16, h * 0.9);
  body.cubicTo(w * 0.06, h * 0.78, 0, h * 0.55, 0, h * 0.34);
  body.cubicTo(0, h * 0.12, w * 0.14, 0, w * 0.5, 0);
  body.closeSubpath();
  return body;
}

// Translating to the box's corner is needed because MouseBody builds its path at the origin; the
// centre line from the top to 36% of the height splits the buttons.
void MouseGlyph(QPainter& p, const QRectF& box, const QColor& colour, qreal pen) {
  p.save();
  p.translate(box.topLeft());
  p.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(MouseBody(box.width(), box.height()));
  p.drawLine(QPointF(box.width() / 2, 0), QPointF(box.width() / 2, box.height() * 0.36));
  p.restore();
}

}  // namespace look

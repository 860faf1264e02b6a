// Images of the macro editor: its background (800 x 420, which the
// recoil-macro editor shares: a 36 px caption band; the bundled configuration
// puts the macro tree at (40, 66)-(230, 356), the event list right of it, the
// option column from x = 490), the record button with its recording state,
// the radio's hover picture and the row pictures of the event list
// (released, pressed, delay, movement, wheel; 18 x 18).
#include <QPainterPath>

#include "skintable.h"
#include "style.h"

using look::State;

namespace {

using Paint = std::function<void(QPainter&, const QRect&)>;

SkinImage Img(const char* file, int w, int h, Paint paint) { return SkinImage{std::string("skins/") + file, w, h, paint}; }

const QColor kRecord{214, 64, 58};

void EditorBack(QPainter& p, const QRect& r) { look::PopupBack(p, r, 36); }

// The record button: a red dot while idle, a red square while recording;
// the caption starts 35 px from the left.
Paint RecordButton(bool recording) {
  return [recording](QPainter& p, const QRect& r) {
    look::Face(p, r, recording ? State::Down : State::Normal);
    p.setPen(Qt::NoPen);
    p.setBrush(kRecord);
    const QPointF c(18, r.center().y() + 0.5);
    if (recording)
      p.drawRoundedRect(QRectF(c.x() - 5, c.y() - 5, 10, 10), 1.5, 1.5);
    else
      p.drawEllipse(c, 6, 6);
  };
}

void RadioHover(QPainter& p, const QRect& r) {
  const QRectF f = QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75);
  p.setPen(QPen(look::Mix(look::kAccent, QColor(84, 90, 98), 0.5), 1.2));
  p.setBrush(QColor(20, 24, 29));
  p.drawEllipse(f);
}

// An arrow up (a released key) or down (a pressed key).
Paint KeyArrow(bool down) {
  return [down](QPainter& p, const QRect& r) {
    const QColor c = down ? look::kAccent : QColor(150, 196, 120);
    const qreal m = r.width() / 2.0;
    QPainterPath head;
    if (down) {
      head.moveTo(m - 5, 9);
      head.lineTo(m + 5, 9);
      head.lineTo(m, 15);
    } else {
      head.moveTo(m - 5, 9);
      head.lineTo(m + 5, 9);
      head.lineTo(m, 3);
    }
    head.closeSubpath();
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(m, down ? 3 : 9), QPointF(m, down ? 10 : 15));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
  };
}

void Clock(QPainter& p, const QRect& r) {
  const QPointF c = QRectF(r).center();
  p.setPen(QPen(look::kGlyph, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 6.5, 6.5);
  p.setPen(QPen(look::kGlyph, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, QPointF(c.x(), c.y() - 4));
  p.drawLine(c, QPointF(c.x() + 3, c.y()));
}

void MoveCross(QPainter& p, const QRect& r) {
  const QPointF c = QRectF(r).center();
  p.setPen(QPen(QColor(222, 180, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
  for (const QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
    const QPointF tip = c + d * 7;
    const QPointF side(d.y(), d.x());
    p.drawLine(tip, tip - d * 2.5 + side * 2.5);
    p.drawLine(tip, tip - d * 2.5 - side * 2.5);
  }
}

void Wheel(QPainter& p, const QRect& r) {
  const QRectF body = QRectF(r).adjusted(4.5, 1.5, -4.5, -1.5);
  p.setPen(QPen(look::kGlyph, 1.3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(body, 4.5, 4.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(222, 180, 90));
  p.drawRoundedRect(QRectF(body.center().x() - 1.5, body.top() + 3, 3, 5), 1.5, 1.5);
}

SkinGroup macros({
    Img("macro_nr.png", 800, 420, EditorBack),
    Img("recbtn_nr.png", 148, 29, RecordButton(false)),
    Img("recbtn_dn.png", 148, 29, RecordButton(true)),
    Img("radio_ov.png", 14, 14, RadioHover),
    Img("UP_N.png", 18, 18, KeyArrow(false)),
    Img("DN_N.png", 18, 18, KeyArrow(true)),
    Img("TM_N.png", 18, 18, Clock),
    Img("MV_N.png", 18, 18, MoveCross),
    Img("SR_N.png", 18, 18, Wheel),
});

}  // namespace

// Images of the recoil-macro editor: its background and the five step
// pictures of its step list (move, delay, click, key press, key release),
// 18 x 18 like the folder pictures of the trees.
#include <QPainterPath>

#include "skintable.h"
#include "style.h"

namespace {

using Paint = std::function<void(QPainter&, const QRect&)>;

SkinImage Img(const char* file, int w, int h, Paint paint) { return SkinImage{std::string("skins/") + file, w, h, paint}; }

// 830 x 400: the trees at (25, 44) and (255, 44), 310 high; the value box
// and the repeat radios to their right; the buttons under the trees.
void EditorBack(QPainter& p, const QRect& r) { look::PopupBack(p, r, 0); }

// A move: an arrow pulling down.
void MovePicture(QPainter& p, const QRect&) {
  p.setPen(QPen(look::kAccent, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(9, 3), QPointF(9, 14));
  QPainterPath head;
  head.moveTo(5, 10.5);
  head.lineTo(9, 15);
  head.lineTo(13, 10.5);
  p.setBrush(Qt::NoBrush);
  p.drawPath(head);
}

// A delay: a clock face.
void DelayPicture(QPainter& p, const QRect&) {
  p.setPen(QPen(look::kGlyph, 1.3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(9, 9), 6, 6);
  p.drawLine(QPointF(9, 9), QPointF(9, 5));
  p.drawLine(QPointF(9, 9), QPointF(12, 10.5));
}

// A click of the fire key: cross hairs.
void FirePicture(QPainter& p, const QRect&) {
  const QColor red(214, 84, 70);
  p.setPen(QPen(red, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(9, 9), 5, 5);
  p.drawLine(QPointF(9, 1.5), QPointF(9, 6));
  p.drawLine(QPointF(9, 12), QPointF(9, 16.5));
  p.drawLine(QPointF(1.5, 9), QPointF(6, 9));
  p.drawLine(QPointF(12, 9), QPointF(16.5, 9));
  p.setBrush(red);
  p.drawEllipse(QPointF(9, 9), 1.2, 1.2);
}

// A key press (down) or release (up): a key cap with an arrow.
Paint KeyPicture(bool down) {
  return [down](QPainter& p, const QRect&) {
    p.setPen(QPen(look::kGlyph, 1));
    p.setBrush(look::kFace);
    p.drawRoundedRect(QRectF(2.5, 2.5, 13, 13), 2.5, 2.5);
    const QColor c = down ? look::kAccent : QColor(120, 190, 120);
    QPainterPath arrow;
    if (down) {
      arrow.moveTo(5.5, 7.5);
      arrow.lineTo(9, 11.5);
      arrow.lineTo(12.5, 7.5);
    } else {
      arrow.moveTo(5.5, 10.5);
      arrow.lineTo(9, 6.5);
      arrow.lineTo(12.5, 10.5);
    }
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
  };
}

SkinGroup bullet({
    Img("macro_nr.png", 830, 400, EditorBack),
    Img("flag.png", 18, 18, MovePicture),
    Img("TM_N.png", 18, 18, DelayPicture),
    Img("fire.png", 18, 18, FirePicture),
    Img("DN_N.png", 18, 18, KeyPicture(true)),
    Img("UP_N.png", 18, 18, KeyPicture(false)),
});

}  // namespace

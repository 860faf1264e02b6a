// Pictures of the recoil-macro editor's step list that the macro editor does
// not draw: a move and a click, 18 x 18 like the folder pictures of the
// trees. The editor shares the macro editor's background and its pictures of
// a delay, a key press and a key release (skin_macros.cpp).
#include <QPainterPath>

#include "skintable.h"
#include "style.h"

namespace {

using Paint = std::function<void(QPainter&, const QRect&)>;

SkinImage Img(const char* file, int w, int h, Paint paint) { return SkinImage{std::string("skins/") + file, w, h, paint}; }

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

SkinGroup bullet({
    Img("flag.png", 18, 18, MovePicture),
    Img("fire.png", 18, 18, FirePicture),
});

}  // namespace

// The main window's background, the device pictures and list icons, the
// notification popup and the program icon. The main background follows the
// default [OPT] positions: window buttons at (960, 12), the key panel at
// (30, 40), the mouse picture at (340, 63), the sections at (743, 41), the
// profile group at y 430, the device list at y 525, Reset and Apply at
// (795, 600).
#include <QDir>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

#include "skintable.h"
#include "style.h"

namespace {

constexpr int kMainW = 1000, kMainH = 660;

// A top view of a mouse, drawn as a path in a box of w x h at the origin.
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

void MouseGlyph(QPainter& p, const QRectF& box, const QColor& colour, qreal pen) {
  p.save();
  p.translate(box.topLeft());
  p.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(MouseBody(box.width(), box.height()));
  p.drawLine(QPointF(box.width() / 2, 0), QPointF(box.width() / 2, box.height() * 0.36));
  p.restore();
}

void MainBack(QPainter& p, const QRect& r) {
  QLinearGradient g(0, 0, 0, r.height());
  g.setColorAt(0, QColor(17, 19, 23));
  g.setColorAt(1, QColor(11, 12, 14));
  p.fillRect(r, g);

  // Header band with the accent line on top and the brand mark.
  QLinearGradient hg(0, 0, 0, 40);
  hg.setColorAt(0, QColor(24, 27, 33));
  hg.setColorAt(1, QColor(18, 20, 25));
  p.fillRect(QRect(0, 0, r.width(), 40), hg);
  QLinearGradient line(0, 0, r.width(), 0);
  line.setColorAt(0, look::kAccent);
  line.setColorAt(0.6, look::Mix(look::kAccent, QColor(18, 20, 25), 0.7));
  line.setColorAt(1, QColor(18, 20, 25));
  p.fillRect(QRect(0, 0, r.width(), 2), line);
  p.fillRect(QRect(0, 39, r.width(), 1), QColor(34, 38, 44));
  MouseGlyph(p, QRectF(30, 10, 16, 22), look::kAccent, 1.6);

  // The stage behind the mouse picture.
  QRadialGradient glow(QPointF(520, 300), 215);
  glow.setColorAt(0, QColor(67, 156, 200, 40));
  glow.setColorAt(0.55, QColor(67, 156, 200, 14));
  glow.setColorAt(1, QColor(67, 156, 200, 0));
  p.fillRect(QRect(290, 40, 440, 600), glow);
  QRadialGradient floor(QPointF(520, 575), 150);
  floor.setColorAt(0, QColor(0, 0, 0, 120));
  floor.setColorAt(1, QColor(0, 0, 0, 0));
  p.save();
  p.translate(520, 575);
  p.scale(1, 0.16);
  p.translate(-520, -575);
  p.fillRect(QRect(340, 425, 360, 300), floor);
  p.restore();

  // Left column: key panel, profile group, device list, options.
  look::Panel(p, QRectF(20, 46, 260, 606), QColor(19, 22, 26), QColor(34, 38, 44));
  p.fillRect(QRect(32, 398, 236, 1), QColor(38, 42, 49));
  p.fillRect(QRect(32, 494, 236, 1), QColor(38, 42, 49));
  p.fillRect(QRect(42, 584, 180, 1), QColor(30, 34, 40));

  // Right column: the sections and, below them, Reset and Apply.
  look::Panel(p, QRectF(735, 46, 260, 546), QColor(19, 22, 26), QColor(34, 38, 44));
  look::Panel(p, QRectF(735, 594, 260, 44), QColor(19, 22, 26), QColor(34, 38, 44));
}

void MousePicture(QPainter& p, const QRect& r) {
  const qreal w = 212, h = 404;
  const QPointF o((r.width() - w) / 2, 40);
  QPainterPath body = MouseBody(w, h).translated(o);

  // Body with a soft side light.
  QLinearGradient g(o.x(), 0, o.x() + w, 0);
  g.setColorAt(0, QColor(30, 33, 38));
  g.setColorAt(0.45, QColor(44, 48, 55));
  g.setColorAt(1, QColor(24, 26, 30));
  p.setPen(QPen(QColor(70, 76, 86), 1.5));
  p.setBrush(g);
  p.drawPath(body);

  // Buttons: the split and the palm edge.
  p.setPen(QPen(QColor(14, 15, 18), 2));
  p.drawLine(QPointF(o.x() + w / 2, o.y() + 2), QPointF(o.x() + w / 2, o.y() + h * 0.36));
  QPainterPath palm;
  palm.moveTo(o.x() + 6, o.y() + h * 0.4);
  palm.cubicTo(o.x() + w * 0.3, o.y() + h * 0.36, o.x() + w * 0.7, o.y() + h * 0.36, o.x() + w - 6, o.y() + h * 0.4);
  p.setBrush(Qt::NoBrush);
  p.drawPath(palm);

  // Wheel.
  QRectF wheel(o.x() + w / 2 - 9, o.y() + 52, 18, 46);
  QLinearGradient wg(wheel.topLeft(), wheel.bottomLeft());
  wg.setColorAt(0, QColor(90, 96, 106));
  wg.setColorAt(0.5, QColor(54, 58, 66));
  wg.setColorAt(1, QColor(90, 96, 106));
  p.setPen(QPen(QColor(12, 13, 15), 1.5));
  p.setBrush(wg);
  p.drawRoundedRect(wheel, 8, 8);
  p.setPen(QPen(QColor(30, 33, 38), 1));
  for (int i = 1; i < 8; ++i) p.drawLine(QPointF(wheel.left() + 3, wheel.top() + 5.5 * i), QPointF(wheel.right() - 3, wheel.top() + 5.5 * i));

  // DPI button behind the wheel.
  p.setPen(QPen(QColor(12, 13, 15), 1.5));
  p.setBrush(QColor(36, 39, 45));
  p.drawRoundedRect(QRectF(o.x() + w / 2 - 7, o.y() + 108, 14, 22), 4, 4);

  // Side buttons on the left flank.
  p.setBrush(QColor(40, 44, 50));
  p.drawRoundedRect(QRectF(o.x() - 4, o.y() + h * 0.38, 10, 34), 4, 4);
  p.drawRoundedRect(QRectF(o.x() - 4, o.y() + h * 0.38 + 40, 10, 34), 4, 4);

  // Light strip around the tail and the logo mark.
  QPainterPath tail;
  tail.moveTo(o.x() + w * 0.1, o.y() + h * 0.84);
  tail.cubicTo(o.x() + w * 0.3, o.y() + h * 0.99, o.x() + w * 0.7, o.y() + h * 0.99, o.x() + w * 0.9, o.y() + h * 0.84);
  p.save();
  p.setClipPath(body);
  p.setPen(QPen(QColor(67, 156, 200, 200), 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tail);
  p.restore();
  MouseGlyph(p, QRectF(o.x() + w / 2 - 11, o.y() + h * 0.62, 22, 30), QColor(67, 156, 200, 220), 1.8);
}

void PadPicture(QPainter& p, const QRect& r) {
  const QRectF pad = QRectF(r).adjusted(8, 8, -8, -8);
  // Glow of the LED rim, then the cloth.
  p.setPen(QPen(QColor(67, 156, 200, 60), 8));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(pad.adjusted(-2, -2, 2, 2), 18, 18);
  p.setPen(QPen(QColor(67, 156, 200, 210), 2.5));
  QLinearGradient g(pad.topLeft(), pad.bottomRight());
  g.setColorAt(0, QColor(30, 33, 38));
  g.setColorAt(1, QColor(18, 20, 24));
  p.setBrush(g);
  p.drawRoundedRect(pad, 16, 16);
  // A faint weave.
  p.setPen(QPen(QColor(255, 255, 255, 6), 1));
  for (qreal x = pad.left() + 12; x < pad.right() - 8; x += 6) p.drawLine(QPointF(x, pad.top() + 10), QPointF(x, pad.bottom() - 10));
  // Hub at the top right and the logo mark.
  p.setPen(QPen(QColor(12, 13, 15), 1.5));
  p.setBrush(QColor(40, 44, 50));
  p.drawRoundedRect(QRectF(pad.right() - 86, pad.top() - 6, 70, 14), 5, 5);
  MouseGlyph(p, QRectF(pad.left() + 22, pad.bottom() - 46, 18, 26), QColor(67, 156, 200, 200), 1.6);
}

// Device list icons, 20 x 20.
void MouseIcon(QPainter& p, const QRect&) { MouseGlyph(p, QRectF(5.5, 2.5, 9, 15), QColor(200, 204, 210), 1.3); }

void KeyboardIcon(QPainter& p, const QRect&) {
  p.setPen(QPen(QColor(200, 204, 210), 1.3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1.5, 5.5, 17, 10), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 204, 210));
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 5; ++col) p.drawRect(QRectF(3.5 + col * 2.8, 7.5 + row * 2.6, 1.6, 1.4));
  p.drawRect(QRectF(5.5, 12.6, 9, 1.4));
}

void PadIcon(QPainter& p, const QRect&) {
  p.setPen(QPen(QColor(200, 204, 210), 1.3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1.5, 4.5, 17, 11), 2.5, 2.5);
  p.setPen(QPen(look::kAccent, 1.3));
  p.drawLine(QPointF(4, 13), QPointF(16, 13));
}

// The notification popup: everything outside the rounded card is transparent
// and is cut out of the window.
void NotifyBack(QPainter& p, const QRect& r) {
  const QRectF card = QRectF(r).adjusted(2, 2, -2, -2);
  QLinearGradient g(card.topLeft(), card.bottomLeft());
  g.setColorAt(0, QColor(26, 30, 36));
  g.setColorAt(1, QColor(14, 16, 19));
  p.setPen(QPen(look::kAccent, 2));
  p.setBrush(g);
  p.drawRoundedRect(card, 14, 14);
}

void AppIcon(QPainter& p, const QRect& r) {
  const QRectF f = QRectF(r).adjusted(2, 2, -2, -2);
  QLinearGradient g(f.topLeft(), f.bottomRight());
  g.setColorAt(0, QColor(34, 40, 48));
  g.setColorAt(1, QColor(12, 14, 17));
  p.setPen(QPen(look::kAccent, 2));
  p.setBrush(g);
  p.drawRoundedRect(f, 12, 12);
  MouseGlyph(p, QRectF(r.width() * 0.33, r.height() * 0.2, r.width() * 0.34, r.height() * 0.6), look::kAccent, 3);
}

SkinGroup mainImages({
    {"skins/main_nr.png", kMainW, kMainH, MainBack},
    {"skins/mouse/mouse_nr.png", 360, 500, MousePicture},
    {"skins/pad_nr.png", 560, 360, PadPicture},
    {"skins/ms.png", 20, 20, MouseIcon},
    {"skins/kb.png", 20, 20, KeyboardIcon},
    {"skins/pad.png", 20, 20, PadIcon},
    {"skins/notify.png", 240, 160, NotifyBack},
});

SkinFileGroup icon([](const std::string& root) {
  QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcon(p, img.rect());
  }
  const QString path = QDir(QString::fromStdString(root)).filePath(QStringLiteral("appico.ico"));
  QImageWriter w(path, "ico");
  if (!w.write(img.convertToFormat(QImage::Format_ARGB32))) {
    std::fprintf(stderr, "skinpaint: cannot write %s: %s\n", qPrintable(path), qPrintable(w.errorString()));
    return false;
  }
  return true;
});

}  // namespace

// The main window's background, the device list icons, the notification
// popup and the program icon (the device pictures: skin_pictures.cpp). The main background follows the
// default [OPT] positions: window buttons at (960, 12), the key panel (and
// the keyboard and pad lighting panels) at (30, 40) under the mode buttons,
// the mouse picture at (340, 63), the sections at (743, 41), the
// profile group at y 430, the device list at y 525, Reset and Apply at
// (795, 600).
#include <QDir>
#include <QImageWriter>
#include <QLinearGradient>
#include <QRadialGradient>
#include <cstdio>

#include "skintable.h"
#include "style.h"

namespace {

// The left column holds, from the top, the key panel with its editor
// buttons, the profile group, the device list (three rows in the demo) and
// the options stack; the demo's [OPT] positions follow these lines.
constexpr int kMainW = 1000, kMainH = 690;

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

  // Left column: the mode buttons at its top, then the key panel (and on
  // the keyboard and pad pages their lighting panels), the profile group,
  // the device list and the options.
  look::Panel(p, QRectF(20, 12, 260, 670), QColor(19, 22, 26), QColor(34, 38, 44));
  look::MouseGlyph(p, QRectF(34, 16, 16, 22), look::kAccent, 1.6);
  p.fillRect(QRect(32, 408, 236, 1), QColor(38, 42, 49));
  p.fillRect(QRect(32, 499, 236, 1), QColor(38, 42, 49));

  // Right column: the sections and, below them, Reset and Apply.
  look::Panel(p, QRectF(735, 46, 260, 576), QColor(19, 22, 26), QColor(34, 38, 44));
  look::Panel(p, QRectF(735, 624, 260, 44), QColor(19, 22, 26), QColor(34, 38, 44));
}

// Device list icons, 20 x 20: a light glyph on a dark tile, so that it reads
// on the list's dark rows and on the light fill of the selected row alike.
void IconTile(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(22, 25, 30));
  p.drawRoundedRect(QRectF(0, 0, 20, 20), 4, 4);
}

void MouseIcon(QPainter& p, const QRect&) {
  IconTile(p);
  look::MouseGlyph(p, QRectF(5.5, 2.5, 9, 15), QColor(200, 204, 210), 1.3);
}

void KeyboardIcon(QPainter& p, const QRect&) {
  IconTile(p);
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
  IconTile(p);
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
  look::MouseGlyph(p, QRectF(r.width() * 0.33, r.height() * 0.2, r.width() * 0.34, r.height() * 0.6), look::kAccent, 3);
}

SkinGroup mainImages({
    {"skins/main_nr.png", kMainW, kMainH, MainBack},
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

// The keyboard picture keyimg.png, drawn from the configured layout: the
// picture's size is the [KB] rcKB of the configuration the painter is given
// and every key of its [KBKEY] table becomes a key cap at the key's
// rectangle with the key's name, so the picture always matches the key
// slots the program lays over it (the [KB] UnRectKey outline too). The key
// names and how they fit their caps are in keycap.h. The other images of the
// keyboard page are drawn here as well: the gesture buttons, and the key
// field and folder icons of the key-function picker.
#include <QLinearGradient>
#include <QPainterPath>
#include <cstdio>
#include <vector>

#include "keycap.h"
#include "skintable.h"
#include "style.h"

namespace {

using keycap::Key;
using keycap::Layout;

void DrawCap(QPainter& p, const QPainterPath& shape, const QRectF& box, const QString& name) {
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  g.setColorAt(0, QColor(46, 51, 58));
  g.setColorAt(1, QColor(30, 33, 38));
  p.setPen(QPen(QColor(62, 68, 77), 1));
  p.setBrush(g);
  p.drawPath(shape);
  if (name.isEmpty()) return;
  const keycap::Label label = keycap::FitLabel(name, box);
  p.save();
  p.setFont(label.font);
  p.setPen(QColor(190, 196, 204));
  p.translate(label.origin);
  p.scale(label.stretch, 1);
  p.drawText(QPointF(0, 0), label.text);
  p.restore();
}

void PaintKeyboard(QPainter& p, const Layout& kb) {
  QRect bounds;
  for (const Key& k : kb.keys) bounds = bounds.united(k.rc);
  // The case around the keys.
  const QRectF picture = QRectF(QPointF(0, 0), QSizeF(kb.size)).adjusted(0.5, 0.5, -0.5, -0.5);
  const QRectF body = QRectF(bounds).adjusted(-10, -10, 10, 8).intersected(picture);
  QLinearGradient g(body.topLeft(), body.bottomLeft());
  g.setColorAt(0, QColor(26, 29, 34));
  g.setColorAt(1, QColor(16, 18, 21));
  p.setPen(QPen(QColor(48, 53, 60), 1));
  p.setBrush(g);
  p.drawRoundedRect(body, 8, 8);
  p.fillRect(QRectF(body.left() + 12, body.top() + 1, body.width() - 24, 1),
             look::Mix(look::kAccent, QColor(26, 29, 34), 0.6));
  for (const Key& k : kb.keys) {
    QPainterPath shape;
    QRectF box = keycap::CapBox(k.rc);
    if (k.matrix == kb.unRectKey && kb.outline.size() >= 3) {
      shape.moveTo(kb.outline[0]);
      for (size_t i = 1; i < kb.outline.size(); ++i) shape.lineTo(kb.outline[i]);
      shape.closeSubpath();
      box = shape.boundingRect();
    } else {
      shape.addRoundedRect(box, 2.5, 2.5);
    }
    DrawCap(p, shape, box, keycap::KeyName(k.vk));
  }
}

bool WriteKeyboard(const std::string& programDir) {
  for (const std::string& cfg : SkinConfigs()) {
    Layout kb;
    if (!keycap::ReadLayout(QString::fromStdString(cfg), &kb)) continue;
    QImage img(kb.size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      PaintKeyboard(p, kb);
    }
    const QString path = QString::fromStdString(programDir) + QStringLiteral("/skins/keyimg.png");
    if (!img.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
      std::fprintf(stderr, "skinpaint: cannot write %s\n", qPrintable(path));
      return false;
    }
    return true;  // the first configuration with a keyboard layout
  }
  return true;
}

SkinFileGroup keyboard(WriteKeyboard);

// A gesture button (100 x 100): the gesture's stroke on a face.
using Paint = std::function<void(QPainter&, const QRect&)>;
Paint Gesture(int n, look::State s) {
  return [n, s](QPainter& p, const QRect& r) {
    look::Face(p, QRectF(r).adjusted(2, 2, -2, -2), s, 10);
    const QColor ink = s == look::State::Normal ? look::kGlyph : s == look::State::Hover ? look::kGlyphHover
                                                                                        : look::kAccent;
    p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // Arrows right, left, up and down; a circle, a Z and a tick.
    static const QPointF kArrow[4][4] = {{{25, 50}, {75, 50}, {62, 37}, {62, 63}},
                                         {{75, 50}, {25, 50}, {38, 37}, {38, 63}},
                                         {{50, 75}, {50, 25}, {37, 38}, {63, 38}},
                                         {{50, 25}, {50, 75}, {37, 62}, {63, 62}}};
    if (n >= 1 && n <= 4) {
      const QPointF* a = kArrow[n - 1];
      path.moveTo(a[0]);
      path.lineTo(a[1]);
      path.moveTo(a[2]);
      path.lineTo(a[1]);
      path.lineTo(a[3]);
    } else if (n == 5) {
      path.addEllipse(QRectF(28, 28, 44, 44));
    } else if (n == 6) {
      path.moveTo(28, 30);
      path.lineTo(72, 30);
      path.lineTo(28, 70);
      path.lineTo(72, 70);
    } else {
      path.moveTo(26, 52);
      path.lineTo(42, 68);
      path.lineTo(74, 32);
    }
    p.drawPath(path);
  };
}

std::vector<SkinImage> GestureImages() {
  std::vector<SkinImage> v;
  for (int n = 1; n <= 7; ++n) {
    const std::string base = "skins/Gest/gest" + std::to_string(n);
    v.push_back({base + "_nr.png", 100, 100, Gesture(n, look::State::Normal)});
    v.push_back({base + "_ov.png", 100, 100, Gesture(n, look::State::Hover)});
    v.push_back({base + "_dn.png", 100, 100, Gesture(n, look::State::Down)});
  }
  return v;
}

const bool gestures = [] {
  for (const SkinImage& i : GestureImages()) SkinTable().push_back(i);
  return true;
}();

SkinGroup picker({
    // The key field of the key-function picker (a combination is shown in it).
    {"skins/button_nr.png", 189, 25, [](QPainter& p, const QRect& r) { look::Face(p, r, look::State::Normal); }},
    // Its macro tree takes the folder pictures of the mouse keys (skin_keys.cpp).
});

}  // namespace

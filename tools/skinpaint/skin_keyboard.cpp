// The keyboard picture keyimg.png, drawn from the configured layout: the
// picture's size is the [KB] rcKB of the configuration the painter is given
// and every key of its [KBKEY] table becomes a key cap at the key's
// rectangle with the key's name, so the picture always matches the key
// slots the program lays over it (the [KB] UnRectKey outline too). The key
// names come from the table below, by the key's code. The other images of the
// keyboard page are drawn here as well: the gesture buttons, and the key
// field and folder icons of the key-function picker.
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <vector>

#include "skintable.h"
#include "style.h"

namespace {

// Key names by key code (the names printed on the key caps).
const std::map<int, const char*>& KeyNames() {
  static const std::map<int, const char*> names = {
      {0x08, "Bksp"},  {0x09, "Tab"},   {0x0D, "Enter"}, {0x13, "Pause"}, {0x14, "Caps"},  {0x1B, "Esc"},
      {0x20, ""},      {0x21, "PgUp"},  {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"},  {0x25, "\u2190"},
      {0x26, "\u2191"}, {0x27, "\u2192"}, {0x28, "\u2193"}, {0x2C, "PrtSc"}, {0x2D, "Ins"},  {0x2E, "Del"},
      {0x5B, "Win"},   {0x5C, "Win"},   {0x5D, "Menu"},  {0x6A, "*"},     {0x6B, "+"},     {0x6D, "-"},
      {0x6E, "."},     {0x6F, "/"},     {0x90, "Num"},   {0x91, "ScrLk"}, {0xA0, "Shift"}, {0xA1, "Shift"},
      {0xA2, "Ctrl"},  {0xA3, "Ctrl"},  {0xA4, "Alt"},   {0xA5, "Alt"},   {0xBA, ";"},     {0xBB, "="},
      {0xBC, ","},     {0xBD, "-"},     {0xBE, "."},     {0xBF, "/"},     {0xC0, "`"},     {0xDB, "["},
      {0xDC, "\\"},    {0xDD, "]"},     {0xDE, "'"},     {0xE2, "\\"},    {0xFA, "Fn"},    {0xFD, "Enter"},
  };
  return names;
}

QString KeyName(int vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return QString(QChar(vk));
  if (vk >= 0x60 && vk <= 0x69) return QString::number(vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return QStringLiteral("F%1").arg(vk - 0x6F);
  auto it = KeyNames().find(vk);
  return it != KeyNames().end() ? QString::fromUtf8(it->second) : QString();
}

struct KeyCap {
  QRect rc;
  int vk;
  int matrix;
};

struct KbLayout {
  QSize size;
  std::vector<KeyCap> keys;
  int unRectKey = -1;
  std::vector<QPoint> outline;
};

// The [KB] and [KBKEY] values of a configuration: numbers are decimal but
// the key value (hex); missing values leave the defaults.
bool ReadLayout(const QString& path, KbLayout* out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream in(&f);
  QString section;
  out->size = QSize(674, 185);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(';')) continue;
    if (line.startsWith('[')) {
      section = line.mid(1, line.indexOf(']') - 1).trimmed().toUpper();
      continue;
    }
    const int eq = line.indexOf('=');
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed().toUpper();
    const QStringList v = line.mid(eq + 1).split(',');
    if (section == "KB" && key == "RCKB" && v.size() == 4) {
      out->size = QSize(v[2].trimmed().toInt(), v[3].trimmed().toInt());
    } else if (section == "KB" && key == "UNRECTKEY") {
      out->unRectKey = v[0].trimmed().toInt();
    } else if (section == "KB" && key.startsWith("UNRECTPT")) {
      for (int i = 0; i + 1 < v.size(); i += 2) {
        const QPoint pt(v[i].trimmed().toInt(), v[i + 1].trimmed().toInt());
        if (pt.x() == 0) break;
        out->outline.push_back(pt);
      }
    } else if (section == "KBKEY" && key.startsWith('K') && v.size() >= 8) {
      const int l = v[0].toInt(), t = v[1].toInt(), r = v[2].toInt(), b = v[3].toInt();
      out->keys.push_back({QRect(l, t, r - l, b - t), v[5].trimmed().toInt(nullptr, 16), v[7].trimmed().toInt()});
    }
  }
  return !out->keys.empty() && !out->size.isEmpty();
}

void DrawCap(QPainter& p, const QPainterPath& shape, const QRectF& box, const QString& name) {
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  g.setColorAt(0, QColor(46, 51, 58));
  g.setColorAt(1, QColor(30, 33, 38));
  p.setPen(QPen(QColor(62, 68, 77), 1));
  p.setBrush(g);
  p.drawPath(shape);
  if (name.isEmpty()) return;
  // The size that suits the name's length, smaller where the cap is too
  // narrow for it.
  QFont font(QStringLiteral("DejaVu Sans"));
  QString text = name;
  int size = name.size() > 3 ? 7 : name.size() > 1 ? 9 : 11;
  auto fits = [&] {
    font.setPixelSize(size);
    return QFontMetricsF(font).horizontalAdvance(text) <= box.width() - 4;
  };
  while (!fits() && size > 6) --size;
  if (!fits() && text.size() > 3) {
    text = name.left(3);  // a long name on a narrow cap: its start
    size = 7;
    while (!fits() && size > 6) --size;
  }
  p.setFont(font);
  p.setPen(QColor(190, 196, 204));
  p.drawText(box.adjusted(3, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, text);
}

void PaintKeyboard(QPainter& p, const KbLayout& kb) {
  QRect bounds;
  for (const KeyCap& k : kb.keys) bounds = bounds.united(k.rc);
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
  for (const KeyCap& k : kb.keys) {
    QPainterPath shape;
    QRectF box = QRectF(k.rc).adjusted(0.5, 0.5, -0.5, -0.5);
    if (k.matrix == kb.unRectKey && kb.outline.size() >= 3) {
      shape.moveTo(kb.outline[0]);
      for (size_t i = 1; i < kb.outline.size(); ++i) shape.lineTo(kb.outline[i]);
      shape.closeSubpath();
      box = shape.boundingRect();
    } else {
      shape.addRoundedRect(box, 2.5, 2.5);
    }
    DrawCap(p, shape, box, KeyName(k.vk));
  }
}

bool WriteKeyboard(const std::string& programDir) {
  for (const std::string& cfg : SkinConfigs()) {
    KbLayout kb;
    if (!ReadLayout(QString::fromStdString(cfg), &kb)) continue;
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

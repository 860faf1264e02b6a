#include "keycap.h"

#include <QFile>
#include <QFontMetricsF>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <map>

namespace keycap {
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

// Where the name starts inside the cap's box: its top left corner, a little in.
constexpr qreal kInsetX = 3, kInsetY = 2;
// The smallest size that still reads well, and how far a name at that size
// or below may be narrowed before it is made smaller.
constexpr int kReadableSize = 6;
constexpr qreal kNarrowest = 0.7;

}  // namespace

bool ReadLayout(const QString& path, Layout* out) {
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

QString KeyName(int vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return QString(QChar(vk));
  if (vk >= 0x60 && vk <= 0x69) return QString::number(vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return QStringLiteral("F%1").arg(vk - 0x6F);
  auto it = KeyNames().find(vk);
  return it != KeyNames().end() ? QString::fromUtf8(it->second) : QString();
}

QRectF CapBox(const QRect& rc) { return QRectF(rc).adjusted(0.5, 0.5, -0.5, -0.5); }

Label FitLabel(const QString& name, const QRectF& box) {
  Label l;
  l.text = name;
  l.font = QFont(QStringLiteral("DejaVu Sans"));
  const QRectF room = box.adjusted(kInkMargin, kInkMargin, -kInkMargin, -kInkMargin);
  // The size that suits the name's length, smaller where the cap is too
  // small for it; below the smallest size that still reads well the name is
  // narrowed first, and only then made smaller still.
  for (int size = name.size() > 3 ? 7 : name.size() > 1 ? 9 : 11; size >= 1; --size) {
    l.font.setPixelSize(size);
    const QFontMetricsF fm(l.font);
    const QRectF glyphs = fm.tightBoundingRect(name);
    l.origin = QPointF(box.left() + kInsetX, box.top() + kInsetY + fm.ascent());
    l.stretch = 1;
    // The start moves left, up to the margin, before the name shrinks.
    const qreal over = l.origin.x() + glyphs.right() - room.right();
    if (over > 0) l.origin.rx() -= std::min(over, l.origin.x() + glyphs.left() - room.left());
    if (size <= kReadableSize && l.origin.x() + glyphs.right() > room.right() && glyphs.width() > 0) {
      l.stretch = std::max(kNarrowest, room.width() / glyphs.width());
      l.origin.rx() = room.left() - glyphs.left() * l.stretch;
    }
    l.ink = QRectF(l.origin.x() + glyphs.left() * l.stretch, l.origin.y() + glyphs.top(), glyphs.width() * l.stretch,
                   glyphs.height());
    if (room.contains(l.ink)) break;
  }
  return l;
}

}  // namespace keycap

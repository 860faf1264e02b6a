// The key caps of the keyboard picture keyimg.png: the [KB] and [KBKEY]
// layout of a configuration, the name printed on each key, and where and how
// large that name is drawn. A name is drawn whole inside its cap, a pixel or
// more clear of the cap's edge: a name too wide or too tall for its cap at
// the size its length suggests is drawn smaller, never cut.
#pragma once
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <vector>

namespace keycap {

struct Key {
  QRect rc;
  int vk;
  int matrix;
};

struct Layout {
  QSize size;
  std::vector<Key> keys;
  int unRectKey = -1;
  std::vector<QPoint> outline;
};

// The [KB] and [KBKEY] values of the configuration at `path`: numbers are
// decimal but the key value (hex); missing values leave the defaults. False
// when the file cannot be read or has no keys.
bool ReadLayout(const QString& path, Layout* out);

// The name printed on the key of virtual-key code `vk` (empty: none).
QString KeyName(int vk);

// A name as drawn on its cap: the font, the baseline origin and how far the
// glyphs are narrowed (1: not at all), from the origin.
struct Label {
  QString text;
  QFont font;
  QPointF origin;
  qreal stretch = 1;
  QRectF ink;  // the glyphs' tight box at that origin
};

// The box of the cap at the key rectangle `rc`: its outline is drawn on the
// box's edge.
QRectF CapBox(const QRect& rc);

// The label of `name` on a cap whose box is `box`: left aligned at the top,
// in the size the name's length suggests, or the largest smaller size, down
// to a size that still reads, and then narrowed, whose ink keeps a pixel
// clear of the box's edges.
Label FitLabel(const QString& name, const QRectF& box);

// How far a label's ink keeps from the cap's box on every side: the outer
// half of the outline's pixel and one pixel clear of it.
constexpr qreal kInkMargin = 1.5;

}  // namespace keycap

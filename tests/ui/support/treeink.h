// Where a skinned list draws an item's text, read from what it paints: the
// list is drawn once with the item's text and once without, and the first
// column of the item's row that differs is where the text's ink begins. The
// frame, fills and pictures are the same in both drawings, so only the
// letters count, wherever the layout puts them.
#pragma once
#include <QImage>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <string>

#include "ui/controls/treectrlex.h"

namespace testsupport {

// The first column (viewport coordinates) of the item's row that the item's
// text paints; -1 when the row is not shown or its text paints nothing.
inline int TextInkLeft(CTreeCtrlEx& tree, HTREEITEM item) {
  RECT row{};
  if (!tree.GetItemRect(item, &row, FALSE)) return -1;
  const std::u16string text = tree.GetItemText(item);
  const QImage with = tree.viewport()->grab().toImage();
  tree.SetItemText(item, u"");
  const QImage without = tree.viewport()->grab().toImage();
  tree.SetItemText(item, text);
  for (int x = 0; x < with.width() && x < without.width(); ++x)
    for (int y = std::max(0, int(row.top)); y < row.bottom && y < with.height(); ++y)
      if (with.pixel(x, y) != without.pixel(x, y)) return x;
  return -1;
}

// Columns the list's frame takes at its left edge.
inline constexpr int kListFrameWidth = 1;

}  // namespace testsupport

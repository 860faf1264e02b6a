// What a shown list leaves on the screen below its last row. The screen's
// copy of the window (its backing store, which the offscreen platform hands
// out) is compared there with the window's own drawing, without its
// children, under the list's fill: a list that does not repaint rows it no
// longer has, or lets controls that were there before show through its
// fill, differs from it.
#pragma once
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include "support/waituntil.h"
#include "ui/controls/treectrlex.h"

namespace testui {

// The largest difference of one colour channel, 0 .. 255, inside the list's
// frame and below its last shown row (the whole list when it has none).
inline int ListGhostDifference(CTreeCtrlEx& list) {
  QWidget* window = list.window();
  QWidget* view = list.viewport();
  const QImage shown =
      window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  QImage under(window->size(), QImage::Format_RGB32);
  under.fill(Qt::black);
  window->render(&under, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  const QRect area(view->mapTo(window, QPoint(0, 0)), view->size());
  {
    QPainter p(&under);
    p.fillRect(area, list.FillColor());
  }
  int top = 0;
  for (HTREEITEM h = list.GetFirstVisibleItem(); h; h = list.GetNextVisibleItem(h)) {
    RECT rc{};
    if (list.GetItemRect(h, &rc, FALSE)) top = std::max(top, static_cast<int>(rc.bottom));
  }
  // Inside the one-pixel frame the list draws round itself.
  const QRect below = QRect(area.left() + 1, area.top() + top + 1, area.width() - 2, area.height() - top - 2)
                          .intersected(shown.rect());
  int worst = 0;
  for (int y = below.top(); y <= below.bottom(); ++y)
    for (int x = below.left(); x <= below.right(); ++x) {
      const QRgb a = shown.pixel(x, y), b = under.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
    }
  return worst;
}

// Waits until the screen's copy of the list shows no ghost: its window paints
// when its update comes due, which on a loaded machine can be after the
// events that changed it were handled; a ghost that a paint does not remove
// stays until the deadline. Fails with the last difference seen.
inline ::testing::AssertionResult ListShowsNoGhosts(CTreeCtrlEx& list, int tolerance = 2) {
  int last = 0;
  const ::testing::AssertionResult r = testsupport::WaitUntil(
      [&] { return (last = ListGhostDifference(list)) <= tolerance; }, "the list shows no ghost");
  if (!r) return ::testing::AssertionFailure() << r.message() << " (colour difference " << last << ")";
  return r;
}

}  // namespace testui

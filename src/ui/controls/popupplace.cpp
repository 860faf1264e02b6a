#include "ui/controls/popupplace.h"

#include <algorithm>
#include <cstdint>

namespace popupplace {

namespace {

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

int64_t Overlap(const RECT& a, const RECT& b) {
  const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a point to a rectangle (0 inside).
int64_t Distance2(const RECT& r, int x, int y) {
  const int64_t dx = x < r.left ? r.left - x : x >= r.right ? x - (r.right - 1) : 0;
  const int64_t dy = y < r.top ? r.top - y : y >= r.bottom ? y - (r.bottom - 1) : 0;
  return dx * dx + dy * dy;
}

// The start of a span of `size` inside [lo, hi) nearest to `at`; the span's
// start is `lo` when it does not fit.
int ShiftInto(int at, int size, int lo, int hi) { return std::max(lo, std::min(at, hi - size)); }

}  // namespace

bool ProgramPlacesWindows(std::string_view platformName) { return platformName.substr(0, 7) != "wayland"; }

size_t ScreenIndexFor(const RECT& control, const std::vector<Screen>& screens) {
  const int cx = control.left + (control.right - control.left) / 2;
  const int cy = control.top + (control.bottom - control.top) / 2;
  for (size_t i = 0; i < screens.size(); ++i)
    if (Contains(screens[i].geometry, cx, cy)) return i;
  size_t best = 0;
  int64_t most = 0;
  for (size_t i = 0; i < screens.size(); ++i) {
    const int64_t o = Overlap(control, screens[i].geometry);
    if (o > most) most = o, best = i;
  }
  if (most > 0) return best;
  for (size_t i = 1; i < screens.size(); ++i)
    if (Distance2(screens[i].geometry, cx, cy) < Distance2(screens[best].geometry, cx, cy)) best = i;
  return best;
}

int FullScreenBottom(const RECT& work, int titleBarHeight) { return work.bottom - titleBarHeight; }

POINT OpenBelowOrAbove(const RECT& control, int left, int height, int fullScreenBottom) {
  if (control.bottom + height > fullScreenBottom) return POINT{left, control.top - height};
  return POINT{left, control.bottom};
}

POINT ShiftIntoArea(POINT topLeft, int width, int height, const RECT& work) {
  return POINT{ShiftInto(topLeft.x, width, work.left, work.right),
               ShiftInto(topLeft.y, height, work.top, work.bottom)};
}

POINT PlaceSubmenu(const RECT& head, int width, int height, const RECT& work) {
  POINT at{head.right, head.top};
  if (at.x + width > work.right) at.x = head.left - width;
  return ShiftIntoArea(at, width, height, work);
}

}  // namespace popupplace

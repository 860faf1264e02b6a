/*
 * Implements the placement rules as arithmetic on rectangles whose right and bottom edges are
 * exclusive. ScreenIndexFor picks the screen a control belongs to. The openers then choose a side
 * with OpensBelow and FirstSide and clamp with ShiftInto. For the compositor, MenuPositioner and
 * SubmenuPositioner restate an already computed top-left as anchor, gravity and offset against the
 * control or head row.
 */
#include "ui/controls/popupplace.h"

#include <algorithm>
#include <cstdint>

namespace popupplace {

namespace {

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The area of the intersection, or 0 when the rectangles are apart or only touch: {0,0,10,10} and
// {5,5,20,20} give 5 × 5 = 25.
int64_t Overlap(const RECT& a, const RECT& b) {
  const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from a point to a rectangle (0 inside).
int64_t Distance2(const RECT& r, int x, int y) {
  // Right and bottom are exclusive, so the nearest inside column is right - 1: with left 0, right
  // 10 and x 12, dx is 12 - 9 = 3.
  const int64_t dx = x < r.left ? r.left - x : x >= r.right ? x - (r.right - 1) : 0;
  const int64_t dy = y < r.top ? r.top - y : y >= r.bottom ? y - (r.bottom - 1) : 0;
  return dx * dx + dy * dy;
}

// The start of a span of `size` inside [lo, hi) nearest to `at`; the span's
// start is `lo` when it does not fit.
int ShiftInto(int at, int size, int lo, int hi) { return std::max(lo, std::min(at, hi - size)); }

// True when a popup of `size` goes to the first of two sides of its control,
// with `roomFirst` and `roomSecond` pixels of the area beyond them: the first
// side (the opener's choice) when the popup fits there, else the second when
// it fits there, else the side with more room (the first on a tie).
bool FirstSide(int size, int64_t roomFirst, int64_t roomSecond) {
  // With size 200, 150 pixels of room on the first side and 300 on the second, the popup goes to
  // the second side; with 150 and 120 it stays on the first.
  if (size <= roomFirst) return true;
  if (size <= roomSecond) return false;
  return roomFirst >= roomSecond;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The openers' rule: below unless that passes the full-screen bottom.
bool OpensBelow(const RECT& control, int height, int fullScreenBottom) {
  // A popup whose bottom lands exactly on the limit still opens below.
  return control.bottom + height <= fullScreenBottom;
}

}  // namespace

// A prefix test, so any platform name beginning with "wayland" counts; substr of a shorter name
// yields the whole name.
bool ProgramPlacesWindows(std::string_view platformName) { return platformName.substr(0, 7) != "wayland"; }

bool PlatformSetsWindowOpacity(std::string_view platformName) { return platformName == "xcb"; }

size_t ScreenIndexFor(const RECT& control, const std::vector<Screen>& screens) {
  const int cx = control.left + (control.right - control.left) / 2;
  const int cy = control.top + (control.bottom - control.top) / 2;
  for (size_t i = 0; i < screens.size(); ++i)
    if (Contains(screens[i].geometry, cx, cy)) return i;
  // When no screen holds the centre, the largest overlap wins; the earliest screen wins a tie,
  // because the test is strict.
  size_t best = 0;
  int64_t most = 0;
  for (size_t i = 0; i < screens.size(); ++i) {
    const int64_t o = Overlap(control, screens[i].geometry);
    if (o > most) most = o, best = i;
  }
  if (most > 0) return best;
  // Nothing overlaps, so best is still 0 here; another screen replaces it only when its squared
  // distance is strictly smaller. `screens` must not be empty, because index 0 is returned as it
  // stands.
  for (size_t i = 1; i < screens.size(); ++i)
    if (Distance2(screens[i].geometry, cx, cy) < Distance2(screens[best].geometry, cx, cy)) best = i;
  return best;
}

int FullScreenBottom(const RECT& work, int titleBarHeight) { return work.bottom - titleBarHeight; }

POINT OpenBelowOrAbove(const RECT& control, int left, int height, int fullScreenBottom) {
  return POINT{left, OpensBelow(control, height, fullScreenBottom) ? control.bottom : control.top - height};
}

POINT OpenBesideControl(const RECT& control, int left, int height, int fullScreenBottom, const RECT& work) {
  if (IsEmpty(work)) return OpenBelowOrAbove(control, left, height, fullScreenBottom);
  const bool below = OpensBelow(control, height, fullScreenBottom);
  const int64_t roomBelow = int64_t{work.bottom} - control.bottom;
  const int64_t roomAbove = int64_t{control.top} - work.top;
  const bool first = below ? FirstSide(height, roomBelow, roomAbove) : FirstSide(height, roomAbove, roomBelow);
  // first tells whether the opener's side won, so the popup goes below when the two agree. With
  // control top 880, bottom 900, height 300 and limit 1000, the opener picks above; 880 pixels of
  // room fit it, so y = 580.
  return POINT{left, below == first ? control.bottom : control.top - height};
}

POINT ShiftIntoArea(POINT topLeft, int width, int height, const RECT& work) {
  return POINT{ShiftInto(topLeft.x, width, work.left, work.right),
               ShiftInto(topLeft.y, height, work.top, work.bottom)};
}

POINT PlaceSubmenu(const RECT& head, int width, int height, const RECT& work) {
  const bool right = FirstSide(width, int64_t{work.right} - head.right, int64_t{head.left} - work.left);
  return ShiftIntoArea(POINT{right ? head.right : head.left - width, head.top}, width, height, work);
}

POINT KeepTitleInArea(POINT topLeft, int width, int titleHeight, const RECT& work, int keep) {
  const int shown = std::min(keep, width);
  // x is held between work.left - (width - shown) and work.right - shown: width 800 and keep 100
  // in 0..1920 allow -700 to 1820; where the bounds cross, the upper one wins.
  return POINT{std::min(std::max(topLeft.x, work.left - (width - shown)), work.right - shown),
               ShiftInto(topLeft.y, titleHeight, work.top, work.bottom)};
}

namespace {

using waylandpopups::Positioner;

Positioner Terms(const RECT& anchor, POINT topLeft, int width, int height) {
  Positioner p;
  p.width = width;
  p.height = height;
  p.anchorRect = RECT{anchor.left - topLeft.x, anchor.top - topLeft.y, anchor.right - topLeft.x,
                      anchor.bottom - topLeft.y};
  return p;
}

}  // namespace

Positioner MenuPositioner(const RECT& control, POINT topLeft, int width, int height) {
  using namespace waylandpopups;
  const bool below = topLeft.y >= control.bottom;
  const bool above = topLeft.y + height <= control.top;
  // A corner neither under nor over the control, such as a context menu, gets a one-pixel anchor
  // at the corner itself and may flip on both axes.
  if (!below && !above) {
    Positioner p = Terms(RECT{topLeft.x, topLeft.y, topLeft.x + 1, topLeft.y + 1}, topLeft, width, height);
    p.adjustment = kFlipX | kFlipY | kSlideX | kSlideY;
    return p;
  }
  Positioner p = Terms(control, topLeft, width, height);
  p.anchor = below ? kBottomLeft : kTopLeft;
  p.gravity = below ? kBottomRight : kTopRight;
  // The offset runs from the anchored corner of the control to the popup's matching corner:
  // control {100,200,300,230} with topLeft (120,230) lies below, with offset (20,0).
  p.offset = POINT{topLeft.x - control.left, below ? topLeft.y - control.bottom : topLeft.y + height - control.top};
  p.adjustment = kFlipY | kSlideX | kSlideY;
  return p;
}

Positioner SubmenuPositioner(const RECT& head, POINT topLeft, int width, int height) {
  using namespace waylandpopups;
  // Anything not wholly left of the row counts as the right side, overlaps included.
  const bool left = topLeft.x + width <= head.left;
  Positioner p = Terms(head, topLeft, width, height);
  p.anchor = left ? kTopLeft : kTopRight;
  p.gravity = left ? kBottomLeft : kBottomRight;
  p.offset = POINT{left ? topLeft.x + width - head.left : topLeft.x - head.right, topLeft.y - head.top};
  p.adjustment = kFlipX | kSlideX | kSlideY;
  return p;
}

}  // namespace popupplace

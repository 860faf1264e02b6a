/*
 * Implements the window-free mouse rules of the keyboard picture: hit testing a point against the
 * key slots, building a band from two corner points, telling a click from a band, and collecting
 * the keys whose middle a band covers. Hit testing and band selection walk only the slots below
 * the key count, clamped to 0..KB_SLOTS.
 */
#include "core/lighting/kbpicture.h"

#include <algorithm>

namespace {

bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

int KbHitTest(const KB_KEY_SLOT* slots, int keyCount, const KbKeyPolygon& polygon, int x, int y) {
  const int n = std::clamp(keyCount, 0, KB_SLOTS);
  for (int i = 0; i < n; ++i) {
    // The polygon slot is tested only by its outline, never by its rectangle; since the first hit
    // returns, a lower slot whose rectangle overlaps it still wins.
    const bool hit = i == polygon.slot
                         ? PointInPolygon(polygon.points.data(), static_cast<int>(polygon.points.size()), x, y)
                         : InRect(slots[i].rc, x, y);
    if (hit) return i;
  }
  return -1;
}

RECT KbBandRect(POINT a, POINT c) {
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

bool KbBandIsClick(POINT anchor, POINT current, const RECT& band, const RECT& slot0) {
  return anchor == current || RectWidth(band) <= RectWidth(slot0);
}

int KbSelectInBand(const KB_KEY_SLOT* slots, int keyCount, const RECT& band, WORD (&out)[KB_SLOTS]) {
  std::fill(std::begin(out), std::end(out), WORD{0xFFFF});
  const int n = std::clamp(keyCount, 0, KB_SLOTS);
  int picked = 0;
  for (int i = 0; i < n; ++i) {
    const RECT& r = slots[i].rc;
    if (RectWidth(r) <= 0 || RectHeight(r) <= 0) continue;
    // The middle in half pixels, so that an even-sized key is not rounded
    // toward either side.
    const int mx2 = r.left + r.right, my2 = r.top + r.bottom;
    // Example: a key from left 10 to right 21 gives mx2 31, its middle at 15.5; a band from 15 to
    // 20 spans 30..40 doubled, so the key is selected.
    if (mx2 >= 2 * band.left && mx2 < 2 * band.right && my2 >= 2 * band.top && my2 < 2 * band.bottom)
      out[picked++] = static_cast<WORD>(i);
  }
  return picked;
}

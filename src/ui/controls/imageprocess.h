// Colour arithmetic of the lighting previews and the window region of a
// keyed picture.
#pragma once
#include <QImage>
#include <QRegion>
#include <optional>

#include "core/base/types.h"

// Linear blend from `from` to `to` in `steps` steps, at `step`: per channel
// trunc(from + step * ((to - from) / steps)), the increment kept in single
// precision, the low 8 bits kept. Step 0 gives `from`; steps of 0 or less
// give `from` as well (there is nothing to blend over).
COLORREF BlendColor(COLORREF from, COLORREF to, int steps, int step);

// The colour at `position` of `count` stops spread evenly over `length`
// positions. Positions at or past the end give the last stop, negative ones
// the first; a table of one stop gives that stop, an empty one black.
COLORREF GradientColorAt(const COLORREF* stops, int count, int length, int position);

// The region of every pixel that is not "transparent": a pixel is transparent
// when each of its bytes 0-7, 8-15 and 16-23 (blue, green, red as the pixel
// is stored) lies within key byte -/+ tolerance byte of the same position of
// the key (red, green, blue in a COLORREF). So the key's red byte is compared
// with the pixel's blue: callers that mean a true colour pass it with red and
// blue exchanged. Alpha is not looked at. Built from horizontal runs, one
// rectangle per opaque run of a row, united in batches of at most 2000.
// No value for a null image; an image without opaque pixels gives an empty
// region.
std::optional<QRegion> BitmapToRegion(const QImage& bitmap, COLORREF key, COLORREF tolerance);

// Swaps the red and blue bytes of a COLORREF (for BitmapToRegion keys).
constexpr COLORREF SwapRedBlue(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The window region of a keyed picture. The colour arithmetic of the
// lighting previews lives in core/lighting/colormath.h.
#pragma once
#include <QImage>
#include <QRegion>
#include <optional>

#include "base/types.h"
#include "core/lighting/colormath.h"  // BlendColor, GradientColorAt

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

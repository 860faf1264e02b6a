// The window region of a keyed picture, and the shaping of a window by it.
// The colour arithmetic of the lighting previews lives in
// core/lighting/colormath.h.
#pragma once
#include <QColor>
#include <QImage>
#include <QRegion>
#include <optional>

#include "base/types.h"
#include "core/lighting/colormath.h"  // BlendColor, GradientColorAt

class QPainter;
class QWidget;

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

// `picture` laid on a plain `ground`: its transparent pixels take that colour.
QImage LaidOn(const QImage& picture, QColor ground);

// Gives the top-level `window` the shape of `picture` (read as BitmapToRegion
// reads it) less the pixels that `key` matches within `tolerance`. The shape
// is the window's mask: on X11 it cuts the window's outline, and everywhere
// it limits where clicks land. A compositor may draw the whole window
// whatever its mask (Wayland does), so the window also gets a background with
// per-pixel alpha that stays transparent wherever its paint draws nothing,
// and its paint keeps to the shape (ClipToWindowShape): the keyed pixels never
// reach the screen. Call it before the window is first shown. Without a
// picture the window keeps its rectangle.
void ShapeWindowByKey(QWidget* window, const QImage& picture, COLORREF key, COLORREF tolerance);

// Keeps `p`, a painter on the top-level `window`, inside the window's shape;
// a window without one is painted whole.
void ClipToWindowShape(QPainter& p, const QWidget* window);

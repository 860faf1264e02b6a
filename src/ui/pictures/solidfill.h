// Solid rectangles blended straight into the rows of a premultiplied 32-bit
// image, with the same pixels as QPainter::fillRect(QRect, QColor) with the
// default source-over mode (the colour premultiplied as the raster engine
// does it, then colour + destination x (255 - alpha) / 255 per channel, in
// the engine's rounding). The keyboard picture draws every lit key of every
// preview frame as a few of them: a painter call for each costs several times
// the blend of its pixels.
#pragma once
#include <QImage>
#include <cstdint>

#include "base/types.h"

namespace solidfill {

// The rows of an image of Format_ARGB32_Premultiplied, which must outlive it.
struct Target {
  explicit Target(QImage& img)
      : bits(reinterpret_cast<uint32_t*>(img.bits())),
        stride(static_cast<int>(img.bytesPerLine() / 4)),
        width(img.width()),
        height(img.height()) {}
  uint32_t* bits;
  int stride, width, height;
};

// The premultiplied pixel a fill of `colour` at `alpha` (0 to 255) blends with.
QRgb Premultiplied(COLORREF colour, int alpha);

// Blends the pixel `colour` (premultiplied) over (x, y, w, h), clipped to the
// image; an empty rectangle or a colour of alpha 0 draws nothing.
void Fill(const Target& t, int x, int y, int w, int h, QRgb colour);

// The one-pixel outline of (x, y, w, h) as a one-pixel pen strokes it: the
// pixels x to x + w and y to y + h, each once; nothing for a negative size.
void Outline(const Target& t, int x, int y, int w, int h, QRgb colour);

}  // namespace solidfill

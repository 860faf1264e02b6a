// The tint of a device picture's lit pixels: the pixels that a lighting mask
// marks (alpha 1-255), each with the start-up picture pixel under it and the
// group (a pixel row of the mouse, an LED cell of the pad) whose colour it
// takes. The list is made once from the decoded picture and mask; a frame
// then writes only the listed pixels, so a paint reads no image.
//
// Pixels are 32-bit words 0xAARRGGBB (the rows of a Qt ARGB32 or RGB32
// image); colours are COLORREF. Frame offsets count pixels from the frame's
// first row, `stride` pixels a row. Plain functions, no globals.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "base/types.h"

struct LitPixel {
  uint32_t offset;   // in the frame, in pixels
  uint32_t picture;  // the start-up picture's pixel, 0xAARRGGBB
  uint16_t group;    // row or cell whose colour the pixel takes
  uint8_t alpha;     // weight of the effect colour, 1-255
};

// Every pixel (x, y) of the mask (width x height alpha values, row by row)
// whose alpha is not 0 and that lies inside the frame (frameW x frameH,
// `stride` pixels a row), in row order. `picture` holds width x height
// pixels. `group`(x, y) gives the pixel's group, 0 to 65535; a negative
// group leaves the pixel out. Null picture or mask: no pixels.
std::vector<LitPixel> CollectLitPixels(const uint8_t* mask, const uint32_t* picture, int width, int height,
                                       int frameW, int frameH, int stride,
                                       const std::function<int(int x, int y)>& group);

// Lays colours[group] over each listed pixel's picture pixel with the
// pixel's weight (MixColorAlpha) and writes the opaque result to the frame.
// With `shown`, the colour each group has in the frame now, the pixels of a
// group whose colour is the same are left as they are.
void TintLitPixels(uint32_t* frame, const std::vector<LitPixel>& lit, const COLORREF* colours,
                   const COLORREF* shown = nullptr);

// Writes `base` (a frame-sized image, same stride) back at every listed
// pixel: the frame without a tint.
void RestoreLitPixels(uint32_t* frame, const uint32_t* base, const std::vector<LitPixel>& lit);

// 0xAARRGGBB and COLORREF (0x00BBGGRR) of one pixel.
constexpr COLORREF ArgbToColorref(uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }
constexpr uint32_t ColorrefToRgb32(COLORREF c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

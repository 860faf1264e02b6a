#include "core/lighting/fxtint.h"

#include <algorithm>

#include "core/lighting/colormath.h"

std::vector<LitPixel> CollectLitPixels(const uint8_t* mask, const uint32_t* picture, int width, int height,
                                       int frameW, int frameH, int stride,
                                       const std::function<int(int x, int y)>& group) {
  std::vector<LitPixel> lit;
  if (!mask || !picture) return lit;
  const int w = std::min(width, frameW), h = std::min(height, frameH);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      if (mask[i] == 0) continue;
      const int g = group ? group(x, y) : 0;
      if (g < 0 || g > 0xFFFF) continue;
      lit.push_back(LitPixel{static_cast<uint32_t>(y * stride + x), picture[i], static_cast<uint16_t>(g), mask[i]});
    }
  }
  return lit;
}

void TintLitPixels(uint32_t* frame, const std::vector<LitPixel>& lit, const COLORREF* colours, const COLORREF* shown) {
  for (const LitPixel& p : lit)
    if (!shown || shown[p.group] != colours[p.group])
      frame[p.offset] = ColorrefToRgb32(MixColorAlpha(ArgbToColorref(p.picture), colours[p.group], p.alpha));
}

void RestoreLitPixels(uint32_t* frame, const uint32_t* base, const std::vector<LitPixel>& lit) {
  for (const LitPixel& p : lit) frame[p.offset] = base[p.offset];
}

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

namespace {

// MixColorAlpha's weights per alpha, made once: t = alpha / 255 and 1 - t in
// single precision, so the mix below gives the same bytes.
struct AlphaWeights {
  float effect[256];
  float picture[256];
  AlphaWeights() {
    for (int a = 0; a < 256; ++a) {
      effect[a] = static_cast<float>(a) / 255.0f;
      picture[a] = 1.0f - effect[a];
    }
  }
};
const AlphaWeights kWeights;

inline uint32_t MixChannel(uint32_t picture, uint32_t effect, float keep, float take) {
  return static_cast<uint32_t>(static_cast<int>(static_cast<float>(picture) * keep + static_cast<float>(effect) * take)) &
         0xFF;
}

}  // namespace

// The preview's inner loop (a frame of every lit pixel, many times a
// second): MixColorAlpha worked out on the 0xAARRGGBB pixel in place, the
// weights from a table, full weight a plain store of the effect colour.
void TintLitPixels(uint32_t* frame, const std::vector<LitPixel>& lit, const COLORREF* colours, const COLORREF* shown) {
  for (const LitPixel& p : lit) {
    const COLORREF c = colours[p.group];
    if (shown && shown[p.group] == c) continue;
    if (p.alpha == 255) {
      frame[p.offset] = ColorrefToRgb32(c);
      continue;
    }
    const float keep = kWeights.picture[p.alpha], take = kWeights.effect[p.alpha];
    const uint32_t r = MixChannel((p.picture >> 16) & 0xFF, GetRValue(c), keep, take);
    const uint32_t g = MixChannel((p.picture >> 8) & 0xFF, GetGValue(c), keep, take);
    const uint32_t b = MixChannel(p.picture & 0xFF, GetBValue(c), keep, take);
    frame[p.offset] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

void RestoreLitPixels(uint32_t* frame, const uint32_t* base, const std::vector<LitPixel>& lit) {
  for (const LitPixel& p : lit) frame[p.offset] = base[p.offset];
}

#include "ui/pictures/solidfill.h"

#include <QRgba64>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace solidfill {

namespace {

// x x a / 255 for the four channels of x, rounded as the raster engine does.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ffu) * a;
  t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
  t &= 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
  x &= 0xff00ff00u;
  return x | t;
}

// The part of (x, y, w, h) inside the image; false when nothing is.
bool Clip(const Target& t, int& x, int& y, int& w, int& h) {
  if (w <= 0 || h <= 0) return false;
  const int x1 = std::min(x + w, t.width), y1 = std::min(y + h, t.height);
  x = std::max(x, 0), y = std::max(y, 0);
  w = x1 - x, h = y1 - y;
  return w > 0 && h > 0;
}

}  // namespace

QRgb Premultiplied(COLORREF colour, int alpha) {
  return QRgba64::fromRgba(GetRValue(colour), GetGValue(colour), GetBValue(colour), static_cast<uint8_t>(alpha))
      .premultiplied()
      .toArgb32();
}

void Fill(const Target& t, int x, int y, int w, int h, QRgb colour) {
  const uint32_t alpha = qAlpha(colour);
  if (alpha == 0 || !Clip(t, x, y, w, h)) return;
  uint32_t* row = t.bits + static_cast<ptrdiff_t>(y) * t.stride + x;
  if (alpha == 255) {
    for (int r = 0; r < h; ++r, row += t.stride) std::fill(row, row + w, colour);
    return;
  }
  const uint32_t rest = 255 - alpha;
  if (w == 1) {  // a side of an outline
    for (int r = 0; r < h; ++r, row += t.stride) *row = colour + ByteMul(*row, rest);
    return;
  }
#if defined(__SSE2__)
  // Four pixels at a time: 16-bit products per channel, the same rounding.
  // A channel's sum stays below 256: the colour's is at most its alpha, the
  // product at most 255 - alpha.
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(static_cast<short>(rest));
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i add = _mm_set1_epi32(static_cast<int>(colour));
  for (int r = 0; r < h; ++r, row += t.stride) {
    int i = 0;
    for (; i + 4 <= w; i += 4) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), factor);
      __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), factor);
      lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
      hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(_mm_packus_epi16(lo, hi), add));
    }
    for (; i < w; ++i) row[i] = colour + ByteMul(row[i], rest);
  }
#else
  for (int r = 0; r < h; ++r, row += t.stride)
    for (int i = 0; i < w; ++i) row[i] = colour + ByteMul(row[i], rest);
#endif
}

void Outline(const Target& t, int x, int y, int w, int h, QRgb colour) {
  if (w < 0 || h < 0) return;
  Fill(t, x, y, w + 1, 1, colour);
  if (h == 0) return;
  Fill(t, x, y + h, w + 1, 1, colour);
  if (h > 1) {
    Fill(t, x, y + 1, 1, h - 1, colour);
    if (w > 0) Fill(t, x + w, y + 1, 1, h - 1, colour);
  }
}

}  // namespace solidfill

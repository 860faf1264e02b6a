#include "ui/pictures/solidfill.h"

#include <QColor>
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

// colour + ByteMul(d, rest) for the n pixels from d; four at a time where
// SSE2 is there (16-bit products per channel, the same rounding).
void BlendRow(uint32_t* d, int n, uint32_t colour, uint32_t rest) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(static_cast<short>(rest));
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i add = _mm_set1_epi32(static_cast<int>(colour));
  for (; i + 4 <= n; i += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), factor);
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), factor);
    lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
    // Channel sums stay below 256 (a premultiplied channel is at most its alpha).
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi8(_mm_packus_epi16(lo, hi), add));
  }
#endif
  for (; i < n; ++i) d[i] = colour + ByteMul(d[i], rest);
}

}  // namespace

QRgb Premultiplied(COLORREF colour, int alpha) {
  const QColor c(GetRValue(colour), GetGValue(colour), GetBValue(colour), alpha & 0xFF);
  return c.rgba64().premultiplied().toArgb32();
}

void Fill(const Target& t, int x, int y, int w, int h, QRgb colour) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, t.width), y1 = std::min(y + h, t.height);
  if (w <= 0 || h <= 0 || x0 >= x1 || y0 >= y1) return;
  const uint32_t alpha = qAlpha(colour);
  if (alpha == 0) return;
  const int n = x1 - x0;
  for (int row = y0; row < y1; ++row) {
    uint32_t* d = t.bits + static_cast<ptrdiff_t>(row) * t.stride + x0;
    if (alpha == 255) {
      std::fill(d, d + n, colour);
      continue;
    }
    BlendRow(d, n, colour, 255 - alpha);
  }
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

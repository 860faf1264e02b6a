#include "core/lighting/colormath.h"

#include <cmath>
#include <cstdint>

namespace {

// The blends' one rounding rule: a ratio (a blend's increment, a gradient's
// segment) is rounded to single precision; every product and sum made with
// it afterwards is exact. A long double holds a * f + c whole for the
// 32-bit integers and single-precision ratios used here.
float SingleRatio(int num, int den) { return static_cast<float>(num) / static_cast<float>(den); }
long double ExactMulAdd(int64_t a, float f, int64_t c) {
  return static_cast<long double>(a) * static_cast<long double>(f) + static_cast<long double>(c);
}

// Truncation toward zero, then the low 8 bits. Far out-of-range steps are
// the caller's error; keep the conversion defined.
int LowByteOf(long double v) {
  if (!std::isfinite(static_cast<double>(v))) return 0;
  if (v > 9.0e18L) v = 9.0e18L;
  if (v < -9.0e18L) v = -9.0e18L;
  const int64_t t = static_cast<int64_t>(v);
  return static_cast<int>(static_cast<uint64_t>(t) & 0xFF);
}

int ChannelAt(uint32_t from, uint32_t to, int steps, int step) {
  const float inc = SingleRatio(static_cast<int>(to) - static_cast<int>(from), steps);
  return LowByteOf(ExactMulAdd(step, inc, from));
}

// Each channel times num / den in integer arithmetic (64-bit, so no level
// overflows), the low 8 bits kept.
COLORREF Scale(COLORREF c, int num, int den) {
  auto ch = [&](uint32_t v) { return static_cast<uint32_t>((static_cast<int64_t>(v) * num / den) & 0xFF); };
  return ch(GetRValue(c)) | (ch(GetGValue(c)) << 8) | (ch(GetBValue(c)) << 16);
}

}  // namespace

COLORREF BlendColor(COLORREF from, COLORREF to, int steps, int step) {
  if (steps <= 0) return from & 0xFFFFFF;
  int r = ChannelAt(GetRValue(from), GetRValue(to), steps, step);
  int g = ChannelAt(GetGValue(from), GetGValue(to), steps, step);
  int b = ChannelAt(GetBValue(from), GetBValue(to), steps, step);
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

COLORREF GradientColorAt(const COLORREF* stops, int count, int length, int position) {
  if (!stops || count <= 0) return 0;
  if (count == 1) return stops[0];
  if (position >= length) return stops[count - 1];
  if (position < 0) return stops[0];
  const float segment = SingleRatio(length, count - 1);
  // k: the last stop at or before the position, k * segment <= position,
  // found exactly (the quotient alone may round up to the next stop).
  int64_t k = static_cast<int64_t>(static_cast<long double>(position) / segment);
  while (k > 0 && ExactMulAdd(k, segment, 0) > position) --k;
  while (ExactMulAdd(k + 1, segment, 0) <= position) ++k;
  if (k >= count - 1) return stops[count - 1];
  const int offset = static_cast<int>(ExactMulAdd(-k, segment, position));
  return BlendColor(stops[k], stops[k + 1], static_cast<int>(segment), offset);
}

COLORREF ScaleColor10(COLORREF colour, int level) { return Scale(colour, level, 10); }

COLORREF ScaleColor255(COLORREF colour, int value) { return Scale(colour, value, 255); }

COLORREF MixColorAlpha(COLORREF picture, COLORREF effect, int alpha) {
  return MixColor(picture, effect, static_cast<float>(alpha) / 255.0f);
}

COLORREF MixColor(COLORREF picture, COLORREF effect, float t) {
  auto ch = [&](uint32_t p, uint32_t e) {
    return static_cast<uint32_t>(static_cast<int>(static_cast<float>(p) * (1.0f - t) + static_cast<float>(e) * t)) &
           0xFF;
  };
  return ch(GetRValue(picture), GetRValue(effect)) | (ch(GetGValue(picture), GetGValue(effect)) << 8) |
         (ch(GetBValue(picture), GetBValue(effect)) << 16);
}

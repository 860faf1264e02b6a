#include "ui/controls/imageprocess.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

int ChannelAt(uint32_t from, uint32_t to, int steps, int step) {
  float inc = (static_cast<float>(to) - static_cast<float>(from)) / static_cast<float>(steps);
  long double v = static_cast<long double>(step) * inc + static_cast<long double>(from);
  // Truncation toward zero, then the low 8 bits. Far out-of-range steps are
  // the caller's error; keep the conversion defined.
  if (!std::isfinite(static_cast<double>(v))) return 0;
  if (v > 9.0e18L) v = 9.0e18L;
  if (v < -9.0e18L) v = -9.0e18L;
  int64_t t = static_cast<int64_t>(v);
  return static_cast<int>(static_cast<uint64_t>(t) & 0xFF);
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
  float segment = static_cast<float>(length) / static_cast<float>(count - 1);
  int k = static_cast<int>(static_cast<float>(position) / segment);
  if (k >= count - 1) return stops[count - 1];
  if (k < 0) return stops[0];
  int offset = static_cast<int>(static_cast<float>(position) - static_cast<float>(k) * segment);
  return BlendColor(stops[k], stops[k + 1], static_cast<int>(segment), offset);
}

std::optional<QRegion> BitmapToRegion(const QImage& bitmap, COLORREF key, COLORREF tolerance) {
  if (bitmap.isNull()) return std::nullopt;
  // The pixels as 32-bit words, byte 0 blue, byte 1 green, byte 2 red.
  const QImage img = bitmap.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();

  int lo[3], hi[3];
  for (int i = 0; i < 3; ++i) {
    int k = static_cast<int>((key >> (8 * i)) & 0xFF);
    int t = static_cast<int>((tolerance >> (8 * i)) & 0xFF);
    lo[i] = k - t;
    hi[i] = std::min(255, k + t);
  }
  auto transparent = [&](uint32_t px) {
    for (int i = 0; i < 3; ++i) {
      int b = static_cast<int>((px >> (8 * i)) & 0xFF);
      if (b < lo[i] || b > hi[i]) return false;
    }
    return true;
  };

  constexpr size_t kBatch = 2000;
  QRegion result;
  std::vector<QRect> rects;
  rects.reserve(100);
  auto flush = [&]() {
    if (rects.empty()) return;
    QRegion part;
    part.setRects(rects.data(), static_cast<int>(rects.size()));
    result = result.united(part);
    rects.clear();
  };

  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    int x = 0;
    while (x < w) {
      int x0 = x;
      while (x < w && !transparent(row[x])) ++x;
      if (x > x0) {
        rects.emplace_back(x0, y, x - x0, 1);
        if (rects.size() >= kBatch) flush();
      }
      ++x;  // past the transparent pixel
    }
  }
  flush();
  return result;
}

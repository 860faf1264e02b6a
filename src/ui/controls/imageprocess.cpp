/*
 * Turns a keyed picture into a window region by scanning each row for runs of non-key pixels, then
 * uses that region as a window mask and paint clip. LaidOn flattens a picture onto a solid colour.
 */
#include "ui/controls/imageprocess.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

std::optional<QRegion> BitmapToRegion(const QImage& bitmap, COLORREF key, COLORREF tolerance) {
  if (bitmap.isNull()) return std::nullopt;
  // The pixels as 32-bit words, byte 0 blue, byte 1 green, byte 2 red.
  const QImage img = bitmap.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();

  // For example, key byte 10 with tolerance 20 accepts bytes 0..30 (lo is -10, which no byte
  // reaches), and key 250 with tolerance 20 accepts 230..255 once hi is capped.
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
  // Batching keeps each setRects call and union bounded, instead of uniting one rectangle at a
  // time.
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
    // Each pass collects one opaque run and then steps over the transparent pixel that ended it.
    // At the end of a row, x may reach w + 1, which also ends the loop.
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

QImage LaidOn(const QImage& picture, QColor ground) {
  QImage flat(picture.size(), QImage::Format_ARGB32);
  flat.fill(ground);
  QPainter p(&flat);
  // drawImage blends by default, so transparent pixels show the ground and semi-transparent ones
  // mix with it.
  p.drawImage(0, 0, picture);
  p.end();
  return flat;
}

void ShapeWindowByKey(QWidget* window, const QImage& picture, COLORREF key, COLORREF tolerance) {
  if (!window) return;
  const std::optional<QRegion> shape = BitmapToRegion(picture, key, tolerance);
  if (!shape) return;
  window->setAttribute(Qt::WA_TranslucentBackground);
  window->setMask(*shape);
}

void ClipToWindowShape(QPainter& p, const QWidget* window) {
  if (window && !window->mask().isEmpty()) p.setClipRegion(window->mask(), Qt::IntersectClip);
}

// A fill blended straight into an image's rows gives the pixels of the
// painter's fill, for every alpha, over destinations of every channel value,
// clipped at the image's edges. (The outlines of the keyboard picture's keys
// are checked on its golden images.)
#include "ui/pictures/solidfill.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <string>

namespace {

// 37 x 9 opaque pixels whose channels run through all values (the odd width
// leaves rows that are not a whole number of four-pixel groups).
QImage Destination() {
  QImage img(37, 9, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int v = (y * img.width() + x) * 255 / (img.width() * img.height() - 1);
      img.setPixel(x, y, qRgb(v, 255 - v, (v * 7) % 256));
    }
  return img;
}

// "" when equal, else the first differing pixel.
std::string Diff(const QImage& got, const QImage& want) {
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      if (got.pixel(x, y) != want.pixel(x, y))
        return "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

const COLORREF kColours[] = {RGB(255, 0, 0), RGB(1, 128, 254), RGB(200, 200, 200), RGB(13, 77, 250)};

TEST(SolidFill, AFillGivesThePaintersPixelsForEveryAlphaAndClipsAtTheEdges) {
  const QRect rects[] = {{3, 2, 30, 5}, {-4, -3, 12, 8}, {30, 6, 20, 10}, {0, 0, 37, 9},
                         {10, -1, 1, 12}, {5, 5, 0, 3}, {40, 1, 3, 3}};
  for (COLORREF c : kColours)
    for (int alpha = 0; alpha < 256; ++alpha)
      for (const QRect& r : rects) {
        QImage want = Destination(), got = want;
        {
          QPainter p(&want);
          p.fillRect(r, QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha));
        }
        solidfill::Fill(solidfill::Target(got), r.x(), r.y(), r.width(), r.height(),
                        solidfill::Premultiplied(c, alpha));
        ASSERT_EQ(Diff(got, want), "") << "colour " << c << ", alpha " << alpha << ", rect " << r.x() << ","
                                       << r.y() << " " << r.width() << "x" << r.height();
      }
}

}  // namespace

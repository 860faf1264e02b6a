// The region of a keyed picture.
#include "ui/controls/imageprocess.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage Keyed(int w, int h, QRgb key) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(key);
  return img;
}

TEST(BitmapToRegion, KeyedImageGivesItsOpaqueRuns) {
  const QRgb key = qRgb(255, 0, 255);  // red = blue: the byte order does not matter
  QImage img = Keyed(8, 3, key);
  // Row 0: opaque at 1-2 and 5-7 (reaching the right edge).
  for (int x : {1, 2, 5, 6, 7}) img.setPixel(x, 0, qRgb(20, 20, 20));
  // Row 1: all opaque. Row 2: all key.
  for (int x = 0; x < 8; ++x) img.setPixel(x, 1, qRgb(200, 10, 10));
  auto rgn = BitmapToRegion(img, RGB(255, 0, 255), 0);
  ASSERT_TRUE(rgn.has_value());
  QRegion expected;
  expected += QRect(1, 0, 2, 1);
  expected += QRect(5, 0, 3, 1);
  expected += QRect(0, 1, 8, 1);
  EXPECT_EQ(expected, *rgn);
}

TEST(BitmapToRegion, KeyRedIsComparedWithPixelBlue) {
  QImage img = Keyed(4, 1, qRgb(255, 0, 0));  // pure red pixels
  img.setPixel(3, 0, qRgb(0, 0, 255));         // one pure blue pixel
  // A true red key leaves the red pixels opaque and makes the blue one
  // transparent; exchanged red and blue key the red ones.
  EXPECT_EQ(QRegion(0, 0, 3, 1), *BitmapToRegion(img, RGB(255, 0, 0), 0));
  EXPECT_EQ(QRegion(3, 0, 1, 1), *BitmapToRegion(img, SwapRedBlue(RGB(255, 0, 0)), 0));
}

TEST(BitmapToRegion, Tolerance) {
  QImage img(4, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgb(0x10, 0x10, 0x10));
  img.setPixel(1, 0, qRgb(0x00, 0x00, 0x00));  // below the key by more than it holds
  img.setPixel(2, 0, qRgb(0x30, 0x30, 0x30));  // key + tolerance: transparent
  img.setPixel(3, 0, qRgb(0x31, 0x30, 0x30));  // one over in one channel: opaque
  EXPECT_EQ(QRegion(3, 0, 1, 1), *BitmapToRegion(img, 0x101010, 0x202020));
  // Tolerance 0 keeps exactly the key colour transparent.
  EXPECT_EQ(QRegion(1, 0, 3, 1), *BitmapToRegion(img, 0x101010, 0));
}

TEST(BitmapToRegion, AllTransparentIsEmptyNullImageIsNone) {
  auto rgn = BitmapToRegion(Keyed(5, 5, qRgb(1, 2, 3)), RGB(3, 2, 1), 0);
  ASSERT_TRUE(rgn.has_value());
  EXPECT_TRUE(rgn->isEmpty());
  EXPECT_FALSE(BitmapToRegion(QImage(), 0, 0).has_value());
}

TEST(BitmapToRegion, ManyRunsAreBatched) {
  // A checkerboard of 120 x 60: 60 runs a row, 3600 in all (more than one batch).
  QImage img = Keyed(120, 60, qRgb(0, 0, 0));
  QRegion expected;
  for (int y = 0; y < 60; ++y)
    for (int x = (y & 1); x < 120; x += 2) {
      img.setPixel(x, y, qRgb(255, 255, 255));
      expected += QRect(x, y, 1, 1);
    }
  auto rgn = BitmapToRegion(img, 0, 0);
  ASSERT_TRUE(rgn.has_value());
  EXPECT_EQ(expected, *rgn);
  EXPECT_EQ(3600, rgn->rectCount());
}

}  // namespace

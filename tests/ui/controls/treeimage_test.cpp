// The picture list: which picture each row shows, outlines and placement.
#include <QTest>
#include <gtest/gtest.h>

#include "ctltest.h"
#include "ui/support/mousemove.h"
#include "ui/controls/treectrlimageex.h"
#include "ui/support/windowwait.h"

namespace {

// Builds an opaque picture of one colour: the OR sets full alpha, so a colour given as 0xRRGGBB,
// such as kPic 0x804000, is stored as 0xFF804000.
QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(0xFF000000 | c);
  return img;
}

// kBack matches the black background fill set in SetUp; At masks off alpha, so pixels are compared
// against these 24-bit values.
constexpr QRgb kPic = 0x804000, kPic2 = 0x00A0FF, kBack = 0x000000;

class ImageTree : public testsupport::FreshGlobalsTest {
 protected:
  // Every row is 62 pixels high in a 300 by 200 list with no border. The hover fill is green (0,
  // 200, 0) and the selected fill red (200, 0, 0); these later show up as outline colours. r0 has
  // a second picture and r1 has none.
  void SetUp() override {
    owner.show();
    ASSERT_TRUE(testsupport::WaitExposed(&owner));
    CreateTreeCtrlEx(&owner, RECT{0, 0, 300, 200}, nullptr, RECT{}, nullptr, nullptr, &tree, 300, nullptr);
    tree.SetItemHeight(62);
    tree.m_clrBorder = 0;
    tree.m_bHoverHighlight = 1;
    const QColor bk(0, 0, 0), hover(0, 200, 0), sel(200, 0, 0);
    tree.SetFillColors(&bk, &hover, &sel);
    pic = Solid(100, 40, kPic);
    pic2 = Solid(100, 40, kPic2);
    r0 = tree.InsertItem(TVI_ROOT, FALSE, FALSE, &pic, &pic2, FALSE, u"", 1, 0, 0);
    r1 = tree.InsertItem(TVI_ROOT, FALSE, FALSE, &pic, nullptr, FALSE, u"", 2, 0, 0);
  }
  // Grabs the viewport afresh on each call, so every read sees a new paint, and drops the alpha
  // byte.
  QRgb At(int x, int y) { return Grab(tree.viewport()).pixel(x, y) & 0xFFFFFF; }

  CQtMsgFixture qt;
  COwner owner;
  CTreeCtrlImageEx tree;
  QImage pic, pic2;
  HTREEITEM r0{}, r1{};
};

TEST_F(ImageTree, SelectedRowShowsItsSecondPicture) {
  // Centred: (300 - 100) / 2 = 100; vertically (62 - 40) / 2 = 11.
  EXPECT_EQ(kPic, At(150, 31));
  // x 99 is one pixel left of the centred picture's left edge at 100, so the background shows
  // there.
  EXPECT_EQ(kBack, At(99, 31));
  tree.SelectItem(r0);
  EXPECT_EQ(kPic2, At(150, 31));
  // 0xC80000 is the selected fill (200, 0, 0) from SetUp, read at (1, 1) where the row's outline
  // lies.
  EXPECT_EQ(0xC80000u, At(1, 1));  // selected outline at (1, top + 1)
  // A selected row without second picture keeps its picture.
  tree.SelectItem(r1);
  EXPECT_EQ(kPic, At(150, 62 + 31));
  EXPECT_EQ(kPic, At(150, 31));
}

TEST_F(ImageTree, SelectByDataScrollsTheRowIntoView) {
  // Rows of 62 pixels in a list 200 high: the seventh row lies out of sight.
  for (DWORD data = 3; data <= 7; ++data) tree.InsertItem(TVI_ROOT, FALSE, FALSE, &pic, nullptr, FALSE, u"", data, 0, 0);
  // 200 / 62 gives three whole rows in sight; with seven rows, the seventh row's top is 6 * 62 =
  // 372, below the list.
  ASSERT_EQ(r0, tree.GetFirstVisibleItem());
  TREE_ITEM_INFO* info = tree.SelectByData(7);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(info->hItem, tree.GetSelectedItem());
  RECT rc{};
  ASSERT_TRUE(tree.GetItemRect(info->hItem, &rc, FALSE));
  EXPECT_GE(rc.top, 0);
  EXPECT_LE(rc.bottom, tree.viewport()->height());
  // Back to the first row: the list scrolls up again.
  tree.SelectByData(1);
  EXPECT_EQ(r0, tree.GetFirstVisibleItem());
}

TEST_F(ImageTree, HoverSwapsPictureAndOutlineUntilLeave) {
  MouseMoveTo(tree.viewport(), QPoint(150, 31));
  EXPECT_EQ(kPic2, At(150, 31));
  // 0x00C800 is the hover fill (0, 200, 0), drawn as the hovered row's outline.
  EXPECT_EQ(0x00C800u, At(1, 1));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(tree.viewport(), &leave);
  EXPECT_EQ(kPic, At(150, 31));
  EXPECT_EQ(kBack, At(1, 1));
}

TEST_F(ImageTree, BlackOutlinesAreLeftOut) {
  // Despite its name the colour is opaque black; with black hover and selected fills, no outline
  // is drawn, and the white back image stays visible at (1, 1).
  const QColor clearRed(0, 0, 0, 255);
  tree.SetFillColors(nullptr, &clearRed, &clearRed);
  QImage white = Solid(300, 200, 0xFFFFFF);
  QRect all(0, 0, 300, 200);
  tree.SetBackImage(&white, &all);
  tree.SelectItem(r0);
  EXPECT_EQ(0xFFFFFFu, At(1, 1));
}

TEST_F(ImageTree, AlignmentAndWidePictures) {
  // With m_nImageAlign set to 1 the picture starts at x 10, as the pair of reads below shows,
  // instead of being centred.
  tree.m_nImageAlign = 1;
  tree.update();
  EXPECT_EQ(kPic, At(10, 31));
  EXPECT_EQ(kBack, At(9, 31));
  tree.m_nImageAlign = 0;
  QImage wide = Solid(400, 40, kPic);
  // The picture argument in fourth place replaces the first picture; the null arguments leave the
  // text, data and second picture unchanged.
  tree.SetItemInfo(r1, nullptr, nullptr, nullptr, &wide, nullptr);
  // 400 is wider than the 300-pixel row, so the picture is drawn from x 0 rather than centred at a
  // negative x.
  EXPECT_EQ(kPic, At(0, 62 + 31));  // wider than the row: from its left edge
}

TEST_F(ImageTree, SetItemInfoWithOnlySecondPictureKeepsTheFirst) {
  QImage other = Solid(100, 40, 0x123456);
  // Only the last argument, the second picture, is given; r0 keeps its first picture until it is
  // selected.
  tree.SetItemInfo(r0, nullptr, nullptr, nullptr, nullptr, &other);
  EXPECT_EQ(kPic, At(150, 31));
  tree.SelectItem(r0);
  EXPECT_EQ(0x123456u, At(150, 31));
  DWORD d = 77;
  tree.SetItemInfo(r0, u"Renamed", &d, nullptr, nullptr, nullptr);
  EXPECT_EQ(77u, tree.GetItemInfo(r0)->dwData);
  EXPECT_EQ(u"Renamed", tree.GetItemText(r0));
}

TEST_F(ImageTree, TextWrapsInsideItsRectangle) {
  // Normal and selected text are both white on a black background, so any white pixel in columns
  // 160 to 249 belongs to the text.
  tree.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255));
  tree.SetItemText(r1, u"Many words that wrap onto more lines");
  QImage img = Grab(tree.viewport());
  auto whiteIn = [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 160; x < 250; ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) return true;
    return false;
  };
  // Row 1 starts at 62; the text rectangle from 62 + 28, starting at its top.
  EXPECT_TRUE(whiteIn(62 + 28, 62 + 40));
  EXPECT_TRUE(whiteIn(62 + 45, 62 + 62));  // a further line
  EXPECT_FALSE(whiteIn(62, 62 + 27));
}

TEST_F(ImageTree, SelectByDataDoesNotExpand) {
  HTREEITEM f = tree.InsertItem(TVI_ROOT, FALSE, TRUE, nullptr, nullptr, FALSE, u"f", 5, 0, 0);
  HTREEITEM c = tree.InsertItem(f, FALSE, FALSE, &pic, nullptr, FALSE, u"c", 6, 0, 0);
  // Unlike the model's default, the picture list's SelectByData leaves the folder collapsed.
  TREE_ITEM_INFO* r = tree.SelectByData(6);
  ASSERT_TRUE(r);
  EXPECT_EQ(c, r->hItem);
  EXPECT_EQ(0, tree.GetItemInfo(f)->bExpanded);
}

}  // namespace

// Skin files, the button and slider factories, and the image compositions.
#include "ui/controls/skin.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "ctltest.h"
#include "ui/support/mousemove.h"
#include "ui/controls/pngbtn.h"
#include "ui/controls/pngslider.h"
#include "ui/controls/uidraw.h"

namespace {

class SkinFactory : public testsupport::FreshGlobalsTest {
 protected:
  void SetUp() override { owner.show(); }
  CQtMsgFixture qt;
  CTestSkin skin;
  COwner owner;
};

// The position rect gives only the corner: its right and bottom (500, 500) are ignored and the
// size comes from the 60 x 24 normal picture. Normal and hover pictures share one size, so no
// message box is raised. In this call the caption "OK" also becomes the tooltip.
TEST_F(SkinFactory, ButtonTakesTheSizeOfItsImagesAtThePositionsCorner) {
  skin.Write("ok_nr.png", 60, 24, 0xFF202020);
  skin.Write("ok_ov.png", 60, 24, 0xFF404040);
  CPngBtn btn;
  CreateSkinButton(&owner, nullptr, nullptr, "ok_nr.png", "ok_ov.png", "ok_ov.png", nullptr, &btn,
                   RECT{30, 40, 500, 500}, FALSE, TRUE, u"OK");
  EXPECT_EQ(QRect(30, 40, 60, 24), btn.geometry());
  EXPECT_EQ(&owner, btn.parentWidget());
  EXPECT_TRUE(btn.HasNormalImage());
  EXPECT_EQ(u"OK", btn.GetText());
  EXPECT_EQ(QStringLiteral("OK"), btn.toolTip());
  EXPECT_TRUE(qt.m_boxes.Texts().empty());
  // A source rectangle gives the size.
  CPngBtn part;
  // With a source rectangle the size is its 20 x 10, placed at the position's corner 5, 6; the
  // position's 7, 8 play no part.
  RECT src{0, 0, 20, 10};
  CreateSkinButton(&owner, nullptr, nullptr, "ok_nr.png", "ok_ov.png", "ok_ov.png", &src, &part, RECT{5, 6, 7, 8},
                   FALSE, FALSE, nullptr);
  EXPECT_EQ(QRect(5, 6, 20, 10), part.geometry());
  EXPECT_TRUE(part.toolTip().isEmpty());
}

// Skin lookup ignores case: "check_nr.png" finds the file written as "Check_nr.png", and
// "Check_dn.png" finds "CHECK_DN.PNG".
TEST_F(SkinFactory, FileNamesIgnoreCase) {
  skin.Write("Check_nr.png", 11, 11, 0xFF101010);
  skin.Write("CHECK_DN.PNG", 11, 11, 0xFF909090);
  CPngBtn btn;
  CreateSkinButton(&owner, nullptr, nullptr, "check_nr.png", "check_nr.png", "Check_dn.png", nullptr, &btn,
                   RECT{1, 2, 3, 4}, TRUE, FALSE, nullptr);
  EXPECT_TRUE(btn.HasNormalImage());
  // Sub-folders too.
  skin.Write("Mouse/Bar.png", 5, 5, 0xFF000000);
  // A backslash path in lower case finds a file written under "Mouse/" with a forward slash.
  EXPECT_FALSE(LoadSkinImage("mouse\\bar.png").isNull());
}

TEST_F(SkinFactory, UnreadableOrMismatchedImages) {
  skin.Write("a_nr.png", 30, 20, 0xFF111111);
  skin.Write("a_ov.png", 30, 20, 0xFF222222);
  skin.Write("big_ov.png", 31, 20, 0xFF333333);
  // Each case names three state pictures and says whether a size message is expected and whether
  // the button ends up parented to the owner.
  struct Case {
    const char *nr, *ov, *dn;
    bool message, created;
  } cases[] = {
      {"none1.png", "none2.png", "none3.png", false, false},  // all widths 0: equal, no message
      {"a_nr.png", "a_ov.png", "missing.png", true, false},
      {"a_nr.png", "big_ov.png", "a_ov.png", true, true},  // different sizes still make the button
  };
  for (const Case& c : cases) {
    // The down-picture names differ between the cases, so they label each case's failures.
    SCOPED_TRACE(c.dn);
    // Cleared each round so the count below belongs to this case alone.
    qt.m_boxes.Clear();
    CPngBtn btn;
    CreateSkinButton(&owner, nullptr, nullptr, c.nr, c.ov, c.dn, nullptr, &btn, RECT{0, 0, 1, 1}, FALSE, FALSE,
                     nullptr);
    EXPECT_EQ(c.created, btn.parentWidget() == &owner);
    auto boxes = qt.m_boxes.Entries();
    ASSERT_EQ(c.message ? 1u : 0u, boxes.size());
    if (c.message) {
      // The message names the normal picture even when another picture is the one that is missing
      // or of another width, and its caption is empty.
      EXPECT_EQ(std::string("The size of ") + c.nr + " is not equal", boxes[0].text);
      EXPECT_EQ("", boxes[0].caption);
    }
  }
  // A null name creates nothing and says nothing.
  qt.m_boxes.Clear();
  CPngBtn none;
  // A null normal name makes the factory do nothing at all: no parent, no message.
  CreateSkinButton(&owner, nullptr, nullptr, nullptr, "a_ov.png", "a_ov.png", nullptr, &none, RECT{}, FALSE, FALSE,
                   nullptr);
  EXPECT_EQ(nullptr, none.parentWidget());
  EXPECT_TRUE(qt.m_boxes.Texts().empty());
}

// The black-and-green background has its edge at x = 50, so one pixel on either side of it shows
// whether the button's layer was cut at the right offset.
TEST_F(SkinFactory, BackgroundLayerIsTheParentsPictureBehindTheButton) {
  QImage bg(200, 100, QImage::Format_ARGB32);
  bg.fill(0xFF000000);
  for (int y = 0; y < 100; ++y)
    for (int x = 50; x < 200; ++x) bg.setPixel(x, y, 0xFF00FF00);
  QImage clear(20, 10, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  skin.WriteImage("t_nr.png", clear);
  CPngBtn btn;
  // The origin matches the button's corner, so button pixel (x, y) shows background pixel (45 + x,
  // 30 + y): pixel 4 reads x = 49 (black) and pixel 5 reads x = 50 (green). The position rect's
  // zero right and bottom do not matter, since the picture gives the size.
  POINT org{45, 30};
  CreateSkinButton(&owner, &bg, &org, "t_nr.png", "t_nr.png", "t_nr.png", nullptr, &btn, RECT{45, 30, 0, 0}, FALSE,
                   FALSE, nullptr);
  // The transparent state picture shows the layer: black left of x = 50, green from there.
  EXPECT_EQ(0x000000u, PixelAt(&btn, 4, 5));
  EXPECT_EQ(0x00FF00u, PixelAt(&btn, 5, 5));
}

TEST_F(SkinFactory, StrFactoryMakesNothingWithoutAllImages) {
  skin.Write("c_nr.png", 10, 10, 0xFF111111);
  CPngBtn btn;
  // The hover file is missing, so this factory creates nothing and, unlike CreateSkinButton, shows
  // no size message.
  CreateSkinButtonStr(&owner, nullptr, "c_nr.png", "c_ov.png", "c_nr.png", &btn, 3, 4, 0, 0, FALSE, TRUE, FALSE,
                      nullptr);
  EXPECT_EQ(nullptr, btn.parentWidget());
  EXPECT_TRUE(qt.m_boxes.Texts().empty());  // no size message either
  skin.Write("c_ov.png", 10, 10, 0xFF222222);
  // Same button after the missing file is written: the geometry is the 3, 4 corner with the
  // picture's 10 x 10 size, and the first flag, now TRUE, sets toggle mode.
  CreateSkinButtonStr(&owner, nullptr, "c_nr.png", "c_ov.png", "c_nr.png", &btn, 3, 4, 0, 0, TRUE, TRUE, FALSE,
                      u"x");
  EXPECT_EQ(QRect(3, 4, 10, 10), btn.geometry());
  EXPECT_TRUE(btn.GetToggle());
}

TEST_F(SkinFactory, ImageButtonsKeepThePositionRect) {
  QImage bg(300, 200, QImage::Format_ARGB32);
  bg.fill(0xFF123456);
  CPngBtn btn;
  // Image buttons take the whole position rect as geometry (20..120 by 30..50 gives 100 x 20), and
  // their pictures are cut from the given images.
  CreateImageButtonEx(&owner, &bg, &bg, &bg, &btn, RECT{20, 30, 120, 50}, FALSE, FALSE, FALSE, u"link");
  EXPECT_EQ(QRect(20, 30, 100, 20), btn.geometry());
  EXPECT_EQ(0x123456u, PixelAt(&btn, 50, 10));
  CPngBtn plain;
  CreateImageButton(&owner, &bg, &bg, &bg, nullptr, &plain, RECT{0, 0, 40, 40}, FALSE, FALSE, nullptr);
  EXPECT_EQ(QRect(0, 0, 40, 40), plain.geometry());
}

TEST_F(SkinFactory, SliderFactoryMessages) {
  QImage thumb(10, 10, QImage::Format_ARGB32);
  thumb.fill(0xFFFFFFFF);
  CPngSliderBar bar;
  // A null thumb fails with an "Error" box; a thumb with a bar file absent from the skin folder
  // fails with a box naming the full path. Neither call parents the bar.
  EXPECT_EQ(FALSE, CreateSkinSliderBar(&owner, nullptr, RECT{}, nullptr, nullptr, &bar, RECT{0, 0, 100, 10}, 0, 10,
                                       1, 1, "bar.png", nullptr, nullptr, FALSE, FALSE));
  EXPECT_EQ(FALSE, CreateSkinSliderBar(&owner, nullptr, RECT{}, &thumb, nullptr, &bar, RECT{0, 0, 100, 10}, 0, 10,
                                       1, 1, "bar.png", nullptr, nullptr, FALSE, FALSE));
  auto boxes = qt.m_boxes.Entries();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("Slider img is null", boxes[0].text);
  EXPECT_EQ("Error", boxes[0].caption);
  EXPECT_EQ("File not exist: " + skin.Dir() + "bar.png", boxes[1].text);
  EXPECT_EQ(nullptr, bar.parentWidget());
  // A missing fill image is no error.
  skin.Write("bar.png", 100, 10, 0xFF303030);
  qt.m_boxes.Clear();
  // With the bar file present, a fill name that does not exist is no error: the bar is made and
  // its fill picture stays null.
  EXPECT_EQ(TRUE, CreateSkinSliderBar(&owner, nullptr, RECT{0, 0, 100, 10}, &thumb, nullptr, &bar,
                                      RECT{0, 0, 100, 10}, 0, 10, 1, 1, "bar.png", "nofill.png", nullptr, FALSE,
                                      FALSE));
  EXPECT_TRUE(qt.m_boxes.Texts().empty());
  EXPECT_TRUE(bar.FillPicture().isNull());
  EXPECT_FALSE(bar.BarPicture().isNull());
}

TEST(PopupMenuPos, OpensAboveNearTheBottom) {
  // Ten rows take 220 pixels. Below 760..780 the menu would end at 780 + 220 = 1000, which is the
  // limit, so it opens below at 780. At 781 it would end at 1001, so it opens above at 781 - 220 =
  // 561. At 500 it ends at 720 and opens below.
  const int bottom = 1000;
  // Ten rows need 220 pixels.
  EXPECT_EQ((POINT{10, 780}), PopupMenuPosFor(RECT{10, 760, 100, 780}, 10, bottom));
  EXPECT_EQ((POINT{10, 781 - 220}), PopupMenuPosFor(RECT{10, 781, 100, 781}, 10, bottom));
  EXPECT_EQ((POINT{10, 500}), PopupMenuPosFor(RECT{10, 480, 100, 500}, 10, bottom));
}

TEST(PopupMenuPos, TheLimitIsTheWorkAreasHeightLessACaptionBar) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // Ten rows (220 pixels) that would end one pixel inside the work area's
  // height still cross the full-screen height: the menu opens above.
  const LONG bottom = work.height() - 220 - 1;
  POINT pt{};
  GetPopupMenuPos(RECT{10, bottom - 20, 100, bottom}, &pt, 10);
  EXPECT_EQ((POINT{10, bottom - 20 - 220}), pt);
  GetPopupMenuPos(RECT{10, 0, 100, 20}, &pt, 10);
  EXPECT_EQ((POINT{10, 20}), pt);
  EXPECT_LT(FullScreenHeight(), work.height());
}

// The 10..30 by 10..20 rect gives a 20 x 10 crop in the source's RGB888 format. A null source, or
// a rect wholly outside the 50 x 40 image, gives a null image.
TEST(Compose, CropImageKeepsFormatAndRejectsNothing) {
  QImage src(50, 40, QImage::Format_RGB888);
  src.fill(Qt::red);
  QImage c = CropImage(&src, RECT{10, 10, 30, 20});
  EXPECT_EQ(QSize(20, 10), c.size());
  EXPECT_EQ(QImage::Format_RGB888, c.format());
  EXPECT_TRUE(CropImage(nullptr, RECT{0, 0, 5, 5}).isNull());
  EXPECT_TRUE(CropImage(&src, RECT{100, 100, 110, 110}).isNull());
}

TEST(Compose, TintedBitmap) {
  QImage bg(100, 100, QImage::Format_ARGB32);
  bg.fill(0xFF000000);
  bg.setPixel(20, 10, 0xFFFFFFFF);
  // Without a tint the 60 - 20 by 30 - 10 rect is a plain 40 x 20 crop whose corner is background
  // pixel (20, 10). At strength 255 the tint replaces that white entirely. With no background the
  // result is a transparent image of the rect's size.
  QImage plain = CreateTintedBitmap(&bg, RECT{20, 10, 60, 30}, nullptr, 255);
  EXPECT_EQ(QSize(40, 20), plain.size());
  EXPECT_EQ(0xFFFFFFFFu, plain.pixel(0, 0));
  const COLORREF tint = RGB(6, 6, 7);
  QImage full = CreateTintedBitmap(&bg, RECT{20, 10, 60, 30}, &tint, 255);
  EXPECT_EQ(qRgb(6, 6, 7), full.pixel(0, 0));
  QImage none = CreateTintedBitmap(nullptr, RECT{0, 0, 4, 4}, nullptr, 0);
  EXPECT_EQ(QSize(4, 4), none.size());
  EXPECT_EQ(0u, qAlpha(none.pixel(1, 1)));
}

TEST(Compose, ComposeBitmap) {
  QImage under(10, 10, QImage::Format_ARGB32);
  under.fill(0xFF0000FF);
  QImage part(30, 30, QImage::Format_ARGB32);
  part.fill(Qt::transparent);
  part.setPixel(5, 5, 0xFFFF0000);
  // An under image smaller than the part: nothing.
  EXPECT_TRUE(ComposeBitmap(&part, 0, 0, 20, 10, &under, 0, 0, 10, 10).isNull());
  // The part is cut at (5, 5), so its one red pixel lands on (0, 0) over the blue under image, and
  // transparent part pixels such as (1, 1) leave the blue showing.
  QImage out = ComposeBitmap(&part, 5, 5, 10, 10, &under, 0, 0, 10, 10);
  ASSERT_EQ(QSize(10, 10), out.size());
  EXPECT_EQ(0xFFFF0000u, out.pixel(0, 0));  // the image's part over the under image
  EXPECT_EQ(0xFF0000FFu, out.pixel(1, 1));
}

TEST_F(SkinFactory, ButtonArrayReskin) {
  skin.Write("h_nr.png", 30, 10, 0xFF500000);
  CPngBtn a, b;
  // Both buttons start with no pictures at all, so any colour they show afterwards comes from the
  // reskin.
  CreateImageButton(&owner, nullptr, nullptr, nullptr, nullptr, &a, RECT{0, 0, 30, 10}, FALSE, FALSE, nullptr);
  CreateImageButton(&owner, nullptr, nullptr, nullptr, nullptr, &b, RECT{0, 20, 30, 30}, FALSE, FALSE, nullptr);
  CPngBtn* arr[3] = {&a, nullptr, &b};
  // A null array or a null parent fails. The null middle entry of a real array is skipped, and a
  // hover file that is missing does not fail the call.
  EXPECT_EQ(FALSE, SetButtonArrayImages(nullptr, 3, &owner, nullptr, "h_nr.png", nullptr, nullptr));
  EXPECT_EQ(FALSE, SetButtonArrayImages(arr, 3, nullptr, nullptr, "h_nr.png", nullptr, nullptr));
  EXPECT_EQ(TRUE, SetButtonArrayImages(arr, 3, &owner, nullptr, "h_nr.png", "missing_ov.png", nullptr));
  EXPECT_EQ(0x500000u, PixelAt(&a, 3, 3));
  EXPECT_EQ(0x500000u, PixelAt(&b, 3, 3));
  // The missing hover picture is the normal one.
  MouseMoveTo(&b, QPoint(3, 3));
  EXPECT_EQ(0x500000u, PixelAt(&b, 3, 3));
}

}  // namespace

// The slider bar with its thumb, driven with the mouse: what the owner
// receives and what the bar paints.
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "base/messages.h"
#include "ctltest.h"
#include "ui/controls/pngslider.h"
#include "ui/controls/skin.h"
#include "ui/support/windowwait.h"

namespace {

// Passed to the factory as the bar's id; it comes back as lParam of every WM_SLIDER_POS and
// WM_SLIDER_TRACK sent to the owner.
constexpr UINT kNotify = 0x55;
constexpr QRgb kBar = 0x303030, kFill = 0x2080C0;

// The bar is 200 x 10 at (10, 10) with range 0..10, so positions lie 20 pixels apart, and the
// thumb is 20 pixels wide. The final FALSE lays the bar out horizontally, against the vertical
// test's TRUE.
class Slider : public testsupport::FreshGlobalsTest {
 protected:
  void SetUp() override {
    skin.Write("bar.png", 200, 10, 0xFF000000 | kBar);
    skin.Write("bar_ov.png", 200, 10, 0xFF000000 | kFill);
    thumb = QImage(20, 10, QImage::Format_ARGB32);
    thumb.fill(0xFFFFFFFF);
    bg = QImage(400, 100, QImage::Format_ARGB32);
    bg.fill(0xFF101010);
    owner.show();
    ASSERT_TRUE(testsupport::WaitExposed(&owner));
    ASSERT_EQ(TRUE, CreateSkinSliderBar(&owner, &bg, RECT{10, 10, 210, 20}, &thumb, nullptr, &bar,
                                        RECT{10, 10, 210, 20}, 0, 10, 5, kNotify, "bar.png", "bar_ov.png", nullptr,
                                        TRUE, FALSE));
    // The log is cleared after the queue is pumped, so tests see only the messages that they
    // themselves cause.
    Pump();
    owner.m_msgs.clear();
  }
  CPngSlider& Thumb() { return bar.Thumb(); }
  // The queue is pumped before the owner's log is read, so queued notifications have arrived.
  std::vector<Msg> Posted(UINT msg) {
    Pump();
    return owner.Of(msg);
  }

  CQtMsgFixture qt;
  CTestSkin skin;
  COwner owner;
  QImage thumb, bg;
  CPngSliderBar bar;
};

TEST_F(Slider, FactoryPutsTheThumbOnTheMinimum) {
  EXPECT_EQ(QRect(10, 10, 200, 10), bar.geometry());
  EXPECT_EQ(0, bar.GetPos());
  // Position 0 is pixel 0, and the 20-wide thumb is centred on it: 0 - 10 = -10.
  EXPECT_EQ(QRect(-10, 0, 20, 10), Thumb().geometry());  // centre on pixel 0
  EXPECT_TRUE(Posted(WM_SLIDER_POS).empty());
}

TEST_F(Slider, ValueTablePositions) {
  bar.SetRange(1, 3);
  const int values[3] = {100, 200, 400};
  // SetPos now takes table values: 200 is entry 2 of range 1..3. The step is 200 / (3 - 1) = 100,
  // so position 2 lies at pixel 100 and the thumb's left edge at 90.
  bar.SetValueTable(values, 3);
  bar.SetPos(200);
  EXPECT_EQ(2, Thumb().CurrentPosition());
  EXPECT_EQ(200, bar.GetPos());
  EXPECT_EQ(100 - 10, Thumb().x());  // step 200 / 2
  bar.SetPos(300);                   // not in the table: nothing changes
  EXPECT_EQ(2, Thumb().CurrentPosition());
  EXPECT_EQ(200, bar.GetPos());
  EXPECT_EQ(90, Thumb().x());
}

TEST_F(Slider, NotifyFlagDecidesWhetherSetPosIsReported) {
  // The notify flag is off, so this SetPos posts nothing; with the flag on, SetPos(6) posts one
  // message carrying 6 and the bar's id.
  bar.SetPos(4);
  EXPECT_TRUE(Posted(WM_SLIDER_POS).empty());
  bar.SetNotify(1);
  bar.SetPos(6);
  auto pos = Posted(WM_SLIDER_POS);
  ASSERT_EQ(1u, pos.size());
  EXPECT_EQ(6u, pos[0].wParam);
  EXPECT_EQ(static_cast<LPARAM>(kNotify), pos[0].lParam);
}

TEST_F(Slider, ClickOnTheBarIsReportedEvenWithoutChange) {
  bar.SetPos(5);
  // Pixel 100 is position 5 (step 20).
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(100, 5));
  auto pos = Posted(WM_SLIDER_POS);
  ASSERT_EQ(1u, pos.size());
  EXPECT_EQ(5u, pos[0].wParam);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(171, 5));
  pos = Posted(WM_SLIDER_POS);
  ASSERT_EQ(2u, pos.size());
  EXPECT_EQ(9u, pos[1].wParam);
  EXPECT_EQ(9, bar.GetPos());
  // With the notify flag the thumb reports, through the bar: still once.
  bar.SetNotify(1);
  owner.m_msgs.clear();
  // Pixel 20 is position 1. With the notify flag on, the thumb's report and the bar's report are
  // still one message.
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(20, 5));
  pos = Posted(WM_SLIDER_POS);
  ASSERT_EQ(1u, pos.size());
  EXPECT_EQ(1u, pos[0].wParam);
}

TEST_F(Slider, BarPressedThenReleasedOffItSetsNothing) {
  bar.SetPos(5);
  for (int notify : {0, 1}) {
    bar.SetNotify(notify);
    // Released beyond the right end and below the bar.
    for (QPoint off : {QPoint(260, 5), QPoint(100, 40)}) {
      QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(20, 5));
      QTest::mouseRelease(&bar, Qt::LeftButton, {}, off);
    }
  }
  EXPECT_TRUE(Posted(WM_SLIDER_POS).empty());
  EXPECT_EQ(5, bar.GetPos());
}

TEST_F(Slider, DragTracksAndReportsTheEndValue) {
  // The thumb's x is -10, so thumb point 15 is bar pixel 5. Moving to 55 shifts it 40 pixels to x
  // = 30, centred on 40, which is position 2. The fill length equals that x, 30.
  QTest::mousePress(&Thumb(), Qt::LeftButton, {}, QPoint(15, 5));
  QTest::mouseMove(&Thumb(), QPoint(55, 5));  // 40 pixels right: centre on 40, position 2
  EXPECT_EQ(30, Thumb().x());
  auto track = Posted(WM_SLIDER_TRACK);
  ASSERT_EQ(1u, track.size());
  EXPECT_EQ(2u, track[0].wParam);
  EXPECT_EQ(static_cast<LPARAM>(kNotify), track[0].lParam);
  EXPECT_EQ(30, bar.FillLength());  // the fill follows the thumb's leading edge
  QTest::mouseRelease(&Thumb(), Qt::LeftButton, {}, QPoint(15, 5));
  auto pos = Posted(WM_SLIDER_POS);
  ASSERT_EQ(1u, pos.size());
  EXPECT_EQ(2u, pos[0].wParam);
  EXPECT_EQ(2, bar.GetPos());
}

TEST_F(Slider, ReleaseOnTheStartValuePostsNothingAndStaysWhereDropped) {
  // Position 5 puts the thumb at 5 * 20 - 10 = 90. Dragging it 6 pixels gives x = 96 and centre
  // 106, or 5.3, which rounds to 5. The release equals the start value, so nothing is posted and
  // the thumb is not snapped back to 90.
  bar.SetPos(5);  // thumb at 90
  QTest::mousePress(&Thumb(), Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseMove(&Thumb(), QPoint(16, 5));  // centre 106: still position 5
  QTest::mouseRelease(&Thumb(), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_TRUE(Posted(WM_SLIDER_POS).empty());
  EXPECT_EQ(96, Thumb().x());
  // The next drag tracks the first value other than 0 it meets, even 5.
  QTest::mousePress(&Thumb(), Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseMove(&Thumb(), QPoint(11, 5));
  auto track = Posted(WM_SLIDER_TRACK);
  // The first entry comes from the earlier drag. The second shows a new drag reporting 5 again,
  // though the previous drag ended on 5.
  ASSERT_EQ(2u, track.size());
  EXPECT_EQ(5u, track[1].wParam);
  QTest::mouseRelease(&Thumb(), Qt::LeftButton, {}, QPoint(10, 5));
}

TEST_F(Slider, DraggingPastEitherEndStopsAtTheEdge) {
  QTest::mousePress(&Thumb(), Qt::LeftButton, {}, QPoint(15, 5));
  // On the right, the thumb's right edge stops at the bar's 200. On the left, x stops at 0, not at
  // the -10 where the minimum put it. Releasing there gives centre 10, or 0.5, and a tie keeps the
  // lower position, 0.
  QTest::mouseMove(&Thumb(), QPoint(1000, 5));
  EXPECT_EQ(200, Thumb().geometry().right() + 1);
  QTest::mouseMove(&Thumb(), QPoint(-1000, 5));
  EXPECT_EQ(0, Thumb().x());
  QTest::mouseRelease(&Thumb(), Qt::LeftButton, {}, QPoint(0, 5));
  EXPECT_EQ(0, bar.GetPos());
}

TEST_F(Slider, PaintsFillUpToTheThumb) {
  // The thumb is hidden so that the pixels read are the bar's. At position 9 the fill reaches 9 *
  // 20 - 10 + 11 = 181, which covers pixel 150.
  bar.SetPos(5);  // fill to pixel 101, thumb 90..109
  Thumb().hide();
  EXPECT_EQ(kFill, PixelAt(&bar, 50, 5));
  EXPECT_EQ(kBar, PixelAt(&bar, 150, 5));
  bar.SetPos(9);
  EXPECT_EQ(kFill, PixelAt(&bar, 150, 5));
}

TEST_F(Slider, ScaleTableOfTheWrongLengthWarnsAndIsUsed) {
  int scale[3] = {10, 100, 190};
  // Three entries against the eleven positions of 0..10 raise a warning, but the table is still
  // used: position 1 sits at 100, so the thumb's x is 90. Position 7 lies past the table and takes
  // the even layout, 140 - 10 = 130. With range 0..2 the length matches and no box appears.
  bar.SetScalePos(scale, 3);
  auto boxes = qt.m_boxes.Entries();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("CPngSlider::SetScalePos  dwScale and Range unmatch!", boxes[0].text);
  EXPECT_EQ("Warning", boxes[0].caption);
  bar.SetPos(1);
  EXPECT_EQ(90, Thumb().x());
  bar.SetPos(7);  // past the table: the even layout
  EXPECT_EQ(130, Thumb().x());
  bar.SetRange(0, 2);
  qt.m_boxes.Clear();
  bar.SetScalePos(scale, 3);
  EXPECT_TRUE(qt.m_boxes.Texts().empty());
}

TEST_F(Slider, SinglePositionRange) {
  bar.SetRange(4, 4);
  bar.SetPos(4);
  EXPECT_EQ(4, bar.GetPos());
  // With a one-position range every click resolves to 4 and is reported.
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(150, 5));
  auto pos = Posted(WM_SLIDER_POS);
  ASSERT_EQ(1u, pos.size());
  EXPECT_EQ(4u, pos[0].wParam);
}

TEST_F(Slider, ReskinKeepsTheBar) {
  QImage thumb2(20, 10, QImage::Format_ARGB32);
  thumb2.fill(0xFF00FF00);
  QImage barImg(300, 10, QImage::Format_ARGB32);  // wider than the crop: cut to it
  barImg.fill(0xFF404040);
  // The bar picture is cut to the 200-pixel crop. Passing no fill picture clears the old one, and
  // the new green thumb replaces the white one.
  bar.SetSkin(&bg, RECT{10, 10, 210, 20}, &barImg, nullptr, &thumb2);
  EXPECT_TRUE(bar.FillPicture().isNull());
  EXPECT_EQ(QSize(200, 10), bar.BarPicture().size());
  bar.SetPos(5);
  EXPECT_EQ(0x00FF00u, PixelAt(&Thumb(), 5, 5));
  EXPECT_EQ(0x404040u, PixelAt(&bar, 20, 5));
}

// A panel that paints all of itself, as the program's panels do.
class Panel : public QWidget {
 public:
  explicit Panel(QWidget* parent, QColor fill) : QWidget(parent), m_fill(fill) {
    // Qt does not clear the widget before paintEvent, so anything the panel does not paint would
    // keep what was on screen before.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_fill); }
  QColor m_fill;
};

// A thumb without a backdrop (a bar made without tracking) lets the bar show
// through round its picture: when its panel takes the place of another, what
// the other showed does not stay in the thumb's transparent corners.
TEST(SliderThumb, WithoutBackdropShowsTheBarRoundItsPicture) {
  CQtMsgFixture qt;
  CTestSkin skin;
  skin.Write("bar.png", 200, 10, 0xFF000000 | kBar);
  COwner owner;
  Panel before(&owner, QColor(255, 0, 0)), after(&owner, QColor(16, 16, 16));
  before.setGeometry(owner.rect());
  after.setGeometry(owner.rect());
  after.hide();
  QImage dot(20, 10, QImage::Format_ARGB32);
  dot.fill(Qt::transparent);
  // Only four pixels of row 5 are opaque; the thumb's corners are transparent.
  for (int x = 8; x < 12; ++x) dot.setPixel(x, 5, 0xFFFFFFFF);
  QImage bg(600, 400, QImage::Format_ARGB32);
  bg.fill(0xFF101010);
  CPngSliderBar bar;
  ASSERT_EQ(TRUE, CreateSkinSliderBar(&after, &bg, RECT{10, 10, 210, 20}, &dot, nullptr, &bar, RECT{10, 10, 210, 20},
                                      0, 10, 5, kNotify, "bar.png", nullptr, nullptr, FALSE, FALSE));
  bar.SetPos(5);
  owner.show();
  ASSERT_TRUE(testsupport::WaitExposed(&owner));
  Pump();
  before.hide();
  after.show();
  Pump();
  // The screen is grabbed, not the widget, so leftovers from the red panel would appear.
  const QImage screen = owner.screen()->grabWindow(owner.winId()).toImage();
  // One pixel inside each corner is transparent in the thumb picture and must show the bar's
  // colour.
  for (const QPoint& in : {bar.Thumb().geometry().topLeft() + QPoint(1, 1),
                           bar.Thumb().geometry().bottomRight() - QPoint(1, 1)}) {
    const QRgb shown = screen.pixel(bar.mapTo(&owner, in)) & 0xFFFFFF;
    EXPECT_EQ(shown, kBar) << std::hex << shown;
  }
}

}  // namespace

namespace {

class VerticalSlider : public testsupport::FreshGlobalsTest {};

TEST_F(VerticalSlider, PositionsRunDownTheBar) {
  CQtMsgFixture qt;
  CTestSkin skin;
  skin.Write("vbar.png", 10, 100, 0xFF303030);
  QImage thumb(10, 10, QImage::Format_ARGB32);
  thumb.fill(0xFFFFFFFF);
  COwner owner;
  owner.show();
  ASSERT_TRUE(testsupport::WaitExposed(&owner));
  CPngSliderBar bar;
  ASSERT_EQ(TRUE, CreateSkinSliderBar(&owner, nullptr, RECT{}, &thumb, nullptr, &bar, RECT{20, 20, 30, 120}, 0, 10,
                                      2, 7, "vbar.png", nullptr, nullptr, FALSE, TRUE));
  bar.SetPos(3);
  EXPECT_EQ(QPoint(0, 30 - 5), bar.Thumb().pos());
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(5, 71));
  EXPECT_EQ(7, bar.GetPos());
  EXPECT_EQ(65, bar.Thumb().y());
  Pump();
  auto pos = owner.Of(WM_SLIDER_POS);
  ASSERT_EQ(1u, pos.size());
  EXPECT_EQ(7u, pos[0].wParam);
  EXPECT_EQ(7, pos[0].lParam);
}

}  // namespace

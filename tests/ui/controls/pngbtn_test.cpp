// The skinned button: state pictures, caption, click notification.
#include "ui/controls/pngbtn.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "base/messages.h"
#include "ctltest.h"
#include "ui/controls/treectrlex.h"
#include "ui/support/mousemove.h"
#include "ui/controls/uidraw.h"
#include "ui/support/windowwait.h"

namespace {

constexpr QRgb kNormal = 0xC00000, kOver = 0x00C000, kDown = 0x0000C0;

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(0xFF000000 | c);
  return img;
}

class PngBtn : public testsupport::FreshGlobalsTest {
 protected:
  void SetUp() override {
    owner.show();
    ASSERT_TRUE(testsupport::WaitExposed(&owner));
    QImage nr = Solid(40, 20, kNormal), ov = Solid(40, 20, kOver), dn = Solid(40, 20, kDown);
    btn.Create(&owner, RECT{10, 10, 50, 30}, 7);
    btn.SetImagesFromRect(&nr, &ov, &dn, nullptr);
  }
  QRgb Shown() { return PixelAt(&btn, 2, 2); }

  CQtMsgFixture qt;
  COwner owner;
  CPngBtn btn{&owner};
};

TEST_F(PngBtn, StatePictures) {
  EXPECT_EQ(kNormal, Shown());
  MouseMoveTo(&btn, QPoint(5, 5));
  EXPECT_TRUE(btn.IsHover());
  EXPECT_EQ(kOver, Shown());
  QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(kDown, Shown());
  QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(kOver, Shown());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&btn, &leave);
  EXPECT_EQ(kNormal, Shown());
  btn.setEnabled(false);
  EXPECT_EQ(kNormal, Shown());  // the disabled picture is the normal one
}

// The window hidden while the pointer is on the button (the close button of a
// window that closes to the tray) and shown again: the button shows at rest,
// not under a pointer that has long gone.
TEST_F(PngBtn, AWindowHiddenUnderThePointerShowsItsButtonAtRestWhenItComesBack) {
  MouseMoveTo(&owner, QPoint(2, 2));
  MouseMoveTo(&btn, QPoint(6, 6));
  ASSERT_EQ(kOver, Shown());
  owner.hide();
  owner.show();
  ASSERT_TRUE(testsupport::WaitExposed(&owner));
  EXPECT_FALSE(btn.IsHover());
  EXPECT_EQ(kNormal, Shown());
}

TEST_F(PngBtn, CheckedRulesWithAndWithoutToggleMode) {
  btn.SetChecked(TRUE);
  btn.setEnabled(false);
  EXPECT_EQ(kDown, Shown());  // not toggle: checked shows the down picture even disabled
  btn.SetToggle(TRUE);
  btn.update();
  EXPECT_EQ(kNormal, Shown());  // toggle: checked and disabled shows the disabled picture
  btn.setEnabled(true);
  EXPECT_EQ(kDown, Shown());
  // Toggle mode, not checked: pressing alone changes nothing.
  btn.SetChecked(FALSE);
  QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_NE(kDown, Shown());
  QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(PngBtn, ClickSendsCommandAndNeverFlipsChecked) {
  for (BOOL toggle : {FALSE, TRUE}) {
    owner.m_msgs.clear();
    btn.SetToggle(toggle);
    QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(5, 5));
    auto cmds = owner.Of(WM_COMMAND);  // sent: there before any event loop runs
    ASSERT_EQ(1u, cmds.size());
    EXPECT_EQ(MakeWParam(7, BN_CLICKED), cmds[0].wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(btn.GetSafeHwnd()), cmds[0].lParam);
    EXPECT_EQ(FALSE, btn.GetChecked());
  }
  // A press that leaves the button before the release is no click.
  owner.m_msgs.clear();
  QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(owner.Of(WM_COMMAND).empty());
}

TEST_F(PngBtn, DoubleClickIsOneClickThenADoubleClickNotice) {
  for (BOOL toggle : {FALSE, TRUE}) {
    owner.m_msgs.clear();
    btn.SetToggle(toggle);
    DoubleClick(&btn, QPoint(5, 5));
    const auto cmds = owner.Of(WM_COMMAND);
    ASSERT_EQ(2u, cmds.size());
    EXPECT_EQ(MakeWParam(7, BN_CLICKED), cmds[0].wParam);
    EXPECT_EQ(MakeWParam(7, BN_DOUBLECLICKED), cmds[1].wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(btn.GetSafeHwnd()), cmds[1].lParam);
    EXPECT_FALSE(btn.isDown());
    EXPECT_NE(kDown, Shown());  // the second press does not press the button
  }
  // A click after the double click is an ordinary click again.
  owner.m_msgs.clear();
  QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(1u, owner.Of(WM_COMMAND).size());
  EXPECT_EQ(MakeWParam(7, BN_CLICKED), owner.Of(WM_COMMAND)[0].wParam);
}

// Focus moves only in an active window, which the offscreen platform may
// not give.
bool Activate(QWidget& w) {
  w.activateWindow();
  return bool(testsupport::WaitActive(&w));
}

TEST_F(PngBtn, PressTakesTheFocusFromTheListButTabSkipsTheButton) {
  if (!Activate(owner)) GTEST_SKIP() << "the window system did not activate the test window";
  CTreeCtrlEx list;
  CreateTreeCtrlEx(&owner, RECT{10, 60, 210, 160}, nullptr, RECT{}, nullptr, nullptr, &list, 256, nullptr);
  list.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, FALSE, u"Macro", 1, 0, 0);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(60, 10));
  ASSERT_EQ(&list, QApplication::focusWidget());

  // After a click on the button, Delete no longer reaches the list.
  QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(&btn, QApplication::focusWidget());
  owner.m_msgs.clear();
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Delete);
  Pump();
  EXPECT_TRUE(owner.Of(WM_LIST_ITEM_DELETE).empty());

  // Tab from the list passes the button by.
  list.setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&list, Qt::Key_Tab);
  EXPECT_NE(&btn, QApplication::focusWidget());
  // A disabled button takes no focus.
  btn.setEnabled(false);
  QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(&list, QApplication::focusWidget());
}

TEST_F(PngBtn, EveryLayerFillsTheNormalImagesRectangle) {
  // A background cut larger than the button's pictures is drawn into their
  // rectangle: its lower right quarter lands in the lower right corner.
  QImage back(80, 40, QImage::Format_ARGB32);
  back.fill(0xFF000000 | kOver);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) back.setPixel(x, y, 0xFF000000 | kDown);
  QImage clear(40, 20, QImage::Format_ARGB32);
  clear.fill(0);
  btn.SetImagesFromRect(&clear, &clear, &clear, nullptr);
  btn.SetBackImage(&back, 0, 0, 80, 40);
  EXPECT_EQ(kDown, PixelAt(&btn, 5, 5));
  EXPECT_EQ(kOver, PixelAt(&btn, 30, 15));
}

TEST_F(PngBtn, WithoutNormalImageNothingIsDrawn) {
  CPngBtn bare(&owner);
  bare.Create(&owner, RECT{100, 10, 140, 30});
  QImage ov = Solid(40, 20, kOver);
  bare.SetImagesFromRect(nullptr, &ov, &ov, nullptr);  // ignored without a normal image
  EXPECT_FALSE(bare.HasNormalImage());
  bare.SetText(u"caption");
  QImage before = Grab(&owner);
  bare.update();
  EXPECT_EQ(before, Grab(&owner));
}

// Leftmost column where the caption colour shows.
int FirstTextColumn(QWidget* w, QRgb textColour) {
  QImage img = Grab(w);
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if ((img.pixel(x, y) & 0xFFFFFF) == textColour) return x;
  return -1;
}

TEST_F(PngBtn, CaptionCentredOrLeftAlignedFromOffset) {
  QImage black = Solid(200, 24, 0);
  btn.setGeometry(10, 40, 200, 24);
  btn.SetImagesFromRect(&black, &black, &black, nullptr);
  btn.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
  btn.SetText(u"Apply", 0, 0);
  int centred = FirstTextColumn(&btn, 0xFFFFFF);
  btn.SetText(u"Apply", 6, 0);
  int left = FirstTextColumn(&btn, 0xFFFFFF);
  ASSERT_GE(left, 0);
  EXPECT_GE(left, 6);
  EXPECT_LE(left, 9);
  EXPECT_GT(centred, 60);
  // A caption too long for one line ends in an ellipsis and stays on one line.
  btn.SetText(std::u16string(80, u'W'), 0, 0);
  QImage img = Grab(&btn);
  EXPECT_EQ(0u, img.pixel(100, 1) & 0xFFFFFF);
}

TEST_F(PngBtn, TooltipAndFrame) {
  btn.SetTooltip(u"Apply the settings", TRUE);
  EXPECT_EQ(QStringLiteral("Apply the settings"), btn.toolTip());
  btn.SetTooltip(u"Apply the settings", FALSE);
  EXPECT_TRUE(btn.toolTip().isEmpty());
  btn.SetTooltip(nullptr, TRUE);
  EXPECT_TRUE(btn.toolTip().isEmpty());

  btn.SetFrameFlag(TRUE);
  EXPECT_EQ(qRgb(0x0A, 0x00, 0xFF) & 0xFFFFFF, PixelAt(&btn, 0, 0));
  EXPECT_EQ(qRgb(0x0A, 0x00, 0xFF) & 0xFFFFFF, PixelAt(&btn, 39, 19));
  EXPECT_EQ(kNormal, PixelAt(&btn, 1, 1));
}

TEST_F(PngBtn, PressOffsetShiftsTheDownPicture) {
  QImage nr = Solid(40, 20, kNormal), dn = Solid(40, 20, kDown);
  btn.SetImagesFromRect(&nr, &nr, &dn, nullptr);
  btn.SetPressOffset(TRUE);
  QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(kDown, PixelAt(&btn, 0, 1));
  EXPECT_NE(kDown, PixelAt(&btn, 39, 1));  // shifted one pixel left
  EXPECT_NE(kDown, PixelAt(&btn, 5, 0));   // and one pixel down
  QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(5, 5));
}

}  // namespace

// The skinned list driven with mouse and keys: the messages its owner
// receives and what it paints.
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "base/messages.h"
#include "ctltest.h"
#include "ui/support/mousemove.h"
#include "ui/support/shot.h"
#include "ui/support/textfit.h"
#include "ui/controls/treectrlex.h"
#include "ui/support/windowwait.h"

namespace {

constexpr UINT kId = 256;

class Tree : public testsupport::FreshGlobalsTest {
 protected:
  void SetUp() override {
    owner.show();
    ASSERT_TRUE(testsupport::WaitExposed(&owner));
    CreateTreeCtrlEx(&owner, RECT{10, 10, 210, 150}, nullptr, RECT{}, nullptr, nullptr, &tree, kId, nullptr);
    tree.SetTextColors(RGB(200, 200, 200), RGB(0, 0, 0));
    a = tree.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, FALSE, u"Mouse", 1, 0, 5);
    b = tree.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, FALSE, u"Keyboard", 2, 0, 5);
    f = tree.InsertItem(TVI_ROOT, FALSE, TRUE, nullptr, FALSE, u"Folder", 3, 0, 0);
    c = tree.InsertItem(f, FALSE, FALSE, nullptr, FALSE, u"Inside", 4, 0, 0);
    Pump();
  }
  // The middle of row i, a point on the text.
  QPoint Row(int i) const { return QPoint(60, i * 20 + 10); }
  QWidget* View() { return tree.viewport(); }
  std::vector<Msg> Posted(UINT msg) {
    Pump();
    return owner.Of(msg);
  }
  static LPARAM L(HTREEITEM h) { return reinterpret_cast<LPARAM>(h); }

  CQtMsgFixture qt;
  COwner owner;
  CTreeCtrlEx tree;
  HTREEITEM a{}, b{}, f{}, c{};
};

TEST_F(Tree, ClickPostsOnlyForAnotherItem) {
  QTest::mouseClick(View(), Qt::LeftButton, {}, Row(1));
  auto clicks = Posted(WM_LIST_ITEM_CLICK);
  ASSERT_EQ(1u, clicks.size());
  EXPECT_EQ(kId, clicks[0].wParam);
  EXPECT_EQ(L(b), clicks[0].lParam);
  EXPECT_EQ(b, tree.GetSelectedItem());
  // The focus within its window: whether that window is the active one is
  // the window system's business.
  EXPECT_EQ(owner.focusWidget(), &tree);
  QTest::mouseClick(View(), Qt::LeftButton, {}, Row(1));
  EXPECT_EQ(1u, Posted(WM_LIST_ITEM_CLICK).size());
  QTest::mouseClick(View(), Qt::LeftButton, {}, Row(0));
  clicks = Posted(WM_LIST_ITEM_CLICK);
  ASSERT_EQ(2u, clicks.size());
  EXPECT_EQ(L(a), clicks[1].lParam);
}

TEST_F(Tree, DoubleClickRightClickAndDelete) {
  DoubleClick(View(), Row(0));
  auto clicks = Posted(WM_LIST_ITEM_CLICK);
  auto dbl = Posted(WM_LIST_ITEM_DBLCLK);
  ASSERT_EQ(1u, clicks.size());  // the first press is a click
  ASSERT_EQ(1u, dbl.size());
  EXPECT_EQ(kId, dbl[0].wParam);
  EXPECT_EQ(L(a), dbl[0].lParam);

  QTest::mouseClick(View(), Qt::RightButton, {}, Row(1));
  auto rc = Posted(WM_LIST_ITEM_RCLICK);
  ASSERT_EQ(1u, rc.size());
  EXPECT_EQ(L(b), rc[0].lParam);
  EXPECT_EQ(b, tree.GetSelectedItem());  // selected first
  QTest::mouseClick(View(), Qt::RightButton, {}, QPoint(60, 130));
  rc = Posted(WM_LIST_ITEM_RCLICK);
  ASSERT_EQ(2u, rc.size());
  EXPECT_EQ(0, rc[1].lParam);

  QTest::keyClick(&tree, Qt::Key_Delete);
  auto del = Posted(WM_LIST_ITEM_DELETE);
  ASSERT_EQ(1u, del.size());
  EXPECT_EQ(kId, del[0].wParam);
  EXPECT_EQ(0, del[0].lParam);
}

TEST_F(Tree, RightButtonReleasedOffTheListDoesNothing) {
  tree.SelectItem(b);
  owner.m_msgs.clear();
  // Pressed on an item, released above the list or beside it.
  for (QPoint off : {QPoint(60, -30), QPoint(View()->width() + 20, 10)}) {
    QTest::mousePress(View(), Qt::RightButton, {}, Row(0));
    QTest::mouseRelease(View(), Qt::RightButton, {}, off);
  }
  EXPECT_TRUE(Posted(WM_LIST_ITEM_RCLICK).empty());
  EXPECT_EQ(b, tree.GetSelectedItem());
}

TEST_F(Tree, DeleteIsReportedWithNothingSelected) {
  ASSERT_EQ(nullptr, tree.GetSelectedItem());
  QTest::keyClick(&tree, Qt::Key_Delete);
  EXPECT_EQ(1u, Posted(WM_LIST_ITEM_DELETE).size());
}

// The keys of a tree, each from a selection: where the selection goes, and
// the click the owner hears of a move, as a click on that item posts it.
// Rows: Mouse, Keyboard, Folder (collapsed, holding Inside).
TEST_F(Tree, TheKeysMoveTheSelectionOverTheRowsShownAsAClickDoes) {
  enum Start { kNone, kA, kB, kF, kC };
  const struct {
    const char* what;
    Start from;
    bool open;  // the folder expanded first
    Qt::Key key;
    Start to;
  } cases[] = {
      {"Down with nothing selected takes the first row", kNone, false, Qt::Key_Down, kA},
      {"Up with nothing selected takes the first row", kNone, false, Qt::Key_Up, kA},
      {"Down takes the next row", kA, false, Qt::Key_Down, kB},
      {"Up takes the row before", kB, false, Qt::Key_Up, kA},
      {"Up on the first row stays", kA, false, Qt::Key_Up, kA},
      {"Down on the last row stays", kF, false, Qt::Key_Down, kF},
      {"Down goes into an open folder", kF, true, Qt::Key_Down, kC},
      {"Up from inside goes to the folder", kC, true, Qt::Key_Up, kF},
      {"End takes the last row shown", kA, false, Qt::Key_End, kF},
      {"End takes the last row of an open folder", kA, true, Qt::Key_End, kC},
      {"Home takes the first row", kC, true, Qt::Key_Home, kA},
      {"Right on an open folder goes to its first child", kF, true, Qt::Key_Right, kC},
      {"Left on an item inside goes to its folder", kC, true, Qt::Key_Left, kF},
      {"Left on a top-level item stays", kB, false, Qt::Key_Left, kB},
      {"Right on a leaf stays", kB, false, Qt::Key_Right, kB},
  };
  const HTREEITEM items[] = {nullptr, a, b, f, c};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    tree.Expand(f, t.open ? TVE_EXPAND : TVE_COLLAPSE);
    tree.SelectItem(items[t.from]);
    Pump();
    owner.m_msgs.clear();
    QTest::keyClick(&tree, t.key);
    EXPECT_EQ(items[t.to], tree.GetSelectedItem());
    const auto clicks = Posted(WM_LIST_ITEM_CLICK);
    if (t.to == t.from) {
      EXPECT_TRUE(clicks.empty()) << "the selection did not change";
    } else {
      ASSERT_EQ(1u, clicks.size());
      EXPECT_EQ(kId, clicks[0].wParam);
      EXPECT_EQ(L(items[t.to]), clicks[0].lParam);
    }
    EXPECT_TRUE(Posted(WM_LIST_ITEM_DBLCLK).empty());
  }
}

// Right opens a closed folder and Left closes an open one, keeping it
// selected; Enter does what a double click does: the folder toggles and the
// owner hears of a double click on the selected item.
TEST_F(Tree, RightAndLeftOpenAndCloseAFolderAndEnterActsAsADoubleClick) {
  tree.SelectItem(f);
  Pump();
  owner.m_msgs.clear();
  QTest::keyClick(&tree, Qt::Key_Right);
  EXPECT_EQ(4u, tree.Items().Model().VisibleItems().size());
  EXPECT_EQ(1, tree.GetItemInfo(f)->bExpanded);
  EXPECT_EQ(f, tree.GetSelectedItem());
  QTest::keyClick(&tree, Qt::Key_Left);
  EXPECT_EQ(3u, tree.Items().Model().VisibleItems().size());
  EXPECT_EQ(0, tree.GetItemInfo(f)->bExpanded);
  EXPECT_EQ(f, tree.GetSelectedItem());
  EXPECT_TRUE(Posted(WM_LIST_ITEM_CLICK).empty());

  QTest::keyClick(&tree, Qt::Key_Return);
  EXPECT_EQ(4u, tree.Items().Model().VisibleItems().size());
  auto dbl = Posted(WM_LIST_ITEM_DBLCLK);
  ASSERT_EQ(1u, dbl.size());
  EXPECT_EQ(kId, dbl[0].wParam);
  EXPECT_EQ(L(f), dbl[0].lParam);
  QTest::keyClick(&tree, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(3u, tree.Items().Model().VisibleItems().size());
  EXPECT_EQ(2u, Posted(WM_LIST_ITEM_DBLCLK).size());
  tree.SelectItem(b);
  owner.m_msgs.clear();
  QTest::keyClick(&tree, Qt::Key_Return);
  dbl = Posted(WM_LIST_ITEM_DBLCLK);
  ASSERT_EQ(1u, dbl.size());
  EXPECT_EQ(L(b), dbl[0].lParam);
  // Nothing selected: Enter tells nothing.
  tree.Items().Model().SelectItem(nullptr);
  owner.m_msgs.clear();
  QTest::keyClick(&tree, Qt::Key_Return);
  EXPECT_TRUE(Posted(WM_LIST_ITEM_DBLCLK).empty());
}

// In a list whose click acts (it opens something), a key only moves the
// selection; Enter on the selected item, and a press on any item, the one the
// keys selected too, tell the owner of a click, never of a double click.
TEST_F(Tree, WhereAClickActsKeysOnlyMoveAndEnterOrAPressOnTheSelectedItemClicks) {
  tree.m_bClickActs = true;
  tree.setFocus();
  QTest::keyClick(&tree, Qt::Key_Down);
  QTest::keyClick(&tree, Qt::Key_Down);
  QTest::keyClick(&tree, Qt::Key_End);
  QTest::keyClick(&tree, Qt::Key_Up);
  EXPECT_EQ(b, tree.GetSelectedItem());
  EXPECT_TRUE(Posted(WM_LIST_ITEM_CLICK).empty());
  QTest::keyClick(&tree, Qt::Key_Return);
  auto clicks = Posted(WM_LIST_ITEM_CLICK);
  ASSERT_EQ(1u, clicks.size());
  EXPECT_EQ(L(b), clicks[0].lParam);
  EXPECT_TRUE(Posted(WM_LIST_ITEM_DBLCLK).empty());
  QTest::mouseClick(View(), Qt::LeftButton, {}, Row(1));
  clicks = Posted(WM_LIST_ITEM_CLICK);
  ASSERT_EQ(2u, clicks.size());
  EXPECT_EQ(L(b), clicks[1].lParam);
  QTest::mouseClick(View(), Qt::LeftButton, {}, Row(0));
  clicks = Posted(WM_LIST_ITEM_CLICK);
  ASSERT_EQ(3u, clicks.size());
  EXPECT_EQ(L(a), clicks[2].lParam);
  // A press on the free space still tells nothing new.
  tree.Items().Model().SelectItem(nullptr);
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(60, 130));
  EXPECT_EQ(3u, Posted(WM_LIST_ITEM_CLICK).size());
}

// A key that moves the selection past the rows in sight scrolls the list so
// that the selected row shows whole.
TEST_F(Tree, AKeyScrollsTheSelectedRowIntoSight) {
  for (int i = 0; i < 20; ++i) tree.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, FALSE, u"More", 10 + i, 0, 0);
  QScrollBar* bar = tree.verticalScrollBar();
  const int rows = View()->height() / 20;
  auto inSight = [&](HTREEITEM h) {
    RECT rc{};
    return tree.GetItemRect(h, &rc, FALSE) && rc.top >= 0 && rc.bottom <= View()->height();
  };
  tree.SelectItem(a);
  QTest::keyClick(&tree, Qt::Key_End);
  EXPECT_EQ(bar->maximum(), bar->value());
  EXPECT_TRUE(inSight(tree.GetSelectedItem()));
  QTest::keyClick(&tree, Qt::Key_Home);
  EXPECT_EQ(0, bar->value());
  for (int i = 0; i < rows; ++i) QTest::keyClick(&tree, Qt::Key_Down);
  EXPECT_EQ(1, bar->value()) << "one row down past the last in sight";
  EXPECT_TRUE(inSight(tree.GetSelectedItem()));
}

TEST_F(Tree, EmptySpaceClicks) {
  tree.SelectItem(b);
  ASSERT_NE(owner.focusWidget(), &tree);
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(60, 130));
  auto clicks = Posted(WM_LIST_ITEM_CLICK);
  ASSERT_EQ(1u, clicks.size());
  EXPECT_EQ(0, clicks[0].lParam);
  EXPECT_EQ(nullptr, tree.GetSelectedItem());
  EXPECT_EQ(owner.focusWidget(), &tree) << "the keys go to the list clicked";
  // Nothing selected any more: a second empty click posts nothing.
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(60, 130));
  EXPECT_EQ(1u, Posted(WM_LIST_ITEM_CLICK).size());

  tree.m_bNotifyEmptyClicks = 0;
  tree.SelectItem(b);
  owner.m_msgs.clear();
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(60, 130));
  QTest::mouseClick(View(), Qt::RightButton, {}, QPoint(60, 130));
  Pump();
  EXPECT_TRUE(owner.m_msgs.empty());
  EXPECT_EQ(b, tree.GetSelectedItem());
}

TEST_F(Tree, DisabledMouseIgnoresClicksButHovers) {
  tree.EnableMouse(FALSE);
  QTest::mouseClick(View(), Qt::LeftButton, {}, Row(1));
  DoubleClick(View(), Row(1));
  QTest::mouseClick(View(), Qt::RightButton, {}, Row(1));
  Pump();
  EXPECT_TRUE(owner.m_msgs.empty());
  EXPECT_EQ(nullptr, tree.GetSelectedItem());
  MouseMoveTo(View(), Row(1));
  EXPECT_EQ(b, tree.HoverItem());
}

TEST_F(Tree, FolderButtonTogglesChildren) {
  // The folder's button column lies left of its text.
  EXPECT_EQ(3u, tree.Items().Model().VisibleItems().size());
  QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(5, 2 * 20 + 10));
  EXPECT_EQ(4u, tree.Items().Model().VisibleItems().size());
  EXPECT_EQ(1, tree.GetItemInfo(f)->bExpanded);
  EXPECT_EQ(1u, Posted(WM_LIST_ITEM_CLICK).size());
  // A click on the text only selects.
  QTest::mouseClick(View(), Qt::LeftButton, {}, Row(3));
  EXPECT_EQ(c, tree.GetSelectedItem());
  EXPECT_EQ(4u, tree.Items().Model().VisibleItems().size());
}

// The scroll range follows the rows: items added below a collapsed folder
// count once it opens, items added below an open one at once.
TEST_F(Tree, TheScrollRangeCountsTheRowsShown) {
  QScrollBar* bar = tree.verticalScrollBar();
  const int rows = View()->height() / 20;
  for (int i = 0; i < 20; ++i) tree.InsertItem(f, FALSE, FALSE, nullptr, FALSE, u"Hidden", 10 + i, 0, 0);
  EXPECT_EQ(0, bar->maximum());
  tree.Expand(f, TVE_EXPAND);
  EXPECT_EQ(3 + 21 - rows, bar->maximum());
  for (int i = 0; i < 5; ++i) tree.InsertItem(f, FALSE, FALSE, nullptr, FALSE, u"Shown", 40 + i, 0, 0);
  EXPECT_EQ(3 + 26 - rows, bar->maximum());
  tree.Expand(f, TVE_COLLAPSE);
  EXPECT_EQ(0, bar->maximum());
}

TEST_F(Tree, TooltipForTextsLongerThanTwenty) {
  HTREEITEM l21 = tree.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, FALSE, u"123456789012345678901", 0, 0, 0);
  HTREEITEM l20 = tree.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, FALSE, u"12345678901234567890", 0, 0, 0);
  ASSERT_TRUE(l21 && l20);
  MouseMoveTo(View(), Row(3));
  EXPECT_TRUE(tree.TipActive());
  EXPECT_EQ(u"123456789012345678901", tree.TipText());
  MouseMoveTo(View(), Row(4));
  EXPECT_EQ(l20, tree.HoverItem());
  EXPECT_FALSE(tree.TipActive());
}

// An item's note (a macro marked unsaved) is drawn after its text, whole and
// inside the list; a text too long for both gives way to it with an
// ellipsis. The item's text itself never carries the note.
TEST_F(Tree, AnItemsNoteShowsWholeAfterItsTextALongTextGivingWayToIt) {
  const HTREEITEM longItem =
      tree.InsertItem(TVI_ROOT, FALSE, FALSE, nullptr, FALSE, u"Burst of three, short pause, then hold", 5, 0, 5);
  tree.m_itemNote = [this, longItem](HTREEITEM h) {
    return h == a || h == longItem ? std::u16string(u" (unsaved)") : std::u16string();
  };
  struct Case {
    HTREEITEM item;
    const char16_t* text;
    bool cut;
  };
  const Case cases[] = {{a, u"Mouse", false}, {longItem, u"Burst of three, short pause, then hold", true}};
  const std::vector<textfit::DrawnText> drawn = textfit::Record(&owner);
  testsupport::KeepShot(&owner, "list with notes " + QGuiApplication::platformName());
  const QRectF inside(QPointF(View()->mapTo(&owner, QPoint(0, 0))), QSizeF(View()->size()));
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
    EXPECT_EQ(tree.GetItemText(c.item), c.text);
    EXPECT_EQ(tree.ShownItemText(c.item), std::u16string(c.text) + u" (unsaved)");
    RECT row{};
    ASSERT_TRUE(tree.GetItemRect(c.item, &row, FALSE));
    const double middle = inside.top() + (row.top + row.bottom) / 2.0;
    const textfit::DrawnText* name = nullptr;
    const textfit::DrawnText* note = nullptr;
    for (const textfit::DrawnText& t : drawn) {
      if (t.widget != View() || t.ink.top() > middle || t.ink.bottom() < middle) continue;
      (t.text.trimmed() == "(unsaved)" ? note : name) = &t;
    }
    ASSERT_TRUE(name && note);
    EXPECT_TRUE(inside.contains(note->ink)) << "the note is whole inside the list";
    EXPECT_LE(name->ink.right(), note->ink.left()) << "after the text, not over it";
    if (c.cut) {
      EXPECT_TRUE(name->text.endsWith(QChar(0x2026))) << name->text.toStdString();
      EXPECT_TRUE(QString::fromStdU16String(c.text).startsWith(name->text.chopped(1)));
    } else {
      EXPECT_EQ(name->text, QString::fromStdU16String(c.text));
    }
  }
  // Without a note, the text alone.
  tree.m_itemNote = nullptr;
  EXPECT_EQ(tree.ShownItemText(a), u"Mouse");
}

TEST_F(Tree, PaintsSelectionAndHoverFills) {
  const QColor bk(10, 20, 30), hover(40, 50, 60), sel(200, 100, 0);
  tree.SetFillColors(&bk, &hover, &sel);
  tree.m_clrBorder = 0;
  tree.SelectItem(b);
  QImage img = Grab(View());
  EXPECT_EQ(qRgb(200, 100, 0), img.pixel(195, 30));  // row 1, right of the text
  EXPECT_EQ(qRgb(10, 20, 30), img.pixel(195, 10));
  tree.m_bHoverHighlight = 1;
  MouseMoveTo(View(), Row(0));
  img = Grab(View());
  EXPECT_EQ(qRgb(40, 50, 60), img.pixel(195, 10));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(View(), &leave);
  EXPECT_EQ(nullptr, tree.HoverItem());
  EXPECT_EQ(qRgb(10, 20, 30), Grab(View()).pixel(195, 10));
}

TEST_F(Tree, BorderAndBackgroundCrop) {
  tree.m_clrBorder = RGB(100, 100, 100);
  EXPECT_EQ(qRgb(100, 100, 100), Grab(View()).pixel(0, 0));
  QImage bg(300, 300, QImage::Format_ARGB32);
  bg.fill(0xFF336699);
  QRect inside(0, 0, 200, 140), outside(250, 250, 200, 140);
  tree.SetBackImage(&bg, &inside);
  EXPECT_EQ(qRgb(0x33, 0x66, 0x99), Grab(View()).pixel(190, 130));
  tree.SetBackImage(&bg, &outside);  // not inside the picture: the background colour
  EXPECT_EQ(qRgb(0, 0, 0), Grab(View()).pixel(190, 130));
  tree.SetBackImage(&bg, &inside);
  tree.m_nDimAlpha = 255;
  EXPECT_EQ(qRgb(30, 30, 30), Grab(View()).pixel(190, 130));
}

TEST_F(Tree, DoubleClickOnEmptyFolderSwapsItsFolderImage) {
  CTestSkin skin;
  skin.Write("open.png", 12, 12, 0xFF00FF00);
  skin.Write("closed.png", 12, 12, 0xFFFF0000);
  tree.LoadStateImages((skin.Dir() + "open.png").c_str(), (skin.Dir() + "closed.png").c_str());
  HTREEITEM empty = tree.InsertItem(TVI_ROOT, FALSE, TRUE, nullptr, FALSE, u"Empty", 0, 0, 0);
  ASSERT_TRUE(empty);
  // Row 3 (the folder Inside is hidden); its folder cell is left of the text.
  const QPoint cell(9, 3 * 20 + 10);
  EXPECT_EQ(qRgb(255, 0, 0), Grab(View()).pixel(cell));
  DoubleClick(View(), Row(3));
  Pump();
  EXPECT_EQ(1, tree.GetItemInfo(empty)->bExpanded);
  EXPECT_EQ(qRgb(0, 255, 0), Grab(View()).pixel(cell));
}

TEST_F(Tree, DeleteItemForgetsDescendantsAndHover) {
  tree.SelectItem(c);
  MouseMoveTo(View(), Row(3));
  EXPECT_EQ(c, tree.HoverItem());
  EXPECT_TRUE(tree.DeleteItem(f));
  EXPECT_EQ(nullptr, tree.GetItemInfo(c));
  EXPECT_EQ(nullptr, tree.HoverItem());
  EXPECT_EQ(2u, tree.GetCount());
  Grab(View());  // paints without the deleted items
}

}  // namespace

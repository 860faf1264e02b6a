// The drop-down list: what it hands to the popup library and what its owner
// receives for a pick.
#include "ui/controls/combobtn.h"

#include <QTest>
#include <gtest/gtest.h>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "ctltest.h"
#include "ui/controls/menuex.h"
#include "ui/controls/uidraw.h"
#include "ui/support/windowwait.h"

namespace {

// What the popup library was asked to show.
struct MenuCall {
  HWND owner;
  int rowHeight, width;
  POINT pt;
  COLORREF nr, ov, dn;
  int kind;
  std::vector<MENU_ITEM_EX> rows;
};
std::vector<MenuCall> g_calls;
int g_destroys = 0;

BOOL RecordCreate(HWND owner, int rowHeight, int width, const POINT* pt, COLORREF nr, COLORREF ov, COLORREF dn,
                  const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                  const char16_t*, const char16_t*, const char16_t*, int kind, const COLORREF*,
                  const MENU_ITEM_EX* rows, int count) {
  g_calls.push_back({owner, rowHeight, width, *pt, nr, ov, dn, kind, std::vector<MENU_ITEM_EX>(rows, rows + count)});
  return TRUE;
}
void RecordDestroy() { ++g_destroys; }

class Combo : public testsupport::FreshGlobalsTest {
 protected:
  // SetUp installs the recorders before anything can open a list, gives the colours distinct
  // values so each can be told apart, and shows the owner before the combo is created on it.
  void SetUp() override {
    g_calls.clear();
    g_destroys = 0;
    g_pfnCreateMenuEx = RecordCreate;
    g_pfnDestroyMenuEx = RecordDestroy;
    gVar.UiClr.Menu_txt_clr_nr = RGB(200, 200, 200);
    gVar.UiClr.Menu_txt_clr_ov = RGB(255, 255, 255);
    gVar.UiClr.Menu_txt_clr_dn = RGB(67, 156, 200);
    owner.show();
    ASSERT_TRUE(testsupport::WaitExposed(&owner));
    QImage img(120, 24, QImage::Format_ARGB32);
    img.fill(0xFF202020);
    // The button is 120 by 24 with control id 9. The tests expect a popup width of 116 and a list
    // starting 24 pixels down, and the id comes back in the WM_COMMAND wParam.
    combo.Create(&owner, RECT{20, 30, 140, 54}, 9);
    combo.SetImagesFromRect(&img, &img, &img, nullptr);
    combo.AddItem(u"Low", 125);
    combo.AddItem(u"Middle", 500);
    combo.AddItem(u"High", 1000);
    // List 0 gets Low, Middle and High with values 125, 500 and 1000, and list 1 gets only "Other
    // list" with value 7.
    combo.AddItem(u"Other list", 7, 1);
  }
  // Posts what the popup library sends on a pick, with the value in wParam and the list kind in
  // lParam. It then pumps, so the combo has handled it before the test checks anything.
  void Pick(int value, int kind = 0) {
    PostMessage(combo.GetSafeHwnd(), WM_MENU_PICK, static_cast<WPARAM>(value), kind);
    Pump();
  }

  // Declared first so the Qt platform is installed before owner and combo attach their windows. It
  // is destroyed last, so its final Pump runs after they are gone.
  CQtMsgFixture qt;
  COwner owner;
  CComboBtn combo{&owner};
};

TEST_F(Combo, ReleaseOpensTheCurrentList) {
  QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(1u, g_calls.size());
  const MenuCall& c = g_calls[0];
  EXPECT_EQ(combo.GetSafeHwnd(), c.owner);
  // Rows are 25 pixels high. The width is the button's 120 less 2 on each side, and the list
  // starts 2 pixels right of the button's left edge and 24 pixels below its top.
  EXPECT_EQ(25, c.rowHeight);
  EXPECT_EQ(120 - 4, c.width);
  QPoint tl = combo.mapToGlobal(QPoint(0, 0));
  EXPECT_EQ((POINT{tl.x() + 2, tl.y() + 24}), c.pt);
  EXPECT_EQ(RGB(200, 200, 200), c.nr);
  EXPECT_EQ(RGB(67, 156, 200), c.dn);
  EXPECT_EQ(0, c.kind);
  ASSERT_EQ(3u, c.rows.size());
  // Top-level rows carry 255 as their parent, and each row's id is its item's value, not its
  // index.
  EXPECT_EQ(255, c.rows[1].parent);
  EXPECT_EQ(500, c.rows[1].id);
  EXPECT_EQ(u"Middle", U16Str(c.rows[1].text));
  // The release does not click the button.
  EXPECT_TRUE(owner.Of(WM_COMMAND).empty());

  combo.SetList(1);
  // An explicit popup width replaces the one derived from the button: 184 here instead of 116.
  combo.m_nPopupWidth = 184;
  QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(2u, g_calls.size());
  EXPECT_EQ(1, g_calls[1].kind);
  EXPECT_EQ(184, g_calls[1].width);
  ASSERT_EQ(1u, g_calls[1].rows.size());
  EXPECT_EQ(7, g_calls[1].rows[0].id);
}

// On the popup library itself: the list opens with the selected item's row
// highlighted, so the first Down goes to the item after it and Up to the one
// before; with nothing selected Down goes to the first. A selection kept from
// another list is not a row of this one.
TEST_F(Combo, TheListOpensOnTheSelectedRowAndTheKeysGoOnFromIt) {
  // Loads the popup library from the built program folder, so the keys below are handled by a real
  // list.
  g_szModuleDir = MORVAK_BINARY_DIR "/bin/";
  ASSERT_NE(nullptr, LoadMenuExDll());
  // List 1 now holds values 7, 8 and 9, three rows like list 0, so a kept index 2 would exist in
  // it as well.
  combo.AddItem(u"Second", 8, 1);
  combo.AddItem(u"Other end", 9, 1);
  const struct {
    const char* what;
    int list, selected;
    Qt::Key key;
    int picked;
  } cases[] = {
      {"Down from the middle row", 0, 1, Qt::Key_Down, 1000},
      {"Up from the middle row", 0, 1, Qt::Key_Up, 125},
      {"Down from the last row goes round", 0, 2, Qt::Key_Down, 125},
      {"Down with nothing selected", 0, -1, Qt::Key_Down, 125},
      {"Down with another list's selection", 1, 2, Qt::Key_Down, 7},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    // The selection is set while list 0 is current, then the list is switched. With Middle
    // selected, Down gives 1000 and Up gives 125, and Down from High wraps round to 125.
    combo.SetList(0);
    combo.SetCurSel(t.selected);
    combo.SetList(t.list);
    QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(&owner, t.key);
    QTest::keyClick(&owner, Qt::Key_Return);
    Pump();
    EXPECT_EQ(t.picked, combo.GetUserData());
    // Closes the list so that each case opens a fresh one.
    DestroyMenuEx();
  }
}

TEST_F(Combo, PickSelectsAndSendsCommand) {
  Pick(1000, 0);
  auto cmds = owner.Of(WM_COMMAND);
  ASSERT_EQ(1u, cmds.size());
  EXPECT_EQ(MakeWParam(9, BN_CLICKED), cmds[0].wParam);
  EXPECT_EQ(reinterpret_cast<LPARAM>(combo.GetSafeHwnd()), cmds[0].lParam);
  // Value 1000 is the third item of list 0, so the index becomes 2 and the caption becomes High.
  EXPECT_EQ(1000, combo.GetUserData());
  EXPECT_EQ(2, combo.GetCurSel());
  EXPECT_EQ(u"High", combo.GetText());
  EXPECT_EQ(1, g_destroys);
  // A value the list lacks changes nothing and sends nothing.
  Pick(42);
  EXPECT_EQ(1u, owner.Of(WM_COMMAND).size());
  EXPECT_EQ(2, combo.GetCurSel());
  EXPECT_EQ(2, g_destroys);
}

TEST_F(Combo, DuplicateValuesSelectTheFirst) {
  // Index 3 also has value 125, but the search stops at index 0.
  combo.AddItem(u"Low again", 125);
  Pick(125);
  EXPECT_EQ(0, combo.GetCurSel());
  EXPECT_EQ(u"Low", combo.GetText());
}

TEST_F(Combo, TwentyItemsAtMost) {
  // Only the first 20 of the 25 items are kept (values 2000 to 2019), so 2020 is not found.
  for (int i = 0; i < 25; ++i) combo.AddItem(u"Item", 2000 + i, 2);
  combo.SetList(2);
  QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(20u, g_calls[0].rows.size());
  EXPECT_EQ(FALSE, combo.SelectByValue(2020));
  EXPECT_EQ(TRUE, combo.SelectByValue(2019));
  EXPECT_EQ(19, combo.GetCurSel());
}

TEST_F(Combo, NamesAndSelectionRules) {
  combo.AddItem(u"A name of more than twenty chars", 1, 3);
  combo.AddItem(nullptr, 2, 3);
  EXPECT_EQ(FALSE, combo.AddItem(u"x", 1, 4));
  EXPECT_EQ(FALSE, combo.AddItem(u"x", 1, -1));
  combo.SetList(3);
  EXPECT_EQ(u"A name of more than", combo.GetItemName(0));  // 19 characters
  EXPECT_EQ(u"", combo.GetItemName(1));
  // The first argument is the item's value, not its index: value 2 is the second item of list 3,
  // and that item is renamed.
  combo.SetItemName(2, u"Second", 3);
  EXPECT_EQ(u"Second", combo.GetItemName(1));

  combo.SetCurSel(1);
  EXPECT_EQ(2, combo.GetUserData());
  combo.SetCurSel(5);  // past the end: nothing
  EXPECT_EQ(1, combo.GetCurSel());
  // Index 1 and its caption come from list 3 and survive the switch, even though list 0's second
  // item is Middle.
  combo.SetList(0);  // switching lists keeps selection and caption
  EXPECT_EQ(1, combo.GetCurSel());
  EXPECT_EQ(u"Second", combo.GetText());
  combo.SetCurSel(-1);
  EXPECT_EQ(-1, combo.GetCurSel());
  EXPECT_EQ(u"", combo.GetText());
  EXPECT_EQ(-1, combo.GetUserData());
  combo.SetList(9);  // ignored
  EXPECT_EQ(0, combo.GetList());
}

TEST_F(Combo, DoubleClickEventOpensNothingAndEmptyListOpensNothing) {
  QTest::mouseDClick(&combo, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(g_calls.empty());
  combo.SetList(2);  // empty
  QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(g_calls.empty());
  // Without the library nothing opens either.
  combo.SetList(0);
  g_pfnCreateMenuEx = nullptr;
  QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(g_calls.empty());
}

// Rows of 25 pixels, as the list draws them, on a screen whose work area ends
// at y 1024 and whose full-screen bottom is 1000.
TEST(ComboPos, TheListOpensBelowItsButtonOrEndsAtItsTopAndLeavesItUncoveredWhenItFitsOnOneSide) {
  const RECT work{0, 0, 1280, 1024};
  struct Case {
    const char* what;
    RECT button;
    int rows;
    POINT at;
  } cases[] = {
      {"room below", {100, 900, 220, 925}, 3, {102, 925}},
      {"past the full-screen bottom: above, ending at the button's top", {100, 900, 220, 925}, 4, {102, 800}},
      {"twenty rows near the bottom: above", {100, 900, 220, 925}, 20, {102, 400}},
      {"twenty rows, no room above: below", {100, 60, 220, 85}, 20, {102, 85}},
      {"ends at the full-screen bottom: below", {100, 875, 220, 900}, 4, {102, 900}},
      {"past it, room only below in the work area: below", {100, 20, 220, 45}, 39, {102, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the last case 39 rows (975 pixels) from y 45 end at 1020. That is past 1000 but inside
    // the work area's 1024, and 975 pixels do not fit above y 20, so the list goes below.
    EXPECT_EQ(c.at, CComboBtn::DropDownPos(c.button, c.rows, 1000, work));
  }
}

}  // namespace

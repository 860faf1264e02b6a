// The placement rule of popup menus and drop-down lists, without windows:
// which screen holds a control, above or below it, and the shift that keeps a
// popup inside that screen's work area.
#include "ui/controls/popupplace.h"

#include <gtest/gtest.h>

#include <vector>

// How a failed check shows a point. POINT lives in the global namespace, so
// the printer is found there.
static void PrintTo(const POINT& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

using popupplace::Screen;

// Two screens side by side: a 1600x1000 primary with a 40-pixel panel at its
// bottom, and a 1280x1024 screen to its right with a 30-pixel panel at its top.
const std::vector<Screen> kTwoScreens = {
    {RECT{0, 0, 1600, 1000}, RECT{0, 0, 1600, 960}},
    {RECT{1600, 0, 2880, 1024}, RECT{1600, 30, 2880, 1024}},
};


TEST(PopupPlace, TheScreenHoldingAControlIsTheOneWithItsCentreOrMostOfIt) {
  struct Case {
    const char* what;
    RECT control;
    size_t screen;
  } cases[] = {
      {"inside the primary", {100, 100, 180, 125}, 0},
      {"inside the second", {2000, 900, 2080, 925}, 1},
      {"centre on the second, crossing the edge", {1560, 400, 1660, 420}, 1},
      {"centre on the primary, crossing the edge", {1540, 400, 1620, 420}, 0},
      {"below the second screen's bottom, no overlap", {2000, 1100, 2080, 1125}, 1},
      {"left of everything", {-300, 10, -200, 30}, 0},
      {"partly above the primary", {10, -40, 90, 10}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.screen, popupplace::ScreenIndexFor(c.control, kTwoScreens));
  }
}

TEST(PopupPlace, AListOpensBelowItsControlUnlessItWouldPassTheFullScreenBottom) {
  const RECT work{1600, 30, 2880, 1024};
  const int bottom = popupplace::FullScreenBottom(work, 24);
  EXPECT_EQ(1000, bottom);
  struct Case {
    const char* what;
    RECT control;
    int height;
    POINT at;
  } cases[] = {
      {"room below", {1700, 100, 1800, 125}, 200, {1702, 125}},
      {"ends exactly at the limit", {1700, 775, 1800, 800}, 200, {1702, 800}},
      {"one pixel past the limit", {1700, 776, 1800, 801}, 200, {1702, 576}},
      {"taller than the room above too: above, the shift comes later", {1700, 447, 1800, 472}, 600, {1702, -153}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.at, popupplace::OpenBelowOrAbove(c.control, c.control.left + 2, c.height, bottom));
  }
}

TEST(PopupPlace, AMenuOpensOnASideOfItsControlWhereItFitsAndOnTheRoomierSideOnlyWhenItFitsOnNeither) {
  // A 1000-pixel screen without panels, a 24-pixel title bar: the openers'
  // rule opens above once a menu would pass y 976. Key 8's menu in game mode
  // has 24 rows of 22 pixels.
  const RECT work{0, 0, 1280, 1000};
  const int bottom = popupplace::FullScreenBottom(work, 24);
  const int h = 528;
  struct Case {
    const char* what;
    RECT control;
    int height;
    int y;
  } cases[] = {
      {"room below within the rule: below", {300, 100, 470, 125}, h, 125},
      {"ends at the rule's limit: below", {300, 423, 470, 448}, h, 448},
      {"past the rule's limit, room above: above", {300, 760, 470, 785}, 200, 560},
      {"past the rule's limit, room on both sides: above, as the rule picks", {300, 765, 470, 790}, 200, 565},
      {"528 needed, 528 free below, 447 above: below", {300, 447, 470, 472}, h, 472},
      {"528 needed, 546 free below: below", {300, 429, 470, 454}, h, 454},
      {"528 needed, 527 free below, 448 above: the roomier side, below", {300, 448, 470, 473}, h, 473},
      {"fits neither, more room above: above", {300, 520, 470, 545}, h, 520 - h},
      {"fits neither, as much room on each side: the rule's side", {300, 480, 470, 520}, 600, 480 - 600},
      {"528 free above and not below: above", {300, 528, 470, 553}, h, 0},
      {"control below the work area's bottom: above", {300, 1010, 470, 1035}, 200, 810},
      {"control above the work area's top: below", {300, -40, 470, -15}, 200, -15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ((POINT{302, c.y}), popupplace::OpenBesideControl(c.control, 302, c.height, bottom, work));
  }
  // The work area of a second screen below the first.
  const RECT lower{0, 1000, 1280, 2000};
  EXPECT_EQ((POINT{0, 1472}), popupplace::OpenBesideControl({0, 1447, 170, 1472}, 0, h, 1976, lower));
  EXPECT_EQ((POINT{0, 1528 - h}), popupplace::OpenBesideControl({0, 1528, 170, 1553}, 0, h, 1976, lower));
  // Without a screen the rule's choice stands.
  EXPECT_EQ((POINT{0, 447 - h}), popupplace::OpenBesideControl({0, 447, 170, 472}, 0, h, bottom, RECT{}));
}

TEST(PopupPlace, APopupIsShiftedTheLeastDistanceIntoTheWorkArea) {
  const RECT primary = kTwoScreens[0].work;  // 0,0 - 1600,960
  const RECT second = kTwoScreens[1].work;   // 1600,30 - 2880,1024
  struct Case {
    const char* what;
    POINT asked;
    int width, height;
    RECT work;
    POINT at;
  } cases[] = {
      {"inside stays", {100, 200}, 170, 528, primary, {100, 200}},
      {"above the top edge (key 8's menu at y -81)", {300, -81}, 170, 528, primary, {300, 0}},
      {"past the bottom panel", {300, 700}, 170, 528, primary, {300, 960 - 528}},
      {"past the right edge, not onto the next screen", {1500, 100}, 170, 200, primary, {1600 - 170, 100}},
      {"left of the second screen's left edge", {1580, 100}, 170, 200, second, {1600, 100}},
      {"under the second screen's top panel", {1700, 10}, 170, 200, second, {1700, 30}},
      {"past the second screen's bottom", {2800, 1000}, 170, 200, second, {2880 - 170, 1024 - 200}},
      {"taller than the area keeps its top row on the screen", {300, -500}, 170, 1200, primary, {300, 0}},
      {"wider than the area keeps its left edge on the screen", {-50, 10}, 1700, 100, primary, {0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.at, popupplace::ShiftIntoArea(c.asked, c.width, c.height, c.work));
  }
}

TEST(PopupPlace, AWindowDraggedPastTheWorkAreaKeepsItsTitleInReach) {
  const RECT primary = kTwoScreens[0].work;  // 0,0 - 1600,960
  const RECT second = kTwoScreens[1].work;   // 1600,30 - 2880,1024
  struct Case {
    const char* what;
    POINT asked;
    int width;
    RECT work;
    POINT at;
  } cases[] = {
      {"inside stays", {100, 200}, 600, primary, {100, 200}},
      {"partly past the left edge stays", {-500, 200}, 600, primary, {-500, 200}},
      {"past the left edge keeps 100 pixels", {-550, 200}, 600, primary, {-500, 200}},
      {"past the right edge keeps 100 pixels", {1550, 200}, 600, primary, {1500, 200}},
      {"narrower than 100 pixels stays whole", {-30, 200}, 80, primary, {0, 200}},
      {"its title above the top edge comes down", {100, -18}, 600, primary, {100, 0}},
      {"its title past the bottom edge comes up", {100, 950}, 600, primary, {100, 960 - 36}},
      {"under the second screen's top panel", {1700, 10}, 600, second, {1700, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.at, popupplace::KeepTitleInArea(c.asked, c.width, 36, c.work, 100));
  }
}

TEST(PopupPlace, ASubmenuOpensRightOfItsRowOrLeftAtTheEdgeAndStaysOnTheScreen) {
  const RECT work = kTwoScreens[0].work;
  struct Case {
    const char* what;
    RECT head;
    int width, height;
    POINT at;
  } cases[] = {
      {"room on the right", {100, 300, 270, 322}, 170, 220, {270, 300}},
      {"right edge: on the left", {1400, 300, 1570, 322}, 170, 220, {1230, 300}},
      {"near the bottom: shifted up", {100, 900, 270, 922}, 170, 220, {270, 960 - 220}},
      {"ends at the right edge: on the right", {100, 300, 1430, 322}, 170, 220, {1430, 300}},
      {"starts at the left edge's width: on the left", {170, 300, 1440, 322}, 170, 220, {0, 300}},
      {"fits neither, more room right: right, shifted", {100, 300, 270, 322}, 1400, 220, {200, 300}},
      {"fits neither, more room left: left, shifted", {1330, 300, 1500, 322}, 1400, 220, {0, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.at, popupplace::PlaceSubmenu(c.head, c.width, c.height, work));
  }
}

// Where a compositor puts a popup on the terms of `p` asked at `at`, with the
// anchor and gravity flipped on x and on y as the positioner's constraint
// adjustment lets it when the popup does not fit.
POINT CompositorsPlace(const waylandpopups::Positioner& p, POINT at, bool flipX, bool flipY) {
  using namespace waylandpopups;
  const RECT r{p.anchorRect.left + at.x, p.anchorRect.top + at.y, p.anchorRect.right + at.x,
               p.anchorRect.bottom + at.y};
  bool anchorLeft = p.anchor == kTopLeft || p.anchor == kBottomLeft;
  bool anchorTop = p.anchor == kTopLeft || p.anchor == kTopRight;
  bool growsRight = p.gravity == kTopRight || p.gravity == kBottomRight;
  bool growsDown = p.gravity == kBottomLeft || p.gravity == kBottomRight;
  POINT offset = p.offset;
  if (flipX) anchorLeft = !anchorLeft, growsRight = !growsRight, offset.x = -offset.x;
  if (flipY) anchorTop = !anchorTop, growsDown = !growsDown, offset.y = -offset.y;
  const int x = anchorLeft ? r.left : r.right, y = anchorTop ? r.top : r.bottom;
  return POINT{(growsRight ? x : x - p.width) + offset.x, (growsDown ? y : y - p.height) + offset.y};
}

// On Wayland the compositor is asked for each menu where the program asks
// for it, and may flip it to the other side of what it opens from when it
// does not fit there: a menu below or above its control to the control's
// other side, a context menu to the other side of its corner, a submenu to
// its row's other side. Each may be slid along the output's edge as well.
TEST(PopupPlace, OnWaylandAMenuThatDoesNotFitIsFlippedToTheOtherSideOfWhatItOpensFrom) {
  using namespace waylandpopups;
  struct Case {
    const char* what;
    bool submenu;
    RECT from;
    POINT asked;
    int width, height;
    uint32_t flips;  // the flips the compositor may make
    POINT flipped;   // where they put it
  } cases[] = {
      {"below a key, two pixels in", false, {100, 400, 160, 430}, {102, 430}, 200, 300, kFlipY, {102, 100}},
      {"above a drop-down", false, {20, 900, 204, 925}, {22, 768}, 182, 132, kFlipY, {22, 925}},
      {"at a click in its window", false, {0, 0, 400, 300}, {50, 60}, 150, 80, kFlipX | kFlipY, {-99, -19}},
      {"a submenu right of its row", true, {300, 100, 420, 122}, {420, 100}, 150, 80, kFlipX, {150, 100}},
      {"a submenu left of its row", true, {300, 100, 420, 122}, {150, 100}, 150, 80, kFlipX, {420, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Positioner p = c.submenu ? popupplace::SubmenuPositioner(c.from, c.asked, c.width, c.height)
                                   : popupplace::MenuPositioner(c.from, c.asked, c.width, c.height);
    EXPECT_EQ(c.width, p.width);
    EXPECT_EQ(c.height, p.height);
    EXPECT_EQ(c.asked, CompositorsPlace(p, c.asked, false, false)) << "where it fits it stays where asked";
    EXPECT_EQ(c.flips, p.adjustment & (kFlipX | kFlipY));
    EXPECT_EQ(kSlideX | kSlideY, p.adjustment & (kSlideX | kSlideY));
    EXPECT_EQ(c.flipped, CompositorsPlace(p, c.asked, c.flips & kFlipX, c.flips & kFlipY));
  }
}

TEST(PopupPlace, OnlyWaylandPlacesWindowsForTheProgram) {
  EXPECT_TRUE(popupplace::ProgramPlacesWindows("xcb"));
  EXPECT_TRUE(popupplace::ProgramPlacesWindows("offscreen"));
  EXPECT_FALSE(popupplace::ProgramPlacesWindows("wayland"));
  EXPECT_FALSE(popupplace::ProgramPlacesWindows("wayland-egl"));
}

// Qt's X11 platform sets a window's opacity; the others have none to set
// (Qt warns at every try).
TEST(PopupPlace, OnlyX11SetsAWindowsOpacity) {
  EXPECT_TRUE(popupplace::PlatformSetsWindowOpacity("xcb"));
  EXPECT_FALSE(popupplace::PlatformSetsWindowOpacity("wayland"));
  EXPECT_FALSE(popupplace::PlatformSetsWindowOpacity("wayland-egl"));
  EXPECT_FALSE(popupplace::PlatformSetsWindowOpacity("offscreen"));
}

}  // namespace

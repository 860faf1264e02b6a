// Where a popup menu or drop-down list opens: plain rules, no windows. The
// program places its popups itself only where the window system lets it (X11);
// on Wayland a popup is placed by the compositor relative to its parent window
// and the program's coordinates of top-level windows are not the screen's.
//
// One rule for every popup: the opener chooses above or below its control (the
// control's rule, measured against the screen that holds the control), then
// the popup is shifted so it lies wholly inside that screen's work area. A
// popup that fits on one side of its control inside the work area opens on a
// side where it fits, so that the shift never lays it over its control.
// Rectangles are in screen pixels, right and bottom exclusive.
#pragma once
#include <string_view>
#include <vector>

#include "base/types.h"
#include "platform/qt/waylandpopups.h"

namespace popupplace {

struct Screen {
  RECT geometry;  // the whole screen
  RECT work;      // less the desktop's panels
};

// True when the program moves its own top-level windows and popups to the
// places it computes; false where the platform places them (Wayland, by Qt's
// platform name).
bool ProgramPlacesWindows(std::string_view platformName);

// True where the window system draws a whole window at an opacity the program
// sets (X11); elsewhere (Wayland) a window fades by what it paints into its
// per-pixel alpha.
bool PlatformSetsWindowOpacity(std::string_view platformName);

// The screen that holds `control`: the one containing its centre, else the one
// it overlaps most, else the one nearest to its centre. `screens` not empty;
// index into it.
size_t ScreenIndexFor(const RECT& control, const std::vector<Screen>& screens);

// The lowest y a popup below a control may reach before it opens above
// instead: the bottom of the work area less a title bar's height, as the
// openers' rule has it.
int FullScreenBottom(const RECT& work, int titleBarHeight);

// Top-left corner of a list of `height` pixels opened from `control` at x
// `left`: below the control, or above it when its bottom plus `height` passes
// `fullScreenBottom`.
POINT OpenBelowOrAbove(const RECT& control, int left, int height, int fullScreenBottom);

// Top-left corner of a popup of `height` pixels opened from `control` at x
// `left` on the screen whose work area is `work`: on the side
// OpenBelowOrAbove picks when the popup fits there inside `work`, else on the
// other side when it fits there, else on the side with more room, from where
// ShiftIntoArea moves it into the area. An empty `work` (no screen) leaves
// OpenBelowOrAbove's choice.
POINT OpenBesideControl(const RECT& control, int left, int height, int fullScreenBottom, const RECT& work);

// Shifts a popup of `width` x `height` asked at `topLeft` the least distance
// that puts it wholly inside `work`; a popup larger than the area keeps its
// top or left edge on the area's.
POINT ShiftIntoArea(POINT topLeft, int width, int height, const RECT& work);

// A submenu beside the row `head` of its menu: to the right of the row when it
// fits there inside `work`, else to its left when it fits there, else on the
// side with more room; then shifted into `work`.
POINT PlaceSubmenu(const RECT& head, int width, int height, const RECT& work);

// Where a window dragged to `topLeft` is put so that its title stays in
// reach: its top `titleHeight` pixels wholly inside `work` top to bottom (from
// the top of the area when it is lower than that), and at least `keep`
// pixels of its width (all of a narrower window) inside it left to right.
POINT KeepTitleInArea(POINT topLeft, int width, int titleHeight, const RECT& work, int keep);

// Where the compositor places windows (Wayland): the terms on which it is
// asked to place a menu of `width` x `height` that the program asks at
// `topLeft`, opening from `control`. Below or above the control (the corner
// on its bottom or top edge): anchored to the control on that side, and
// flipped to the other side or slid along the output's edge when it does not
// fit there. Anywhere else (a context menu at a click): anchored at that
// corner, flipped or slid either way.
waylandpopups::Positioner MenuPositioner(const RECT& control, POINT topLeft, int width, int height);

// The same for a submenu asked at `topLeft` beside its head row `head`:
// anchored to the row on that side, flipped to its other side or slid along
// the output's edge when it does not fit there.
waylandpopups::Positioner SubmenuPositioner(const RECT& head, POINT topLeft, int width, int height);

}  // namespace popupplace

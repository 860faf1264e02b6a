// Where the compositor is asked to put the program's next popup on Wayland.
//
// A Wayland client does not know where its windows stand on the output, so
// only the compositor can keep a popup on it: the client says what the popup
// opens from (an anchor rectangle in its parent), on which side, and how the
// compositor may move it when it does not fit there (flip it to the other
// side, slide it along the edge). Qt's Wayland client (6.4, as Debian 12
// ships it) anchors every popup at a one-pixel point, its own top-left
// corner: a compositor that flips a menu which does not fit below its key
// flips it about that corner, over the key, and a submenu over its menu.
// The program states its own terms for the popup it is about to show
// (PlaceNextPopup, right before showing it); they replace Qt's on that
// popup's positioner when the popup's size matches, and are forgotten once
// the events queued when they were given have run.
//
// The program's executables export wl_proxy_marshal_array_flags (see
// CMakeLists.txt), which libwayland calls for every request the program
// sends; every request is passed on unchanged but those terms.
#pragma once
#include <cstdint>

#include "base/types.h"

namespace waylandpopups {

// The positioner's anchor and gravity values.
enum Edge : uint32_t {
  kTopLeft = 5,
  kBottomLeft = 6,
  kTopRight = 7,
  kBottomRight = 8,
};

// The positioner's constraint adjustment bits.
enum Adjust : uint32_t {
  kSlideX = 1,
  kSlideY = 2,
  kFlipX = 4,
  kFlipY = 8,
};

struct Positioner {
  int width = 0, height = 0;  // the popup's size
  RECT anchorRect{};          // relative to the popup's asked top-left corner
  uint32_t anchor = kTopLeft;
  uint32_t gravity = kBottomRight;
  POINT offset{};               // of the popup from its anchor point
  uint32_t adjustment = 0;      // Adjust bits
};

// The terms for the popup shown next; UI thread only.
void PlaceNextPopup(const Positioner& p);

}  // namespace waylandpopups

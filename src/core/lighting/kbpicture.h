// Rules of the keyboard picture's mouse input, without a window: which key a
// point hits, whether a press and release count as a click or a rubber band,
// and which keys a band selects. Only the keyboard's keys count (the slots
// below its key count); slots past it are empty and never hit or selected.
#pragma once
#include <vector>

#include "base/types.h"
#include "core/lighting/kbpreview.h"

// The one key drawn as a polygon: its slot (-1 none) and closed outline.
struct KbKeyPolygon {
  int slot = -1;
  std::vector<POINT> points;
};

// The first slot below `keyCount` that contains the point: the polygon slot
// by its outline, every other slot by its rectangle (left and top inclusive,
// right and bottom exclusive); -1 none.
int KbHitTest(const KB_KEY_SLOT* slots, int keyCount, const KbKeyPolygon& polygon, int x, int y);

// The band spanned by two points, the smaller coordinates as left and top.
RECT KbBandRect(POINT anchor, POINT current);

// A press and release count as a click when the pointer did not move or the
// band is no wider than slot 0's key, however tall it is.
bool KbBandIsClick(POINT anchor, POINT current, const RECT& band, const RECT& slot0);

// The slots below `keyCount` whose middle the band covers (left and top
// inclusive, right and bottom exclusive), in slot order, into `out`; the rest
// of `out` is 0xFFFF. Returns how many were selected. A key the band only
// touches at an edge or a corner is not selected, as a user reading the
// picture sees it outside the band.
int KbSelectInBand(const KB_KEY_SLOT* slots, int keyCount, const RECT& band, WORD (&out)[KB_SLOTS]);

// The rules of the shared dialogs that need no window: the entry filter of
// the message dialog's text mode, where a message stands in its box and
// where a skinned dialog is placed.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

// Position of the first of the 29 characters that may not be typed into a
// name; npos when there is none.
size_t FindForbiddenChar(std::u16string_view text);
// The text mode's rule: at most the first 49 characters are looked at; the
// text is cut before the first forbidden one. Returns true when it was cut.
bool FilterEntryText(std::u16string& text);
// The hint of a text entry cut to the `most` characters its destination
// holds, in the language of the loaded text file.
std::u16string EntryCutText(int most);

// Placement of a dialog of w x h over its parent's window rectangle, or on
// the screen when it does not fit or leaves the screen.
POINT MsgDlgPosition(const RECT& parent, bool hasParent, int w, int h, int screenW, int screenH);

// Where a dialog of w x h placed at `at` goes so that it leaves `keep` (a
// picture the dialog is about) in sight, inside `work` (screen pixels): where
// it is when it covers none of `keep`; else at the same x just below `keep`,
// else just above it, where it fits in `work`; else on the side with more
// room, kept inside `work`, covering as little of `keep` as it can.
POINT PlaceClearOf(POINT at, int w, int h, const RECT& keep, const RECT& work);

// Where a message of `textHeight` pixels stands in a message box whose
// picture is `boxHeight` high: from kMessageTextTop while it ends above the
// buttons' band, else higher, up to under the caption band, and when it is
// taller still the box grows by `grow` so that it ends above the buttons
// (the box never taller than `maxBoxHeight`).
struct MESSAGE_PLACE {
  int top;
  int grow;
};
inline constexpr int kMessageTextLeft = 100, kMessageTextTop = 90, kMessageTextWidth = 370;
inline constexpr int kMessageTextTopMost = 48;   // under the caption band
inline constexpr int kMessageButtonsBand = 50;   // the buttons and their margin, from the bottom
MESSAGE_PLACE PlaceMessageText(int textHeight, int boxHeight, int maxBoxHeight);

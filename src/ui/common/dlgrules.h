// The rules of the shared dialogs that need no window: the entry filter of
// the message dialog's text mode and where a skinned dialog is placed.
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

// Placement of a dialog of w x h over its parent's window rectangle, or on
// the screen when it does not fit or leaves the screen.
POINT MsgDlgPosition(const RECT& parent, bool hasParent, int w, int h, int screenW, int screenH);

// The keyboard's gesture functions: seven key records in the keyboard block
// of a profile (from PROFILE offset 23860), the function menu of the gesture
// panel and the record a menu pick becomes. Keyboards whose [OPT] KbFw is 20
// have the table; the panel shows seven gestures for KbFw 20 and 30 and none
// for any other firmware.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "base/types.h"
#include "core/keys/keycombo.h"
#include "core/keys/keyinfo.h"

struct PROFILE;

// Gestures the panel shows for a keyboard firmware code.
int KbGestureCount(int kbFw);

// Gesture i of the current keyboard's table: false unless 0 <= i < count,
// there is a profile and [OPT] KbFw is 20.
bool GetKbGestureKey(const PROFILE* profile, int i, int count, KeyInfo* out);
// Writes gesture i, keeping the matrix index the profile holds for it.
bool SetKbGestureKey(PROFILE* profile, int i, int count, const KeyInfo& in);

// One row of the gesture function menu.
struct GEST_MENU_ROW {
  int parent;            // 255 top level, else the row holding the submenu
  DWORD value;           // reported by the pick
  const char* textKey;   // "tc_msg16"
  const char* suffix;    // appended to the text: " +", " -" or ""
};
// The menu: rows only for KbFw 20.
std::span<const GEST_MENU_ROW> KbGestureMenu(int kbFw);

// The record a pick becomes. Type 2: function 0x020000A1 with the captured
// combination (the caller asks for it first); types 3, 4 and 8: the value;
// type 5: the picked macro record with function 0x05000000; any other type:
// the all-zero record.
KeyInfo KbGestureKeyFromPick(DWORD value, const KEY_COMBO& combo, const KeyInfo& macroPick);

// A gesture of a stored profile moved off a matrix word where the keyboard
// would have played it as a key, or as another gesture.
struct KB_GESTURE_MOVE {
  int gesture;  // 0 to KB_GESTURE_KEYS - 1
  int from;     // the word it had
  int to;       // the word it has now; -1: none, it is not sent
};
// For a profile read from a file (pro.dct, an imported profile) while the
// keyboard with gestures is configured: each gesture the keyboard would not
// take at its word (Kb475GestureWords with g_defKEY) gets the place the
// configuration gives it (g_defGestKEY) when that one reaches no key and no
// other gesture, else none. Functions stay. Returns the gestures moved.
std::vector<KB_GESTURE_MOVE> MoveKbGesturesOffKeys(PROFILE* profile);

// The gestures moved in the profile of that name.
struct KB_GESTURES_MOVED {
  std::u16string profile;
  std::vector<KB_GESTURE_MOVE> moves;
};
// What the user is told of them, in one message.
std::u16string KbGesturesMovedMessage(const std::vector<KB_GESTURES_MOVED>& moved);

// The keyboard's gesture functions: seven key records in the keyboard block
// of a profile (from PROFILE offset 23860), the function menu of the gesture
// panel and the record a menu pick becomes. Keyboards whose [OPT] KbFw is 20
// have the table; the panel shows seven gestures for KbFw 20 and 30 and none
// for any other firmware.
#pragma once
#include <span>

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

// Capturing one key with its modifiers from the keyboard, as the key-function
// picker, the rapid-fire dialog and the macro editors let the user press the
// key a button or an event is to send. The keys arrive as virtual-key codes
// (left and right modifiers apart: 160/161 Shift, 162/163 Ctrl, 164/165 Alt,
// 91/92 Win; the generic 16, 17 and 18 count as left-hand keys).
#pragma once
#include <cstddef>

#include "base/types.h"
#include "core/keys/keyinfo.h"

// One key with its modifiers, 4 bytes. All zero is the empty combination.
struct KEY_COMBO {
  BYTE byModifiers;  // KEYMOD_* bits, in the order of the HID modifier byte
  BYTE byKey1;       // virtual-key code, 0 none
  BYTE byKey2;       // a second key: preset by a caller, or captured by the key-function picker
  BYTE byReserved;   // 0
  friend bool operator==(const KEY_COMBO&, const KEY_COMBO&) = default;
};
static_assert(sizeof(KEY_COMBO) == 4);
static_assert(offsetof(KEY_COMBO, byKey1) == 1);
static_assert(offsetof(KEY_COMBO, byKey2) == 2);

// Flag of a key event: the key was released.
constexpr DWORD KEYEVENT_UP = 0x80;

// Shift, Ctrl, Alt (generic or sided) and the two Win keys.
bool IsModifierKey(DWORD vk);
// Whether the combination holds the key: a modifier's group on either side,
// any other key as key1 or key2.
bool ComboHasKey(const KEY_COMBO& combo, DWORD vk);
// Keys (key1, key2 that are not 0) plus modifier groups present (Ctrl, Win,
// Alt, Shift, each once whichever side); both counts go to the caller.
int CountComboKeys(const KEY_COMBO& combo, int* keys, int* groups);

// One capture step for a key event of a dialog's combination (flags
// KEYEVENT_UP on release): auto-repeat is dropped (result 0, else 1), a
// modifier sets its bit (or, with modifier check boxes, is ignored), any
// other key becomes key1; a repeated modifier group, a third key, a pause of
// a second or more since the last counted key-down, or single-key mode start
// a new combination. `changed` tells whether what the box shows may have
// changed. The memory of the last key event and of the last counted key-down
// is shared by every dialog of the program and outlives them, so a key held
// while one dialog closed is dropped once in the next. `nowMs` is a
// millisecond tick (TickCountMs).
// With `secondKey` (the key-function picker) a key other than key1 fills
// key2 while that is empty, and a third key is dropped.
int KeyComboStep(KEY_COMBO& combo, BOOL singleKey, BOOL modifierChecks, DWORD vk, DWORD flags, DWORD nowMs,
                 bool* changed = nullptr, BOOL secondKey = FALSE);

// OK with the modifier check boxes shown: the ticked boxes are added to the
// combination's left-hand bits.
void AddCheckedModifiers(KEY_COMBO& combo, bool shift, bool ctrl, bool alt, bool win);

// Forgets the shared memory of KeyComboStep (tests).
void ResetKeyComboMemory();

// The monotonic millisecond tick (GetTickCount).
DWORD TickCountMs();

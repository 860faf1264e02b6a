// The one translator of keyboard events into the program's key codes (the
// Windows virtual-key numbers that records store). Left and right Shift,
// Ctrl, Alt and Super are told apart (160/161, 162/163, 164/165, 91/92) from
// the native scan code, and auto-repeat is dropped. Every key capture (key
// combinations, the macro recorder, the key picker, the reactive preview)
// goes through it. The keypad's Enter is the program's own code 0xFD.
#pragma once
#include <Qt>
#include <cstdint>

#include "core/base/types.h"

class QEvent;
class QKeyEvent;

// A key event as the captures see it.
struct CAPTURED_KEY {
  DWORD vk;       // virtual-key code, 0 when the key has none
  bool up;        // released
  bool extended;  // a key of the extended set (right Ctrl/Alt, the navigation block, keypad Enter and /)
};

// Translates a key press or release. False for other events, for
// auto-repeated presses and releases, and for keys without a code.
bool TranslateKeyEvent(const QEvent* event, CAPTURED_KEY* out);

// The code of a key from its parts: Qt's key and modifiers, and the native
// scan code (an XKB keycode: the kernel's key number plus 8) and native
// virtual key (an X keysym) where the platform gives them, 0 otherwise.
// Letters follow the keyboard layout; digits and punctuation follow the key's
// place (the code of the key on a US layout), as Windows gives them.
DWORD KeyToVk(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode, uint32_t nativeVirtualKey,
              bool* extended = nullptr);

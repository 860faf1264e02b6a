// Turns a Qt key event into the program's key code (Windows virtual-key
// numbers), telling the left and right Shift, Ctrl, Alt and Super keys apart
// by the native scan code: the translator of platform/qt/keytranslate.h.
#pragma once
#include "core/base/types.h"

class QKeyEvent;

UINT QtKeyToVk(const QKeyEvent* e);
// The same from the parts of an event: Qt key, native scan code (X11
// keycode), and whether it came from the keypad.
UINT QtKeyToVk(int key, UINT scanCode, bool keypad);

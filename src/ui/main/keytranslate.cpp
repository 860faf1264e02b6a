/*
 * Forwards a QKeyEvent, or its key, scan code and keypad flag, to KeyToVk; a null event yields 0.
 */
#include "ui/main/keytranslate.h"

#include <QKeyEvent>

#include "platform/qt/keytranslate.h"

UINT QtKeyToVk(const QKeyEvent* e) {
  if (!e) return 0;
  return KeyToVk(e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey());
}

UINT QtKeyToVk(int key, UINT scan, bool keypad) {
  return KeyToVk(key, keypad ? Qt::KeypadModifier : Qt::NoModifier, scan, 0);
}

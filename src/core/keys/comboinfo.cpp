/*
 * Turns a captured KEY_COMBO into what a panel stores: a key record with only code, modifiers and
 * two keys set, a function code, or one single key.
 */
#include "core/keys/comboinfo.h"

KeyInfo KeyInfoFromCombo(const KEY_COMBO& combo, DWORD funcCode) {
  KeyInfo k{};
  k.dwFuncCode = funcCode;
  k.byModifiers = combo.byModifiers;
  k.byVk = combo.byKey1;
  k.byVk2 = combo.byKey2;
  return k;
}

DWORD ComboFuncCode(const KEY_COMBO& combo) {
  // Any nonzero modifier byte picks the combination code, even when no key accompanies it.
  return MakeFuncCode(FUN_TYPE_KEY, combo.byModifiers ? FUN_KEY_COMBO : FUN_KEY_VALUE);
}

DWORD ComboSingleKey(const KEY_COMBO& combo, DWORD current) {
  switch (combo.byModifiers) {
    case 0: return combo.byKey1;
    case KEYMOD_LCTRL: return 162;
    case KEYMOD_LSHIFT: return 160;
    case KEYMOD_LALT: return 164;
    case KEYMOD_LWIN: return 91;
    case KEYMOD_RCTRL: return 163;
    case KEYMOD_RSHIFT: return 161;
    case KEYMOD_RALT: return 165;
    case KEYMOD_RWIN: return 92;
    default: return current;
  }
}

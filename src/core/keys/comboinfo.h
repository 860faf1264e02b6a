// From a captured key combination (KEY_COMBO, keycombo.h) to what a panel
// stores: the key record of a key-combination function, or the one key a
// rapid-fire entry sends. The dialogs that capture decide the function code;
// these rules fill the rest, so every capture stores the same bytes.
#pragma once
#include "base/types.h"
#include "core/keys/keycombo.h"
#include "core/keys/keyinfo.h"

// A key record of type 2 holding the combination: every field zero except the
// function code, the modifier byte (+28), the first key (+29) and the second
// key (+30).
KeyInfo KeyInfoFromCombo(const KEY_COMBO& combo, DWORD funcCode);

// The code the mouse keys give a captured combination: type 2 with
// FUN_KEY_COMBO when the modifier byte is nonzero, FUN_KEY_VALUE without.
DWORD ComboFuncCode(const KEY_COMBO& combo);

// The one key a single-key capture stands for: the first key without
// modifiers, the modifier's own code (162, 160, 164, 91, 163, 161, 165, 92)
// when exactly one modifier bit is set, and `current` when several are.
DWORD ComboSingleKey(const KEY_COMBO& combo, DWORD current);

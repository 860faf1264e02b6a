// The rules by which a key of the keyboard picture gets a new function: what
// counts as the key's default, the keyboard's macro limit, and the store of a
// picked record into the profile's keyboard block (layer 0, the only layer).
// The main window runs them on the user-interface thread, under the profile
// lock, and does the rest (message, key mark, apply).
#pragma once
#include <string>

#include "base/types.h"
#include "core/keys/keyinfo.h"

struct PROFILE;

// Keys 0 to 131 are the keys the device's key matrix holds, the ones that
// count for the macro limit.
constexpr int KB_MACRO_LIMIT_KEYS = 132;
// Distinct macros the limit check collects at most.
constexpr int KB_MACRO_LIMIT_LIST = 50;

// A key is "default" when its function code, modifier byte, key and second
// key equal those of its default record; the picture marks the others.
bool IsKbKeyDefault(const KeyInfo& key, const KeyInfo& def);

// The number of distinct macros the keyboard can hold: the configured limit
// (g_nMaxKbMacros), and no more than the keyboard's device stores (ten for
// the 475 family, [OPT] KbFw 20).
int KbMacroLimit();

// 1 when giving a key the macro `macroId` would pass the limit: the distinct
// macros (type 5 or 12, found in the macro store) on keys 0 to 131 of the
// profile already fill it and `macroId` is not among them; 0 otherwise and
// without a profile (or one with identifier 0).
int IsKbMacroLimitReached(const PROFILE* profile, DWORD macroId);

// The message that tells the keyboard plays macro `macroId` cut: how many
// events it has and how many the keyboard's macro buffer keeps
// (KbMacroEventsHeld with g_nMacroMaxBytes); empty when it holds them all,
// or when the store has no such macro.
std::u16string KbMacroCutMessage(DWORD macroId);

enum class KbKeyStore {
  Ignored,     // no profile, a profile without identifier, or no key
  Unchanged,   // the same key combination is already there
  MacroLimit,  // a macro past the keyboard's limit: nothing stored
  Stored,
};

// Stores `record` on key `slot` of the profile: the key's default record with
// the function code, macro identifier, parameter, modifier byte, key, second
// key and modifier key taken from `record`. `isDefault` tells whether the
// key now holds its default function.
KbKeyStore StoreKbKeyFunction(PROFILE* profile, int slot, const KeyInfo& record, bool* isDefault = nullptr);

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

// A key is "default" when its function code, modifier byte, key and second
// key equal those of its default record; the picture marks the others.
bool IsKbKeyDefault(const KeyInfo& key, const KeyInfo& def);

// The number of distinct macros the keyboard can hold: the configured limit
// (g_nMaxKbMacros), and no more than the keyboard's macro buffers
// (KbMacroBufferCount) for the 475 family, [OPT] KbFw 20.
int KbMacroLimit();

// 1 when giving record `record` of the profile's keyboard block (a key slot
// 0-131, or KB_MATRIX_KEYS + a gesture) the macro of `pick` would pass the
// limit: with it, more distinct macros would want a buffer (KbMacrosWanted)
// than the limit, and more than before. A macro the keyboard plays already
// may go on another key. 0 otherwise, for any other function, and without a
// profile (or one with identifier 0).
int IsKbMacroLimitReached(const PROFILE* profile, int record, const KeyInfo& pick);

// The message that tells the keyboard plays macro `macroId` cut: how many
// events it has and how many the keyboard's macro buffer keeps
// (KbMacroEventsHeld with g_nMacroMaxBytes); empty when it holds them all,
// or when the store has no such macro.
std::u16string KbMacroCutMessage(DWORD macroId);

// The refusal of a macro past the limit on record `record` of the keyboard
// block (a key slot, or KB_MATRIX_KEYS + a gesture): it names the limit
// (KbMacroLimit) and the key or gesture (KbRecordsList), which keeps its
// function.
std::u16string KbMacroLimitText(int record);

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

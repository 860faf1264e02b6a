// The macro and recoil-macro identifiers that keys name. A key keeps its
// macro while the macro's file did not load (it shows it as missing), so the
// identifier stays that macro's: no other record is ever given an identifier
// a key names, and the editors neither delete nor move a file that did not
// load and that a key names.
//
// The keys are those of every profile of the list and of the default key
// tables; before the list is loaded (the start-up load of the macro files
// comes first), those of the profiles in pro.dct. Read on the user-interface
// thread, as the profile list is.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "core/keys/keyinfo.h"

struct KEY_NAMED_IDS {
  std::vector<DWORD> macros;   // named by macro keys, sorted, each once
  std::vector<DWORD> bullets;  // named by recoil-macro keys, sorted, each once
  // True when a key of either kind names the identifier.
  bool Names(DWORD id) const;
  // True when a key of the kind (MACRO_KIND_MACRO, MACRO_KIND_BULLET) names it.
  bool Names(DWORD id, int kind) const;
};
KEY_NAMED_IDS IdsNamedByKeys();

// True when a key of any profile (or a default key) names the identifier as
// a macro or a recoil macro.
bool IsMacroIdNamedByKeys(DWORD id);

// Whether the file or folder at `path` (a folder with everything below it)
// holds a macro file of the kind (IsMacroFileName) whose record the store
// does not hold and that a key names: its identifier (of the whole record,
// or of its first bytes when only they read) is named by a key of the kind;
// or its identifier cannot be read while a key of the kind names a record
// the store does not hold. Symbolic links are not followed: what they name
// is not the folder's.
bool HoldsNamedUnloadedMacro(const std::string& path, int kind);

// The one step of every door that stores a function on a key (the mouse
// keys, the recoil-macro key, the keyboard keys, the gestures, the profile
// and key-settings imports), before the key stores it: a key never names an
// identifier that only memory holds. When `key` plays a macro or a recoil
// macro (any other function is left alone) whose file does not carry its
// identifier (a file manager's duplicate held as a twin, macroidentity.h; a
// copy whose new identifier could not be written), the file is decided a
// copy now and the identifier written into it through the one write that
// gives a macro its home (SaveMacroAtHome): the key follows that file
// through renames, moves, the original's removal, a restart and an older
// homes file. Where it cannot be written the file stays the copy given that
// identifier (kept in the homes, the same at every start), logged.
// User-interface thread; takes the profile lock.
void GiveMacroToKey(const KeyInfo& key);

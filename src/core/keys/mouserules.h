// The rules of mouse key assignment: which key tables the mouse key panel
// shows, which key-set buttons it offers, the captions of a table, and
// whether a packed key record may be stored on a key (the left click stays
// usable, the mouse's macro capacity, the game-mode gun keys). Qt-free.
//
// Key tables live in the profile: three mouse modes, five key sets per mode,
// 21 KeyInfo records per key set. The panel remembers the table it shows
// (mode and key set) and every pick is stored there, so that a caption and
// the record it names always belong to one table.
//
// Functions that change a profile expect the caller to hold the profile lock
// (CProfileLock) around the call; none of them waits on anything.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "core/keys/keyinfo.h"
#include "core/keys/mousekeys.h"

struct MS_MACRO_CAPACITY;
struct PROFILE;


// Key table `set` of mouse `mode` (-1: the profile's current mode or key
// set; out-of-range values in the record count as 0). Null for a null
// profile or arguments outside -1..2 and -1..4.
KeyInfo* GetMouseKeyTable(PROFILE* profile, int mode, int set);

// Number of mouse keys the current sensor configuration shows (0..21); 0
// without a sensor configuration (MsKeyCountOf of pSensorCfg). The rules
// below that take a `keyCount` look only at the keys the mouse has
// (MsHasKey): a key past the count is neither sent nor counted.
int GetMsKeyCount();
// The sensor's KeyMask (bit i: key i greyed and disabled); 0 without one.
DWORD GetMsKeyMask();

// A profile with a non-zero identifier, gun firmware and mouse mode 1.
bool IsGunModeActive(const PROFILE* profile);
// Some record of the default key tables (3 modes x 21 keys) holds the code.
bool IsInDefaultMouseKeys(DWORD type, DWORD value);

// Keys the mouse has of mode 1's current key set that hold a recoil macro
// or a gun.
int CountGameKeys(PROFILE* profile, int keyCount);
// The most gun keys a new one may join: the key count - 1, or 6 without a
// sensor configuration.
int GetGameKeyLimit();
// The gun entry on key k is refused when k holds no gun or recoil key yet and
// the game keys already exceed the limit.
bool TooManyGameKeys(PROFILE* profile, const KeyInfo& current, int keyCount);
// Another key of the table (not k) that the mouse has holds the sniper key.
bool IsKeySnipeTakenElsewhere(const KeyInfo* table, int keyCount, int k);

// The left-click rule: r is the left click, or another key (not k, below
// keyCount) of the table holds it.
bool CheckPrimaryClickRule(const KeyInfo* table, int keyCount, int k, const KeyInfo& r);
// The macro capacity rule for a macro (type 5) or recoil macro (type 12)
// with identifier `id` on key k of the table: true refuses. The distinct
// macros and recoil macros of keys 0..19 (not k) that the mouse has and the
// stores hold are counted; an identifier already among them, or the one key
// k holds now, is allowed; otherwise no more than the mouse's buffers hold
// (`cap`, MsMacroCapacity of the firmware code), so Apply never leaves a key
// out.
bool CheckMacroLimits(const KeyInfo* table, int keyCount, int k, DWORD id, DWORD type,
                      const MS_MACRO_CAPACITY& cap);
// The refusal of a macro past the capacity, naming the limit.
std::u16string MacroCapacityText(const MS_MACRO_CAPACITY& cap);

// Stores r on key k of the shown table (mode, set) of the profile: the rules
// above, the key's matrix index from the default table, and the mode switch
// written into the current key sets of modes 0 and 1 (a key that held the
// mode switch there gets its mode-0 default back first). With `gameOption`
// the profile's game-mode option word is set too, only when r is stored.
// NoProfile without a profile or with identifier 0.
MsRefusal StoreMouseKey(PROFILE* profile, int mode, int set, int k, KeyInfo r, int keyCount,
                        const BYTE* gameOption = nullptr);

// Captions of keys 0..keyCount-1 of a table of mouse `mode`: a record whose
// function has no text is first restored from the mode's default record. A
// macro key whose macro did not load keeps it (shown as missing).
std::vector<std::u16string> GetMouseKeyCaptions(KeyInfo* table, int mode, int keyCount);

// ---- Key sets ----

// What the panel shows for a profile: the table (mode, set), the key-set
// button that is checked (-1 none) and the key-set buttons shown.
struct MsKeySetView {
  int mode = 0;
  int set = 0;
  int checked = -1;
  bool visible[3] = {false, false, false};
};

// The view LoadFromProfile takes: on gun firmware in mode 1 the profile's
// key set with the buttons [MS] KeySwVk names; otherwise key set 0 with no
// button. A key-set index of 3 or 4 shows its table with no button checked.
MsKeySetView GetLoadKeySetView(const PROFILE* profile, bool hasGun, const BYTE (&keySwVk)[3]);

// SwitchKeyMode: shows key set `set` (0..2) of the current mode and, for
// firmware 0x12, 0x112 and 0x212 only, stores it as the mode's key set.
// False (nothing changed) for a set outside 0..2 or without a profile.
// `applyFlags` is what the apply is queued with: keys and general data
// when mode 1 holds gun or recoil keys, else keys.
struct MsKeySetSwitch {
  MsKeySetView view;
  DWORD applyFlags = 0;
};
bool SwitchMouseKeySet(PROFILE* profile, int set, DWORD msFw, const BYTE (&keySwVk)[3], MsKeySetSwitch* out);

// The caption of mode button `mode` (0-2) in the current language: the gun
// mouse's "Normal" and "Game", the two-mode mouse's "Office" and "Game", or
// "Mode" and its number; empty for the third mode of those two mice.
std::u16string MouseModeButtonText(int mode);

// Key-set buttons [MS] KeySwVk offers (its non-zero bytes): 2 or 3 are laid
// out, fewer show none.
int CountKeySetButtons(const BYTE (&keySwVk)[3]);
// Rectangles of n key-set buttons (n 2 or 3; none otherwise) above the first
// key's rectangle: 15 x 15, 25 px above it, 50 px apart for 3 and 90 for 2.
std::vector<RECT> LayoutKeySetButtons(const RECT& firstKey, int n);

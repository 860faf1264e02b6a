// Game-mode gun settings: the gun record, its packed form inside a key
// record, the hardware code the mouse receives, and the gun names.
#pragma once
#include <string>

#include "base/types.h"
#include "core/keys/keyinfo.h"

struct PROFILE;

struct ST_GUN {
  int32_t nGun;        // 0..6
  int32_t nScope;      // 0..2
  int32_t nAmplitude;  // 1..127
  int32_t nSpeed;      // 1..255
  COLORREF clrGun;
  int32_t nBulletId;   // recoil macro bound to the key, 0 none
};
static_assert(sizeof(ST_GUN) == 24);

// Where the game-mode option word lies in a profile record (the field at
// offset 10296 of the second mouse mode block).
constexpr size_t PROFILE_GAME_OPTION_OFFSET = 45132;

// The profile list tells which record is current; until it is connected there
// is no current profile.
using CurrentProfileFn = PROFILE* (*)();
void SetCurrentProfileSource(CurrentProfileFn fn);

// The current profile's game-mode option word (0 or 1); -1 without a profile.
int GetGameModeOption();
// Stores the option word into the current profile; nothing without a profile.
void SetGameModeOption(int value);

// Packs gun into key (parameter, recoil-macro identifier, colour) and stores
// the option for the profile. The function code is left to the caller.
void GunToKeyInfo(PROFILE* profile, KeyInfo* key, const ST_GUN* gun, BYTE option);
// The packing alone: the profile's option word is left as it is (the mouse
// key panel stores the option only once the key itself is stored).
void PackGunKeyInfo(KeyInfo* key, const ST_GUN* gun);
// Unpacks key into gun; the option is read only when profile and option are given.
void KeyInfoToGun(PROFILE* profile, const KeyInfo* key, ST_GUN* gun, BYTE* option);
// Mouse key code of a gun key; its low byte is always 0x60.
DWORD GunToHardwareCode(const KeyInfo* key);
// "<tc_chiji14> <gun> + <scope>", at most 49 characters.
std::u16string GetGunKeyText(const KeyInfo& key);
// Scope text of key captions and gun slots: tc_chiji15, "4X", tc_chiji6 for
// scopes 0, 1, 2; empty for any other number.
std::u16string GetGunScopeText(int scope);
// Name of gun 0..6 (the text, or the built-in name when the text is empty);
// empty for any other number.
std::u16string GetGunName(int gun);
// Image base name of gun 0..6; null for any other number.
const char* GetGunImageName(int gun);

// One profile: the settings of every device, 56,256 bytes, stored in pro.dct
// and in exported profiles exactly as it lies in memory (little-endian), so
// every offset below is part of those file formats.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/types.h"
#include "core/keys/keyinfo.h"
#include "core/store/kbblock.h"
#include "core/store/mousesys.h"
#include "core/store/padblock.h"

constexpr DWORD PROFILE_MAGIC = 0xFCFB7797;
constexpr size_t PROFILE_SIZE = 56256;
constexpr int PROFILE_SOUND_CHARS = 260;
constexpr int PROFILE_NAME_CHARS = 20;  // 19 used, then the terminator

constexpr int MS_DPI_LEVELS = 10;
constexpr int MS_LED_EFFECTS = 14;
constexpr int MS_LED_ENTRY_COLORS = 8;

// Report rates as hexadecimal digits of the rate.
constexpr DWORD MS_RATE_125 = 0x125;
constexpr DWORD MS_RATE_250 = 0x250;
constexpr DWORD MS_RATE_500 = 0x500;
constexpr DWORD MS_RATE_1000 = 0x1000;

struct ST_DPI_LEVEL {
  DWORD dwX;
  DWORD dwY;
  COLORREF clr;  // red in the low byte
  DWORD bOff;    // non-zero: level disabled
};
static_assert(sizeof(ST_DPI_LEVEL) == 16);

// One lighting effect of a mouse mode.
struct MS_LED_ENTRY {
  DWORD nLevel1;   // 0-15, low nibble of the device's effect byte
  DWORD nLevel2;   // 0-15, high nibble
  DWORD nStyle;    // 3 or 4
  DWORD nOption;   // 0 or 1
  COLORREF clr[MS_LED_ENTRY_COLORS];
  DWORD dwColorMask;  // bit i: colour i in use
  DWORD dwExtra;
  DWORD dwPacked;     // low three bytes used
};
static_assert(sizeof(MS_LED_ENTRY) == 60);
static_assert(offsetof(MS_LED_ENTRY, nStyle) == 8);
static_assert(offsetof(MS_LED_ENTRY, nOption) == 12);
static_assert(offsetof(MS_LED_ENTRY, clr) == 16);
static_assert(offsetof(MS_LED_ENTRY, dwColorMask) == 48);
static_assert(offsetof(MS_LED_ENTRY, dwExtra) == 52);
static_assert(offsetof(MS_LED_ENTRY, dwPacked) == 56);

struct MS_LED_BLOCK {
  DWORD dwEffect;  // 0-13; two-light layout: byte 0 first light, byte 2 second light
  MS_LED_ENTRY Entry[MS_LED_EFFECTS];
  DWORD dwReserved[2];
};
static_assert(sizeof(MS_LED_BLOCK) == 852);
static_assert(offsetof(MS_LED_BLOCK, Entry) == 4);
static_assert(offsetof(MS_LED_BLOCK, dwReserved) == 844);

struct MS_MODE_BLOCK {
  DWORD dwReserved0;
  DWORD dwRate;     // MS_RATE_*
  DWORD nKeySet;    // current key set 0-4
  KeyInfo Keys[MS_KEYSET_COUNT][MS_KEY_COUNT];
  MOUSE_SYS_SETTINGS SysSet;
  ST_DPI_LEVEL Dpi[MS_DPI_LEVELS];
  DWORD bXYSeparate;
  DWORD dwReserved1[2];
  MS_LED_BLOCK Led;
  DWORD dwGun;      // the low byte goes to the device
  DWORD dwReserved2[10];
};
static_assert(sizeof(MS_MODE_BLOCK) == 10340);
static_assert(offsetof(MS_MODE_BLOCK, dwRate) == 4);
static_assert(offsetof(MS_MODE_BLOCK, nKeySet) == 8);
static_assert(offsetof(MS_MODE_BLOCK, Keys) == 12);
static_assert(sizeof(KeyInfo) * MS_KEY_COUNT == 1848);
static_assert(offsetof(MS_MODE_BLOCK, SysSet) == 9252);
static_assert(offsetof(MS_MODE_BLOCK, Dpi) == 9272);
static_assert(offsetof(MS_MODE_BLOCK, bXYSeparate) == 9432);
static_assert(offsetof(MS_MODE_BLOCK, dwReserved1) == 9436);
static_assert(offsetof(MS_MODE_BLOCK, Led) == 9444);
static_assert(offsetof(MS_MODE_BLOCK, dwGun) == 10296);
static_assert(offsetof(MS_MODE_BLOCK, dwReserved2) == 10300);

struct MS_PROFILE_BLOCK {
  DWORD nMode;    // current mouse mode 0-2
  DWORD nSensor;  // sensor the block was laid out for
  DWORD dwReserved[3];
  MS_MODE_BLOCK Mode[MS_MODE_COUNT];
};
static_assert(sizeof(MS_PROFILE_BLOCK) == 31040);

struct PROFILE {
  DWORD dwReserved0;
  DWORD dwMagic;  // PROFILE_MAGIC
  DWORD dwId;     // 0: free slot
  char16_t szSound[PROFILE_SOUND_CHARS];
  char16_t szName[PROFILE_NAME_CHARS];
  DWORD dwReserved1[11];
  KB_PROFILE_BLOCK Kb;
  MS_PROFILE_BLOCK Ms;
  PAD_PROFILE_BLOCK Pad;
};
static_assert(sizeof(PROFILE) == PROFILE_SIZE);
static_assert(offsetof(PROFILE, dwMagic) == 4);
static_assert(offsetof(PROFILE, dwId) == 8);
static_assert(offsetof(PROFILE, szSound) == 12);
static_assert(offsetof(PROFILE, szName) == 532);
static_assert(offsetof(PROFILE, dwReserved1) == 572);
static_assert(offsetof(PROFILE, Kb) == 616);
static_assert(offsetof(PROFILE, Ms) == 24476);
static_assert(offsetof(PROFILE, Ms.nSensor) == 24480);
static_assert(offsetof(PROFILE, Ms.dwReserved) == 24484);
static_assert(offsetof(PROFILE, Ms.Mode) == 24496);
static_assert(offsetof(PROFILE, Ms.Mode[1]) == 24496 + 10340);
static_assert(offsetof(PROFILE, Ms.Mode[0].Keys) == 24508);
static_assert(offsetof(PROFILE, Ms.Mode[2].Keys[4]) == 24508 + 10340 * 2 + 1848 * 4);
static_assert(offsetof(PROFILE, Pad) == 55516);

// Key set s of mouse mode m: mode -1 is the current mode, key set -1 the
// mode's current key set. Null for a null profile, a mode outside -1 to 2 or a
// key set outside -1 to 4. A current mode or key set in the record that is out
// of range counts as 0.
KeyInfo* GetKeyTable(PROFILE* profile, int mode, int keySet);
// The record's current mouse mode, 0 when it is out of range (or no profile).
int GetMouseMode(const PROFILE* profile);

// Lays the DPI tables of all three modes out for a sensor's configuration and
// stores the sensor; nothing when the sensor has no configuration.
void SetProfileSensor(PROFILE* profile, DWORD sensor);

// The mouse block's defaults from the configuration.
void InitMsProfile(PROFILE* profile);
// The mouse block a Reset and a new profile store: InitMsProfile's defaults
// with the lighting of every mode as its panel shows it (MsLightingAsShown).
void ResetMsProfile(PROFILE* profile);
// The lighting block of each of the three mouse modes as the configured
// firmware code's panel shows it, and so stores and sends it (MsLedAsShown,
// core/lighting/msledrules.h). Nothing without a configured mouse ([OPT]
// MsFw 0).
void MsLightingAsShown(PROFILE* profile);

// The keyboard's lighting block as the keyboard lighting panel shows it,
// and so stores and sends it (KbLedAsShown, core/lighting/kbledrules.h).
// Nothing without a keyboard of the family that has lighting ([OPT] KbFw 20).
void KbLightingAsShown(PROFILE* profile);
// The pad's lighting block as the pad lighting panel shows it, and so stores
// and sends it (PadLedAsShown, core/lighting/padledrules.h). Nothing without
// a configured pad ([OPT] PadFw 40).
void PadLightingAsShown(PROFILE* profile);

// Makes a record read from a file safe to use: texts terminated, and the mouse
// mode, the key-set indexes, the selected lighting effects of mouse, keyboard
// and pad and the keyboard's colour group set to 0 (their default) when out
// of range; then the lighting of mouse, keyboard and pad as their panels
// show it (MsLightingAsShown, KbLightingAsShown, PadLightingAsShown).
void RepairProfile(PROFILE* profile);

// True when a slot of pro.dct holds a profile.
inline bool IsProfileInUse(const PROFILE& p) { return p.dwId != 0 && p.dwMagic == PROFILE_MAGIC; }

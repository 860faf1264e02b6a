// One key assignment: the function a mouse button or keyboard key carries.
// The record is stored as it lies in memory in profiles, key configuration
// files and exported profiles, so its layout is fixed (88 bytes, little-endian).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/keycodes.h"
#include "base/types.h"

// The part of a key assignment that the Fn layer repeats (offsets 0 to 35).
struct KeyInfoCore {
  DWORD dwFuncCode;   // type in bits 24-31, value in bits 0-23; 0 = no function
  RECT rcRow;         // row in key lists, or the key on the keyboard picture
  int32_t dwMatrixInx;  // index in the device key matrix, -1 none
  DWORD dwMacroId;    // macro (type 5) or recoil macro (type 12) identifier
  BYTE byModifiers;   // KEYMOD_* bits
  BYTE byVk;          // key of a type-2 combination; VK_FN means the Fn key
  BYTE byVk2;         // second key of a combination, 0 none
  BYTE byModVk;       // the modifier's key code when the key is a modifier alone
  DWORD dwParameter;  // parameter of the function
};
static_assert(sizeof(KeyInfoCore) == 36);

struct KeyInfo {
  DWORD dwFuncCode;
  RECT rcRow;
  int32_t dwMatrixInx;
  DWORD dwMacroId;
  BYTE byModifiers;
  BYTE byVk;
  BYTE byVk2;
  BYTE byModVk;
  DWORD dwParameter;
  int32_t nFnInx;      // keyboard: index in the Fn tables 0-47, -1 no Fn-layer function
  KeyInfoCore fnKey;   // keyboard: the key's Fn-layer assignment
  int32_t dwLedInx;    // keyboard: index in the LED matrix
  COLORREF dwGunColor; // colour of a game-mode gun key
  DWORD dwReserved;    // always 0
};

static_assert(sizeof(KeyInfo) == 88);
static_assert(offsetof(KeyInfo, dwFuncCode) == 0);
static_assert(offsetof(KeyInfo, rcRow) == 4);
static_assert(offsetof(KeyInfo, dwMatrixInx) == 20);
static_assert(offsetof(KeyInfo, dwMacroId) == 24);
static_assert(offsetof(KeyInfo, byModifiers) == 28);
static_assert(offsetof(KeyInfo, byVk) == 29);
static_assert(offsetof(KeyInfo, byVk2) == 30);
static_assert(offsetof(KeyInfo, byModVk) == 31);
static_assert(offsetof(KeyInfo, dwParameter) == 32);
static_assert(offsetof(KeyInfo, nFnInx) == 36);
static_assert(offsetof(KeyInfo, fnKey) == 40);
static_assert(offsetof(KeyInfo, dwLedInx) == 76);
static_assert(offsetof(KeyInfo, dwGunColor) == 80);
static_assert(offsetof(KeyInfo, dwReserved) == 84);
static_assert(offsetof(KeyInfoCore, dwParameter) == 32);

// Function code helpers.
constexpr DWORD MakeFuncCode(DWORD type, DWORD value) { return (type << 24) | (value & 0xFFFFFF); }
constexpr DWORD FuncType(DWORD code) { return code >> 24; }
constexpr DWORD FuncValue(DWORD code) { return code & 0xFFFFFF; }
inline DWORD FuncType(const KeyInfo& k) { return FuncType(k.dwFuncCode); }
inline DWORD FuncValue(const KeyInfo& k) { return FuncValue(k.dwFuncCode); }

// Modifier bits of byModifiers, in the order of the HID keyboard report.
constexpr BYTE KEYMOD_LCTRL = 0x01;
constexpr BYTE KEYMOD_LSHIFT = 0x02;
constexpr BYTE KEYMOD_LALT = 0x04;
constexpr BYTE KEYMOD_LWIN = 0x08;
constexpr BYTE KEYMOD_RCTRL = 0x10;
constexpr BYTE KEYMOD_RSHIFT = 0x20;
constexpr BYTE KEYMOD_RALT = 0x40;
constexpr BYTE KEYMOD_RWIN = 0x80;

// Function types (bits 24-31 of dwFuncCode).
constexpr DWORD FUN_TYPE_NONE = 0;
constexpr DWORD FUN_TYPE_MOUSE = 1;      // mouse button
constexpr DWORD FUN_TYPE_KEY = 2;        // key or key combination
constexpr DWORD FUN_TYPE_MEDIA = 3;      // media keys
constexpr DWORD FUN_TYPE_APP = 4;        // application keys (same values as media)
constexpr DWORD FUN_TYPE_MACRO = 5;      // macro, dwMacroId
constexpr DWORD FUN_TYPE_SPECIAL = 8;    // special function
constexpr DWORD FUN_TYPE_HARDWARE = 9;   // hardware function, dwParameter is the code
constexpr DWORD FUN_TYPE_MENU = 10;      // picker-menu entry, never a device function
constexpr DWORD FUN_TYPE_EXKEY = 11;     // extra key 0-3
constexpr DWORD FUN_TYPE_BULLET = 12;    // recoil macro, dwMacroId

// Type 1 values: mouse buttons.
constexpr DWORD FUN_MS_LEFT = 0x11;
constexpr DWORD FUN_MS_MIDDLE = 0x12;
constexpr DWORD FUN_MS_RIGHT = 0x13;
constexpr DWORD FUN_MS_FORWARD = 0x14;
constexpr DWORD FUN_MS_BACK = 0x15;
constexpr DWORD FUN_MS_DCLICK = 0x16;
constexpr DWORD FUN_MS_TCLICK = 0x17;
constexpr DWORD FUN_MS_WHEEL_UP = 0x18;
constexpr DWORD FUN_MS_WHEEL_DOWN = 0x19;

// Type 2 value of the default tables, and of a captured key without modifiers.
constexpr DWORD FUN_KEY_VALUE = 0xA0;
// Type 2 value of a key combination with modifiers.
constexpr DWORD FUN_KEY_COMBO = 0xA1;

// Types 3 and 4 values: media and application keys.
constexpr DWORD FUN_MEDIA_SELECT = 0x21;
constexpr DWORD FUN_MEDIA_PLAY = 0x22;
constexpr DWORD FUN_MEDIA_STOP = 0x23;
constexpr DWORD FUN_MEDIA_PREV = 0x24;
constexpr DWORD FUN_MEDIA_NEXT = 0x25;
constexpr DWORD FUN_MEDIA_VOL_UP = 0x26;
constexpr DWORD FUN_MEDIA_VOL_DOWN = 0x27;
constexpr DWORD FUN_MEDIA_MUTE = 0x28;
constexpr DWORD FUN_APP_MAIL = 0x30;
constexpr DWORD FUN_APP_CALC = 0x31;
constexpr DWORD FUN_APP_EXPLORER = 0x32;
constexpr DWORD FUN_APP_SEARCH = 0x33;
constexpr DWORD FUN_APP_HOME = 0x34;
constexpr DWORD FUN_APP_BACK = 0x35;
constexpr DWORD FUN_APP_FORWARD = 0x36;
constexpr DWORD FUN_APP_STOP = 0x37;
constexpr DWORD FUN_APP_REFRESH = 0x38;
constexpr DWORD FUN_APP_FAVORITES = 0x39;

// Type 8 values: special functions (type 10 picker entries use the same values).
constexpr DWORD FUN_TRIPLE_CLICK = 0x17;
constexpr DWORD FUN_KEY_OFF = 0xA2;
constexpr DWORD FUN_SHIFT = 0xA3;
constexpr DWORD FUN_FIRE = 0xA4;          // dwParameter = key << 16 | speed << 8 | count
constexpr DWORD FUN_SNIPE = 0xA6;         // dwParameter = DPI level number from 1
constexpr DWORD FUN_RGB = 0xA7;
constexpr DWORD FUN_DPI_UP = 0xA8;
constexpr DWORD FUN_DPI_DOWN = 0xA9;
constexpr DWORD FUN_DPI_LOOP = 0xAA;
constexpr DWORD FUN_MODE_SWITCH = 0xAB;
constexpr DWORD FUN_REPORT_SWITCH = 0xAC;
constexpr DWORD FUN_CUSTOM_KEY = 0xAD;
constexpr DWORD FUN_RGB_SWITCH = 0xAE;
constexpr DWORD FUN_KEY_SNIPE = 0xAF;
constexpr DWORD FUN_KB_LIGHT_B0 = 0xB0;
constexpr DWORD FUN_KB_LIGHT_B1 = 0xB1;
constexpr DWORD FUN_SPEED_UP = 0xB2;
constexpr DWORD FUN_SPEED_DOWN = 0xB3;
constexpr DWORD FUN_KB_LIGHT_B4 = 0xB4;
constexpr DWORD FUN_BRIGHT_UP = 0xB5;
constexpr DWORD FUN_BRIGHT_DOWN = 0xB6;
constexpr DWORD FUN_KB_LIGHT_B7 = 0xB7;
constexpr DWORD FUN_GAME_GUN = 0xC0;      // game-mode gun key
constexpr DWORD FUN_GAME_KEY = 0xC2;      // game-mode key

// Sizes of the default tables.
constexpr int KB_KEY_SLOTS = 150;      // g_defKEY
constexpr int MS_MODE_COUNT = 3;       // mouse modes
constexpr int MS_KEY_COUNT = 21;       // keys per mouse key table
constexpr int MS_KEYSET_COUNT = 5;     // key sets per mouse mode
constexpr int KB_FN_COUNT = 48;        // Fn-table indexes 0-47

// Rules of the rapid-fire dialog: what it shows for a key record, the keys
// its key menu offers, the key a capture gives, the corrections of its two
// number fields while typing and the checks of OK. The fired key is a
// program mouse code (0xF0 left ... 0xF6 tilt right) or a virtual-key code.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "core/keys/keycombo.h"
#include "core/keys/keyinfo.h"

// The key menu's value that captures a keyboard key.
constexpr int FIRE_MENU_CAPTURE = 8;
// Rows of the key menu the dialog shows (values 1..5); 6 and 7 are accepted
// as picks all the same.
constexpr int FIRE_MENU_ROWS = 5;

// What the dialog shows when it opens.
struct FireSettings {
  BYTE key = 0;
  std::u16string caption;  // the key button's text
  std::u16string speed;    // speed field
  std::u16string count;    // count field
};
// From a rapid-fire record (0x080000A4): its key, speed and count; for any
// other record key 0xF0, speed "50", count "0".
FireSettings GetFireSettings(const KeyInfo& current);

// A key-menu pick 1..7: the key and the caption; false for other values.
bool GetFireMenuKey(int value, BYTE* key, std::u16string* caption);

// Corrections while typing; nullopt leaves the text as it is. The speed is
// kept within 5..255, the count at most 255; empty or non-numeric texts stay.
std::optional<std::u16string> ClampFireSpeedText(std::u16string_view text);
std::optional<std::u16string> ClampFireCountText(std::u16string_view text);

// A field's number: the first 39 characters, digits only to the end; false
// for an empty text or anything after the number.
bool GetUIntFromText(std::u16string_view text, int radix, DWORD* value);

enum class FireOk { Ok, BadSpeed, BadCount, BadKey };
// OK's checks in order: speed 5..255, count 0..255, key not 0.
FireOk CheckFireOk(std::u16string_view speed, std::u16string_view count, BYTE key, BYTE* speedOut,
                   BYTE* countOut);
// "The value of speed is invalid" and the others; empty for Ok.
std::u16string FireOkMessage(FireOk r);

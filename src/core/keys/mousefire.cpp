/*
 * Holds the rapid-fire dialog's rules as functions over plain values. GetFireSettings unpacks a
 * record into the dialog's fields, and the Clamp functions correct a field while the user types.
 * CheckFireOk validates the fields and yields the speed and count bytes, and FireOkMessage gives
 * the text for a failed check.
 */
#include "core/keys/mousefire.h"

#include "base/strutil.h"
#include "core/app/numparse.h"
#include "core/keys/keynames.h"
#include "core/keys/mousekeys.h"
#include "core/text/texttable.h"

namespace {

constexpr DWORD kMinSpeed = 5;
constexpr DWORD kMaxByte = 255;
constexpr size_t kFieldChars = 39;   // a field is read into 40 characters
constexpr size_t kCaptionChars = 9;  // a key name from the record

struct FireMenuItem {
  int value;
  const char* textKey;
  BYTE key;
};
constexpr FireMenuItem kFireMenu[] = {
    {1, "tc_click", VK_MS_LEFT},   {2, "tc_menu", VK_MS_RIGHT},  {3, "tc_middle", VK_MS_MIDDLE},
    {4, "tc_forward", VK_MS_FORWARD}, {5, "tc_back", VK_MS_BACK}, {6, "tc_titlt1", VK_MS_TILT1},
    {7, "tc_titlt2", VK_MS_TILT2},
};

std::u16string Decimal(DWORD v) { return FromUtf8(StrFormat("%u", v)); }

}  // namespace

FireSettings GetFireSettings(const KeyInfo& current) {
  FireSettings s;
  if (current.dwFuncCode == MS_MENU_FIRE) {
    // dwParameter packs the key in bits 16-23, speed in 8-15 and count in 0-7: 0x00F03205 gives
    // key 0xF0, speed 50 and count 5.
    s.speed = Decimal((current.dwParameter >> 8) & 0xFF);
    s.count = Decimal(current.dwParameter & 0xFF);
    s.key = static_cast<BYTE>((current.dwParameter >> 16) & 0xFF);
    s.caption = GetVkName(s.key);
    // A key name longer than 9 characters is cut to its first 9.
    if (s.caption.size() > kCaptionChars) s.caption.resize(kCaptionChars);
  } else {
    s.speed = u"50";
    s.count = u"0";
    s.key = VK_MS_LEFT;
    s.caption = GetUiTextByKey("tc_click");
  }
  return s;
}

bool GetFireMenuKey(int value, BYTE* key, std::u16string* caption) {
  for (const FireMenuItem& item : kFireMenu) {
    if (item.value != value) continue;
    if (key) *key = item.key;
    if (caption) *caption = GetUiTextByKey(item.textKey);
    return true;
  }
  return false;
}

bool GetUIntFromText(std::u16string_view text, int radix, DWORD* value) {
  // Text past 39 characters is dropped before parsing, so digits there never count.
  if (text.size() > kFieldChars) text = text.substr(0, kFieldChars);
  DWORD v = 0;
  if (!ParseDlgNumber(text, radix, &v)) return false;
  if (value) *value = v;
  return true;
}

std::optional<std::u16string> ClampFireSpeedText(std::u16string_view text) {
  DWORD v = 0;
  if (!GetUIntFromText(text, 10, &v)) return std::nullopt;
  // Only an out-of-range number is replaced: "3" becomes "5", "300" becomes "255", and "40" stays.
  if (v < kMinSpeed) return Decimal(kMinSpeed);
  if (v > kMaxByte) return Decimal(kMaxByte);
  return std::nullopt;
}

std::optional<std::u16string> ClampFireCountText(std::u16string_view text) {
  DWORD v = 0;
  if (!GetUIntFromText(text, 10, &v)) return std::nullopt;
  if (v > kMaxByte) return Decimal(kMaxByte);
  return std::nullopt;
}

FireOk CheckFireOk(std::u16string_view speed, std::u16string_view count, BYTE key, BYTE* speedOut,
                   BYTE* countOut) {
  DWORD s = 0, c = 0;
  // speedOut is written before the count is checked, so on BadCount or BadKey the caller already
  // holds the speed, and on BadKey the count too.
  if (!GetUIntFromText(speed, 10, &s) || s < kMinSpeed || s > kMaxByte) return FireOk::BadSpeed;
  if (speedOut) *speedOut = static_cast<BYTE>(s);
  if (!GetUIntFromText(count, 10, &c) || c > kMaxByte) return FireOk::BadCount;
  if (countOut) *countOut = static_cast<BYTE>(c);
  if (key == 0) return FireOk::BadKey;
  return FireOk::Ok;
}

std::u16string FireOkMessage(FireOk r) {
  switch (r) {
    case FireOk::Ok: return {};
    case FireOk::BadSpeed: return u"The value of speed is invalid";
    case FireOk::BadCount: return u"The value of count is invalid";
    case FireOk::BadKey: return u"The value of key is invalid";
  }
  // Reached only for a value outside the four enumerators.
  return {};
}

/*
 * Translates between HID keyboard usages and virtual-key codes, and turns key codes and key
 * records into display text. Lookups are linear scans of constant tables. GetVkName tries code
 * ranges first, then the name table, then US layout characters. FormatKeyCombo and
 * FormatKeyComboShort share JoinCombo and differ only in their modifier names and masks.
 * GetKeyFunctionText dispatches a record first on its function type and then on its value alone,
 * taking macro names from the macro store and DPI values from the current sensor.
 */
#include "core/keys/keynames.h"

#include <iterator>
#include <utility>

#include "base/shownname.h"
#include "base/strutil.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/keys/gun.h"
#include "core/store/macro.h"
#include "core/text/texttable.h"

namespace {

struct UsageVk {
  BYTE usage, vk;
};

// HID keyboard usages and virtual-key codes; every usage and code occurs once.
constexpr UsageVk kUsageVk[] = {
    {0x04, 'A'}, {0x05, 'B'}, {0x06, 'C'}, {0x07, 'D'}, {0x08, 'E'}, {0x09, 'F'}, {0x0A, 'G'}, {0x0B, 'H'},
    {0x0C, 'I'}, {0x0D, 'J'}, {0x0E, 'K'}, {0x0F, 'L'}, {0x10, 'M'}, {0x11, 'N'}, {0x12, 'O'}, {0x13, 'P'},
    {0x14, 'Q'}, {0x15, 'R'}, {0x16, 'S'}, {0x17, 'T'}, {0x18, 'U'}, {0x19, 'V'}, {0x1A, 'W'}, {0x1B, 'X'},
    {0x1C, 'Y'}, {0x1D, 'Z'}, {0x1E, '1'}, {0x1F, '2'}, {0x20, '3'}, {0x21, '4'}, {0x22, '5'}, {0x23, '6'},
    {0x24, '7'}, {0x25, '8'}, {0x26, '9'}, {0x27, '0'},
    {0x28, 13},  {0x29, 27},  {0x2A, 8},   {0x2B, 9},   {0x2C, 32},  {0x2D, 189}, {0x2E, 187}, {0x2F, 219},
    {0x30, 221}, {0x31, 220}, {0x33, 186}, {0x34, 222}, {0x35, 192}, {0x36, 188}, {0x37, 190}, {0x38, 191},
    {0x39, 20},
    {0x3A, 0x70}, {0x3B, 0x71}, {0x3C, 0x72}, {0x3D, 0x73}, {0x3E, 0x74}, {0x3F, 0x75}, {0x40, 0x76},
    {0x41, 0x77}, {0x42, 0x78}, {0x43, 0x79}, {0x44, 0x7A}, {0x45, 0x7B},
    {0x46, 44},  {0x47, 145}, {0x48, 19},  {0x49, 45},  {0x4A, 36},  {0x4B, 33},  {0x4C, 46},  {0x4D, 35},
    {0x4E, 34},  {0x4F, 39},  {0x50, 37},  {0x51, 40},  {0x52, 38},
    {0x53, 144}, {0x54, 111}, {0x55, 106}, {0x56, 109}, {0x57, 107}, {0x58, VK_NUMPAD_ENTER},
    {0x59, 0x61}, {0x5A, 0x62}, {0x5B, 0x63}, {0x5C, 0x64}, {0x5D, 0x65}, {0x5E, 0x66}, {0x5F, 0x67},
    {0x60, 0x68}, {0x61, 0x69}, {0x62, 0x60}, {0x63, 110},
    {0x64, 226}, {0x65, 93},  {0x85, 194}, {0x87, 193},
    {0xE0, 162}, {0xE1, 160}, {0xE2, 164}, {0xE3, 91},  {0xE4, 163}, {0xE5, 161}, {0xE6, 165}, {0xE7, 92},
};
// The count catches a pair lost or added by mistake. Both lookup directions stop at the first
// match, so a duplicate would hide the later entry.
static_assert(std::size(kUsageVk) == 107);

struct VkName {
  BYTE vk;
  const char* name;
};

constexpr VkName kVkNames[] = {
    {8, "Backspace"},  {9, "Tab"},        {12, "Clr"},      {13, "Enter"},      {16, "Shift"},
    {17, "Ctrl"},      {18, "Alt"},       {19, "Pause"},    {20, "CapsLock"},   {27, "Esc"},
    {32, "Space"},     {33, "PageUp"},    {34, "PageDown"}, {35, "End"},        {36, "Home"},
    {37, "Left"},      {38, "Up"},        {39, "Right"},    {40, "Down"},       {41, "Select"},
    {42, "Print"},     {43, "Enter"},     {44, "PrintScreen"}, {45, "Insert"},  {46, "Delete"},
    {47, "Help"},      {91, "L_Win"},     {92, "R_Win"},    {93, "App"},        {106, "Num *"},
    {107, "Num +"},    {108, "\\"},       {109, "Num -"},   {110, "Num ."},     {111, "Num /"},
    {144, "NumLock"},  {145, "Scroll Lock"}, {160, "L_Shift"}, {161, "R_Shift"}, {162, "L_Ctrl"},
    {163, "R_Ctrl"},   {164, "L_Alt"},    {165, "R_Alt"},   {193, ":"},         {194, "."},
    {226, "<"},        {250, "Fn"},       {253, "Enter"},
};

// Characters of the remaining keys without modifiers, as a US layout gives them.
constexpr std::pair<BYTE, char> kLayoutChars[] = {
    {186, ';'}, {187, '='}, {188, ','}, {189, '-'}, {190, '.'}, {191, '/'},
    {192, '`'}, {219, '['}, {220, '\\'}, {221, ']'}, {222, '\''},
};

std::u16string Text(const char* key) { return GetUiTextByKey(key); }

std::u16string JoinParts(const std::u16string& a, const char* sep, const std::u16string& b) {
  return a + FromUtf8(sep) + b;
}

// Caption of the key of a rapid-fire record.
std::u16string FireKeyName(DWORD code) {
  // Covers the tilt codes, which GetVkName has no name for, and passes every other code to
  // GetVkName, which may return empty text.
  switch (code) {
    case VK_MS_LEFT: return Text("tc_click");
    case VK_MS_RIGHT: return Text("tc_menu");
    case VK_MS_MIDDLE: return Text("tc_middle");
    case VK_MS_FORWARD: return Text("tc_forward");
    case VK_MS_BACK: return Text("tc_back");
    case VK_MS_TILT1: return Text("tc_titlt1");
    case VK_MS_TILT2: return Text("tc_titlt2");
    default: return GetVkName(code);
  }
}

struct ValueText {
  DWORD value;
  const char* key;
  const char* suffix;
};

// Looked up by value alone, whatever the type: 0x17 serves both the type-1 triple click and the
// type-8 FUN_TRIPLE_CLICK, and 0x35/0x36 reuse the back and forward texts. The suffix follows the
// text, so 0xB2 reads as the speed text plus " +".
constexpr ValueText kValueTexts[] = {
    {0x11, "tc_click", ""},
    {0x12, "tc_middle", ""},
    {0x13, "tc_menu", ""},
    {0x14, "tc_forward", ""},
    {0x15, "tc_back", ""},
    {0x16, "tc_dclick", ""},
    {0x17, "tc_three", ""},
    {0x18, "tc_scrollup", ""},
    {0x19, "tc_scrolldown", ""},
    {0x21, "tc_kbmedia_msel", ""},
    {0x22, "tc_PL", ""},
    {0x23, "tc_stop", ""},
    {0x24, "tc_pre_media", ""},
    {0x25, "tc_next_media", ""},
    {0x26, "tc_vol_up", ""},
    {0x27, "tc_vol_dw", ""},
    {0x28, "tc_mute", ""},
    {0x30, "tc_kbmedia_mail", ""},
    {0x31, "tc_kbmedia_cal", ""},
    {0x32, "tc_kbmedia_explore", ""},
    {0x33, "tc_kbmedia_search", ""},
    {0x34, "tc_kbmedia_main", ""},
    {0x35, "tc_back", ""},
    {0x36, "tc_forward", ""},
    {0x37, "tc_kbmedia_stop", ""},
    {0x38, "tc_kbmedia_refresh", ""},
    {0x39, "tc_kbmedia_favor", ""},
    {0xA2, "tc_key_off", ""},
    {0xA7, "tc_rgb", ""},
    {0xA8, "tc_dpiadd", ""},
    {0xA9, "tc_dpisub", ""},
    {0xAA, "tc_dpiloop", ""},
    {0xAB, "tc_mdsw", ""},
    {0xAC, "tc_reportsw", ""},
    {0xAD, "tc_customkey", ""},
    {0xAE, "tc_rgbsw", ""},
    {0xAF, "tc_keysnipe", ""},
    {0xB0, "tc_msg16", ""},
    {0xB1, "tc_msg17", ""},
    {0xB2, "tc_speed", " +"},
    {0xB3, "tc_speed", " -"},
    {0xB4, "tc_msg20", ""},
    {0xB5, "tc_brightness", " +"},
    {0xB6, "tc_brightness", " -"},
    {0xB7, "tc_msg20", ""},
    {0xC2, "tc_chiji3", ""},
};

}  // namespace

BYTE VkToHidUsage(DWORD vk) {
  // Returns 0 for an unknown code; no pair in the table has usage 0, so 0 always means none.
  for (const UsageVk& p : kUsageVk)
    if (p.vk == vk) return p.usage;
  return 0;
}

BYTE HidUsageToVk(DWORD usage) {
  for (const UsageVk& p : kUsageVk)
    if (p.usage == usage) return p.vk;
  return 0;
}

std::u16string GetVkName(DWORD vk) {
  if (vk >= '0' && vk <= '9') return std::u16string(1, static_cast<char16_t>(vk));
  if (vk >= 'A' && vk <= 'Z') return std::u16string(1, static_cast<char16_t>(vk));
  // Ranges are checked before the tables: 100 gives "Num 4", and 115 gives "F4" (115 - 111).
  if (vk >= 96 && vk <= 105) return FromUtf8(StrFormat("Num %u", vk - 96));
  if (vk >= 112 && vk <= 123) return FromUtf8(StrFormat("F%u", vk - 111));
  if (vk == VK_MS_LEFT) return Text("tc_click");
  if (vk == VK_MS_RIGHT) return Text("tc_menu");
  if (vk == VK_MS_MIDDLE) return Text("tc_middle");
  // Codes the ranges miss; 13, 43 and 253 all read "Enter".
  for (const VkName& n : kVkNames)
    if (n.vk == vk) return FromUtf8(n.name);
  for (const auto& [code, ch] : kLayoutChars)
    if (code == vk) return std::u16string(1, static_cast<char16_t>(ch));
  return {};  // the layout gives no character for this key
}

namespace {

std::u16string JoinCombo(const char* const* mods, const BYTE* bits, int n, BYTE modifiers, DWORD key1,
                         DWORD key2) {
  std::u16string out;
  // Puts " + " only between parts, so an empty combination gives empty text and a lone key gives
  // just its name.
  auto add = [&](const std::u16string& part) {
    if (!out.empty()) out += u" + ";
    out += part;
  };
  for (int i = 0; i < n; ++i)
    if (modifiers & bits[i]) add(FromUtf8(mods[i]));
  // Only the low byte of each key is a code. A zero byte adds nothing, so key2 0 leaves no
  // trailing part.
  if (key1 & 0xFF) add(GetVkName(key1 & 0xFF));
  if (key2 & 0xFF) add(GetVkName(key2 & 0xFF));
  return out;
}

}  // namespace

std::u16string FormatKeyCombo(BYTE modifiers, DWORD key1, DWORD key2) {
  // Names and bits pair up in the order Ctrl, Alt, Shift, Win, left then right: modifiers 0x05
  // with key1 'A' give "L-Ctrl + L-Alt + A".
  static const char* const names[] = {"L-Ctrl", "L-Alt", "L-Shift", "L-Win", "R-Ctrl", "R-Alt", "R-Shift", "R-Win"};
  static const BYTE bits[] = {0x01, 0x04, 0x02, 0x08, 0x10, 0x40, 0x20, 0x80};
  return JoinCombo(names, bits, 8, modifiers, key1, key2);
}

std::u16string FormatKeyComboShort(BYTE modifiers, DWORD key1, DWORD key2) {
  static const char* const names[] = {"Ctrl", "Alt", "Shift", "Win"};
  // Each mask covers both sides of a group, so 0x11 (both Ctrls) still prints "Ctrl" once.
  static const BYTE bits[] = {0x11, 0x44, 0x22, 0x88};
  return JoinCombo(names, bits, 4, modifiers, key1, key2);
}

BYTE GetKeyModifierVk(const KeyInfo& key) {
  if (FuncType(key) != FUN_TYPE_KEY) return 0;
  // A record with no modifier bits and a key returns that key as it is.
  if (key.byModifiers == 0 && key.byVk != 0) return key.byVk;
  // When several bits are set, the first in this order wins: 0x22 (both Shifts) gives 160, and
  // 0x41 gives 162.
  static const std::pair<BYTE, BYTE> order[] = {{0x01, 162}, {0x10, 163}, {0x02, 160}, {0x20, 161},
                                                {0x04, 164}, {0x40, 165}, {0x08, 91},  {0x80, 92}};
  for (const auto& [bit, vk] : order)
    if (key.byModifiers & bit) return vk;
  return 0;
}

std::u16string GetKeyFunctionText(const KeyInfo& key) {
  const DWORD type = FuncType(key);
  const DWORD value = FuncValue(key);

  if (type == FUN_TYPE_MACRO || type == FUN_TYPE_BULLET) {
    const bool bullet = type == FUN_TYPE_BULLET;
    const ST_MACRO* rec = bullet ? FindBullet(key.dwMacroId) : FindMacro(key.dwMacroId);
    // A macro whose file was removed while the program ran, or did not load
    // at start-up, is shown as missing: the key keeps it until its file comes
    // back or the user gives the key another one.
    if (!rec)
      return JoinParts(Text(bullet ? "tc_bullet14" : "tc_mac_def"), " - ",
                       FromUtf8(MessageText(u"tc_macro_missing", "missing")));
    return JoinParts(Text(bullet ? "tc_bullet14" : "tc_mac_def"), " - ", ShownName(MacroName(rec)));
  }
  // A type-2 record whose only key is VK_FN reads "Fn" instead of a name from GetVkName.
  if (type == FUN_TYPE_KEY) {
    if (key.byModifiers == 0 && key.byVk == VK_FN) return u"Fn";
    return FormatKeyComboShort(key.byModifiers, key.byVk, key.byVk2);
  }
  // Matched on value whatever the type, though type 2 never gets this far. The fired key sits in
  // bits 16-23 of dwParameter.
  if (value == FUN_FIRE) return JoinParts(Text("tc_fire"), " - ", FireKeyName((key.dwParameter >> 16) & 0xFF));
  // Hardware and extra-key values 0..3 index the four texts; any larger value gives empty text.
  if (type == FUN_TYPE_HARDWARE) {
    static const char* const hw[] = {"tc_hw1", "tc_hw2", "tc_hw3", "tc_hw4"};
    return value < 4 ? Text(hw[value]) : std::u16string();
  }
  if (type == FUN_TYPE_EXKEY) {
    static const char* const ex[] = {"tc_ex1", "tc_ex2", "tc_ex3", "tc_ex4"};
    return value < 4 ? Text(ex[value]) : std::u16string();
  }
  if (value == FUN_SHIFT) return u"Shift";
  if (value == FUN_SNIPE) {
    g_pfnLog("FUN_SNIPE pKey->dwParameter=%d", static_cast<int>(key.dwParameter));
    // dwParameter counts levels from 1 while LevelIndexToDpi takes an index, hence the minus one:
    // parameter 2 asks for index 1.
    const DWORD dpi = LevelIndexToDpi(get_cur_sensor(), key.dwParameter - 1);
    return Text("tc_snipe") + FromUtf8(StrFormat(" - %u", dpi));
  }
  if (value == FUN_GAME_GUN) return GetGunKeyText(key);
  // Whatever no earlier branch took is looked up by value; an unknown value gives empty text.
  for (const ValueText& t : kValueTexts)
    if (t.value == value) return Text(t.key) + FromUtf8(t.suffix);
  return {};
}

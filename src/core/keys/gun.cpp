/*
 * Converts between a gun setting (ST_GUN), the key record that stores it and the code sent to
 * hardware, and gives the gun's display texts. The game-mode option is kept not in the key but as
 * a 32-bit value at a fixed offset of the current profile, reached through the function given to
 * SetCurrentProfileSource; until one is given, reads return -1 and writes do nothing.
 */
#include "core/keys/gun.h"

#include <cstring>

#include "base/strutil.h"
#include "core/text/texttable.h"

namespace {

struct GunEntry {
  const char* image;
  const char16_t* name;
  const char* textKey;
};

// Indexed by gun number 0 to 6; GetGunName and GetGunImageName check against the same 7.
constexpr GunEntry kGuns[7] = {
    {"gun-m4", u"M4", "tc_gunname1"},           {"gun-akm", u"AKM", "tc_gunname2"},
    {"gun-m16", u"M16", "tc_gunname3"},         {"gun-p9", u"UMP9", "tc_gunname4"},
    {"gun-scar-l", u"SCAR-L", "tc_gunname5"},   {"gun-TOMPSON", u"TOMPSON", "tc_gunname6"},
    {"gun-UZI", u"UZI", "tc_gunname7"},
};

// Texts are cut to this many UTF-16 units.
constexpr size_t kKeyTextMax = 49;

CurrentProfileFn g_pfnCurrentProfile = nullptr;

unsigned char* OptionWord() {
  PROFILE* p = g_pfnCurrentProfile ? g_pfnCurrentProfile() : nullptr;
  return p ? reinterpret_cast<unsigned char*>(p) + PROFILE_GAME_OPTION_OFFSET : nullptr;
}

}  // namespace

void SetCurrentProfileSource(CurrentProfileFn fn) { g_pfnCurrentProfile = fn; }

int GetGameModeOption() {
  const unsigned char* word = OptionWord();
  if (!word) return -1;
  int32_t v;
  // memcpy reads the word whatever the alignment of the offset.
  std::memcpy(&v, word, sizeof v);
  return v;
}

void SetGameModeOption(int value) {
  unsigned char* word = OptionWord();
  if (!word) return;
  const int32_t v = value;
  std::memcpy(word, &v, sizeof v);
}

void GunToKeyInfo(PROFILE* /*profile*/, KeyInfo* key, const ST_GUN* gun, BYTE option) {
  if (!key || !gun) return;
  PackGunKeyInfo(key, gun);
  SetGameModeOption(option);
}

void PackGunKeyInfo(KeyInfo* key, const ST_GUN* gun) {
  if (!key || !gun) return;
  // Speed fills bits 24 to 31, amplitude 16 to 23, scope 4 to 7 and gun 0 to 3; gun 2, scope 1,
  // amplitude 10 and speed 3 give 0x030A0012.
  const DWORD low = ((static_cast<DWORD>(gun->nScope) & 0xF) << 4) | (static_cast<DWORD>(gun->nGun) & 0xF);
  key->dwParameter = (static_cast<DWORD>(gun->nSpeed) & 0xFF) << 24 |
                     (static_cast<DWORD>(gun->nAmplitude) & 0xFF) << 16 | low;
  key->dwGunColor = gun->clrGun;
  key->dwMacroId = static_cast<DWORD>(gun->nBulletId);
}

void KeyInfoToGun(PROFILE* profile, const KeyInfo* key, ST_GUN* gun, BYTE* option) {
  if (!key || !gun) return;
  gun->nGun = static_cast<int32_t>(key->dwParameter & 0xF);
  gun->nScope = static_cast<int32_t>((key->dwParameter >> 4) & 0xF);
  gun->nAmplitude = static_cast<int32_t>((key->dwParameter >> 16) & 0xFF);
  // Shifting by 24 leaves only the top byte, so no mask is needed.
  gun->nSpeed = static_cast<int32_t>(key->dwParameter >> 24);
  gun->clrGun = key->dwGunColor;
  gun->nBulletId = static_cast<int32_t>(key->dwMacroId);
  if (option && profile) *option = static_cast<BYTE>(GetGameModeOption() & 0xFF);
}

DWORD GunToHardwareCode(const KeyInfo* key) {
  ST_GUN g{};
  KeyInfoToGun(nullptr, key, &g, nullptr);
  // Gun (counted from 1) and scope each keep to their own nibble, so a damaged
  // record cannot spill one into the other.
  const DWORD b1 = ((static_cast<DWORD>(g.nScope) & 0xF) << 4) | ((static_cast<DWORD>(g.nGun) + 1) & 0xF);
  const DWORD b2 = static_cast<DWORD>(g.nSpeed) & 0xFF;
  const DWORD b3 = static_cast<DWORD>(g.nAmplitude) & 0xFF;
  // Amplitude and speed swap places relative to dwParameter; gun 2, scope 1, speed 3 and amplitude
  // 10 give 0x0A031360.
  return b3 << 24 | b2 << 16 | b1 << 8 | 0x60;
}

std::u16string GetGunName(int gun) {
  if (gun < 0 || gun >= 7) return {};
  std::u16string text = GetUiTextByKey(kGuns[gun].textKey);
  // A missing text falls back to the built-in name.
  return text.empty() ? std::u16string(kGuns[gun].name) : text;
}

const char* GetGunImageName(int gun) { return gun >= 0 && gun < 7 ? kGuns[gun].image : nullptr; }

std::u16string GetGunScopeText(int scope) {
  std::u16string text;
  if (scope == 0)
    text = GetUiTextByKey("tc_chiji15");
  else if (scope == 1)
    text = u"4X";
  else if (scope == 2)
    text = GetUiTextByKey("tc_chiji6");
  // Any scope other than 0 to 2 gives an empty text.
  if (text.size() > kKeyTextMax) text.resize(kKeyTextMax);
  return text;
}

std::u16string GetGunKeyText(const KeyInfo& key) {
  ST_GUN g{};
  KeyInfoToGun(nullptr, &key, &g, nullptr);
  const std::u16string scope = GetGunScopeText(g.nScope);
  std::u16string text = GetUiTextByKey("tc_chiji14") + u" " + GetGunName(g.nGun) + u" + " + scope;
  if (text.size() > kKeyTextMax) text.resize(kKeyTextMax);
  return text;
}

/*
 * Supplies the starting data, box corrections and slot handling of the gun dialog and the
 * game-mode selection dialog. Default amplitudes and the speed come from the [MS] configuration in
 * gVar, and colours come from a fixed table; InitGunRecords combines these into the working
 * records. GetGunDlgStart unpacks a gun or recoil key record and keeps its gun only when
 * IsGunInRange passes. The number boxes are corrected while typing by ClampGunBoxText and read at
 * OK by ReadGunBox.
 */
#include "core/keys/mousegun.h"

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/keys/mousefire.h"
#include "core/keys/mousekeys.h"

namespace {

// Scopes per gun; GunValue is laid out gun by gun, three entries each.
constexpr int kScopes = 3;
constexpr int kDefaultSpeed = 25;
constexpr COLORREF kGunColours[GUN_RECORDS] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00,
                                               0xFF00FF, 0x00FFFF, 0xFFFFFF};

}  // namespace

int GetGunDefaultAmplitude(int gun, int scope) {
  if (gun < 0 || gun >= GUN_RECORDS || scope < 0 || scope >= kScopes) return 0;
  // Example: gun 2, scope 1 reads entry 2 * 3 + 1 = 7.
  return gVar.Ms.GunValue[gun * kScopes + scope];
}

int GetGunDefaultSpeed() {
  const int s = gVar.Ms.ShootSpeed;
  // A configured 0 or 1 falls back to kDefaultSpeed.
  return s == 0 || s == 1 ? kDefaultSpeed : s;
}

COLORREF GetGunDefaultColour(int gun) { return gun >= 0 && gun < GUN_RECORDS ? kGunColours[gun] : 0; }

void InitGunRecords(ST_GUN (&guns)[GUN_RECORDS]) {
  for (int g = 0; g < GUN_RECORDS; ++g)
    guns[g] = ST_GUN{g, 0, GetGunDefaultAmplitude(g, 0), GetGunDefaultSpeed(), GetGunDefaultColour(g), 0};
}

bool IsGunInRange(const ST_GUN& gun) {
  return gun.nGun >= 0 && gun.nGun < GUN_RECORDS && gun.nScope >= 0 && gun.nScope < kScopes;
}

GunDlgStart GetGunDlgStart(const KeyInfo& key) {
  GunDlgStart s;
  const bool gunKey = key.dwFuncCode == MS_CODE_GUN;
  const bool bulletKey = FuncType(key) == FUN_TYPE_BULLET;
  if (!gunKey && !bulletKey) return s;
  ST_GUN g{};
  // The unpacked numbers can be anything a profile holds, so they are range-checked before use.
  KeyInfoToGun(nullptr, &key, &g, nullptr);
  if (IsGunInRange(g)) {
    s.gun = g;
    s.fromKey = true;
  }
  // Set even when the gun is out of range, so a recoil key still opens on the recoil page, with
  // gun 0.
  s.bulletPage = bulletKey;
  if (bulletKey) s.bulletId = key.dwMacroId;
  return s;
}

bool GunHasScope1(int gun) { return gun != 5 && gun != 6; }

std::optional<std::u16string> ClampGunBoxText(std::u16string_view text, int maximum) {
  if (text.empty()) return std::nullopt;
  DWORD v = 0;
  // Examples with maximum 255: "0" or "abc" gives "1", "300" gives "255", "42" gives nullopt.
  if (!GetUIntFromText(text, 10, &v) || v == 0) return std::u16string(u"1");
  if (v > static_cast<DWORD>(maximum)) return FromUtf8(StrFormat("%d", maximum));
  return std::nullopt;
}

int ReadGunBox(std::u16string_view text) {
  DWORD v = 0;
  if (!GetUIntFromText(text, 10, &v)) return GUN_BOX_DEFAULT;
  // Only the low byte is kept: "300" reads as 44.
  return static_cast<int>(v & 0xFF);
}

int FinishGunSlots(ST_GUN (&slots)[2]) {
  const bool first = slots[0].nGun != 0, second = slots[1].nGun != 0;
  if (!first && !second) return 0;
  if (!first) {
    slots[0] = slots[1];
    // The second slot is cleared so the only used slot sits at index 0.
    slots[1] = ST_GUN{};
    return 1;
  }
  return 2;
}

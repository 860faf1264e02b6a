/*
 * Decides whether a packed key record may be stored on a mouse key, stores it, and derives what
 * the key panel shows. The sensor configuration (pSensorCfg) and the default tables g_defMsKEY
 * feed the rules. StoreMouseKey runs the left-click rule and then the macro capacity rule against
 * the shown table before writing anything. The mode switch is written into the current key sets of
 * both modes 0 and 1. The key-set functions compute the table and buttons the panel shows on load
 * and on a switch, and lay those buttons out; GetMouseKeyCaptions also repairs records in place.
 */
#include "core/keys/mouserules.h"

#include <algorithm>

#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/keys/msbuffers.h"
#include "core/store/macro.h"
#include "core/store/macroids.h"
#include "core/store/profile.h"
#include "core/text/texttable.h"

namespace {

// Key positions the macro capacity counts (the 21st is not).
constexpr int kMacroScanKeys = 20;
// Gun keys without a sensor configuration.
constexpr int kFallbackGameKeyLimit = 6;

// A game key holds a recoil macro (bullet type) or the gun code.
bool IsGameKey(const KeyInfo& k) {
  return FuncType(k) == FUN_TYPE_BULLET || k.dwFuncCode == MS_CODE_GUN;
}

// Keeps only the first occurrence, so the list size counts distinct identifiers.
void AddDistinct(std::vector<DWORD>& list, DWORD id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

bool Contains(const std::vector<DWORD>& list, DWORD id) { return std::find(list.begin(), list.end(), id) != list.end(); }

}  // namespace

KeyInfo* GetMouseKeyTable(PROFILE* profile, int mode, int set) { return GetKeyTable(profile, mode, set); }

int GetMsKeyCount() { return MsKeyCountOf(pSensorCfg); }

DWORD GetMsKeyMask() {
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  return cfg ? cfg->KeyMask : 0;
}

bool IsGunModeActive(const PROFILE* profile) {
  return profile && profile->dwId != 0 && MsFwHasGun() && profile->Ms.nMode == 1;
}

bool IsInDefaultMouseKeys(DWORD type, DWORD value) {
  const DWORD code = MakeFuncCode(type, value);
  for (const auto& mode : g_defMsKEY)
    for (const KeyInfo& k : mode)
      if (k.dwFuncCode == code) return true;
  return false;
}

int CountGameKeys(PROFILE* profile, int keyCount) {
  // Mode 1's current key set, where gun and recoil keys are counted.
  const KeyInfo* table = GetKeyTable(profile, 1, -1);
  if (!table) return 0;
  int n = 0;
  for (int k = 0; k < MS_KEY_COUNT; ++k)
    if (MsHasKey(keyCount, k) && IsGameKey(table[k])) ++n;
  return n;
}

int GetGameKeyLimit() {
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  // Example: a sensor with 8 keys gives a limit of 7.
  return cfg ? MsKeyCountOf(cfg) - 1 : kFallbackGameKeyLimit;
}

bool TooManyGameKeys(PROFILE* profile, const KeyInfo& current, int keyCount) {
  // Replacing a key that already holds a game key adds none, so it is not refused.
  if (IsGameKey(current)) return false;
  // The test is strict: with a limit of 7 and 7 game keys, one more is still allowed.
  return CountGameKeys(profile, keyCount) > GetGameKeyLimit();
}

bool IsKeySnipeTakenElsewhere(const KeyInfo* table, int keyCount, int k) {
  if (!table) return false;
  for (int i = 0; i < MS_KEY_COUNT; ++i)
    if (i != k && MsHasKey(keyCount, i) && FuncType(table[i]) == FUN_TYPE_SPECIAL &&
        FuncValue(table[i]) == FUN_KEY_SNIPE)
      return true;
  return false;
}

bool CheckPrimaryClickRule(const KeyInfo* table, int keyCount, int k, const KeyInfo& r) {
  // Assigning the left click itself always passes.
  if (r.dwFuncCode == MS_CODE_LEFT_CLICK) return true;
  if (!table) return false;
  for (int i = 0; i < MS_KEY_COUNT; ++i)
    if (i != k && MsHasKey(keyCount, i) && table[i].dwFuncCode == MS_CODE_LEFT_CLICK) return true;
  return false;
}

bool CheckMacroLimits(const KeyInfo* table, int keyCount, int k, DWORD id, DWORD type,
                      const MS_MACRO_CAPACITY& cap) {
  // Other types are not subject to this rule and are never refused here.
  if (type != FUN_TYPE_MACRO && type != FUN_TYPE_BULLET) return false;
  if (!table) return false;
  // The key's own function given again changes nothing on the mouse.
  if (k >= 0 && k < MS_KEY_COUNT && FuncType(table[k]) == type && table[k].dwMacroId == id) return false;
  std::vector<DWORD> macros, bullets;
  // A key the mouse does not have is never sent and takes no buffer.
  for (int p = 0; p < kMacroScanKeys; ++p) {
    if (p == k || !MsHasKey(keyCount, p)) continue;
    const DWORD t = FuncType(table[p]);
    if (t != FUN_TYPE_MACRO && t != FUN_TYPE_BULLET) continue;
    // A key whose macro is not in the store, or has identifier 0, takes no buffer and is not
    // counted.
    const ST_MACRO* rec = t == FUN_TYPE_MACRO ? FindMacro(table[p].dwMacroId) : FindBullet(table[p].dwMacroId);
    if (!rec || rec->dwId == 0) continue;
    std::vector<DWORD>& list = t == FUN_TYPE_MACRO ? macros : bullets;
    AddDistinct(list, table[p].dwMacroId);
    // An identifier already used by a counted key of the same type shares that buffer, so it is
    // allowed.
    if (t == type && Contains(list, id)) return false;
  }
  const int m = static_cast<int>(macros.size()), b = static_cast<int>(bullets.size());
  // Example: with a shared total of 8, five macros and three recoil macros refuse any new one.
  if (m + b >= cap.together) return true;
  // Otherwise only the type's own limit applies: with cap.macros 6 and five macros counted, a new
  // macro is allowed.
  return type == FUN_TYPE_MACRO ? m >= cap.macros : b >= cap.bullets;
}

std::u16string MacroCapacityText(const MS_MACRO_CAPACITY& cap) {
  const std::string macros = std::to_string(cap.macros), bullets = std::to_string(cap.bullets),
                    together = std::to_string(cap.together);
  // Three message shapes: separate limits, a shared total with a smaller recoil limit inside it,
  // or a fully shared total.
  if (!cap.Shared())
    return FromUtf8(MessageText(u"tc_ms_macro_limit_apart",
                                "Not enough macro memory on the mouse: the keys of one key set can play at most %1 "
                                "macros and %2 recoil macros.",
                                {macros, bullets}));
  if (cap.bullets < cap.together)
    return FromUtf8(MessageText(u"tc_ms_macro_limit_type1",
                                "Not enough macro memory on the mouse: the keys of one key set can play at most %1 "
                                "macros and recoil macros together, at most %2 of them recoil macros.",
                                {together, bullets}));
  return FromUtf8(MessageText(u"tc_ms_macro_limit_shared",
                              "Not enough macro memory on the mouse: the keys of one key set can play at most %1 "
                              "macros and recoil macros together.",
                              {together}));
}

MsRefusal StoreMouseKey(PROFILE* profile, int mode, int set, int k, KeyInfo r, int keyCount,
                        const BYTE* gameOption) {
  // k is checked before any table is indexed with it.
  if (!profile || profile->dwId == 0 || k < 0 || k >= MS_KEY_COUNT) return MsRefusal::NoProfile;
  KeyInfo* shown = GetKeyTable(profile, mode, set);
  // m0 and m1 are the current key sets of modes 0 and 1.
  KeyInfo* m0 = GetKeyTable(profile, 0, -1);
  KeyInfo* m1 = GetKeyTable(profile, 1, -1);
  if (!shown) return MsRefusal::NoProfile;
  const bool modeSwitch = r.dwFuncCode == MS_CODE_MODE_SWITCH;
  // The rule holds for every table the record is written into.
  if (modeSwitch) {
    // The mode switch is written into both tables, so both must keep a left click.
    if (!CheckPrimaryClickRule(m0, keyCount, k, r) || !CheckPrimaryClickRule(m1, keyCount, k, r))
      return MsRefusal::LastLeftClick;
  } else if (!CheckPrimaryClickRule(shown, keyCount, k, r)) {
    return MsRefusal::LastLeftClick;
  }
  const DWORD type = FuncType(r);
  // Capacity is counted on the shown table only.
  if ((type == FUN_TYPE_MACRO || type == FUN_TYPE_BULLET) &&
      CheckMacroLimits(shown, keyCount, k, r.dwMacroId, type, MsMacroCapacity(gVar.Opt.MsFw)))
    return MsRefusal::MacroCapacity;
  GiveMacroToKey(r);
  // The matrix index always comes from the mode-0 default table, replacing whatever the packed
  // record held.
  r.dwMatrixInx = g_defMsKEY[0][k].dwMatrixInx;
  if (modeSwitch) {
    m0[k] = r;
    m1[k] = r;
  } else {
    // If the key held the mode switch in either mode, both get the mode-0 default first, so no
    // switch is left behind in the other mode.
    if (m0[k].dwFuncCode == MS_CODE_MODE_SWITCH || m1[k].dwFuncCode == MS_CODE_MODE_SWITCH) {
      m0[k] = g_defMsKEY[0][k];
      m1[k] = g_defMsKEY[0][k];
    }
    shown[k] = r;
  }
  // Reached only after every rule has passed.
  if (gameOption) profile->Ms.Mode[1].dwGun = *gameOption;
  return MsRefusal::None;
}

std::vector<std::u16string> GetMouseKeyCaptions(KeyInfo* table, int mode, int keyCount) {
  std::vector<std::u16string> captions;
  if (!table) return captions;
  // An out-of-range mode falls back to mode 0's defaults.
  if (mode < 0 || mode >= MS_MODE_COUNT) mode = 0;
  // Stops at the first key the mouse does not have.
  for (int i = 0; MsHasKey(keyCount, i); ++i) {
    std::u16string text = GetKeyFunctionText(table[i]);
    if (text.empty()) {
      // Repairs the caller's table in place, so the caller's profile changes.
      table[i] = g_defMsKEY[mode][i];
      text = GetKeyFunctionText(table[i]);
    }
    captions.push_back(std::move(text));
  }
  return captions;
}

MsKeySetView GetLoadKeySetView(const PROFILE* profile, bool hasGun, const BYTE (&keySwVk)[3]) {
  MsKeySetView v;
  if (!profile) return v;
  v.mode = GetMouseMode(profile);
  const DWORD raw = profile->Ms.Mode[v.mode].nKeySet;
  // A stored key-set index outside the key-set count falls back to 0.
  const int set = raw < DWORD(MS_KEYSET_COUNT) ? int(raw) : 0;
  if (hasGun && v.mode == 1) {
    for (int j = 0; j < 3; ++j) v.visible[j] = keySwVk[j] != 0;
    v.set = set;
  } else {
    v.set = 0;  // the profile's index is left as it is
  }
  // Sets 3 and 4 check no button.
  v.checked = set <= 2 ? set : -1;
  return v;
}

bool SwitchMouseKeySet(PROFILE* profile, int set, DWORD msFw, const BYTE (&keySwVk)[3], MsKeySetSwitch* out) {
  // Logged before validation, so rejected calls are logged too.
  g_pfnLog("SwitchKeyMode to 0x%x", static_cast<unsigned>(set));
  if (set < 0 || set > 2 || !profile) return false;
  MsKeySetSwitch s;
  s.view.mode = GetMouseMode(profile);
  s.view.set = set;
  s.view.checked = set;
  if (msFw == 0x12 || msFw == 0x112 || msFw == 0x212) profile->Ms.Mode[s.view.mode].nKeySet = static_cast<DWORD>(set);
  // Buttons are shown only outside mode 0 and only when the first KeySwVk byte is set.
  if (s.view.mode != 0 && keySwVk[0] != 0)
    for (int j = 0; j < 3; ++j) s.view.visible[j] = keySwVk[j] != 0;
  // With any game key in mode 1, general data is applied as well as keys.
  s.applyFlags = CountGameKeys(profile, GetMsKeyCount()) >= 1 ? (MS_APPLY_KEYS | MS_APPLY_GENERAL) : MS_APPLY_KEYS;
  if (out) *out = s;
  return true;
}

std::u16string MouseModeButtonText(int mode) {
  // Gun firmware labels modes 0 and 1 only; mode 2 gets an empty caption.
  if (MsFwHasGun()) return mode == 0 ? g_Text.tc_chiji(17) : mode == 1 ? g_Text.tc_chiji(19) : std::u16string();
  if (gVar.Ms.PopByte1 == 3) return mode == 0 ? g_Text.tc_ms(18) : mode == 1 ? g_Text.tc_ms(17) : std::u16string();
  // Example: mode 2 gives tc_ms(7) followed by "3".
  return g_Text.tc_ms(7) + FromUtf8(std::to_string(mode + 1));
}

int CountKeySetButtons(const BYTE (&keySwVk)[3]) {
  return static_cast<int>(std::count_if(std::begin(keySwVk), std::end(keySwVk), [](BYTE b) { return b != 0; }));
}

std::vector<RECT> LayoutKeySetButtons(const RECT& firstKey, int n) {
  std::vector<RECT> rects;
  if (n != 2 && n != 3) return rects;
  // The gap runs from one button's right edge to the next one's left edge.
  const int gap = n == 3 ? 50 : 90;
  RECT rc{firstKey.left, firstKey.top - 25, firstKey.left + 15, firstKey.top - 10};
  for (int i = 0; i < n; ++i) {
    rects.push_back(rc);
    // Example: n 3 with the first key at left 100, top 200 gives buttons at left 100, 165 and 230,
    // each spanning top 175 to bottom 190.
    rc.left = rc.right + gap;
    rc.right = rc.left + 15;
  }
  return rects;
}

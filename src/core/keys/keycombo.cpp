/*
 * Folds keyboard events into a KEY_COMBO: KeyComboStep sets a KEYMOD bit for each modifier and
 * stores other keys as key1 or key2. It uses CountComboKeys and ComboHasKey to judge what the
 * combination already holds. A record of the previous event, shared by all callers, lets it drop
 * repeats and start over. Events must reach it in the order they happen, since each one overwrites
 * that record.
 */
#include "core/keys/keycombo.h"

#include <chrono>

namespace {

// The last key event seen and the time of the last counted key-down, shared
// by every capture (UI thread only).
struct SharedState {
  DWORD lastVk = 0;
  DWORD lastFlags = 0;
  DWORD lastDownMs = 0;
};
SharedState g_state;

bool IsShift(DWORD vk) { return vk == 16 || vk == 160 || vk == 161; }
bool IsCtrl(DWORD vk) { return vk == 17 || vk == 162 || vk == 163; }
bool IsAlt(DWORD vk) { return vk == 18 || vk == 164 || vk == 165; }
bool IsWin(DWORD vk) { return vk == 91 || vk == 92; }

void Clear(KEY_COMBO& c) { c = KEY_COMBO{}; }

}  // namespace

DWORD TickCountMs() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool IsModifierKey(DWORD vk) { return IsShift(vk) || IsCtrl(vk) || IsAlt(vk) || IsWin(vk); }

bool ComboHasKey(const KEY_COMBO& c, DWORD vk) {
  if (IsShift(vk)) return (c.byModifiers & (KEYMOD_LSHIFT | KEYMOD_RSHIFT)) != 0;
  if (IsCtrl(vk)) return (c.byModifiers & (KEYMOD_LCTRL | KEYMOD_RCTRL)) != 0;
  if (IsAlt(vk)) return (c.byModifiers & (KEYMOD_LALT | KEYMOD_RALT)) != 0;
  if (IsWin(vk)) return (c.byModifiers & (KEYMOD_LWIN | KEYMOD_RWIN)) != 0;
  return c.byKey1 == vk || c.byKey2 == vk;
}

int CountComboKeys(const KEY_COMBO& c, int* keys, int* groups) {
  const int k = (c.byKey1 != 0) + (c.byKey2 != 0);
  const BYTE m = c.byModifiers;
  const int g = ((m & (KEYMOD_LCTRL | KEYMOD_RCTRL)) != 0) + ((m & (KEYMOD_LWIN | KEYMOD_RWIN)) != 0) +
                ((m & (KEYMOD_LALT | KEYMOD_RALT)) != 0) + ((m & (KEYMOD_LSHIFT | KEYMOD_RSHIFT)) != 0);
  if (keys) *keys = k;
  if (groups) *groups = g;
  return k + g;
}

int KeyComboStep(KEY_COMBO& combo, BOOL singleKey, BOOL modifierChecks, DWORD vk, DWORD flags, DWORD nowMs,
                 bool* changed, BOOL secondKey) {
  if (changed) *changed = false;
  // An event with the same key and flags as the last recorded one is an auto-repeat. A release in
  // between changes lastFlags, so pressing the same key again counts.
  if (vk == g_state.lastVk && flags == g_state.lastFlags) return 0;
  if (!(flags & KEYEVENT_UP)) {
    int keys = 0;
    CountComboKeys(combo, &keys, nullptr);
    if (IsModifierKey(vk)) {
      // With the check boxes the modifiers come from them alone; the key is
      // not even remembered as the last event.
      if (modifierChecks) return 1;
      // A modifier whose group is already present starts over: with RSHIFT set, pressing L_Shift
      // (160) clears the combination and then sets LSHIFT alone.
      if (ComboHasKey(combo, vk)) Clear(combo);
    } else if (keys >= 2) {
      // A non-modifier key that arrives while key1 and key2 are both set clears the combination,
      // so the new key ends up as key1 alone.
      Clear(combo);
    }
    // Whole seconds since the last counted key-down: 1200 ms gives 1 and clears, 999 ms gives 0
    // and keeps. A difference that is negative as a signed 32-bit value never clears.
    if (static_cast<int32_t>(nowMs - g_state.lastDownMs) / 1000 >= 1) Clear(combo);
    g_state.lastDownMs = nowMs;
    if (singleKey) Clear(combo);

    BYTE& mods = combo.byModifiers;
    switch (vk) {
      case 16: case 160: mods |= KEYMOD_LSHIFT; break;
      case 17: case 162: mods |= KEYMOD_LCTRL; break;
      case 18: case 164: mods |= KEYMOD_LALT; break;
      case 91: mods |= KEYMOD_LWIN; break;
      case 92: mods |= KEYMOD_RWIN; break;
      case 161: mods |= KEYMOD_RSHIFT; break;
      case 163: mods |= KEYMOD_RCTRL; break;
      case 165: mods |= KEYMOD_RALT; break;
      default:
        // Without secondKey every key replaces key1. With it, an empty key1 or a repeat of key1
        // takes key1, another key fills an empty key2, and otherwise nothing is stored.
        if (!secondKey || combo.byKey1 == 0 || combo.byKey1 == vk) combo.byKey1 = static_cast<BYTE>(vk);
        else if (combo.byKey2 == 0) combo.byKey2 = static_cast<BYTE>(vk);
        break;
    }
    if (changed) *changed = true;
  }
  g_state.lastVk = vk;
  g_state.lastFlags = flags;
  return 1;
}

void AddCheckedModifiers(KEY_COMBO& combo, bool shift, bool ctrl, bool alt, bool win) {
  if (ctrl) combo.byModifiers |= KEYMOD_LCTRL;
  if (shift) combo.byModifiers |= KEYMOD_LSHIFT;
  if (alt) combo.byModifiers |= KEYMOD_LALT;
  if (win) combo.byModifiers |= KEYMOD_LWIN;
}

void ResetKeyComboMemory() { g_state = SharedState{}; }

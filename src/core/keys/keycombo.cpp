#include "core/keys/keycombo.h"

#include <chrono>

#include "core/keys/keynames.h"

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

int CKeyComboCapture::OnKeyEvent(DWORD vk, DWORD flags) { return OnKeyEvent(vk, flags, TickCountMs()); }

int CKeyComboCapture::OnKeyEvent(DWORD vk, DWORD flags, DWORD nowMs) {
  if (vk == g_state.lastVk && flags == g_state.lastFlags) return 0;
  if (!(flags & KEYEVENT_UP)) {
    int keys = 0;
    CountComboKeys(m_KeyCombo, &keys, nullptr);
    if (IsModifierKey(vk)) {
      // With the check boxes the modifiers come from them alone; the key is
      // not even remembered as the last event.
      if (m_bModifierChecks) return 1;
      if (ComboHasKey(m_KeyCombo, vk)) Clear(m_KeyCombo);
    } else if (keys >= 2) {
      Clear(m_KeyCombo);
    }
    if (static_cast<int32_t>(nowMs - g_state.lastDownMs) / 1000 >= 1) Clear(m_KeyCombo);
    g_state.lastDownMs = nowMs;
    if (m_bSingleKey) Clear(m_KeyCombo);

    BYTE& mods = m_KeyCombo.byModifiers;
    switch (vk) {
      case 16: case 160: mods |= KEYMOD_LSHIFT; break;
      case 17: case 162: mods |= KEYMOD_LCTRL; break;
      case 18: case 164: mods |= KEYMOD_LALT; break;
      case 91: mods |= KEYMOD_LWIN; break;
      case 92: mods |= KEYMOD_RWIN; break;
      case 161: mods |= KEYMOD_RSHIFT; break;
      case 163: mods |= KEYMOD_RCTRL; break;
      case 165: mods |= KEYMOD_RALT; break;
      default: m_KeyCombo.byKey1 = static_cast<BYTE>(vk); break;
    }
    OnComboChanged();
  }
  g_state.lastVk = vk;
  g_state.lastFlags = flags;
  return 1;
}

void CKeyComboCapture::AddCheckedModifiers(bool shift, bool ctrl, bool alt, bool win) {
  if (ctrl) m_KeyCombo.byModifiers |= KEYMOD_LCTRL;
  if (shift) m_KeyCombo.byModifiers |= KEYMOD_LSHIFT;
  if (alt) m_KeyCombo.byModifiers |= KEYMOD_LALT;
  if (win) m_KeyCombo.byModifiers |= KEYMOD_LWIN;
}

std::u16string CKeyComboCapture::Text() const {
  return FormatKeyCombo(m_KeyCombo.byModifiers, m_KeyCombo.byKey1, m_KeyCombo.byKey2);
}

void CKeyComboCapture::ResetSharedState() { g_state = SharedState{}; }

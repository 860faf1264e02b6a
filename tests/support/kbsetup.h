// The keyboard configuration the keyboard and pad tests start from: the [KB]
// and [PAD] defaults of the configuration reader, a synthetic keyboard of
// plain keys (slot i at matrix index i and LED index i), captured log lines,
// recorded message boxes and empty macro stores (the fresh global state of
// support/globals.h).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "base/strutil.h"
#include "core/keys/defkeys.h"
#include "core/keys/keyinfo.h"
#include "core/keys/keynames.h"
#include "core/store/macro.h"
#include "core/store/profile.h"
#include "core/store/prolist.h"
#include "support/recordingbox.h"
#include "support/globals.h"
#include "support/hexbytes.h"
#include "support/logcapture.h"

namespace kbtest {

using testhex::Bytes;
using testhex::FromHex;
using testlog::CaptureLog;
using testlog::ClearLog;
using testlog::LogLines;
using testlog::Logged;

// Matrix indexes the synthetic keyboard leaves free: the three positions of
// the one key the firmware shows in several places.
inline bool IsFreeIndex(int m) { return m == 75 || m == 79 || m == 80; }

// A plain key record.
inline KeyInfo PlainKey(BYTE vk, int matrix, BYTE modifiers = 0) {
  KeyInfo k{};
  k.dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, FUN_KEY_VALUE);
  k.byVk = vk;
  k.byModifiers = modifiers;
  k.dwMatrixInx = matrix;
  k.dwLedInx = matrix;
  k.nFnInx = -1;
  return k;
}

inline KeyInfo FuncKey(DWORD type, DWORD value, int matrix, DWORD parameter = 0) {
  KeyInfo k{};
  k.dwFuncCode = MakeFuncCode(type, value);
  k.dwParameter = parameter;
  k.dwMatrixInx = matrix;
  k.dwLedInx = matrix;
  k.nFnInx = -1;
  return k;
}

inline KeyInfo MacroKey(DWORD macroId, int matrix) {
  KeyInfo k = FuncKey(FUN_TYPE_MACRO, 0, matrix);
  k.dwMacroId = macroId;
  return k;
}

// The [KB] defaults of the configuration reader, into `kb`.
inline void DefaultKbConfig(ST_KB_VAR& kb = gVar.Kb) {
  kb.VID = 0x258A;
  kb.PID = 0x0049;
  kb.SpeedNum = 4;
  kb.BriNum = 4;
  kb.LedModeSelectOffset = 4;
  kb.EffectBase = 1;
  kb.EffectOffset = 18;
  kb.EffectNum = 13;
  kb.RGBIndex[0] = 2, kb.RGBIndex[1] = 1, kb.RGBIndex[2] = 0;
  static const BYTE ledParam[28] = {7, 35, 7, 35, 7, 35, 7, 35, 7, 35, 0, 35, 7, 35,
                                    0, 35, 7, 35, 7, 35, 7, 35, 7, 35, 0, 35, 7, 35};
  std::memcpy(kb.LEDParam, ledParam, sizeof ledParam);
  kb.LEDParamNum = sizeof ledParam;
  kb.StartGp = 32;
  kb.GaoshouAddr = 172;
  kb.GaoshouGroupNum = 5;
  kb.CustomGp[0] = 0;
  kb.CustomGp[1] = 4;
  kb.clrGaoshou = RGB(255, 255, 255);
}

// Slot i is a plain key at matrix index i (LED index i) for every HID usage
// from 4 on that has a key code, Enter at 130, the rest without function.
inline void SyntheticKeyboard() {
  ClearDefKeyTable();
  std::memset(g_defGestKEY, 0, sizeof g_defGestKEY);
  int slot = 0;
  for (DWORD usage = 4; usage < 0xE0 && slot < 130; ++usage) {
    const BYTE vk = HidUsageToVk(usage);
    if (vk == 0 || vk == 13) continue;
    while (IsFreeIndex(slot)) ++slot;
    if (slot >= 130) break;
    g_defKEY[slot] = PlainKey(vk, slot);
    ++slot;
  }
  g_defKEY[130] = PlainKey(13, 130);
  gVar.Kb.KeyNum = 131;  // slots 0-130 are read; the free ones have no function
}

// A macro in the store with `events` (code, state, delay) triples.
inline ST_MACRO MakeMacro(DWORD id, const char16_t* name, std::initializer_list<MACRO_EVENT> events,
                          WORD loops = 1, int repeatMode = 0) {
  ST_MACRO m{};
  m.dwMagic = MACRO_MAGIC;
  m.dwId = id;
  m.dwKey = 1;
  m.nRepeatMode = repeatMode;
  U16Copy(m.szName, name);
  m.LoopCount = loops;
  int i = 0;
  for (const MACRO_EVENT& e : events) m.Events[i++] = e;
  return m;
}

// The keyboard's configuration and its default keys; the rest of gVar is
// left as it is.
inline void SetUpKeyboardConfig() {
  DefaultKbConfig();
  SyntheticKeyboard();
  g_nMacroMaxBytes = 128;
}

// Settings every keyboard test starts from, on the program's fresh global
// state; Restore resets that state again.
class KbEnvironment {
 public:
  void Setup() {
    testsupport::ResetGlobalState();
    g_pfnLog = CaptureLog;
    SetMessageBoxImpl(&boxes);
    SetUpKeyboardConfig();
  }
  void Restore() { testsupport::ResetGlobalState(); }

  CRecordingMessageBox boxes;
};

// A profile with identifier 1 and the keyboard and pad defaults the test
// installs itself.
struct TestProfile {
  TestProfile() : p(std::make_unique<PROFILE>()) {
    std::memset(p.get(), 0, sizeof(PROFILE));
    p->dwMagic = PROFILE_MAGIC;
    p->dwId = 1;
  }
  PROFILE* operator->() { return p.get(); }
  PROFILE* get() { return p.get(); }
  std::unique_ptr<PROFILE> p;
};

}  // namespace kbtest

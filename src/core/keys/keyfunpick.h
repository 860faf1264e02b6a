// The rules of the key-function picker of keyboard keys, without a window:
// its preset functions and the record that OK leaves for each page. The
// picker's page 1 captures a key combination (keycombo.h, with the second
// key), page 2 picks a macro, page 3 a preset function, page 4 the key's
// default function.
#pragma once
#include <span>

#include "base/types.h"
#include "core/keys/keycombo.h"
#include "core/keys/keyinfo.h"

enum KeyFunPickPage { KFP_NONE = -1, KFP_COMBO = 1, KFP_MACRO = 2, KFP_PRESET = 3, KFP_DEFAULT = 4 };

// One entry of the preset list: the function code and the key of its text.
struct KEYFUN_PRESET {
  DWORD dwFuncCode;
  const char* pszTextKey;  // "tc_PL"
};
// The preset list in its order.
std::span<const KEYFUN_PRESET> KeyFunPresets();

// What the user chose on the picker's pages when OK is pressed.
struct KEYFUN_CHOICE {
  int nPage = KFP_NONE;
  KEY_COMBO combo{};            // page 1
  bool bModifierChecks = false;  // page 1: the check boxes are shown
  bool bShift = false, bCtrl = false, bAlt = false, bWin = false;
  bool bMacroLeaf = false;       // page 2: a macro (not a folder) is selected
  DWORD dwMacroData = 0;         // page 2: the selected leaf's identifier (LeafRecordId), whole
  DWORD dwPreset = 0;            // page 3: the preset list's value, 0 none
  int nKeySlot = 0;              // page 4: the key's slot in the default table
};

// The record OK leaves: true with `result` set, false when the page lacks a
// choice (nothing captured, no macro or no preset selected) and the picker
// stays open. With no page selected `result` stays as the caller gave it.
bool KeyFunPickResult(const KEYFUN_CHOICE& choice, KeyInfo& result);

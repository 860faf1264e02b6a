/*
 * Turns the page the key-function picker ends on into a key assignment, and holds the preset
 * functions that page 3 lists. KeyFunPickResult reads one KEYFUN_CHOICE and writes one KeyInfo.
 */
#include "core/keys/keyfunpick.h"

#include "core/keys/comboinfo.h"
#include "core/keys/defkeys.h"

std::span<const KEYFUN_PRESET> KeyFunPresets() {
  // Each code has type 4 in bits 24-31 and a media or application value from keyinfo.h. For
  // example, 0x04000022 carries value 0x22, FUN_MEDIA_PLAY.
  static constexpr KEYFUN_PRESET kPresets[] = {
      {0x04000021, "tc_kbmedia_msel"}, {0x04000022, "tc_PL"},           {0x04000025, "tc_next_media"},
      {0x04000024, "tc_pre_media"},    {0x04000023, "tc_stop"},         {0x04000028, "tc_mute"},
      {0x04000026, "tc_vol_up"},       {0x04000027, "tc_vol_dw"},       {0x04000030, "tc_kbmedia_mail"},
      {0x04000031, "tc_kbmedia_cal"},  {0x04000032, "tc_kbmedia_explore"}, {0x04000034, "tc_kbmedia_main"},
  };
  return kPresets;
}

bool KeyFunPickResult(const KEYFUN_CHOICE& c, KeyInfo& result) {
  switch (c.nPage) {
    case KFP_COMBO: {
      if (c.combo == KEY_COMBO{}) return false;
      KEY_COMBO combo = c.combo;
      // Check-box modifiers go into a copy, so the choice itself stays unchanged.
      if (c.bModifierChecks) AddCheckedModifiers(combo, c.bShift, c.bCtrl, c.bAlt, c.bWin);
      result = KeyInfoFromCombo(combo, MakeFuncCode(FUN_TYPE_KEY, 0));
      return true;
    }
    case KFP_MACRO:
      if (!c.bMacroLeaf) return false;
      result = KeyInfo{};
      result.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
      result.dwMacroId = c.dwMacroData;
      return true;
    case KFP_PRESET:
      if (c.dwPreset == 0) return false;
      result = KeyInfo{};
      result.dwFuncCode = c.dwPreset;
      return true;
    case KFP_DEFAULT:
      // A slot outside 0..149 still returns true but leaves result as the caller gave it.
      if (c.nKeySlot >= 0 && c.nKeySlot < KB_KEY_SLOTS) result = g_defKEY[c.nKeySlot];
      return true;
    default:
      return true;
  }
}

#include "core/keys/kbgest.h"

#include "core/app/gvar.h"
#include "core/store/kbblock.h"
#include "core/store/profile.h"

int KbGestureCount(int kbFw) { return kbFw == 20 || kbFw == 30 ? KB_GESTURE_KEYS : 0; }

bool GetKbGestureKey(const PROFILE* p, int i, int count, KeyInfo* out) {
  if (i < 0 || i >= count || i >= KB_GESTURE_KEYS || !out || !p || gVar.Opt.KbFw != 20) return false;
  *out = p->Kb.GestKeys[i];
  return true;
}

bool SetKbGestureKey(PROFILE* p, int i, int count, const KeyInfo& in) {
  if (i < 0 || i >= count || i >= KB_GESTURE_KEYS || !p || gVar.Opt.KbFw != 20) return false;
  KeyInfo& k = p->Kb.GestKeys[i];
  const int32_t matrix = k.dwMatrixInx;
  k = in;
  k.dwMatrixInx = matrix;
  return true;
}

std::span<const GEST_MENU_ROW> KbGestureMenu(int kbFw) {
  static constexpr GEST_MENU_ROW kRows[] = {
      {255, 0x04000021, "tc_kbmedia_msel", ""}, {255, 0x04000022, "tc_PL", ""},
      {255, 0x04000025, "tc_next_media", ""},   {255, 0x04000024, "tc_pre_media", ""},
      {255, 0x04000023, "tc_stop", ""},         {255, 0x04000028, "tc_mute", ""},
      {255, 0x04000026, "tc_vol_up", ""},       {255, 0x04000027, "tc_vol_dw", ""},
      {255, 0x03000032, "tc_kbmedia_explore", ""}, {255, 0x03000034, "tc_kbmedia_main", ""},
      {255, 0x02000000, "tc_combokey", ""},     {255, 0x05000000, "tc_mac_def", ""},
      {255, 0x080000B0, "tc_msg16", ""},        {255, 0x080000B1, "tc_msg17", ""},
      {255, 0x080000B4, "tc_msg18", ""},        {255, 0x080000B7, "tc_msg19", ""},
      {255, 0x080000A2, "tc_msg21", ""},        {14, 0x080000B2, "tc_adv_str2", " +"},
      {14, 0x080000B3, "tc_adv_str2", " -"},    {14, 0x080000B4, "tc_msg20", ""},
      {15, 0x080000B5, "tc_adv_str1", " +"},    {15, 0x080000B6, "tc_adv_str1", " -"},
      {15, 0x080000B7, "tc_msg20", ""},
  };
  if (kbFw != 20) return {};
  return kRows;
}

KeyInfo KbGestureKeyFromPick(DWORD value, const KEY_COMBO& combo, const KeyInfo& macroPick) {
  KeyInfo k{};
  switch (FuncType(value)) {
    case FUN_TYPE_KEY:
      k.dwFuncCode = 0x020000A1;
      k.byModifiers = combo.byModifiers;
      k.byVk = combo.byKey1;
      k.byVk2 = combo.byKey2;
      break;
    case FUN_TYPE_MEDIA:
    case FUN_TYPE_APP:
    case FUN_TYPE_SPECIAL:
      k.dwFuncCode = value;
      break;
    case FUN_TYPE_MACRO:
      k = macroPick;
      k.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
      break;
    default:
      break;
  }
  return k;
}

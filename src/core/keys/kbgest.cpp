/*
 * Reads and writes the gesture records of a profile's keyboard block, gives the gesture panel its
 * menu, and turns a menu pick into a record. It also moves gestures of a loaded profile off matrix
 * words where the keyboard would play them as a key or as another gesture. Get and Set act only
 * for [OPT] KbFw 20. MoveKbGesturesOffKeys acts only for KB_FW_475 and returns its moves, which
 * the caller gathers per profile into KbGesturesMovedMessage for one message.
 */
#include "core/keys/kbgest.h"

#include <algorithm>
#include <array>

#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/defkeys.h"
#include "core/keys/kbmatrix.h"
#include "core/store/kbblock.h"
#include "core/store/macroids.h"
#include "core/store/profile.h"
#include "core/text/texttable.h"

// Firmware 20 and 30 both show KB_GESTURE_KEYS gestures; any other firmware gives 0, so the panel
// has no gesture rows.
int KbGestureCount(int kbFw) { return kbFw == 20 || kbFw == 30 ? KB_GESTURE_KEYS : 0; }

bool GetKbGestureKey(const PROFILE* p, int i, int count, KeyInfo* out) {
  // The index is checked against both the panel's count and the table size, so a count larger than
  // the table never reads past it.
  if (i < 0 || i >= count || i >= KB_GESTURE_KEYS || !out || !p || gVar.Opt.KbFw != 20) return false;
  *out = p->Kb.GestKeys[i];
  return true;
}

bool SetKbGestureKey(PROFILE* p, int i, int count, const KeyInfo& in) {
  if (i < 0 || i >= count || i >= KB_GESTURE_KEYS || !p || gVar.Opt.KbFw != 20) return false;
  GiveMacroToKey(in);
  KeyInfo& k = p->Kb.GestKeys[i];
  // The matrix index is the profile's place for the gesture, not part of the edited record: it is
  // saved, the whole record is overwritten, then it is put back, so a panel record cannot move the
  // gesture.
  const int32_t matrix = k.dwMatrixInx;
  k = in;
  k.dwMatrixInx = matrix;
  return true;
}

std::span<const GEST_MENU_ROW> KbGestureMenu(int kbFw) {
  // A parent other than 255 is the index of the row holding the submenu. For example, row 14
  // (tc_msg18, 0x080000B4) holds rows 17-19: 0x080000B2 with " +", 0x080000B3 with " -", and
  // 0x080000B4 (tc_msg20).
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
  // The table is static, so the span stays valid after the call; any firmware but 20 gets an empty
  // span.
  if (kbFw != 20) return {};
  return kRows;
}

KeyInfo KbGestureKeyFromPick(DWORD value, const KEY_COMBO& combo, const KeyInfo& macroPick) {
  KeyInfo k{};
  // For the key type the picked value itself is dropped: the record carries function 0x020000A1
  // and the combination the caller captured.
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
      // The picked macro record is copied whole, and only its function code is replaced.
      k.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
      break;
    // Other types leave the zero-initialised record, whose function code is 0.
    default:
      break;
  }
  return k;
}

std::vector<KB_GESTURE_MOVE> MoveKbGesturesOffKeys(PROFILE* p) {
  std::vector<KB_GESTURE_MOVE> moved;
  if (!p || gVar.Opt.KbFw != KB_FW_475) return moved;
  KeyInfo* gestures = p->Kb.GestKeys;
  // words holds, per gesture, the word the keyboard would take its code at, -1 for none. It is
  // updated as gestures move, so each later check sees the earlier moves.
  std::array<int, KB_GESTURE_KEYS> words = Kb475GestureWords(gestures, g_defKEY, KB_KEY_SLOTS);
  for (int i = 0; i < KB_GESTURE_KEYS; ++i) {
    KeyInfo& g = gestures[i];
    // Gestures the keyboard already takes, gestures without a function and gestures with an index
    // outside the matrix collide with nothing and stay.
    if (words[size_t(i)] >= 0 || g.dwFuncCode == 0 || g.dwMatrixInx < 0 || g.dwMatrixInx >= KB_MATRIX_KEYS) continue;
    // The configuration's place, when no key and no other gesture has it.
    int to = g_defGestKEY[i].dwMatrixInx;
    // The configured place must be in range, reach no key with a function in g_defKEY, and reach
    // no gesture word. That includes words kept, words moved earlier in this loop, and this
    // gesture's own entry, which is -1 here.
    const bool free = to >= 0 && to < KB_MATRIX_KEYS && Kb475KeyReachedFrom(to, g_defKEY, KB_KEY_SLOTS) < 0 &&
                      Kb475WordReachedFrom(to, words.data(), KB_GESTURE_KEYS) < 0;
    // -1 keeps the function but gives no word, so the gesture is not sent.
    if (!free) to = -1;
    g_pfnLog("Profile %s: gesture %d at matrix index %d would replace a key or another gesture, now at %d",
             ToUtf8(U16Str(p->szName)).c_str(), i + 1, g.dwMatrixInx, to);
    moved.push_back({i, g.dwMatrixInx, to});
    g.dwMatrixInx = to;
    // For example, if gesture 3 at word 75 lost it to a key at word 80 and g_defGestKEY[2] is a
    // free word 20, {2, 75, 20} is returned and words[2] becomes 20, which a later gesture whose
    // place reaches 20 then cannot take.
    words[size_t(i)] = to;
  }
  return moved;
}

// Each move of each profile becomes one item, the profile's VisibleName and the gesture numbered
// from 1, and the items are joined with "; " into %1 of a single message.
std::u16string KbGesturesMovedMessage(const std::vector<KB_GESTURES_MOVED>& moved) {
  std::string list;
  for (const KB_GESTURES_MOVED& m : moved)
    for (const KB_GESTURE_MOVE& g : m.moves)
      list += (list.empty() ? "" : "; ") +
              MessageText(u"tc_gest_moved_item", "%1, gesture %2",
                          {VisibleName(ToUtf8(m.profile)), std::to_string(g.gesture + 1)});
  return FromUtf8(MessageText(u"tc_gest_moved",
                              "These gestures were stored at the place of a keyboard key, where the keyboard would "
                              "have played them instead of the key, or together with another gesture: %1. The keys "
                              "keep their own functions. The gestures keep theirs, and each is played at the place "
                              "the configuration gives it, or not at all where that place is taken.",
                              {list}));
}

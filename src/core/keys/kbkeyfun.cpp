/*
 * Decides what a key of the keyboard picture may get, and writes it into the profile's keyboard
 * block. StoreKbKeyFunction checks the profile and slot, then refuses a macro past KbMacroLimit.
 * IsKbMacroLimitReached judges this by counting buffered macros before and after on a copy of the
 * block. The function then skips an unchanged key combination and writes the slot's default record
 * with the picked fields. The two text functions build what the caller shows.
 */
#include "core/keys/kbkeyfun.h"

#include <algorithm>
#include <memory>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/exchange/exchange.h"
#include "core/keys/kbmacrofit.h"
#include "core/keys/defkeys.h"
#include "core/keys/kbmatrix.h"
#include "core/store/macro.h"
#include "core/store/macroids.h"
#include "core/store/profile.h"
#include "core/text/texttable.h"

bool IsKbKeyDefault(const KeyInfo& k, const KeyInfo& d) {
  // Only the fields a user picks are compared; the macro identifier, parameter and matrix index
  // are not.
  return k.dwFuncCode == d.dwFuncCode && k.byModifiers == d.byModifiers && k.byVk == d.byVk && k.byVk2 == d.byVk2;
}

int KbMacroLimit() {
  int limit = g_nMaxKbMacros;
  // For example, with g_nMaxKbMacros 10 and g_nMacroMaxBytes 512, KbMacroBufferCount gives min(10,
  // 4096/512 = 8), so the limit is 8.
  if (gVar.Opt.KbFw == 20) limit = std::min(limit, KbMacroBufferCount(g_nMacroMaxBytes));
  return limit;
}

int IsKbMacroLimitReached(const PROFILE* p, int record, const KeyInfo& pick) {
  if (!p || p->dwId == 0 || FuncType(pick) != FUN_TYPE_MACRO) return 0;
  if (record < 0 || record >= KB_MACRO_RECORDS) return 0;
  // A macro counts as known only when the store has it with a non-zero identifier; any other gets
  // KB_BUFFER_MISSING and takes no buffer.
  const auto known = [](DWORD id) {
    const ST_MACRO* m = FindMacro(id);
    return m && m->dwId != 0;
  };
  const int before = KbMacrosWanted(p->Kb, g_defKEY, known);
  // The block as the panel would leave it: a key takes its default record
  // with the picked function, a gesture keeps its place.
  auto after = std::make_unique<KB_PROFILE_BLOCK>(p->Kb);
  // A heap copy of the whole block is edited, so the check never changes the profile.
  KeyInfo& k = record < KB_MATRIX_KEYS ? after->Keys[record] : after->GestKeys[record - KB_MATRIX_KEYS];
  const int32_t place = k.dwMatrixInx;
  // A key returns to its default record, as StoreKbKeyFunction writes it; a gesture keeps its own
  // record, and its place is put back after the copy.
  k = record < KB_MATRIX_KEYS ? g_defKEY[record] : k;
  k.dwFuncCode = pick.dwFuncCode;
  k.dwMacroId = pick.dwMacroId;
  if (record >= KB_MATRIX_KEYS) k.dwMatrixInx = place;
  const int wanted = KbMacrosWanted(*after, g_defKEY, known);
  // Both tests are needed. A block already past the limit, such as 9 wanted with a limit of 8,
  // still takes a pick that keeps 9 (a macro already played), and refuses only one that makes 10.
  return wanted > KbMacroLimit() && wanted > before ? 1 : 0;
}

std::u16string KbMacroCutMessage(DWORD macroId) {
  const ST_MACRO* m = FindMacro(macroId);
  if (!m) return {};
  const int events = MacroEventCount(m), held = KbMacroEventsHeld(*m, g_nMacroMaxBytes);
  // held equal to events means the whole macro fits. For example, a macro of 120 events of which
  // 100 fit gives the message with 120 and 100.
  if (held >= events) return {};
  return FromUtf8(MessageText(u"tc_kb_macro_cut",
                              "This macro has %1 events, more than the keyboard holds: it plays the first %2, then "
                              "releases every key still held. The rest is not sent.",
                              {std::to_string(events), std::to_string(held)}));
}

std::u16string KbMacroLimitText(int record) {
  const std::u16string limit =
      FromUtf8(MessageText(u"tc_kb_macro_limit",
                           "Not enough macro memory on the keyboard: its keys and gestures can play at most %1 "
                           "different macros.",
                           {std::to_string(KbMacroLimit())}));
  return MacroLimitRefusal(limit, KbRecordsList({record}));
}

KbKeyStore StoreKbKeyFunction(PROFILE* p, int slot, const KeyInfo& record, bool* isDefault) {
  if (!p || p->dwId == 0 || slot < 0 || slot >= KB_KEY_SLOTS) return KbKeyStore::Ignored;
  if (IsKbMacroLimitReached(p, slot, record)) return KbKeyStore::MacroLimit;
  KeyInfo& stored = p->Kb.Keys[slot];
  // A combination equal in modifier byte and first key to the one stored is reported Unchanged
  // before anything is written; the second key is not compared.
  if (FuncType(record) == FUN_TYPE_KEY && FuncType(stored) == FUN_TYPE_KEY &&
      stored.byModifiers == record.byModifiers && stored.byVk == record.byVk)
    return KbKeyStore::Unchanged;
  GiveMacroToKey(record);
  const KeyInfo& def = g_defKEY[slot];
  if (isDefault) *isDefault = IsKbKeyDefault(record, def);
  // Starting from the default keeps the slot's matrix index and other fields, whatever the
  // incoming record holds there.
  KeyInfo k = def;
  k.dwFuncCode = record.dwFuncCode;
  k.dwMacroId = record.dwMacroId;
  k.dwParameter = record.dwParameter;
  k.byModifiers = record.byModifiers;
  k.byVk = record.byVk;
  k.byVk2 = record.byVk2;
  k.byModVk = record.byModVk;
  stored = k;
  return KbKeyStore::Stored;
}

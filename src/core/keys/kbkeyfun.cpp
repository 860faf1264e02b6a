#include "core/keys/kbkeyfun.h"

#include <algorithm>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/device/kb475/dev475.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "core/store/profile.h"
#include "core/text/texttable.h"

bool IsKbKeyDefault(const KeyInfo& k, const KeyInfo& d) {
  return k.dwFuncCode == d.dwFuncCode && k.byModifiers == d.byModifiers && k.byVk == d.byVk && k.byVk2 == d.byVk2;
}

int KbMacroLimit() {
  int limit = g_nMaxKbMacros;
  if (gVar.Opt.KbFw == 20) limit = std::min(limit, KB_MAX_MACROS);
  return limit;
}

int IsKbMacroLimitReached(const PROFILE* p, DWORD macroId) {
  if (!p || p->dwId == 0) return 0;
  DWORD used[KB_MACRO_LIMIT_LIST];
  int n = 0;
  for (int i = 0; i < KB_MACRO_LIMIT_KEYS && n < KB_MACRO_LIMIT_LIST; ++i) {
    const KeyInfo& k = p->Kb.Keys[i];
    const DWORD type = FuncType(k);
    if (type != FUN_TYPE_MACRO && type != FUN_TYPE_BULLET) continue;
    const ST_MACRO* m = FindMacro(k.dwMacroId);
    if (!m || m->dwId == 0) continue;
    if (std::find(used, used + n, m->dwId) == used + n) used[n++] = m->dwId;
  }
  if (std::find(used, used + n, macroId) != used + n) return 0;
  return n >= KbMacroLimit() ? 1 : 0;
}

std::u16string KbMacroCutMessage(DWORD macroId) {
  const ST_MACRO* m = FindMacro(macroId);
  if (!m) return {};
  const int events = MacroEventCount(m), held = KbMacroEventsHeld(*m, g_nMacroMaxBytes);
  if (held >= events) return {};
  return FromUtf8(MessageText(u"tc_kb_macro_cut",
                              "This macro has %1 events, more than the keyboard holds: it plays the first %2, then "
                              "releases every key still held. The rest is not sent.",
                              {std::to_string(events), std::to_string(held)}));
}

KbKeyStore StoreKbKeyFunction(PROFILE* p, int slot, const KeyInfo& record, bool* isDefault) {
  if (!p || p->dwId == 0 || slot < 0 || slot >= KB_KEY_SLOTS) return KbKeyStore::Ignored;
  if (FuncType(record) == FUN_TYPE_MACRO && IsKbMacroLimitReached(p, record.dwMacroId)) return KbKeyStore::MacroLimit;
  KeyInfo& stored = p->Kb.Keys[slot];
  if (FuncType(record) == FUN_TYPE_KEY && FuncType(stored) == FUN_TYPE_KEY &&
      stored.byModifiers == record.byModifiers && stored.byVk == record.byVk)
    return KbKeyStore::Unchanged;
  const KeyInfo& def = g_defKEY[slot];
  if (isDefault) *isDefault = IsKbKeyDefault(record, def);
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

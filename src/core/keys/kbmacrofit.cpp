#include "core/keys/kbmacrofit.h"

#include <algorithm>

#include "core/keys/keynames.h"
#include "core/store/macro.h"

BYTE KbMacroUsage(WORD code) {
  switch (code) {
    case 16: case 160: case 161: return 0xE1;
    case 17: case 162: case 163: return 0xE0;
    case 18: case 164: case 165: return 0xE2;
    case 91: case 92: return 0xE3;
    case 240: case 241: case 242: return BYTE(code);
    default: return VkToHidUsage(code);
  }
}

KB_MACRO_FIT KbMacroFit(const ST_MACRO& macro, int maxBytes) {
  maxBytes = std::clamp(maxBytes, 0, int(KB_MACRO_BUILD));
  const int events = MacroEventCount(&macro);
  // The bytes written after the first i events.
  std::vector<int> bytes{2};
  int fit = 0;
  for (; fit < events; ++fit) {
    const MACRO_EVENT& ev = macro.Events[fit];
    const bool longDelay = ev.Delay() > 127;
    int p = bytes.back();
    if (p >= maxBytes - (longDelay ? 7 : 3)) break;
    if (KbMacroUsage(ev.wCode) != 0) p += longDelay ? 6 : 2;
    bytes.push_back(p);
  }
  if (fit == events) return {events, {}};
  // Cut by the macro cut rule: the held keys (by usage) are released after
  // the shortest delay, two bytes each, before the end mark.
  const MACRO_CUT cut = CutMacroEvents(
      macro.Events, fit, [](const MACRO_EVENT& e) { return WORD(KbMacroUsage(e.wCode)); },
      [&bytes, maxBytes](int kept, int releases) {
        return releases == 0 || bytes[size_t(kept)] + 2 * (releases - 1) < maxBytes - 3;
      });
  return {cut.events, std::vector<BYTE>(cut.releases.begin(), cut.releases.end())};
}

int KbMacroEventsHeld(const ST_MACRO& macro, int maxBytes) { return KbMacroFit(macro, maxBytes).events; }

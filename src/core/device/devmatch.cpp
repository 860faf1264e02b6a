/*
 * Builds substring patterns from the configured mouse, keyboard and pad identifiers and names the
 * kind of device an interface name belongs to. DevicePatterns rebuilds the list from gVar on every
 * call, so a changed configuration takes effect at the next match. MatchDeviceKind walks that list
 * in order and returns the kind of the first pattern the name contains, ignoring case.
 */
#include "core/device/devmatch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/app/gvar.h"
#include "core/device/families.h"

std::string MakeDevicePattern(WORD vid, WORD pid) {
  char buf[32];
  // "%04x" writes lower-case hex; matching ignores case, so upper-case names still match. For
  // example vid 0x1A2B, pid 0x0028 gives "USB#VID_1a2b&PID_0028".
  std::snprintf(buf, sizeof buf, "USB#VID_%04x&PID_%04x", vid, pid);
  return buf;
}

std::vector<std::pair<int, std::string>> DevicePatterns() {
  std::vector<std::pair<int, std::string>> v;
  const WORD pid = gVar.Ms.PID;
  // The configured PID gets its own entry only when it is neither of the two fixed mouse PIDs
  // listed next, so no pattern appears twice; otherwise the entry is empty and can never match.
  v.emplace_back(DEV_MOUSE,
                 (pid == 0 || pid == 0x1007 || pid == 0x0028) ? std::string() : MakeDevicePattern(gVar.Ms.VID, pid));
  v.emplace_back(DEV_MOUSE, MakeDevicePattern(gVar.Ms.VID, 0x1007));
  v.emplace_back(DEV_MOUSE, MakeDevicePattern(gVar.Ms.VID, 0x0028));
  v.emplace_back(DEV_KEYBOARD, MakeDevicePattern(gVar.Kb.VID, gVar.Kb.PID));
  v.emplace_back(DEV_PAD, MakeDevicePattern(gVar.Pad.VID, gVar.Pad.PID));
  return v;
}

namespace {
bool IContains(std::string_view hay, std::string_view needle) {
  // std::search finds an empty needle at the start of any text; returning false keeps the empty
  // mouse entry from claiming every name.
  if (needle.empty()) return false;
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != hay.end();
}
}  // namespace

int MatchDeviceKind(std::string_view name) {
  for (const auto& [kind, pattern] : DevicePatterns())
    if (IContains(name, pattern)) return kind;
  return DEV_NONE;
}

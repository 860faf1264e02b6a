#include "core/exchange/exchange.h"

#include "core/app/gvar.h"

std::u16string SafeFileComponent(std::u16string_view name, std::u16string_view fallback) {
  std::u16string out(name.substr(0, MACRO_NAME_CHARS - 1));
  for (char16_t& c : out)
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') c = u'_';
  if (out == u".") out = u"_";
  if (out == u"..") out = u"__";
  if (out.empty()) out = std::u16string(fallback.substr(0, MACRO_NAME_CHARS - 1));
  return out;
}

std::string FileTitle(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void RepairImportedProfile(PROFILE* profile) {
  if (!profile) return;
  RepairProfile(profile);
  profile->Kb.nLayer = 0;
}

bool StoreHasRecord(DWORD type, DWORD id) {
  if (id == 0) return false;
  CMyList& list = type == FUN_TYPE_BULLET ? g_BulletList : g_MacroList;
  bool found = false;
  ForEachMacro(list, [&](ST_MACRO* r) {
    if (r->dwId == id) found = true;
  });
  return found;
}

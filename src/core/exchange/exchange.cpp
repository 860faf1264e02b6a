#include "core/exchange/exchange.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/store/bulletrules.h"
#include "core/store/macrofile.h"
#include "core/store/macrorules.h"
#include "core/text/texttable.h"

std::u16string SafeFileComponent(std::u16string_view name, std::u16string_view fallback) {
  std::u16string out(name.substr(0, MACRO_NAME_CHARS - 1));
  for (char16_t& c : out)
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') c = u'_';
  if (out == u".") out = u"_";
  if (out == u"..") out = u"__";
  if (out.empty()) out = std::u16string(fallback.substr(0, MACRO_NAME_CHARS - 1));
  return out;
}

bool PathExists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

std::string UniqueMacroPath(const std::string& folder, const std::u16string& name, const char* ext,
                            std::vector<std::string>& taken) {
  for (int n = 1; n < 1000; ++n) {
    std::u16string candidate = name;
    if (n > 1) {
      const std::u16string suffix = FromUtf8("_" + std::to_string(n));
      candidate.resize(std::min(candidate.size(), size_t(MACRO_NAME_CHARS - 1) - suffix.size()));
      candidate += suffix;
    }
    const std::string path = MacroFilePath(folder, candidate, ext);
    if (path.empty()) return {};
    if (PathExists(path) || std::find(taken.begin(), taken.end(), path) != taken.end()) continue;
    taken.push_back(path);
    return path;
  }
  return {};
}

bool StoresTake(int macros, int bullets, IExchangeUi& ui) {
  if (macros > 0 && GetMacroCount() + macros > MACRO_STORE_LIMIT) {
    ui.MsgBox(MACRO_MSG_STORE_FULL);
    return false;
  }
  if (bullets > 0 && GetBulletCount() + bullets > BULLET_STORE_LIMIT) {
    ui.MsgBox(BULLET_MSG_STORE_FULL);
    return false;
  }
  return true;
}

std::u16string UnsavedMacrosMessage(const std::vector<std::u16string>& names) {
  std::vector<std::u16string> once;
  std::u16string list;
  for (const std::u16string& n : names) {
    if (std::find(once.begin(), once.end(), n) != once.end()) continue;
    list += (once.empty() ? u"" : u", ") + n;
    once.push_back(n);
  }
  return FromUtf8(MessageText(u"tc_import_unsaved", "These macros could not be saved and were not imported: %1",
                              {ToUtf8(list)}));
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

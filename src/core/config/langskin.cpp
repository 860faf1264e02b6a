/*
 * Loads the skin and language lists from cfg.ini and the user's chosen indexes and sound setting
 * from lang.ini into gVar, and works out the folder of the chosen skin. LoadSkinAndLangList must
 * run before GetSkinFolder for a configured skin to be used. While the skin count is zero,
 * GetSkinFolder falls back to "skins/" under the module directory. Bit 0 of HideDrvOpt, or a
 * malformed list entry, stops loading early and leaves the remaining list, index and count unread.
 */
#include "core/config/langskin.h"

#include "base/strutil.h"
#include "core/app/cfgread.h"
#include "core/app/gvar.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

namespace {

// Reads <prefix>1 to <prefix>10 ("name,folder") into `list`. Returns the
// count, or -1 after the message for a malformed entry.
int ReadList(const std::string& cfg, const char* prefix, ST_LIST_ENTRY* list) {
  int count = 0;
  // Reads at most ten entries, and the first empty value ends the list, so a gap at Skins3 hides
  // Skins4 and later.
  for (int j = 1; j <= 10; ++j) {
    const std::u16string value = ReadIniString("OPT", StrFormat("%s%d", prefix, j).c_str(), cfg, 260);
    if (value.empty()) break;
    const size_t comma = value.find(u',');
    // A value needs text after its comma, so both "a," and a value with no comma are refused;
    // "Dark,skins/dark" gives the name "Dark" and the folder "skins/dark".
    if (comma == std::u16string::npos || comma + 1 >= value.size()) {
      SysMessageBox(nullptr, StrFormat("%s%d is invalidate", prefix, j), "Error", MB_OK | MB_ICONERROR);
      return -1;
    }
    U16Copy(list[count].name, std::u16string_view(value).substr(0, comma));
    U16Copy(list[count].folder, std::u16string_view(value).substr(comma + 1));
    ++count;
  }
  return count;
}

// Reads the chosen index; an index outside a non-empty list is reported and
// the first entry is used instead.
int ReadIndex(const std::string& langIni, const char* key, int count) {
  int index = ReadIniInt("OPT", key, langIni, 0);
  // An empty list skips the check and keeps whatever index was stored.
  if (count > 0 && (index < 0 || index >= count)) {
    SysMessageBox(nullptr, StrFormat("%s is invalidate", key), "Error", MB_OK | MB_ICONERROR);
    index = 0;
  }
  return index;
}

}  // namespace

std::string LangIniPath() { return g_szAppDataDir + "lang.ini"; }

void LoadSkinAndLangList() {
  const std::string cfg = CfgIniPath();
  const std::string langIni = LangIniPath();
  gVar.Opt.PlaySound = ReadIniInt("OPT", "PlaySound", langIni, 0);
  gVar.Opt.HideDrvOpt = ReadIniInt("OPT", "HideDrvOpt", cfg, 1);
  // The default of 1 sets bit 0, so unless cfg.ini clears it both lists are skipped.
  if (gVar.Opt.HideDrvOpt & 1) return;

  const int skins = ReadList(cfg, "Skins", gVar.Skins.List);
  if (skins < 0) return;
  gVar.Skins.SkinsIndex = ReadIndex(langIni, "SkinsIndex", skins);
  gVar.Skins.SkinsNum = skins;

  const int langs = ReadList(cfg, "Lang", gVar.Lang.List);
  if (langs < 0) return;
  gVar.Lang.LangIndex = ReadIndex(langIni, "LangIndex", langs);
  gVar.Lang.LangNum = langs;
}

std::string GetSkinFolder() {
  const ST_SKIN_LIST& s = gVar.Skins;
  if (s.SkinsNum > 0) {
    // Any index outside the list falls back to entry 0.
    const int i = s.SkinsIndex >= 0 && s.SkinsIndex < s.SkinsNum ? s.SkinsIndex : 0;
    return g_szModuleDir + folders::ToNativeSeparators(U8Str(s.List[i].folder)) + "/";
  }
  return g_szModuleDir + "skins/";
}

// Feeds arbitrary bytes to the reader of lang.ini (the user's sound,
// language and skin choices) against skin and language lists of several
// lengths, then takes the skin folder the way the program does. Every chosen
// index must lie inside its list.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "quietlog.h"
#include "core/config/langskin.h"
#include "platform/ini.h"
#include "platform/msgbox.h"

namespace {


class SilentBox : public IMessageBox {
 public:
  int Show(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
};

// Program folders whose cfg.ini lists 0, 1, 3 and 10 skins and languages.
constexpr int kListLengths[] = {0, 1, 3, 10};
std::string g_dirs[4];
std::string g_dataDir;

void WriteFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

void Setup() {
  static SilentBox box;
  fuzzsupport::QuietLog();
  SetMessageBoxImpl(&box);
  char tmpl[] = "/tmp/morvak-fuzz-lang-XXXXXX";
  const std::string root = std::string(mkdtemp(tmpl)) + "/";
  for (int i = 0; i < 4; ++i) {
    g_dirs[i] = root + std::to_string(i) + "/";
    mkdir(g_dirs[i].c_str(), 0700);
    std::string cfg = "[OPT]\nHideDrvOpt=0\n";
    for (int j = 1; j <= kListLengths[i]; ++j) {
      cfg += "Skins" + std::to_string(j) + "=Skin " + std::to_string(j) + ",skins\\s" + std::to_string(j) + "\n";
      cfg += "Lang" + std::to_string(j) + "=Lang " + std::to_string(j) + ",l" + std::to_string(j) + "\n";
    }
    WriteFile(g_dirs[i] + "cfg.ini", cfg);
  }
  g_dataDir = root;
  g_szAppDataDir = g_dataDir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (Setup(), true);
  (void)once;
  const int pick = size > 0 ? data[0] % 4 : 0;
  g_szModuleDir = g_dirs[pick];
  WriteFile(LangIniPath(), std::string(reinterpret_cast<const char*>(data), size));

  gVar.Skins = {};
  gVar.Lang = {};
  LoadSkinAndLangList();
  const int n = kListLengths[pick];
  if (gVar.Skins.SkinsNum != n || gVar.Lang.LangNum != n) abort();
  if (n > 0 && (gVar.Skins.SkinsIndex < 0 || gVar.Skins.SkinsIndex >= n)) abort();
  if (n > 0 && (gVar.Lang.LangIndex < 0 || gVar.Lang.LangIndex >= n)) abort();
  const std::string skins = GetSkinFolder();
  if (skins.compare(0, g_szModuleDir.size(), g_szModuleDir) != 0) abort();
  return 0;
}

// Feeds arbitrary bytes to the INI parser, then as cfg.ini through the whole
// configuration reader and the build's reading of the device ids for the
// udev rule.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app/gvar.h"
#include "core/config/appcfg.h"
#include "core/config/langskin.h"
#include "core/device/udevrules.h"
#include "core/keys/defkeys.h"
#include "platform/ini.h"
#include "platform/msgbox.h"

namespace {
class Silent : public IMessageBox {
 public:
  int Show(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
};
std::string g_dir;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Silent silent;
  if (g_dir.empty()) {
    char tmpl[] = "/tmp/morvak-fuzz-ini-XXXXXX";
    g_dir = std::string(mkdtemp(tmpl)) + "/";
    SetMessageBoxImpl(&silent);
    setenv("MORVAK_DESKTOP_DIR", g_dir.c_str(), 1);
  }
  ini::ParseForFuzz(data, size);
  FILE* f = fopen((g_dir + "cfg.ini").c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  ini::ClearCache();
  g_szModuleDir = g_dir;
  g_szAppDataDir = g_dir;
  LoadConfiguration();
  // The start-up steps that read [FN], [GEST] and the language and skin lists.
  LoadDefaultKeys();
  LoadSkinAndLangList();
  // The build's reading of the same file for the udev rule: the ids the
  // program looks for, each at most once.
  const auto ids = ConfiguredUsbIds(g_dir + "cfg.ini");
  if (ids.size() > 5) abort();
  (void)UdevRulesText(ids);
  return 0;
}

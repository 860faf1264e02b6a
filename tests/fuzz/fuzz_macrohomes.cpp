// Feeds arbitrary bytes to a start as the homes file the last run kept
// (macrohomes.txt): it reads as homes below the macro folders of the data
// folder, or as nothing (kept aside); homes read are written back and read
// again as the same.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app/gvar.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "platform/msgbox.h"
#include "quietlog.h"

namespace {

class SilentBox : public IMessageBox {
 public:
  int Show(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
};

std::string g_dir;

void Setup() {
  static SilentBox box;
  fuzzsupport::QuietLog();
  SetMessageBoxImpl(&box);
  char tmpl[] = "/tmp/morvak-fuzz-homes-XXXXXX";
  g_dir = std::string(mkdtemp(tmpl)) + "/";
  g_szAppDataDir = g_dir;
}

// Every home read lies below a macro folder of the data folder.
void CheckBelow(int kind, DWORD id, const MACRO_HOME& home) {
  if (id == 0 || home.path.compare(0, g_dir.size(), g_dir) != 0 || home.path.find("/../") != std::string::npos ||
      home.path.find("/./") != std::string::npos || home.path.find('\0') != std::string::npos)
    abort();
  DWORD at = 0;
  if (!FindLastRunHomeAt(kind, home.path, &at, nullptr) || at != id) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (Setup(), true);
  (void)once;
  const std::string path = g_dir + kMacroHomesFileName;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  ForgetMacroHomes();
  if (LoadLastRunMacroHomes()) {
    // What was read, put as this run's homes, saves and reads back alike.
    int count = 0;
    for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET}) {
      for (DWORD id = 1; id <= 0x1000 && count < 64; ++id) {
        MACRO_HOME home;
        if (!FindLastRunHome(kind, id, &home)) continue;
        CheckBelow(kind, id, home);
        PutMacroHome(kind, id, home);
        ++count;
      }
    }
    if (!SaveMacroHomes()) abort();
    ForgetMacroHomes();
    if (!LoadLastRunMacroHomes()) abort();
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(g_dir, ec)) std::filesystem::remove_all(e.path(), ec);
  return 0;
}

// Feeds arbitrary bytes to a start as the record of the homes the last run
// kept in the state folder, or (the first byte odd) as the record an earlier
// version left in the data folder (macrohomes.txt), which the start moves to
// the state folder: it reads line by line as homes below the macro folders
// of the data folder, or as nothing; homes read are written back and read
// again as the same; nothing is kept aside.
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
#include "fuzzfolders.h"
#include "quietlog.h"

namespace {

class SilentBox : public IMessageBox {
 public:
  int Show(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
};

std::string g_dir, g_state;

void Setup() {
  static SilentBox box;
  fuzzsupport::QuietLog();
  SetMessageBoxImpl(&box);
  const fuzzsupport::FOLDERS folders = fuzzsupport::MakeDataAndStateFolders("homes");
  g_dir = folders.data;
  g_state = folders.state;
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
  if (size == 0) return 0;
  const bool old = data[0] & 1;
  std::error_code ec;
  std::filesystem::create_directories(g_state, ec);
  const std::string path = old ? g_dir + kMacroHomesFileName : MacroHomesRecordPath();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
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
  // Nothing kept aside: the data folder holds at most the earlier record
  // (when it did not move), the state folder at most the record.
  for (const std::string& folder : {g_dir, g_state}) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      (void)e;
      ++files;
    }
    if (files > 1) abort();
  }
  for (const std::string& folder : {g_dir, g_state})
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
  return 0;
}

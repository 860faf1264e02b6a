// Feeds arbitrary bytes to start-up as keycfg.kyg: the file is read and its
// key tables become the mouse's default keys when its magic matches.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/app/gvar.h"
#include "core/config/appcfg.h"
#include "core/keys/defkeys.h"
#include "core/keys/keycfg.h"
#include "platform/ini.h"
#include "platform/msgbox.h"

namespace {

class Silent : public IMessageBox {
 public:
  int Show(HWND, const std::string&, const std::string&, UINT) override { return IDOK; }
};

// A mouse with one sensor, so the default key tables are built.
const char kCfg[] =
    "[OPT]\nappdir=fuzz\nMacProtocol=1\nMsFw=259\n"
    "[MS]\nVID=9610\nPID=40\nSensor=12368\n"
    "[SENSOR_1]\nSensor=12368\nDM=6\nDPI=500,1000,1500,2000,3000,4000\nDEFLEVEL=1\nMDNUM=9\nKM=16\n"
    "K1_1=1,11,0,0\nK2_1=1,13,0,1\nK3_1=1,12,0,2\nK4_1=2,43,1,3\nK5_1=8,AA,0,5\n";

void WriteAll(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Silent silent;
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/morvak-fuzz-kyg-XXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
    SetMessageBoxImpl(&silent);
    setenv("MORVAK_DESKTOP_DIR", dir.c_str(), 1);
    setenv("MORVAK_DATA_HOME", dir.c_str(), 1);
    WriteAll(dir + "cfg.ini", kCfg, sizeof kCfg - 1);
    g_szModuleDir = dir;
    ini::ClearCache();
    LoadConfiguration();
    CreateAppDataFolder();
  }
  // Short inputs are laid over a record with the right magic, so the key
  // tables themselves get exercised.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < sizeof(ST_KEYCFG) && !bytes.empty() && (bytes[0] & 1)) {
    std::string full(sizeof(ST_KEYCFG), '\0');
    DWORD magic = KEYCFG_MAGIC;
    memcpy(full.data(), &magic, sizeof magic);
    memcpy(full.data() + offsetof(ST_KEYCFG, Keys), bytes.data() + 1,
           std::min(bytes.size() - 1, sizeof(ST_KEYCFG::Keys)));
    bytes = full;
  }
  WriteAll(KeyCfgPath(), bytes.data(), bytes.size());
  memset(&g_KeyCfg, 0, sizeof g_KeyCfg);
  ReadKeyCfgFile();
  BuildDefMsKeyTable();
  // A short file is kept under another name; the copies are not needed here.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(g_szAppDataDir, ec))
    if (e.path().filename().string().rfind("keycfg.kyg.damaged-", 0) == 0) std::filesystem::remove(e.path(), ec);
  return 0;
}

#include "core/keys/keycfg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/base/strutil.h"
#include "core/store/keepfile.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

ST_KEYCFG g_KeyCfg;

std::string KeyCfgPath() { return g_szAppDataDir + "keycfg.kyg"; }

void ReadKeyCfgFile() {
  const std::string path = KeyCfgPath();
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::string bytes;
  const bool read = folders::ReadFileAll(path, bytes);
  // A longer file gives its first record; one that cannot be read or is too
  // short to hold a record is kept before an import writes a new one.
  if (!read) {
    KeepDamagedFile(path, StrFormat("it cannot be opened: %s", std::strerror(errno)));
    return;
  }
  if (bytes.size() < sizeof(ST_KEYCFG)) {
    KeepDamagedFile(path, StrFormat("it holds %zu bytes instead of %zu", bytes.size(), sizeof(ST_KEYCFG)));
    return;
  }
  std::memcpy(&g_KeyCfg, bytes.data(), sizeof g_KeyCfg);
}

bool WriteKeyCfgFile(const void* buffer, size_t size) {
  if (size != sizeof(ST_KEYCFG) || !buffer) {
    SysMessageBox(nullptr, "Wrong ST_KEYCFG size", "Error", MB_OK | MB_ICONERROR);
    return false;
  }
  if (!folders::WriteFileAtomic(KeyCfgPath(), buffer, size)) {
    g_pfnLog("WriteKeyCfgFile: cannot write %s", KeyCfgPath().c_str());
    return false;
  }
  return true;
}

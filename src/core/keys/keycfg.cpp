#include "core/keys/keycfg.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

ST_KEYCFG g_KeyCfg;

std::string KeyCfgPath() { return g_szAppDataDir + "keycfg.kyg"; }

void ReadKeyCfgFile() {
  std::ifstream in(KeyCfgPath(), std::ios::binary);
  if (!in) return;
  auto buf = std::make_unique<ST_KEYCFG>();
  in.read(reinterpret_cast<char*>(buf.get()), sizeof(ST_KEYCFG));
  // A shorter file is ignored; a longer one gives its first record.
  if (in.gcount() == static_cast<std::streamsize>(sizeof(ST_KEYCFG))) std::memcpy(&g_KeyCfg, buf.get(), sizeof g_KeyCfg);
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

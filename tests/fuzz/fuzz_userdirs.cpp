// Feeds arbitrary bytes to the reader of the desktop folder setting
// (user-dirs.dirs), as text and as the file in the configuration folder.
// The desktop folder is always an absolute path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/folders.h"

namespace {
std::string g_config;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_config.empty()) {
    char tmpl[] = "/tmp/morvak-fuzz-dirs-XXXXXX";
    g_config = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", g_config.c_str(), 1);
    setenv("HOME", "/home/someone", 1);
    unsetenv("MORVAK_DESKTOP_DIR");
    unsetenv("XDG_DESKTOP_DIR");
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string named = folders::DesktopFromUserDirs(text, "/home/someone");
  if (!named.empty() && named[0] != '/') abort();

  FILE* f = fopen((g_config + "/user-dirs.dirs").c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  const std::string desktop = folders::DesktopDir();
  if (desktop.empty() || desktop[0] != '/') abort();
  return 0;
}

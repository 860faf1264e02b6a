// Feeds arbitrary bytes to the reader of the desktop folder setting
// (user-dirs.dirs), as text and as the file in the configuration folder,
// and its first line as HOME. The desktop, data and state folders are
// always absolute paths, below HOME when that is one, else below the
// account's home from the user database, never elsewhere.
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

  const std::string home(text.substr(0, text.find_first_of(std::string_view("\n\0", 2))));
  setenv("HOME", home.c_str(), 1);
  const std::string base = !home.empty() && home[0] == '/' ? home : folders::HomeOfAccount(getuid());
  std::string below = base;
  while (below.size() > 1 && below.back() == '/') below.pop_back();
  if (below != "/") below += "/";
  if (!base.empty()) {
    for (const std::string& folder : {folders::LocalAppDataDir(), folders::StateDir(), folders::DesktopDir()})
      if (folder.empty() || folder[0] != '/') abort();
    if (folders::LocalAppDataDir().rfind(below, 0) != 0 || folders::StateDir().rfind(below, 0) != 0) abort();
  }
  setenv("HOME", "/home/someone", 1);
  folders::TakeIgnoredEnvironment();
  return 0;
}

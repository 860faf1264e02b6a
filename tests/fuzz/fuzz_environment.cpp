// Feeds arbitrary bytes to the readers of the environment: the values (cut
// at NUL bytes) go, in order, to the variables that lead to the program's
// folders and to those that tell a GNOME session. Every folder comes out
// non-empty and without a trailing '/' (but for "/" itself).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/folders.h"
#include "platform/mousesettings.h"

namespace {

constexpr const char* kVariables[] = {
    "MORVAK_DATA_HOME",   "XDG_DATA_HOME",   "HOME",
    "MORVAK_DESKTOP_DIR", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME",
    "MORVAK_RUNTIME_DIR", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP",
    "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS",
};

void CheckFolder(const std::string& folder) {
  if (folder.empty() || (folder.size() > 1 && folder.back() == '/')) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> values;
  for (const char* name : kVariables) {
    const size_t end = rest.find('\0');
    const std::string value(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    values[name] = value;
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
  }
  CheckFolder(folders::LocalAppDataDir());
  CheckFolder(folders::DesktopDir());
  (void)CGnomeMouseSettings::SessionRunning([&](const char* name) -> const char* {
    auto it = values.find(name);
    return it == values.end() || it->second.empty() ? nullptr : it->second.c_str();
  });
  return 0;
}

// Feeds arbitrary bytes to the reader of a device event's path (a hidraw
// node's udev device path) and makes the interface name the main window
// matches its devices against. A path that reads gives a name carrying its
// identifiers in the form the matching looks for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/devmonitor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  WORD vid = 0, pid = 0;
  if (!devmon::ParseHidDevPath(text, &vid, &pid)) return 0;
  const size_t slash = text.rfind('/');
  const std::string name = devmon::MakeInterfaceName(vid, pid, slash == std::string_view::npos ? text : text.substr(slash + 1));
  char ids[32];
  std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", vid, pid);
  if (name.find(ids) == std::string::npos) abort();
  return 0;
}

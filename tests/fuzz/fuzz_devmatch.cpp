// Feeds arbitrary bytes to the matching of a plug or unplug event's interface
// name (from udev or the simulator) against the configured devices: the
// first 12 bytes are the mouse's, keyboard's and pad's vendor and product
// identifiers, the rest is the name. A name gives one of the device kinds or
// none, and a name the device monitor makes for the keyboard's identifiers,
// with the rest as its tail, always names a device.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/app/gvar.h"
#include "core/device/devmatch.h"
#include "core/device/families.h"
#include "platform/devmonitor.h"

namespace {
WORD Word(const uint8_t* data, size_t size, size_t at) {
  return WORD((at < size ? data[at] : 0) | (at + 1 < size ? data[at + 1] : 0) << 8);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gVar.Ms.VID = Word(data, size, 0);
  gVar.Ms.PID = Word(data, size, 2);
  gVar.Kb.VID = Word(data, size, 4);
  gVar.Kb.PID = Word(data, size, 6);
  gVar.Pad.VID = Word(data, size, 8);
  gVar.Pad.PID = Word(data, size, 10);
  const std::string_view name =
      size > 12 ? std::string_view(reinterpret_cast<const char*>(data) + 12, size - 12) : std::string_view();

  const int kind = MatchDeviceKind(name);
  if (kind != DEV_NONE && kind != DEV_MOUSE && kind != DEV_KEYBOARD && kind != DEV_PAD) abort();
  if (MatchDeviceKind(devmon::MakeInterfaceName(gVar.Kb.VID, gVar.Kb.PID, name)) == DEV_NONE) abort();
  return 0;
}

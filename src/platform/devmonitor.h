// Device plug and unplug notifications: HID devices arriving and leaving,
// each reported with an interface name that carries "VID_xxxx&PID_xxxx"
// ("\\?\USB#VID_258A&PID_0028#hidraw3"), as the main window matches them.
//
// Two sources feed one callback on the UI thread: a libudev monitor of the
// hidraw subsystem (the caller watches its descriptor and calls
// OnReadable), and the simulator's plug events when the device library in
// the program folder is the simulator.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/types.h"

constexpr UINT DBT_DEVICEARRIVAL = 0x8000;
constexpr UINT DBT_DEVICEREMOVECOMPLETE = 0x8004;

using DeviceChangeFn = std::function<void(UINT event, const std::string& interfaceName)>;

namespace devmon {

// The vendor and product identifiers in a hidraw node's device path: the
// HID device's folder is named "BBBB:VVVV:PPPP.NNNN". False when the path
// has no such folder.
bool ParseHidDevPath(std::string_view devpath, WORD* vid, WORD* pid);

// "\\?\USB#VID_%04X&PID_%04X#" followed by `tail`.
std::string MakeInterfaceName(WORD vid, WORD pid, std::string_view tail);

}  // namespace devmon

class CDeviceMonitor {
 public:
  CDeviceMonitor() = default;
  ~CDeviceMonitor();
  CDeviceMonitor(const CDeviceMonitor&) = delete;
  CDeviceMonitor& operator=(const CDeviceMonitor&) = delete;

  // Keeps `fn` for every event and starts the udev monitor. False when udev
  // is not available (the program then goes without its notifications).
  bool Start(DeviceChangeFn fn);
  // When the library at `libraryPath` (absolute) is the simulator, its plug
  // events are handed to the callback too, queued to the UI thread through
  // the message hub's dispatcher. True when the simulator was attached.
  bool AttachSimulator(const std::string& libraryPath);
  void Stop();

  // The descriptor to watch for reading; -1 without a udev monitor.
  int Fd() const;
  // Reads the events that are waiting and reports each.
  void OnReadable();

 private:
  static void SimPlug(int arrived, const char* interfaceName, void* context);

  std::mutex m_fnLock;  // the simulator reports from its own threads
  std::shared_ptr<DeviceChangeFn> m_fn;
  struct udev* m_udev = nullptr;
  struct udev_monitor* m_monitor = nullptr;
  void* m_simLibrary = nullptr;
  using SetPlugCallbackFn = void (*)(void (*)(int, const char*, void*), void*);
  SetPlugCallbackFn m_pfnSetPlugCallback = nullptr;
};

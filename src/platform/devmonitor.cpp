/*
 * Turns hidraw add and remove events, from udev or from a simulator library, into arrival and
 * removal calls of one shared callback, each with a built USB-style interface name. Start keeps
 * the callback and opens a netlink monitor filtered to hidraw. The caller polls Fd and calls
 * OnReadable, which takes vendor and product from the device path. The simulator instead calls
 * SimPlug from its own threads, which queues the report to the UI thread holding only a weak
 * reference to the callback. Stop undoes both sources.
 */
#include "platform/devmonitor.h"

#include <libudev.h>

#include <cstdio>
#include <cstring>

#include "platform/dynlib.h"
#include "platform/msghub.h"

namespace devmon {

namespace {

// Parses 1 to 8 hex digits of either case, so the value fits 32 bits. Any other character, or an
// empty or longer text, gives false and leaves `value` untouched.
bool ParseHex(std::string_view s, unsigned* value) {
  if (s.empty() || s.size() > 8) return false;
  unsigned v = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    v = v << 4 | d;
  }
  *value = v;
  return true;
}

// "0003:258A:0028.0001": bus, vendor, product, instance, four hex digits each.
bool ParseHidFolder(std::string_view name, WORD* vid, WORD* pid) {
  if (name.size() != 19 || name[4] != ':' || name[9] != ':' || name[14] != '.') return false;
  // Bus and instance are parsed only so that a name with non-hex digits is refused; just vendor
  // and product are kept.
  unsigned bus = 0, v = 0, p = 0, n = 0;
  if (!ParseHex(name.substr(0, 4), &bus) || !ParseHex(name.substr(5, 4), &v) || !ParseHex(name.substr(10, 4), &p) ||
      !ParseHex(name.substr(15, 4), &n))
    return false;
  *vid = static_cast<WORD>(v);
  *pid = static_cast<WORD>(p);
  return true;
}

}  // namespace

bool ParseHidDevPath(std::string_view devpath, WORD* vid, WORD* pid) {
  // The nearest HID folder above the node wins.
  while (!devpath.empty()) {
    // Walks up one path part at a time: for ".../0003:258A:0028.0001/hidraw/hidraw3" it tries
    // "hidraw3", then "hidraw", then the HID folder, giving vid 0x258A and pid 0x0028.
    const size_t slash = devpath.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? devpath : devpath.substr(slash + 1);
    WORD v = 0, p = 0;
    if (ParseHidFolder(name, &v, &p)) {
      if (vid) *vid = v;
      if (pid) *pid = p;
      return true;
    }
    if (slash == std::string_view::npos) break;
    devpath = devpath.substr(0, slash);
  }
  return false;
}

std::string MakeInterfaceName(WORD vid, WORD pid, std::string_view tail) {
  char prefix[48];
  // The formatted prefix is 26 characters, well inside the buffer; %04X gives four upper-case hex
  // digits.
  std::snprintf(prefix, sizeof prefix, "\\\\?\\USB#VID_%04X&PID_%04X#", vid, pid);
  return prefix + std::string(tail);
}

}  // namespace devmon

CDeviceMonitor::~CDeviceMonitor() { Stop(); }

bool CDeviceMonitor::Start(DeviceChangeFn fn) {
  {
    std::lock_guard<std::mutex> lock(m_fnLock);
    m_fn = std::make_shared<DeviceChangeFn>(std::move(fn));
  }
  // The callback is replaced even when the monitor already runs; a second Start then returns true
  // without opening anything.
  if (m_monitor) return true;
  m_udev = udev_new();
  if (!m_udev) return false;
  m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
  if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(m_monitor) < 0) {
    // Any failure releases both handles, so Fd reports -1 and OnReadable does nothing.
    if (m_monitor) udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    udev_unref(m_udev);
    m_udev = nullptr;
    return false;
  }
  return true;
}

bool CDeviceMonitor::AttachSimulator(const std::string& libraryPath) {
  if (m_pfnSetPlugCallback) return true;
  void* lib = dynlib::Load(libraryPath);
  if (!lib) return false;
  auto fn = reinterpret_cast<SetPlugCallbackFn>(dynlib::Symbol(lib, "SimSetPlugCallback"));
  // Without the plug symbol the library is not taken as the simulator and is unloaded again.
  if (!fn) {
    dynlib::Unload(lib);
    return false;
  }
  m_simLibrary = lib;
  m_pfnSetPlugCallback = fn;
  // Registers SimPlug with this monitor as its context; Stop passes null back to unregister it.
  fn(&CDeviceMonitor::SimPlug, this);
  return true;
}

void CDeviceMonitor::Stop() {
  if (m_pfnSetPlugCallback) {
    m_pfnSetPlugCallback(nullptr, nullptr);
    m_pfnSetPlugCallback = nullptr;
    // The library stays loaded: the program keeps using it.
    m_simLibrary = nullptr;
  }
  if (m_monitor) udev_monitor_unref(m_monitor);
  m_monitor = nullptr;
  if (m_udev) udev_unref(m_udev);
  m_udev = nullptr;
  // Resetting the shared callback under the lock lets tasks SimPlug already queued find it gone
  // and do nothing.
  std::lock_guard<std::mutex> lock(m_fnLock);
  m_fn.reset();
}

int CDeviceMonitor::Fd() const { return m_monitor ? udev_monitor_get_fd(m_monitor) : -1; }

void CDeviceMonitor::OnReadable() {
  if (!m_monitor) return;
  // The descriptor is non-blocking: each call takes one waiting event, null
  // when none is left.
  while (udev_device* dev = udev_monitor_receive_device(m_monitor)) {
    const char* action = udev_device_get_action(dev);
    const char* devpath = udev_device_get_devpath(dev);
    const char* sysname = udev_device_get_sysname(dev);
    UINT event = 0;
    // Only add and remove are reported; other actions, such as change, are read and released
    // without a report.
    if (action && std::strcmp(action, "add") == 0) event = DBT_DEVICEARRIVAL;
    else if (action && std::strcmp(action, "remove") == 0) event = DBT_DEVICEREMOVECOMPLETE;
    WORD vid = 0, pid = 0;
    if (event && devpath && devmon::ParseHidDevPath(devpath, &vid, &pid) && m_fn && *m_fn)
      (*m_fn)(event, devmon::MakeInterfaceName(vid, pid, sysname ? sysname : ""));
    udev_device_unref(dev);
  }
}

void CDeviceMonitor::SimPlug(int arrived, const char* interfaceName, void* context) {
  auto* self = static_cast<CDeviceMonitor*>(context);
  IUiDispatcher* d = msghub::Dispatcher();
  if (!self || !interfaceName || !d) return;
  const UINT event = arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
  // The simulator calls on the thread that plugged; the handler runs on the UI thread.
  std::weak_ptr<DeviceChangeFn> target;
  {
    std::lock_guard<std::mutex> lock(self->m_fnLock);
    target = self->m_fn;
  }
  // The monitor may be gone by the time the task runs.
  d->Queue([alive = std::move(target), event, name = std::string(interfaceName)] {
    if (auto fn = alive.lock(); fn && *fn) (*fn)(event, name);
  });
}

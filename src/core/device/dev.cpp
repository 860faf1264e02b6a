/*
 * Wraps a dynamically loaded HID library: LoadDll resolves its entry points, and the open, read
 * and feature-report members return failure while the needed entry point is null. Feature reports
 * are retried HID_TRIES times with a pause after each failed try, and SendReport and GetReport
 * frame a payload behind its report ID byte. Opens refused for lack of permission are recorded
 * once per device node under a mutex, for a caller to take later. CHidDev::ApplySetting runs a
 * device's apply with a context built for its request.
 */
#include "core/device/dev.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/applyctx.h"
#include "core/device/macroset.h"
#include "platform/dynlib.h"

void SleepMs(int ms) {
  // A zero or negative wait returns at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string CHidDrv::IdFilter8(bool upper) const {
  // E.g. vid 0x1a2b and pid 0x000c give VID_1a2b&PID_000c, or VID_1A2B&PID_000C when upper.
  return StrFormat(upper ? "VID_%04X&PID_%04X" : "VID_%04x&PID_%04x", m_config.vid, m_config.pid);
}

int CHidDrv::LoadDll(HWND /*wnd*/) {
  // Always the copy in the program folder, never one found on the search path.
  m_hModule = dynlib::Load(g_szModuleDir + HIDLANE_LIBRARY);
  if (m_hModule) {
    m_pfnOpenHidDevice = reinterpret_cast<PFN_OpenHidDevice>(dynlib::Symbol(m_hModule, "OpenHidDevice"));
    m_pfnSetFeature = reinterpret_cast<PFN_SetFeature>(dynlib::Symbol(m_hModule, "SetFeature"));
    m_pfnGetFeature = reinterpret_cast<PFN_GetFeature>(dynlib::Symbol(m_hModule, "GetFeature"));
    m_pfnGetProductString = reinterpret_cast<PFN_GetProductString>(dynlib::Symbol(m_hModule, "GetProductString"));
    m_pfnGetInputReport = reinterpret_cast<PFN_GetInputReport>(dynlib::Symbol(m_hModule, "GetInputReport"));
    m_pfnReadInputReport = reinterpret_cast<PFN_ReadInputReport>(dynlib::Symbol(m_hModule, "ReadInputReport"));
    m_pfnCloseHidDevice = reinterpret_cast<PFN_CloseHidDevice>(dynlib::Symbol(m_hModule, "CloseHidDevice"));
    m_pfnGetOpenFailure = reinterpret_cast<PFN_GetOpenFailure>(dynlib::Symbol(m_hModule, "GetOpenFailure"));
  }
  // Success needs both the module and IsLoaded; either failure logs and clears every entry point.
  if (m_hModule && IsLoaded()) return 1;
  g_pfnLog("load dll failed.");
  if (m_hModule) g_pfnLog("%s", dynlib::LastError().c_str());
  // A library without the calls the transport needs counts as no library:
  // every later operation fails as if no device were present.
  m_pfnOpenHidDevice = nullptr;
  m_pfnSetFeature = nullptr;
  m_pfnGetFeature = nullptr;
  m_pfnGetProductString = nullptr;
  m_pfnGetInputReport = nullptr;
  m_pfnReadInputReport = nullptr;
  m_pfnCloseHidDevice = nullptr;
  m_pfnGetOpenFailure = nullptr;
  return 0;
}

namespace {
std::mutex g_deniedLock;
// g_deniedSeen keeps a node from being reported twice; g_deniedNew holds those not yet handed out
// by TakeDeniedDeviceNodes.
std::vector<std::string> g_deniedSeen;   // every node denied so far
std::vector<std::string> g_deniedNew;    // not yet taken
}  // namespace

void NoteOpenFailure(const std::string& node, int err) {
  g_pfnLog("OpenHidDevice: %s cannot be opened: %s (errno %d)", node.c_str(), std::strerror(err), err);
  // Every failure is logged, but only EACCES and EPERM are recorded, and only the first time the
  // node is seen.
  if (err != EACCES && err != EPERM) return;
  std::lock_guard<std::mutex> g(g_deniedLock);
  if (std::find(g_deniedSeen.begin(), g_deniedSeen.end(), node) != g_deniedSeen.end()) return;
  g_deniedSeen.push_back(node);
  g_deniedNew.push_back(node);
}

void ForgetDeniedDeviceNodes() {
  std::lock_guard<std::mutex> g(g_deniedLock);
  // Clears both lists, so a node denied again is reported again.
  g_deniedSeen.clear();
  g_deniedNew.clear();
}

std::vector<std::string> TakeDeniedDeviceNodes() {
  std::lock_guard<std::mutex> g(g_deniedLock);
  // Returns the pending nodes and empties the list in one step under the lock.
  return std::exchange(g_deniedNew, {});
}

HidHandle CHidDrv::OpenCollection(WORD usagePage, WORD usage, const char16_t* filter, HidCapsCallback callback,
                                  int verbose, uint32_t access) {
  if (!m_pfnOpenHidDevice) return nullptr;
  HidHandle h = m_pfnOpenHidDevice(usagePage, usage, filter, callback, 0, 0, verbose, access,
                                   HIDLANE_FILE_FLAG_OVERLAPPED, nullptr);
  if (!h && m_pfnGetOpenFailure) {
    // A device that is there but did not open: the library says which node and why.
    const int saved = errno;
    char node[256];
    // A nonzero result is the error of the node the library wrote into node.
    if (const int err = m_pfnGetOpenFailure(node, sizeof node)) NoteOpenFailure(node, err);
    errno = saved;
  }
  return h;
}

bool CHidDrv::CollectionExists(WORD usagePage, WORD usage, const char16_t* filter, HidCapsCallback callback) {
  if (!m_pfnOpenHidDevice) return false;
  int found = 0;
  // The open's result is ignored; only found answers whether a matching collection exists.
  m_pfnOpenHidDevice(usagePage, usage, filter, callback, 0, 0, 0, 0, HIDLANE_FILE_FLAG_OVERLAPPED, &found);
  return found != 0;
}

void CHidDrv::CloseCollection(HidHandle& h) {
  if (h && m_pfnCloseHidDevice) m_pfnCloseHidDevice(h);
  // The handle is always reset, so a second close does nothing.
  h = nullptr;
}

int CHidDrv::ReadInput(HidHandle h, void* buffer, size_t length, int timeoutMs) {
  if (!h || !buffer || !m_pfnReadInputReport) return -1;
  return m_pfnReadInputReport(h, buffer, static_cast<uint32_t>(length), timeoutMs);
}

int CHidDrv::SetFeatureRetry(HidHandle h, const BYTE* report, size_t length, const char* errFormat) {
  if (!h || !m_pfnSetFeature) return 0;
  for (int attempt = 0; attempt < HID_TRIES; ++attempt) {
    if (m_pfnSetFeature(h, report, static_cast<uint32_t>(length))) return 1;
    // errno is read before SleepMs can change it; only the last failure's error is logged, and a
    // pause follows every failed try, the last one included.
    const int err = errno;
    SleepMs(HID_RETRY_MS);
    if (attempt == HID_TRIES - 1 && errFormat) g_pfnLog(errFormat, err);
  }
  return 0;
}

int CHidDrv::GetFeatureRetry(HidHandle h, BYTE* report, size_t length, const char* errFormat) {
  if (!h || !m_pfnGetFeature) return 0;
  // The report ID is saved because each try clears the buffer and writes it back at byte 0.
  const BYTE id = report[0];
  for (int attempt = 0; attempt < HID_TRIES; ++attempt) {
    std::memset(report, 0, length);
    report[0] = id;
    if (m_pfnGetFeature(h, report, static_cast<uint32_t>(length))) return 1;
    const int err = errno;
    SleepMs(HID_RETRY_MS);
    if (attempt == HID_TRIES - 1 && errFormat) g_pfnLog(errFormat, err);
  }
  return 0;
}

int CHidDrv::SendReport(HidHandle h, BYTE reportId, const void* payload, size_t length, const char* errFormat) {
  // A payload longer than HID_MAX_PAYLOAD is refused without sending. The buffer is one byte
  // longer for the ID, so a length of 8 sends 9 bytes, ID first.
  if (!payload || length > HID_MAX_PAYLOAD) return 0;
  std::vector<BYTE> buffer(HID_MAX_PAYLOAD + 1, 0);
  buffer[0] = reportId;
  std::memcpy(buffer.data() + 1, payload, length);
  return SetFeatureRetry(h, buffer.data(), length + 1, errFormat);
}

int CHidDrv::GetReport(HidHandle h, BYTE reportId, void* dest, size_t length, const char* errFormat) {
  if (!dest || length > HID_MAX_PAYLOAD) return 0;
  std::vector<BYTE> buffer(HID_MAX_PAYLOAD + 1, 0);
  buffer[0] = reportId;
  // The bytes after the ID reach dest only when the read succeeded; otherwise dest keeps its old
  // contents.
  if (!GetFeatureRetry(h, buffer.data(), length + 1, errFormat)) return 0;
  std::memcpy(dest, buffer.data() + 1, length);
  return 1;
}

int CHidDev::ApplySetting(PROFILE* profile, HWND wnd, UINT msg, DWORD flags) {
  CMacroSet macros;
  // macros lives until Apply returns, as the context may point at it.
  return Apply(profile, ApplyContextFor(*this, macros, wnd, msg, flags));
}

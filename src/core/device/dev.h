// Device transports and device-logic objects: the base classes every device
// family derives from.
//
// A transport (CHidDrv) holds the calls of the device-access library and the
// handles of one device's HID collections, and moves feature reports. A
// device-logic object (CHidDev) turns a profile into that family's reports
// and writes them through its transport.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "../../../lib/hidlane/hidlane.h"
#include "base/types.h"
#include "core/device/applyctx.h"
#include "core/store/prolist.h"

struct PROFILE;
struct ST_MACRO;
struct KeyInfo;
class CMacroSet;

// The device-access library, loaded from the program folder.
constexpr const char* HIDLANE_LIBRARY = "libhidlane.so";

// Every feature-report exchange: at most this many payload bytes, tried this
// many times, with this pause after each failed try.
constexpr size_t HID_MAX_PAYLOAD = 2048;
constexpr int HID_TRIES = 3;
constexpr int HID_RETRY_MS = 200;

// Sleeps the calling thread.
void SleepMs(int ms);

// What a transport is told when it is made: the ids its device answers to
// (the VID and PID of the family's configuration section), the debug level
// the library's open call logs at, the family's configured firmware code
// and, for the mouse, [MS] AutoSw (take the sensor the mouse reports). The
// family table fills it from the configuration (CreateFamilyDevice); a
// transport told nothing looks for ids 0 and finds nothing.
struct TRANSPORT_CONFIG {
  WORD vid = 0;
  WORD pid = 0;
  int debugLevel = 0;
  int fwCode = 0;
  bool autoSwitch = false;
};

class CHidDrv {
 public:
  CHidDrv() = default;
  virtual ~CHidDrv() = default;
  CHidDrv(const CHidDrv&) = delete;
  CHidDrv& operator=(const CHidDrv&) = delete;

  // Takes what the transport is told (before LoadDll and FindDev).
  virtual void Configure(const TRANSPORT_CONFIG& config) { m_config = config; }
  const TRANSPORT_CONFIG& Config() const { return m_config; }

  // Opens the device's collections: 1 found, 0 not found (the mouse also -1).
  virtual int FindDev() { return 1; }
  // Asks the library whether the device is present, opening nothing.
  virtual int ProbeDev() { return 0; }
  // Loads the device-access library from the program folder; 1 when every
  // call the transport needs is there.
  virtual int LoadDll(HWND wnd);
  virtual int UnloadDll() { return 1; }
  // The family's main handle; non-null means "connected".
  virtual HidHandle GetHandle() { return nullptr; }
  // Closes every open collection.
  virtual void ClearHandle() {}
  virtual int SetMode(int mode, int reserved1, int reserved2) { return 1; }
  // The device's current mode 1-3; 255 when it gives none, 0 for a family
  // without modes.
  virtual int GetMode() { return 0; }

  bool IsLoaded() const { return m_pfnOpenHidDevice && m_pfnSetFeature && m_pfnGetProductString; }

  // Sends `length` payload bytes (at most HID_MAX_PAYLOAD) as feature report
  // `reportId`; 1 on success. After the last failed try `errFormat` (one %d,
  // the system error) is logged when given.
  int SendReport(HidHandle h, BYTE reportId, const void* payload, size_t length, const char* errFormat = nullptr);
  // Reads feature report `reportId` and copies the `length` bytes after the
  // identifier to `dest`; 1 on success.
  int GetReport(HidHandle h, BYTE reportId, void* dest, size_t length, const char* errFormat = nullptr);

  // Exchanges a whole report (identifier in byte 0, `length` counts it) with
  // the retry rule; used by the primitives above and by the families' own.
  int SetFeatureRetry(HidHandle h, const BYTE* report, size_t length, const char* errFormat);
  int GetFeatureRetry(HidHandle h, BYTE* report, size_t length, const char* errFormat);

  // Opens the first collection of the device named by `filter` that has the
  // page and usage and that `callback` accepts; null when none (or no library).
  // The key-switch keyboard's monitor opens its collection this way too.
  HidHandle OpenCollection(WORD usagePage, WORD usage, const char16_t* filter, HidCapsCallback callback,
                           int verbose, uint32_t access);
  // Asks only whether such a collection exists.
  bool CollectionExists(WORD usagePage, WORD usage, const char16_t* filter, HidCapsCallback callback);
  // Closes a handle opened above and sets it to null.
  void CloseCollection(HidHandle& h);
  // Waits up to `timeoutMs` for the collection's next input report; the bytes
  // read, 0 on timeout, -1 on error, a closed handle or no library.
  int ReadInput(HidHandle h, void* buffer, size_t length, int timeoutMs);

 protected:
  // The "VID_xxxx&PID_xxxx" filter of the configured ids, hex digits in
  // upper or lower case as the family logs them.
  std::string IdFilter8(bool upper) const;

  TRANSPORT_CONFIG m_config;
  void* m_hModule = nullptr;
  PFN_OpenHidDevice m_pfnOpenHidDevice = nullptr;
  PFN_SetFeature m_pfnSetFeature = nullptr;
  PFN_GetFeature m_pfnGetFeature = nullptr;
  PFN_GetProductString m_pfnGetProductString = nullptr;
  PFN_GetInputReport m_pfnGetInputReport = nullptr;
  PFN_ReadInputReport m_pfnReadInputReport = nullptr;
  PFN_CloseHidDevice m_pfnCloseHidDevice = nullptr;
  PFN_GetOpenFailure m_pfnGetOpenFailure = nullptr;  // optional: why a found device did not open
};

// Device nodes that matched a configured device but could not be opened
// because this user may not (EACCES, EPERM); each is returned once, in the
// order first seen, so the user is told about each device once.
std::vector<std::string> TakeDeniedDeviceNodes();
// Records an open that failed for `node` with the system error `err`.
void NoteOpenFailure(const std::string& node, int err);
// Forgets every node seen: the main window starts afresh.
void ForgetDeniedDeviceNodes();

class CHidDev : public IProfileDefaults {
 public:
  CHidDev() = default;
  virtual ~CHidDev() = default;
  CHidDev(const CHidDev&) = delete;
  CHidDev& operator=(const CHidDev&) = delete;

  // Number of keys of the device.
  virtual int GetKeyCount() { return 1; }
  // Matrix index of the device's keypad Enter key.
  virtual int GetKeypadEnterIndex() { return 1; }
  // Fills the device's block of a new profile with its defaults.
  void InitProfile(PROFILE* profile) override {}
  // The device's code of a key assignment; 0xFFFFFFFF when it has none.
  virtual DWORD keyinfo_to_hardware_code(const KeyInfo* key) { return 1; }
  // A macro's hardware form; the number of bytes written.
  virtual int StMacro_To_HdMacro(const ST_MACRO* macro, BYTE* dest) { return 1; }
  // Writes the profile to the device as the context says (applyctx.h):
  // 1 success, 0 failure. Reads nothing else of the program's state.
  virtual int Apply(PROFILE* profile, const APPLY_CONTEXT& ctx) { return 1; }
  // Apply with the context of the program as it stands, copies of the macro
  // stores and no cancel flag. `flags` are the family's bits of what changed
  // (APPLY_RESET for a Reset); progress goes to `wnd` as `msg`.
  int ApplySetting(PROFILE* profile, HWND wnd, UINT msg, DWORD flags);
  // The family's request bits whose apply encodes keys and macros; only a
  // request with one of them gets copies of the macro stores (applyctx.h).
  virtual DWORD MacroBits() const { return 0; }
  virtual void SetProfileSensor(PROFILE* profile, DWORD sensor) {}
  // The 21 key records of a mouse key set; null for other families.
  virtual KeyInfo* GetKeyTable(PROFILE* profile, int mode, int keySet) { return nullptr; }
  // Switch keys of the key-switch keyboard on (mode 1) or off, as the
  // context's [MS] KeySwVk and KeySwVkMatrix name them; 0 for other families.
  virtual int UpdateMatrix(int mode, const APPLY_CONTEXT& ctx) { return 0; }

  int m_nFwCode = 0;
  CHidDrv* m_pDrv = nullptr;
};

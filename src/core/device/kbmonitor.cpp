// The key-switch keyboard's monitor thread and the switch keys' mode.
#include "core/device/kbmonitor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/dev.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/worker.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "platform/msghub.h"

namespace {

constexpr WORD kConsumerPage = 0x000C;
constexpr WORD kConsumerUsage = 1;
constexpr WORD kKeySwitchVendor = 0x258A;
constexpr WORD kKeySwitchProducts[] = {0x0016, 0x002A};
constexpr BYTE kReportId = 2;
constexpr int kReportLength = 3;
constexpr BYTE kSwitchMarker = 0x30;
// A read waits at most this long, so that a stop request is seen quickly.
constexpr int kReadTimeoutMs = 100;
constexpr int kRetryMs = 100;

int AcceptSwitchReports(int /*usage*/, int input, int /*output*/, int /*feature*/) {
  return input == kReportLength;
}

class CKbMonitor {
 public:
  void SetMouse(CHidDev* mouse) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pMouse = mouse;
  }
  void SetKeySwitch(CHidDev* keySwitch) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pKeySwitch = keySwitch;
  }
  void Forget(CHidDev* device) {
    if (!device) return;
    bool mouse = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      mouse = device == m_pMouse;
      if (device == m_pKeySwitch) m_pKeySwitch = nullptr;
    }
    if (!mouse) return;
    // The handle was opened with the mouse's library: the thread ends and the
    // handle is closed before that library goes.
    Stop(true);
    std::lock_guard<std::mutex> lock(m_lock);
    m_pMouse = nullptr;
  }

  CHidDev* KeySwitch() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pKeySwitch;
  }

  int Open() {
    CloseHandle();
    CHidDrv* lib = Library();
    if (!lib) return 0;
    HidHandle h = nullptr;
    for (WORD pid : kKeySwitchProducts) {
      const std::u16string filter = FromUtf8(StrFormat("VID_%04x&PID_%04x", kKeySwitchVendor, pid));
      h = lib->OpenCollection(kConsumerPage, kConsumerUsage, filter.c_str(), AcceptSwitchReports, 0,
                              HIDLANE_GENERIC_READ | HIDLANE_GENERIC_WRITE);
      if (h) break;
    }
    g_pfnLog("OpenKbMonitor: hKeyboard=0x%zx", reinterpret_cast<size_t>(h));
    if (!h) return 0;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_hKeyboard = h;
      m_pHandleLib = lib;
    }
    SetKbSwitchMode(1);
    return 1;
  }

  void Start(HWND wnd) {
    Stop(false);
    m_bStop = false;
    m_hWnd = wnd;
    m_thread = std::thread([this] { Run(); });
  }

  void Stop(bool closeHandle) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_bStop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
    if (closeHandle) CloseHandle();
  }

  bool Running() const { return m_thread.joinable() && !m_bStop.load(); }

 private:
  // The mouse transport: its library opens and reads the keyboard's handle.
  CHidDrv* Library() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pMouse ? m_pMouse->m_pDrv : nullptr;
  }

  // Takes the handle away from the thread and closes it once no read on it
  // is in progress.
  void CloseHandle() {
    std::unique_lock<std::mutex> lock(m_lock);
    HidHandle h = m_hKeyboard;
    CHidDrv* lib = m_pHandleLib;
    m_hKeyboard = nullptr;
    m_pHandleLib = nullptr;
    if (!h) return;
    m_cv.wait(lock, [&] { return m_hReading != h; });
    lock.unlock();
    if (lib) lib->CloseCollection(h);
  }

  // Waits up to `ms` or until a stop request; true when asked to stop.
  bool Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_bStop.load(); });
  }

  void Run() {
    g_pfnLog("KbMonitor Thread Start...");
    while (!m_bStop) {
      HidHandle h = nullptr;
      CHidDrv* lib = nullptr;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        h = m_hKeyboard;
        lib = m_pHandleLib;
        if (h) m_hReading = h;
      }
      if (!h || !lib) {
        if (Pause(kRetryMs)) break;
        continue;
      }
      BYTE buffer[kReportLength] = {kReportId, 0, 0};
      const int n = lib->ReadInput(h, buffer, sizeof buffer, kReadTimeoutMs);
      {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hReading = nullptr;
      }
      m_cv.notify_all();
      if (n == 0) continue;  // nothing within the wait
      if (n < 0) {
        // Unplugged or closed: wait for the main window to open it again.
        if (Pause(kRetryMs)) break;
        continue;
      }
      g_pfnLog("Buffer= %x %x, NumberOfBytesRead=%d", buffer[1], buffer[2], n);
      BYTE key = 0, marker = 0;
      if (SwitchReportFields(buffer, n, &key, &marker)) HandOver(key, marker);
    }
    g_pfnLog("Thread exit!\n");
  }

  // The report goes to the user-interface thread, which owns the profile.
  void HandOver(BYTE key, BYTE marker) {
    IUiDispatcher* ui = msghub::Dispatcher();
    if (!ui) {
      g_pfnLog("KbMonitor: no user-interface thread to take the report");
      return;
    }
    const HWND wnd = m_hWnd.load();
    ui->Queue([wnd, key, marker] { OnKbMonitorReport(wnd, key, marker); });
  }

  std::mutex m_lock;
  std::condition_variable m_cv;
  CHidDev* m_pMouse = nullptr;
  CHidDev* m_pKeySwitch = nullptr;
  HidHandle m_hKeyboard = nullptr;
  CHidDrv* m_pHandleLib = nullptr;  // the transport the handle was opened with
  HidHandle m_hReading = nullptr;   // the handle a read is in progress on
  std::atomic<bool> m_bStop{false};
  std::atomic<HWND> m_hWnd{nullptr};
  std::thread m_thread;
};

CKbMonitor& Monitor() {
  static CKbMonitor monitor;
  return monitor;
}

}  // namespace

void SetKbMonitorMouse(CHidDev* mouse) { Monitor().SetMouse(mouse); }
void SetKbMonitorKeySwitch(CHidDev* keySwitch) { Monitor().SetKeySwitch(keySwitch); }
void KbMonitorForget(CHidDev* device) { Monitor().Forget(device); }

int OpenKbMonitor() { return Monitor().Open(); }

void StartKbMonitor(HWND wnd) { Monitor().Start(wnd); }

void StopKbMonitor() { Monitor().Stop(true); }

bool IsKbMonitorRunning() { return Monitor().Running(); }

void SetKbSwitchMode(int mode) {
  CHidDev* dev = Monitor().KeySwitch();
  if (!dev || gVar.Ms.KeySwVk[0] == 0) return;
  PROFILE* profile = GetCurProfile();
  if (!profile) return;
  if (mode == -1) {
    CProfileLock lock;
    mode = int(profile->Ms.nMode);
  }
  if (!dev->m_pDrv || !dev->m_pDrv->GetHandle()) return;
  const APPLY_CONTEXT ctx = CurrentApplyContext();
  if (!dev->UpdateMatrix(mode, ctx)) {
    SleepMs(300);
    dev->UpdateMatrix(mode, ctx);
  }
}

bool SwitchReportFields(const BYTE* report, int length, BYTE* key, BYTE* marker) {
  if (!report || length < kReportLength || report[0] != kReportId) return false;
  *key = report[1];
  *marker = report[2];
  return true;
}

int SwitchKeyIndex(BYTE key, BYTE marker, const BYTE switchVk[3]) {
  if (marker != kSwitchMarker) return -1;
  // The first equal switch code wins, a zero code included.
  for (int i = 0; i < 3; ++i)
    if (switchVk[i] == key) return i;
  return -1;
}

void OnKbMonitorReport(HWND wnd, BYTE key, BYTE marker) {
  const int index = SwitchKeyIndex(key, marker, gVar.Ms.KeySwVk);
  if (index < 0) return;
  {
    CProfileLock lock;
    PROFILE* profile = GetCurProfile();
    if (!profile) return;
    MS_MODE_BLOCK& mode1 = profile->Ms.Mode[1];
    if (profile->Ms.nMode == 1 && mode1.nKeySet == DWORD(index)) return;
    mode1.nKeySet = DWORD(index);
  }
  ApplyMs(MS_APPLY_KEYS | MS_APPLY_GENERAL);
  if (wnd) PostMessage(wnd, WM_KB_HOTKEY, WPARAM(index), 0);
}

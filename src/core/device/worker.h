// The apply workers: one thread per device that writes the current profile
// to the device on request, so the user-interface thread never waits on a
// device.
//
// A request adds its flags to those not yet served (nothing is dropped) and
// wakes the worker. The worker takes the flags, a copy of the current profile
// and copies of the macro records under the profile lock, which the
// user-interface thread holds too while it edits the profiles or the macro
// stores; the device is then written from the copies.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "base/types.h"
#include "core/store/profilelock.h"
#include "platform/sync.h"

class CHidDev;

// Bit of a request's flags that asks for the progress window. A request may
// also carry APPLY_RESET (applyctx.h) for a Reset's apply.
constexpr DWORD APPLY_WITH_PROGRESS = 0x8000;
// Title of the progress window the worker waits for.
constexpr const char16_t* PROGRESS_WINDOW_TITLE = u"MyProgressDlg";

class CApplyWorker {
 public:
  CApplyWorker() = default;
  ~CApplyWorker();
  CApplyWorker(const CApplyWorker&) = delete;
  CApplyWorker& operator=(const CApplyWorker&) = delete;

  // Starts the thread (stopping a running one first).
  void Start(std::u16string title, UINT progressMsg, CHidDev* device);
  // Adds `flags` to the pending ones and wakes the worker; nothing when the
  // worker is not running.
  void Request(DWORD flags);
  // Makes the next apply that runs a Reset's apply (APPLY_RESET) without
  // waking the worker: a Reset that is not applied at once (no device) still
  // writes every mode with the next apply.
  void MarkReset();
  // Asks an apply in progress to end at its next report, ends the thread and
  // waits for it.
  void Stop();

  bool IsRunning() const { return m_thread.joinable(); }
  bool IsBusy() const { return m_bBusy.load() != 0; }
  DWORD PendingFlags() const { return m_flags.load(); }
  // No request waits to be served (a marked Reset alone waits for the next
  // request, so it does not count) and the worker is not serving one: every
  // request made before the call has been served, with nothing in between
  // taking the flags and the apply starting.
  bool IsIdle() const;

 private:
  void Run();
  HWND WaitForProgressWindow();

  std::u16string m_title;
  CHidDev* m_pDevice = nullptr;
  UINT m_nProgressMsg = 0;
  CSemaphore m_sem{0, 100};
  CEvent m_stop{false};
  std::atomic<DWORD> m_flags{0};
  std::atomic<int> m_bBusy{0};
  // Set from the wake-up before the flags are taken until the round ends.
  std::atomic<int> m_bServing{0};
  // Set when the worker is asked to stop: an apply in progress ends at its
  // next report (the apply context points at it).
  std::atomic<bool> m_bCancel{false};
  std::thread m_thread;
};

// The three workers: keyboard, mouse, pad.
extern CApplyWorker g_KbWorker;
extern CApplyWorker g_MsWorker;
extern CApplyWorker g_PadWorker;

void StartKbApplyThread(const char16_t* title, UINT progressMsg, CHidDev* device);
void StartMsApplyThread(const char16_t* title, UINT progressMsg, CHidDev* device);
void StartPadApplyThread(const char16_t* title, UINT progressMsg, CHidDev* device);
void ApplyKb(DWORD flags);
void ApplyMs(DWORD flags);
void ApplyPad(DWORD flags);
void ApplyKbWithProgress(DWORD flags);
void ApplyMsWithProgress(DWORD flags);
void ApplyPadWithProgress(DWORD flags);
void StopKbApplyThread();
void StopMsApplyThread();
void StopPadApplyThread();

// The worker of a device kind (DEV_MOUSE, DEV_KEYBOARD, DEV_PAD of
// families.h); null for any other kind.
CApplyWorker* ApplyWorkerOf(int kind);
// Queues an apply of a kind's worker with the family's named request bits,
// with or without the progress window; false when the kind has no worker.
bool ApplyDevice(int kind, DWORD flags, bool withProgress = false);

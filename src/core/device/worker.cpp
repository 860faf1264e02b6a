#include "core/device/worker.h"

#include <memory>

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/dev.h"
#include "core/device/families.h"
#include "core/device/macroset.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"

CApplyWorker g_KbWorker;
CApplyWorker g_MsWorker;
CApplyWorker g_PadWorker;

CApplyWorker::~CApplyWorker() { Stop(); }

void CApplyWorker::Start(std::u16string title, UINT progressMsg, CHidDev* device) {
  Stop();
  m_title = std::move(title);
  m_nProgressMsg = progressMsg;
  m_pDevice = device;
  m_bCancel = false;
  m_flags = 0;
  m_bBusy = 0;
  while (m_sem.Count() > 0) WaitFor(m_sem, 0);
  m_stop.Reset();
  m_thread = std::thread([this] { Run(); });
}

void CApplyWorker::Request(DWORD flags) {
  if (!IsRunning()) return;
  m_flags.fetch_or(flags);
  // A full semaphore already has wake-ups enough to serve the flags.
  m_sem.Release(1);
}

bool CApplyWorker::IsIdle() const {
  // The flags first: the worker marks its round before it takes them.
  return (m_flags.load() & ~APPLY_RESET) == 0 && m_bServing.load() == 0;
}

void CApplyWorker::MarkReset() {
  if (IsRunning()) m_flags.fetch_or(APPLY_RESET);
}

void CApplyWorker::Stop() {
  if (!m_thread.joinable()) return;
  m_bCancel = true;
  m_stop.Set();
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();
    return;
  }
  m_thread.join();
}

HWND CApplyWorker::WaitForProgressWindow() {
  // The progress window opens on the user-interface thread after the request.
  for (int i = 0; i < 20; ++i) {
    SleepMs(50);
    if (m_bCancel) return nullptr;
    if (HWND h = msghub::FindWindow(m_title)) return h;
  }
  return nullptr;
}

void CApplyWorker::Run() {
  g_pfnLog("ApplyThread Start");
  for (;;) {
    m_bServing = 0;
    // The semaphore is listed first, so pending requests win over the stop.
    if (WaitForAny({&m_sem, &m_stop}, WAIT_INFINITE) != 0) break;
    m_bServing = 1;
    if (m_bCancel) break;
    const DWORD flags = m_flags.exchange(0);
    if ((flags & ~APPLY_RESET) == 0) {
      // Served together with an earlier request; a marked Reset waits for
      // the next one.
      if (flags) m_flags.fetch_or(flags);
      continue;
    }

    CHidDrv* drv = m_pDevice ? m_pDevice->m_pDrv : nullptr;
    HidHandle device = drv ? drv->GetHandle() : nullptr;
    const HWND wnd = (flags & APPLY_WITH_PROGRESS) ? WaitForProgressWindow() : nullptr;
    g_pfnLog("Start Apply: hDevice=0x%zx, nFlag=0x%x, hWnd=0x%zx, bGoNoDev=%x", reinterpret_cast<size_t>(device),
             flags & ~APPLY_RESET, reinterpret_cast<size_t>(wnd), gVar.Opt.GoWithNoDev);

    if (m_pDevice && (device || gVar.Opt.GoWithNoDev)) {
      m_bBusy = 1;
      // The copy's memory is taken and touched before the lock, so that the
      // user-interface thread, which edits under the same lock, waits for
      // the copying alone.
      auto profile = std::make_unique<PROFILE>();
      CMacroSet macros;
      APPLY_CONTEXT ctx;
      {
        CProfileLock lock;
        if (PROFILE* cur = GetCurProfile())
          *profile = *cur;
        else
          profile.reset();
        ctx = ApplyContextFor(*m_pDevice, macros, wnd, m_nProgressMsg, flags);
      }
      ctx.cancel = &m_bCancel;
      const int ok = m_pDevice->Apply(profile.get(), ctx);
      // What an apply tells is queued (TellWhenDone) and shown on the
      // user-interface thread: the worker never waits for the user, with the
      // device half written or a request waiting behind it.
      if (!ok && !m_bCancel)
        TellWhenDone(MessageText(u"tc_update_failed", "   Update settings failed!      "), "Error",
                     MB_OK | MB_ICONWARNING, wnd);
      if (wnd) {
        PostMessage(wnd, WM_CLOSE, 0, 0);
        SleepMs(20);
        PostMessage(wnd, WM_CLOSE, 0, 0);
      }
      g_pfnLog("Apply Over");
      m_bBusy = 0;
    } else {
      // Nothing was applied: a Reset waits for the apply that runs.
      if (flags & APPLY_RESET) m_flags.fetch_or(APPLY_RESET);
      if (wnd) PostMessage(wnd, WM_CLOSE, 0, 0);
    }
  }
  m_bServing = 0;
  g_pfnLog("thread exit");
}

void StartKbApplyThread(const char16_t* title, UINT msg, CHidDev* dev) { g_KbWorker.Start(title ? title : u"", msg, dev); }
void StartMsApplyThread(const char16_t* title, UINT msg, CHidDev* dev) { g_MsWorker.Start(title ? title : u"", msg, dev); }
void StartPadApplyThread(const char16_t* title, UINT msg, CHidDev* dev) { g_PadWorker.Start(title ? title : u"", msg, dev); }

void ApplyKb(DWORD flags) { g_KbWorker.Request(flags & ~APPLY_WITH_PROGRESS); }
void ApplyMs(DWORD flags) { g_MsWorker.Request(flags & ~APPLY_WITH_PROGRESS); }
void ApplyPad(DWORD flags) { g_PadWorker.Request(flags & ~APPLY_WITH_PROGRESS); }
void ApplyKbWithProgress(DWORD flags) { g_KbWorker.Request(flags | APPLY_WITH_PROGRESS); }
void ApplyMsWithProgress(DWORD flags) { g_MsWorker.Request(flags | APPLY_WITH_PROGRESS); }
void ApplyPadWithProgress(DWORD flags) { g_PadWorker.Request(flags | APPLY_WITH_PROGRESS); }

void StopKbApplyThread() { g_KbWorker.Stop(); }
void StopMsApplyThread() { g_MsWorker.Stop(); }
void StopPadApplyThread() { g_PadWorker.Stop(); }

CApplyWorker* ApplyWorkerOf(int kind) {
  switch (kind) {
    case DEV_MOUSE: return &g_MsWorker;
    case DEV_KEYBOARD: return &g_KbWorker;
    case DEV_PAD: return &g_PadWorker;
    default: return nullptr;
  }
}

bool ApplyDevice(int kind, DWORD flags, bool withProgress) {
  CApplyWorker* worker = ApplyWorkerOf(kind);
  if (!worker) return false;
  worker->Request(withProgress ? flags | APPLY_WITH_PROGRESS : flags & ~APPLY_WITH_PROGRESS);
  return true;
}

#include "ui/main/devices.h"

#include <type_traits>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/dev.h"
#include "core/store/macrofile.h"
#include "core/store/prolist.h"

#if __has_include("core/device/worker.h")
#include "core/device/worker.h"
#define MORVAK_HAVE_WORKERS 1
#include "core/device/dev7163.h"
#define MORVAK_HAVE_MOUSE 1
#endif
#if __has_include("core/device/profilelock.h")
#include "core/device/profilelock.h"
#define MORVAK_HAVE_PROFILE_LOCK 1
#endif
#if __has_include("core/device/dev475.h")
#include "core/device/dev475.h"
#define MORVAK_HAVE_KB475 1
#endif
#if __has_include("core/device/dev639.h")
#include "core/device/dev639.h"
#define MORVAK_HAVE_KB639 1
#endif
#if __has_include("core/device/devpad.h")
#include "core/device/devpad.h"
#define MORVAK_HAVE_PAD 1
#endif
#if __has_include("core/device/kbmonitor.h")
#include "core/device/kbmonitor.h"
#define MORVAK_HAVE_KBMONITOR 1
#endif

#include "core/base/messages.h"

namespace {
template <class Dev, class Drv>
CHidDev* MakePair(int fw) {
  auto* dev = new Dev();
  dev->m_pDrv = new Drv();
  dev->m_nFwCode = fw;
  return dev;
}
}  // namespace

namespace mwdev {

CHidDev* CreateDeviceOf(int kind) {
  switch (kind) {
    case 1:
#ifdef MORVAK_HAVE_MOUSE
      if (gVar.Opt.MsFw != 0) {
        CHidDev* ms = MakePair<CDev7163, CDrv7163>(gVar.Opt.MsFw);
#ifdef MORVAK_HAVE_KBMONITOR
        SetKbMonitorMouse(ms);
#endif
        return ms;
      }
#endif
      return nullptr;
    case 2:
#ifdef MORVAK_HAVE_KB475
      if (gVar.Opt.KbFw == 20) return MakePair<CDev475, CDrv475>(gVar.Opt.KbFw);
#endif
      return nullptr;
    case 3:
#ifdef MORVAK_HAVE_PAD
      if (gVar.Opt.PadFw == 40) return MakePair<CDevPad, CDrvPad>(gVar.Opt.PadFw);
#endif
      return nullptr;
    default:
      return nullptr;
  }
}

CHidDev* CreateKeySwitchOf(int kbic) {
  CHidDev* ks = nullptr;
#ifdef MORVAK_HAVE_KB475
  if (kbic == 1141) ks = MakePair<CDev475, CDrv475>(0);
#endif
#ifdef MORVAK_HAVE_KB639
  if (kbic == 1593) ks = MakePair<CDev639, CDrv639>(0);
#endif
#ifdef MORVAK_HAVE_KBMONITOR
  if (ks) SetKbMonitorKeySwitch(ks);
#endif
  (void)kbic;
  return ks;
}

void UnloadDevice(CHidDev* dev) {
  if (dev && dev->m_pDrv) dev->m_pDrv->UnloadDll();
}

void DeleteDevice(CHidDev*& dev) {
  if (!dev) return;
#ifdef MORVAK_HAVE_KBMONITOR
  KbMonitorForget(dev);
#endif
  if (dev->m_pDrv) {
    delete dev->m_pDrv;
    dev->m_pDrv = nullptr;
  }
  delete dev;
  dev = nullptr;
}

namespace {
// The profile list takes the devices' defaults once the device objects
// provide them.
template <class Dev>
void PublishAs(Dev* ms, Dev* kb, Dev* pad) {
  if constexpr (std::is_base_of_v<IProfileDefaults, Dev>) {
    g_ProList.m_pMsDev = ms;
    g_ProList.m_pKbDev = kb;
    g_ProList.m_pPadDev = pad;
  }
}
}  // namespace

void PublishDevices(CHidDev* ms, CHidDev* kb, CHidDev* pad) { PublishAs<CHidDev>(ms, kb, pad); }

void LoadStartMacros() { LoadOrgMacros(); }

void StartApplyWorkers(CHidDev* ms, CHidDev* kb, CHidDev* pad) {
#ifdef MORVAK_HAVE_WORKERS
  if (ms) StartMsApplyThread(u"MyProgressDlg", WM_PROGRESS_SETPOS, ms);
  if (kb) StartKbApplyThread(u"MyProgressDlg", WM_PROGRESS_SETPOS, kb);
  if (pad) StartPadApplyThread(u"MyProgressDlg", WM_PROGRESS_SETPOS, pad);
#else
  (void)ms, (void)kb, (void)pad;
#endif
}

void StopApplyWorkers() {
#ifdef MORVAK_HAVE_WORKERS
  StopMsApplyThread();
  StopKbApplyThread();
  StopPadApplyThread();
#endif
}

bool QueueApply(int kind, DWORD flags, bool withProgress) {
#ifdef MORVAK_HAVE_WORKERS
  switch (kind) {
    case 1: withProgress ? ApplyMsWithProgress(flags) : ApplyMs(flags); return true;
    case 2: withProgress ? ApplyKbWithProgress(flags) : ApplyKb(flags); return true;
    case 3: withProgress ? ApplyPadWithProgress(flags) : ApplyPad(flags); return true;
    default: return false;
  }
#else
  (void)kind, (void)flags, (void)withProgress;
  return false;
#endif
}

int OpenKbMonitor() {
#ifdef MORVAK_HAVE_KBMONITOR
  return ::OpenKbMonitor();
#else
  return 0;
#endif
}

void StartKbMonitor(HWND wnd) {
#ifdef MORVAK_HAVE_KBMONITOR
  ::StartKbMonitor(wnd);
#else
  (void)wnd;
#endif
}

void StopKbMonitor() {
#ifdef MORVAK_HAVE_KBMONITOR
  ::StopKbMonitor();
#endif
}

void SetKbSwitchMode(int mode) {
#ifdef MORVAK_HAVE_KBMONITOR
  ::SetKbSwitchMode(mode);
#else
  (void)mode;
#endif
}

CProfileEdit::CProfileEdit() {
#ifdef MORVAK_HAVE_PROFILE_LOCK
  m_pMutex = &ProfileMutex();
  m_pMutex->lock();
#endif
}

CProfileEdit::~CProfileEdit() {
  if (m_pMutex) m_pMutex->unlock();
}

int ReadMouseMode(CHidDev* ms) {
#ifdef MORVAK_HAVE_MOUSE
  if (ms && ms->m_pDrv) {
    const int m = static_cast<CDrv7163*>(ms->m_pDrv)->GetMode();
    return (m >= 1 && m <= 3) ? m : 0;
  }
#endif
  (void)ms;
  return 0;
}

int WriteMouseMode(CHidDev* ms, int mode) {
  if (!ms || !ms->m_pDrv) return 0;
  return ms->m_pDrv->SetMode(mode, 0, 0);
}

}  // namespace mwdev

/*
 * Small functions over the device core for the main window to call. Creation builds a device from
 * the family selected for a kind and registers the mouse or key switch with the keyboard monitor.
 * Deletion removes the device from the monitor, then frees the transport and then the device. The
 * remaining functions forward to the apply workers, the monitor and the mouse's driver, and treat
 * a null device or transport as nothing to do.
 */
#include "ui/main/devices.h"

#include "base/messages.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/dev.h"
#include "core/device/families.h"
#include "core/device/kbmonitor.h"
#include "core/device/worker.h"
#include "core/store/macrofile.h"
#include "core/store/macrowatch.h"
#include "core/store/prolist.h"

namespace mwdev {

CHidDev* CreateDeviceOf(int kind) {
  // Any kind other than the three listed gives null before a family is looked up.
  if (kind != DEV_MOUSE && kind != DEV_KEYBOARD && kind != DEV_PAD) return nullptr;
  const DEVICE_FAMILY* family = SelectedFamily(kind);
  if (!family) return nullptr;
  CHidDev* dev = CreateFamilyDevice(*family);
  // Only the mouse is registered with the keyboard monitor here; the key switch is registered in
  // CreateKeySwitch.
  if (kind == DEV_MOUSE) SetKbMonitorMouse(dev);
  return dev;
}

CHidDev* CreateKeySwitch() {
  const DEVICE_FAMILY* family = SelectedFamily(DEV_KEYSWITCH);
  if (!family) return nullptr;
  CHidDev* ks = CreateFamilyDevice(*family);
  SetKbMonitorKeySwitch(ks);
  return ks;
}

void UnloadDevice(CHidDev* dev) {
  if (dev && dev->m_pDrv) dev->m_pDrv->UnloadDll();
}

// The pointer is taken by reference and nulled, so the caller does not keep a freed device.
void DeleteDevice(CHidDev*& dev) {
  if (!dev) return;
  // The monitor drops the device before it is freed, so it never keeps a pointer to deleted
  // memory.
  KbMonitorForget(dev);
  if (dev->m_pDrv) {
    delete dev->m_pDrv;
    dev->m_pDrv = nullptr;
  }
  delete dev;
  dev = nullptr;
}

void PublishDevices(CHidDev* ms, CHidDev* kb, CHidDev* pad) {
  g_ProList.m_pMsDev = ms;
  g_ProList.m_pKbDev = kb;
  g_ProList.m_pPadDev = pad;
}

MACRO_LOAD_LEFT LoadStartMacros(bool (*stop)()) {
  // The folders' notices that come while the load runs (its own writes) are
  // kept and taken in once the load has ended, never in the middle of it.
  CMacroFolderHold hold;
  // The skipped list is cleared first, so the result holds only this load's files.
  ResetSkippedMacroFiles();
  return LoadOrgMacros(stop);
}

void StartApplyWorkers(CHidDev* ms, CHidDev* kb, CHidDev* pad) {
  // A null device starts no worker for its kind.
  if (ms) StartMsApplyThread(PROGRESS_WINDOW_TITLE, WM_PROGRESS_SETPOS, ms);
  if (kb) StartKbApplyThread(PROGRESS_WINDOW_TITLE, WM_PROGRESS_SETPOS, kb);
  if (pad) StartPadApplyThread(PROGRESS_WINDOW_TITLE, WM_PROGRESS_SETPOS, pad);
}

void StopApplyWorkers() {
  StopMsApplyThread();
  StopKbApplyThread();
  StopPadApplyThread();
}

void MarkReset(int kind) {
  if (CApplyWorker* worker = ApplyWorkerOf(kind)) worker->MarkReset();
}

int OpenKbMonitor() { return ::OpenKbMonitor(); }
void StartKbMonitor(HWND wnd) { ::StartKbMonitor(wnd); }
void StopKbMonitor() { ::StopKbMonitor(); }
void SetKbSwitchMode(int mode) { ::SetKbSwitchMode(mode); }

int ReadMouseMode(CHidDev* ms) {
  if (!ms || !ms->m_pDrv) return 0;
  const int m = ms->m_pDrv->GetMode();
  // Any value the driver reports outside 1-3 comes back as 0.
  return (m >= 1 && m <= 3) ? m : 0;
}

int WriteMouseMode(CHidDev* ms, int mode) {
  if (!ms || !ms->m_pDrv) return 0;
  // The driver's SetMode result is returned as is; a missing device or transport gives 0.
  return ms->m_pDrv->SetMode(mode, 0, 0);
}

}  // namespace mwdev

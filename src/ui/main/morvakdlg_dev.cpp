// Devices arriving and leaving, the mouse's behaviour reports, the mode
// switch and the key-switch keyboard's hotkeys.
#include <cerrno>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/dev.h"
#include "core/device/mouse/dev7163.h"
#include "core/config/dpirules.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "platform/devmonitor.h"
#include "ui/common/msgdlg.h"
#include "ui/keys/keymsdlg.h"
#include "ui/main/devices.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/notifydlg.h"
#include "ui/panels/dpidlg.h"
#include "ui/panels/ratedlg.h"

// Returns true only when TakeDeniedDeviceNodes hands back at least one node, after one message box
// that lists them all. ArrivalTry uses a true result to stop retrying.
bool CMorvakDlg::TellDeniedDevices() {
  const std::vector<std::string> nodes = TakeDeniedDeviceNodes();
  if (nodes.empty()) return false;
  MsgBox(Self(), FromUtf8(DeniedDeviceMessage(nodes)));
  return true;
}

void CMorvakDlg::UpdateDevStatus(bool connected) {
  if (!Exists(m_btnDevStatus)) return;
  // The button is checked while no mouse is connected and unchecked while one is. Its caption is
  // message 14 when connected and message 13 when not, the same text shown before an unplug closes
  // the program.
  m_btnDevStatus.SetChecked(connected ? FALSE : TRUE);
  m_btnDevStatus.SetText(connected ? g_Text.tc_msg(14) : g_Text.tc_msg(13));
}

// An arrival only arms that kind's try counter and timer, and ArrivalTry does the opening. A
// completed removal cancels that kind's pending tries, clears its driver handles and then checks
// whether any device is left.
LRESULT CMorvakDlg::OnDeviceChange(UINT event, const std::string& name) {
  if (event == DBT_DEVICEARRIVAL) {
    g_pfnLog("arrive device:  %s", name.c_str());
    const int kind = MatchDeviceKind(name);
    // Names that match no known kind are ignored, for arrivals and removals alike.
    if (kind == DEV_NONE) return 0;
    g_pfnLog(kind == DEV_MOUSE ? "Device MS IN" : kind == DEV_KEYBOARD ? "Device KB IN" : "Device PAD IN");
    // The tries run from a timer so the window keeps painting; a new arrival
    // of the same kind starts its tries over.
    m_nArrivalLeft[kind] = ARRIVAL_TRIES;
    m_arrivalTimer[kind].start(ArrivalWaitMs(kind));
    return 0;
  }
  // Any other event returns 0 without touching state.
  if (event != DBT_DEVICEREMOVECOMPLETE) return 0;
  const int kind = MatchDeviceKind(name);
  if (kind == DEV_NONE) return 0;
  if (kind == DEV_MOUSE) {
    g_pfnLog("Device MS OUT");
    // Zeroing the counter and stopping the timer keep a pending try from reopening a mouse that
    // has just gone.
    m_nArrivalLeft[DEV_MOUSE] = 0;
    m_arrivalTimer[DEV_MOUSE].stop();
    if (m_pDevMs && m_pDevMs->m_pDrv) m_pDevMs->m_pDrv->ClearHandle();
    UpdateDevStatus(false);
  } else if (kind == DEV_KEYBOARD) {
    g_pfnLog("Device KB OUT");
    m_nArrivalLeft[DEV_KEYBOARD] = 0;
    m_arrivalTimer[DEV_KEYBOARD].stop();
    if (m_pDevKb && m_pDevKb->m_pDrv) m_pDevKb->m_pDrv->ClearHandle();
    // A keyboard removal clears both the keyboard driver and the key-switch keyboard driver, since
    // ArrivalTry may have opened either.
    if (m_pDevKs && m_pDevKs->m_pDrv) m_pDevKs->m_pDrv->ClearHandle();
  } else {
    g_pfnLog("Device PAD OUT");
    m_nArrivalLeft[DEV_PAD] = 0;
    m_arrivalTimer[DEV_PAD].stop();
    if (m_pDevPad && m_pDevPad->m_pDrv) m_pDevPad->m_pDrv->ClearHandle();
  }
  // With nothing left connected, ExitOnPlugOut saves and closes. Otherwise the window hides when
  // TrayIcon is 1 and a tray exists.
  if (!IsAnyDeviceConnected()) {
    if (gVar.Opt.ExitOnPlugOut) {
      MsgBox(Self(), g_Text.tc_msg(13));
      // Closing here keeps what the user changed, as Exit does.
      SaveProfileFiles();
      PostMessage(Self(), WM_CLOSE, 0, 0);
    } else if (gVar.Opt.TrayIcon == 1 && m_pTray) {
      hide();
    }
  }
  return 0;
}

// Each call is one try, run by that kind's arrival timer. It does nothing once the counter is used
// up or the window has closed.
void CMorvakDlg::ArrivalTry(int kind) {
  if (m_nArrivalLeft[kind] <= 0 || m_bClosed) return;
  bool done = false;
  if (kind == DEV_MOUSE) {
    // A try counts as done when GetConnectedMask returns exactly the bit it was asked for: 1 for
    // the mouse, 2 for the keyboard and 4 for the pad.
    if (GetConnectedMask(1) == 1) {
      const ST_SENSOR_CFG* s = pSensorCfg.get();
      const DWORD sensor = s ? s->Sensor : 0;
      PROFILE* p = GetCurProfile();
      // With AutoSw set, a mouse whose sensor differs from the current profile's retargets the
      // profile under the lock. The key layout and DPI rows are then rebuilt and section 0 is
      // reopened. Without a sensor configuration the sensor value is 0.
      if (gVar.Ms.AutoSw && p && p->Ms.nSensor != sensor) {
        g_pfnLog("Init UI Layout for 0x%x", sensor);
        {
          CProfileLock edit;
          m_pDevMs->SetProfileSensor(p, sensor);
        }
        if (m_pKeyMsDlg) m_pKeyMsDlg->UpdateLayout();
        if (m_pDpiDlg) {
          m_pDpiDlg->UpdateLevelRows();
          OpenSection(0);
        }
      }
      // These two calls run on every successful mouse try, whether or not the sensor changed.
      SyncMode();
      UpdateDevStatus(true);
      done = true;
    }
  } else if (kind == DEV_KEYBOARD) {
    // The key-switch keyboard counts as done only when FindDev succeeds, then OpenKbMonitor
    // succeeds, and KbFw is 0. Short-circuiting means the monitor is opened only after the device
    // is found. Any other outcome falls back to the plain keyboard mask.
    if (m_pDevKs && m_pDevKs->m_pDrv && m_pDevKs->m_pDrv->FindDev() && mwdev::OpenKbMonitor() &&
        gVar.Opt.KbFw == 0) {
      done = true;
    } else if (GetConnectedMask(2) == 2) {
      done = true;
    }
  } else if (kind == DEV_PAD) {
    done = GetConnectedMask(4) == 4;
  }
  if (done) {
    m_nArrivalLeft[kind] = 0;
    return;
  }
  // A device this user may not open will not open on a later try either.
  if (TellDeniedDevices()) {
    m_nArrivalLeft[kind] = 0;
    return;
  }
  // Six failed tries end quietly; the device stays closed until it arrives again.
  if (--m_nArrivalLeft[kind] > 0) m_arrivalTimer[kind].start(ArrivalWaitMs(kind));
}

// g_nCurMode holds the 1-based mode the device reported, while Ms.nMode is 0-based. ShownMouseMode
// returns 0 when there is nothing to show. For example, a reported mode 2 with nMode 0 fails 2 ==
// 1, so nMode becomes 1 and the view refreshes. With nMode already 1, nothing changes.
void CMorvakDlg::SyncMode() {
  const int cur = g_nCurMode.load();
  g_pfnLog("SyncMode: g_nCurMode=0x%x", static_cast<unsigned>(cur));
  PROFILE* p = GetCurProfile();
  const int shown = ShownMouseMode(cur, pSensorCfg.get());
  if (shown == 0 || !p) return;
  g_pfnLog("SyncMode: Ms.nMode=%x", p->Ms.nMode);
  if (shown != cur) g_pfnLog("SyncMode: mode %d is not configured, shown as mode %d", cur, shown);
  if (static_cast<DWORD>(shown) != p->Ms.nMode + 1) {
    {
      CProfileLock edit;
      p->Ms.nMode = static_cast<DWORD>(shown - 1);
    }
    RefreshMode();
  }
}

void CMorvakDlg::RefreshMode() {
  // The profile view is refreshed before the mouse panels reload from it.
  RefreshProfileView(nullptr);
  LoadMousePanels();
}

// Mode is 0-based, from 0 to 2. No profile, an out-of-range mode or an unchanged mode returns with
// no refresh and no write. The profile is changed and the view refreshed before any write.
// OnDeviceBehavior passes write 0, since there the mode came from the mouse itself.
void CMorvakDlg::SwitchMode(int mode, int write) {
  g_pfnLog("SwitchMode to %d", mode);
  PROFILE* p = GetCurProfile();
  if (!p || mode < 0 || mode > 2 || static_cast<DWORD>(mode) == p->Ms.nMode) return;
  {
    CProfileLock edit;
    p->Ms.nMode = static_cast<DWORD>(mode);
  }
  RefreshMode();
  if (write && m_pDevMs) {
    // A failed write is only logged with errno. The profile keeps the new mode.
    if (!mwdev::WriteMouseMode(m_pDevMs, mode)) g_pfnLog("SetMode err=0x%x", static_cast<unsigned>(errno));
  }
}

LRESULT CMorvakDlg::OnDeviceBehavior(WPARAM wParam, LPARAM) {
  // wParam packs four report bytes from low to high. b0 is the 1-based mode, the low nibble of b1
  // is the reported level, and b3 is a rate code. For example, 0x04000302 gives mode 2, nibble 3
  // and rate code 4.
  const int b0 = static_cast<int>(wParam & 0xFF), b1 = static_cast<int>((wParam >> 8) & 0xFF),
            b2 = static_cast<int>((wParam >> 16) & 0xFF), b3 = static_cast<int>((wParam >> 24) & 0xFF);
  g_pfnLog("OnDeviceBehavior  Buffer= %x %x %x %x, nPopByte1=%d", b0, b1, b2, b3, gVar.Ms.PopByte1);
  // A zero b1 or a mode outside 1 to 3 is dropped. Every path returns 1.
  if (b1 == 0 || b0 < 1 || b0 > 3) return 1;
  PROFILE* p = GetCurProfile();
  const ST_SENSOR_CFG* s = pSensorCfg.get();
  if (!p || !s || !m_pDevMs) {
    g_pfnLog("pFile=0x%lx, pSensorCfg=0x%lx, pDevMs=0x%lx", reinterpret_cast<unsigned long>(p),
             reinterpret_cast<unsigned long>(s), reinterpret_cast<unsigned long>(m_pDevMs));
    return 1;
  }
  if (!m_pDevMs->m_pDrv || !m_pDevMs->m_pDrv->GetHandle()) {
    g_pfnLog("589");
    return 1;
  }
  // A mode the configuration does not give is shown, DPI and all, as its
  // last mode.
  const int mode = ShownMouseMode(b0, s);
  if (mode != b0) g_pfnLog("OnDeviceBehavior: mode %d is not configured, shown as mode %d", b0, mode);
  // ReportedLevel turns the nibble into a row of that mode's DPI table, given the sensor's level
  // count. A negative result means there is no usable level and nothing is shown.
  const int level = ReportedLevel(p, mode, b1 & 0x0F, DpiLevelCount(s));
  if (level < 0) return 1;
  const ST_DPI_LEVEL* table = p->Ms.Mode[mode - 1].Dpi;
  const BEHAVIOR_TEXT t = BuildBehaviorLines(mode, level, table[level], s->Sensor);
  g_nCurDpiLevel[mode - 1] = level;
  // The popup appears only when the Pop option is nonzero, and it takes the lines in reverse
  // order, line4 first.
  if (m_pNotify && gVar.Ms.Pop != 0)
    m_pNotify->ShowNotify(t.line4.c_str(), t.line3.c_str(), t.line2.c_str(), t.line1.c_str());
  if (m_pDpiDlg) m_pDpiDlg->SelectLevel(level);
  // A mode reported by the mouse switches the view without writing it back to the mouse.
  if (p->Ms.nMode != static_cast<DWORD>(mode - 1)) SwitchMode(mode - 1, 0);
  // A rate code of 0 leaves the rate panel alone.
  if (b3 != 0 && m_pRateDlg) m_pRateDlg->SetRateCode(b3);
  return 1;
}

LRESULT CMorvakDlg::OnMonitorNotify(WPARAM wParam, LPARAM) {
  // The handler only logs the low byte as major and the second byte as minor.
  g_pfnLog("OnMonitorNotify  nMajor=%x, nMinor=%x", static_cast<unsigned>(wParam & 0xFF),
           static_cast<unsigned>((wParam >> 8) & 0xFF));
  return 1;
}

LRESULT CMorvakDlg::OnKbHotkey(WPARAM wParam, LPARAM) {
  PROFILE* p = GetCurProfile();
  if (!p) return 1;
  // The hotkey first forces mouse mode index 1 and writes it to the device. Since WPARAM is
  // unsigned, only values 0 to 2 then switch the key panel's mode.
  if (p->Ms.nMode != 1) SwitchMode(1, 1);
  if (wParam <= 2) SwitchKeyMode(m_pKeyMsDlg, static_cast<int>(wParam), 0);
  return 1;
}

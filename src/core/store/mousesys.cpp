/*
 * Moves a MOUSE_SYS_SETTINGS record between the program and the desktop through the backend that
 * MouseSettingsBackend returns. Each setter clamps its value, skips fields the backend's
 * Supported() bits leave out, reads the current value and writes only on a mismatch or a failed
 * read. ApplyMouseSettings runs the setters, keeps the failed bits in g_notApplied and then posts
 * them to the window stored by SetMouseSettingsListener. ReadMouseSettings starts from the
 * defaults and overwrites each field the backend can read.
 */
#include "core/store/mousesys.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/log.h"
#include "platform/msghub.h"

namespace {

// A write the desktop refused goes to the log, where the user's report finds it.
void Trace(const char* fmt, int err) { g_pfnLog(fmt, err); }

// Bits the last ApplyMouseSettings could not set; atomic, so another thread can read them through
// MouseSettingsNotApplied while an apply stores them.
std::atomic<unsigned> g_notApplied{0};
// Window that ApplyMouseSettings posts to; null means no post.
std::atomic<HWND> g_listener{nullptr};

// Needs lo <= hi; Clamp(150, -1, 100) gives 100 and Clamp(-5, -1, 100) gives -1, the
// page-per-notch value.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void SetDefaultMouseSettings(MOUSE_SYS_SETTINGS* rec) {
  if (!rec) return;
  rec->nWheelLines = MS_SYS_DEF_WHEEL_LINES;
  rec->nDbClickTime = MS_SYS_DEF_DBCLICK;
  rec->nSpeed = MS_SYS_DEF_SPEED;
  rec->nEnhancePrecision = MS_SYS_DEF_PRECISION;
  rec->nTrails = MS_SYS_DEF_TRAILS;
}

MOUSE_SYS_SETTINGS ClampMouseSettings(const MOUSE_SYS_SETTINGS& rec) {
  MOUSE_SYS_SETTINGS r = rec;
  r.nWheelLines = Clamp(r.nWheelLines, MS_SYS_WHEEL_PAGE, MS_SYS_WHEEL_MAX);
  r.nDbClickTime = Clamp(r.nDbClickTime, MS_SYS_DBCLICK_MIN, MS_SYS_DBCLICK_MAX);
  r.nSpeed = Clamp(r.nSpeed, MS_SYS_SPEED_MIN, MS_SYS_SPEED_MAX);
  // Any non-zero value becomes 1, so 7 is stored as 1.
  r.nEnhancePrecision = r.nEnhancePrecision ? 1 : 0;
  r.nTrails = Clamp(r.nTrails, 0, MS_SYS_TRAILS_MAX);
  return r;
}

// Compare, then set: the desktop is written only when its value differs or
// cannot be read.
bool SetDbClickTime(int32_t ms) {
  ms = Clamp(ms, MS_SYS_DBCLICK_MIN, MS_SYS_DBCLICK_MAX);
  IMouseSettingsBackend* b = MouseSettingsBackend();
  if (!(b->Supported() & MSF_DBCLICK)) return false;
  int32_t cur = 0;
  // A failed read leaves cur unused and falls through to the write.
  if (b->GetDoubleClickTime(cur) && cur == ms) return true;
  if (!b->SetDoubleClickTime(ms)) {
    Trace("SetDbClickTime: Error=%d", errno);
    return false;
  }
  return true;
}

bool SetMouseScrollLine(int32_t lines) {
  lines = Clamp(lines, MS_SYS_WHEEL_PAGE, MS_SYS_WHEEL_MAX);
  IMouseSettingsBackend* b = MouseSettingsBackend();
  if (!(b->Supported() & MSF_WHEEL)) return false;
  int32_t cur = 0;
  if (b->GetWheelLines(cur) && cur == lines) return true;
  if (!b->SetWheelLines(lines)) {
    Trace("SetMouseScrollLine: Error=%d", errno);
    return false;
  }
  return true;
}

unsigned SetMouseSensitivity(const MOUSE_SYS_SETTINGS* in) {
  if (!in) return 0;
  const MOUSE_SYS_SETTINGS clamped = ClampMouseSettings(*in);
  const MOUSE_SYS_SETTINGS* rec = &clamped;
  IMouseSettingsBackend* b = MouseSettingsBackend();
  const unsigned supported = b->Supported();
  unsigned ok = 0;
  const MouseAccel want = rec->nEnhancePrecision ? MS_ACCEL_ON : MS_ACCEL_OFF;
  MouseAccel cur{};
  if (supported & MSF_PRECISION) {
    if ((b->GetAccel(cur) && cur == want) || b->SetAccel(want))
      ok |= MSF_PRECISION;
    else
      Trace("SetMouseSensitivity: SPI_SETMOUSE Error=%d", errno);
  }
  // Starts at 10, but the comparison uses it only after GetSpeed succeeds and overwrites it.
  int32_t speed = 10;
  if (supported & MSF_SPEED) {
    // Short-circuit: a matching read sets the bit without calling SetSpeed.
    if ((b->GetSpeed(speed) && speed == rec->nSpeed) || b->SetSpeed(rec->nSpeed))
      ok |= MSF_SPEED;
    else
      Trace("SetMouseSensitivity: SPI_SETMOUSESPEED Error=%d", errno);
  }
  return ok;
}

bool SetMouseTrails(int32_t trails) {
  trails = Clamp(trails, 0, MS_SYS_TRAILS_MAX);
  IMouseSettingsBackend* b = MouseSettingsBackend();
  if (!(b->Supported() & MSF_TRAILS)) return false;
  int32_t cur = 0;
  if (b->GetTrails(cur) && cur == trails) return true;
  if (!b->SetTrails(trails)) {
    Trace("SetMouseTrails: Error=%d", errno);
    return false;
  }
  return true;
}

unsigned ApplyMouseSettings(const MOUSE_SYS_SETTINGS* rec) {
  if (!rec) return 0;
  const MOUSE_SYS_SETTINGS r = ClampMouseSettings(*rec);
  unsigned ok = 0;
  if (SetDbClickTime(r.nDbClickTime)) ok |= MSF_DBCLICK;
  if (SetMouseScrollLine(r.nWheelLines)) ok |= MSF_WHEEL;
  ok |= SetMouseSensitivity(&r);
  if (SetMouseTrails(r.nTrails)) ok |= MSF_TRAILS;
  const unsigned supported = MouseSettingsBackend()->Supported();
  // With Supported() = DBCLICK|WHEEL|SPEED and ok = DBCLICK|SPEED, failed becomes WHEEL.
  ok &= supported;
  const unsigned failed = supported & ~ok;
  // Stored before the post, so a listener calling MouseSettingsNotApplied sees the bits it was
  // posted.
  g_notApplied = failed;
  if (HWND wnd = g_listener.load()) PostMessage(wnd, WM_MS_SETTINGS_APPLIED, WPARAM(failed), 0);
  return ok;
}

unsigned MouseSettingsNotApplied() { return g_notApplied.load(); }

void SetMouseSettingsListener(HWND wnd) { g_listener = wnd; }

unsigned ReadMouseSettings(MOUSE_SYS_SETTINGS* rec) {
  if (!rec) return 0;
  // Defaults go in first, so a field whose read fails keeps its default.
  SetDefaultMouseSettings(rec);
  IMouseSettingsBackend* b = MouseSettingsBackend();
  unsigned got = 0;
  int32_t v;
  // Supported() is not consulted here, and read values are not clamped: each bit only means that
  // its read succeeded.
  if (b->GetWheelLines(v)) { rec->nWheelLines = v; got |= MSF_WHEEL; }
  if (b->GetDoubleClickTime(v)) { rec->nDbClickTime = v; got |= MSF_DBCLICK; }
  if (b->GetSpeed(v)) { rec->nSpeed = v; got |= MSF_SPEED; }
  MouseAccel a{};
  // Only the third element of the accel value decides the flag.
  if (b->GetAccel(a)) { rec->nEnhancePrecision = a.v[2] != 0 ? 1 : 0; got |= MSF_PRECISION; }
  if (b->GetTrails(v)) { rec->nTrails = v; got |= MSF_TRAILS; }
  return got;
}

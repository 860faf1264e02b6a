#include "core/device/applyctx.h"

#include "core/app/gvar.h"
#include "core/app/public.h"
#include "core/config/sensor.h"
#include "core/device/dev.h"
#include "core/device/macroset.h"
#include "core/device/mouse/dev7163.h"
#include "core/device/profilelock.h"

ST_MACRO* APPLY_CONTEXT::FindMacro(DWORD id) const { return macros ? macros->FindMacro(id) : nullptr; }
ST_MACRO* APPLY_CONTEXT::FindBullet(DWORD id) const { return macros ? macros->FindBullet(id) : nullptr; }

APPLY_CONTEXT CurrentApplyContext(HWND wnd, UINT msg, DWORD flags) {
  APPLY_CONTEXT ctx;
  ctx.wnd = wnd;
  ctx.msg = msg;
  ctx.reset = (flags & APPLY_RESET) != 0;
  ctx.flags = flags & ~APPLY_RESET;
  ctx.msFw = gVar.Opt.MsFw;
  ctx.kbFw = gVar.Opt.KbFw;
  ctx.padFw = gVar.Opt.PadFw;
  ctx.sensor = get_cur_sensor();
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  ctx.defaultLevel = cfg ? static_cast<int>(cfg->DEFLEVEL) : -1;
  ctx.modeCount = GetModeCount();
  for (int i = 0; i < 3; ++i) ctx.dpiLevel[i] = g_nCurDpiLevel[i].load();
  return ctx;
}

APPLY_CONTEXT CurrentApplyContext(CMacroSet& copies, HWND wnd, UINT msg, DWORD flags) {
  {
    CProfileLock lock;
    copies.CopyStores();
  }
  APPLY_CONTEXT ctx = CurrentApplyContext(wnd, msg, flags);
  ctx.macros = &copies;
  return ctx;
}

APPLY_CONTEXT ApplyContextFor(const CHidDev& dev, CMacroSet& copies, HWND wnd, UINT msg, DWORD flags) {
  if ((flags & ~APPLY_RESET & dev.MacroBits()) != 0) return CurrentApplyContext(copies, wnd, msg, flags);
  return CurrentApplyContext(wnd, msg, flags);
}

APPLY_CONTEXT CurrentApplyContext(CMacroSet& played, const KeyInfo& key) {
  {
    CProfileLock lock;
    played.CopyFor(key);
  }
  APPLY_CONTEXT ctx = CurrentApplyContext();
  ctx.macros = &played;
  return ctx;
}

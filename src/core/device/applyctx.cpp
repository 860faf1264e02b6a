/*
 * Implements the context accessors, which fall back to static empty blocks and an empty key table
 * when a pointer is null, and builds contexts from the program's current state. The plain
 * CurrentApplyContext copies globals and points at the program's own blocks and default tables.
 * The overloads taking a CMacroSet first fill it under CProfileLock, then build that same context
 * and point its macros at the set; ApplyContextFor chooses between them by the device's MacroBits.
 */
#include "core/device/applyctx.h"

#include <algorithm>

#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/dev.h"
#include "core/device/macroset.h"
#include "core/device/mouse/dev7163.h"
#include "core/keys/defkeys.h"
#include "core/store/profilelock.h"

namespace {

// What a context without configuration reads: empty blocks, key tables of
// empty records that sit at no matrix index.
const ST_MS_VAR kNoMs{};
const ST_KB_VAR kNoKb{};
const ST_PAD_VAR kNoPad{};

struct EmptyKeys {
  KeyInfo keys[KB_KEY_SLOTS];
  EmptyKeys() {
    // Every record is empty with matrix index -1, so a fallback key sits at no matrix position.
    for (KeyInfo& k : keys) {
      k = KeyInfo{};
      k.dwMatrixInx = -1;
    }
  }
};
// One shared table stands in for the keyboard, gesture and mouse tables, so it must be at least as
// long as each.
static_assert(KB_KEY_SLOTS >= GEST_KEY_COUNT && KB_KEY_SLOTS >= MS_KEY_COUNT);

const KeyInfo* NoKeys() {
  // Built once, on first use.
  static const EmptyKeys empty;
  return empty.keys;
}

}  // namespace

const ST_MS_VAR& APPLY_CONTEXT::Ms() const { return ms ? *ms : kNoMs; }
const ST_KB_VAR& APPLY_CONTEXT::Kb() const { return kb ? *kb : kNoKb; }
const ST_PAD_VAR& APPLY_CONTEXT::Pad() const { return pad ? *pad : kNoPad; }
const KeyInfo* APPLY_CONTEXT::DefKeys() const { return defKeys ? defKeys : NoKeys(); }
const KeyInfo& APPLY_CONTEXT::DefKey(int slot) const {
  // A slot out of range reads the first empty record instead of indexing past the table.
  return slot >= 0 && slot < KB_KEY_SLOTS ? DefKeys()[slot] : NoKeys()[0];
}
const KeyInfo* APPLY_CONTEXT::DefGestKeys() const { return defGestKeys ? defGestKeys : NoKeys(); }
int APPLY_CONTEXT::MsKeyCount() const {
  if (sensor == 0) return 0;  // 0 marks an empty slot
  // Searches the context's own [MS] block rather than gVar, so a test's block decides the count.
  for (const ST_SENSOR_CFG& c : Ms().SensorCfg)
    if (c.Sensor == sensor) return MsKeyCountOf(&c);
  return 0;
}
const KeyInfo& APPLY_CONTEXT::DefMsKey(int mode, int key) const {
  if (!defMsKeys || mode < 0 || mode >= MS_MODE_COUNT || key < 0 || key >= MS_KEY_COUNT) return NoKeys()[0];
  // Mode-major flat table: mode 1, key 2 is record MS_KEY_COUNT + 2.
  return defMsKeys[mode * MS_KEY_COUNT + key];
}

ST_MACRO* APPLY_CONTEXT::FindMacro(DWORD id) const { return macros ? macros->FindMacro(id) : nullptr; }
ST_MACRO* APPLY_CONTEXT::FindBullet(DWORD id) const { return macros ? macros->FindBullet(id) : nullptr; }

APPLY_CONTEXT CurrentApplyContext(HWND wnd, UINT msg, DWORD flags) {
  APPLY_CONTEXT ctx;
  ctx.wnd = wnd;
  ctx.msg = msg;
  // E.g. flags 0x4003 gives reset true and flags 0x0003.
  ctx.reset = (flags & APPLY_RESET) != 0;
  ctx.flags = flags & ~APPLY_RESET;
  ctx.msFw = gVar.Opt.MsFw;
  ctx.kbFw = gVar.Opt.KbFw;
  ctx.padFw = gVar.Opt.PadFw;
  ctx.sensor = get_cur_sensor();
  // Loaded once; without a configuration the default level is -1.
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  ctx.defaultLevel = cfg ? static_cast<int>(cfg->DEFLEVEL) : -1;
  ctx.modeCount = GetModeCount();
  // Each mode's level is a separate atomic load.
  for (int i = 0; i < 3; ++i) ctx.dpiLevel[i] = g_nCurDpiLevel[i].load();
  ctx.ms = &gVar.Ms;
  ctx.kb = &gVar.Kb;
  ctx.pad = &gVar.Pad;
  ctx.defKeys = g_defKEY;
  ctx.defGestKeys = g_defGestKEY;
  ctx.defMsKeys = &g_defMsKEY[0][0];
  ctx.macroMaxBytes = g_nMacroMaxBytes;
  ctx.goWithNoDev = gVar.Opt.GoWithNoDev != 0;
  ctx.debugLevel = g_nDebugLevel;
  return ctx;
}

APPLY_CONTEXT CurrentApplyContext(CMacroSet& copies, HWND wnd, UINT msg, DWORD flags) {
  {
    // The lock is held only for the copy, not while the rest of the context is built.
    CProfileLock lock;
    copies.CopyStores();
  }
  APPLY_CONTEXT ctx = CurrentApplyContext(wnd, msg, flags);
  ctx.macros = &copies;
  return ctx;
}

APPLY_CONTEXT ApplyContextFor(const CHidDev& dev, CMacroSet& copies, HWND wnd, UINT msg, DWORD flags) {
  // APPLY_RESET is masked out first so it never counts as a macro bit; only a request sharing a
  // bit with MacroBits pays for the copy.
  if ((flags & ~APPLY_RESET & dev.MacroBits()) != 0) return CurrentApplyContext(copies, wnd, msg, flags);
  return CurrentApplyContext(wnd, msg, flags);
}

APPLY_CONTEXT CurrentApplyContext(CMacroSet& played, const KeyInfo& key) {
  {
    CProfileLock lock;
    played.CopyFor(key);
  }
  // Built with default arguments: no window, message or flags.
  APPLY_CONTEXT ctx = CurrentApplyContext();
  ctx.macros = &played;
  return ctx;
}

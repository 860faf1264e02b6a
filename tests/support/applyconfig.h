// The configuration a test hands the device code through an apply context:
// its own copies of the configuration blocks, the default key tables and the
// limits the context points at. Load takes them as the program holds them
// (after the fixture's set-up), the test changes the copies in place, and
// Context gives the program's current context pointing at the copies, so the
// device code reads what the test says and no global is set.
//
// The copies are large (the mouse block holds every sensor's key tables):
// keep one as a fixture member or on the heap, not on a test's stack.
#pragma once
#include <cstring>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/applyctx.h"
#include "core/keys/defkeys.h"

namespace testsupport {

struct TestApplyConfig {
  ST_MS_VAR ms{};
  ST_KB_VAR kb{};
  ST_PAD_VAR pad{};
  KeyInfo defKeys[KB_KEY_SLOTS]{};
  KeyInfo defGestKeys[GEST_KEY_COUNT]{};
  KeyInfo defMsKeys[MS_MODE_COUNT][MS_KEY_COUNT]{};
  int macroMaxBytes = 0;
  bool goWithNoDev = false;
  int debugLevel = 0;

  // Copies the program's configuration as it stands.
  void Load() {
    ms = gVar.Ms;
    kb = gVar.Kb;
    pad = gVar.Pad;
    std::memcpy(defKeys, g_defKEY, sizeof defKeys);
    std::memcpy(defGestKeys, g_defGestKEY, sizeof defGestKeys);
    std::memcpy(defMsKeys, g_defMsKEY, sizeof defMsKeys);
    macroMaxBytes = g_nMacroMaxBytes;
    goWithNoDev = gVar.Opt.GoWithNoDev != 0;
    debugLevel = g_nDebugLevel;
  }

  // `ctx` reading these copies.
  APPLY_CONTEXT& Use(APPLY_CONTEXT& ctx) const {
    ctx.ms = &ms;
    ctx.kb = &kb;
    ctx.pad = &pad;
    ctx.defKeys = defKeys;
    ctx.defGestKeys = defGestKeys;
    ctx.defMsKeys = &defMsKeys[0][0];
    ctx.macroMaxBytes = macroMaxBytes;
    ctx.goWithNoDev = goWithNoDev;
    ctx.debugLevel = debugLevel;
    return ctx;
  }

  // The program's current context (firmware codes, sensor, DPI levels) with
  // these copies as its configuration.
  APPLY_CONTEXT Context() const {
    APPLY_CONTEXT ctx = CurrentApplyContext();
    Use(ctx);
    return ctx;
  }
};

}  // namespace testsupport

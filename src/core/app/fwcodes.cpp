/*
 * Decodes the [OPT] MsFw bit fields from gVar on every call, with nothing cached: MsFw 0x213 has
 * gun firmware 1, family 2 and type 3.
 */
#include "core/app/fwcodes.h"

#include "core/app/gvar.h"
#include "core/config/sensor.h"

namespace {
DWORD MsFw() { return static_cast<DWORD>(gVar.Opt.MsFw); }
}  // namespace

BOOL MsFwHasGun() { return (MsFw() & 0xF0) != 0; }
BOOL MsFwIsSingleByte() { return MsFw() < 256; }
BOOL MsFwFamilyIs2() { return (MsFw() >> 8) == 2; }
BOOL MsFwFamilyIs1or2() { return (MsFw() >> 8) == 1 || MsFwFamilyIs2(); }
BOOL MsFwFamilyIs3() { return (MsFw() >> 8) == 3; }
BOOL MsFwTypeIs1() { return (MsFw() & 0xF) == 1; }
BOOL MsFwTypeIs2() { return (MsFw() & 0xF) == 2; }
BOOL MsFwTypeIs3() { return (MsFw() & 0xF) == 3; }

int GetModeCount() {
  // Gun firmware or PopByte1 3 gives two modes. Otherwise the current sensor's MDNUM is used, or 3
  // when no sensor is loaded.
  if (MsFwHasGun() || gVar.Ms.PopByte1 == 3) return 2;
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  return cfg ? static_cast<int>(cfg->MDNUM) : 3;
}

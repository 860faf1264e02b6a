#include "core/store/profile.h"

#include <cstring>

#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/dpirules.h"
#include "core/config/sensor.h"
#include "core/keys/defkeys.h"
#include "core/lighting/kbledrules.h"
#include "core/lighting/msledrules.h"
#include "core/lighting/padledrules.h"

namespace {

// Entries 0 to 4 of the lighting table for the mouse families 1 and 2: first
// level, second level and the word at 56 (their first colour is 0xFF).
struct LedPreset {
  DWORD level1, level2, packed;
};
constexpr LedPreset kLedPresets[5] = {
    {0, 3, 1}, {1, 3, 1}, {1, 3, 0x030403}, {2, 3, 0x030403}, {0, 3, 0},
};

// The three bytes of a DpiSW value as the entry's packed word.
DWORD PackedFrom(const BYTE (&b)[3]) { return DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16); }

// [MS] LedParam or LedParam2 over one mode's lighting.
void ApplyLedParam(MS_LED_BLOCK& led, const int (&v)[20], const BYTE (&dpiSw)[3], bool withExtra) {
  if (v[0] + v[1] + v[2] + v[3] == 0) return;
  if (v[0] < 0 || v[0] >= MS_LED_EFFECTS) {
    g_pfnLog("LedParam effect %d out of range", v[0]);
    return;
  }
  led.dwEffect = DWORD(v[0]);
  MS_LED_ENTRY& e = led.Entry[v[0]];
  e.nLevel1 = DWORD(v[1]);
  e.nLevel2 = DWORD(v[2]);
  e.nStyle = DWORD(v[3]);
  e.nOption = DWORD(v[4]);
  e.dwColorMask = DWORD(v[5]);
  if (withExtra) e.dwExtra = DWORD(v[6]);
  if (dpiSw[1] != 0) e.dwPacked = PackedFrom(dpiSw);
}

}  // namespace

KeyInfo* GetKeyTable(PROFILE* profile, int mode, int keySet) {
  if (!profile || mode < -1 || mode >= MS_MODE_COUNT || keySet < -1 || keySet >= MS_KEYSET_COUNT) return nullptr;
  if (mode == -1) mode = GetMouseMode(profile);
  MS_MODE_BLOCK& m = profile->Ms.Mode[mode];
  if (keySet == -1) keySet = m.nKeySet < DWORD(MS_KEYSET_COUNT) ? int(m.nKeySet) : 0;
  return m.Keys[keySet];
}

int GetMouseMode(const PROFILE* profile) {
  return profile && profile->Ms.nMode < DWORD(MS_MODE_COUNT) ? int(profile->Ms.nMode) : 0;
}

void SetProfileSensor(PROFILE* profile, DWORD sensor) {
  if (!profile) return;
  const ST_SENSOR_CFG* cfg = FindSensorCfg(sensor);
  if (!cfg) return;
  // The levels the mouse receives and the panel offers; the rest stay off.
  const int levels = DpiLevelCount(cfg);
  for (MS_MODE_BLOCK& m : profile->Ms.Mode) {
    m.bXYSeparate = 0;
    for (ST_DPI_LEVEL& l : m.Dpi) l.bOff = 1;
    for (int j = 0; j < levels; ++j) {
      m.Dpi[j].dwX = m.Dpi[j].dwY = cfg->DPI[j];
      m.Dpi[j].clr = cfg->DC[j];
      m.Dpi[j].bOff = 0;
    }
  }
  profile->Ms.nSensor = sensor;
}

void InitMsProfile(PROFILE* profile) {
  if (!profile) return;
  MS_PROFILE_BLOCK& ms = profile->Ms;
  const DWORD savedMode = ms.nMode;
  std::memset(&ms, 0, sizeof ms);
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    for (int s = 0; s < MS_KEYSET_COUNT; ++s) std::memcpy(ms.Mode[m].Keys[s], g_defMsKEY[m], sizeof g_defMsKEY[m]);
  if (gVar.Ms.ShowOnlyModeString) ms.nMode = savedMode < DWORD(MS_MODE_COUNT) ? savedMode : 0;

  SetProfileSensor(profile, get_cur_sensor());

  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    MS_MODE_BLOCK& mb = ms.Mode[m];
    mb.dwRate = DefaultRateOf(pSensorCfg, m);
    mb.dwGun = 0;
    SetDefaultMouseSettings(&mb.SysSet);
    if (gVar.Ms.MsMoveSpeed) mb.SysSet.nSpeed = gVar.Ms.MsMoveSpeed;
    for (int i = 0; i < MS_LED_EFFECTS; ++i) {
      MS_LED_ENTRY& e = mb.Led.Entry[i];
      e.nLevel1 = 2;
      e.nLevel2 = 4;
      e.nOption = 0;
      e.dwColorMask = 0xFF;
      std::memcpy(e.clr, gVar.Ms.LedOpt[i].defColors, sizeof e.clr);
    }
    if (MsFwFamilyIs1or2()) {
      for (int i = 0; i < 5; ++i) {
        MS_LED_ENTRY& e = mb.Led.Entry[i];
        e.nLevel1 = kLedPresets[i].level1;
        e.nLevel2 = kLedPresets[i].level2;
        e.dwPacked = kLedPresets[i].packed;
        e.clr[0] = 0xFF;
      }
    }
  }
  ApplyLedParam(ms.Mode[0].Led, gVar.Ms.LedParam, gVar.Ms.DpiSW, false);
  ApplyLedParam(ms.Mode[1].Led, gVar.Ms.LedParam2, gVar.Ms.DpiSW2, true);
  ms.Mode[2].Led = ms.Mode[0].Led;
  // Defaults the configuration gives that this mouse cannot take (a level
  // that is no step of its sensor, a rate it does not offer) become what it
  // can, as a profile read from a file does.
  MsValuesAsMouseCan(profile, MouseCanNow());
}

void ResetMsProfile(PROFILE* profile) {
  InitMsProfile(profile);
  MsLightingAsShown(profile);
}

void MsLightingAsShown(PROFILE* profile) {
  if (!profile || gVar.Opt.MsFw == 0) return;
  const MS_LED_LOOK look = MsLedLookOf(gVar.Opt.MsFw, gVar.Ms);
  for (MS_MODE_BLOCK& m : profile->Ms.Mode) MsLedAsShown(&m.Led, look);
}

void RepairProfile(PROFILE* profile) {
  if (!profile) return;
  profile->szSound[PROFILE_SOUND_CHARS - 1] = 0;
  profile->szName[PROFILE_NAME_CHARS - 1] = 0;
  if (profile->Ms.nMode >= DWORD(MS_MODE_COUNT)) profile->Ms.nMode = 0;
  for (MS_MODE_BLOCK& m : profile->Ms.Mode) {
    if (m.nKeySet >= DWORD(MS_KEYSET_COUNT)) m.nKeySet = 0;
    // Standard layout: the effect number; two-light layout: bytes 0 and 2.
    const DWORD e = m.Led.dwEffect;
    const bool ok = (e & 0xFF) < DWORD(MS_LED_EFFECTS) && ((e >> 16) & 0xFF) < DWORD(MS_LED_EFFECTS) &&
                    (e & 0xFF00FF00) == 0;
    if (!ok) m.Led.dwEffect = 0;
  }
  KbLedBlock& kb = profile->Kb.Led;
  if (kb.nSelected > gVar.Kb.EffectNum) kb.nSelected = 0;
  if (kb.nCurGameGroup >= KB_COLOR_GROUPS) kb.nCurGameGroup = 0;
  if (profile->Pad.Led.nSelected >= DWORD(PAD_LED_EFFECTS)) profile->Pad.Led.nSelected = 0;
  MsLightingAsShown(profile);
  KbLightingAsShown(profile);
  PadLightingAsShown(profile);
}

void KbLightingAsShown(PROFILE* profile) {
  if (profile && gVar.Opt.KbFw == KB_FW_475) KbLedAsShown(&profile->Kb.Led, gVar.Kb);
}

void PadLightingAsShown(PROFILE* profile) {
  if (profile && gVar.Opt.PadFw == PAD_FW_STD) PadLedAsShown(&profile->Pad.Led);
}

/*
 * Holds the default key tables and macro limits other code reads, filled at start-up by
 * LoadDefaultKeys. The mouse table comes from the keycfg image when its magic matches, else from
 * the sensor section, with rows and matrix indexes always from the sensor. Macro limits depend on
 * which firmware options are set.
 */
#include "core/keys/defkeys.h"

#include <cstring>

#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/kbcfg.h"
#include "core/config/sensor.h"
#include "core/keys/keycfg.h"
#include "platform/msgbox.h"

KeyInfo g_defKEY[KB_KEY_SLOTS];
KeyInfo g_defMsKEY[MS_MODE_COUNT][MS_KEY_COUNT];
KeyInfo g_defGestKEY[GEST_KEY_COUNT];

int g_nMacroMinDelay = 0;
int g_nMacroMaxBytes = 0;
int g_nMaxKbMacros = 0;
int g_nMacroMaxLoop = 0;
int g_nMacroMaxDelay = 0;
int g_nMacroMaxEvents = 0;

// The keycfg image's key block is copied into this table by memcpy with this size, so a change to
// KeyInfo or the counts must keep the two equal.
static_assert(sizeof(g_defMsKEY) == 5544);

void BuildDefMsKeyTable() {
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  if (!cfg) {
    // No sensor section matches the configured sensor: no default mouse keys.
    g_pfnLog("BuildDefMsKeyTable: no configuration for sensor 0x%x", get_cur_sensor());
    std::memset(g_defMsKEY, 0, sizeof g_defMsKEY);
    return;
  }
  RECT rows[MS_KEY_COUNT];
  for (int r = 0; r < MS_KEY_COUNT; ++r) {
    // Each row is 25 tall and rows step KEYH + 25; with KEYY 100 and KEYH 5, row 0 spans 100 to
    // 125 and row 1 starts at 130.
    const int32_t top = static_cast<int32_t>(cfg->KEYY + r * (cfg->KEYH + 25));
    rows[r] = {45, top, 224, top + 25};
  }
  g_pfnLog("Key for g_defMsKEY(0x%x):", cfg->Sensor);
  if (g_KeyCfg.dwMagic == KEYCFG_MAGIC)
    std::memcpy(g_defMsKEY, g_KeyCfg.Keys, sizeof g_defMsKEY);
  else
    std::memcpy(g_defMsKEY, cfg->Keys, sizeof g_defMsKEY);
  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    for (int r = 0; r < MS_KEY_COUNT; ++r) {
      KeyInfo& k = g_defMsKEY[m][r];
      k.rcRow = rows[r];
      k.dwMatrixInx = cfg->Keys[m][r].dwMatrixInx;  // always the sensor's own
      g_pfnLog("g_defKEY[%02d][%02d]=%x", m, r, k.dwFuncCode);
    }
  }
  // Only modes 0 and 1 are compared, and one box is shown for each key whose indexes differ.
  for (int r = 0; r < MS_KEY_COUNT; ++r)
    if (g_defMsKEY[0][r].dwMatrixInx != g_defMsKEY[1][r].dwMatrixInx)
      SysMessageBox(nullptr, "Matrix index repeat", "Warning", MB_OK | MB_ICONWARNING);
}

void SetMacroLimits() {
  const bool mouse = gVar.Opt.MsFw != 0;
  const bool keyboard = gVar.Opt.KbFw != 0;
  // These hold unless a branch overrides them: with only a keyboard, 128 bytes and loop 65535
  // stay; with neither device, events, delay and macro count stay 0.
  g_nMacroMinDelay = 1;
  g_nMacroMaxBytes = 128;
  g_nMacroMaxLoop = 65535;
  g_nMaxKbMacros = 0;
  g_nMacroMaxEvents = 0;
  g_nMacroMaxDelay = 0;
  if (mouse && keyboard) {
    g_nMaxKbMacros = 64;
    g_nMacroMaxEvents = 32;
    g_nMacroMaxDelay = 25627;
    g_nMacroMaxLoop = 255;
  } else if (mouse) {
    g_nMaxKbMacros = 20;
    g_nMacroMaxBytes = 506;
    g_nMacroMaxEvents = 168;
    g_nMacroMaxDelay = 4095;
    g_nMacroMaxLoop = 255;
  } else if (keyboard) {
    g_nMaxKbMacros = 64;
    g_nMacroMaxEvents = 60;
    g_nMacroMaxDelay = 65280;
  }
}

int LoadDefaultKeys() {
  if (gVar.Opt.MsFw != 0) {
    ReadKeyCfgFile();
    BuildDefMsKeyTable();
  }
  if (gVar.Opt.KbFw == KB_FW_475) {
    LoadFnKeys();
    if (gVar.Kb.ShowGest != 0) LoadGestKeys();
  }
  SetMacroLimits();
  return 1;
}

void ClearDefKeyTable() {
  std::memset(g_defKEY, 0, sizeof g_defKEY);
  for (KeyInfo& k : g_defKEY) k.dwMatrixInx = -1;
}

int VkToDefKeySlot(DWORD vk) {
  const int matrix = VkToMatrixIndex(vk);
  if (matrix < 0) return -1;
  for (int i = 0; i < KB_KEY_SLOTS; ++i)
    if (g_defKEY[i].dwFuncCode != 0 && g_defKEY[i].dwMatrixInx == matrix) return i;
  return -1;
}

int VkToMatrixIndex(DWORD vk) {
  if (vk == 0) return -1;
  int found = -1;
  for (const KeyInfo& k : g_defKEY) {
    if (k.dwFuncCode == 0) continue;
    // An entry without modifiers matches on its key code and returns at once; one with modifiers
    // matches when the code's bit is in its byte, and the scan goes on.
    if (k.byModifiers == 0) {
      if (k.byVk == vk) return k.dwMatrixInx;
      continue;
    }
    BYTE bit = 0;
    switch (vk) {
      case 16: case 160: bit = 0x02; break;
      case 17: case 162: bit = 0x01; break;
      case 18: case 164: bit = 0x04; break;
      case 91: bit = 0x08; break;
      case 92: bit = 0x80; break;
      case 161: bit = 0x20; break;
      case 163: bit = 0x10; break;
      case 165: bit = 0x40; break;
      default: break;
    }
    if (bit && (k.byModifiers & bit)) found = k.dwMatrixInx;  // the last match wins
  }
  return found;
}

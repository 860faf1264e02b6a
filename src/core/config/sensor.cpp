/*
 * Builds the built-in DPI table of each sensor, answers lookups between sensor identifiers, DPI
 * values, level positions and hardware codes, and loads the [SENSOR_n] sections of the settings
 * file into gVar.Ms.SensorCfg. BuildSensorDpiTables must run before LoadSensorConfigs, because
 * each section is checked against the built-in tables and its DPISET, DPIHW and DPILK keys
 * overwrite them in place. set_cur_sensor then stores the chosen sensor and points pSensorCfg at
 * its loaded slot, which the lookups for the current sensor and the apply context read.
 */
#include "core/config/sensor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "base/strutil.h"
#include "core/app/cfgread.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/dpirules.h"
#include "platform/msgbox.h"

// One entry per sensor, filled in the order of BuildSensorDpiTables' calls; an entry's nDpi, DpiHw
// and DpiLk line up by position.
ST_DPI stDPI[SENSOR_TABLE_COUNT];
// Points at a slot of gVar.Ms.SensorCfg set by set_cur_sensor, so reloading the sections changes
// what it shows without moving it.
AtomicPtr<ST_SENSOR_CFG> pSensorCfg;

namespace {

// Appends values to a table entry; `from`, `to`, `step` add a run.
struct DpiBuilder {
  ST_DPI& e;
  void Add(DWORD v) {
    // Values past SENSOR_MAX_DPI_STEPS (250) are dropped without notice, so a long run is cut at
    // 250 entries.
    if (e.nNum < SENSOR_MAX_DPI_STEPS) e.nDpi[e.nNum++] = v;
  }
  DpiBuilder& Run(DWORD from, DWORD to, DWORD step) {
    // Adds from, from + step and so on while not above to; Run(500, 4000, 250) adds 15 values.
    // step must be nonzero.
    for (DWORD v = from; v <= to; v += step) Add(v);
    return *this;
  }
  DpiBuilder& List(std::initializer_list<DWORD> values) {
    for (DWORD v : values) Add(v);
    return *this;
  }
};

struct DefaultSet {
  DWORD sensor;
  DWORD dpi[SENSOR_DPI_LEVELS];
};

// The level DPIs a sensor starts with when its section gives no usable DPI list; slots past the
// listed values are zero, e.g. the last four of 0x3050's ten.
constexpr DefaultSet kDefaultSets[] = {
    {0x3050, {750, 1000, 1500, 2000, 2500, 3000}},
    {0x5050, {750, 1000, 1500, 2000, 2500, 2750}},
    {0x9800, {1000, 1500, 2000, 3000, 5000, 8200}},
    {0x3212, {750, 1000, 1600, 2400, 3200, 7200}},
    {0x3320, {750, 1000, 1500, 2000, 2500, 3500}},
    {0x3330, {1000, 1500, 2000, 4000, 6000, 7200}},
    {0x3360, {1000, 1600, 2000, 4000, 6000, 8000}},
    {0x3610, {1000, 1600, 2000, 2400, 3000, 4000}},
    {0x3325, {1000, 1500, 2000, 3000, 4000, 5000, 6000, 8000}},
    {0x3327, {1000, 1500, 2000, 3000, 4000, 5000, 6000, 8000}},
    {0x3389, {1000, 1500, 2000, 3000, 4000, 5000, 6000, 8000}},
    {0x3606, {800, 1200, 2500, 3000, 4200, 5000, 6000}},
};

// The number the mouse reports for its sensor, by position (0 unused).
constexpr DWORD kFirmwareSensors[] = {0,      0x5050, 0x3050, 0x9800, 0x3320, 0x3330, 0x3360, 0x3610, 0x3212,
                                      0x3310, 0,      0x3325, 0x7350, 0,      0x3327, 0x3389, 0x3606};

}  // namespace

void BuildSensorDpiTables() {
  // Rebuilds every table from scratch: the memset clears counts and codes, then each next() call
  // fills the following entry, fourteen calls for the SENSOR_TABLE_COUNT entries.
  std::memset(stDPI, 0, sizeof stDPI);
  int i = 0;
  // Stores the identifier and returns a builder over that entry, then moves on; a call beyond the
  // fourteenth would index past stDPI.
  auto next = [&](DWORD sensor) {
    stDPI[i].nSensor = sensor;
    return DpiBuilder{stDPI[i++]};
  };
  next(0x3050).List({500, 750, 1000, 1250, 1500, 1750, 2000, 2500, 3000, 3500, 4000});
  next(0x5050).List({500, 750, 1000, 1250, 1375, 1500, 1750, 2000, 2500, 2750});
  // The run gives 15 values (500 to 4000 by 250) and the list 6 more, 21 in all.
  next(0x9800).Run(500, 4000, 250).List({4500, 5000, 6000, 7000, 8200, 16400});
  next(0x3310).Run(50, 5000, 50);
  next(0x3212).List({500, 750, 1000, 1200, 1600, 2000, 2400, 3000, 3200, 3500, 4000, 4500, 5000, 5500, 6000, 7200});
  next(0x3320).Run(500, 3500, 250).List({4000, 4500, 5000, 6000, 7000});
  next(0x3325).Run(200, 5000, 100).Run(5500, 10000, 500);
  next(0x3330).Run(500, 3500, 250).List({4000, 4500, 5000, 6000, 7200, 14400});
  next(0x3360).List({500, 800, 1000, 1200, 1600, 2000, 2500, 2800, 3000, 3200, 3500, 4000, 4500, 5000, 6000, 7000,
                     8000, 9000, 10000, 12000, 24000});
  next(0x3610).List({400, 800, 1000, 1200, 1600, 2000, 2400, 2800, 3000, 3200, 4000, 4800, 5600, 6400});
  next(0x7350).List({600, 800, 1000, 1200, 1600, 2000, 2400, 3200});
  next(0x3327).Run(200, 6200, 100).List({6500, 7000, 7500, 8000, 8500, 9000, 10000, 10500, 11000, 11500, 12000,
                                         12400});
  next(0x3606).List({400, 800, 1200, 1700, 2100, 2500, 3000, 3400, 4200, 5000, 6000, 6800});
  // The first run gives 160 values and the second 10, 170 in all, below the 250 cap.
  next(0x3389).Run(100, 16000, 100).Run(17000, 26000, 1000);

  for (ST_DPI& e : stDPI) {
    // Codes are the 1-based position; the 0x3606 counts from 0.
    const DWORD base = e.nSensor == 0x3606 ? 0 : 1;
    // Both code tables start equal; ReadDpiSteps may replace them later. E.g. 0x3050's third value
    // 1000 gets code 3, while 0x3606's third value 1200 gets code 2.
    for (DWORD k = 0; k < e.nNum; ++k) e.DpiHw[k] = e.DpiLk[k] = static_cast<BYTE>(k + base);
  }
}

ST_DPI* FindSensorDpiTable(DWORD sensor) {
  // Sensor 0 never matches, so an unset identifier finds no table.
  if (sensor == 0) return nullptr;
  for (ST_DPI& e : stDPI)
    if (e.nSensor == sensor) return &e;
  return nullptr;
}

BOOL GetSensorDpiList(DWORD sensor, const DWORD** list, DWORD* count) {
  if (!list) return FALSE;
  const ST_DPI* e = FindSensorDpiTable(sensor);
  if (!e) return FALSE;
  *list = e->nDpi;
  if (count) *count = e->nNum;
  return TRUE;
}

DWORD GetSensorDpiCount(DWORD sensor) {
  const ST_DPI* e = FindSensorDpiTable(sensor);
  return e ? e->nNum : 0;
}

BYTE DpiToHwCode(DWORD sensor, DWORD dpi) {
  const ST_DPI* e = FindSensorDpiTable(sensor);
  if (!e) return 0;
  // Only an exact value matches; a DPI not in the list gives 0.
  for (DWORD k = 0; k < e->nNum; ++k)
    if (e->nDpi[k] == dpi) return e->DpiHw[k];
  return 0;
}

DWORD DpiToLevelIndex(DWORD sensor, DWORD dpi) {
  const ST_DPI* e = FindSensorDpiTable(sensor);
  if (!e) return 0;
  for (DWORD k = 0; k < e->nNum; ++k)
    if (e->nDpi[k] == dpi) return k + 1;
  return 0;
}

DWORD LevelIndexToDpi(DWORD sensor, DWORD index) {
  const ST_DPI* e = FindSensorDpiTable(sensor);
  // Takes a 0-based position, unlike DpiToLevelIndex: LevelIndexToDpi(0x3050, 2) is 1000. An index
  // at or past nNum, or an unknown sensor, gives 0.
  return e && index < e->nNum ? e->nDpi[index] : 0;
}

const DWORD* GetSensorDefaultDpiSet(DWORD sensor) {
  // Returns the first matching row's SENSOR_DPI_LEVELS values; a sensor without a row, such as
  // 0x3310, gets null.
  for (const DefaultSet& d : kDefaultSets)
    if (d.sensor == sensor) return d.dpi;
  return nullptr;
}

DWORD GetSenosr(int firmwareNumber) {
  DWORD sensor = 0;
  // The reported number indexes kFirmwareSensors: 3 gives 0x9800, while 0, 10, 13, negatives and
  // numbers past 16 give 0. Every call is logged with both values.
  if (firmwareNumber >= 0 && firmwareNumber < static_cast<int>(std::size(kFirmwareSensors)))
    sensor = kFirmwareSensors[firmwareNumber];
  g_pfnLog("GetSenosr: nSensor=0x%x, nValue=%d", sensor, firmwareNumber);
  return sensor;
}

BOOL GetCurSensorDpiList(const DWORD** list, DWORD* count) {
  // Loaded once so the null check and the lookup see the same configuration.
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  return cfg ? GetSensorDpiList(cfg->Sensor, list, count) : FALSE;
}

ST_SENSOR_CFG* FindSensorCfg(DWORD sensor) {
  if (sensor == 0) return nullptr;  // 0 marks an empty slot
  // Searches the loaded [SENSOR_n] slots, not the built-in tables; the first slot with the
  // identifier wins.
  for (ST_SENSOR_CFG& c : gVar.Ms.SensorCfg)
    if (c.Sensor == sensor) return &c;
  return nullptr;
}

int MsKeyCountOf(const ST_SENSOR_CFG* cfg) {
  // KM holds the key count; a larger value is clamped to MS_KEY_COUNT and a null configuration has
  // no keys.
  return cfg ? static_cast<int>(std::min<DWORD>(cfg->KM, MS_KEY_COUNT)) : 0;
}

// Clamps again, so a count not taken from MsKeyCountOf still admits no key at or past
// MS_KEY_COUNT.
bool MsHasKey(int keyCount, int key) { return key >= 0 && key < std::min(keyCount, MS_KEY_COUNT); }

void set_cur_sensor(DWORD sensor) {
  // atomic_ref lets other threads read the plain gVar field through get_cur_sensor while it is
  // written. The identifier is stored before the lookup and stays stored even when no slot
  // matches; then pSensorCfg becomes null and an error box is shown.
  std::atomic_ref<DWORD>(gVar.Ms.nCurSensor).store(sensor);
  ST_SENSOR_CFG* cfg = FindSensorCfg(sensor);
  pSensorCfg = cfg;
  if (!cfg) SysMessageBox(nullptr, StrFormat("set_cur_sensor:  pSensorCfg=null for 0x%04x", sensor), "Error");
}

DWORD get_cur_sensor() { return std::atomic_ref<DWORD>(gVar.Ms.nCurSensor).load(); }

namespace {

void ShowError(const std::string& text) { SysMessageBox(nullptr, text, "Error", MB_OK | MB_ICONERROR); }
void ShowWarning(const std::string& text) { SysMessageBox(nullptr, text, "Warning", MB_OK | MB_ICONWARNING); }

// DPISET, DPIHW and DPILK replace the sensor's built-in steps and codes.
void ReadDpiSteps(const std::string& f, const char* section, DWORD sensor) {
  ST_DPI* e = FindSensorDpiTable(sensor);
  if (!e) return;
  // When given, DPISET replaces the whole list: values are cleared first, then up to 250 decimal
  // numbers are parsed and their count becomes nNum.
  const std::u16string set = ReadIniString(section, "DPISET", f, 1040);
  if (!set.empty()) {
    std::memset(e->nDpi, 0, sizeof e->nDpi);
    e->nNum = static_cast<DWORD>(ParseIntList(set, u",", e->nDpi, SENSOR_MAX_DPI_STEPS, 10));
  }
  // With the key given, its codes are parsed and a count other than nNum only warns. Without the
  // key but with DPISET, codes are rebuilt: DpiHw as 1-based positions up to nNum and zero beyond,
  // DpiLk as a copy of DpiHw. With neither, the built-in codes stay.
  auto readCodes = [&](const char* key, BYTE* codes, const char* mismatch, const BYTE* fallback) {
    const std::u16string text = ReadIniString(section, key, f, 520);
    if (!text.empty()) {
      std::memset(codes, 0, SENSOR_MAX_DPI_STEPS);
      const int n = ParseByteList(text, u",", codes, SENSOR_MAX_DPI_STEPS, 10);
      if (static_cast<DWORD>(n) != e->nNum) ShowWarning(mismatch);
    } else if (!set.empty()) {
      for (DWORD k = 0; k < SENSOR_MAX_DPI_STEPS; ++k)
        codes[k] = fallback ? fallback[k] : (k < e->nNum ? static_cast<BYTE>(k + 1) : 0);
    }
  };
  // DPIHW runs first so DPILK's fallback copies the new hardware codes. DPILK is read only when
  // SnipMenu's first entry is nonzero; otherwise DpiLk keeps its previous codes even after DPISET
  // changed the list.
  readCodes("DPIHW", e->DpiHw, "DPISET Num != DPIHW Num", nullptr);
  if (gVar.Ms.SnipMenu[0] != 0) readCodes("DPILK", e->DpiLk, "DPISET Num != DPILK Num", e->DpiHw);
}

bool IsSensorDpi(DWORD sensor, DWORD dpi) { return DpiToLevelIndex(sensor, dpi) != 0; }

}  // namespace

// For each key 1 to MS_KEY_COUNT reads K<key>_<mode+1>, e.g. K3_2 for key 3 in the second mode, as
// hexadecimal type, value, param and matrix index. keys must hold MS_KEY_COUNT records; a key
// whose entry is missing or not exactly four numbers is left untouched and not counted.
int LoadSensorKeys(const std::string& file, const char* section, KeyInfo* keys, int mode) {
  const ST_MS_VAR& ms = gVar.Ms;
  int count = 0;
  for (int k = 1; k <= MS_KEY_COUNT; ++k) {
    const std::string name = StrFormat("K%d_%d", k, mode + 1);
    uint32_t v[5] = {};
    if (ParseIntList(ReadIniString(section, name.c_str(), file, 50), u",", v, 5, 16) != 4) continue;
    const uint32_t type = v[0], value = v[1], param = v[2];
    KeyInfo& rec = keys[k - 1];
    // Default encoding: type in the top byte, value's low byte at the bottom, e.g. type 5 with
    // value 0x141 gives 0x05000041; the cases below may replace it.
    rec.dwFuncCode = type << 24 | (value & 0xFF);
    rec.dwMatrixInx = static_cast<int32_t>(v[3] & 0xFF);
    switch (type) {
      case FUN_TYPE_KEY:
        // Keys get a fixed function code; the value carries two key codes in its low two bytes,
        // and param's low nibble is ORed into the modifiers.
        rec.dwFuncCode = 0x020000A1;
        rec.byVk = static_cast<BYTE>(value);
        rec.byVk2 = static_cast<BYTE>(value >> 8);
        rec.byModifiers |= static_cast<BYTE>(param & 0xF);
        break;
      case FUN_TYPE_MACRO:
      case FUN_TYPE_BULLET:
        // The function code keeps only the type; param names the macro or bullet record.
        rec.dwFuncCode = type << 24;
        rec.dwMacroId = param;
        break;
      case FUN_TYPE_SPECIAL:
        // The value's low byte picks the special function; one not listed keeps the default code
        // and sets no parameter.
        if ((value & 0xFF) == FUN_FIRE || (value & 0xFF) == FUN_SNIPE || (value & 0xFF) == FUN_KEY_SNIPE) {
          rec.dwParameter = param;
        } else if ((value & 0xFF) == FUN_CUSTOM_KEY) {
          rec.dwParameter = param;
          gVar.Ms.SpecialAdParam = static_cast<int>(param);
        } else if ((value & 0xFF) == FUN_GAME_GUN) {
          // param packs gun in bits 0-3, scope in 4-7, colour in 8-11, recoil in 16-23 and speed
          // in 24-31; e.g. 0x19320201 gives gun 1, scope 0, colour 2, recoil 0x32 and speed 0x19.
          DWORD gun = param & 0xF, scope = (param >> 4) & 0xF, colour = (param >> 8) & 0xF;
          DWORD recoil = (param >> 16) & 0xFF, speed = param >> 24;
          // Gun, scope and colour index the [MS] gun tables.
          if (gun >= GUN_COUNT) {
            ShowError(StrFormat("Wrong gun index %u in %s %s", gun, section, name.c_str()));
            gun = 0;
          }
          if (scope >= SCOPE_COUNT) {
            ShowError(StrFormat("Wrong scope index %u in %s %s", scope, section, name.c_str()));
            scope = 0;
          }
          if (colour >= GUN_COLOR_COUNT) {
            ShowError(StrFormat("Wrong gun color index %u in %s %s", colour, section, name.c_str()));
            colour = 0;
          }
          // A zero recoil or speed takes the [MS] value: recoil from GunValue of the gun and
          // scope, speed 25 unless ShootSpeed is at least 2.
          if (recoil == 0) recoil = ms.GunValue[gun * SCOPE_COUNT + scope];
          if (speed == 0) speed = ms.ShootSpeed < 2 ? 25 : static_cast<DWORD>(ms.ShootSpeed) & 0xFF;
          // Repacked without the colour bits; the colour instead selects the GunColor entry stored
          // in dwGunColor.
          rec.dwParameter = speed << 24 | recoil << 16 | scope << 4 | gun;
          rec.dwGunColor = ms.GunColor[colour];
        }
        break;
      case FUN_TYPE_HARDWARE:
        // The value's low 24 bits are added to the hardware function base; an index above 3 shows
        // an error but is still stored.
        rec.dwFuncCode = 0x09000000 + (value & 0xFFFFFF);
        rec.dwParameter = param;
        if (value > 3) ShowError("Wrong FUN_HW Index");
        break;
      case FUN_TYPE_EXKEY:
        // As with hardware keys, an index above 4 shows an error but the code is still stored.
        rec.dwFuncCode = 0x0B000000 + (value & 0xFFFFFF);
        if (value > 4) ShowError("Wrong ExKey Index");
        // Only ExKey1 to ExKey6 exist; a larger index has no parameter.
        rec.dwParameter = value < EXKEY_COUNT ? static_cast<DWORD>(ms.ExKey[value]) : 0;
        if (rec.dwParameter == 0) ShowError("UnSet ExKey Value");
        break;
      default:
        break;
    }
    // Counts every well-formed entry, including types that fall through to default.
    ++count;
  }
  return count;
}

BOOL LoadSensorSection(const std::string& file, const char* section, int slot) {
  // Returns FALSE when the slot is out of range, Sensor is 0 or unknown, MDNUM is not 3, 6 or 9,
  // or KM is odd or out of range; a late rejection leaves the slot partly filled.
  if (slot < 0 || slot >= SENSOR_CFG_COUNT) return FALSE;
  ST_SENSOR_CFG& c = gVar.Ms.SensorCfg[slot];
  // Starting from a zeroed record makes every field not read below zero, including Keys and Mark.
  c = ST_SENSOR_CFG{};
  const char* s = section;
  const std::string& f = file;

  c.Sensor = static_cast<DWORD>(ReadIniInt(s, "Sensor", f, 0));
  if (c.Sensor == 0) return FALSE;
  if (!FindSensorDpiTable(c.Sensor)) {
    ShowError(StrFormat("Error, Sensor vaulue of %s section is 0x%x", section, c.Sensor));
    return FALSE;
  }
  c.RATE1 = static_cast<DWORD>(ReadIniInt(s, "RATE1", f, 293));
  c.RATE2 = static_cast<DWORD>(ReadIniInt(s, "RATE2", f, 592));
  c.RATE3 = static_cast<DWORD>(ReadIniInt(s, "RATE3", f, 1280));
  c.RATE4 = static_cast<DWORD>(ReadIniInt(s, "RATE4", f, 4096));
  c.DR = static_cast<DWORD>(ReadIniInt(s, "DR", f, 1280));
  // DR_2 and DR_3 default to DR as just read, not to 1280.
  c.DR_2 = static_cast<DWORD>(ReadIniInt(s, "DR_2", f, static_cast<int>(c.DR)));
  c.DR_3 = static_cast<DWORD>(ReadIniInt(s, "DR_3", f, static_cast<int>(c.DR)));
  c.DM = static_cast<DWORD>(ReadIniInt(s, "DM", f, 6));
  if (c.DM > SENSOR_DPI_LEVELS) {
    // The level tables hold ten levels.
    g_pfnLog("LoadSensorSection: %s DM %u cut to %d", section, c.DM, SENSOR_DPI_LEVELS);
    c.DM = SENSOR_DPI_LEVELS;
  }
  c.DPIH = static_cast<DWORD>(ReadIniInt(s, "DPIH", f, 10));
  c.DEFLEVEL = ReadIniInt(s, "DEFLEVEL", f, -1);
  // -1 means no default level; any other value must be below both DM and MS_SENT_DPI_LEVELS. E.g.
  // with DM 4, DEFLEVEL 4 is logged and reset to -1.
  if (c.DEFLEVEL < -1 || c.DEFLEVEL >= static_cast<int32_t>(std::min<DWORD>(c.DM, MS_SENT_DPI_LEVELS))) {
    g_pfnLog("LoadSensorSection: %s DEFLEVEL %d is no level", section, c.DEFLEVEL);
    c.DEFLEVEL = -1;
  }

  // Runs before the DPI check below, so the levels are checked against the DPISET list when one is
  // given.
  ReadDpiSteps(f, s, c.Sensor);

  uint32_t dpi[SENSOR_DPI_LEVELS] = {};
  const int n = ReadIniIntList(s, "DPI", f, dpi, SENSOR_DPI_LEVELS, 10);
  // The list is used only when it has exactly DM values; otherwise the sensor's default set is
  // copied, or without one DPI stays zero. An empty list falls back without a warning.
  if (static_cast<DWORD>(n) == c.DM) {
    std::memcpy(c.DPI, dpi, sizeof c.DPI);
  } else {
    if (n > 0) ShowWarning("DPI != DM.");
    if (const DWORD* def = GetSensorDefaultDpiSet(c.Sensor)) std::memcpy(c.DPI, def, sizeof c.DPI);
  }
  // Every level is checked against the sensor's list, defaults included; a mismatch only warns.
  for (DWORD i = 0; i < c.DM; ++i)
    if (!IsSensorDpi(c.Sensor, c.DPI[i])) ShowWarning(StrFormat("Wrong default dpi value: %d", int(c.DPI[i])));

  // The first six levels default to red, blue, green, cyan, magenta and white, the rest to black.
  const COLORREF dc[SENSOR_DPI_LEVELS] = {RGB(255, 0, 0),   RGB(0, 0, 255),     RGB(0, 255, 0), RGB(0, 255, 255),
                                          RGB(255, 0, 255), RGB(255, 255, 255), 0,              0,
                                          0,                0};
  std::memcpy(c.DC, dc, sizeof c.DC);
  uint32_t rgb[3 * SENSOR_DPI_LEVELS + 1] = {};
  // DC must give exactly three decimal numbers per level, e.g. 18 for DM 6; any other count keeps
  // the defaults for all levels.
  if (static_cast<DWORD>(ReadIniIntList(s, "DC", f, rgb, 3 * SENSOR_DPI_LEVELS + 1, 10)) == 3 * c.DM)
    for (DWORD i = 0; i < c.DM; ++i) c.DC[i] = RGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);

  c.KEYH = static_cast<DWORD>(ReadIniInt(s, "KEYH", f, 6));
  c.MOUSEX = static_cast<DWORD>(ReadIniInt(s, "MOUSEX", f, 360));
  c.MOUSEY = static_cast<DWORD>(ReadIniInt(s, "MOUSEY", f, 50));
  c.KeyMask = static_cast<DWORD>(ReadIniInt(s, "KeyMask", f, 0));

  const int mdnum = ReadIniInt(s, "MDNUM", f, 9);
  // 3, 6 and 9 become 1, 2 and 3; any other value rejects the whole section. KEYY then defaults to
  // 10 for 1, else 35.
  if (mdnum != 3 && mdnum != 6 && mdnum != 9) return FALSE;
  c.MDNUM = static_cast<DWORD>(mdnum / 3);
  c.KEYY = static_cast<DWORD>(ReadIniInt(s, "KEYY", f, c.MDNUM == 1 ? 10 : 35));
  const int km = ReadIniInt(s, "KM", f, 14);
  // KM counts two per key: 14 gives 7 keys. An odd value, or a half outside 1 to MS_KEY_COUNT,
  // rejects the section.
  if (km % 2 != 0 || km / 2 < 1 || km / 2 > MS_KEY_COUNT) return FALSE;
  c.KM = static_cast<DWORD>(km / 2);

  // A later mode with no keys read takes mode 0's table, while mode 0 itself stays zeroed. Fewer
  // keys than KM shows an error but the table is still used.
  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    KeyInfo keys[MS_KEY_COUNT]{};
    const int read = LoadSensorKeys(f, s, keys, m);
    if (read > 0) {
      if (static_cast<DWORD>(read) < c.KM) ShowError("Key num to small");
      std::memcpy(c.Keys[m], keys, sizeof keys);
    } else if (m > 0) {
      std::memcpy(c.Keys[m], c.Keys[0], sizeof keys);
    }
  }

  // Reading stops at the first missing MarkN; a malformed one shows an error and is skipped. Its
  // four decimal numbers x, y, width and height become a rectangle: 10,20,30,40 gives {10, 20, 40,
  // 60}.
  for (int k = 1; k <= MS_KEY_COUNT; ++k) {
    const std::u16string text = ReadIniString(s, StrFormat("Mark%d", k).c_str(), f, 260);
    if (text.empty()) break;
    int32_t v[5] = {};
    if (ParseIntList(text, u",", v, 5, 10) != 4) {
      ShowError("Mark value error");
      continue;
    }
    c.Mark[k - 1] = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
  }
  return TRUE;
}

void LoadSensorConfigs(const std::string& file) {
  // SENSOR_1 to SENSOR_9 go to slots 0 to 8; a rejected section is logged only when its Sensor had
  // been read, and its slot is emptied either way.
  for (int n = 1; n <= 9; ++n) {
    const std::string section = StrFormat("SENSOR_%d", n);
    if (!LoadSensorSection(file, section.c_str(), n - 1)) {
      // A section that is not whole is never used as a sensor configuration.
      if (gVar.Ms.SensorCfg[n - 1].Sensor != 0) g_pfnLog("LoadSensorConfigs: [%s] not used", section.c_str());
      gVar.Ms.SensorCfg[n - 1] = ST_SENSOR_CFG{};
    }
  }
  // Slot 9 has no section and is always emptied.
  gVar.Ms.SensorCfg[9] = ST_SENSOR_CFG{};
}

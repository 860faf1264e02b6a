/*
 * Holds the mouse DPI-level and report-rate rules apart from any window. A profile mode's level
 * table is copied into DPI_ROWS for editing and written back. Helpers keep at least one level on,
 * pick the next current level and keep X and Y equal unless they are separate. A rate word holds
 * decimal digits in its hexadecimal nibbles. OfferedRates decides each mode's choices, and
 * RateAsOffered maps any stored word onto them. MouseCanNow gathers the current sensor
 * configuration into MOUSE_CAN, and MsValuesAsMouseCan bends a whole profile to it and returns
 * every change.
 */
#include "core/config/dpirules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/strutil.h"
#include "core/app/fwcodes.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/store/profile.h"

int ProfileMsMode(const PROFILE* p) {
  // nMode is unsigned, so this one bound rejects every out-of-range value, and 0 is the fallback.
  if (!p || p->Ms.nMode >= DWORD(MS_MODE_COUNT)) return 0;
  return static_cast<int>(p->Ms.nMode);
}

MS_MODE_BLOCK* CurModeBlock(PROFILE* p) { return p ? &p->Ms.Mode[ProfileMsMode(p)] : nullptr; }

ST_DPI_LEVEL* GetLevelTable(PROFILE* p) { return p ? CurModeBlock(p)->Dpi : nullptr; }

int DpiLevelCount(const ST_SENSOR_CFG* s) {
  // A DM above eight is cut, so DM 10 offers 8 levels.
  return s ? static_cast<int>(std::min<DWORD>(s->DM, MS_SENT_DPI_LEVELS)) : 0;
}

namespace {
// Cut keeps a row count inside the level arrays; InRows checks a single row index.
int Cut(int n) { return std::clamp(n, 0, MS_DPI_LEVELS); }
bool InRows(int i) { return i >= 0 && i < MS_DPI_LEVELS; }
}  // namespace

DPI_ROWS ReadDpiRows(const ST_DPI_LEVEL* table, DWORD separate, int n) {
  DPI_ROWS r;
  r.separate = separate != 0;
  if (!table) return r;
  for (int i = 0; i < Cut(n); ++i) {
    r.x[i] = table[i].dwX;
    r.y[i] = table[i].dwY;
    r.clr[i] = table[i].clr;
    // Any nonzero bOff counts as off; WriteDpiRows writes it back as exactly 1.
    r.on[i] = table[i].bOff == 0;
  }
  return r;
}

void WriteDpiRows(const DPI_ROWS& rows, int n, ST_DPI_LEVEL* table, DWORD* separate) {
  if (!table) return;
  for (int i = 0; i < Cut(n); ++i) {
    table[i].dwX = rows.x[i];
    table[i].dwY = rows.y[i];
    table[i].clr = rows.clr[i];
    table[i].bOff = rows.on[i] ? 0 : 1;
  }
  if (separate) *separate = rows.separate ? 1 : 0;
}

bool CanDisableLevel(const DPI_ROWS& rows, int n, int i) {
  n = Cut(n);
  if (i < 0 || i >= n) return false;
  int off = 0;
  for (int k = 0; k < n; ++k) off += rows.on[k] ? 0 : 1;
  // Allowed while at least two of the n rows are on: with n 4 and one row off, off is 1, which is
  // below 3.
  return off < n - 1;
}

// With on {1,0,1,1} and n 4, switching off row 1 gives 2, or 0 with jumpBack; row 3 finds nothing
// after it and falls back to 2.
int NextCurrentLevel(const DPI_ROWS& rows, int n, int i, bool jumpBack) {
  n = Cut(n);
  auto after = [&] {
    for (int k = i + 1; k < n; ++k)
      if (rows.on[k]) return k;
    return -1;
  };
  auto before = [&] {
    // Starting at min(i, n) - 1 keeps an i past the cut inside the rows.
    for (int k = std::min(i, n) - 1; k >= 0; --k)
      if (rows.on[k]) return k;
    return -1;
  };
  const int first = jumpBack ? before() : after();
  return first >= 0 ? first : (jumpBack ? after() : before());
}

void SetLevelValue(DPI_ROWS* rows, int i, int bar, DWORD value) {
  if (!rows || !InRows(i)) return;
  // Bar 0 edits X; any other bar value edits Y.
  DWORD& mine = bar == 0 ? rows->x[i] : rows->y[i];
  DWORD& other = bar == 0 ? rows->y[i] : rows->x[i];
  mine = value;
  if (!rows->separate) other = value;
}

void SetSeparate(DPI_ROWS* rows, bool on) {
  if (!rows) return;
  rows->separate = on;
  // All MS_DPI_LEVELS rows are copied, not only the n shown.
  if (!on)
    for (int i = 0; i < MS_DPI_LEVELS; ++i) rows->y[i] = rows->x[i];
}

DWORD SnapToDpiStep(const ST_DPI* steps, DWORD dpi) {
  if (!steps || steps->nNum == 0) return dpi;
  // nNum is cut to the table size, so a larger count never reads past nDpi.
  const DWORD count = std::min<DWORD>(steps->nNum, SENSOR_MAX_DPI_STEPS);
  DWORD best = steps->nDpi[0];
  for (DWORD k = 1; k < count; ++k) {
    const DWORD v = steps->nDpi[k];
    const DWORD dBest = best > dpi ? best - dpi : dpi - best;
    const DWORD dV = v > dpi ? v - dpi : dpi - v;
    // The strict < keeps the earlier entry on a tie: steps 400 and 800 with dpi 600 snap to 400.
    if (dV < dBest) best = v;
  }
  return best;
}

int ReportedLevel(const PROFILE* p, int reportedMode, int stage, int n) {
  if (!p || reportedMode < 1 || reportedMode > MS_MODE_COUNT || stage <= 0) return -1;
  // reportedMode is 1-based.
  const ST_DPI_LEVEL* table = p->Ms.Mode[reportedMode - 1].Dpi;
  int seen = 0;
  for (int i = 0; i < Cut(n); ++i)
    if (table[i].bOff == 0 && ++seen == stage) return i;
  return -1;
}

bool SensorHasSeparateXY(DWORD sensor, int showXY) { return showXY != 0 && (sensor == 0x9800 || sensor == 0x3360); }

DWORD ForcedRateWord(int msFw, int mode, int firstGameRate) {
  // Gun firmware is any MsFw with a bit in 0xF0; only mode 1 is fixed, and only while the first
  // game rate is 0.
  return (msFw & 0xF0) != 0 && mode == 1 && firstGameRate == 0 ? MS_RATE_250 : 0;
}

DWORD RateCodeToWord(int code) {
  static constexpr DWORD kWords[] = {MS_RATE_125, MS_RATE_250, MS_RATE_500, MS_RATE_1000};
  return code >= 1 && code <= 4 ? kWords[code - 1] : 0;
}

std::vector<DWORD> RateItems(const ST_SENSOR_CFG* s) {
  std::vector<DWORD> items;
  if (!s) return items;
  // Zero words are skipped but the order is kept, so an item's index need not match its RATE
  // number.
  for (DWORD v : {s->RATE1, s->RATE2, s->RATE3, s->RATE4})
    if (v != 0) items.push_back(v);
  return items;
}

int RateItemIndex(const std::vector<DWORD>& items, DWORD word) {
  const auto it = std::find(items.begin(), items.end(), word);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

std::u16string RateItemName(DWORD word, const std::u16string& unit) {
  char digits[16];
  // %x prints the word's nibbles, which hold decimal digits, so 0x1000 is named 1000.
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(word));
  std::u16string name = FromUtf8(digits) + unit;
  if (name.size() > 19) name.resize(19);
  return name;
}

std::vector<DWORD> OfferedRates(const ST_SENSOR_CFG* s, const ST_MS_VAR& ms, int msFw, int mode) {
  if (const DWORD fixed = ForcedRateWord(msFw, mode, ms.ShowUsbRateForPUBG[0])) return {fixed};
  // This test and ForcedRateWord split on the first game rate: 0 fixes 250 above, while a nonzero
  // one lists the game rates here up to the first 0.
  if ((msFw & 0xF0) != 0 && mode == 1 && ms.ShowUsbRateForPUBG[0] != 0) {
    std::vector<DWORD> game;
    for (int v : ms.ShowUsbRateForPUBG) {
      if (v == 0) break;
      game.push_back(static_cast<DWORD>(v));
    }
    return game;
  }
  return RateItems(s);
}

DWORD DefaultRateOf(const ST_SENSOR_CFG* s, int mode) {
  if (!s) return MS_RATE_500;
  // Any mode other than 0 and 1 takes DR_3.
  return mode == 0 ? s->DR : mode == 1 ? s->DR_2 : s->DR_3;
}

int RateHz(DWORD word) {
  if (word == 0) return -1;
  int hz = 0;
  // Eight nibbles, from the top down, are read as decimal digits: 0x1000 gives 1000, and 0x12A
  // gives -1.
  for (int shift = 28; shift >= 0; shift -= 4) {
    const DWORD digit = (word >> shift) & 0xF;
    if (digit > 9) return -1;
    hz = hz * 10 + static_cast<int>(digit);
  }
  return hz;
}

namespace {
DWORD NearestRate(const std::vector<DWORD>& offered, int hz) {
  DWORD best = 0;
  long bestGap = -1;
  for (DWORD w : offered) {
    const int v = RateHz(w);
    if (v < 0) continue;
    const long gap = std::labs(static_cast<long>(v) - hz);
    // The first valid word is taken while bestGap is -1. On equal gaps the lower rate wins: at 750
    // Hz, 0x500 and 0x1000 both miss by 250, so 0x500 is chosen.
    if (bestGap < 0 || gap < bestGap || (gap == bestGap && v < RateHz(best))) {
      best = w;
      bestGap = gap;
    }
  }
  // When no offered word is a rate, the first one is used.
  return bestGap < 0 ? offered.front() : best;
}
}  // namespace

DWORD RateAsOffered(const std::vector<DWORD>& offered, DWORD word, DWORD fallback) {
  if (offered.empty() || RateItemIndex(offered, word) >= 0) return word;
  // A real rate that is not offered goes to the nearest offered one; only a word that is no rate
  // uses the fallback.
  if (RateHz(word) >= 0) return NearestRate(offered, RateHz(word));
  if (RateItemIndex(offered, fallback) >= 0) return fallback;
  // A fallback that is no rate counts as 0 Hz, which picks the lowest offered rate.
  return NearestRate(offered, std::max(RateHz(fallback), 0));
}

DWORD SentRateWord(const ST_MS_VAR& ms, DWORD sensor, int msFw, int mode, DWORD stored) {
  const ST_SENSOR_CFG* s = nullptr;
  for (const ST_SENSOR_CFG& c : ms.SensorCfg)
    if (sensor != 0 && c.Sensor == sensor) {
      s = &c;
      break;
    }
  return RateAsOffered(OfferedRates(s, ms, msFw, mode), stored, DefaultRateOf(s, mode));
}

MOUSE_CAN MouseCanNow() {
  MOUSE_CAN can;
  const ST_SENSOR_CFG* s = pSensorCfg;
  can.sensor = s ? s->Sensor : 0;
  can.modes = std::clamp(GetModeCount(), 1, MS_MODE_COUNT);
  const ST_DPI* steps = FindSensorDpiTable(can.sensor);
  // A table with no steps counts as none, so the DPI levels are then left alone.
  can.steps = steps && steps->nNum > 0 ? steps : nullptr;
  can.levels = DpiLevelCount(s);
  can.separateXY = SensorHasSeparateXY(can.sensor, gVar.Ms.ShowXY);
  if (s)
    for (int i = 0; i < MS_DPI_LEVELS; ++i) can.defaultDpi[i] = s->DPI[i];
  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    // A fixed rate is shown and sent whatever the mode stores.
    if (s && !ForcedRateWord(gVar.Opt.MsFw, m, gVar.Ms.ShowUsbRateForPUBG[0]))
      can.rates[m] = OfferedRates(s, gVar.Ms, gVar.Opt.MsFw, m);
    can.defaultRate[m] = DefaultRateOf(s, m);
  }
  for (const ST_DPI& t : stDPI) {
    const DWORD n = std::min<DWORD>(t.nNum, SENSOR_MAX_DPI_STEPS);
    // mostDpi becomes the largest last step across all known tables.
    if (n > 0) can.mostDpi = std::max(can.mostDpi, t.nDpi[n - 1]);
  }
  return can;
}

namespace {

// One resolution made a step of the sensor; the change noted when it moved.
void SnapLevelValue(DWORD* v, const MOUSE_CAN& can, int mode, MsValue what, int level,
                    std::vector<MS_VALUE_CHANGE>* changes) {
  // A level of 0 is one the profile's mouse did not have, or a profile
  // made where no mouse was configured: it takes the configured value.
  const DWORD to = SnapToDpiStep(can.steps, *v == 0 ? can.defaultDpi[level] : *v);
  // A value already on a step records nothing.
  if (to == *v) return;
  // Only the old value is judged: a value above mostDpi is senseless, and a mostDpi of 0 marks
  // nothing as senseless.
  const bool senseless = can.mostDpi != 0 && *v > can.mostDpi;
  changes->push_back({mode, what, level, *v, to, senseless});
  *v = to;
}

}  // namespace

std::vector<MS_VALUE_CHANGE> MsValuesAsMouseCan(PROFILE* p, const MOUSE_CAN& can) {
  std::vector<MS_VALUE_CHANGE> changes;
  if (!p) return changes;
  const int levels = std::clamp(can.levels, 0, MS_DPI_LEVELS);
  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    MS_MODE_BLOCK& b = p->Ms.Mode[m];
    // Without steps or levels, the DPI part of the mode is left as it is; its rate is still
    // checked below.
    if (can.steps && levels > 0) {
      if (b.bXYSeparate != 0 && !can.separateXY) changes.push_back({m, MsValue::XYTogether, -1, 0, 0});
      // X and Y stay apart only where both the profile and this mouse keep them apart.
      const bool apart = b.bXYSeparate != 0 && can.separateXY;
      b.bXYSeparate = apart ? 1 : 0;
      for (int i = 0; i < levels; ++i) {
        ST_DPI_LEVEL& l = b.Dpi[i];
        SnapLevelValue(&l.dwX, can, m, apart ? MsValue::DpiX : MsValue::Dpi, i, &changes);
        if (apart)
          SnapLevelValue(&l.dwY, can, m, MsValue::DpiY, i, &changes);
        else
          l.dwY = l.dwX;  // one value: Y follows X, as the panel keeps them
      }
      for (int i = levels; i < MS_DPI_LEVELS; ++i) {
        if (b.Dpi[i].bOff == 0)
          changes.push_back({m, MsValue::LevelOut, i, 0, static_cast<DWORD>(levels)});
        b.Dpi[i] = ST_DPI_LEVEL{0, 0, 0, 1};
      }
      bool anyOn = false;
      for (int i = 0; i < levels; ++i) anyOn = anyOn || b.Dpi[i].bOff == 0;
      // If every remaining level was off, level 0 is switched on and noted.
      if (!anyOn) {
        b.Dpi[0].bOff = 0;
        changes.push_back({m, MsValue::LevelOn, 0, 0, 0});
      }
    }
    // Only a word the mode does not offer is changed; an empty list means the mode's word is
    // neither shown nor sent, so it is left alone.
    if (!can.rates[m].empty() && RateItemIndex(can.rates[m], b.dwRate) < 0) {
      const DWORD to = RateAsOffered(can.rates[m], b.dwRate, can.defaultRate[m]);
      // 0 is no rate set: the mode's default.
      changes.push_back({m, MsValue::Rate, -1, b.dwRate, to, b.dwRate != 0 && RateHz(b.dwRate) < 0});
      b.dwRate = to;
    }
  }
  // The profile is tied to this sensor only when its levels were snapped to that sensor's steps.
  if (can.steps && levels > 0) p->Ms.nSensor = can.sensor;
  // Changes to modes past can.modes are dropped after the profile was already changed, so those
  // modes are adjusted without a record.
  std::erase_if(changes, [&](const MS_VALUE_CHANGE& c) { return c.mode >= can.modes; });
  for (const MS_VALUE_CHANGE& c : changes)
    g_pfnLog("Mouse value of mode %d (%d) level %d: 0x%x became 0x%x%s", c.mode + 1, static_cast<int>(c.what),
             c.level + 1, c.from, c.to, c.senseless ? ", no sensible value" : "");
  return changes;
}

bool AnySenseless(const std::vector<MS_VALUE_CHANGE>& changes) {
  return std::any_of(changes.begin(), changes.end(), [](const MS_VALUE_CHANGE& c) { return c.senseless; });
}

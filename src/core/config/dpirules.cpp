#include "core/config/dpirules.h"

#include <algorithm>
#include <cstdio>

#include "base/strutil.h"
#include "core/config/sensor.h"
#include "core/store/profile.h"

int ProfileMsMode(const PROFILE* p) {
  if (!p || p->Ms.nMode >= DWORD(MS_MODE_COUNT)) return 0;
  return static_cast<int>(p->Ms.nMode);
}

MS_MODE_BLOCK* CurModeBlock(PROFILE* p) { return p ? &p->Ms.Mode[ProfileMsMode(p)] : nullptr; }

ST_DPI_LEVEL* GetLevelTable(PROFILE* p) { return p ? CurModeBlock(p)->Dpi : nullptr; }

int DpiLevelCount(const ST_SENSOR_CFG* s) {
  return s ? static_cast<int>(std::min<DWORD>(s->DM, MS_SENT_DPI_LEVELS)) : 0;
}

namespace {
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
  return off < n - 1;
}

int NextCurrentLevel(const DPI_ROWS& rows, int n, int i, bool jumpBack) {
  n = Cut(n);
  auto after = [&] {
    for (int k = i + 1; k < n; ++k)
      if (rows.on[k]) return k;
    return -1;
  };
  auto before = [&] {
    for (int k = std::min(i, n) - 1; k >= 0; --k)
      if (rows.on[k]) return k;
    return -1;
  };
  const int first = jumpBack ? before() : after();
  return first >= 0 ? first : (jumpBack ? after() : before());
}

void SetLevelValue(DPI_ROWS* rows, int i, int bar, DWORD value) {
  if (!rows || !InRows(i)) return;
  DWORD& mine = bar == 0 ? rows->x[i] : rows->y[i];
  DWORD& other = bar == 0 ? rows->y[i] : rows->x[i];
  mine = value;
  if (!rows->separate) other = value;
}

void SetSeparate(DPI_ROWS* rows, bool on) {
  if (!rows) return;
  rows->separate = on;
  if (!on)
    for (int i = 0; i < MS_DPI_LEVELS; ++i) rows->y[i] = rows->x[i];
}

DWORD SnapToDpiStep(const ST_DPI* steps, DWORD dpi) {
  if (!steps || steps->nNum == 0) return dpi;
  const DWORD count = std::min<DWORD>(steps->nNum, SENSOR_MAX_DPI_STEPS);
  DWORD best = steps->nDpi[0];
  for (DWORD k = 1; k < count; ++k) {
    const DWORD v = steps->nDpi[k];
    const DWORD dBest = best > dpi ? best - dpi : dpi - best;
    const DWORD dV = v > dpi ? v - dpi : dpi - v;
    if (dV < dBest) best = v;
  }
  return best;
}

int ReportedLevel(const PROFILE* p, int reportedMode, int stage, int n) {
  if (!p || reportedMode < 1 || reportedMode > MS_MODE_COUNT || stage <= 0) return -1;
  const ST_DPI_LEVEL* table = p->Ms.Mode[reportedMode - 1].Dpi;
  int seen = 0;
  for (int i = 0; i < Cut(n); ++i)
    if (table[i].bOff == 0 && ++seen == stage) return i;
  return -1;
}

DWORD ForcedRateWord(int msFw, int mode, int firstGameRate) {
  return (msFw & 0xF0) != 0 && mode == 1 && firstGameRate == 0 ? MS_RATE_250 : 0;
}

DWORD RateCodeToWord(int code) {
  static constexpr DWORD kWords[] = {MS_RATE_125, MS_RATE_250, MS_RATE_500, MS_RATE_1000};
  return code >= 1 && code <= 4 ? kWords[code - 1] : 0;
}

std::vector<DWORD> RateItems(const ST_SENSOR_CFG* s) {
  std::vector<DWORD> items;
  if (!s) return items;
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
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(word));
  std::u16string name = FromUtf8(digits) + unit;
  if (name.size() > 19) name.resize(19);
  return name;
}

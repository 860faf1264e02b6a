// The rules of the mouse's DPI levels and report rate that the DPI and
// report-rate panels and the main window follow, without a window: the level
// table of a profile's current mode, the sensor's DPI steps, which level
// becomes current when levels are switched off, the report-rate words the
// sensor configuration offers and the codes the mouse reports. Every mode,
// level and code index is range-checked here, so callers never index with
// a value from a file or a device.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

struct PROFILE;
struct MS_MODE_BLOCK;
struct ST_DPI;
struct ST_DPI_LEVEL;
struct ST_SENSOR_CFG;

// ---- Levels ----

// DPI levels the mouse receives (its general data holds eight): the levels
// past them are neither offered nor a default.
constexpr int MS_SENT_DPI_LEVELS = 8;

// The mouse mode a profile's blocks are reached by: its stored mode, or 0
// when that is outside 0 .. 2.
int ProfileMsMode(const PROFILE* p);
// The mode block of the profile's current mode; null for null.
MS_MODE_BLOCK* CurModeBlock(PROFILE* p);
// The DPI level table of the profile's current mode; null for null.
ST_DPI_LEVEL* GetLevelTable(PROFILE* p);

// The number of levels the DPI panel offers: the sensor configuration's DM,
// cut to the eight levels the mouse receives; 0 without a configuration.
int DpiLevelCount(const ST_SENSOR_CFG* s);

// The rows of a level table as the DPI panel shows them.
struct DPI_ROWS {
  DWORD x[10] = {};
  DWORD y[10] = {};
  COLORREF clr[10] = {};
  bool on[10] = {};
  bool separate = false;
};
// The first n rows (n cut to 0 .. 10) of a table; the rest stay zero.
DPI_ROWS ReadDpiRows(const ST_DPI_LEVEL* table, DWORD separate, int n);
// Writes the first n rows back; the rows past n and the bytes after the
// separate word are left as they are.
void WriteDpiRows(const DPI_ROWS& rows, int n, ST_DPI_LEVEL* table, DWORD* separate);

// Whether row i may be switched off: not when it is the last enabled row
// among the first n (the user is told instead).
bool CanDisableLevel(const DPI_ROWS& rows, int n, int i);
// The row that becomes current when the current row i is switched off: the
// nearest enabled row after i, else the nearest before it; with `jumpBack`
// ([MS] DpiJump non-zero) before first, then after. -1 when none.
int NextCurrentLevel(const DPI_ROWS& rows, int n, int i, bool jumpBack);

// A released slider value: X (bar 0) or Y (bar 1) of row i; while X and Y
// are not separate the other value follows. Rows outside 0 .. 9 are ignored.
void SetLevelValue(DPI_ROWS* rows, int i, int bar, DWORD value);
// Switching separate X/Y off makes every Y equal to its X.
void SetSeparate(DPI_ROWS* rows, bool on);

// The value of the sensor's DPI steps nearest to dpi (the lower on a tie);
// dpi itself when the sensor has no steps.
DWORD SnapToDpiStep(const ST_DPI* steps, DWORD dpi);

// The level a DPI stage reported by the mouse names: the index of the
// stage-th enabled level (stage 1 .. 15) among the first n of the mode's
// table; -1 when the mode is outside 1 .. 3, the stage 0, or fewer levels
// are enabled.
int ReportedLevel(const PROFILE* p, int reportedMode, int stage, int n);

// ---- Report rate ----

// The rate the mouse gets in `mode` (0-2) whatever the profile holds: gun
// firmware ([OPT] MsFw & 0xF0) sends its game mode (index 1) 250 reports a
// second unless [MS] ShowUsbRateForPUBG names game-mode rates (its first
// value, `firstGameRate`, non-zero). The word of that rate; 0 when the
// mode's own word is sent. The apply and the rate panel both follow it.
DWORD ForcedRateWord(int msFw, int mode, int firstGameRate);

// The word of a rate code the mouse reports (1 .. 4); 0 for any other code.
DWORD RateCodeToWord(int code);
// The drop-down's items: RATE1 .. RATE4 of the configuration that are not 0,
// in that order; none without a configuration.
std::vector<DWORD> RateItems(const ST_SENSOR_CFG* s);
// The item of the word; -1 when the list has none.
int RateItemIndex(const std::vector<DWORD>& items, DWORD word);
// An item's name: the word's hexadecimal digits and the unit, at most 19
// characters.
std::u16string RateItemName(DWORD word, const std::u16string& unit);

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
#include "core/keys/keyinfo.h"
#include "core/store/profile.h"

struct PROFILE;
struct MS_MODE_BLOCK;
struct ST_DPI;
struct ST_DPI_LEVEL;
struct ST_SENSOR_CFG;
struct ST_MS_VAR;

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

// Whether the mouse with `sensor` sets X and Y apart: sensors 0x9800 and
// 0x3360, with [MS] ShowXY. The DPI panel shows the X/Y switch and the
// second bar only then, and the behaviour popup names X and Y.
bool SensorHasSeparateXY(DWORD sensor, int showXY);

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

// The words the drop-down offers in `mode` (0-2), and so the rates the mouse
// can get there: the fixed rate alone where the mouse gets one
// (ForcedRateWord), [MS] ShowUsbRateForPUBG's in the game mode of gun
// firmware that lists them, else the configuration's (RateItems).
std::vector<DWORD> OfferedRates(const ST_SENSOR_CFG* s, const ST_MS_VAR& ms, int msFw, int mode);
// The configuration's default rate of `mode` (DR, DR_2, DR_3); 500 Hz
// without a configuration.
DWORD DefaultRateOf(const ST_SENSOR_CFG* s, int mode);
// The rate a word stands for, in reports a second: its hexadecimal digits
// read as decimal ones (0x500: 500); -1 when it is no rate (0, or a digit
// past 9).
int RateHz(DWORD word);
// The offered word that `word` is shown and sent as: itself when offered,
// else the offered rate nearest to it (the lower on a tie); a word that is
// no rate goes as `fallback` does. `word` itself when nothing is offered.
DWORD RateAsOffered(const std::vector<DWORD>& offered, DWORD word, DWORD fallback);

// The word the mouse gets in `mode` (0-2) for the stored word, and so the one
// the drop-down shows: RateAsOffered over OfferedRates of the configuration
// of `sensor` in `ms`, falling back on the mode's default (DefaultRateOf).
// The apply and the rate panel both call it: a stored word no item shows is
// never sent as a hidden default.
DWORD SentRateWord(const ST_MS_VAR& ms, DWORD sensor, int msFw, int mode, DWORD stored);

// ---- A profile made what this mouse can do ----

// What this mouse can take: its sensor's DPI steps and level count, whether
// it sets X and Y apart, and the rates of each mode.
struct MOUSE_CAN {
  DWORD sensor = 0;
  // The modes the mouse has (the apply writes); the others are made what it
  // takes too, without a word: nobody sees or sends them.
  int modes = MS_MODE_COUNT;
  const ST_DPI* steps = nullptr;  // null: the DPI levels are left as they are
  int levels = 0;                 // DpiLevelCount
  bool separateXY = false;        // SensorHasSeparateXY
  // The configuration's value of each level: a level of 0 (one the
  // profile's mouse did not have) takes it.
  DWORD defaultDpi[MS_DPI_LEVELS] = {};
  // Per mode the words offered (OfferedRates); empty where the stored word is
  // neither shown nor sent (a fixed rate, no configuration).
  std::vector<DWORD> rates[MS_MODE_COUNT];
  DWORD defaultRate[MS_MODE_COUNT] = {};
  // The highest step of any sensor the program knows: a resolution past it,
  // or 0, is no value a mouse has.
  DWORD mostDpi = 0;
};
// The mouse as configured now: the current sensor configuration and [MS].
MOUSE_CAN MouseCanNow();

// One value the rule changed, of mouse mode `mode` (0-2).
enum class MsValue {
  Dpi,        // level `level`'s resolution, X and Y together: `from` became `to`
  DpiX,       // the X of a level whose X and Y are apart
  DpiY,       // its Y
  LevelOut,   // level `level` was on, and this mouse has `to` levels: left out
  LevelOn,    // no level was on: level `level` switched on
  XYTogether, // X and Y were apart, and this mouse sets them together
  Rate,       // the report rate: word `from` became word `to`
};
struct MS_VALUE_CHANGE {
  int mode;
  MsValue what;
  int level;  // 0-based; -1 for XYTogether and Rate
  DWORD from, to;
  // No sensible value: a resolution past MOUSE_CAN::mostDpi, a rate word
  // other than 0 that is no rate (RateHz). An import refuses such a profile.
  bool senseless = false;
};

// The one rule every door that reads a profile follows (pro.dct, .bkm, a
// profile made for another mouse): makes the mouse values of the three
// modes what `can` takes, and returns what it changed, in mode order. Each
// level this mouse has becomes the sensor step nearest to it (X and Y
// alike; a level of 0 takes the configuration's value); the levels past them are left out (off, zeros, as a new profile
// has them); at least one level stays on (the first, when none was); X and
// Y stay apart only where this mouse sets them apart; a rate word the mode
// does not offer becomes the nearest one offered (0, none set, the mode's
// default). The profile is then laid
// out for `can.sensor`.
std::vector<MS_VALUE_CHANGE> MsValuesAsMouseCan(PROFILE* p, const MOUSE_CAN& can);
// True when a change has no sensible value (MS_VALUE_CHANGE::senseless).
bool AnySenseless(const std::vector<MS_VALUE_CHANGE>& changes);

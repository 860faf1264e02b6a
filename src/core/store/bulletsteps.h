// The steps of a recoil macro as its editor lists them: moves, delays,
// clicks, key presses and releases, one per line, and the rules that turn a
// record's events into steps and back, merge delays, bound insertions and
// apply the value box's edits. Plain functions over a vector of steps: the
// editor keeps one step per line of its list (value in the first data word,
// kind in the second) and hands the lines to these rules in order.
//
// A step list becomes events so: every move, click, press or release is one
// event, and a delay step right after one of them is that event's delay. A
// delay with no such step before it (the top of the list) has no event to go
// into and is left out: an event of code 0 would end the list for every
// reader.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "core/keys/keycombo.h"
#include "core/store/macro.h"
#include "core/store/valuebox.h"

enum BULLET_STEP_KIND : int {
  BSTEP_MOVE = 0,     // bits 0-7 X, bits 8-15 Y, signed bytes
  BSTEP_DELAY = 1,    // milliseconds
  BSTEP_CLICK = 2,    // bits 0-7 key code, bits 16-31 hold time (ms)
  BSTEP_PRESS = 3,    // key code
  BSTEP_RELEASE = 4,  // key code
};
constexpr int BSTEP_KIND_COUNT = 5;

struct BULLET_STEP {
  int nKind;
  DWORD dwValue;
  friend bool operator==(const BULLET_STEP&, const BULLET_STEP&) = default;
};

// Key events of a recoil macro carry the key code plus this.
constexpr WORD BULLET_KEY_EVENT = 0x100;
// The fire key of every new recoil macro: the left mouse button.
constexpr DWORD BULLET_FIRE_KEY = 240;
// An insertion is refused while the step measure is above this.
constexpr int BULLET_MAX_STEP_UNITS = 167;
// Delay of the key steps the insert menu adds between press and release.
constexpr DWORD BULLET_KEY_STEP_DELAY = 50;
// Values the value box and the step editor accept: a move's X and Y are
// signed bytes (-128 is left out, as the labels have always said), a hold
// time is 16 bits, a delay lies within the configured devices' limit.
constexpr VALUE_RANGE BULLET_MOVE_RANGE{-127, 127};
constexpr VALUE_RANGE BULLET_HOLD_RANGE{0, 65535};
// A delay step: 0 up to DelayMaximum(g_nMacroMaxDelay).
VALUE_RANGE BulletDelayRange();
// An inserted delay: g_nMacroMinDelay up to the same maximum.
VALUE_RANGE BulletInsertDelayRange();
// The range of the value box's first (`second` false) or second edit for a
// step; {0, 0} for an edit the step does not have.
VALUE_RANGE StepValueRange(const BULLET_STEP& step, bool second);

// Makers of step values.
constexpr DWORD MoveValue(int x, int y) { return (DWORD(y & 0xFF) << 8) | DWORD(x & 0xFF); }
constexpr DWORD ClickValue(DWORD key, DWORD hold) { return ((hold & 0xFFFF) << 16) | (key & 0xFF); }
constexpr int MoveX(DWORD value) { return static_cast<signed char>(value & 0xFF); }
constexpr int MoveY(DWORD value) { return static_cast<signed char>((value >> 8) & 0xFF); }
constexpr DWORD ClickHold(DWORD value) { return value >> 16; }
constexpr DWORD StepKeyCode(DWORD value) { return value & 0xFF; }

// ---- Record and list ----

// The record's events as steps: each event gives its step, followed by a
// delay step when its delay is not 0. Stops at the end of the list (an event
// whose low code byte and delay are both 0, IsEventListEnd) or after 170
// events.
std::vector<BULLET_STEP> BulletToSteps(const ST_MACRO* rec);

// Makes every run of adjacent delays one delay holding their sum, in place of
// the run's first step. A sum past `maxDelay` (0: DelayMaximum's fallback)
// stays whole: the delay holds the maximum and the rest follows, each further
// delay after a move of 0, 0, which the mouse plays as a pause; so no delay
// passes the limit and the recoil macro takes as long as before. `selected`
// (may be null) follows its step; a merged delay hands it to the run's
// first. True when the list changed.
bool MergeDelaySteps(std::vector<BULLET_STEP>& steps, int maxDelay, int* selected = nullptr);

// Events a recoil macro may hold: g_nMacroMaxEvents, or 170 when that is 0.
int BulletEventLimit();

// Merges the delays (as MergeDelaySteps with the configured maximum) and writes the steps as the record's
// events, at most `limit` (capped at 170), zero-filling the rest of the event
// area. A step of key 0 with no delay after it would be the end of the list
// and is left out. Returns the number of events written.
int StepsToBullet(std::vector<BULLET_STEP>& steps, ST_MACRO* rec, int limit);

// The step measure: 2 per move and 1 per click.
int CountStepUnits(const std::vector<BULLET_STEP>& steps);
// The events the steps make (every step but the delays).
int CountStepEvents(const std::vector<BULLET_STEP>& steps);
// Whether `added` steps may join the list: the measure is not above 167 and
// the events stay within BulletEventLimit().
bool CanAddSteps(const std::vector<BULLET_STEP>& steps, const std::vector<BULLET_STEP>& added);

// ---- Texts ----

// The name of a key code: the mouse texts for 240-246, else the key's name.
std::u16string BulletKeyName(DWORD code);
// The line of a step (at most 99 characters); `fireKey` is the record's.
std::u16string FormatStepText(const BULLET_STEP& step, DWORD fireKey);

// ---- Inserting, adding and deleting ----

// Codes of the insert menu, in order: 247 key, 251 move, 249 delay, then
// 240 + i for every bit i (0..6) of the mouse-key mask.
std::vector<int> InsertMenuCodes(DWORD msKeyMask);
std::u16string InsertMenuText(int code);

// What the insert menu asks of the user before it can add steps.
enum class InsertInput { None, Key, Move, Delay };
InsertInput InsertInputOf(int code);

// The steps an insert-menu code adds: `key` for code 247 (a virtual-key code),
// `x`, `y` for a move, `delay` for a delay (held within
// BulletInsertDelayRange).
// Empty for a code the menu does not have.
std::vector<BULLET_STEP> StepsForInsert(int code, DWORD key, int x, int y, int delay);

// The key a single-key capture stands for: key 1, else the first modifier
// bit (left Ctrl 162, left Shift 160, left Alt 164, left Win 91, right Ctrl
// 163, right Shift 161, right Alt 165, right Win 92); 0 for nothing.
DWORD KeyFromCombo(const KEY_COMBO& combo);

// Inserts `added` before the selected step, the first of them then selected;
// with no selection (-1) appends them, the last selected. Returns the new
// selection.
int InsertSteps(std::vector<BULLET_STEP>& steps, int selected, const std::vector<BULLET_STEP>& added);

// The step group of the add button: a click with the fire key held 20 ms, a
// delay of 10 ms, a move of Y 10 and a delay of 20 ms.
std::vector<BULLET_STEP> StepGroup(DWORD fireKey);
// Adds the step group after the selected step (at the end without one); the
// last step added is selected. Returns the new selection.
int AddStepGroup(std::vector<BULLET_STEP>& steps, int selected, DWORD fireKey);

// Deletes the selected step; the step now at its place, else the one before,
// is selected (-1 for an empty list or no selection).
int DeleteStep(std::vector<BULLET_STEP>& steps, int selected);

// ---- The value box ----

// What the box shows for a step: which edits, and their numbers.
struct STEP_VALUE_VIEW {
  bool bFirst = false, bSecond = false;
  int nFirst = 0, nSecond = 0;
};
STEP_VALUE_VIEW StepValueView(const BULLET_STEP& step);

// Typing in the first (`second` false) or second value edit: the step's
// value for the edit's text, read by the box rule (valuebox.h) within
// StepValueRange. bChanged is false when the edit does not apply to the step.
struct TYPED_VALUE {
  bool bChanged = false;
  DWORD dwValue = 0;
};
TYPED_VALUE ApplyTypedValue(const BULLET_STEP& step, bool second, std::u16string_view text);

// The step editor of a double click: the number of values it asks (0 for a
// press or release), their starting values and the new value after OK.
int EditValueCount(const BULLET_STEP& step);
void EditStartValues(const BULLET_STEP& step, int values[2]);
// False, value unchanged, when an entered value lies outside its range
// (StepValueRange).
bool EditedStepValue(const BULLET_STEP& step, const int values[2], DWORD* value);

// The number at the start of an edit's text: blanks, a sign, decimal digits
// up to the first other character, held at the int limits; 0 without digits.
int LeadingNumber(std::u16string_view text);

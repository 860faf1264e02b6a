// The rules of the macro editor, without a window: the event list's rows and
// how they become the 8-byte events of an ST_MACRO and back, the limits that
// follow from the configured device families, the recorder's step for one
// key, the rows each insert command adds, the options, and the name rules of
// new, renamed and imported macros and folders.
//
// Rows are what the editor's event list shows: a pressed or released key or
// button, a delay, a pointer movement or a wheel step, each with its text.
// Every function takes its limits as an argument (MacroLimitsFor for a
// configuration, CurrentMacroLimits for the running program), so a test fills
// no global. Texts come from the text table (g_Text) and the key names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "core/keys/keycombo.h"
#include "core/store/bulletrules.h"
#include "core/store/macro.h"
#include "core/store/valuebox.h"

// ---- Limits ----

struct MACRO_LIMITS {
  int nMaxEvents;  // key and mouse events a macro keeps; 0 stands for 170
  int nMaxDelay;   // longest recorded or edited delay, ms
  int nMaxLoop;    // highest loop count
  int nBufBytes;   // the device's byte budget of one macro
  int nMinDelay;   // shortest delay, ms
};

// The limits of a configuration: [OPT] MsFw and KbFw (0 = no such device).
MACRO_LIMITS MacroLimitsFor(int msFw, int kbFw);
// The running program's limits (set at start-up by LoadDefaultKeys).
MACRO_LIMITS CurrentMacroLimits();
// The event maximum with 0 read as 170.
int MacroEventMaximum(const MACRO_LIMITS& limits);
// The longest delay: the limit, DELAY_MAX_UNSET where none is set.
int MacroDelayMaximum(const MACRO_LIMITS& limits);
// What a typed delay may be: the shortest delay up to MacroDelayMaximum.
VALUE_RANGE MacroDelayRange(const MACRO_LIMITS& limits);
// What the loop-count box takes: 1 up to the highest loop count.
VALUE_RANGE LoopCountRange(const MACRO_LIMITS& limits);

// The store holds at most this many macros; new macros and imports stop there.
constexpr int MACRO_STORE_LIMIT = 2000;
inline constexpr const char16_t* MACRO_MSG_STORE_FULL = u"The number of macro is up to the maximum";
inline constexpr const char16_t* MACRO_MSG_LIST_FULL = u"The number of key has reached its maximum.";
// The texts of a full macro store, a full recoil-macro store, a full event
// list and a refused name, in the language of the loaded text file.
std::u16string MacroStoreFullText();
std::u16string BulletStoreFullText();
std::u16string MacroListFullText();
std::u16string InvalidNameText();

// ---- Rows ----

enum MACRO_ROW_TYPE : int {
  MACRO_ROW_RELEASED = 0,
  MACRO_ROW_PRESSED = 1,
  MACRO_ROW_DELAY = 2,
  MACRO_ROW_MOVE = 3,
  MACRO_ROW_WHEEL = 4,
};

// Event codes of the mouse's own events.
constexpr DWORD MACRO_CODE_LEFT = 0xF0;       // 240 .. 244: buttons
constexpr DWORD MACRO_CODE_BACK = 0xF4;
constexpr DWORD MACRO_CODE_WHEEL_UP = 0xF5;   // 245
constexpr DWORD MACRO_CODE_WHEEL_DOWN = 0xF6; // 246
constexpr DWORD MACRO_CODE_MOVE_LEFT = 0xF7;  // 247 .. 250: movements
constexpr DWORD MACRO_CODE_MOVE_DOWN = 0xFA;  // 250
constexpr DWORD MACRO_CODE_MOVE_KIND = 0xFB;  // 251: a movement without amount

struct MACRO_ROW {
  int nType;           // MACRO_ROW_TYPE
  DWORD dwValue;       // key: code; delay: ms; movement and wheel: amount << 8 | code
  std::u16string text; // what the list shows
  friend bool operator==(const MACRO_ROW&, const MACRO_ROW&) = default;
};
using MACRO_ROWS = std::vector<MACRO_ROW>;

// Row constructors with their texts.
MACRO_ROW KeyRow(DWORD code, bool pressed);
MACRO_ROW DelayRow(DWORD ms);
// A wheel (245, 246) or movement (247 .. 251) row of `amount` steps.
MACRO_ROW MouseMoveRow(DWORD code, DWORD amount);
// "%s %d": the direction's text and the amount; 251 its text alone.
std::u16string FormatMouseEventText(DWORD code, DWORD amount);

// The rows of a record's events: up to the end of the list (IsEventListEnd) or the event maximum;
// each event with a delay is followed by a delay row.
MACRO_ROWS MacroToRows(const ST_MACRO& rec, const MACRO_LIMITS& limits);

// Cleans rows before they are written: released and delay rows before the
// first pressed row are dropped (wheel and movement rows stay), and each run
// of delay rows becomes one row holding their sum. A sum past the longest
// delay stays whole: the row holds the maximum and the rest follows after
// rows that change no key's state on the device, each with a delay row of
// at most the maximum, so no row passes the limit and the macro takes as
// long as before. Such a row is a wheel or movement of 0 after a wheel or
// movement row; else the release of a key or button that is up there (the
// last one released before and not pressed since, else one pressed later);
// else a movement of 0. A key held there is never pressed again.
void NormalizeRows(MACRO_ROWS& rows, const MACRO_LIMITS& limits);
// The events the rows make once cleaned: what a save writes, unless it passes
// the event maximum.
int CleanedEventCount(MACRO_ROWS rows, const MACRO_LIMITS& limits);

// What a cut of rows to the event maximum did.
struct MACRO_ROWS_CUT {
  int nLeftOut = 0;                       // events not kept, of the rows and of those after them
  std::vector<std::u16string> released;   // texts of the release rows put at the end
};
// Cuts cleaned rows whose events, with `eventsAfter` more after them (events
// of a record that the list does not show), pass the event maximum, by the
// macro cut rule (CutMacroEvents, macro.h): the rows of the kept events, each
// with its delay row, then a release row of every key and button still held
// there, the last pressed first, each a copy of its press row; the releases
// count as events, so the cut point moves back until they fit. Rows within
// the maximum stay as they are.
MACRO_ROWS_CUT CutRowsToEventMaximum(MACRO_ROWS& rows, const MACRO_LIMITS& limits, int eventsAfter = 0);

// Writes the rows into the record's event slots (all 171 replaced): cleaned
// first and cut to the event maximum (CutRowsToEventMaximum, with
// `eventsAfter` as there), then one event per key, movement or wheel row, the
// delay row after it as its delay. A key row without a code is logged
// ("Capture keycode=0") and left out unless a delay follows it (alone it
// would end the list). Returns the number of events.
int RowsToMacro(MACRO_ROWS rows, ST_MACRO* rec, const MACRO_LIMITS& limits, int eventsAfter = 0);

// Events the rows make (every row but delays).
int RowEventCount(const MACRO_ROWS& rows);
// The insert check: false when the list has reached the device's byte budget
// (2 bytes and 3 per pressed or released row) or when `newEvents` more would
// pass the event maximum.
bool RowsHaveRoom(const MACRO_ROWS& rows, int newEvents, const MACRO_LIMITS& limits);

// ---- Inserting and editing rows ----

// One item of the insert menu: its event code and text.
struct MACRO_INSERT_ITEM {
  DWORD dwCode;
  std::u16string text;
};
// The insert menu: key stroke and delay always, the mouse buttons and wheel
// steps of [OPT] MacroHasMsKey bits 0 .. 6, the wheel and pointer movements
// for mouse firmware 18, 274 and 530.
std::vector<MACRO_INSERT_ITEM> MacroInsertItems(DWORD msKeyMask, int msFw);
// Menu item identifier of an insert command: code << 16 | 0x80.
constexpr DWORD MacroInsertCommand(DWORD code) { return code << 16 | 0x80; }
constexpr DWORD MACRO_INSERT_STROKE = 0xF7;  // menu code of a key stroke
constexpr DWORD MACRO_INSERT_DELAY = 0xF9;   // menu code of a delay
constexpr DWORD MACRO_INSERT_WHEEL = 0xFA;   // menu code of a wheel movement with an amount
constexpr DWORD MACRO_INSERT_MOVE = 0xFB;    // menu code of a pointer movement

// Rows of a mouse item 0xF0 .. 0xF6 of the insert menu, texts as the item's:
// a button is pressed, "50 ms" with the insert-delays option, released;
// wheel up is one released row, wheel down one pressed row.
MACRO_ROWS MouseItemRows(DWORD code, const std::u16string& text, bool insertDelays);
// Rows of a key stroke: pressed, "50 ms" with the option, released.
MACRO_ROWS KeyStrokeRows(DWORD vk, bool insertDelays);
// The key a one-key capture stands for: its key, or with modifiers only the
// first of left Ctrl, Shift, Alt, Win, right Ctrl, Shift, Alt, Win present.
// 0 when nothing was captured.
DWORD StrokeKeyOf(const KEY_COMBO& combo);
// An inserted or edited delay, held within MacroDelayRange.
DWORD LimitedDelay(long long ms, const MACRO_LIMITS& limits);

// ---- Recording ----

// The recorder of one editor: RecordKey turns each key event into rows.
// Start begins a recording with a clean state: the previous key, its flag
// and its time are forgotten, so the first key of a recording is never taken
// for a repeat of the last one before.
class CMacroRecorder {
 public:
  void Start();
  // A key press or release at `tickMs` (a monotonic clock). Returns 0 for a
  // repeat of the previous event (a held key), else 1. Keys without a code
  // add nothing. With `insertDelays` and rows already in the list, the time
  // since the previous event, when positive, becomes a delay row first, cut
  // to the maximum delay. A key that takes the cleaned rows past the event
  // maximum fills the recording (Full): the rows are cleaned and cut by the
  // macro cut rule (CutRowsToEventMaximum), so they end with no key held, and
  // later keys add nothing.
  int RecordKey(DWORD vk, bool up, DWORD tickMs, bool insertDelays, MACRO_ROWS& rows, const MACRO_LIMITS& limits);
  // Key events taken in this recording.
  int Count() const { return m_nCount; }
  // The recording reached the event maximum.
  bool Full() const { return m_bFull; }

 private:
  int m_nCount = 0;
  bool m_bFull = false;
  DWORD m_dwLastVk = 0;
  bool m_bLastUp = false;
  bool m_bHasLast = false;
  DWORD m_dwLastTick = 0;
};

// ---- Options ----

struct MACRO_OPTIONS {
  int bInsertDelays;  // +12
  int nLoopMode;      // +16: 0 repeat the count, 1, 2
  int nLoopCount;     // +104; 1 in loop modes 1 and 2
};
MACRO_OPTIONS OptionsOf(const ST_MACRO& rec);
// Stores the options: in loop mode 0 the count (1 when it is 0), in the
// other modes, whose loop-count edit is empty, a count of 1.
void StoreOptions(ST_MACRO* rec, const MACRO_OPTIONS& options);
// The loop-count box holds LoopCountRange by the box rule (valuebox.h): what
// it shows is the count stored, an empty box the count 1.

// ---- Names ----

// NameCheck (Ok, Empty, Invalid) is the recoil-macro editor's, bulletrules.h.
inline constexpr const char16_t* MACRO_MSG_INVALID_NAME = u"Invalid name.";

// The name rule of new and renamed macros and folders: the entry is cut to
// 39 characters, refused when it holds one of / \ ? + = - * & % ! # or is
// not one safe file name, cut at its last '.', and refused as empty last
// (also when only blanks are left, IsBlankName; blanks around a name stay). A
// folder name may not begin with '.' or '$' (every walk skips such folders).
NameCheck ValidateMacroName(std::u16string_view entry, bool folder, std::u16string* name);
// The names imported files and folders give their items: ImportedItemName
// (macroexchange.h).
// Case-blind comparison of item names, as sibling clashes are tested.
bool SameMacroName(std::u16string_view a, std::u16string_view b);

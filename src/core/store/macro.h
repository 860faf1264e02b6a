// Macros and recoil macros: one fixed record of 1,480 bytes each, and the two
// stores that hold every known record while the program runs. Key records
// refer to a record by its identifier.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "core/app/mylist.h"

constexpr DWORD MACRO_MAGIC = 0xFAFB88A0;
constexpr size_t MACRO_RECORD_SIZE = 1480;
constexpr int MACRO_NAME_CHARS = 40;        // 39 used, then the terminator
constexpr int MACRO_EVENT_SLOTS = 171;      // room in the record
constexpr int MACRO_MAX_EVENTS = 170;       // what the program writes; the last slot stays 0
constexpr DWORD MACRO_ID_MASK = 0xFFFFFF;   // identifiers the program gives are 24 bits

// Change bits of dwFlags; files always carry both clear.
constexpr DWORD MACRO_FLAG_EVENTS_CHANGED = 0x80000000;
constexpr DWORD MACRO_FLAG_SETTINGS_CHANGED = 0x40000000;
constexpr DWORD MACRO_FLAGS_CHANGED = MACRO_FLAG_EVENTS_CHANGED | MACRO_FLAG_SETTINGS_CHANGED;

constexpr BYTE MACRO_LOCK_MARK = 199;

// Event codes beside the virtual-key codes.
constexpr WORD MACRO_CODE_MS_FIRST = 240;  // 240 left ... 246
constexpr WORD MACRO_CODE_MS_LAST = 246;
constexpr WORD MACRO_CODE_BUTTON_LAST = 244;  // 240 .. 244 are buttons, held until released
constexpr WORD MACRO_CODE_MOVE = 252;      // a mouse movement; state holds the packed movement

// One event. The list starts at offset 106, so the 32-bit delay is kept as two
// 16-bit halves: the record needs no packing and no field is ever misaligned.
struct MACRO_EVENT {
  WORD wCode;      // key or mouse code; see IsEventListEnd for the end of the list
  WORD wState;     // 1 pressed, 0 released; a movement for code 252
  WORD wDelay[2];  // milliseconds, low half first (a little-endian u32)

  DWORD Delay() const { return DWORD(wDelay[0]) | (DWORD(wDelay[1]) << 16); }
  void SetDelay(DWORD ms) {
    wDelay[0] = WORD(ms);
    wDelay[1] = WORD(ms >> 16);
  }
};

constexpr MACRO_EVENT MakeMacroEvent(WORD code, WORD state, DWORD delayMs) {
  return MACRO_EVENT{code, state, {WORD(delayMs), WORD(delayMs >> 16)}};
}

struct ST_MACRO {
  DWORD dwMagic;       // MACRO_MAGIC
  DWORD dwId;          // identifier, never 0; NewId gives 24 bits, one read from a file is kept and compared whole
  DWORD dwFlags;       // MACRO_FLAG_* change bits
  DWORD dwKey;         // macro: insert-delays switch; recoil macro: its key code (240)
  int32_t nRepeatMode; // 0, 1 or 2
  char16_t szName[MACRO_NAME_CHARS];
  BYTE BufferID;       // device buffer 1-10 during an apply, else 0; kind 5/12 in a key configuration
  BYTE byReserved1;
  BYTE byLock;         // MACRO_LOCK_MARK: locked
  BYTE byReserved2;
  WORD LoopCount;
  MACRO_EVENT Events[MACRO_EVENT_SLOTS];
  BYTE abyTail[6];
};

static_assert(sizeof(MACRO_EVENT) == 8 && alignof(MACRO_EVENT) == 2);
static_assert(offsetof(MACRO_EVENT, wState) == 2);
static_assert(offsetof(MACRO_EVENT, wDelay) == 4);
static_assert(sizeof(ST_MACRO) == MACRO_RECORD_SIZE);
static_assert(offsetof(ST_MACRO, dwMagic) == 0);
static_assert(offsetof(ST_MACRO, dwId) == 4);
static_assert(offsetof(ST_MACRO, dwFlags) == 8);
static_assert(offsetof(ST_MACRO, dwKey) == 12);
static_assert(offsetof(ST_MACRO, nRepeatMode) == 16);
static_assert(offsetof(ST_MACRO, szName) == 20);
static_assert(offsetof(ST_MACRO, BufferID) == 100);
static_assert(offsetof(ST_MACRO, byReserved1) == 101);
static_assert(offsetof(ST_MACRO, byLock) == 102);
static_assert(offsetof(ST_MACRO, byReserved2) == 103);
static_assert(offsetof(ST_MACRO, LoopCount) == 104);
static_assert(offsetof(ST_MACRO, Events) == 106);
static_assert(offsetof(ST_MACRO, abyTail) == 1474);

// Where a record's event list ends, for every reader (the editors, the
// device encoders, the buffer and event counters, the loads and imports): at
// the first event whose low code byte and delay are both 0. A click of key 0
// that has a delay, or a key event of key 0 (code 0x100), does not end it.
bool IsEventListEnd(const MACRO_EVENT& e);
// The length of a record's event list: the events before the first
// IsEventListEnd, at most `max` (itself at most MACRO_EVENT_SLOTS).
int EventListLength(const ST_MACRO* rec, int max);
// The same over the whole record: every walk over a record's events stops here.
int MacroEventCount(const ST_MACRO* rec);

// ---- Cutting a macro short ----
// Every cut of a macro (a keyboard's macro buffer, the event maximum of the
// devices configured, reached by a save or a recording) follows one rule: the
// macro keeps its longest beginning after which every key and mouse button it
// still holds is released, those releases included in what must fit, so a cut
// macro never leaves a key held. The cut point moves back until they fit.
// Recoil macros are not cut so: their clicks carry a hold time in the state.

// What a cut keeps: the first `events` events, then a release of each entry
// of `releases` (what the key function named), the last pressed first.
struct MACRO_CUT {
  int events = 0;
  std::vector<WORD> releases;
};
// The key an event presses or releases.
using MacroKeyOf = std::function<WORD(const MACRO_EVENT&)>;
// Whether the first `events` events with `releases` releases after them fit.
using MacroCutFits = std::function<bool(int events, int releases)>;
// The cut of a macro that must lose events: the longest beginning of at most
// `longest` events for which `fits` holds with a release of every key still
// held there. `keyOf` names the key of an event (0: the event holds nothing,
// a wheel step or a movement); state 0 releases it, any other presses it.
MACRO_CUT CutMacroEvents(const MACRO_EVENT* events, int longest, const MacroKeyOf& keyOf,
                         const MacroCutFits& fits);
// The key or mouse button an event of a macro holds until its release: key
// codes 1 to 239 and the buttons 240 to 244 (the code's low byte); 0 for
// wheel steps, movements and events without a key.
WORD MacroHeldKey(const MACRO_EVENT& e);

// A macro's name: the one name the macro tree, the pickers, the key captions,
// the exports and every message give a macro or recoil macro (a window shows
// it through ShownName). A record loaded from a file is named after the file
// (NameAfterFile) and a rename in the editors moves file and record together,
// so it is the title of the macro's file. Empty for null.
std::u16string MacroName(const ST_MACRO* rec);
// Gives a record that a load read from its file the file's title as its name
// (at most 39 characters, as the loads cut titles): a file the user renamed
// names its macro by its new name, whatever name the record inside it kept.
// The file is not written: the next load names the record the same way, and
// a record the editor writes takes the name with it. A file renamed while
// the program runs names its stored record as the folders are taken in
// (macrowatch.h). A title that is empty leaves the record's name as it is.
void NameAfterFile(ST_MACRO* rec, std::u16string_view title);

// Whether two records hold the same macro: the same events and settings,
// whatever their identifiers, change bits, device buffers and names (a
// stored record is named after its file, which an import may have numbered).
bool SameMacro(const ST_MACRO& a, const ST_MACRO& b);

// Makes a record read from outside safe to use: the name is terminated and the
// last event slot is cleared, so the event list always ends inside the record.
void TerminateMacroRecord(ST_MACRO* rec);
// The same for a macro: one whose event list fills every slot (longer than the
// MACRO_MAX_EVENTS the record holds; a foreign file) is cut by the macro cut
// rule to MACRO_MAX_EVENTS, ending with a release (no delay, the code of its
// last press) of every key and button it still holds there. Returns the events
// of the list not kept (0 when it fit).
int FitMacroToRecord(ST_MACRO* rec);

// Identifier for a new macro, recoil macro or profile, at once: from the time
// of day (hour << 20 | minute << 14 | second << 8 | milliseconds & 0xFF, 24
// bits), or the one after the last given while the clock has not passed it,
// so that no two calls of a run give the same; then the next that is non-zero,
// used by no record of either store and named by no key (macroids.h).
DWORD NewId();

// A fresh macro: magic, NewId, insert-delays on, loop count 1, no events,
// the name cut to 39 characters. 0 when either pointer is null.
int NewMacroRecord(const char16_t* name, ST_MACRO* dest);
int NewMacroRecord(std::u16string_view name, ST_MACRO* dest);

// A fresh recoil macro: `count` times {key, keyState, 10 ms} (only the first
// when keyOnce is set) each followed by {252, moveState, moveDelay}, stopping
// at 170 events. 0 when the name or the destination is null.
int NewBulletRecord(const char16_t* name, ST_MACRO* dest, int count, WORD keyState, DWORD moveDelay, DWORD key,
                    WORD moveState, int keyOnce);

void SetMacroLocked(ST_MACRO* rec);
int IsMacroLocked(const ST_MACRO* rec);

// The stores. Each owns copies of 1,480-byte records, found by the
// identifier they were added with: a stored record's identifier is never
// written in place (a record under another identifier is removed and added).
extern CMyList g_MacroList;
extern CMyList g_BulletList;

int InitMacroList();
int InitBulletList();
void FreeMacroList();
void FreeBulletList();

// Macro store.
ST_MACRO* AddMacro(const ST_MACRO* rec);
void RemoveMacro(DWORD id);
ST_MACRO* FindMacro(DWORD id);
ST_MACRO* FindMacroByBufferId(int number);
int FindFreeBufferId();
void ClearMacroBufferIds();
int GetMacroCount();

// Recoil-macro store.
ST_MACRO* AddBullet(const ST_MACRO* rec);
void RemoveBullet(DWORD id);
ST_MACRO* FindBullet(DWORD id);
// The stored record of the kind (0 macro, 1 recoil macro), or null, without
// the debug line of a miss: for the folder walks, to which a miss is an
// answer (a new file), not a fault.
ST_MACRO* LookUpStored(int kind, DWORD id);
ST_MACRO* FindBulletByBufferId(int number);
int FindFreeBulletBufferId();
void ClearBulletBufferIds();
int GetBulletCount();

// True when a record of either store carries the identifier.
bool IsMacroIdInUse(DWORD id);

// Calls fn for every record of a store, in order.
template <typename Fn>
void ForEachMacro(CMyList& list, Fn fn) {
  for (MYLIST_NODE* n = list.GetHead(); n; n = n->pNext)
    if (n->pData) fn(static_cast<ST_MACRO*>(n->pData));
}

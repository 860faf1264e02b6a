// What the three mouse lighting panels store, without a window: the
// standard panel (one of 11 effects with speed, brightness, direction,
// colourful flag and eight colours, previewed on the mouse picture), the
// per-mode panel (six lighting modes with a sub-mode and two levels packed
// into one word) and the two-zone panel (two zone effects packed into the
// block's selected-effect word, one settings entry per zone).
//
// Each panel keeps its controls' state in one of the structures below. A
// Load function fills it from the lighting block of the profile's current
// mouse mode, a Pick function from the user's choice, and a Store function
// writes it back. Every index read from a block is range-checked before it
// is used; a level a slider cannot show is loaded as the slider shows it (its
// lowest level), so the caption and the next store agree with the slider.
// The state names the effect or mode its controls were loaded from or
// picked; while it names none (-1), nothing is stored: a drop-down that
// shows no item never has its leftover written into the profile.
//
// MsLedAsShown is the one answer to "what does a stored block hold, as its
// panel shows it": the panels load through the same Shown functions, and
// Reset, new profiles, the profile and .bkm loads and the mouse's encoder
// pass each mode's block through it, so what is stored and sent is what
// the panel of that mode shows.
//
// Plain code: every configuration value arrives as an argument.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "core/lighting/mseffect.h"
#include "core/store/profile.h"

struct ST_MS_LED_OPT;
struct ST_MS_VAR;

// The lighting block of the profile's current mouse mode (a stored mode
// outside 0 .. 2 counts as 0); null for null.
MS_LED_BLOCK* GetMsLedBlock(PROFILE* p);

// The level a slider of levels lo .. hi stands on after being set to v: v
// itself, or lo for a value outside the range.
int MsSliderLevel(int v, int lo, int hi);
// The brightness caption of level 1 .. 4: "%x %%" of 0x25, 0x50, 0x75, 0x100
// ("25 %" .. "100 %"); a level outside takes level 1's, as the slider does.
std::u16string MsBrightCaption(int level);

// Whether swatch `id` of the standard panel may be switched off: swatch 7
// always; one of swatches 0 .. 6 only while at least one other among them
// stays on (CanDisableSwatch, core/lighting/ledrules.h). `on` holds eight
// states.
bool MsCanDisableSwatch(const bool on[8], int id);

// The panel a firmware code ([OPT] MsFw) gets: the standard panel below 256
// and for every code of type 3 (low nibble 3: its mouse takes the standard
// effects' layout), the two-zone panel for the rest of family 3, the
// per-mode panel for the rest of families 1 and 2.
enum class MsLedPanel { Standard, PerMode, TwoZone };
MsLedPanel MsLedPanelOf(int fw);

// What decides how a stored block is shown: the firmware code and [MS]
// LedMask and ShowReaction (the standard list's items).
struct MS_LED_LOOK {
  int fw = 0;
  DWORD ledMask = 0;
  int showReaction = 0;
};
// The look of firmware code `fw` under the [MS] block `ms`.
MS_LED_LOOK MsLedLookOf(int fw, const ST_MS_VAR& ms);

// The block as the panel of `look.fw` shows it and stores it again: the
// selected effect (mode, zone effects) it loads, with every level it holds
// read as its slider shows it and its entry written as the panel writes it.
// A block the panel shows nothing of (a standard effect past the list on a
// code not of type 3, a per-mode mode past 5) stays as it is. Entries that
// are not selected stay as they are: a pick reads them through the same
// slider rule. The same block gives the same result every time.
void MsLedAsShown(MS_LED_BLOCK* b, const MS_LED_LOOK& look);

// ---- Standard panel (MsFw below 256, or of type 3) ----

constexpr int MS_STD_EFFECTS = 11;
constexpr int MS_STD_SPEEDS = 3;
constexpr int MS_BRIGHT_LEVELS = 4;

// The controls an effect shows: its row of the mouse effect option table.
struct MS_STD_VIEW {
  bool speed = false;
  bool bright = false;
  bool direction = false;
  bool colourful = false;
  int swatches = 0;  // 0 .. 8
};
// Row `effect` of the 15 option rows; nothing shown outside 0 .. 14. A
// swatch count above 8 counts as 8.
MS_STD_VIEW MsStdView(const ST_MS_LED_OPT* rows, int effect);

// The standard panel's controls.
struct MS_STD_STATE {
  int effect = -1;  // 0 .. 13 loaded or picked; -1 none
  int speed = 1;    // 1 .. 3
  int bright = 1;   // 1 .. 4
  bool up = false;  // direction: up (stored 3), else down (stored 4)
  bool colourful = false;
  COLORREF clr[MS_LED_ENTRY_COLORS] = {};
  bool on[MS_LED_ENTRY_COLORS] = {};
};

// The block's selected effect with everything its entry holds (mask,
// direction and colourful flag included). A selected effect outside 0 .. 10
// loads `fallback` instead when that is one of 0 .. 10; otherwise it loads
// nothing: false, with `s` unchanged. (A type-3 mouse's block may hold what
// the per-mode or two-zone panel stored; it reads as the list's first
// effect.)
bool MsStdLoad(const MS_LED_BLOCK& b, MS_STD_STATE* s, int fallback = -1);
// What the panel shows of the block: MsStdLoad with, on a code of type 3,
// the list's first effect as the fallback (none when the list is empty).
bool MsStdShown(const MS_LED_BLOCK& b, const MS_LED_LOOK& look, MS_STD_STATE* s);
// The user picks effect e (0 .. 13): its speed, brightness and colours from
// its entry, exactly its shown swatches on (all eight for effect 7 when it
// shows none); the direction and colourful flag stay. Nothing outside 0 .. 13.
void MsStdPick(const MS_LED_BLOCK& b, int effect, const MS_STD_VIEW& v, MS_STD_STATE* s);
// The selected effect and its entry; nothing while no effect is held.
void MsStdStore(const MS_STD_STATE& s, MS_LED_BLOCK* b);

// The UI text key of effect i's name: "" outside 0 .. 10.
std::string MsStdEffectNameKey(int i, bool fwType3, int showReaction);
// [MS] LedMask with effect 9 hidden when ShowReaction is 0 (the list's
// items: LedEffectItems, core/lighting/ledrules.h).
DWORD MsStdListMask(DWORD ledMask, int showReaction);

// The preview record of the held effect (an Off record when none is held).
// `tail` holds the seven [MS] clrEffectTail colours.
void MsStdPreview(const MS_STD_STATE& s, bool fwType3, const COLORREF tail[7], MsEffectRecord* out);

// ---- Per-mode panel (MsFw 256 or more, family not 3, type not 3) ----

constexpr int MS_SIG_MODES = 6;  // 0 .. 4 in the list; 5 only from a stored profile
constexpr int MS_SIG_LEVELS = 10;

// The entry's packed word: sub-mode in bits 0 .. 7, level A in 8 .. 15 (0
// reads as 4), level B in 16 .. 23 (0 reads as 3).
struct MS_SIG_PACKED {
  int sub = 0;
  int levelA = 4;
  int levelB = 3;
};
MS_SIG_PACKED MsSigUnpack(DWORD packed);
// The low byte of each, bits 24 .. 31 zero.
DWORD MsSigPack(int sub, int levelA, int levelB);

// What a mode shows. `subList` is the sub-mode list's item list, -1 hidden.
struct MS_SIG_VIEW {
  bool speed = false;   // bar 148, levels 1 .. 5 (table A)
  bool speed2 = false;  // bar 152, levels 1 .. 6 (table B)
  bool bright = false;
  bool swatch = false;
  int subList = -1;
  bool levelA = false;
  bool levelB = false;
};
// Mode 0 .. 5 of firmware family 2 or another family, with sub-mode `sub`;
// nothing outside 0 .. 5.
MS_SIG_VIEW MsSigView(int mode, bool family2, int sub);
// The sub-mode items of list 0 and 1: values and UI text keys.
struct MS_SIG_ITEM {
  int value;
  const char* key;
};
std::vector<MS_SIG_ITEM> MsSigSubItems(int list);
// The sub-mode mode m shows, and so stores: the loaded one when the mode's
// list offers it or the mode has no list (family 2; modes 0, 1 and 5), else
// the list's first item (a fresh entry's 0 among them), as a level 0 reads
// as its default.
int MsSigShownSub(int mode, bool family2, int sub);

struct MS_SIG_STATE {
  int mode = -1;   // 0 .. 5 loaded or picked; -1 none
  int speed = 1;   // bar 148, 1 .. 5
  int speed2 = 1;  // bar 152, 1 .. 6
  int bright = 1;  // 1 .. 4
  COLORREF clr = 0;
  int sub = 0;     // the loaded or picked sub-mode, stored as it is
  int levelA = 4;  // 1 .. 10
  int levelB = 3;  // 1 .. 10
};
// Mode m's entry into the controls (SelectMode). False, with `s` unchanged,
// for m outside 0 .. 5.
bool MsSigLoad(const MS_LED_BLOCK& b, int mode, MS_SIG_STATE* s);
// What the panel shows of mode m's entry: MsSigLoad with the sub-mode the
// mode shows (MsSigShownSub).
bool MsSigShown(const MS_LED_BLOCK& b, int mode, bool family2, MS_SIG_STATE* s);
// The selected mode and its entry: speed by the mode's bar (none for modes
// 0 and 1), brightness, colour 0 and the packed word; nothing while no mode
// is held.
void MsSigStore(const MS_SIG_STATE& s, MS_LED_BLOCK* b);

// The speed caption of level v: table A "4S" .. "8S" (v 1 .. 5) or table B
// "1S" .. "6S" (v 1 .. 6); outside, the table's first entry, as the slider
// shows it.
std::u16string MsSigSpeedCaption(bool tableB, int v);
// The UI text key of mode i's name: "" outside 0 .. 4.
std::string MsSigModeNameKey(int i);

// ---- Two-zone panel (MsFw >> 8 is 3, type not 3) ----

constexpr int MS_2L_EFFECTS = 5;
constexpr int MS_2L_SWATCHES = 7;
constexpr int MS_2L_SPEEDS = 4;

// The selected-effect word: zone 1 in bits 0 .. 7, zone 2 in 16 .. 23; a
// zone's value above 4 loads as 0.
void Ms2LightUnpack(DWORD word, int* zone1, int* zone2);
DWORD Ms2LightPack(int zone1, int zone2);

// The controls of one zone: row `effect` of the option table.
struct MS_2L_VIEW {
  bool speed = false;
  bool bright = false;
  int swatches = 0;  // 0 .. 7
};
MS_2L_VIEW Ms2LightView(const ST_MS_LED_OPT* rows, int effect);

struct MS_2L_ZONE {
  int effect = -1;  // 0 .. 4 loaded or picked; -1 none
  int speed = 1;    // 1 .. 4
  int bright = 1;   // 1 .. 4
  DWORD colourful = 0;  // never shown: goes back as it was read
  COLORREF clr[MS_2L_SWATCHES] = {};
  bool on[MS_2L_SWATCHES] = {};
};
// The zone's entry for effect e (0 .. 4; the entry is the zone's whatever
// e is); effect 0 switches swatch 0 on. Nothing outside 0 .. 4.
void Ms2LightLoadZone(const MS_LED_ENTRY& entry, int effect, MS_2L_ZONE* z);
// The zone's entry: speed, brightness, colourful flag, colours 0 .. 6 and
// the mask (0xFF with the bit of every switched-off swatch cleared).
void Ms2LightStoreZone(const MS_2L_ZONE& z, MS_LED_ENTRY* entry);
// Both zones into the block; a zone that holds no effect keeps its stored
// value and entry.
void Ms2LightStore(const MS_2L_ZONE& z1, const MS_2L_ZONE& z2, MS_LED_BLOCK* b);
// A click asking swatch i of a zone to go on or off: false (nothing
// changes) while the zone shows effect 0, for an index outside 0 .. 6, or
// when it would switch off the zone's last swatch.
bool Ms2LightSwatchClick(MS_2L_ZONE* z, int i, bool enable);
// "%d S" of a speed level (1 .. 4; outside, level 1's).
std::u16string Ms2LightSpeedCaption(int v);
// The UI text key of effect i's name: "" outside 0 .. 4.
std::string Ms2LightEffectNameKey(int i);

// What the pad lighting panel (CLedPadDlg_Std) stores and shows, without a
// window: which controls each of the 11 pad effects offers, the controls'
// values and how they map to the profile's PadLedBlock and back, and the
// arguments of the preview record.
//
// The panel stores the effect its controls were loaded from or the one the
// user picked; a stored selected effect outside 0 .. 10 loads nothing, so
// nothing is stored until the user picks an effect. What the controls show
// of an entry is what is stored and sent of it (PadLedAsShown).
#pragma once
#include "base/types.h"
#include "core/store/padblock.h"

constexpr int PAD_LED_SWATCHES = 7;
// Speed and brightness values the panel's bars report and take.
constexpr int PAD_SPEED_VALUES[3] = {1, 2, 3};
constexpr int PAD_BRIGHT_VALUES[4] = {0x20, 0x50, 0x70, 0x100};
// Direction words of an entry.
constexpr DWORD PAD_DIR_CLOCKWISE = 6;
constexpr DWORD PAD_DIR_ANTICLOCKWISE = 5;
// Swatch colours at creation, and those an effect picked in the list starts with.
constexpr COLORREF PAD_CREATE_COLOURS[7] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFF0080, 0x03C6FA, 0x6A03FA, 0xFA00FA};
constexpr COLORREF PAD_PICK_COLOURS[7] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFF0080, 0x03C6FA, 0x6A03FA, 0xFFFFFF};
// The fixed palette of the preview: red, green, blue, orange, magenta, cyan, white.
constexpr COLORREF PAD_PREVIEW_PALETTE[7] = {0x0000FF, 0x00FF00, 0xFF0000, 0x0080FF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Whether e is one of the pad's effects (0 .. 10).
bool PadEffectValid(int e);

// The controls effect e shows.
struct PAD_EFFECT_VIEW {
  bool speed = false, direction = false, brightness = false;
  int swatches = 0;  // 0, 1 or 7
};
PAD_EFFECT_VIEW PadEffectView(int e);

// The values the panel's controls hold.
struct PAD_LED_CONTROLS {
  int effect = -1;  // loaded or picked; -1: none (nothing is stored)
  int speed = PAD_SPEED_VALUES[0];
  int bright = PAD_BRIGHT_VALUES[0];
  bool check = false;
  bool clockwise = true;
  COLORREF colour[PAD_LED_SWATCHES] = {};
  bool enabled[PAD_LED_SWATCHES] = {};
};

// The level a stored brightness the bar cannot show is shown, stored and
// sent at: the full level, which the pad and the preview already read any
// other value as.
constexpr int PAD_BRIGHT_UNKNOWN = PAD_BRIGHT_VALUES[3];
// A bar's value for a stored speed or brightness: the stored one when it is
// one of the bar's values, else the lowest speed (1) or PAD_BRIGHT_UNKNOWN.
int PadShownSpeed(DWORD stored);
int PadShownBright(DWORD stored);
// The one answer to "what does a stored entry hold, as the panel shows it
// when its effect is picked": its speed and brightness as the bars show them
// and its direction as the buttons store it (6 clockwise, else 5); the check
// flag, colours, mask and last 8 bytes as they are.
PAD_LED_ENTRY PadEntryAsShown(const PAD_LED_ENTRY& e);
// Every entry of the block, selected or not, through PadEntryAsShown; the
// selection stays. Reset, new profiles, the profile and .bkm loads and the
// pad's encoder pass the block through it, so what is stored and sent is
// what the panel shows. The same block gives the same result every time.
void PadLedAsShown(PadLedBlock* block);

// The user picked effect e (SelectEffect): the pick colours, exactly the
// shown swatches enabled, speed 2 where the speed bar is shown; brightness,
// direction and check stay. Nothing for an e outside 0 .. 10.
void PadPickEffect(PAD_LED_CONTROLS& c, int e);
// LoadFromProfile: the selected effect's entry, as PadEntryAsShown reads
// it, into `c`. A selected effect outside 0 .. 10 changes nothing (false).
bool PadLoadControls(const PadLedBlock& block, PAD_LED_CONTROLS& c);
// SaveToProfile: the selected effect and its entry (the last 8 bytes kept);
// nothing (false) without a loaded or picked effect.
bool PadStoreControls(PadLedBlock& block, const PAD_LED_CONTROLS& c);

// The arguments of the preview record.
struct PAD_PREVIEW_ARGS {
  int level = 10;      // 2, 5, 8 or 10 from the brightness
  int speed = 1;
  int direction = 3;   // 3 clockwise, 4 anticlockwise
  COLORREF enabled[PAD_LED_SWATCHES] = {};  // enabled colours in swatch order, zero past count
  int count = 0;
};
PAD_PREVIEW_ARGS PadPreviewArgs(const PAD_LED_CONTROLS& c);

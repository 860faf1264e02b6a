// The rules every lighting panel shares, without a window: the effect and
// game-group names, which effects an effect list offers under a mask, when a
// colour swatch may be switched off, the captions of the speed and
// brightness bars, and the keyboard panel's layout rectangles. The widgets
// (src/ui/lighting/ledbase.h) only show what these decide.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

// Control ids of the speed and brightness bars of every lighting panel.
constexpr UINT IDC_LED_SPEED_BAR = 148;
constexpr UINT IDC_LED_BRIGHT_BAR = 149;
// Colour swatches a toggling panel counts when one is switched off.
constexpr int LED_TOGGLE_SWATCHES = 7;
// Thumb size of the lighting panels' bars, for their evenly spaced positions.
constexpr int LED_BAR_THUMB = 18;
// Brightness captions of the mouse panels for levels 1 to 4, printed "%x %%".
constexpr int LED_MS_BRIGHT_TABLE[4] = {0x25, 0x50, 0x75, 0x100};

// The UI text tc_kb_led<i + 1> for 0 <= i <= 16; empty text otherwise.
std::u16string GetKbLedName(int i);
// The UI text tc_game_mode<i + 1> for 0 <= i <= 9; empty text otherwise.
std::u16string GetGameModeName(int i);

// The effect indexes 0 .. count - 1 an effect list offers: those whose bit
// in `mask` is clear (an index of 32 or more has no bit and is offered).
std::vector<int> LedEffectItems(int count, DWORD mask);
// Whether bit i of a configured LedMask hides effect i.
bool IsLedEffectMasked(int i, DWORD mask);

// Whether a swatch of a toggling panel may be switched off: only while more
// than one of the first LED_TOGGLE_SWATCHES swatches is enabled, so the last
// enabled one stays. `enabled` holds n flags.
bool CanDisableSwatch(const bool* enabled, int n);

// "%d" of a level.
std::u16string LevelCaption(int value);
// "%x %%" of a value: 0x25 reads "25 %", 0x100 reads "100 %".
std::u16string HexPercentCaption(int value);

// The keyboard panel's rectangles (panel client pixels), LayoutLedPanels.
struct KB_LED_LAYOUT {
  RECT keyMode, lightMode, effectList, brightBar, speedBar, leftDir, rightDir, groupList, paintColour, fillColour;
  RECT swatch[7];
  RECT colourful;
};
// Bar width of the keyboard panel.
constexpr int KB_LED_BAR_W = 170;
// Fills and returns the module's one set of keyboard panel rectangles; the
// same values on every call.
const KB_LED_LAYOUT& LayoutLedPanels();

/*
 * Helpers for the LED settings panels: localized names of keyboard LED modes and game modes,
 * filtering effect indices by a mask, guarding swatch toggles, formatting captions, and computing
 * the panel control rectangles.
 */
#include "core/lighting/ledrules.h"

#include <cstdio>

#include "base/strutil.h"
#include "core/text/texttable.h"

// Indices 0 to 16 map to the text table's entries 1 to 17; any other index gives an empty string.
std::u16string GetKbLedName(int i) {
  if (i < 0 || i > 16) return {};
  return g_Text.tc_kb_led(i + 1);
}

std::u16string GetGameModeName(int i) {
  if (i < 0 || i > 9) return {};
  return g_Text.tc_game_mode(i + 1);
}

// Bit i set hides effect i; indices outside 0..31 are never masked, so LedEffectItems keeps them.
bool IsLedEffectMasked(int i, DWORD mask) { return i >= 0 && i < 32 && ((mask >> i) & 1u) != 0; }

std::vector<int> LedEffectItems(int count, DWORD mask) {
  std::vector<int> items;
  for (int i = 0; i < count; ++i)
    if (!IsLedEffectMasked(i, mask)) items.push_back(i);
  return items;
}

// True only while more than one of the first LED_TOGGLE_SWATCHES swatches is on, so switching one
// off still leaves one on.
bool CanDisableSwatch(const bool* enabled, int n) {
  if (!enabled) return false;
  int on = 0;
  for (int i = 0; i < n && i < LED_TOGGLE_SWATCHES; ++i)
    if (enabled[i]) ++on;
  return on > 1;
}

std::u16string LevelCaption(int value) { return FromUtf8(std::to_string(value)); }

// Prints the value in hexadecimal followed by a percent sign: 100 gives "64 %".
std::u16string HexPercentCaption(int value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%x %%", static_cast<unsigned>(value));
  return FromUtf8(buf);
}

// Rectangles chain downward, each placed from the one above, so moving an upper control shifts
// those below. One static layout is rebuilt on each call and returned by reference. Example:
// keyMode's bottom 27 puts lightMode at 35..47 and effectList at 52..73.
const KB_LED_LAYOUT& LayoutLedPanels() {
  static KB_LED_LAYOUT l;
  const int w = KB_LED_BAR_W;
  l.keyMode = RECT{10, 15, 22, 27};
  l.lightMode = RECT{10, l.keyMode.bottom + 8, 22, l.keyMode.bottom + 20};
  // 170 wide, room beside the arrow for every language's longest effect name.
  l.effectList = RECT{10, l.lightMode.bottom + 5, 180, l.lightMode.bottom + 26};
  l.brightBar = RECT{20, l.lightMode.bottom + 70, 20 + w, l.lightMode.bottom + 88};
  l.speedBar = RECT{20, l.brightBar.bottom + 38, 20 + w, l.brightBar.bottom + 56};
  l.leftDir = RECT{20, l.speedBar.bottom + 44, 49, l.speedBar.bottom + 62};
  l.rightDir = RECT{l.leftDir.right + 20, l.leftDir.top, l.leftDir.right + 49, l.leftDir.bottom};
  l.groupList = RECT{20, l.brightBar.top, 158, l.brightBar.top + 15};
  l.paintColour = RECT{20, l.groupList.bottom + 50, 40, l.groupList.bottom + 70};
  // 100 right of the paint colour: its label ends before the fill colour's.
  l.fillColour = RECT{l.paintColour.right + 80, l.paintColour.top, l.paintColour.right + 100, l.paintColour.bottom};
  l.swatch[0] = RECT{l.leftDir.left, l.leftDir.top, l.leftDir.left + 20, l.leftDir.top + 20};
  // Seven swatches in a row, 20 wide with 10 between: swatch 1 spans 30 to 50 past swatch 0's
  // left.
  for (int i = 1; i < 7; ++i) {
    const RECT& p = l.swatch[i - 1];
    l.swatch[i] = RECT{p.right + 10, p.top, p.right + 30, p.bottom};
  }
  const RECT& s0 = l.swatch[0];
  l.colourful = RECT{s0.left, s0.bottom + 10, s0.left + 12, s0.bottom + 22};
  return l;
}

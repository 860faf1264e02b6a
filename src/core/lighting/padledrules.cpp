/*
 * Moves the pad lighting panel's control values between a PadLedBlock and a PAD_LED_CONTROLS,
 * without any window. kViews decides which controls an effect offers and how many swatches start
 * enabled. PadLoadControls reads the selected entry through PadEntryAsShown, so the controls only
 * receive speeds, brightnesses and directions the bars and buttons can display. PadStoreControls
 * writes the controls back into the entry of their effect. PadPreviewArgs turns the same controls
 * into preview arguments.
 */
#include "core/lighting/padledrules.h"

#include <algorithm>
#include <iterator>

namespace {

// speed, direction, brightness, swatches of effects 0 .. 10.
constexpr PAD_EFFECT_VIEW kViews[PAD_LED_EFFECTS] = {
    {true, true, true, 0},   {false, false, true, 1}, {true, true, true, 0},   {true, false, false, 7},
    {true, false, true, 0},  {true, false, false, 0}, {true, false, true, 0},  {true, false, true, 0},
    {true, false, true, 0},  {true, false, true, 0},  {false, false, false, 0},
};

template <size_t N>
bool IsOneOf(DWORD v, const int (&values)[N]) {
  // The upper bound rejects stored words above INT_MAX, whose cast to int would go negative; none
  // of the listed values is negative, so such a word never counts as listed.
  return std::find(std::begin(values), std::end(values), static_cast<int>(v)) != std::end(values) &&
         v <= 0x7FFFFFFF;
}

}  // namespace

bool PadEffectValid(int e) { return e >= 0 && e < PAD_LED_EFFECTS; }

// An out-of-range effect gets a default view: no speed, direction or brightness controls and no
// swatches.
PAD_EFFECT_VIEW PadEffectView(int e) { return PadEffectValid(e) ? kViews[e] : PAD_EFFECT_VIEW{}; }

void PadPickEffect(PAD_LED_CONTROLS& c, int e) {
  if (!PadEffectValid(e)) return;
  const PAD_EFFECT_VIEW v = kViews[e];
  c.effect = e;
  // Each swatch is reset to its pick colour, and only the first v.swatches are enabled; with 7
  // swatches all are, with 0 none are.
  for (int i = 0; i < PAD_LED_SWATCHES; ++i) {
    c.colour[i] = PAD_PICK_COLOURS[i];
    c.enabled[i] = i < v.swatches;
  }
  // Speed is reset only for effects showing the speed bar, and brightness, direction and check are
  // left untouched.
  if (v.speed) c.speed = 2;
}

int PadShownSpeed(DWORD stored) {
  return IsOneOf(stored, PAD_SPEED_VALUES) ? static_cast<int>(stored) : PAD_SPEED_VALUES[0];
}

int PadShownBright(DWORD stored) {
  return IsOneOf(stored, PAD_BRIGHT_VALUES) ? static_cast<int>(stored) : PAD_BRIGHT_UNKNOWN;
}

PAD_LED_ENTRY PadEntryAsShown(const PAD_LED_ENTRY& e) {
  PAD_LED_ENTRY shown = e;
  shown.nSpeed = static_cast<DWORD>(PadShownSpeed(e.nSpeed));
  shown.nBright = static_cast<DWORD>(PadShownBright(e.nBright));
  // Any direction word other than clockwise, including 0 or garbage, is read as anticlockwise.
  shown.nDirection = e.nDirection == PAD_DIR_CLOCKWISE ? PAD_DIR_CLOCKWISE : PAD_DIR_ANTICLOCKWISE;
  return shown;
}

void PadLedAsShown(PadLedBlock* block) {
  if (!block) return;
  // Every entry is rewritten in place, not just the selected one, and nSelected is left alone.
  for (PAD_LED_ENTRY& e : block->Entry) e = PadEntryAsShown(e);
}

bool PadLoadControls(const PadLedBlock& block, PAD_LED_CONTROLS& c) {
  const DWORD s = block.nSelected;
  // The check happens before PadPickEffect, so a bad selection leaves `c` entirely unchanged.
  if (s >= DWORD(PAD_LED_EFFECTS)) return false;
  PadPickEffect(c, static_cast<int>(s));
  // PadPickEffect sets the effect and resets the swatches, then every field is overwritten from
  // the entry, so the pick colours and enabled flags it set do not survive.
  const PAD_LED_ENTRY e = PadEntryAsShown(block.Entry[s]);
  c.speed = static_cast<int>(e.nSpeed);
  c.bright = static_cast<int>(e.nBright);
  c.clockwise = e.nDirection == PAD_DIR_CLOCKWISE;
  c.check = e.nOption != 0;
  for (int i = 0; i < PAD_LED_SWATCHES; ++i) {
    c.colour[i] = e.clr[i];
    // Bit i of dwColorMask enables swatch i; for example, mask 0x05 enables swatches 0 and 2.
    c.enabled[i] = ((e.dwColorMask >> i) & 1u) != 0;
  }
  return true;
}

bool PadStoreControls(PadLedBlock& block, const PAD_LED_CONTROLS& c) {
  // Without a loaded or picked effect (-1), the block is left unchanged.
  if (!PadEffectValid(c.effect)) return false;
  block.nSelected = static_cast<DWORD>(c.effect);
  PAD_LED_ENTRY& e = block.Entry[c.effect];
  e.nSpeed = static_cast<DWORD>(c.speed);
  e.nBright = static_cast<DWORD>(c.bright);
  e.nOption = c.check ? 1 : 0;
  e.nDirection = c.clockwise ? PAD_DIR_CLOCKWISE : PAD_DIR_ANTICLOCKWISE;
  // The mask is rebuilt from scratch, so swatches disabled in the controls clear their bits.
  e.dwColorMask = 0;
  for (int i = 0; i < PAD_LED_SWATCHES; ++i) {
    e.clr[i] = c.colour[i];
    if (c.enabled[i]) e.dwColorMask |= 1u << i;
  }
  return true;
}

PAD_PREVIEW_ARGS PadPreviewArgs(const PAD_LED_CONTROLS& c) {
  PAD_PREVIEW_ARGS a;
  // Brightness 0x20, 0x50 and 0x70 map to levels 2, 5 and 8; 0x100 and any other value give the
  // full level 10.
  a.level = c.bright == 0x20 ? 2 : c.bright == 0x50 ? 5 : c.bright == 0x70 ? 8 : 10;
  a.speed = c.speed;
  a.direction = c.clockwise ? 3 : 4;
  for (int i = 0; i < PAD_LED_SWATCHES; ++i)
    if (c.enabled[i]) a.enabled[a.count++] = c.colour[i];
  return a;
}

// The pad lighting panel's rules: what each effect's controls store in the
// profile's PadLedBlock and show again on load, the effect a pick starts
// with, hostile stored values and the preview's arguments.
#include "core/lighting/padledrules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every byte starts at zero, so the later memcmp of whole blocks or entries compares only known
// bytes, with no padding or earlier values left in them.
PadLedBlock ZeroBlock() {
  PadLedBlock b;
  std::memset(&b, 0, sizeof b);
  return b;
}

// Each case stores one effect's controls, checks the twelve words they land in, then loads them
// back into fresh controls. Effects 0, 1, 3 and 10 cover both directions, the check on and off,
// and masks from no swatch to all seven.
TEST(PadLedRules, EachEffectsControlsAreStoredInItsBytesAndShownAgainOnLoad) {
  struct Case {
    int effect, speed, bright;
    bool clockwise, check;
    DWORD mask;
  } cases[] = {
      {0, 3, 0x100, true, false, 0},
      {1, 2, 0x20, false, false, 0x01},
      {3, 1, 0x50, true, true, 0x7F},
      {10, 2, 0x70, false, false, 0x42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    PadLedBlock b = ZeroBlock();
    // A marker in the entry's first reserved word, past the twelve stored words, shows that
    // storing writes only those words of the entry.
    b.Entry[c.effect].dwReserved[0] = 0xDEADBEEF;
    PAD_LED_CONTROLS in;
    in.effect = c.effect;
    in.speed = c.speed;
    in.bright = c.bright;
    in.clockwise = c.clockwise;
    in.check = c.check;
    for (int i = 0; i < 7; ++i) {
      // Swatch i gets i+1 in each of its three bytes, from 0x010101 up to 0x070707, so w[4] and
      // w[10] prove the first and last colours land in order; bit i of the mask enables swatch i.
      in.colour[i] = 0x10101u * (i + 1);
      in.enabled[i] = ((c.mask >> i) & 1) != 0;
    }
    ASSERT_TRUE(PadStoreControls(b, in));
    // The block is read as raw bytes: a four-byte selection word, then 56-byte entries, so effect
    // 3's words start at 4 + 168 = 172. Its twelve words hold speed, brightness, direction, check,
    // seven colours and the enable mask.
    const BYTE* raw = reinterpret_cast<const BYTE*>(&b);
    DWORD w[12];
    std::memcpy(w, raw + 4 + 56 * c.effect, sizeof w);
    EXPECT_EQ(DWORD(c.effect), b.nSelected);
    EXPECT_EQ(DWORD(c.speed), w[0]);
    EXPECT_EQ(DWORD(c.bright), w[1]);
    // A clockwise direction is stored as 6 and any other as 5.
    EXPECT_EQ(c.clockwise ? 6u : 5u, w[2]);
    EXPECT_EQ(c.check ? 1u : 0u, w[3]);
    EXPECT_EQ(0x10101u, w[4]);
    EXPECT_EQ(0x70707u, w[10]);
    EXPECT_EQ(c.mask, w[11]);
    EXPECT_EQ(0xDEADBEEFu, b.Entry[c.effect].dwReserved[0]) << "the last 8 bytes are kept";

    PAD_LED_CONTROLS out;
    ASSERT_TRUE(PadLoadControls(b, out));
    EXPECT_EQ(c.effect, out.effect);
    EXPECT_EQ(c.speed, out.speed);
    EXPECT_EQ(c.bright, out.bright);
    EXPECT_EQ(c.clockwise, out.clockwise);
    EXPECT_EQ(c.check, out.check);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(in.colour[i], out.colour[i]);
      EXPECT_EQ(in.enabled[i], out.enabled[i]);
    }
  }
}

TEST(PadLedRules, AStoredEffectOutsideTheElevenLoadsNothingAndNothingIsStored) {
  // 11 is one past the last effect, and 0xFFFFFFFF and 0x80000000 are negative when read as a
  // signed int, so the range check must hold for both readings.
  for (DWORD s : {11u, 0xFFFFFFFFu, 0x80000000u}) {
    PadLedBlock b = ZeroBlock();
    b.nSelected = s;
    PAD_LED_CONTROLS c;
    c.speed = 3;
    EXPECT_FALSE(PadLoadControls(b, c));
    // A failed load marks the controls with effect -1 but leaves their other fields as they were,
    // as speed 3 shows; storing those controls then fails without changing any byte of the block.
    EXPECT_EQ(-1, c.effect);
    EXPECT_EQ(3, c.speed);
    const PadLedBlock before = b;
    EXPECT_FALSE(PadStoreControls(b, c));
    EXPECT_EQ(0, std::memcmp(&before, &b, sizeof b));
  }
}

// Whatever the bars held before (another profile's levels), a level they
// cannot show loads as a fixed level of its own: the lowest speed, the full
// brightness; and so the entry reads as shown.
TEST(PadLedRules, SpeedAndBrightnessOutsideTheBarsValuesLoadAsSpeedOneAndFullBrightnessWhateverTheBarsHeld) {
  PadLedBlock b = ZeroBlock();
  b.nSelected = 4;
  // Speed 9, brightness 0x60 and direction 99 are none of the values the bars and direction
  // buttons offer.
  b.Entry[4].nSpeed = 9;
  b.Entry[4].nBright = 0x60;
  b.Entry[4].nDirection = 99;
  // The controls' previous brightness, 0x20 or 0x70, must not leak into the loaded value.
  for (int held : {0x20, 0x70}) {
    PAD_LED_CONTROLS c;
    c.speed = 3;
    c.bright = held;
    ASSERT_TRUE(PadLoadControls(b, c));
    EXPECT_EQ(1, c.speed);
    EXPECT_EQ(0x100, c.bright);
    EXPECT_FALSE(c.clockwise) << "every direction but 6 is anticlockwise";
  }
  // PadEntryAsShown gives the same normalised entry the load showed: speed 1, brightness 0x100,
  // anticlockwise.
  const PAD_LED_ENTRY shown = PadEntryAsShown(b.Entry[4]);
  EXPECT_EQ(1u, shown.nSpeed);
  EXPECT_EQ(0x100u, shown.nBright);
  EXPECT_EQ(PAD_DIR_ANTICLOCKWISE, shown.nDirection);
  PadLedBlock again = b;
  // Normalising the whole block twice must give the same bytes as doing it once, and it keeps the
  // selection.
  PadLedAsShown(&again);
  PadLedAsShown(&again);
  EXPECT_EQ(0, std::memcmp(&again.Entry[4], &shown, sizeof shown)) << "the same every time";
  EXPECT_EQ(4u, again.nSelected);
}

TEST(PadLedRules, PickingAnEffectStartsWithItsSwatchesEnabledAndSpeedTwo) {
  PAD_LED_CONTROLS c;
  c.bright = 0x50;
  // Picking resets the speed to 2 and the swatches to PAD_PICK_COLOURS, but keeps the brightness
  // already chosen.
  PadPickEffect(c, 3);
  EXPECT_EQ(3, c.effect);
  EXPECT_EQ(2, c.speed);
  EXPECT_EQ(0x50, c.bright);
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(c.enabled[i]);
    EXPECT_EQ(PAD_PICK_COLOURS[i], c.colour[i]);
  }
  // Effect 1 has a single swatch, so only the first one stays enabled.
  PadPickEffect(c, 1);
  EXPECT_TRUE(c.enabled[0]);
  for (int i = 1; i < 7; ++i) EXPECT_FALSE(c.enabled[i]);
  PadPickEffect(c, 11);
  EXPECT_EQ(1, c.effect) << "no such effect: nothing changes";
}

TEST(PadLedRules, EffectsShowTheirControls) {
  struct Case {
    int e;
    bool speed, direction, brightness;
    int swatches;
  } cases[] = {{0, true, true, true, 0},   {1, false, false, true, 1}, {2, true, true, true, 0},
               {3, true, false, false, 7}, {5, true, false, false, 0}, {10, false, false, false, 0},
               {11, false, false, false, 0}};
  for (const Case& c : cases) {
    // Effect 11 lies past the last effect and shows no control at all, the same as effect 10.
    const PAD_EFFECT_VIEW v = PadEffectView(c.e);
    EXPECT_EQ(c.speed, v.speed) << c.e;
    EXPECT_EQ(c.direction, v.direction) << c.e;
    EXPECT_EQ(c.brightness, v.brightness) << c.e;
    EXPECT_EQ(c.swatches, v.swatches) << c.e;
  }
}

TEST(PadLedRules, PreviewLevelFollowsBrightnessAndDirectionTheButtons) {
  struct Case {
    int bright, level;
  } cases[] = {{0x20, 2}, {0x50, 5}, {0x70, 8}, {0x100, 10}, {0x33, 10}};
  // The bar values 0x20, 0x50, 0x70 and 0x100 map to levels 2, 5, 8 and 10; 0x33, which is not a
  // bar value, falls back to the full level 10.
  for (const Case& c : cases) {
    PAD_LED_CONTROLS in;
    in.bright = c.bright;
    EXPECT_EQ(c.level, PadPreviewArgs(in).level) << c.bright;
  }
  PAD_LED_CONTROLS in;
  in.clockwise = false;
  // Only swatches 2 and 5 are enabled, so the preview packs their colours into its first two
  // places in order and zeroes the rest; anticlockwise becomes direction 4.
  in.enabled[2] = in.enabled[5] = true;
  in.colour[2] = 0xAA;
  in.colour[5] = 0xBB;
  const PAD_PREVIEW_ARGS a = PadPreviewArgs(in);
  EXPECT_EQ(4, a.direction);
  ASSERT_EQ(2, a.count);
  EXPECT_EQ(0xAAu, a.enabled[0]);
  EXPECT_EQ(0xBBu, a.enabled[1]);
  EXPECT_EQ(0u, a.enabled[2]);
}

}  // namespace

// The rules every lighting panel shares: names, masked effect lists, the
// last enabled swatch, bar captions and the keyboard panel's rectangles.
#include "core/lighting/ledrules.h"

#include <gtest/gtest.h>

#include "core/text/texttable.h"
#include "support/globals.h"

namespace {

class LedRulesTest : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps text slots written here, such as the two in the
  // name test, from leaking into other tests that read the same global table.
  void SetUp() override { testsupport::ResetGlobalState(); }
  void TearDown() override { testsupport::ResetGlobalState(); }
};

TEST_F(LedRulesTest, EffectAndGameGroupNamesExistOnlyForTheLoadedTexts) {
  // Each key is numbered one above its index, so slot tc_kb_led17 is read back by index 16 and
  // tc_game_mode10 by index 9.
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_kb_led17")) = u"Per key";
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_game_mode10")) = u"Group 10";
  EXPECT_EQ(u"Per key", GetKbLedName(16));
  EXPECT_EQ(u"Group 10", GetGameModeName(9));
  // Negative indexes and indexes past the loaded range give an empty name rather than failing or
  // reading another slot.
  for (int i : {-1, 17, 255}) EXPECT_TRUE(GetKbLedName(i).empty()) << i;
  for (int i : {-1, 10, 14}) EXPECT_TRUE(GetGameModeName(i).empty()) << i;
}

TEST_F(LedRulesTest, AnEffectListOffersEveryEffectWhoseMaskBitIsClear) {
  // Mask bit 3 set removes only effect 3 from the eleven, and the rest keep ascending order; a
  // mask of all ones removes every index below 32.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10}), LedEffectItems(11, 1u << 3));
  EXPECT_EQ((std::vector<int>{1}), LedEffectItems(2, 1u));
  EXPECT_TRUE(LedEffectItems(3, 0xFFFFFFFFu).empty());
  EXPECT_TRUE(LedEffectItems(0, 0).empty());
  // Indexes past the mask's 32 bits have no bit: they are offered.
  EXPECT_EQ((std::vector<int>{32, 33}), LedEffectItems(34, 0xFFFFFFFFu));
}

TEST_F(LedRulesTest, TheLastEnabledSwatchAmongTheFirstSevenCannotBeSwitchedOff) {
  struct Case {
    std::vector<bool> on;
    bool allowed;
  } cases[] = {
      {{true, false, false, false, false, false, false}, false},
      {{false, false, false, false, false, false, true}, false},
      {{true, true, false, false, false, false, false}, true},
      // An eighth swatch does not count.
      {{true, false, false, false, false, false, false, true}, false},
      {{false, false, false, false, false, false, false}, false},
  };
  for (const Case& c : cases) {
    // The array is always eight long and zero-filled, so entries past each case's vector read as
    // off.
    bool on[8] = {};
    for (size_t i = 0; i < c.on.size(); ++i) on[i] = c.on[i];
    EXPECT_EQ(c.allowed, CanDisableSwatch(on, static_cast<int>(c.on.size())));
  }
  // A null array is refused rather than read.
  EXPECT_FALSE(CanDisableSwatch(nullptr, 7));
}

TEST_F(LedRulesTest, BarCaptionsPrintLevelsInDecimalAndBrightnessValuesInHex) {
  EXPECT_EQ(u"3", LevelCaption(3));
  // The brightness values are shown as their hex digits followed by a percent sign, so 0x70
  // captions as 70 % and 0x100 as 100 %, not as the decimal values 112 and 256.
  EXPECT_EQ(u"25 %", HexPercentCaption(LED_MS_BRIGHT_TABLE[0]));
  EXPECT_EQ(u"100 %", HexPercentCaption(0x100));
  EXPECT_EQ(u"70 %", HexPercentCaption(0x70));
}

TEST_F(LedRulesTest, KeyboardPanelRectanglesFollowFromEachOther) {
  const KB_LED_LAYOUT& l = LayoutLedPanels();
  // Rectangles are left, top, right, bottom; brightBar and groupList share their top-left corner,
  // as do leftDir and swatch[0], and swatch[6] sits 180 to the right of swatch[0], a 30-pixel
  // pitch for 20-wide swatches.
  EXPECT_EQ((RECT{10, 35, 22, 47}), l.lightMode);
  EXPECT_EQ((RECT{10, 52, 180, 73}), l.effectList);
  EXPECT_EQ((RECT{20, 117, 190, 135}), l.brightBar);
  EXPECT_EQ((RECT{20, 173, 190, 191}), l.speedBar);
  EXPECT_EQ((RECT{20, 235, 49, 253}), l.leftDir);
  EXPECT_EQ((RECT{69, 235, 98, 253}), l.rightDir);
  EXPECT_EQ((RECT{20, 117, 158, 132}), l.groupList);
  EXPECT_EQ((RECT{20, 182, 40, 202}), l.paintColour);
  EXPECT_EQ((RECT{120, 182, 140, 202}), l.fillColour);
  EXPECT_EQ((RECT{20, 235, 40, 255}), l.swatch[0]);
  EXPECT_EQ((RECT{200, 235, 220, 255}), l.swatch[6]);
  EXPECT_EQ((RECT{20, 265, 32, 277}), l.colourful);
  // The layout is computed once: a second call must hand back the very same object.
  EXPECT_EQ(&l, &LayoutLedPanels());
}

}  // namespace

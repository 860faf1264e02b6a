// The keyboard picture's input rules: hits, clicks against bands, and the
// keys a band selects.
#include "core/lighting/kbpicture.h"

#include <gtest/gtest.h>

namespace {

class KbPictureRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three keys in a row, 20 x 20, and a wide fourth key below them.
    const RECT rects[4] = {{0, 0, 20, 20}, {20, 0, 40, 20}, {40, 0, 60, 20}, {0, 20, 200, 60}};
    for (int i = 0; i < 4; ++i) slots[i].rc = rects[i], slots[i].vk = static_cast<DWORD>(0x41 + i);
  }
  KB_KEY_SLOT slots[KB_SLOTS] = {};
  KbKeyPolygon none;
};

TEST_F(KbPictureRules, HitTestTakesLeftAndTopInsideAndOnlyTheKeyboardsKeys) {
  EXPECT_EQ(0, KbHitTest(slots, 4, none, 0, 0));
  EXPECT_EQ(1, KbHitTest(slots, 4, none, 20, 19));
  EXPECT_EQ(3, KbHitTest(slots, 4, none, 199, 59));
  EXPECT_EQ(-1, KbHitTest(slots, 4, none, 200, 59));
  EXPECT_EQ(-1, KbHitTest(slots, 3, none, 10, 30));  // slot 3 is past the key count
  // Empty slots past the keys sit at (0, 0) with no size: never hit.
  EXPECT_EQ(-1, KbHitTest(slots + 4, 146, none, 0, 0));
}

TEST_F(KbPictureRules, ThePolygonKeyIsHitByItsOutlineNotItsRectangle) {
  // An L-shaped Enter over slot 2's rectangle and below it.
  KbKeyPolygon enter{2, {{45, 0}, {60, 0}, {60, 40}, {30, 40}, {30, 20}, {45, 20}, {45, 0}}};
  slots[3].rc = RECT{0, 60, 10, 70};
  EXPECT_EQ(2, KbHitTest(slots, 4, enter, 35, 30));
  EXPECT_EQ(2, KbHitTest(slots, 4, enter, 50, 10));
  EXPECT_EQ(-1, KbHitTest(slots, 4, enter, 42, 10));  // inside slot 2's rectangle, outside the L
}

TEST_F(KbPictureRules, ABandNoWiderThanSlotZeroIsAClickHoweverTall) {
  const POINT a{5, 0}, tall{20, 200}, wide{30, 5};
  EXPECT_TRUE(KbBandIsClick(a, a, KbBandRect(a, a), slots[0].rc));
  EXPECT_TRUE(KbBandIsClick(a, tall, KbBandRect(a, tall), slots[0].rc));
  EXPECT_FALSE(KbBandIsClick(a, wide, KbBandRect(a, wide), slots[0].rc));
  EXPECT_EQ((RECT{5, 0, 30, 5}), KbBandRect(wide, a));
}

TEST_F(KbPictureRules, ABandSelectsKeysWithACornerInsideButNotAKeyAroundIt) {
  WORD sel[KB_SLOTS];
  // One corner of key 1 (its bottom-right) and one of key 2 (bottom-left).
  EXPECT_EQ(2, KbSelectInBand(slots, 4, RECT{39, 19, 42, 22}, sel));
  EXPECT_EQ(1, sel[0]);
  EXPECT_EQ(2, sel[1]);
  EXPECT_EQ(0xFFFF, sel[2]);
  EXPECT_EQ(0xFFFF, sel[149]);
  // A band inside the wide key holds none of its corners.
  EXPECT_EQ(0, KbSelectInBand(slots, 4, RECT{70, 30, 120, 50}, sel));
  // A band over the picture's top-left pixel selects only real keys, never
  // the empty slots past the key count.
  EXPECT_EQ(1, KbSelectInBand(slots, 4, RECT{0, 0, 5, 5}, sel));
  EXPECT_EQ(0, sel[0]);
  EXPECT_EQ(0xFFFF, sel[1]);
}

TEST(KbPolygon, CornersOfARectangleInsideADiamond) {
  const POINT diamond[4] = {{50, 0}, {0, 50}, {50, 100}, {100, 50}};
  EXPECT_EQ(4, CountCornersInPolygon(diamond, 4, RECT{40, 40, 60, 60}));
  EXPECT_EQ(0, CountCornersInPolygon(diamond, 4, RECT{0, 0, 10, 10}));
  EXPECT_EQ(2, CountCornersInPolygon(diamond, 4, RECT{30, 40, 90, 60}));
  EXPECT_FALSE(PointInPolygon(diamond, 2, 50, 50));
}

}  // namespace

// The keyboard picture's input rules: hits, clicks against bands, and the
// keys a band selects (on small keys of the test's own and on the bundled
// keyboard).
#include "core/lighting/kbpicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/config/appcfg.h"
#include "core/config/cfg_fixture.h"
#include "core/keys/defkeys.h"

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

TEST_F(KbPictureRules, ABandSelectsTheKeysWhoseMiddleItCoversNotThoseItTouchesAtACorner) {
  WORD sel[KB_SLOTS];
  // The corners where keys 1 and 2 meet key 3 hold a corner of each, and no
  // middle.
  EXPECT_EQ(0, KbSelectInBand(slots, 4, RECT{39, 19, 42, 22}, sel));
  EXPECT_EQ(0xFFFF, sel[0]);
  // A band over the middles of keys 1 and 2, whose corners it leaves out.
  EXPECT_EQ(2, KbSelectInBand(slots, 4, RECT{25, 5, 55, 15}, sel));
  EXPECT_EQ(1, sel[0]);
  EXPECT_EQ(2, sel[1]);
  EXPECT_EQ(0xFFFF, sel[2]);
  EXPECT_EQ(0xFFFF, sel[149]);
  // A band inside the wide key over its middle.
  EXPECT_EQ(1, KbSelectInBand(slots, 4, RECT{70, 30, 120, 50}, sel));
  EXPECT_EQ(3, sel[0]);
  // A band over the picture's top-left corner selects only real keys, never
  // the empty slots past the key count.
  EXPECT_EQ(1, KbSelectInBand(slots, 4, RECT{0, 0, 15, 15}, sel));
  EXPECT_EQ(0, sel[0]);
  EXPECT_EQ(0xFFFF, sel[1]);
}

// The bundled keyboard's key rectangles, whose rows and neighbours lie a
// pixel apart: a band selects the keys whose middle it covers, as a user
// reads the picture, and none that it only touches.
class KbBandOnTheBundledKeyboard : public CfgTest {
 protected:
  void SetUp() override {
    CfgTest::SetUp();
    std::filesystem::copy_file(MORVAK_SOURCE_DIR "/data/cfg.ini", Cfg());
    ini::ClearCache();
    ASSERT_TRUE(LoadConfiguration());
    ASSERT_EQ(LoadDefaultKeys(), 1);
    ASSERT_EQ(gVar.Kb.KeyNum, 104);
    for (int i = 0; i < gVar.Kb.KeyNum; ++i) slots[i].rc = g_defKEY[i].rcRow;
  }
  // The keys a band selects, as their numbers in [KBKEY] (K1 is 1).
  std::vector<int> Selected(const RECT& band) {
    WORD sel[KB_SLOTS];
    const int n = KbSelectInBand(slots, gVar.Kb.KeyNum, band, sel);
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) keys.push_back(sel[i] + 1);
    return keys;
  }
  KB_KEY_SLOT slots[KB_SLOTS] = {};
};

std::vector<int> Keys(int first, int last) {
  std::vector<int> k;
  for (int i = first; i <= last; ++i) k.push_back(i);
  return k;
}

TEST_F(KbBandOnTheBundledKeyboard, ABandSelectsTheKeysWhoseMiddleItCovers) {
  const struct {
    const char* what;
    RECT band;
    std::vector<int> keys;
  } cases[] = {
      // From the number row's bottom edge to the home row's top edge: the
      // letter row Q to backslash, not the rows it touches nor Tab left of it.
      {"a row from the edge of the row above to the edge of the row below", {39, 57, 287, 77}, Keys(39, 51)},
      // Over the middles of W, E and R, none of their corners.
      {"the middles of three keys", {60, 60, 110, 70}, {40, 41, 42}},
      // A's middle is (52.5, 85).
      {"a band whose left edge is just left of a key's middle", {52, 80, 80, 90}, {60, 61}},
      {"a band whose left edge is just right of a key's middle", {53, 80, 80, 90}, {61}},
      {"a band whose right edge is just right of a key's middle", {30, 80, 53, 90}, {60}},
      {"a band whose right edge is just left of a key's middle", {30, 80, 52, 90}, {}},
      // Right Shift ends at (286, 111).
      {"a band over right Shift's corner only", {280, 105, 300, 112}, {}},
      {"a band inside the space bar", {120, 115, 160, 128}, {94}},
      {"the whole picture", {0, 0, 436, 140}, Keys(1, 104)},
  };
  for (const auto& c : cases) EXPECT_EQ(Selected(c.band), c.keys) << c.what;
}

TEST(KbPolygon, CornersOfARectangleInsideADiamond) {
  const POINT diamond[4] = {{50, 0}, {0, 50}, {50, 100}, {100, 50}};
  EXPECT_EQ(4, CountCornersInPolygon(diamond, 4, RECT{40, 40, 60, 60}));
  EXPECT_EQ(0, CountCornersInPolygon(diamond, 4, RECT{0, 0, 10, 10}));
  EXPECT_EQ(2, CountCornersInPolygon(diamond, 4, RECT{30, 40, 90, 60}));
  EXPECT_FALSE(PointInPolygon(diamond, 2, 50, 50));
}

}  // namespace

/*
 * Tests the key-combination capture of a dialog. Play feeds a script of timed key-down and key-up
 * steps to KeyComboStep one at a time. KeyComboStep updates the KEY_COMBO, using the single-key
 * and check-box flags, and returns 1 when it takes an event and 0 when it drops it. The capture
 * remembers events across dialogs, so the fixture resets global state around each test and
 * Sequences calls ResetKeyComboMemory before each case.
 */
#include "core/keys/keycombo.h"

#include "core/keys/keynames.h"

#include <gtest/gtest.h>

#include "support/globals.h"

#include <string>
#include <vector>

namespace {

// One step of a scripted capture: a key going down or up at a time.
struct Step {
  DWORD vk;
  bool up;
  // Event time in milliseconds; a gap of 1000 ms or more between steps drops the modifiers
  // gathered so far.
  DWORD ms;
};
Step Down(DWORD vk, DWORD ms) { return {vk, false, ms}; }
Step Up(DWORD vk, DWORD ms) { return {vk, true, ms}; }

// A dialog's side of a capture.
struct Capture {
  KEY_COMBO combo{};
  // When TRUE only one key is kept and modifiers are ignored: Ctrl then A leaves {0, 'A'}.
  BOOL single = FALSE;
  // When TRUE modifier presses leave no bits; AddCheckedModifiers adds the boxes' bits afterwards.
  BOOL checks = FALSE;
};

class KeyComboTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetGlobalState(); }
  void TearDown() override { testsupport::ResetGlobalState(); }
  // Runs the steps; returns the results of KeyComboStep.
  std::vector<int> Play(Capture& c, const std::vector<Step>& steps) {
    std::vector<int> r;
    for (const Step& s : steps)
      r.push_back(KeyComboStep(c.combo, c.single, c.checks, s.vk, s.up ? KEYEVENT_UP : 0, s.ms));
    return r;
  }
};

constexpr DWORD kT = 100000;  // well past the starting time 0
constexpr DWORD VK_F5 = 116;

}  // namespace

TEST(KeyComboRecord, Layout) {
  // Byte order of the record: modifier bits, first key, second key, then the fourth byte.
  const KEY_COMBO c{0x05, 'A', 0, 0};
  const auto* b = reinterpret_cast<const unsigned char*>(&c);
  EXPECT_EQ(b[0], 0x05);
  EXPECT_EQ(b[1], 'A');
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 0);
}

TEST(KeyComboRecord, ModifierKeysAndGroups) {
  // Generic Shift/Ctrl/Alt (16-18), both Win keys (91, 92) and the sided Shift, Ctrl and Alt codes
  // (160-165) count as modifiers; their neighbours do not.
  for (DWORD vk : {16u, 17u, 18u, 91u, 92u, 160u, 161u, 162u, 163u, 164u, 165u}) EXPECT_TRUE(IsModifierKey(vk)) << vk;
  for (DWORD vk : {0u, 15u, 19u, 90u, 93u, 159u, 166u, DWORD('A')}) EXPECT_FALSE(IsModifierKey(vk)) << vk;

  // The R-Ctrl bit matches 162 (left Ctrl) and 17 (generic Ctrl) through its group, but not 161
  // (right Shift).
  const KEY_COMBO rCtrlA{KEYMOD_RCTRL, 'A', 'B', 0};
  EXPECT_TRUE(ComboHasKey(rCtrlA, 162));  // either side of the group
  EXPECT_TRUE(ComboHasKey(rCtrlA, 17));
  EXPECT_FALSE(ComboHasKey(rCtrlA, 161));
  EXPECT_TRUE(ComboHasKey(rCtrlA, 'B'));
  EXPECT_FALSE(ComboHasKey(rCtrlA, 'C'));

  int keys = -1, groups = -1;
  const KEY_COMBO both{KEYMOD_LCTRL | KEYMOD_RCTRL | KEYMOD_RWIN | KEYMOD_LSHIFT, 'A', 0, 0};
  // The result is keys plus groups: 'A' is 1 key, while Ctrl (both sides), Win and Shift make 3
  // groups, so 4; null outputs are allowed.
  EXPECT_EQ(CountComboKeys(both, &keys, &groups), 4);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(groups, 3);  // Ctrl once, whichever sides
  EXPECT_EQ(CountComboKeys(KEY_COMBO{}, nullptr, nullptr), 0);
}

TEST_F(KeyComboTest, RightCtrlRightAltAndF5) {
  Capture c;
  EXPECT_EQ(Play(c, {Down(163, kT), Down(165, kT + 100), Down(VK_F5, kT + 200)}), (std::vector<int>{1, 1, 1}));
  // 0x50 is the right-Ctrl bit 0x10 with the right-Alt bit 0x40.
  EXPECT_EQ(c.combo, (KEY_COMBO{0x50, VK_F5, 0, 0}));
  EXPECT_EQ(FormatKeyCombo(c.combo.byModifiers, c.combo.byKey1, c.combo.byKey2), u"R-Ctrl + R-Alt + F5");
}

// What each sequence leaves in the combination.
TEST_F(KeyComboTest, Sequences) {
  // Modifier bits below: 0x01 L-Ctrl, 0x02 L-Shift, 0x04 L-Alt, 0x10 R-Ctrl, 0x80 R-Win; the
  // generic codes 16, 17, 18 set the left bits, giving 0x07.
  const struct {
    const char* what;
    BOOL single, checks;
    KEY_COMBO preset;
    std::vector<Step> steps;
    KEY_COMBO result;
  } cases[] = {
      {"Ctrl then A", 0, 0, {}, {Down(162, kT), Down('A', kT + 50)}, {0x01, 'A', 0, 0}},
      {"B replaces A", 0, 0, {}, {Down(162, kT), Down('A', kT + 50), Up('A', kT + 60), Down('B', kT + 70)},
       {0x01, 'B', 0, 0}},
      {"generic codes are left keys", 0, 0, {}, {Down(16, kT), Down(17, kT + 1), Down(18, kT + 2)}, {0x07, 0, 0, 0}},
      {"one Win key replaces the other", 0, 0, {}, {Down(91, kT), Down(92, kT + 1)}, {0x80, 0, 0, 0}},
      {"Ctrl again starts anew", 0, 0, {}, {Down(162, kT), Down('A', kT + 1), Up(162, kT + 2), Down(163, kT + 3)},
       {0x10, 0, 0, 0}},
      {"left Shift twice", 0, 0, {}, {Down(160, kT), Up(160, kT + 10), Down(160, kT + 20)}, {0x02, 0, 0, 0}},
      {"a second's pause starts anew", 0, 0, {}, {Down(162, kT), Down('A', kT + 1000)}, {0, 'A', 0, 0}},
      {"just under a second keeps", 0, 0, {}, {Down(162, kT), Down('A', kT + 999)}, {0x01, 'A', 0, 0}},
      {"single key", 1, 0, {}, {Down(162, kT), Down('A', kT + 1)}, {0, 'A', 0, 0}},
      {"modifiers only from the boxes", 0, 1, {}, {Down(162, kT), Down('A', kT + 1)}, {0, 'A', 0, 0}},
      {"a preset with two keys goes", 0, 0, {0x01, 'X', 'Y', 0}, {Down('A', 0)}, {0, 'A', 0, 0}},
      {"Enter and Esc are keys", 0, 0, {}, {Down(13, kT), Up(13, kT + 1), Down(27, kT + 2)}, {0, 27, 0, 0}},
      {"key-ups change nothing", 0, 0, {}, {Down(162, kT), Up(162, kT + 1), Up('A', kT + 2)}, {0x01, 0, 0, 0}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    // Cleared so that the previous case's last event is not taken as a repeat.
    ResetKeyComboMemory();
    Capture c{t.preset, t.single, t.checks};
    // Per-step results are ignored here; only the final record counts, and its fourth byte is not
    // compared.
    Play(c, t.steps);
    EXPECT_EQ(c.combo.byModifiers, t.result.byModifiers);
    EXPECT_EQ(c.combo.byKey1, t.result.byKey1);
    EXPECT_EQ(c.combo.byKey2, t.result.byKey2);
  }
}

TEST_F(KeyComboTest, RepeatsAreDroppedAcrossDialogs) {
  Capture first;
  // Auto-repeat presses of a held A 30 ms apart: only the first is taken.
  EXPECT_EQ(Play(first, {Down('A', kT), Down('A', kT + 30), Down('A', kT + 60)}), (std::vector<int>{1, 0, 0}));
  // The key is still held when the next dialog opens: its first event there
  // repeats the remembered one and is dropped once.
  Capture second;
  EXPECT_EQ(Play(second, {Down('A', kT + 90), Up('A', kT + 100), Down('A', kT + 110)}),
            (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(second.combo, (KEY_COMBO{0, 'A', 0, 0}));
}

TEST_F(KeyComboTest, CheckBoxesGiveLeftHandBits) {
  Capture c;
  c.checks = TRUE;
  // With checks on, the Ctrl (162) and Alt (164) presses leave no bits; only 'A' stays.
  Play(c, {Down(162, kT), Down(164, kT + 1), Down('A', kT + 2)});
  AddCheckedModifiers(c.combo, /*shift*/ false, /*ctrl*/ true, /*alt*/ true, /*win*/ false);
  EXPECT_EQ(c.combo, (KEY_COMBO{0x05, 'A', 0, 0}));
  // Bits accumulate: Shift 0x02 and Win 0x08 on top of 0x05 give 0x0F.
  AddCheckedModifiers(c.combo, true, false, false, true);
  EXPECT_EQ(c.combo.byModifiers, 0x0F);
}

// The tick wraps after 49 days; the pause rule takes the signed difference.
TEST_F(KeyComboTest, TickWrap) {
  Capture c;
  // Unsigned subtraction gives 0x10 - 0xFFFFFF00 = 0x110, which is under the one-second pause, so
  // Ctrl stays.
  Play(c, {Down(162, 0xFFFFFF00u), Down('A', 0x00000010u)});  // 272 ms later
  EXPECT_EQ(c.combo, (KEY_COMBO{0x01, 'A', 0, 0}));
}

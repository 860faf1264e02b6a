/*
 * Checks how a number box judges typed text against a value range. CheckBoxText gives the state of
 * the text and the text the box should show, and BoxValue gives the number that text stands for.
 * The range helpers turn a range into display text and a label.
 */
#include "core/store/valuebox.h"

#include <gtest/gtest.h>

#include "base/strutil.h"

// Each keystroke's text as a number box leaves it: refused, set to the end
// of the range it passes, or kept; and the value it stands for.
TEST(ValueBox, TypedTextsAndTheValuesTheyStandFor) {
  // Four ranges: one signed, one starting above zero, one starting at zero, and one whose values
  // all have two digits.
  constexpr VALUE_RANGE move{-127, 127}, delay{1, 4095}, hold{0, 65535}, tens{10, 99};
  const struct {
    const char16_t* typed;
    VALUE_RANGE range;
    BoxText state;
    const char16_t* shown;
    int value;
  } cases[] = {
      {u"127", move, BoxText::Complete, u"127", 127},
      {u"128", move, BoxText::Complete, u"127", 127},
      {u"200", move, BoxText::Complete, u"127", 127},
      {u"-128", move, BoxText::Complete, u"-127", -127},
      {u"-", move, BoxText::Incomplete, u"-", 0},
      {u"-0", move, BoxText::Complete, u"0", 0},
      {u"", move, BoxText::Incomplete, u"", 0},
      {u"1a", move, BoxText::Refused, u"1a", 0},
      {u"--1", move, BoxText::Refused, u"--1", 0},
      {u"99999999", delay, BoxText::Complete, u"4095", 4095},
      {u"99999999999999999999999", delay, BoxText::Complete, u"4095", 4095},
      {u"0", delay, BoxText::Complete, u"1", 1},
      {u"", delay, BoxText::Incomplete, u"", 1},
      {u"-5", delay, BoxText::Refused, u"-5", 1},
      {u"007", delay, BoxText::Complete, u"7", 7},
      {u"abc", hold, BoxText::Refused, u"abc", 0},
      {u" 5", hold, BoxText::Refused, u" 5", 0},
      {u"70000", hold, BoxText::Complete, u"65535", 65535},
      {u"5", tens, BoxText::Incomplete, u"5", 10},
      {u"9", tens, BoxText::Incomplete, u"9", 10},
      {u"0", tens, BoxText::Complete, u"10", 10},
      {u"55", tens, BoxText::Complete, u"55", 55},
  };
  // In tens, "5" stays Incomplete with value 10, since one more digit can still reach 55, while
  // "0" is Complete and shown as 10, since no text starting with 0 can reach 10.
  for (const auto& c : cases) {
    const BOX_TEXT t = CheckBoxText(c.typed, c.range);
    EXPECT_EQ(t.state, c.state) << ToUtf8(c.typed);
    EXPECT_EQ(t.text, c.shown) << ToUtf8(c.typed);
    EXPECT_EQ(BoxValue(c.typed, c.range), c.value) << ToUtf8(c.typed);
  }
  EXPECT_EQ(FormatValueRange(move), u"-127 ~ 127");
  EXPECT_EQ(RangeLabel(u"X", move), u"X  (-127 ~ 127)");
  // In this test a zero argument yields 65535, and a nonzero one such as 25627 comes back
  // unchanged.
  EXPECT_EQ(DelayMaximum(0), 65535);
  EXPECT_EQ(DelayMaximum(25627), 25627);
}

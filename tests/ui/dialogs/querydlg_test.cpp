/*
 * Tests the query dialog that asks for up to two integers: QueryValues opens it modally, Run hands
 * each test's act the dialog through an OnModal watch, and the return code and the values array
 * show the outcome. OK or Enter gives 1 and writes each box's text back as read by LeadingInteger;
 * Cancel, the close button, Esc, bad arguments or a missing background give 2 and leave the values
 * as they were.
 */
#include "ui/common/querydlg.h"

#include <QLineEdit>
#include <QTest>

#include "dlgfixture.h"

using namespace dlgtest;

namespace {

class QueryTest : public DialogTest {
 protected:
  // Runs QueryValues with `act` on its dialog.
  int Run(unsigned count, int* values, std::function<void(CQueryDlg*)> act) {
    const std::u16string labels[2] = {u"X  (-127 ~ 127)", u"Y  (-127 ~ 127)"};
    // The watch is set before QueryValues runs, because QueryValues returns only after act has
    // closed its dialog.
    auto watch = OnModal([&](QWidget* w) {
      auto* d = dynamic_cast<CQueryDlg*>(w);
      ASSERT_NE(d, nullptr);
      seen = d;
      act(d);
    });
    return QueryValues(count, labels, values);
  }
  CQueryDlg* seen = nullptr;
};

}  // namespace

// Leading blanks and one sign are taken, then digits up to the first other character, clamped to
// int's range: "2147483648" gives 2147483647 and "-99999999999" gives the lowest int; a sign
// followed by a space, or no digit at all, gives 0.
TEST(LeadingIntegerRule, Table) {
  const struct {
    const char16_t* text;
    int value;
  } cases[] = {{u"12", 12},       {u"12abc", 12},          {u"", 0},           {u"abc", 0},
               {u"  -3", -3},     {u"+7", 7},              {u"- 3", 0},        {u"\t 42x", 42},
               {u"2147483647", 2147483647}, {u"2147483648", 2147483647}, {u"-2147483648", -2147483647 - 1},
               {u"-99999999999", -2147483647 - 1}, {u"007", 7}};
  for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << ToUtf8(c.text);
}

TEST_F(QueryTest, TwoValuesShownAndReturned) {
  int values[2] = {5, -3};
  EXPECT_EQ(Run(2, values,
                [](CQueryDlg* d) {
                  EXPECT_EQ(Text(d->Edit(0)), "5");
                  EXPECT_EQ(Text(d->Edit(1)), "-3");
                  EXPECT_EQ(d->Edit(0)->geometry(), QRect(60, 90, 180, 24));
                  // Two boxes of 180 stand 50 apart: 60 + 180 + 50 = 290.
                  EXPECT_EQ(d->Edit(1)->geometry(), QRect(290, 90, 180, 24));
                  EXPECT_EQ(msghub::GetTitle(d->GetSafeHwnd()), u"MorvakMsgTopWindow");
                  EXPECT_EQ(d->size(), QSize(525, 200));
                  Click(d->OkButton());
                }),
            1);
  EXPECT_EQ(values[0], 5);
  EXPECT_EQ(values[1], -3);
}

TEST_F(QueryTest, TypedTextAndEnter) {
  int values[2] = {1, 2};
  EXPECT_EQ(Run(2, values,
                [](CQueryDlg* d) {
                  // "12xy" stops at the x, giving 12; the emptied box gives 0; Return in a box
                  // accepts as OK does, so Run returns 1.
                  TypeInto(d->Edit(0), "12xy");
                  TypeInto(d->Edit(1), "");
                  QTest::keyClick(d->Edit(1), Qt::Key_Return);
                }),
            1);
  EXPECT_EQ(values[0], 12);
  EXPECT_EQ(values[1], 0);
}

TEST_F(QueryTest, OneValueIsCentred) {
  int value = 77;
  EXPECT_EQ(Run(1, &value,
                [](CQueryDlg* d) {
                  // A single box is 420 wide and centred in the 525-wide dialog: (525 - 420) / 2
                  // is 52 in int arithmetic.
                  EXPECT_EQ(d->Edit(0)->geometry(), QRect((525 - 420) / 2, 90, 420, 24));
                  EXPECT_EQ(d->Edit(1), nullptr);
                  TypeInto(d->Edit(0), "-40");
                  Click(d->OkButton());
                }),
            1);
  EXPECT_EQ(value, -40);
}

TEST_F(QueryTest, CancelCloseAndKeysLeaveTheValues) {
  for (int way = 0; way < 3; ++way) {
    int values[2] = {9, 8};
    EXPECT_EQ(Run(2, values,
                  [way](CQueryDlg* d) {
                    TypeInto(d->Edit(0), "100");
                    // Space on a button does nothing (a Space typed into a
                    // box is text there); the dialog is still open.
                    QTest::keyClick(&d->OkButton(), Qt::Key_Space);
                    QTest::keyClick(&d->CancelButton(), Qt::Key_Space);
                    EXPECT_TRUE(d->isVisible());
                    EXPECT_EQ(Text(d->Edit(0)), "100");
                    // Cancel, the close button, or Esc in a box.
                    if (way == 2) QTest::keyClick(d->Edit(0), Qt::Key_Escape);
                    else Click(way == 0 ? d->CancelButton() : d->CloseButton());
                  }),
              2);
    // Every way out returns 2 and writes nothing back, so the typed 100 never reaches values[0].
    EXPECT_EQ(values[0], 9);
    EXPECT_EQ(values[1], 8);
  }
}

TEST_F(QueryTest, NoEditBoxesAndBadArguments) {
  int none = 0;
  EXPECT_EQ(Run(0, &none,
                [](CQueryDlg* d) {
                  EXPECT_EQ(d->Edit(0), nullptr);
                  Click(d->OkButton());
                }),
            1);
  int three[3] = {1, 2, 3};
  // A count of three, or no values array, is refused with 2 and no dialog to answer.
  EXPECT_EQ(QueryValues(3, nullptr, three), 2);
  EXPECT_EQ(QueryValues(1, nullptr, nullptr), 2);
}

TEST_F(QueryTest, MissingBackgroundCancels) {
  // Without the skin's msg_nr.png background QueryValues returns 2 with no dialog to answer, and
  // the values stay as they were.
  std::filesystem::remove(skin.Dir() + "msg_nr.png");
  int values[2] = {4, 4};
  EXPECT_EQ(QueryValues(2, nullptr, values), 2);
  EXPECT_EQ(values[0], 4);
}

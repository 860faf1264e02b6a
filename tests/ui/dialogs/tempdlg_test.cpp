/*
 * Tests the temp dialog's function list and number field through its modal run. The fixture's
 * `Run` arms a watch that acts on the dialog once it is modal, then runs it and returns its
 * result. The tests check which list each mode offers, the 0 to 127 range of the number, how empty
 * input is read, the two ways to cancel, and a refused start when the background picture is
 * missing.
 */
#include "ui/common/tempdlg.h"

#include <QLineEdit>
#include <QTest>

#include "dlgfixture.h"

using namespace dlgtest;

namespace {

class TempTest : public DialogTest {
 protected:
  // The base setup runs first, then English captions are registered under the text keys the dialog
  // uses.
  void SetUp() override {
    DialogTest::SetUp();
    SetText("tc_scrollup", u"Scroll up");
    SetText("tc_scrolldown", u"Scroll down");
    SetText("tc_macro_msg25", u"Move up");
    SetText("tc_macro_msg26", u"Move down");
    SetText("tc_macro_msg27", u"Move left");
    SetText("tc_macro_msg28", u"Move right");
  }
  // The watch from OnModal is kept in a local so it lasts until DoModal returns; `act` runs on the
  // shown dialog.
  int Run(CTempDlg& dlg, std::function<void(CTempDlg*)> act) {
    auto watch = OnModal([&](QWidget* w) { act(&dlg); });
    return dlg.DoModal();
  }
};

// Collects the item values in list order, so a comparison checks the order as well.
std::vector<int> Values(CComboBtn& c) {
  std::vector<int> v;
  for (int i = 0; i < c.GetCount(); ++i) v.push_back(c.GetItemValue(i));
  return v;
}

}  // namespace

TEST_F(TempTest, ModesGiveTheirLists) {
  const struct {
    int mode;
    std::vector<int> values;
  } cases[] = {{TEMPDLG_WHEEL, {245, 246}}, {TEMPDLG_MOVE, {249, 250, 247, 248}}, {-1, {245, 246}}};
  for (const auto& c : cases) {
    CTempDlg dlg;
    dlg.m_nMode = c.mode;
    EXPECT_EQ(Run(dlg,
                  [&](CTempDlg* d) {
                    EXPECT_EQ(Values(d->DropDown()), c.values);
                    EXPECT_EQ(d->DropDown().GetCurSel(), 0);
                    EXPECT_EQ(d->DropDown().m_nPopupWidth, 145);
                    EXPECT_EQ(Text(d->Edit()), "1");
                    Click(d->OkButton());
                  }),
              IDOK)
        << c.mode;
    // The selection stays at row 0, so the stored code is the first value of the list.
    EXPECT_EQ(dlg.m_nCode, c.values[0]);
    EXPECT_EQ(dlg.m_nValue, 1);
  }
}

TEST_F(TempTest, RangeOfTheNumber) {
  CTempDlg dlg;
  dlg.m_nMode = TEMPDLG_MOVE;
  std::u16string shown;
  std::unique_ptr<QTimer> answer;
  EXPECT_EQ(Run(dlg,
                [&](CTempDlg* d) {
                  d->DropDown().SetCurSel(2);
                  TypeInto(d->Edit(), "128");
                  // The timer is held outside the lambda so it can still answer the message box
                  // and copy its text into `shown`.
                  answer = AnswerMessage(&shown, d);
                  Click(d->OkButton());  // refused: the message, and the dialog stays
                  EXPECT_EQ(shown, u"Invalid value. 0~127");
                  EXPECT_TRUE(d->isVisible());
                  EXPECT_EQ(Text(d->Edit()), "128");
                  TypeInto(d->Edit(), "12a7");  // only digits are typed
                  EXPECT_EQ(Text(d->Edit()), "127");
                  QTest::keyClick(d->Edit(), Qt::Key_Enter);
                }),
            IDOK);
  EXPECT_EQ(dlg.m_nValue, 127);
  // Row 2 of the move list {249, 250, 247, 248} is 247.
  EXPECT_EQ(dlg.m_nCode, 247);
}

TEST_F(TempTest, EmptyIsZeroAndCloseAndEscCancel) {
  CTempDlg a;
  EXPECT_EQ(Run(a,
                [](CTempDlg* d) {
                  // An empty field is accepted and stored as 0.
                  TypeInto(d->Edit(), "");
                  Click(d->OkButton());
                }),
            IDOK);
  EXPECT_EQ(a.m_nValue, 0);

  CTempDlg b;
  EXPECT_EQ(Run(b,
                [](CTempDlg* d) {
                  TypeInto(d->Edit(), "50");
                  Click(d->CloseButton());
                }),
            IDCANCEL);
  // The 50 typed before cancelling is not stored.
  EXPECT_EQ(b.m_nValue, 0);

  CTempDlg c;
  EXPECT_EQ(Run(c,
                [](CTempDlg* d) {
                  TypeInto(d->Edit(), "50");
                  QTest::keyClick(d->Edit(), Qt::Key_Escape);
                }),
            IDCANCEL);
  EXPECT_EQ(c.m_nValue, 0);
}

TEST_F(TempTest, MissingBackgroundCancels) {
  // Without this picture DoModal returns IDCANCEL on its own, so no watch is armed.
  std::filesystem::remove(skin.Dir() + "msg_nr.png");
  CTempDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

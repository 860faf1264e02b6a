// Whether a window is out of sight: the rule for a window minimised for the
// user, fed with what the window system tells, and the one function on
// windows of the test's platform.
#include "ui/controls/windowsight.h"
#include "ui/support/windowwait.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace {

// What the window system and the program tell the rule, a letter each:
// M minimised for the user, E exposed, U not exposed, B shown anew or a press
// of the pointer on it.
bool MarkedAfter(const std::string& told) {
  windowsight::MinimisedMark mark;
  for (char c : told) {
    if (c == 'M') mark.Minimised();
    if (c == 'E') mark.Exposure(true);
    if (c == 'U') mark.Exposure(false);
    if (c == 'B') mark.Back();
  }
  return mark.Marked();
}

TEST(MinimisedMark, AWindowMinimisedForTheUserStaysSoUntilTheWindowSystemShowsItAgain) {
  const struct {
    const char* told;
    bool marked;
    const char* why;
  } cases[] = {
      {"", false, "never minimised"},
      {"UE", false, "hidden and shown again before any minimise"},
      {"M", true, "minimised, nothing told since"},
      {"MEE", true, "exposures that only repeat the window's state (the click's late activation brings them)"},
      {"MU", true, "the compositor no longer shows it"},
      {"MUE", false, "the compositor shows it again"},
      {"MEUE", false, "a repeated exposure, then hidden and shown again"},
      {"MB", false, "the program showed it anew, or the pointer pressed on it"},
      {"MUEM", true, "minimised again"},
      {"MUEME", true, "an exposure after the second minimise is no return"},
      {"MUEMUE", false, "back again after the second minimise"},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkedAfter(c.told), c.marked) << c.told << ": " << c.why;
}

TEST(WindowSight, AWindowIsOutOfSightWhileHiddenOrMinimisedAndInSightOnceRestored) {
  EXPECT_TRUE(windowsight::IsOutOfSight(nullptr));
  QWidget w;
  w.resize(200, 100);
  EXPECT_TRUE(windowsight::IsOutOfSight(&w)) << "never shown";
  w.show();
  ASSERT_TRUE(testsupport::WaitExposed(&w));
  EXPECT_FALSE(windowsight::IsOutOfSight(&w));
  windowsight::MinimiseForUser(&w);
  EXPECT_TRUE(windowsight::IsOutOfSight(&w));
  // The state Qt takes from the compositor's next configure (Wayland),
  // which never says minimised.
  w.setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(windowsight::IsOutOfSight(&w)) << "the minimised state forgotten";
  w.hide();
  EXPECT_TRUE(windowsight::IsOutOfSight(&w));
  w.show();
  ASSERT_TRUE(testsupport::WaitExposed(&w));
  EXPECT_FALSE(windowsight::IsOutOfSight(&w)) << "shown again after it was hidden";
  windowsight::MinimiseForUser(&w);
  EXPECT_TRUE(windowsight::IsOutOfSight(&w));
  windowsight::RestoreForUser(&w);
  EXPECT_FALSE(windowsight::IsOutOfSight(&w)) << "restored";
}

}  // namespace

// A top-level window taken out of sight and brought back the ways a desktop
// does it, for what runs only while the window is in sight (a preview).
#pragma once
#include <gtest/gtest.h>

#include <QWidget>

#include <functional>

#include "support/waituntil.h"
#include "ui/controls/windowsight.h"
#include "ui/support/xwindow.h"

namespace testsupport {

// Takes `window` off the screen by a window manager's hand without
// minimising it (another desktop), then minimised with its own button, each
// time putting it back, and expects `running` to stop while it is out of
// sight and to run again once it is back. X11 only (xwindow.h).
inline void ExpectRunningOnlyInSight(QWidget* window, const std::function<bool()>& running) {
  ASSERT_TRUE(UnmapOnServer(window->winId()));
  EXPECT_WAIT_UNTIL(!running(), "a window off the screen stops it");
  EXPECT_FALSE(window->isMinimized());
  ASSERT_TRUE(MapOnServer(window->winId()));
  EXPECT_WAIT_UNTIL(running(), "the window on the screen again runs it");
  windowsight::MinimiseForUser(window);
  EXPECT_WAIT_UNTIL(!running(), "a window minimised for the user stops it");
  windowsight::RestoreForUser(window);
  EXPECT_WAIT_UNTIL(running(), "the restored window runs it again");
}

}  // namespace testsupport

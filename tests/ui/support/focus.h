// Giving a box the keyboard focus as the user's click does, for tests that
// type into it and then check what leaving it does.
#pragma once
#include <gtest/gtest.h>

#include <QWidget>

#include "support/waituntil.h"

namespace testsupport {

// Makes the box's window the active one through the window system, then
// focuses the box, and waits until both hold. A window shown a moment ago
// becomes active only when the X server's answer arrives (later on a busy
// machine), and the tests' server has no window manager to give the focus
// back when a box over the window closes. Until the window is active a
// setFocus only notes the box as its window's focus child: the box never
// gets the focus, so it never loses it either and no focus-out runs.
inline ::testing::AssertionResult FocusForTyping(QWidget* box) {
  box->window()->activateWindow();
  box->setFocus(Qt::OtherFocusReason);
  return WaitUntil([box] { return box->window()->isActiveWindow() && box->hasFocus(); },
                   "the box has the keyboard focus for typing");
}

}  // namespace testsupport

// Waiting until the window system shows a window or gives it the keyboard.
// Qt's own waits give up after 5 seconds unless told otherwise, which a
// loaded machine passes: the window manager or the compositor that answers
// is one more process among the busy ones, and the program is slow to read
// its answer. These wait as long as the tests' other waits for the window
// system; only a fault reaches the deadline. UI thread only.
#pragma once
#include <QTest>

#include <chrono>

namespace testsupport {

// How long the window system may take to show a window or activate it.
inline constexpr std::chrono::milliseconds kWindowShowDeadline{30000};

// Whether the window of `w` (a QWidget or a QWindow) was shown (exposed) in time.
template <class Window>
bool WaitExposed(Window* w) {
  return QTest::qWaitForWindowExposed(w, int(kWindowShowDeadline.count()));
}

// Whether the window of `w` became the active window in time.
template <class Window>
bool WaitActive(Window* w) {
  return QTest::qWaitForWindowActive(w, int(kWindowShowDeadline.count()));
}

}  // namespace testsupport

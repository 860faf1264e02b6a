// Waiting until the window system shows a window or gives it the keyboard.
// Qt's own waits give up after 5 seconds unless told otherwise, which a
// loaded machine passes: the window manager or the compositor that answers
// is one more process among the busy ones, and the program is slow to read
// its answer. These wait as long as the tests' other waits for the window
// system; only a fault reaches the deadline, and the failure says what the
// window's state was then. UI thread only.
#pragma once
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>

namespace testsupport {

// How long the window system may take to show a window or activate it.
inline constexpr std::chrono::milliseconds kWindowShowDeadline{30000};

namespace detail {
inline QWindow* WindowOf(QWindow* w) { return w; }
inline QWindow* WindowOf(QWidget* w) { return w ? w->window()->windowHandle() : nullptr; }

template <class Window>
::testing::AssertionResult Why(Window* w, const char* what) {
  QWindow* h = WindowOf(w);
  auto failure = ::testing::AssertionFailure() << "the window was not " << what << " within "
                                               << kWindowShowDeadline.count() << " ms: ";
  if (!h) return failure << "it has no native window";
  return failure << "visible " << h->isVisible() << ", exposed " << h->isExposed() << ", active " << h->isActive()
                 << ", state " << int(h->windowStates()) << ", at " << h->x() << "," << h->y() << " size "
                 << h->width() << "x" << h->height();
}
}  // namespace detail

// Whether the window of `w` (a QWidget or a QWindow) was shown (exposed) in time.
template <class Window>
::testing::AssertionResult WaitExposed(Window* w) {
  if (QTest::qWaitForWindowExposed(w, int(kWindowShowDeadline.count()))) return ::testing::AssertionSuccess();
  return detail::Why(w, "shown");
}

// Whether the window of `w` became the active window in time.
template <class Window>
::testing::AssertionResult WaitActive(Window* w) {
  if (QTest::qWaitForWindowActive(w, int(kWindowShowDeadline.count()))) return ::testing::AssertionSuccess();
  return detail::Why(w, "made active");
}

}  // namespace testsupport

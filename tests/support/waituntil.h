// Waiting for a result that arrives asynchronously: a posted message, a
// worker's apply, a file written, a timer's frames. WaitUntil checks the
// condition, and until it holds runs the pending events (on the thread of a
// QCoreApplication, when the test program has one) or else sleeps a moment,
// up to a deadline of seconds; on time-out it fails with what it was waiting
// for. Never wait a fixed time for a result: a loaded machine delivers it
// late, and a fixed wait then reads the old state.
//
//   ASSERT_WAIT_UNTIL(Led().Entry[2].nSpeed == 2, "the speed bar's value to reach the profile");
//   EXPECT_TRUE(testsupport::WaitUntil([&] { return done.load(); }, "the worker to finish"));
//
// The condition is evaluated on the calling thread, between event runs; it
// must be cheap and must not block. The header works in programs with and
// without Qt: it pumps Qt events only where QtCore's headers are on the
// include path (the two forms live in separate inline namespaces, so a
// program never mixes them under one name).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

#if __has_include(<QCoreApplication>)
#include <QCoreApplication>
#include <QThread>
#define MORVAK_WAIT_WITH_QT 1
#endif

namespace testsupport {

// Long enough that only a fault, never a busy machine, reaches it.
inline constexpr std::chrono::milliseconds kWaitDeadline{10000};

#ifdef MORVAK_WAIT_WITH_QT
inline namespace wait_qt {
namespace detail {
inline bool OnAppThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}
inline void RunEvents(int maxMs) {
  if (maxMs > 0)
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
  else
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
}  // namespace detail

// Runs the events pending on this thread's application (posted messages,
// timers, the window system's events) for a few milliseconds, then sleeps a moment;
// only sleeps where there is no application or it belongs to another thread.
inline void PumpOnce() {
  if (detail::OnAppThread()) detail::RunEvents(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs the events already pending (posted messages and those they post in
// turn, timers that are due) without waiting for anything more: where a test shows that
// something did NOT happen, after the events in flight.
inline void RunPendingEvents() {
  if (!detail::OnAppThread()) return;
  for (int i = 0; i < 5; ++i) detail::RunEvents(0);
}
#else
inline namespace wait_std {
inline void PumpOnce() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
inline void RunPendingEvents() {}
#endif

// Returns success as soon as `done()` is true; failure naming `what` (the
// thing awaited, as in "waiting until <what>") once `deadline` has passed.
template <class Done>
::testing::AssertionResult WaitUntil(Done&& done, std::string_view what,
                                     std::chrono::milliseconds deadline = kWaitDeadline) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (done()) return ::testing::AssertionSuccess();
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= deadline)
      return ::testing::AssertionFailure()
             << "timed out after " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
             << " ms waiting until " << what;
    PumpOnce();
  }
}

}  // inline namespace wait_qt / wait_std
}  // namespace testsupport

// The condition is any expression; `what` says what is awaited.
#define ASSERT_WAIT_UNTIL(cond, what) \
  ASSERT_TRUE(::testsupport::WaitUntil([&] { return static_cast<bool>(cond); }, (what)))
#define EXPECT_WAIT_UNTIL(cond, what) \
  EXPECT_TRUE(::testsupport::WaitUntil([&] { return static_cast<bool>(cond); }, (what)))

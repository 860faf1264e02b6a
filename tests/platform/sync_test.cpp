#include "platform/sync.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace std::chrono;

TEST(Sync, SemaphoreCountsUpToItsMaximum) {
  CSemaphore s(0, 3);
  EXPECT_TRUE(s.Release());
  EXPECT_TRUE(s.Release(2));
  EXPECT_FALSE(s.Release());  // would pass the maximum
  EXPECT_EQ(s.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitFor(s, 0), 0);
  EXPECT_EQ(WaitFor(s, 0), WAIT_TIMEOUT_RESULT);
}

TEST(Sync, EventsAutoAndManual) {
  CEvent autoEv(false), manual(true);
  autoEv.Set();
  EXPECT_EQ(WaitFor(autoEv, 0), 0);
  EXPECT_EQ(WaitFor(autoEv, 0), WAIT_TIMEOUT_RESULT);
  manual.Set();
  EXPECT_EQ(WaitFor(manual, 0), 0);
  EXPECT_EQ(WaitFor(manual, 0), 0);
  manual.Reset();
  EXPECT_FALSE(manual.IsSet());
}

TEST(Sync, WaitForAnyWakesOnTheSignalledObject) {
  CSemaphore sem(0, 100);
  CEvent stop(true);
  std::thread t([&] {
    // Set a moment later, while the wait below is likely to be waiting; set
    // before it, the wait ends at once all the same.
    std::this_thread::sleep_for(milliseconds(30));
    stop.Set();
  });
  auto t0 = steady_clock::now();
  EXPECT_EQ(WaitForAny({&sem, &stop}, 5000), 1);
  EXPECT_LT(steady_clock::now() - t0, milliseconds(2000));
  t.join();
  // Earlier objects win when several are signalled.
  sem.Release();
  EXPECT_EQ(WaitForAny({&sem, &stop}, 0), 0);
  t0 = steady_clock::now();
  CEvent never(false);
  EXPECT_EQ(WaitForAny({&never}, 50), WAIT_TIMEOUT_RESULT);
  EXPECT_GE(steady_clock::now() - t0, milliseconds(45));
}

// An object of static lifetime whose thread waits on one of its sync objects
// (as the apply workers do) wakes and joins that thread in its destructor
// when the process exits, also when the exit comes from a library (Qt ends
// the program so when its display connection breaks): the shared lock and
// condition outlive every such object, so the exit ends instead of hanging.
TEST(SyncDeathTest, AProcessEndsWithAThreadWaitingOnAnObjectOfStaticLifetime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(20);  // a hang ends as SIGALRM instead of a test that never ends
        struct Waiter {
          CEvent stop{true};
          std::atomic<bool> waiting{false};
          std::thread thread;
          ~Waiter() {
            stop.Set();
            thread.join();
          }
        };
        // Made before the thread first waits, so ended after what the wait
        // makes, as the program's workers are.
        static Waiter waiter;
        waiter.thread = std::thread([] {
          waiter.waiting = true;
          WaitFor(waiter.stop, WAIT_INFINITE);
        });
        while (!waiter.waiting) std::this_thread::yield();
        // The shared lock, which the waiting thread holds only until it waits.
        (void)waiter.stop.IsSet();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

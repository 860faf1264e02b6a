// The user-interface thread of core tests: msghub::SetDispatcher(&ui), and
// messages posted from any thread wait in the queue until the test calls
// Drain() on its own thread.
#pragma once
#include <deque>
#include <functional>
#include <mutex>

#include "platform/msghub.h"

// A dispatcher that keeps tasks until Drain() runs them on the caller's thread.
class CQueueDispatcher : public IUiDispatcher {
 public:
  void Queue(std::function<void()> task) override;
  // Runs every queued task, including ones queued while draining; returns how many ran.
  int Drain();
  size_t Pending();

 private:
  std::mutex m_lock;
  std::deque<std::function<void()>> m_tasks;
};

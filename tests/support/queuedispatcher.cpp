/*
 * Queued tasks wait in order under one lock until Drain runs them on its caller's thread.
 */
#include "support/queuedispatcher.h"

void CQueueDispatcher::Queue(std::function<void()> task) {
  std::lock_guard<std::mutex> g(m_lock);
  m_tasks.push_back(std::move(task));
}

int CQueueDispatcher::Drain() {
  int n = 0;
  while (true) {
    std::function<void()> t;
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (m_tasks.empty()) break;
      t = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    // Runs outside the lock, so a task may queue more; the loop runs those too before returning.
    t();
    ++n;
  }
  return n;
}

size_t CQueueDispatcher::Pending() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_tasks.size();
}

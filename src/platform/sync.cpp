#include "platform/sync.h"

#include <chrono>

// One lock and condition for every object: the program has a handful of
// waiting threads, and a shared condition makes waiting on several objects
// at once simple and race-free. Both are never destroyed: objects of static
// lifetime (the apply workers) wake and join their threads with them when
// the process exits, after the statics made later are gone, and destroying a
// condition that threads wait on blocks the exit for good.
std::mutex& CSyncObject::Lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::condition_variable& CSyncObject::Cond() {
  static auto* c = new std::condition_variable;
  return *c;
}

bool CSemaphore::Release(int n) {
  std::lock_guard<std::mutex> g(Lock());
  if (n <= 0 || m_count + n > m_max) return false;
  m_count += n;
  Cond().notify_all();
  return true;
}

int CSemaphore::Count() {
  std::lock_guard<std::mutex> g(Lock());
  return m_count;
}

bool CSemaphore::TryTakeLocked() {
  if (m_count <= 0) return false;
  --m_count;
  return true;
}

void CEvent::Set() {
  std::lock_guard<std::mutex> g(Lock());
  m_set = true;
  Cond().notify_all();
}

void CEvent::Reset() {
  std::lock_guard<std::mutex> g(Lock());
  m_set = false;
}

bool CEvent::IsSet() {
  std::lock_guard<std::mutex> g(Lock());
  return m_set;
}

bool CEvent::TryTakeLocked() {
  if (!m_set) return false;
  if (!m_manual) m_set = false;
  return true;
}

int WaitForAny(std::initializer_list<CSyncObject*> objs, int timeoutMs) {
  std::unique_lock<std::mutex> g(CSyncObject::Lock());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  while (true) {
    int i = 0;
    for (CSyncObject* o : objs) {
      if (o && o->TryTakeLocked()) return i;
      ++i;
    }
    if (timeoutMs == WAIT_INFINITE) {
      CSyncObject::Cond().wait(g);
    } else if (CSyncObject::Cond().wait_until(g, deadline) == std::cv_status::timeout) {
      // One last look: an object may have been set just at the deadline.
      i = 0;
      for (CSyncObject* o : objs) {
        if (o && o->TryTakeLocked()) return i;
        ++i;
      }
      return WAIT_TIMEOUT_RESULT;
    }
  }
}

// Semaphores and events with a wait on several of them at once, as the apply
// workers need (their semaphore and their stop event).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>

class CSyncObject {
 public:
  virtual ~CSyncObject() = default;

 protected:
  friend int WaitForAny(std::initializer_list<CSyncObject*> objs, int timeoutMs);
  // Takes the object if it is signalled; called with the shared lock held.
  virtual bool TryTakeLocked() = 0;
  static std::mutex& Lock();
  static std::condition_variable& Cond();
};

class CSemaphore : public CSyncObject {
 public:
  CSemaphore(int initial, int maximum) : m_count(initial), m_max(maximum) {}
  // Adds `n` to the count; false (count unchanged) when it would pass the maximum.
  bool Release(int n = 1);
  int Count();

 private:
  bool TryTakeLocked() override;
  int m_count, m_max;
};

class CEvent : public CSyncObject {
 public:
  explicit CEvent(bool manualReset, bool initial = false) : m_manual(manualReset), m_set(initial) {}
  void Set();
  void Reset();
  bool IsSet();

 private:
  bool TryTakeLocked() override;
  bool m_manual, m_set;
};

constexpr int WAIT_INFINITE = -1;
constexpr int WAIT_TIMEOUT_RESULT = 0x102;

// Waits until one object is signalled and takes it; returns its index, or
// WAIT_TIMEOUT_RESULT. Objects earlier in the list win when several are set.
int WaitForAny(std::initializer_list<CSyncObject*> objs, int timeoutMs);
inline int WaitFor(CSyncObject& o, int timeoutMs) { return WaitForAny({&o}, timeoutMs); }

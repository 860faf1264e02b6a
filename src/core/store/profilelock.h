// The lock that guards the profile list, its records and the macro stores
// while the user-interface thread changes them and an apply worker copies
// them. The user-interface thread takes it around every edit of the current
// profile or of a macro record that a worker may be copying at that moment.
#pragma once
#include <mutex>

std::recursive_mutex& ProfileMutex();

class CProfileLock {
 public:
  CProfileLock() : m_lock(ProfileMutex()) {}
  CProfileLock(const CProfileLock&) = delete;
  CProfileLock& operator=(const CProfileLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> m_lock;
};

/*
 * Hands out one process-wide recursive mutex that CProfileLock holds for its scope.
 */
#include "core/store/profilelock.h"

std::recursive_mutex& ProfileMutex() {
  static std::recursive_mutex m;
  return m;
}

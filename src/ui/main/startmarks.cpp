/*
 * Mark looks up the marks file on its first call only and keeps the outcome in g_fd, so every
 * later call either returns at once or appends one timestamped line.
 */
#include "ui/main/startmarks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace startmarks {

namespace {
// The file the marks go to: -2 not yet looked up, -1 none.
int g_fd = -2;
}  // namespace

void Mark(const char* phase) {
  if (g_fd == -1) return;
  if (g_fd == -2) {
    const char* path = std::getenv("MORVAK_STARTUP_MARKS");
    g_fd = path && *path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    if (g_fd < 0) {
      g_fd = -1;
      return;
    }
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%lld %s\n",
                              static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec, phase);
  // A line longer than the buffer is written cut to 95 bytes, without its newline; a failed write
  // turns off every later mark.
  if (n > 0 && write(g_fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1) < 0) g_fd = -1;
}

}  // namespace startmarks

// A kill -9 at a random moment of work that repeats: the work runs in a
// forked copy of the test program, round after round, and is killed
// anywhere within two of its rounds (measured by the copy itself, so that
// the kill lands inside the work on a fast or a slow machine). For tests of
// what such a kill leaves on disk.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace testsupport {

struct KillResult {
  bool started = false;    // the copy reported its rounds' length
  bool signalled = false;  // it was still working when killed
};

// Runs `round(i)` for i = 0, 1, 2 ... in a forked copy: `warmRounds` rounds
// first (a forked copy of a large process pays for its first touches of
// memory, which can take longer than a round) to measure a round, then on
// until the kill. The copy never returns.
inline KillResult KillAtRandomMoment(int warmRounds, const std::function<void(int)>& round, std::mt19937& random) {
  KillResult result;
  int started[2];
  if (pipe(started) != 0) return result;
  const pid_t worker = fork();
  if (worker == -1) return result;
  if (worker == 0) {
    close(started[0]);
    const auto begun = std::chrono::steady_clock::now();
    int i = 0;
    for (; i < warmRounds; ++i) round(i);
    const long long roundUs = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count() /
               std::max(1, warmRounds));
    if (write(started[1], &roundUs, sizeof roundUs) != sizeof roundUs) _exit(1);
    for (;; ++i) round(i);
  }
  close(started[1]);
  long long roundUs = 0;
  result.started = read(started[0], &roundUs, sizeof roundUs) == sizeof roundUs;
  close(started[0]);
  // This sleep awaits no result: the random moment of the kill within the
  // next two rounds is what is under test.
  if (result.started) std::this_thread::sleep_for(std::chrono::microseconds(random() % (2 * roundUs + 1)));
  ::kill(worker, SIGKILL);
  int status = 0;
  if (waitpid(worker, &status, 0) == worker) result.signalled = WIFSIGNALED(status);
  return result;
}

}  // namespace testsupport

// A program a test starts as a user's session would (the real program, most
// often), and the wait for its end.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct ChildProgram {
  // The program (found on PATH when it holds no '/') and its arguments.
  std::vector<std::string> args;
  // Its environment. The test's PATH, session bus address and sanitizer
  // settings go along after these, so that a variable given here wins.
  std::vector<std::string> env;
  // Variables left out, of `env` and of those that go along.
  std::vector<std::string> unset;
  // SIGHUP, SIGINT and SIGTERM reach the program with their default actions
  // and unblocked, but those named here, which it is started to ignore.
  std::vector<int> ignoredSignals;
  // Where its standard output and error go (files made anew, or
  // "/dev/null"); empty: the test's.
  std::string stdoutFile, stderrFile;
  // A descriptor of the test's handed to the program as its descriptor 3
  // (a pipe a server tells its display on); -1: none.
  int fd3 = -1;
};

// Starts the program; its process id, or -1 when it could not be started.
pid_t StartChild(const ChildProgram& program);

// Waits for the process to end: its exit status, 128 + the signal that ended
// it (as a shell tells it), or -1 when it did not end within `limit` (it is
// then killed).
int WaitExit(pid_t pid, std::chrono::milliseconds limit);

}  // namespace testsupport

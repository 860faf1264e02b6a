#include "support/childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>
#include <utility>

extern char** environ;

namespace testsupport {

pid_t StartChild(const ChildProgram& program) {
  if (program.args.empty()) return -1;
  std::vector<std::string> env = program.env;
  // The session bus address goes along: without one, a program on an X
  // display has libdbus start a bus through the display, forking from a
  // thread of the sanitizer-built program, and that child can hang on the
  // allocator's lock while the program waits for the bus for ever. The test
  // scripts give an address that fails at once.
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    for (const char* keep : {"ASAN_", "UBSAN_", "LSAN_", "TSAN_", "PATH=", "DBUS_SESSION_BUS_ADDRESS="})
      if (s.rfind(keep, 0) == 0) env.push_back(s);
  }
  std::vector<char*> envp;
  for (auto& s : env) {
    const std::string name = s.substr(0, s.find('='));
    if (std::find(program.unset.begin(), program.unset.end(), name) == program.unset.end())
      envp.push_back(s.data());
  }
  envp.push_back(nullptr);
  std::vector<std::string> args = program.args;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!program.stdoutFile.empty())
    posix_spawn_file_actions_addopen(&fa, 1, program.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!program.stderrFile.empty())
    posix_spawn_file_actions_addopen(&fa, 2, program.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (program.fd3 >= 0) posix_spawn_file_actions_adddup2(&fa, program.fd3, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // A signal ignored at the spawn stays ignored in the child; the test's own
  // handling is put back at once.
  std::vector<std::pair<int, struct sigaction>> saved;
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
    const auto& ignored = program.ignoredSignals;
    if (std::find(ignored.begin(), ignored.end(), sig) == ignored.end()) {
      sigaddset(&defaults, sig);
      continue;
    }
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(sig, &ignore, &old);
    saved.emplace_back(sig, old);
  }
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data()) != 0) pid = -1;
  for (auto& [sig, old] : saved) sigaction(sig, &old, nullptr);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a poll of the child, not a wait for a result
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace testsupport

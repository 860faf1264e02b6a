// A kill -9 at each moment of a piece of work in turn: the work runs in a
// forked copy of the test program that this one traces, and the copy is
// killed as it is about to make its n-th change to the disk (a write, an
// open for writing, a flush, a rename, a link, a removal, a new folder ...),
// before the change happens; n = 0, 1, 2 ... until the copy finishes its
// work before its n-th change. Between two changes the disk holds what it
// holds at the change before, so these are every moment a kill can leave
// something different, on a fast or a slow machine, idle or busy. For
// tests of what such a kill leaves on disk.
//
//   for (int n = 0;; ++n) {
//     const testsupport::ChangeKill k = testsupport::KillAtChange(n, [&] { RenameMacroFolder(...); });
//     ASSERT_TRUE(k.traced) << k.why;
//     if (k.finished) break;
//     ... what the kill left, and the next start ...
//   }
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace testsupport {

struct ChangeKill {
  bool traced = false;    // the copy ran under the trace (else `why`)
  bool finished = false;  // it did the work before its n-th change
  bool killed = false;    // it was killed before its n-th change
  std::string why;
};

namespace detail {

// Whether the system call entered (number `nr`, arguments `args`) changes
// what a disk holds. Calls that only read, wait or map memory do not.
inline bool ChangesDisk(uint64_t nr, const uint64_t* args) {
  constexpr uint64_t kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
  switch (nr) {
    case SYS_openat:
      return (args[2] & kWriting) != 0;
#ifdef SYS_open
    case SYS_open:
      return (args[1] & kWriting) != 0;
    case SYS_creat:
#endif
#ifdef SYS_rename
    case SYS_rename:
    case SYS_link:
    case SYS_symlink:
    case SYS_unlink:
    case SYS_mkdir:
    case SYS_rmdir:
    case SYS_truncate:
    case SYS_chmod:
#endif
    case SYS_openat2:  // whatever it opens for
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_sync_file_range:
    case SYS_syncfs:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
    case SYS_symlinkat:
    case SYS_unlinkat:
    case SYS_mkdirat:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_copy_file_range:
    case SYS_sendfile:
    case SYS_splice:
    case SYS_fchmod:
    case SYS_fchmodat:
    case SYS_fchown:
    case SYS_fchownat:
    case SYS_utimensat:
    case SYS_setxattr:
    case SYS_fsetxattr:
    case SYS_removexattr:
    case SYS_fremovexattr:
      return true;
    default:
      return false;
  }
}

}  // namespace detail

// Runs `work` in a forked copy and kills the copy as it enters its change
// to the disk number `n` (from 0), before the change is made. The copy
// never returns; after `work` it ends at once (_exit), as a finished copy.
inline ChangeKill KillAtChange(int n, const std::function<void()>& work) {
  ChangeKill result;
  const pid_t copy = fork();
  if (copy == -1) {
    result.why = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (copy == 0) {
    // Stopped until the tracer has set its options: from then on each
    // system call of the copy stops it, at its entry and at its exit.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
    raise(SIGSTOP);
    work();
    _exit(0);
  }
  int status = 0;
  if (waitpid(copy, &status, 0) != copy || !WIFSTOPPED(status)) {
    result.why = "the copy did not stop for its tracer";
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
      ::kill(copy, SIGKILL);
      waitpid(copy, &status, 0);
    }
    return result;
  }
  if (ptrace(PTRACE_SETOPTIONS, copy, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) != 0) {
    result.why = std::string("the copy cannot be traced: ") + std::strerror(errno);
    ::kill(copy, SIGKILL);
    waitpid(copy, &status, 0);
    return result;
  }
  result.traced = true;
  int changes = 0;
  int deliver = 0;  // a signal the copy got, handed on to it
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, copy, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0) {
      result.traced = false;
      result.why = std::string("the trace was lost: ") + std::strerror(errno);
      ::kill(copy, SIGKILL);
      waitpid(copy, &status, 0);
      return result;
    }
    deliver = 0;
    if (waitpid(copy, &status, 0) != copy) {
      result.traced = false;
      result.why = std::string("waitpid: ") + std::strerror(errno);
      return result;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (!result.finished) result.why = "the copy ended before its work was done";
      return result;
    }
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, copy, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    if (!detail::ChangesDisk(info.entry.nr, info.entry.args)) continue;
    if (changes++ < n) continue;
    // Killed in the stop at the entry, the call is never made.
    ::kill(copy, SIGKILL);
    waitpid(copy, &status, 0);
    result.killed = true;
    return result;
  }
}

}  // namespace testsupport

#include "platform/qt/qtthreads.h"

#include <QString>
#include <QThreadPool>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace qtthreads {
namespace {

// The names the threads go by: Qt names a thread after its object name, or
// else its class (the X11 reader's); the system keeps the first 15
// characters.
constexpr std::string_view kNames[] = {kPoolName, "QXcbEventQueue", "WaylandEventThread"};
constexpr size_t kShownLength = 15;

bool IsQtsEndedThread(std::string_view comm) {
  for (std::string_view name : kNames)
    if (comm == name.substr(0, kShownLength)) return true;
  return false;
}

// Whether a thread of those names other than the caller is in the process.
bool AnyLeft() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return false;  // no /proc: nothing to wait for
  const std::string self = std::to_string(syscall(SYS_gettid));
  bool found = false;
  while (const dirent* e = readdir(dir)) {
    const std::string tid = e->d_name;
    if (tid == "." || tid == ".." || tid == self) continue;
    std::ifstream f("/proc/self/task/" + tid + "/comm");
    std::string comm;
    // A thread gone between the listing and the read has no file left.
    if (f && std::getline(f, comm) && IsQtsEndedThread(comm)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

void NamePool() {
  if (QThreadPool* pool = QThreadPool::globalInstance()) pool->setObjectName(QString::fromLatin1(kPoolName));
}

bool WaitUntilGone(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (AnyLeft()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    // A thread on its way out needs only to be scheduled once more.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace qtthreads

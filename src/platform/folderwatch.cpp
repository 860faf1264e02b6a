#include "platform/folderwatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/folders.h"

namespace folders {

namespace {

// What a followed folder tells: entries made, removed, moved in or out,
// files written whole or touched, the folder itself removed or moved.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// What a root's parent tells: a root made, removed or renamed (a link too).
constexpr uint32_t kParentEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
// Deeper than any tree the editors hold.
constexpr int kMaxDepth = 24;

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Followed(const char* name) { return name[0] != '.' && name[0] != '$'; }

}  // namespace

FolderWatch::~FolderWatch() { Stop(); }

bool FolderWatch::Start(const std::vector<std::string>& roots, std::function<bool(const char* name)> fileMatters) {
  Stop();
  m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  m_poll = epoll_create1(EPOLL_CLOEXEC);
  bool ok = m_fd >= 0 && m_timer >= 0 && m_wake >= 0 && m_poll >= 0;
  for (int fd : {m_fd, m_timer, m_wake}) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    ok = ok && epoll_ctl(m_poll, EPOLL_CTL_ADD, fd, &e) == 0;
  }
  if (!ok) {
    Stop();
    return false;
  }
  m_roots = roots;
  m_fileMatters = std::move(fileMatters);
  WatchRootsAndParents();
  return true;
}

void FolderWatch::Stop() {
  for (int* fd : {&m_poll, &m_fd, &m_timer, &m_wake}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  m_folders.clear();
  m_parents.clear();
  m_roots.clear();
  m_fileMatters = nullptr;
  m_unreachable.clear();
  m_movedOff.clear();
  m_movedOffBare.clear();
}

void FolderWatch::LookForMovedOff(std::vector<std::pair<std::string, dev_t>> roots) {
  if (roots == m_movedOff) return;
  m_movedOff = std::move(roots);
  m_movedOffBare.clear();
  for (const auto& r : m_movedOff) {
    struct stat st {};
    m_movedOffBare.push_back(stat(r.first.c_str(), &st) == 0 ? st.st_dev : 0);
  }
  ArmLook();
}

void FolderWatch::Wake() {
  if (m_wake >= 0) eventfd_write(m_wake, 1);
}

void FolderWatch::ArmLook() {
  itimerspec t{};
  if (!m_unreachable.empty() || !m_movedOff.empty()) t.it_value.tv_sec = t.it_interval.tv_sec = kUnreachableLookSeconds;
  timerfd_settime(m_timer, 0, &t, nullptr);
}

void FolderWatch::WatchTree(const std::string& folder, int depth) {
  if (depth > kMaxDepth) return;
  // A root is read through a link as the walks read it; below it a link is
  // never followed (and a sub-folder is only entered when it is no link).
  const bool root = depth == 0;
  const int wd = inotify_add_watch(m_fd, folder.c_str(), kFolderEvents | (root ? 0 : IN_DONT_FOLLOW));
  if (wd < 0) return;
  m_folders[wd] = {folder, depth};
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | (root ? 0 : O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<std::string> subs;
  std::vector<unsigned char> types;
  const std::vector<std::string> names = folders::FolderEntries(fd, &types);
  for (size_t i = 0; i < names.size(); ++i)
    if (Followed(names[i].c_str()) && folders::TypeOfEntry(fd, names[i], types[i]) == folders::EntryType::Folder)
      subs.emplace_back(folder + "/" + names[i]);
  close(fd);
  for (const std::string& sub : subs) WatchTree(sub, depth + 1);
}

void FolderWatch::WatchRootsAndParents() {
  for (const auto& [wd, folder] : m_folders) inotify_rm_watch(m_fd, wd);
  m_folders.clear();
  m_unreachable.clear();
  for (const std::string& root : m_roots) {
    const int pwd = inotify_add_watch(m_fd, ParentOf(root).c_str(), kParentEvents);
    if (pwd >= 0) m_parents[pwd] = ParentOf(root);
    if (IsDirectory(root))
      WatchTree(root, 0);
    else if (CannotReachFolder(root))
      m_unreachable.push_back(root);
  }
  ArmLook();
}

// A root found off its files' device is back on that device, or on another
// than the bare folder's: a mount made again.
bool FolderWatch::MovedOffBack() const {
  for (size_t i = 0; i < m_movedOff.size(); ++i) {
    if (!CannotReachFolder(m_movedOff[i].first, m_movedOff[i].second)) return true;
    struct stat st {};
    if (m_movedOffBare[i] != 0 && stat(m_movedOff[i].first.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_dev != m_movedOffBare[i])
      return true;
  }
  return false;
}

bool FolderWatch::Drain() {
  if (m_fd < 0) return false;
  bool changed = false;
  bool rootsMoved = false;
  uint64_t count = 0;
  eventfd_read(m_wake, &count);
  // A root that could not be reached is looked at again: back, it is
  // followed and read afresh.
  if (read(m_timer, &count, sizeof count) == sizeof count &&
      (std::any_of(m_unreachable.begin(), m_unreachable.end(), [](const std::string& r) { return !CannotReachFolder(r); }) ||
       MovedOffBack()))
    changed = rootsMoved = true;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = read(m_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      const char* name = e->len ? e->name : "";
      if (e->mask & IN_Q_OVERFLOW) {
        changed = rootsMoved = true;
        continue;
      }
      if (auto p = m_parents.find(e->wd); p != m_parents.end()) {
        // Only a root's own name counts here: the data folder holds other
        // files the program writes.
        const bool aRoot = std::any_of(m_roots.begin(), m_roots.end(), [&](const std::string& r) {
          return ParentOf(r) == p->second && NameOf(r) == name;
        });
        if (aRoot) changed = rootsMoved = true;
        continue;
      }
      const auto f = m_folders.find(e->wd);
      if (f == m_folders.end()) continue;
      // A disk mounted on a followed folder went away: the bare mount
      // point shows, and is followed from now on.
      if (e->mask & IN_UNMOUNT) changed = rootsMoved = true;
      if (e->mask & IN_IGNORED) {
        // A root whose disk went away, or that was removed: looked at
        // again, as it may be there and not reachable.
        if (f->second.depth == 0) changed = rootsMoved = true;
        m_folders.erase(f);
        continue;
      }
      // A root that is a link has its target moved or removed under it.
      if ((e->mask & (IN_MOVE_SELF | IN_DELETE_SELF)) && f->second.depth == 0) changed = rootsMoved = true;
      // The program's own files on their way to their place come and go
      // with each save; its place taken is the change.
      if (e->len && IsOwnPassingName(name)) continue;
      if (e->len && !(e->mask & IN_ISDIR) && m_fileMatters && !m_fileMatters(name)) continue;
      changed = true;
      if ((e->mask & (IN_CREATE | IN_MOVED_TO)) && (e->mask & IN_ISDIR) && Followed(name))
        WatchTree(f->second.folder + "/" + name, f->second.depth + 1);
    }
  }
  if (rootsMoved) WatchRootsAndParents();
  return changed;
}

}  // namespace folders

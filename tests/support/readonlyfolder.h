// A folder whose entries cannot be added, removed or renamed while the guard
// lives: for an ordinary user by its mode, for root (whom modes do not stop)
// by the file system's immutable flag. Ok() is false where neither holds (a
// file system without the flag), and the test then has nothing to try.
#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace testsupport {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string path) : m_path(std::move(path)) {
    if (geteuid() != 0) {
      m_ok = chmod(m_path.c_str(), 0555) == 0;
      return;
    }
    m_ok = SetImmutable(true);
  }
  ~ReadOnlyFolder() { Undo(); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Ok() const { return m_ok; }
  // Writable again.
  void Undo() {
    if (!m_ok) return;
    if (geteuid() != 0) chmod(m_path.c_str(), 0755);
    else SetImmutable(false);
    m_ok = false;
  }

 private:
  bool SetImmutable(bool on) {
    const int fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
  }

  std::string m_path;
  bool m_ok = false;
};

}  // namespace testsupport

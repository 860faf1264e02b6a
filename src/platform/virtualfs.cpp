#include "platform/virtualfs.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace virtualfs {
namespace {

// Kinds of file system the kernel makes up as it is read. devtmpfs reports
// tmpfs's kind; it is found by its device instead (below).
// Kinds <linux/magic.h> does not name.
constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kFuseCtlMagic = 0x65735543;
constexpr unsigned long kMqueueMagic = 0x19800202;
constexpr unsigned long kVirtualKinds[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,      DEBUGFS_MAGIC,    TRACEFS_MAGIC,  CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    SECURITYFS_MAGIC, PSTOREFS_MAGIC,   BPF_FS_MAGIC,     DEVPTS_SUPER_MAGIC, SELINUX_MAGIC,  SMACK_MAGIC,
    BINFMTFS_MAGIC,   NSFS_MAGIC,       EFIVARFS_MAGIC,   kConfigFsMagic, kFuseCtlMagic,      kMqueueMagic};

// The folders the system mounts its virtual file systems on.
constexpr const char* kSystemFolders[] = {"/proc", "/sys", "/dev"};

bool IsUnder(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// `path` with links resolved, or else its nearest existing folder's.
std::string NearestReal(std::string path) {
  while (!path.empty()) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (real) return real.get();
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    path.erase(slash == 0 ? 1 : slash);
    if (path == "/") return path;
  }
  return {};
}

}  // namespace

bool IsVirtualFileSystem(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  const std::string real = NearestReal(path);
  if (real.empty()) return false;
  for (const char* folder : kSystemFolders)
    if (IsUnder(real, folder)) return true;
  struct statfs fs {};
  if (statfs(real.c_str(), &fs) != 0) return false;
  for (unsigned long kind : kVirtualKinds)
    if (static_cast<unsigned long>(fs.f_type) == kind) return true;
  // The device folder's own mount seen elsewhere too (a bind mount of /dev).
  struct stat here {}, dev {}, root {};
  return stat(real.c_str(), &here) == 0 && stat("/dev", &dev) == 0 && stat("/", &root) == 0 &&
         dev.st_dev != root.st_dev && here.st_dev == dev.st_dev;
}

}  // namespace virtualfs

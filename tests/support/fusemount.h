// A real file system of those a user's data folder can be on, mounted over
// a test's folder through FUSE: bindfs, as a network or FUSE home (no
// exchanging rename, no rename that replaces nothing), or exFAT (neither,
// and no hard links nor symbolic links) on a loop device. Where the machine
// cannot mount one (no /dev/fuse, the tool missing, no right to make a loop
// device) the mount is not made and Unavailable() says why, for the test to
// be skipped with that reason.
#pragma once
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "platform/folders.h"
#include "support/tempdir.h"

namespace testsupport {

enum class FuseKind { Bindfs, Exfat };

class FuseMount {
 public:
  // Mounts the file system over the folder `at` (empty, or its files hidden
  // while mounted); `bindfsOptions` are added to bindfs's command line.
  FuseMount(FuseKind kind, const std::string& at, const std::string& bindfsOptions = {}) : m_at(at) {
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      m_unavailable = "/dev/fuse cannot be opened here";
      return;
    }
    if (kind == FuseKind::Bindfs) {
      if (!Tool("bindfs")) return;
      Run("bindfs --no-allow-other " + bindfsOptions + " '" + m_source.path() + "' '" + at + "'", "bindfs");
      return;
    }
    if (!Tool("mount.exfat-fuse") || !Tool("mkfs.exfat") || !Tool("losetup")) return;
    const std::string image = m_source.file("disk.img");
    if (!Run("truncate -s 64M '" + image + "' && mkfs.exfat '" + image + "' >/dev/null 2>&1", "mkfs.exfat"))
      return;
    const std::string out = m_source.file("loop");
    if (!Run("losetup -f --show '" + image + "' > '" + out + "' 2>/dev/null", "losetup (a loop device)")) return;
    m_loop = m_source.read("loop");
    while (!m_loop.empty() && (m_loop.back() == '\n' || m_loop.back() == ' ')) m_loop.pop_back();
    Run("mount.exfat-fuse -o noatime '" + m_loop + "' '" + at + "' >/dev/null 2>&1", "mount.exfat-fuse");
  }
  ~FuseMount() {
    if (m_mounted) std::system(("fusermount -u '" + m_at + "' 2>/dev/null || umount -l '" + m_at + "'").c_str());
    if (!m_loop.empty()) std::system(("losetup -d '" + m_loop + "' 2>/dev/null").c_str());
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  // Empty when mounted, else why not.
  const std::string& Unavailable() const { return m_unavailable; }

 private:
  bool Tool(const std::string& name) {
    if (std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0) return true;
    m_unavailable = name + " is not installed";
    return false;
  }
  bool Run(const std::string& command, const std::string& what) {
    if (std::system(command.c_str()) == 0) {
      if (what != "mkfs.exfat" && what.rfind("losetup", 0) != 0) m_mounted = true;
      return true;
    }
    m_unavailable = what + " failed here";
    return false;
  }

  std::string m_at;
  TempDir m_source;  // bindfs's source folder, or the exFAT disk image
  std::string m_loop;
  bool m_mounted = false;
  std::string m_unavailable;
};

// A file system a test's folder is on: the file layer's refusals on the
// local disk, or a real one through FUSE (fuse >= 0, a FuseKind).
struct FileSystemCase {
  const char* name;
  unsigned refusals;
  int fuse;
};
inline void PrintTo(const FileSystemCase& f, std::ostream* os) { *os << f.name; }
inline constexpr FileSystemCase kFileSystemCases[] = {
    {"LocalDisk", 0, -1},
    {"NoExchange", folders::kRefuseExchange, -1},
    {"NoLinks", folders::kRefuseLinks, -1},
    {"NoFlagsNoLinks", folders::kRefuseExchange | folders::kRefuseNoReplace | folders::kRefuseLinks, -1},
    {"FuseBindfs", 0, int(FuseKind::Bindfs)},
    {"FuseExfat", 0, int(FuseKind::Exfat)},
};
inline std::string FileSystemCaseName(const ::testing::TestParamInfo<FileSystemCase>& i) { return i.param.name; }

// Puts `folder` on the case's file system for as long as it lives: the
// refusals set (and cleared again), or the FUSE mount made over it.
// Unavailable() says why the case cannot run here.
class OnFileSystem {
 public:
  OnFileSystem(const FileSystemCase& c, const std::string& folder) {
    if (c.fuse >= 0) {
      m_mount = std::make_unique<FuseMount>(FuseKind(c.fuse), folder);
      return;
    }
    folders::RefuseAsFileSystemsDo(c.refusals);
  }
  ~OnFileSystem() { folders::RefuseAsFileSystemsDo(folders::RefusalsOfEnvironment()); }
  std::string Unavailable() const { return m_mount ? m_mount->Unavailable() : std::string(); }

 private:
  std::unique_ptr<FuseMount> m_mount;
};

}  // namespace testsupport

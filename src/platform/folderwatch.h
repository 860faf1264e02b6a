// Follows folders while the program runs through the kernel's change notices
// (inotify): a file made, written whole, renamed, moved in or out, removed or
// touched, and a folder made, renamed or removed, anywhere below a followed
// folder. Folders are followed from one root each and every sub-folder below
// it, as the macro walks read them: a root that is a symbolic link (a synced
// folder elsewhere) is followed where it leads, a link below a root never, nor
// a folder whose name begins with '.' or '$'. A root that is not there yet,
// or is made again or pointed elsewhere, is looked for again at each notice
// of its parent folder, so it is followed as it is from then on.
//
// A root that is there but cannot be reached (a link whose disk went away, a
// network share reconnecting, a folder that does not open) tells nothing when
// it comes back: while one is, the watch looks again on a timer of its own
// (kUnreachableLookSeconds), through the same descriptor.
//
// A network or user-space file system (NFS, SMB, FUSE) tells the changes made
// on this machine, not those made on another. One thread owns a watch; the
// descriptor is for the caller's event loop, which calls Drain once it is
// readable.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace folders {

class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Follows the roots (absolute paths without a trailing '/'); false when the
  // system gives no notices. `fileMatters`, when given, names the files whose
  // changes count (a folder's always do).
  bool Start(const std::vector<std::string>& roots, std::function<bool(const char* name)> fileMatters = nullptr);
  void Stop();
  // Readable when notices wait, when a root that could not be reached is
  // to be looked at again, or after Wake; -1 when stopped.
  int Fd() const { return m_poll; }
  // Reads every notice that waits, never blocking: true when one tells a
  // change below a root (or notices were lost and anything may have
  // changed), or a root that could not be reached is back. A folder made
  // below a root is followed from then on, as deep as the roots' own.
  bool Drain();
  // Makes the descriptor readable until the next Drain: the caller left
  // work for its event loop's next turn.
  void Wake();
  // The roots that are there but cannot be reached, as last looked at.
  const std::vector<std::string>& Unreachable() const { return m_unreachable; }
  // Roots the caller found off the device their files were on (`wasOn`,
  // folders::CannotReachFolder), in place of those it gave before: a mount
  // over them gives no notice, so they are looked at on the timer too, and
  // are back once on that device again, or on any device other than the one
  // the bare folder showed (a disk mounted again gets a new device number).
  void LookForMovedOff(std::vector<std::pair<std::string, dev_t>> roots);
  bool MovedOffBack() const;

  // How often a root that cannot be reached is looked at again.
  static constexpr int kUnreachableLookSeconds = 1;

 private:
  void WatchTree(const std::string& folder, int depth);
  // Follows every root and its parent afresh, leaving the folders followed
  // before (a root's link pointed elsewhere leaves its old target behind).
  void WatchRootsAndParents();
  // Arms the timer while a root cannot be reached, disarms it otherwise.
  void ArmLook();

  int m_fd = -1;     // the system's notices
  int m_timer = -1;  // a root that cannot be reached is looked at again
  int m_wake = -1;   // Wake
  int m_poll = -1;   // readable when one of the three is
  std::vector<std::string> m_roots;
  std::function<bool(const char*)> m_fileMatters;
  std::vector<std::string> m_unreachable;
  std::vector<std::pair<std::string, dev_t>> m_movedOff;
  std::vector<dev_t> m_movedOffBare;  // the device each showed when found off
  struct Watched {
    std::string folder;
    int depth;  // below its root (0: the root)
  };
  std::unordered_map<int, Watched> m_folders;     // watch -> folder followed
  std::unordered_map<int, std::string> m_parents;  // watch -> parent of a root
};

}  // namespace folders

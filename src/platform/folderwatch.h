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
// A network or user-space file system (NFS, SMB, FUSE) tells the changes made
// on this machine, not those made on another. One thread owns a watch; the
// descriptor is for the caller's event loop, which calls Drain once it is
// readable.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

namespace folders {

class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Follows the roots (absolute paths without a trailing '/'); false when the
  // system gives no notices.
  bool Start(const std::vector<std::string>& roots);
  void Stop();
  // Readable when notices wait; -1 when stopped.
  int Fd() const { return m_fd; }
  // Reads every notice that waits, never blocking: true when one tells a
  // change below a root (or notices were lost and anything may have
  // changed). A folder made below a root is followed from then on.
  bool Drain();

 private:
  void WatchTree(const std::string& folder, int depth);
  // Follows every root and its parent afresh, leaving the folders followed
  // before (a root's link pointed elsewhere leaves its old target behind).
  void WatchRootsAndParents();

  int m_fd = -1;
  std::vector<std::string> m_roots;
  std::unordered_map<int, std::string> m_folders;  // watch -> folder followed
  std::unordered_map<int, std::string> m_parents;  // watch -> parent of a root
};

}  // namespace folders

// What stands at a path, and the files that are no regular file (a FIFO, a
// socket, a device node) for tests of what a save or a read does to them.
#pragma once
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace testsupport {

// What stands at a path, without following a link: "file", "link",
// "folder", "fifo", "socket", "device" or "none".
inline std::string KindAt(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return "device";
}

// Makes a "fifo", a "socket" (bound, then closed: the name stays) or, where
// this user may (root), a "device" node of the null device at `path`; false
// when it cannot be made.
inline bool MakeNode(const std::string& kind, const std::string& path) {
  if (kind == "fifo") return mkfifo(path.c_str(), 0600) == 0;
  if (kind == "device") return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (kind != "socket") return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  if (sock < 0) return false;
  std::strcpy(addr.sun_path, path.c_str());
  const bool made = bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(sock);
  return made;
}

}  // namespace testsupport

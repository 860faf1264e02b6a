// Whether a path lies in one of the system's virtual file systems: the
// kernel's process and device folders (/proc, /sys, /dev) and any mount of
// proc, sysfs, devtmpfs, debugfs, tracefs, cgroup and their kin wherever it
// is mounted. Their files are not the user's: some block a reader for good
// (the kernel's log), some change what the system does when read or written.
// A file dialog never opens in such a folder nor remembers one. Any thread;
// reads no file, only the names of links and the file systems' types.
#pragma once
#include <string>

namespace virtualfs {

// True when `path` (absolute, UTF-8; it need not exist: its nearest existing
// folder is judged, links resolved) lies in a virtual file system. False
// for an empty or relative path.
bool IsVirtualFileSystem(const std::string& path);

}  // namespace virtualfs

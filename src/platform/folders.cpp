#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/strutil.h"

namespace folders {

namespace {
// The variables of the environment that named a folder by a relative path
// and were passed over since the log was last told, each once.
std::mutex& IgnoredLock() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& Ignored() {
  static std::vector<std::string> notes;
  return notes;
}
std::string Env(const char* name) {
  const char* v = getenv(name);
  return v && *v ? std::string(v) : std::string();
}
// A folder named by the environment: only an absolute path counts (XDG: a
// relative path is invalid and ignored). A relative one would name another
// folder from every working folder, and the notes that name files by their
// paths in it would name nothing at the next start. Empty when unset or
// passed over (noted).
std::string FolderFromEnv(const char* name) {
  const char* v = getenv(name);
  if (!v || !*v) return {};
  if (v[0] == '/') return v;
  std::lock_guard<std::mutex> lock(IgnoredLock());
  const std::string note = std::string(name) + "=\"" + v + "\" is not an absolute path: ignored";
  if (std::find(Ignored().begin(), Ignored().end(), note) == Ignored().end()) Ignored().push_back(note);
  return {};
}
std::string Home() {
  std::string h = FolderFromEnv("HOME");
  return h.empty() ? HomeOfAccount(getuid()) : h;
}
std::string StripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
}  // namespace

std::string ModuleDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, size_t(n));
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return {};
  return p.substr(0, slash + 1);
}

std::vector<std::string> TakeIgnoredEnvironment() {
  std::lock_guard<std::mutex> lock(IgnoredLock());
  return std::exchange(Ignored(), {});
}

std::string HomeOfAccount(uid_t uid) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  // The entry's texts may be longer than the system suggests (ERANGE).
  for (int tries = 0; tries < 4; ++tries, size *= 4) {
    std::vector<char> buffer(size_t(size), '\0');
    passwd entry{};
    passwd* found = nullptr;
    const int err = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE) continue;
    if (err != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return {};
    return StripSlash(found->pw_dir);
  }
  return {};
}

namespace {
// A folder of the base directory rules: the program's own variable, the
// XDG one, else `below` in the home folder; empty without a home.
std::string BaseFolder(const char* own, const char* xdg, const char* below) {
  std::string d = FolderFromEnv(own);
  if (d.empty()) d = FolderFromEnv(xdg);
  if (d.empty()) {
    const std::string home = Home();
    if (home.empty()) return {};
    d = home + below;
  }
  return StripSlash(d);
}
}  // namespace

std::string LocalAppDataDir() { return BaseFolder("MORVAK_DATA_HOME", "XDG_DATA_HOME", "/.local/share"); }

std::string StateDir() { return BaseFolder("MORVAK_STATE_HOME", "XDG_STATE_HOME", "/.local/state"); }

std::string DesktopDir() {
  std::string d = FolderFromEnv("MORVAK_DESKTOP_DIR");
  if (d.empty()) d = FolderFromEnv("XDG_DESKTOP_DIR");
  if (d.empty()) {
    // ~/.config/user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop"
    const std::string home = Home();
    std::string cfg = FolderFromEnv("XDG_CONFIG_HOME");
    if (cfg.empty() && !home.empty()) cfg = home + "/.config";
    std::string text;
    if (!cfg.empty() && ReadFileAll(cfg + "/user-dirs.dirs", text, kMaxUserDirsBytes))
      d = DesktopFromUserDirs(text, home);
    if (d.empty() && !home.empty()) d = home + "/Desktop";
  }
  return StripSlash(d);
}

std::string DesktopFromUserDirs(std::string_view text, const std::string& home) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string t = Trim(std::string(text.substr(pos, end - pos)));
    pos = end + 1;
    if (t.rfind("XDG_DESKTOP_DIR=", 0) != 0) continue;
    std::string v = t.substr(16);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
    return !v.empty() && v[0] == '/' ? v : std::string();
  }
  return {};
}

bool PathExists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CannotReachFolder(const std::string& path, dev_t wasOn) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    const bool movedOff = wasOn != 0 && fstat(fd, &st) == 0 && st.st_dev != wasOn;
    close(fd);
    return movedOff;
  }
  const int err = errno;
  bool unreachable = err != ENOTDIR && err != ENOENT;
  // Nothing there is a folder gone; a link there leads nowhere now.
  struct stat st {};
  if (err == ENOENT) unreachable = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  errno = err;
  return unreachable;
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string p = StripSlash(path);
  if (IsDirectory(p)) return true;
  size_t pos = 1;
  while (true) {
    pos = p.find('/', pos);
    std::string part = p.substr(0, pos);
    if (!part.empty() && !IsDirectory(part)) {
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (pos == std::string::npos) break;
    ++pos;
  }
  return IsDirectory(p);
}

std::string ToNativeSeparators(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  std::string exact = dir + name;
  if (PathExists(exact)) return exact;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return exact;
  std::string found = exact;
  while (dirent* e = readdir(d)) {
    if (IEquals(e->d_name, name)) {
      found = dir + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

namespace {

struct KnownFile {
  dev_t dev;
  ino_t ino;
  off_t size;
  time_t sec;
  long nsec;
  friend bool operator<(const KnownFile& a, const KnownFile& b) {
    return std::tie(a.dev, a.ino, a.size, a.sec, a.nsec) < std::tie(b.dev, b.ino, b.size, b.sec, b.nsec);
  }
};

// The time of the last change of the contents, not of the status: a rename
// (the program's own atomic write, a macro renamed) leaves the file known.
KnownFile KnownOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::mutex g_knownLock;
std::set<KnownFile> g_known;
struct KnownContent {
  size_t size;
  uint64_t digest;
};
std::map<std::string, KnownContent> g_knownContent;

}  // namespace

uint64_t ContentDigest(uint64_t basis, const void* data, size_t size) {
  // FNV-1a over the bytes: the program compares a file only with what it
  // read or wrote under the same name, of the same length.
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) basis = (basis ^ p[i]) * 1099511628211ull;
  return basis;
}

void NoteKnownFile(const struct stat& st) {
  std::lock_guard<std::mutex> lock(g_knownLock);
  g_known.insert(KnownOf(st));
}

bool IsKnownFile(const struct stat& st) {
  std::lock_guard<std::mutex> lock(g_knownLock);
  return g_known.count(KnownOf(st)) != 0;
}

void NoteKnownContent(const std::string& path, size_t size, uint64_t digest) {
  std::lock_guard<std::mutex> lock(g_knownLock);
  g_knownContent[path] = {size, digest};
}

void NoteKnownRead(const std::string& path, const ReadInfo& info) {
  if (!info.whole) return;
  NoteKnownFile(info.st);
  NoteKnownContent(path, info.fileSize, info.digest);
}

bool KnownContentOf(const std::string& path, ContentMark* mark) {
  std::lock_guard<std::mutex> lock(g_knownLock);
  const auto it = g_knownContent.find(path);
  if (it == g_knownContent.end()) return false;
  *mark = {it->second.size, it->second.digest};
  return true;
}

bool DigestOpenFile(int fd, size_t maxBytes, ContentMark* mark) {
  uint64_t digest = kDigestBasis;
  size_t total = 0;
  char buf[65536];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    digest = ContentDigest(digest, buf, size_t(n));
    total += size_t(n);
    at += n;
    if (total > maxBytes) {
      errno = EFBIG;
      return false;
    }
  }
  *mark = {total, digest};
  return true;
}

bool HoldsKnownContent(const std::string& path, int fd, const struct stat& st) {
  ContentMark known;
  if (!KnownContentOf(path, &known)) return false;
  if (!S_ISREG(st.st_mode) || st.st_size < 0 || size_t(st.st_size) != known.size) return false;
  ContentMark now;
  return DigestOpenFile(fd, known.size, &now) && now == known;
}

bool IsKnownAt(const std::string& path, int fd, const struct stat& st) {
  // The bytes known under this name decide where there are any: a file the
  // program knows under another name (moved over this one where no watch
  // saw it) is not the one it knows here.
  if (ContentMark known; KnownContentOf(path, &known)) return HoldsKnownContent(path, fd, st);
  return IsKnownFile(st);
}

bool NoteKnownBytesOf(const std::string& path, const std::string& from) {
  const int fd = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  ContentMark mark;
  const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && DigestOpenFile(fd, size_t(1) << 30, &mark);
  close(fd);
  if (read) NoteKnownContent(path, mark.size, mark.digest);
  return read;
}

namespace {

// The bytes known under `from` (a file, or every file below a folder) go
// with it to `to`, where a rename of the program took it.
void CarryKnownContent(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(g_knownLock);
  std::vector<std::pair<std::string, KnownContent>> moved;
  for (auto it = g_knownContent.lower_bound(from); it != g_knownContent.end() && it->first.rfind(from, 0) == 0;) {
    if (it->first.size() == from.size() || it->first[from.size()] == '/') {
      moved.emplace_back(to + it->first.substr(from.size()), it->second);
      it = g_knownContent.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& m : moved) g_knownContent[m.first] = m.second;
}

}  // namespace

void ForgetKnownFiles() {
  std::lock_guard<std::mutex> lock(g_knownLock);
  g_known.clear();
  g_knownContent.clear();
}

namespace {

// Opens a regular file for reading: -1 with errno, or with *notRegular set
// (errno EISDIR for a folder, else EINVAL) when it is something else. O_NONBLOCK: a FIFO chosen by
// mistake must not hang the program before it is refused.
int OpenRegular(int dirfd, const char* name, bool noFollow, struct stat* st, bool* notRegular) {
  *notRegular = false;
  const int fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) {
    // What cannot be opened may still be no file: a socket (ENXIO), a FIFO
    // or folder this user may not read. A refused link stays a failed open.
    const int err = errno;
    if (fstatat(dirfd, name, st, noFollow ? AT_SYMLINK_NOFOLLOW : 0) == 0 && !S_ISREG(st->st_mode) &&
        !S_ISLNK(st->st_mode)) {
      *notRegular = true;
      errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    } else {
      errno = err;
    }
    return -1;
  }
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    close(fd);
    *notRegular = true;
    errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return fd;
}

// Reads up to `size` bytes: the count read, short only at the end of the
// file or on an error (then *failed is set, with errno).
size_t ReadUpTo(int fd, void* out, size_t size, bool* failed) {
  auto* dst = static_cast<unsigned char*>(out);
  size_t got = 0;
  *failed = false;
  while (got < size) {
    const ssize_t n = read(fd, dst + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *failed = true;
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

// Writes all `size` bytes; false (errno) when they cannot be.
bool WriteAllTo(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

// close() that keeps the errno of what went before.
void CloseKeepErrno(int fd) {
  const int err = errno;
  close(fd);
  errno = err;
}

ReadResult ReadExactFrom(int dirfd, const char* name, void* out, size_t size, SizeRule rule, bool noFollow,
                         ReadInfo* info) {
  // The digest costs a pass over the bytes: made only for a caller that asks.
  const bool asked = info != nullptr;
  ReadInfo unused;
  if (!info) info = &unused;
  *info = ReadInfo{};
  struct stat st{};
  bool notRegular = false;
  const int fd = OpenRegular(dirfd, name, noFollow, &st, &notRegular);
  if (fd < 0) return notRegular ? ReadResult::NotRegular : ReadResult::CannotOpen;
  const size_t fileSize = size_t(st.st_size);
  info->fileSize = fileSize;
  const bool fits = rule == SizeRule::Exact ? fileSize == size : rule == SizeRule::AtLeast ? fileSize >= size : true;
  if (!fits) {
    close(fd);
    return ReadResult::WrongSize;
  }
  const size_t want = rule == SizeRule::UpTo ? std::min(size, fileSize) : size;
  bool failed = false;
  const size_t got = ReadUpTo(fd, out, want, &failed);
  info->got = got;
  CloseKeepErrno(fd);
  info->complete = got == want;
  info->whole = got == fileSize && fileSize == size && !failed;
  if (asked) info->digest = ContentDigest(kDigestBasis, out, got);
  info->st = st;
  if (got == want && want > 0) return ReadResult::Ok;
  // A file that shrank while it was read is as wrong as a short one.
  return got == 0 ? ReadResult::Empty : ReadResult::Short;
}

}  // namespace

ReadResult ReadFileExact(const std::string& path, void* out, size_t size, SizeRule rule, bool noFollow,
                         ReadInfo* info) {
  return ReadExactFrom(AT_FDCWD, path.c_str(), out, size, rule, noFollow, info);
}

ReadResult ReadFileExactAt(int dirfd, const std::string& name, void* out, size_t size) {
  return ReadExactFrom(dirfd, name.c_str(), out, size, SizeRule::Exact, true, nullptr);
}

bool ReadFileAll(const std::string& path, std::string& out, size_t maxBytes, bool noFollow) {
  out.clear();
  struct stat st{};
  bool notRegular = false;
  const int fd = OpenRegular(AT_FDCWD, path.c_str(), noFollow, &st, &notRegular);
  if (fd < 0) return false;
  if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
    close(fd);
    errno = EFBIG;
    return false;
  }
  // What the file's size promises is reserved only up to a read's worth: the
  // rest grows as the bytes arrive, so a size that lies costs nothing.
  out.reserve(std::min(size_t(st.st_size), size_t(1) << 20));
  // Read on to the end of the file, which may have grown, within the limit.
  char buf[65536];
  for (;;) {
    bool failed = false;
    const size_t got = ReadUpTo(fd, buf, sizeof buf, &failed);
    out.append(buf, got);
    if (failed || out.size() > maxBytes) {
      if (!failed) errno = EFBIG;
      CloseKeepErrno(fd);
      return false;
    }
    if (got < sizeof buf) break;
  }
  close(fd);
  return true;
}

namespace {

std::atomic<unsigned>& Refused() {
  static std::atomic<unsigned> refused = RefusalsOfEnvironment();
  return refused;
}

}  // namespace

unsigned RefusalsOfEnvironment() {
  unsigned r = 0;
  const std::string v = Env("MORVAK_FS_REFUSES");
  if (v.find("exchange") != std::string::npos) r |= kRefuseExchange;
  if (v.find("noreplace") != std::string::npos) r |= kRefuseNoReplace;
  if (v.find("links") != std::string::npos) r |= kRefuseLinks;
  return r;
}

void RefuseAsFileSystemsDo(unsigned refusals) { Refused() = refusals; }
unsigned RefusedOperations() { return Refused(); }

bool IsUnsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP; }
bool IsLinkUnsupported(int err) { return IsUnsupported(err) || err == EPERM || err == EMLINK; }

bool ExchangeNames(const std::string& a, const std::string& b) {
  if (Refused() & kRefuseExchange) {
    errno = EINVAL;
    return false;
  }
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool AddHardLink(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (Refused() & kRefuseLinks) {
    // As FAT does: a name taken is still told as taken.
    struct stat st{};
    errno = fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : EPERM;
    return false;
  }
  return linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0;
}

namespace {

// The rename that replaces nothing or, for a file where it is refused, a
// second name and the first removed. `neither` tells, on failure, that the
// file system has neither (errno the refusal's); a folder gets no second
// name and stays to its caller.
bool RenameOrLinkNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to, bool* neither,
                           bool* folder) {
  *neither = *folder = false;
  if (Refused() & kRefuseNoReplace) {
    errno = EINVAL;
  } else if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (!IsUnsupported(errno)) return false;
  const int refused = errno;
  struct stat st{};
  if (fstatat(fromDir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    *neither = *folder = true;
    errno = refused;
    return false;
  }
  if (AddHardLink(fromDir, from, toDir, to)) {
    unlinkat(fromDir, from.c_str(), 0);
    return true;
  }
  *neither = IsLinkUnsupported(errno);
  return false;
}

}  // namespace

bool RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  bool neither = false, folder = false;
  if (RenameOrLinkNoReplace(fromDir, from, toDir, to, &neither, &folder)) return true;
  if (!neither) return false;
  if (folder) {
    // A folder replaces only an empty folder, which holds nothing to lose:
    // what is there refuses it, and no stop leaves a second folder behind.
    struct stat there{};
    if (fstatat(toDir, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return false;
    }
    return renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
  }
  // An entry of the program's own holds the name; the rename replaces it,
  // and anything else there would have refused the entry (EEXIST).
  const int fd = openat(toDir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  if (renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0) return true;
  const int err = errno;
  unlinkat(toDir, to.c_str(), 0);
  errno = err;
  return false;
}

bool PlaceFileNoReplace(const std::string& from, const std::string& to, struct stat* copied) {
  bool neither = false, folder = false;
  if (RenameOrLinkNoReplace(AT_FDCWD, from, AT_FDCWD, to, &neither, &folder)) return true;
  if (!neither || folder) return false;
  // No rename here can leave what arrives at `to` in place: `to` is made
  // anew, which nothing standing there lets happen, and the bytes go into
  // it; `from` goes once they are on the disk.
  const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st{};
  if (fstat(in, &st) != 0) {
    CloseKeepErrno(in);
    return false;
  }
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    CloseKeepErrno(in);
    return false;
  }
  fchmod(out, st.st_mode & 07777);
  struct stat made{};
  bool ok = fstat(out, &made) == 0;
  char buf[65536];
  for (bool failed = false; ok;) {
    const size_t got = ReadUpTo(in, buf, sizeof buf, &failed);
    if (failed || got == 0) {
      ok = !failed;
      break;
    }
    ok = WriteAllTo(out, buf, got);
  }
  // What the file is once written, as a rename would have left it.
  ok = ok && fsync(out) == 0 && fstat(out, &made) == 0;
  CloseKeepErrno(in);
  if (close(out) != 0) ok = false;
  if (!ok) {
    // Only the program's own unfinished file goes; one that took its name
    // meanwhile stays.
    const int err = errno;
    if (made.st_ino != 0) RemoveIfOwn(to, made);
    errno = err;
    return false;
  }
  unlink(from.c_str());
  if (copied) *copied = made;
  return true;
}

bool RemoveIfOwn(const std::string& path, const struct stat& own) {
  struct stat there{};
  return lstat(path.c_str(), &there) == 0 && there.st_ino == own.st_ino && there.st_dev == own.st_dev &&
         unlink(path.c_str()) == 0;
}

bool RemoveIfUnchanged(const std::string& path, const struct stat& read) {
  struct stat there{};
  return lstat(path.c_str(), &there) == 0 && there.st_size == read.st_size &&
         there.st_mtim.tv_sec == read.st_mtim.tv_sec && there.st_mtim.tv_nsec == read.st_mtim.tv_nsec &&
         RemoveIfOwn(path, read);
}

bool PutBackNoReplace(const std::string& from, const std::string& to, const struct stat* own) {
  if (own) RemoveIfOwn(to, *own);
  if (PlaceFileNoReplace(from, to, nullptr)) return true;
  if (errno == EEXIST) return false;
  // The no-replace forms failed (where none is offered, the copy found no
  // room on a full disk): a plain rename needs no room, and nothing
  // arrived at `to` to be replaced.
  const int err = errno;
  struct stat there{};
  if (lstat(to.c_str(), &there) == 0) {
    errno = EEXIST;
    return false;
  }
  if (errno == ENOENT && rename(from.c_str(), to.c_str()) == 0) return true;
  errno = err;
  return false;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (!RenameNoReplace(AT_FDCWD, from, AT_FDCWD, to)) return false;
  CarryKnownContent(from, to);
  return true;
}

namespace {

constexpr char kTempMarker[] = ".morvak-tmp.";
constexpr size_t kTempRandom = kTempRandomChars;  // the XXXXXX of mkostemp

// Flushes a folder's entries (a rename in it) to the disk. False (errno)
// when the disk reports an error; a folder this user may not open, or a
// file system that keeps no flush of folders (EINVAL, ENOTSUP ...), has
// nothing to report.
bool SyncFolder(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  bool ok = true;
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    ok = IsUnsupported(errno) || errno == EROFS;
    break;
  }
  CloseKeepErrno(fd);
  return ok;
}

}  // namespace

std::vector<std::string> FolderEntries(int dirfd, std::vector<unsigned char>* types) {
  std::vector<std::string> names;
  if (types) types->clear();
  // The folder opened anew, with a read position of its own: a copy of the
  // caller's descriptor (dup) would share the caller's, and a second listing
  // of one open folder would start where the first ended, at its end.
  const int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return names;
  }
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
    if (types) types->push_back(e->d_type);
  }
  closedir(d);
  return names;
}

EntryType TypeOfEntry(int dirfd, const std::string& name, unsigned char listed) {
  switch (listed) {
    case DT_REG: return EntryType::File;
    case DT_DIR: return EntryType::Folder;
    case DT_LNK: return EntryType::Link;
    case DT_UNKNOWN: break;
    default: return EntryType::Other;
  }
  struct stat st {};
  if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Gone;
  return S_ISREG(st.st_mode)   ? EntryType::File
         : S_ISDIR(st.st_mode) ? EntryType::Folder
         : S_ISLNK(st.st_mode) ? EntryType::Link
                               : EntryType::Other;
}

size_t NameMaxAt(const std::string& folder) {
  const long max = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return max > 0 && max < 4096 ? size_t(max) : size_t(255);
}

namespace {

// The mark of a name part that was cut: "~" and the digest of the whole name.
constexpr size_t kCutMarkChars = 1 + 16;

std::string CutMark(const std::string& name) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "~%016llx",
                static_cast<unsigned long long>(ContentDigest(kDigestBasis, name.data(), name.size())));
  return buf;
}

// Whether `part` is a name part that was cut (ends in a cut mark).
bool IsCutPart(const std::string& part) {
  if (part.size() <= kCutMarkChars || part[part.size() - kCutMarkChars] != '~') return false;
  return std::all_of(part.end() - 16, part.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The folder and the name of a path.
void SplitPath(const std::string& path, std::string* dir, std::string* base) {
  const size_t slash = path.rfind('/');
  *dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  *base = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string NamePartThatFits(const std::string& name, size_t extra, size_t limit) {
  if (name.size() + extra <= limit) return name;
  size_t keep = limit > extra + kCutMarkChars ? limit - extra - kCutMarkChars : 0;
  keep = std::min(keep, name.size());
  // Never inside a character of several bytes.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + CutMark(name);
}

bool NamePartOf(const std::string& part, const std::string& name) {
  if (part == name) return true;
  if (!IsCutPart(part)) return false;
  const size_t keep = part.size() - kCutMarkChars;
  return name.size() > keep && name.compare(0, keep, part, 0, keep) == 0 &&
         part.compare(keep, kCutMarkChars, CutMark(name)) == 0;
}

std::string TempFileTemplate(const std::string& path) {
  std::string dir, base;
  SplitPath(path, &dir, &base);
  const size_t extra = 1 + (sizeof kTempMarker - 1) + kTempRandom;
  return dir + "/." + NamePartThatFits(base, extra, NameMaxAt(dir)) + kTempMarker + std::string(kTempRandom, 'X');
}

bool IsTempFileName(const std::string& name) {
  const size_t marker = sizeof kTempMarker - 1;
  if (name.size() < 2 + marker + kTempRandom || name[0] != '.') return false;
  if (name.compare(name.size() - kTempRandom - marker, marker, kTempMarker) != 0) return false;
  // mkostemp's six characters are letters and digits: a name ending in an
  // extension (".mcf") is never one of these.
  return std::all_of(name.end() - kTempRandom, name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

bool IsOwnPassingName(const std::string& name) {
  SaveLeftover save;
  return IsTempFileName(name) || ParseSaveFileName(name, &save);
}

namespace {

constexpr char kSaveMarker[] = ".morvak-save.";

std::string MarkText(const ContentMark& m) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%zx-%016llx", m.size, static_cast<unsigned long long>(m.digest));
  return buf;
}

bool ParseMark(const std::string& text, ContentMark* m) {
  const size_t dash = text.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 16 || text.size() - dash - 1 != 16) return false;
  auto hex = [](const std::string& t, uint64_t* v) {
    *v = 0;
    for (char c : t) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      *v = (*v << 4) | uint64_t(d);
    }
    return true;
  };
  uint64_t size = 0;
  if (!hex(text.substr(0, dash), &size) || !hex(text.substr(dash + 1), &m->digest)) return false;
  m->size = size_t(size);
  return true;
}

}  // namespace

std::string SaveFileTemplate(const std::string& target, const ContentMark& written, const ContentMark* known) {
  std::string dir, base;
  SplitPath(target, &dir, &base);
  const std::string marks = kSaveMarker + MarkText(written) + "." + (known ? MarkText(*known) : "-") + "." +
                            std::string(kTempRandom, 'X');
  return dir + "/." + NamePartThatFits(base, 1 + marks.size(), NameMaxAt(dir)) + marks;
}

bool ParseSaveFileName(const std::string& name, SaveLeftover* out) {
  // ".<original>.morvak-save.<written>.<known>.XXXXXX"
  if (name.size() < 2 + kTempRandom || name[0] != '.' || name[name.size() - kTempRandom - 1] != '.') return false;
  const size_t marker = name.rfind(kSaveMarker);
  if (marker == std::string::npos || marker < 2) return false;
  const std::string marks = name.substr(marker + sizeof kSaveMarker - 1,
                                        name.size() - kTempRandom - 1 - (marker + sizeof kSaveMarker - 1));
  const size_t dot = marks.find('.');
  if (dot == std::string::npos) return false;
  SaveLeftover l;
  l.name = name;
  l.original = name.substr(1, marker - 1);
  if (l.original == "." || l.original == ".." || !ParseMark(marks.substr(0, dot), &l.written)) return false;
  const std::string known = marks.substr(dot + 1);
  l.hasKnown = known != "-";
  if (l.hasKnown && !ParseMark(known, &l.known)) return false;
  if (!std::all_of(name.end() - kTempRandom, name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      }))
    return false;
  *out = l;
  return true;
}

namespace {

// The name part a temporary file of WriteFileAtomic carries (IsTempFileName).
std::string TempFileCarried(const std::string& name) {
  return name.substr(1, name.size() - 1 - (sizeof kTempMarker - 1) - kTempRandom);
}

// Whether `part`, carried by a temporary name, stands for one of `names`.
bool CarriesOneOf(const std::string& part, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return NamePartOf(part, n); });
}

// Where the file system has no rename that replaces nothing, a write that
// must not replace makes an empty file of its own under the file's name and
// renames the whole temporary file over it (RenameNoReplace): a stop between
// the two leaves that empty file, made after the temporary file was last
// written, under the file's name. The temporary file `name` (`st`) then
// takes its place; an empty file older than it is someone else's and stays.
bool TakesPlaceHeldForIt(int dirfd, const std::string& name, const struct stat& st) {
  const std::string original = TempFileCarried(name);
  struct stat held{};
  return fstatat(dirfd, original.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(held.st_mode) &&
         held.st_size == 0 && st.st_size != 0 &&
         std::tie(held.st_mtim.tv_sec, held.st_mtim.tv_nsec) >= std::tie(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) &&
         renameat(dirfd, name.c_str(), dirfd, original.c_str()) == 0;
}

// Removes the temporary files among `entries` of the open folder `dirfd`
// (`path`, with its trailing '/') and hands its saves' leftovers to `sink`;
// with `only`, just those of the files of these names. A leftover's name
// that was cut to fit is matched with the names there and in `only`.
void SettleEntries(int dirfd, const std::string& path, const std::vector<std::string>& entries,
                   const std::vector<std::string>* only, int& removed, const SaveLeftoverSink& sink) {
  std::vector<SaveLeftover> leftovers;
  for (const std::string& name : entries) {
    // The names first: a folder of thousands of macro files holds few
    // leftovers, and only those are looked at.
    SaveLeftover leftover;
    const bool temp = IsTempFileName(name);
    if (!temp && !ParseSaveFileName(name, &leftover)) continue;
    struct stat st{};
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (temp) {
      if (only && !CarriesOneOf(TempFileCarried(name), *only)) continue;
      if (TakesPlaceHeldForIt(dirfd, name, st)) continue;
      if (unlinkat(dirfd, name.c_str(), 0) == 0) ++removed;
      continue;
    }
    if (IsCutPart(leftover.original) &&
        std::find(entries.begin(), entries.end(), leftover.original) == entries.end()) {
      leftover.nameCut = true;
      for (const auto* names : {&entries, only})
        for (size_t i = 0; names && leftover.nameCut && i < names->size(); ++i)
          if (NamePartOf(leftover.original, (*names)[i])) {
            leftover.original = (*names)[i];
            leftover.nameCut = false;
          }
    }
    if (only && std::find(only->begin(), only->end(), leftover.original) == only->end()) continue;
    leftovers.push_back(std::move(leftover));
  }
  if (!leftovers.empty() && sink) sink(dirfd, path, leftovers);
}

// What a walk of the data folder met: its folders (by device and inode) and
// the symbolic links in them, by path.
struct WalkSeen {
  std::set<std::pair<dev_t, ino_t>> folders;
  std::vector<std::string> links;
};

void RemoveTempFilesAt(int dirfd, const std::string& path, int depth, int& removed, const SaveLeftoverSink& sink,
                       WalkSeen& seen) {
  if (struct stat st{}; fstat(dirfd, &st) == 0 && !seen.folders.insert({st.st_dev, st.st_ino}).second) return;
  std::vector<unsigned char> types;
  const std::vector<std::string> entries = FolderEntries(dirfd, &types);
  std::vector<std::string> folders;
  for (size_t i = 0; i < entries.size(); ++i) {
    const EntryType type = TypeOfEntry(dirfd, entries[i], types[i]);
    if (type == EntryType::Folder) folders.push_back(entries[i]);
    if (type == EntryType::Link) seen.links.push_back(path + entries[i]);
  }
  SettleEntries(dirfd, path, entries, nullptr, removed, sink);
  if (depth >= 32) return;
  for (const std::string& name : folders) {
    int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    RemoveTempFilesAt(sub, path + name + "/", depth + 1, removed, sink, seen);
    close(sub);
  }
}

// A save through a symbolic link writes beside the file the link names: the
// folder of each link's file outside the walk is settled too, for the files
// the links name there alone.
void RemoveTempFilesBesideLinkedFiles(const WalkSeen& seen, int& removed, const SaveLeftoverSink& sink) {
  std::map<std::pair<dev_t, ino_t>, std::pair<std::string, std::vector<std::string>>> besides;
  for (const std::string& link : seen.links) {
    std::string target, dir, base;
    // A link to a folder is no file a save writes.
    struct stat st{};
    if (!ResolveWriteTarget(link, target) || (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) continue;
    SplitPath(target, &dir, &base);
    if (base.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        seen.folders.count({st.st_dev, st.st_ino}) != 0)
      continue;
    auto& beside = besides[{st.st_dev, st.st_ino}];
    if (beside.first.empty()) {
      char real[PATH_MAX];
      beside.first = realpath(dir.c_str(), real) ? std::string(real) : dir;
      if (beside.first.back() != '/') beside.first += '/';
    }
    if (std::find(beside.second.begin(), beside.second.end(), base) == beside.second.end())
      beside.second.push_back(base);
  }
  for (const auto& [id, beside] : besides) {
    const int fd = open(beside.first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    if (struct stat st{}; fstat(fd, &st) == 0 && st.st_dev == id.first && st.st_ino == id.second)
      SettleEntries(fd, beside.first, FolderEntries(fd), &beside.second, removed, sink);
    close(fd);
  }
}

}  // namespace

int RemoveStaleTempFiles(const std::string& folder, const SaveLeftoverSink& onSaveLeftovers) {
  int removed = 0;
  // The folder itself may be a link the user made (a data folder kept
  // elsewhere): it is followed, the links met below it are not.
  int fd = open(StripSlash(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  WalkSeen seen;
  RemoveTempFilesAt(fd, folder.empty() || folder.back() == '/' ? folder : folder + "/", 0, removed,
                    onSaveLeftovers, seen);
  close(fd);
  RemoveTempFilesBesideLinkedFiles(seen, removed, onSaveLeftovers);
  return removed;
}

namespace {
// The most links one write follows, as the system's own path walk does.
constexpr int kMaxLinkHops = 40;
}  // namespace

// The file a write of `path` lands in: `path` itself when it is no symbolic
// link, else the file its chain of links ends at, whether or not that file
// exists. False (errno set: ELOOP for too long a chain) when it cannot be told.
bool ResolveWriteTarget(const std::string& path, std::string& target) {
  std::string p = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat st{};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return true;
    }
    char buf[4096];
    const ssize_t n = readlink(p.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    if (size_t(n) >= sizeof buf) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string link(buf, size_t(n));
    // A relative link names a file beside the link itself.
    const size_t slash = p.rfind('/');
    p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}


bool LinkOutOfReach(const std::string& path, std::string* target, int* err) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  if (stat(path.c_str(), &st) == 0) return false;
  const int why = errno;
  // Something on the way that is there but may not be searched (no
  // permission, an error of the disk) is not this case.
  if (why != ENOENT && why != ENOTDIR && why != ELOOP && why != ENAMETOOLONG) return false;
  std::string end;
  if (ResolveWriteTarget(path, end)) {
    // A link to a file not there yet, in a folder that is there: a write
    // makes the file, and nothing of the user's is in the way.
    const size_t slash = end.rfind('/');
    if (why == ENOENT && IsDirectory(slash == std::string::npos ? std::string(".") : end.substr(0, slash + 1)))
      return false;
  } else {
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    end = n > 0 ? std::string(buf, size_t(n)) : path;
  }
  if (target) *target = end;
  if (err) *err = why;
  return true;
}

bool WriteTempFile(const std::string& target, const WriteSource& source, TempFile* out) {
  *out = TempFile{};
  std::string tmp = TempFileTemplate(target);
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // mkostemp makes the file 0600: a file that is replaced keeps its
  // permissions, a new one is an ordinary 0644; the program's own file stays
  // one it can read and write.
  struct stat old{};
  const bool replaces = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  fchmod(fd, replaces ? ((old.st_mode & 0777) | 0600) : 0644);
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t got = source(buf, sizeof buf);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    out->digest = ContentDigest(out->digest, buf, size_t(got));
    out->size += size_t(got);
    if (!WriteAllTo(fd, buf, size_t(got))) {
      ok = false;
      break;
    }
  }
  // The data is on the disk before a name points at it.
  if (ok && fsync(fd) != 0) ok = false;
  // What the file is once written; a rename leaves that as it is.
  if (ok && fstat(fd, &out->written) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (!ok) {
    const int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return false;
  }
  out->tmp = tmp;
  return true;
}

bool NoteWritten(const std::string& path, const TempFile& file, const std::string& folder) {
  NoteKnownFile(file.written);
  NoteKnownContent(path, file.size, file.digest);
  return SyncFolder(folder.empty() ? std::string("/") : folder);
}

bool WriteFileAtomicFrom(const std::string& path, const WriteSource& source, bool noReplace) {
  // A file the user made a symbolic link (into a synced or backed-up
  // folder) stays a link: the file it names is replaced, beside itself.
  // Without replacing, whatever stands at `path` is kept, a link included.
  std::string target = path;
  if (!noReplace && !ResolveWriteTarget(path, target)) return false;
  // Only a regular file is replaced: a folder, device node, FIFO or socket
  // (or a link to one) is refused, as the reader refuses it.
  if (struct stat st{}; !noReplace && lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  TempFile file;
  if (!WriteTempFile(noReplace ? path : target, source, &file)) return false;
  // The rename is on the disk before the write counts as done.
  const bool placed = noReplace ? RenameNoReplace(file.tmp, path) : rename(file.tmp.c_str(), target.c_str()) == 0;
  if (!placed) {
    int saved = errno;
    unlink(file.tmp.c_str());
    errno = saved;
    return false;
  }
  // The file is in place; a folder the disk could not flush is told as a
  // failed write (errno), for the caller to write again.
  return NoteWritten(path, file, dir);
}

WriteSource BytesSource(const void* data, size_t size) {
  return [p = static_cast<const char*>(data), left = size](void* buffer, size_t room) mutable -> ssize_t {
    const size_t n = std::min(left, room);
    if (n) std::memcpy(buffer, p, n);
    p += n;
    left -= n;
    return ssize_t(n);
  };
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool noReplace) {
  return WriteFileAtomicFrom(path, BytesSource(data, size), noReplace);
}

bool CopyFileAtomic(const std::string& source, const std::string& dest, size_t maxBytes, bool noReplace,
                    bool followLink) {
  struct stat st{};
  bool notRegular = false;
  const int fd = OpenRegular(AT_FDCWD, source.c_str(), !followLink, &st, &notRegular);
  if (fd < 0) return false;
  if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
    close(fd);
    errno = EFBIG;
    return false;
  }
  size_t copied = 0;
  const bool ok = WriteFileAtomicFrom(
      dest,
      [&](void* buffer, size_t room) -> ssize_t {
        bool failed = false;
        const size_t got = ReadUpTo(fd, buffer, room, &failed);
        if (failed) return -1;
        copied += got;
        if (copied > maxBytes) {
          errno = EFBIG;
          return -1;
        }
        return ssize_t(got);
      },
      noReplace);
  CloseKeepErrno(fd);
  return ok;
}

}  // namespace folders

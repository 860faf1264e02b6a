#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/strutil.h"

namespace instance {

std::string SanitizeName(const std::u16string& name) {
  std::string out;
  for (char16_t c : name)
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-')
      out += char(c);
  return out;
}

namespace {

std::string InFolder(const std::string& dataDir, const std::string& file) {
  return dataDir.empty() || dataDir.back() == '/' ? dataDir + file : dataDir + "/" + file;
}

// The end of every lock and socket name: this user's id, so that another
// account's files in a shared folder never stand for this user's instance.
std::string UserPart() { return "-" + std::to_string(geteuid()); }

}  // namespace

std::string LockPathFor(const std::string& dataDir, const std::string& name) {
  return InFolder(dataDir, ".morvak-" + name + UserPart() + ".lock");
}

std::string SocketPathFor(const std::string& dataDir, const std::string& name) {
  return InFolder(dataDir, ".morvak-" + name + UserPart() + ".sock");
}

CInstanceLock::~CInstanceLock() { Release(); }

namespace {

// What a lock file allows: taken by this process, held by another one, one
// this user may not write and nobody holds (Refused), or none of these.
enum class Grip { Taken, Held, Refused, Failed };

// Whether some process holds the lock file `path`, which this user may not
// write: its lock is tried through a read-only open and let go at once.
// Held or Refused (nobody holds it); Failed where that cannot be told (the
// file cannot be opened for reading either).
Grip LookAtUnwritable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Grip::Failed;
  struct stat st{};
  Grip grip = Grip::Failed;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    int rc;
    do rc = flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      flock(fd, LOCK_UN);
      grip = Grip::Refused;
    } else if (errno == EWOULDBLOCK) {
      grip = Grip::Held;
    }
  }
  close(fd);
  return grip;
}

// Opens the lock file at `path` (made when it is not there) and locks it
// (Taken: *fd the descriptor). The file is judged by what this user can do
// with it, never by the owner the file system shows (a network share or a
// FAT disk mounted with a fixed owner shows another for every file): one
// the user can open for writing is the user's lock, held (Held) or free. One
// the user may not write (EACCES, EPERM) is Held when a process holds it,
// Refused when none does (no sign of an instance: safe to remove), and
// Failed when that cannot be told. The file is outside input: a symbolic
// link is not followed (ELOOP), the open never waits on a FIFO, and
// anything but a regular file is refused (EINVAL): Failed, errno set.
Grip OpenLocked(const std::string& path, int* fd) {
  *fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (*fd < 0) {
    const int error = errno;
    struct stat st{};
    const Grip grip = (error == EACCES || error == EPERM) && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                          ? LookAtUnwritable(path)
                          : Grip::Failed;
    errno = error;
    return grip;
  }
  struct stat st{};
  if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(*fd);
    *fd = -1;
    errno = EINVAL;
    return Grip::Failed;
  }
  int rc;
  do rc = flock(*fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    close(*fd);
    *fd = -1;
    errno = error;
    return error == EWOULDBLOCK ? Grip::Held : Grip::Failed;
  }
  return Grip::Taken;
}

void Unlock(int& fd) {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
  fd = -1;
}

}  // namespace

std::string BesideLockPathFor(const std::string& dataDir, const std::string& name) {
  std::string folder = dataDir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash + 1 >= folder.size()) return {};
  return InFolder(folder.substr(0, slash + 1),
                  ".morvak-" + folder.substr(slash + 1) + "-" + name + UserPart() + ".lock");
}

LockResult CInstanceLock::Acquire(const std::string& dataDir, const std::string& name) {
  Release();
  m_name = name;
  m_path = LockPathFor(dataDir, name);
  m_socket = SocketPathFor(dataDir, name);
  m_error = 0;
  m_failedPath.clear();
  // The result of a lock file that was not taken.
  const auto notTaken = [&](Grip grip, const std::string& path) {
    const int error = errno;
    m_failedPath = path;
    if (grip == Grip::Held) return LockResult::HeldByOther;
    m_error = error;
    return grip == Grip::Refused ? LockResult::NotOwned : LockResult::Failed;
  };
  // The folder's place is locked first: a disk mounted over the data folder
  // (or over the folder a link there names) while an instance runs hides
  // that instance's lock file, and a later start would find a lock file of
  // nobody's. The file beside the folder stays. Where none can be made
  // beside it (a folder this user may not write), the folder's own lock
  // stands alone, as before. A lock file in either place that this user
  // may not write and nobody holds is refused: it is no sign of this user's
  // instance, and taking the start for a second one would end it without a
  // word.
  if (const std::string beside = BesideLockPathFor(dataDir, name); !beside.empty()) {
    const Grip grip = OpenLocked(beside, &m_besideFd);
    if (grip == Grip::Held || grip == Grip::Refused) return notTaken(grip, beside);
  }
  int fd = -1;
  const Grip grip = OpenLocked(m_path, &fd);
  if (grip != Grip::Taken) {
    const LockResult result = notTaken(grip, m_path);
    Unlock(m_besideFd);
    return result;
  }
  m_fd = fd;
  KeepEndNoteRoom();
  return LockResult::Taken;
}

void CInstanceLock::KeepEndNoteRoom() {
  // What the last holder wrote, up to the room. It stays there until it has
  // been told (the teller blanks the room through WriteEndNote): a start
  // that ends before telling leaves it to the next. The room is kept whole
  // on the disk while there is space, the note in it as it was.
  char buf[kEndNoteRoom];
  ssize_t got;
  do got = pread(m_fd, buf, sizeof buf, 0);
  while (got < 0 && errno == EINTR);
  m_lastNote.assign(buf, got > 0 ? size_t(got) : 0);
  struct stat st{};
  if (m_lastNote.size() == kEndNoteRoom && fstat(m_fd, &st) == 0 && st.st_size == off_t(kEndNoteRoom))
    return;  // kept already: no write at start
  std::string room = m_lastNote;
  room.resize(kEndNoteRoom, '\n');
  if (pwrite(m_fd, room.data(), room.size(), 0) == ssize_t(room.size()) && ftruncate(m_fd, kEndNoteRoom) == 0)
    fdatasync(m_fd);
}

bool CInstanceLock::WriteEndNote(const std::string& text) {
  if (m_fd < 0) return false;
  // Whole lines only, within the room; the rest blank.
  std::string note = text.substr(0, kEndNoteRoom);
  if (note.size() == kEndNoteRoom && note.back() != '\n') note.erase(note.rfind('\n') + 1);
  note.resize(kEndNoteRoom, '\n');
  if (pwrite(m_fd, note.data(), note.size(), 0) != ssize_t(note.size())) return false;
  return fdatasync(m_fd) == 0;
}

void CInstanceLock::Release() {
  Unlock(m_fd);
  Unlock(m_besideFd);
}

CLocalAddress::CLocalAddress(const std::string& path) {
  m_addr.sun_family = AF_UNIX;
  std::string name = path;
  if (path.size() >= sizeof m_addr.sun_path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    m_dirFd = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0) return;
    name = StrFormat("/proc/self/fd/%d/", m_dirFd) + path.substr(slash + 1);
    if (name.size() >= sizeof m_addr.sun_path) return;
  }
  memcpy(m_addr.sun_path, name.c_str(), name.size() + 1);
  m_valid = true;
}

CLocalAddress::~CLocalAddress() {
  if (m_dirFd >= 0) close(m_dirFd);
}

bool IsTokenSafe(std::string_view token) {
  if (token.empty() || token.size() > kMaxTokenBytes) return false;
  for (char c : token)
    if (c <= ' ' || c > '~') return false;
  return true;
}

std::string ActivationTokenFromEnvironment() {
  const char* token = getenv("XDG_ACTIVATION_TOKEN");
  return token && IsTokenSafe(token) ? std::string(token) : std::string();
}

std::string FormatWakeRequest(const WakeRequest& r) {
  std::string line = IsTokenSafe(r.token) ? "TOKEN " + r.token + " " : std::string();
  return line + StrFormat("POST %u %llu %lld ", r.msg, (unsigned long long)r.wParam, (long long)r.lParam) +
         ToUtf8(r.title) + "\n";
}

uintptr_t SendWakeUp(const std::string& socketPath, const WakeRequest& request, int timeoutMs) {
  const CLocalAddress addr(socketPath);
  if (!addr.Valid()) return 0;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  if (connect(fd, addr.Get(), addr.Size()) != 0) {
    close(fd);
    return 0;
  }
  const std::string line = FormatWakeRequest(request);
  if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) {
    close(fd);
    return 0;
  }
  // The answer is the found window's handle in hex, then a newline.
  std::string reply;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (reply.find('\n') == std::string::npos) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    char buf[64];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, size_t(n));
    if (reply.size() > 64) break;
  }
  close(fd);
  return ParseWakeAnswer(reply);
}

namespace {

bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A whole token as a decimal number of type T.
template <class T>
bool ParseDecimal(std::string_view token, T* out) {
  if (token.empty() || token[0] == '+') return false;
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, *out, 10);
  return ec == std::errc() && ptr == end;
}

}  // namespace

bool ParseWakeRequest(std::string_view line, WakeRequest* out) {
  while (!line.empty() && IsLineBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsLineBlank(line.back())) line.remove_suffix(1);
  WakeRequest r;
  // The token comes first, as one word.
  if (line.substr(0, 6) == "TOKEN ") {
    line.remove_prefix(6);
    const size_t blank = line.find(' ');
    r.token = std::string(line.substr(0, blank));
    if (blank == std::string_view::npos || !IsTokenSafe(r.token)) return false;
    line.remove_prefix(blank + 1);
  }
  // The four words before the title, each ended by one blank (the last one
  // also by the end of the line: an empty title).
  std::string_view words[4];
  for (std::string_view& w : words) {
    const size_t blank = line.find(' ');
    w = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  }
  if (words[0] != "POST" || !ParseDecimal(words[1], &r.msg) || !ParseDecimal(words[2], &r.wParam) ||
      !ParseDecimal(words[3], &r.lParam))
    return false;
  r.title = FromUtf8(line);
  *out = std::move(r);
  return true;
}

uintptr_t ParseWakeAnswer(std::string_view answer) {
  uintptr_t handle = 0;
  const size_t nl = answer.find('\n');
  std::from_chars(answer.data(), answer.data() + (nl == std::string_view::npos ? answer.size() : nl), handle, 16);
  return handle;
}

}  // namespace instance

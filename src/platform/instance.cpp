#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>

#include "base/strutil.h"
#include "platform/folders.h"

namespace instance {

std::string SanitizeName(const std::u16string& name) {
  std::string out;
  for (char16_t c : name)
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-')
      out += char(c);
  return out;
}

std::string SocketPathFor(const std::string& name) { return folders::RuntimeDir() + "/morvak-" + name + ".sock"; }

CInstanceLock::~CInstanceLock() { Release(); }

bool CInstanceLock::Acquire(const std::string& name) {
  Release();
  m_name = name;
  std::string path = folders::RuntimeDir() + "/morvak-" + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock possible: behave as the only instance
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

void CInstanceLock::Release() {
  if (m_fd >= 0) {
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
  }
}

std::string CInstanceLock::SocketPath() const { return SocketPathFor(m_name); }

uintptr_t SendWakeUp(const std::string& name, const std::u16string& title, UINT msg, WPARAM wParam, LPARAM lParam,
                     int timeoutMs) {
  std::string path = SocketPathFor(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return 0;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return 0;
  }
  std::string line = StrFormat("POST %u %llu %lld %s\n", msg, (unsigned long long)wParam, (long long)lParam,
                               ToUtf8(title).c_str());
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
  // The four words before the title, each ended by one blank (the last one
  // also by the end of the line: an empty title).
  std::string_view words[4];
  for (std::string_view& w : words) {
    const size_t blank = line.find(' ');
    w = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  }
  WakeRequest r;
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

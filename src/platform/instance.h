// Single-instance lock. The first instance holds a lock named after the
// program's mutex text and listens on a local socket of the same name; a
// second instance finds the lock taken and asks the first, through the socket,
// to post a message to its window with a given title.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

namespace instance {

// Reduces a mutex name to [A-Za-z0-9_-] (other characters dropped).
std::string SanitizeName(const std::u16string& name);

class CInstanceLock {
 public:
  ~CInstanceLock();
  // Takes the lock; false when another process holds it (ALREADY_EXISTS).
  bool Acquire(const std::string& sanitizedName);
  void Release();
  bool Held() const { return m_fd >= 0; }
  const std::string& Name() const { return m_name; }
  std::string SocketPath() const;

 private:
  int m_fd = -1;
  std::string m_name;
};

// Socket path of an instance name.
std::string SocketPathFor(const std::string& sanitizedName);

// Wake-up request of a second instance: a line "POST <msg> <wParam> <lParam> <title utf-8>".
// Returns the handle value the first instance found (0 when none or no answer).
uintptr_t SendWakeUp(const std::string& sanitizedName, const std::u16string& title, UINT msg, WPARAM wParam,
                     LPARAM lParam, int timeoutMs = 2000);

// A wake-up request as the running instance reads it from its socket.
struct WakeRequest {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::u16string title;  // decoded from UTF-8
};
// Reads one request line: "POST <msg> <wParam> <lParam> <title>", single
// blanks between, blanks and the line end around it ignored; the title is
// the rest of the line, blanks included. False for anything else: another
// word, a number missing, not decimal, or out of its range.
bool ParseWakeRequest(std::string_view line, WakeRequest* out);
// The handle in the running instance's answer: hex digits up to a newline;
// 0 when there are none.
uintptr_t ParseWakeAnswer(std::string_view answer);

}  // namespace instance

// Single-instance lock. The first instance holds a lock named after the
// program's mutex text, kept as a file inside the user data folder, so that
// every start on one data folder meets the same lock whatever its
// environment, and a second one beside the folder, which another folder
// mounted at the data folder's place does not hide; it listens on a local
// socket beside the first lock. A second
// instance finds the lock taken and asks the first, through the socket, to
// post a message to its window with a given title.
#pragma once
#include <sys/socket.h>
#include <sys/un.h>

#include <string>
#include <string_view>

#include "base/types.h"

namespace instance {

// Reduces a mutex name to [A-Za-z0-9_-] (other characters dropped).
std::string SanitizeName(const std::u16string& name);

// The lock file and the socket of an instance name in a data folder (with or
// without its trailing '/'): ".morvak-<name>-<uid>.lock" and
// ".morvak-<name>-<uid>.sock", <uid> this user's id: every name is the
// user's own, so another account's files in a shared folder are never taken
// for this user's instance.
std::string LockPathFor(const std::string& dataDir, const std::string& sanitizedName);
std::string SocketPathFor(const std::string& dataDir, const std::string& sanitizedName);

// The second lock file, beside the data folder in its parent and named after
// it (".morvak-<folder>-<name>-<uid>.lock"), which stays when another folder is
// mounted at the data folder's place; empty for a folder without a parent.
std::string BesideLockPathFor(const std::string& dataDir, const std::string& sanitizedName);

// A lock file is judged by what this user can do with it, never by the owner
// a file system shows (a network share or a FAT disk mounted with a fixed
// owner shows another account for every file).
enum class LockResult {
  Taken,        // this process holds the lock
  HeldByOther,  // another process holds it (ALREADY_EXISTS): an instance runs on the folder
  Failed,       // the lock file cannot be opened or locked: Error() says why
  NotOwned,     // a lock file this user may not write and no process holds (FailedPath()):
                // no sign of this user's instance, and safe to remove
};

class CInstanceLock {
 public:
  ~CInstanceLock();
  LockResult Acquire(const std::string& dataDir, const std::string& sanitizedName);
  void Release();
  bool Held() const { return m_fd >= 0; }
  const std::string& Name() const { return m_name; }
  // The lock file of the last Acquire, and its socket.
  const std::string& Path() const { return m_path; }
  const std::string& SocketPath() const { return m_socket; }
  // errno of a Failed or NotOwned Acquire.
  int Error() const { return m_error; }
  // The lock file that a Failed, NotOwned or HeldByOther Acquire could not take.
  const std::string& FailedPath() const { return m_failedPath; }

  // The lock file keeps room for a note of the program's end (what it could
  // not save), written in place where a full disk refuses every new file:
  // kEndNoteRoom bytes, padded with newlines. What the last holder left
  // there, as the Acquire that took the lock found it (outside input: the
  // reader checks every line); it stays in the room until the holder has
  // told it and writes the room anew (WriteEndNote), so a start that ends
  // before telling leaves it to the next.
  static constexpr size_t kEndNoteRoom = 4096;
  const std::string& LastEndNote() const { return m_lastNote; }
  // Writes `text` (whole lines, cut to the room) into the room, on the
  // disk; false when it could not.
  bool WriteEndNote(const std::string& text);

 private:
  int m_fd = -1;
  int m_besideFd = -1;  // the lock beside the folder, when one could be made
  void KeepEndNoteRoom();
  int m_error = 0;
  std::string m_lastNote;
  std::string m_name, m_path, m_socket, m_failedPath;
};

// The address of a local socket at `path`. A path longer than the address
// holds is reached through its folder, opened here and kept open as long as
// the address ("/proc/self/fd/<n>/<name>").
class CLocalAddress {
 public:
  explicit CLocalAddress(const std::string& path);
  ~CLocalAddress();
  CLocalAddress(const CLocalAddress&) = delete;
  CLocalAddress& operator=(const CLocalAddress&) = delete;
  bool Valid() const { return m_valid; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_addr); }
  socklen_t Size() const { return sizeof m_addr; }

 private:
  sockaddr_un m_addr{};
  int m_dirFd = -1;
  bool m_valid = false;
};

// A wake-up request as the second start writes it and the running instance
// reads it from its socket.
struct WakeRequest {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::u16string title;  // decoded from UTF-8
  // The activation token the second start got from its launcher
  // (XDG_ACTIVATION_TOKEN), for the running instance to show its window
  // with; empty when there is none.
  std::string token;
};

// Whether a token can travel in a request line: 1 to kMaxTokenBytes
// printable ASCII characters, no blank.
constexpr size_t kMaxTokenBytes = 512;
bool IsTokenSafe(std::string_view token);
// The activation token in this process's environment, when it is safe to
// send; empty otherwise.
std::string ActivationTokenFromEnvironment();

// The request line: "POST <msg> <wParam> <lParam> <title utf-8>\n", preceded
// by "TOKEN <token> " when the request carries a token that is safe to send
// (an unsafe one is left out).
std::string FormatWakeRequest(const WakeRequest& request);
// Sends the request to the socket at `socketPath`. Returns the handle value
// the first instance found (0 when none or no answer).
uintptr_t SendWakeUp(const std::string& socketPath, const WakeRequest& request, int timeoutMs = 2000);

// Reads one request line: an optional "TOKEN <token> " and then
// "POST <msg> <wParam> <lParam> <title>", single blanks between, blanks and
// the line end around it ignored; the title is the rest of the line, blanks
// included. False for anything else: another word, a number missing, not
// decimal, or out of its range, a token that is not safe.
bool ParseWakeRequest(std::string_view line, WakeRequest* out);
// The handle in the running instance's answer: hex digits up to a newline;
// 0 when there are none.
uintptr_t ParseWakeAnswer(std::string_view answer);

}  // namespace instance

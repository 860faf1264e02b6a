/*
 * Routes debug output through g_pfnLog, which InitLog sets to DbgLog or, at [OPT] Debug 2, to
 * FileLog. DbgLog sends a prefixed line to the debug sink; FileLog appends a timed entry to the
 * desktop Log.txt. g_nDebugLevel must be set before InitLog. One mutex serialises each sink call
 * and each file append.
 */
#include "core/app/log.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "base/strutil.h"
#include "platform/folders.h"

int g_nDebugLevel = 0;
LogFn g_pfnLog = DbgLog;
std::string g_szLogPath;

namespace {

std::mutex g_logLock;  // lines from several threads never interleave

// Standard error stands for the debugger: trace lines reach it only when
// [OPT] Debug asks for diagnostics at all.
void StderrSink(const char* line) {
  // The level is checked here as well, so OutputDebugString and HexDumpDbg stay silent at level 0.
  if (g_nDebugLevel == 0) return;
  // One write for the line and its end (standard error is unbuffered).
  std::string out(line);
  out += '\n';
  fwrite(out.data(), 1, out.size(), stderr);
  fflush(stderr);
}
DebugSink g_sink = StderrSink;

}  // namespace

void SetDebugSink(DebugSink sink) { g_sink = sink ? sink : StderrSink; }

void OutputDebugString(const char* line) {
  std::lock_guard<std::mutex> g(g_logLock);
  g_sink(line);
}

void DbgLog(const char* fmt, ...) {
  if (g_nDebugLevel == 0) return;
  char line[512];
  // Five bytes copy the prefix with its terminator; vsnprintf then writes from offset 4, so prefix
  // and text hold at most 511 characters.
  memcpy(line, "QZ  ", 5);
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line + 4, sizeof line - 4, fmt, ap);  // cut at 511 characters
  va_end(ap);
  OutputDebugString(line);
}

void FileLog(const char* fmt, ...) {
  if (g_nDebugLevel == 0) return;
  va_list ap;
  va_start(ap, fmt);
  std::string text = StrFormatV(fmt, ap);
  va_end(ap);
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm lt{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &lt);
  // Each entry starts, not ends, with the line break and has no hour: 14:07:05.042 gives
  // "\n07:05.042   " before the text.
  std::string entry = StrFormat("\n%02u:%02u.%03u   ", unsigned(lt.tm_min), unsigned(lt.tm_sec),
                                unsigned(tv.tv_usec / 1000)) + text;
  std::lock_guard<std::mutex> g(g_logLock);
  FILE* f = fopen(g_szLogPath.c_str(), "a");
  if (!f) {
    // g_sink is called directly because g_logLock is already held and std::mutex is not recursive;
    // OutputDebugString would block on it.
    g_sink("Open Log failed");
    return;
  }
  fwrite(entry.data(), 1, entry.size(), f);
  fclose(f);
}

void InitLog() {
  // Without a home folder there is no desktop to keep the log on.
  const std::string desktop = folders::DesktopDir();
  g_szLogPath = desktop.empty() ? std::string() : desktop + "/Log.txt";
  g_pfnLog = DbgLog;
  // The path is set at every level. Only level 2 with a desktop folder switches to FileLog, and a
  // failed open keeps DbgLog.
  if (g_nDebugLevel != 2 || g_szLogPath.empty()) return;
  FILE* f = fopen(g_szLogPath.c_str(), "a");
  if (!f) {
    DbgLog("Open Log failed");
    return;
  }
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  // A log over 512,000 bytes is emptied at start-up.
  if (size > 512000) {
    f = fopen(g_szLogPath.c_str(), "w");  // start the file afresh
    if (f) fclose(f);
  }
  g_pfnLog = FileLog;
}

void CloseLog() {}

namespace {

void PassLine(const std::string& line) { g_pfnLog("%s", line.c_str()); }

std::string LineStart(const char* prefix) { return prefix ? std::string(prefix) + " " : std::string(); }

}  // namespace

void HexDump(const void* buffer, size_t length, unsigned bytesPerLine, const char* prefix) {
  if (g_nDebugLevel == 0 || !buffer || length == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  std::string line = LineStart(prefix);
  for (size_t i = 0; i < length; ++i) {
    line += StrFormat("%02x ", p[i]);
    // Each full line is passed on, and the prefix starts the next line only when bytes remain: 5
    // bytes, 2 per line, prefix "RX" give "RX 01 02 ", "RX 03 04 ", "RX 05 ".
    if (bytesPerLine != 0) {
      if ((i + 1) % bytesPerLine == 0) {
        PassLine(line);
        line = i + 1 < length ? LineStart(prefix) : std::string();
      }
    } else if (line.size() >= 1021) {
      PassLine(line);
      line.clear();
    }
  }
  PassLine(line);
}

void HexDumpEx(const void* buffer, size_t length, unsigned bytesPerLine, unsigned groupSize, const char* prefix) {
  if (g_nDebugLevel == 0 || !buffer || length == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  std::string line = LineStart(prefix);
  for (size_t i = 0; i < length; ++i) {
    // Once the line reaches 509 characters the loop ends, and every remaining byte is dropped.
    // With groupSize 4 the bytes show as "01020304  0506".
    if (line.size() >= 509) break;  // the rest of the bytes is dropped
    bool groupEnd = groupSize != 0 && (i + 1) % groupSize == 0;
    line += StrFormat("%02x%s", p[i], groupEnd ? "  " : "");
    if (line.size() > 509) line.resize(509);
    if (bytesPerLine != 0 && (i + 1) % bytesPerLine == 0) {
      PassLine(line);
      line = i + 1 < length ? LineStart(prefix) : std::string();
    }
  }
  PassLine(line);
}

void HexDumpDbg(const void* buffer, size_t length) {
  if (!buffer) return;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  std::string line;
  for (size_t i = 0; i < length; ++i) {
    line += StrFormat("%02x ", p[i]);
    // Lines hold 16 bytes with no prefix and go straight to the sink, whatever g_pfnLog is.
    if ((i + 1) % 16 == 0 || i + 1 == length) {
      OutputDebugString(line.c_str());
      line.clear();
    }
  }
}

static int AppendFormatV(char* buffer, size_t capacity, const char* fmt, va_list ap) {
  size_t len = 0;
  while (len < capacity && buffer[len]) ++len;
  // Returns capacity when the buffer holds no terminator, capacity - 1 when it is full, -1 when
  // the output was cut or failed, and otherwise the count appended. For example, capacity 8
  // holding "abc" plus "%d" of 12345 gives -1 and "abc1234".
  if (len == capacity) return int(capacity);
  if (len >= capacity - 1) return int(capacity - 1);
  size_t room = capacity - len;
  int n = vsnprintf(buffer + len, room, fmt, ap);
  if (n < 0 || size_t(n) >= room) return -1;  // cut to fit
  return n;
}

int AppendFormat(char* buffer, size_t capacity, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = AppendFormatV(buffer, capacity, fmt, ap);
  va_end(ap);
  return r;
}

template <class T>
static int FormatList(char* buffer, size_t capacity, const T* items, int count, const char* prefix, int radix,
                      const char* hexMid, const char* hexLast) {
  // A prefix overwrites the buffer from its start; without one, the list is appended to the text
  // already there, which must be terminated.
  if (prefix && *prefix && capacity > 0) snprintf(buffer, capacity, "%s", prefix);
  for (int i = 0; i < count; ++i) {
    bool last = i == count - 1;
    if (radix == 10)
      AppendFormat(buffer, capacity, last ? "%d" : "%d,", int(items[i]));
    else
      AppendFormat(buffer, capacity, last ? hexLast : hexMid, unsigned(items[i]));
  }
  return count;
}

int FormatByteList(char* buffer, size_t capacity, const uint8_t* bytes, int count, const char* prefix, int radix) {
  // Middle bytes are unpadded but the last has two digits: {0x0A, 0x05} in hex gives "A,05".
  return FormatList(buffer, capacity, bytes, count, prefix, radix, "%X,", "%02X");
}

int FormatDwordList(char* buffer, size_t capacity, const uint32_t* values, int count, const char* prefix,
                    int radix) {
  return FormatList(buffer, capacity, values, count, prefix, radix, "%08X,", "%08X");
}

// The log lines the code under test writes: point g_pfnLog at CaptureLog and
// look at what was written. Safe to write from several threads.
#pragma once
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "base/strutil.h"

namespace testlog {

inline std::mutex g_logLock;
inline std::vector<std::string> g_logLines;

inline void CaptureLog(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string line = StrFormatV(fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(g_logLock);
  g_logLines.push_back(std::move(line));
}

inline std::vector<std::string> LogLines() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_logLines;
}

inline void ClearLog() {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_logLines.clear();
}

// Whether a line holding `text` was written.
inline bool Logged(const std::string& text) {
  for (const std::string& l : LogLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace testlog

// Why the calling thread's last OpenHidDevice could not open a matching
// collection, kept for GetOpenFailure; shared by both builds of the library.
// Kept in a small table by thread rather than in thread-local storage, which
// a library loaded at run time would hold as dynamic TLS.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace hidlane {

struct OpenFailure {
  int error = 0;     // the system error, 0 when there was none
  std::string node;  // the device node that could not be opened
};

class OpenFailures {
 public:
  // Replaces what the calling thread's last open left.
  void Set(const OpenFailure& f) {
    std::lock_guard<std::mutex> g(m_lock);
    const std::thread::id me = std::this_thread::get_id();
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.thread == me; });
    if (it != m_entries.end()) m_entries.erase(it);
    if (f.error == 0) return;
    m_entries.push_back({me, f});
    if (m_entries.size() > kMaxThreads) m_entries.pop_front();  // threads long gone
  }
  // GetOpenFailure: the error, with the node copied, cut and terminated.
  int Copy(char* node, uint32_t length) {
    std::lock_guard<std::mutex> g(m_lock);
    const std::thread::id me = std::this_thread::get_id();
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.thread == me; });
    const OpenFailure none;
    const OpenFailure& f = it != m_entries.end() ? it->failure : none;
    if (node && length > 0) {
      const size_t n = std::min<size_t>(f.node.size(), length - 1);
      std::memcpy(node, f.node.data(), n);
      node[n] = 0;
    }
    return f.error;
  }

 private:
  static constexpr size_t kMaxThreads = 64;
  struct Entry {
    std::thread::id thread;
    OpenFailure failure;
  };
  std::mutex m_lock;
  std::deque<Entry> m_entries;
};

inline OpenFailures& LastOpenFailures();

// Records, when an OpenHidDevice call returns, what it left in `failure`.
struct KeepOpenFailure {
  OpenFailure& failure;
  ~KeepOpenFailure() { LastOpenFailures().Set(failure); }
};

inline OpenFailures& LastOpenFailures() {
  static OpenFailures* f = new OpenFailures;  // never destroyed: calls may come while the process exits
  return *f;
}

}  // namespace hidlane

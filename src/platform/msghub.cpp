/*
 * Keeps one registry of window handles for the whole process, guarded by one mutex, where each
 * handle maps to a receiver, a title, a top-level flag and a registration order. Register hands
 * out handles, SetTitle and Unregister change entries, and IsWindow, FindWindow and GetTitle read
 * them. PostMessage needs an installed dispatcher and a live handle, and looks the receiver up
 * again when the queued task runs. SendMessage looks the receiver up and calls it at once.
 */
#include "platform/msghub.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

struct WindowRec {
  IMsgReceiver* receiver;
  std::u16string title;
  bool topLevel;
  uint64_t order;  // registration order: FindWindow returns the newest match
};

std::mutex g_lock;
std::unordered_map<uintptr_t, WindowRec> g_windows;
// Handles start above zero and step by 4, so no registered handle is null, and a null result from
// FindWindow means no match.
uintptr_t g_nextHandle = 0x10000;
uint64_t g_nextOrder = 1;
std::atomic<IUiDispatcher*> g_dispatcher{nullptr};

uintptr_t Key(HWND h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace

namespace msghub {

void SetDispatcher(IUiDispatcher* d) { g_dispatcher.store(d); }
IUiDispatcher* Dispatcher() { return g_dispatcher.load(); }

HWND Register(IMsgReceiver* receiver, std::u16string_view title, bool topLevel) {
  std::lock_guard<std::mutex> g(g_lock);
  uintptr_t h = g_nextHandle;
  g_nextHandle += 4;
  g_windows[h] = {receiver, std::u16string(title), topLevel, g_nextOrder++};
  return reinterpret_cast<HWND>(h);
}

void Unregister(HWND h) {
  std::lock_guard<std::mutex> g(g_lock);
  g_windows.erase(Key(h));
}

void SetTitle(HWND h, std::u16string_view title) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_windows.find(Key(h));
  if (it != g_windows.end()) it->second.title = title;
}

bool IsWindow(HWND h) {
  std::lock_guard<std::mutex> g(g_lock);
  return h && g_windows.count(Key(h)) != 0;
}

HWND FindWindow(std::u16string_view title) {
  std::lock_guard<std::mutex> g(g_lock);
  uintptr_t best = 0;
  uint64_t bestOrder = 0;
  for (auto& [h, rec] : g_windows) {
    // The strict greater-than keeps the newest match among equal titles, and windows that are not
    // top-level are skipped.
    if (rec.topLevel && rec.title == title && rec.order > bestOrder) {
      best = h;
      bestOrder = rec.order;
    }
  }
  return reinterpret_cast<HWND>(best);
}

std::u16string GetTitle(HWND h) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_windows.find(Key(h));
  return it == g_windows.end() ? std::u16string() : it->second.title;
}

}  // namespace msghub

namespace {
IMsgReceiver* ReceiverOf(HWND h) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_windows.find(Key(h));
  return it == g_windows.end() ? nullptr : it->second.receiver;
}
}  // namespace

BOOL PostMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  IUiDispatcher* d = g_dispatcher.load();
  if (!d || !msghub::IsWindow(h)) return FALSE;
  d->Queue([h, msg, wParam, lParam] {
    // The window may have gone while the message waited.
    if (IMsgReceiver* r = ReceiverOf(h)) r->OnMessage(msg, wParam, lParam);
  });
  return TRUE;
}

// ReceiverOf lets go of the lock before OnMessage runs, so a receiver may call back into msghub
// without deadlocking. An unknown handle returns 0.
LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  IMsgReceiver* r = ReceiverOf(h);
  return r ? r->OnMessage(msg, wParam, lParam) : 0;
}


#include "platform/msgbox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {
std::atomic<IMessageBox*> g_impl{nullptr};
std::atomic<bool> g_cancelWorkerBoxes{false};
std::atomic<void (*)(const std::string&)> g_suppressedNote{nullptr};
}  // namespace

void SetWorkerBoxesCancelled(bool cancelled) { g_cancelWorkerBoxes.store(cancelled); }
bool WorkerBoxesCancelled() { return g_cancelWorkerBoxes.load(); }

void SetMessageBoxImpl(IMessageBox* impl) { g_impl.store(impl); }

void SuppressBoxes(void (*note)(const std::string& text)) { g_suppressedNote.store(note); }
bool BoxesSuppressed() { return g_suppressedNote.load() != nullptr; }

void NoteSuppressedBox(const std::string& text) {
  if (auto* note = g_suppressedNote.load()) note(text);
}

int SysMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  if (BoxesSuppressed()) {
    NoteSuppressedBox("[" + caption + "] " + text);
    return IDCANCEL;
  }
  if (IMessageBox* m = g_impl.load()) return m->Show(owner, text, caption, type);
  fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  return IDOK;
}

namespace {

struct Notice {
  std::string text, caption;
  UINT type = MB_OK;
  HWND owner = nullptr;
  std::function<void()> show;  // the user interface's own box, else SysMessageBox
  // The same words are the same notice, whichever window they were for.
  bool operator==(const Notice& o) const { return text == o.text && caption == o.caption && type == o.type; }
};

std::mutex g_noticeLock;
std::deque<Notice> g_notices;
std::function<void()> g_wake;
bool g_telling = false;  // TellQueuedNotices runs (on the user-interface thread)
Notice g_shown;          // the notice whose box is up
int g_holds = 0;         // live CHoldNotices

}  // namespace

void SetNoticeWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> g(g_noticeLock);
  g_wake = std::move(wake);
}

namespace {

void Queue(Notice n) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> g(g_noticeLock);
    if ((g_telling && n == g_shown) || std::find(g_notices.begin(), g_notices.end(), n) != g_notices.end()) return;
    if (g_notices.empty()) wake = g_wake;
    g_notices.push_back(std::move(n));
  }
  // Outside the lock: the wake may post at once or run a queue of its own.
  if (wake) wake();
}

}  // namespace

void TellWhenDone(const std::string& text, const std::string& caption, UINT type, HWND owner) {
  if (BoxesSuppressed()) {
    NoteSuppressedBox("[" + caption + "] " + text);
    return;
  }
  Queue({text, caption, type, owner, nullptr});
}

void TellWhenDoneBy(const std::string& text, std::function<void()> show) {
  if (BoxesSuppressed()) {
    NoteSuppressedBox(text);
    return;
  }
  Queue({text, {}, MB_OK, nullptr, std::move(show)});
}

namespace {

// Tells the notice `n`, taken from the queue with g_telling set, then clears
// g_telling.
void Tell(const Notice& n) {
  if (n.show)
    n.show();
  else
    SysMessageBox(n.owner, n.text, n.caption, n.type);
  std::lock_guard<std::mutex> g(g_noticeLock);
  g_telling = false;
  g_shown = {};
}

}  // namespace

void TellQueuedNotices() {
  for (;;) {
    Notice n;
    {
      std::lock_guard<std::mutex> g(g_noticeLock);
      // Within a box of an outer call, that call tells the rest.
      if (g_telling || g_holds > 0 || g_notices.empty()) return;
      n = std::move(g_notices.front());
      g_notices.pop_front();
      g_telling = true;
      g_shown = n;
    }
    Tell(n);
  }
}

void TellQueuedNoticesAtEnd(bool nobodyThere, const std::function<void(const std::string& text)>& keep) {
  for (;;) {
    Notice n;
    const bool tell = !nobodyThere && !BoxesSuppressed();
    {
      std::lock_guard<std::mutex> g(g_noticeLock);
      // The holds of commands still open are passed over: nothing tells
      // after this. Within a box of an outer call, that call tells the rest.
      if (g_notices.empty() || (tell && g_telling)) return;
      n = std::move(g_notices.front());
      g_notices.pop_front();
      if (tell) {
        g_telling = true;
        g_shown = n;
      }
    }
    if (tell) {
      Tell(n);
      continue;
    }
    if (keep) keep(n.text);
  }
}

CHoldNotices::CHoldNotices() {
  std::lock_guard<std::mutex> g(g_noticeLock);
  ++g_holds;
}

CHoldNotices::~CHoldNotices() {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> g(g_noticeLock);
    if (--g_holds == 0 && !g_notices.empty()) wake = g_wake;
  }
  if (wake) wake();
}

void DropQueuedNotices() {
  std::lock_guard<std::mutex> g(g_noticeLock);
  g_notices.clear();
}

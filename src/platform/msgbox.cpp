#include "platform/msgbox.h"

#include <atomic>
#include <cstdio>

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

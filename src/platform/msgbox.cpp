#include "platform/msgbox.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<IMessageBox*> g_impl{nullptr};
std::atomic<bool> g_cancelWorkerBoxes{false};
}  // namespace

void SetWorkerBoxesCancelled(bool cancelled) { g_cancelWorkerBoxes.store(cancelled); }
bool WorkerBoxesCancelled() { return g_cancelWorkerBoxes.load(); }

void SetMessageBoxImpl(IMessageBox* impl) { g_impl.store(impl); }

int SysMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  if (IMessageBox* m = g_impl.load()) return m->Show(owner, text, caption, type);
  fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  return IDOK;
}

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

int CRecordingMessageBox::Show(HWND, const std::string& text, const std::string& caption, UINT type) {
  std::lock_guard<std::mutex> g(m_lock);
  m_entries.push_back({text, caption, type});
  return m_nAnswer;
}

std::vector<CRecordingMessageBox::Entry> CRecordingMessageBox::Entries() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_entries;
}

std::vector<std::string> CRecordingMessageBox::Texts() {
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<std::string> t;
  for (auto& e : m_entries) t.push_back(e.text);
  return t;
}

void CRecordingMessageBox::Clear() {
  std::lock_guard<std::mutex> g(m_lock);
  m_entries.clear();
}

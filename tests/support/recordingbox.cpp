/*
 * Each Show appends its box under one lock and returns m_nAnswer. Every read and Clear first calls
 * TellQueuedNotices, before taking the lock, so what it tells is already in the copy returned or
 * is cleared with the rest.
 */
#include "support/recordingbox.h"

int CRecordingMessageBox::Show(HWND, const std::string& text, const std::string& caption, UINT type) {
  std::lock_guard<std::mutex> g(m_lock);
  m_entries.push_back({text, caption, type});
  return m_nAnswer;
}

std::vector<CRecordingMessageBox::Entry> CRecordingMessageBox::Entries() {
  TellQueuedNotices();
  std::lock_guard<std::mutex> g(m_lock);
  return m_entries;
}

std::vector<std::string> CRecordingMessageBox::Texts() {
  TellQueuedNotices();
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<std::string> t;
  for (auto& e : m_entries) t.push_back(e.text);
  return t;
}

void CRecordingMessageBox::Clear() {
  TellQueuedNotices();
  std::lock_guard<std::mutex> g(m_lock);
  m_entries.clear();
}

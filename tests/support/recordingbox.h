// A system message box for tests: SetMessageBoxImpl(&box) and every box the
// code under test shows is recorded (text, caption, type) and answered at
// once with m_nAnswer. Safe to call from several threads. What the core
// queued to tell once its command is done (TellWhenDone) is told before the
// recording is read or cleared: the test's command has returned by then.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/msgbox.h"

// Records every box and answers with a fixed result.
class CRecordingMessageBox : public IMessageBox {
 public:
  struct Entry {
    std::string text, caption;
    UINT type;
  };
  int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  std::vector<Entry> Entries();
  std::vector<std::string> Texts();
  void Clear();
  int m_nAnswer = IDOK;

 private:
  std::mutex m_lock;
  std::vector<Entry> m_entries;
};

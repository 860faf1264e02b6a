// Window handles for Qt widgets: a widget that mixes in CMsgWindow gets an
// HWND in the window registry, can be found by title (top-level windows), and
// receives numbered messages posted from any thread in WindowProc, on the UI
// thread.
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/msghub.h"

class CMsgWindow : public IMsgReceiver {
 public:
  CMsgWindow() = default;
  CMsgWindow(const CMsgWindow&) = delete;
  CMsgWindow& operator=(const CMsgWindow&) = delete;
  ~CMsgWindow() override;

  // Gives `w` a handle. Top-level windows are found by FindWindow(title).
  HWND AttachWindow(QWidget* w, std::u16string_view title = {}, bool topLevel = false);
  void DetachWindow();
  void SetWindowTitle(std::u16string_view title);

  HWND GetSafeHwnd() const { return m_hWnd; }
  QWidget* GetWidget() const { return m_pWidget; }

  // Receives messages sent or posted to this window's handle.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return 0; }

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override { return WindowProc(msg, wParam, lParam); }
  HWND m_hWnd = nullptr;
  QPointer<QWidget> m_pWidget;
};

// The handle of a widget that has one (itself or null), and back.
HWND HwndOf(const QWidget* w);
QWidget* WidgetOf(HWND h);

// Runs a task on the Qt UI thread later, in the order queued (from any thread).
void QueueOnUiThread(std::function<void()> task);
// Runs `fn` on the Qt UI thread and returns when it has run; at once when
// called on the UI thread.
void RunOnUiThreadAndWait(const std::function<void()>& fn);

// Installs the dispatcher that runs posted messages on the Qt UI thread, the
// message box that shows Qt boxes (marshalled from worker threads), and the
// wake that tells the core's queued notices (TellWhenDone) on the UI thread.
void InstallQtPlatform();

// The program's own box for the texts of SysMessageBox: called on the UI
// thread in place of Qt's box with the owner, the text and the MB_ type, it
// returns the button chosen (IDOK, IDCANCEL, IDYES, IDNO), or -1 when it
// cannot show (its pictures are missing), and Qt's box shows the text
// instead. Null shows Qt's boxes again.
using OwnMessageBoxFn = int (*)(HWND owner, const std::string& text, UINT type);
void SetOwnMessageBox(OwnMessageBoxFn show);

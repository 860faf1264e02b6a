// Numbered window messages posted to a window handle from any thread, and the
// registry of live top-level windows that FindWindow and IsWindow read.
//
// A window registers a receiver and gets a handle. PostMessage queues the
// message on the UI thread through the installed dispatcher; the message is
// dropped if the window is gone by the time it is delivered. SendMessage calls
// the receiver at once and may only be used on the UI thread.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "base/types.h"

class IMsgReceiver {
 public:
  virtual ~IMsgReceiver() = default;
  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// Runs a task on the UI thread. The Qt program installs one that posts to the
// application object; tests install one that queues tasks until drained.
class IUiDispatcher {
 public:
  virtual ~IUiDispatcher() = default;
  virtual void Queue(std::function<void()> task) = 0;
};

namespace msghub {

void SetDispatcher(IUiDispatcher* d);
IUiDispatcher* Dispatcher();

// Registers a window. `topLevel` windows are found by FindWindow by title.
HWND Register(IMsgReceiver* receiver, std::u16string_view title, bool topLevel = true);
void Unregister(HWND h);
void SetTitle(HWND h, std::u16string_view title);

bool IsWindow(HWND h);
HWND FindWindow(std::u16string_view title);
std::u16string GetTitle(HWND h);

}  // namespace msghub

BOOL PostMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

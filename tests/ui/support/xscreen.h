// The screen of an X server of a test's own, as a user's program sees it:
// Xvfb on a free display, with a window manager (openbox) on it where the
// test asks for one, and the shown windows of its clients with their places.
// The server can be killed as a crash kills it (the display going away).
#pragma once
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sys/types.h>

namespace testsupport {

class XScreen {
 public:
  XScreen() = default;
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  // Starts the server, and the window manager with `windowManager`; the
  // output of both goes to files in `logDir`. False when either does not run
  // within a deadline.
  bool Start(const std::string& logDir, bool windowManager = true);
  // ":N", the value of DISPLAY for a client.
  const std::string& Name() const { return m_name; }
  // Kills the window manager and the server at once.
  void Kill();
  // The top-level windows of clients the window manager manages that are
  // shown, each with its place on the screen, in the order they were mapped.
  std::vector<std::pair<unsigned long, QRect>> Clients();
  // The shown windows no window manager manages (a client's menus and
  // tooltips), each with its place on the screen.
  std::vector<QRect> Popups();
  // Where a shown window of this size lies on the screen.
  std::optional<QRect> ClientOfSize(QSize size);
  // The window that has the keyboard (a client's top-level window, as the
  // window manager gives it), 0 when none.
  unsigned long Focus();

 private:
  pid_t m_xvfb = -1, m_wm = -1;
  std::string m_name;
  void* m_dpy = nullptr;
};

}  // namespace testsupport

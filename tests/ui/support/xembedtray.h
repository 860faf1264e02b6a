// A system tray of the test's own on an X server, as an X11 desktop's panel
// has one (freedesktop's system tray protocol, XEmbed): it owns the tray
// selection of the screen, tells the screen so, and takes in each icon a
// program docks there, shown at the tray's top-left corner. The tray is a
// 48 x 48 window at the screen's top-left corner, for a server without a
// window manager. The test serves it (Serve) between its waits; nothing
// runs on its own.
#pragma once
#include <QPoint>

#include <string>
#include <vector>

namespace testsupport {

class XEmbedTray {
 public:
  // The tray on the X server of this DISPLAY name.
  explicit XEmbedTray(const std::string& display);
  ~XEmbedTray();
  XEmbedTray(const XEmbedTray&) = delete;
  XEmbedTray& operator=(const XEmbedTray&) = delete;

  // False when the server could not be reached or the selection not taken.
  bool Ready() const { return m_window != 0; }
  // Takes in the icons whose docking the server has told since the last
  // call; returns at once.
  void Serve();
  // The icons docked so far.
  size_t Icons() const { return m_icons.size(); }
  // The middle of the first icon on the screen.
  QPoint IconMiddle() const;

 private:
  void* m_dpy = nullptr;
  unsigned long m_window = 0;
  std::vector<unsigned long> m_icons;
};

}  // namespace testsupport

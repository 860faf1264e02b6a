/*
 * Each call opens its own connection to the server named by DISPLAY and sends one request. It
 * syncs, so the server has handled the request before the connection closes, and it fails only
 * when no connection opens.
 */
#include "ui/support/xwindow.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace testsupport {
namespace {

template <class F>
bool OnServer(F act) {
  Display* d = XOpenDisplay(std::getenv("DISPLAY"));
  if (!d) return false;
  act(d);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

}  // namespace

bool UnmapOnServer(unsigned long window) {
  return OnServer([window](Display* d) { XUnmapWindow(d, window); });
}

bool MapOnServer(unsigned long window) {
  return OnServer([window](Display* d) { XMapWindow(d, window); });
}

}  // namespace testsupport

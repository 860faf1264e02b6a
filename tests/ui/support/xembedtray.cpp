#include "ui/support/xembedtray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport {

namespace {

Display* Dpy(void* d) { return static_cast<Display*>(d); }

constexpr long kRequestDock = 0;      // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kEmbeddedNotify = 0;   // XEMBED_EMBEDDED_NOTIFY
constexpr int kTraySize = 48;

}  // namespace

XEmbedTray::XEmbedTray(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  // With no connection m_dpy stays null and the destructor has nothing to close.
  if (!d) return;
  m_dpy = d;
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  XSetWindowAttributes attrs{};
  // Override-redirect keeps a window manager from moving or framing the tray, so it stays at 0,0
  // where it is created.
  attrs.override_redirect = True;
  attrs.background_pixel = 0x404040;
  attrs.event_mask = SubstructureNotifyMask | StructureNotifyMask;
  const Window tray = XCreateWindow(d, root, 0, 0, kTraySize, kTraySize, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
  const long horizontal = 0;
  XChangeProperty(d, tray, XInternAtom(d, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&horizontal), 1);
  XMapWindow(d, tray);
  const Atom selection = XInternAtom(d, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
  // XSetSelectionOwner reports no result, so ownership is read back; if the tray does not own the
  // selection it is destroyed and m_window stays 0.
  XSetSelectionOwner(d, selection, tray, CurrentTime);
  if (XGetSelectionOwner(d, selection) != tray) {
    XDestroyWindow(d, tray);
    return;
  }
  // Programs that wait for a tray learn of this one.
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(d, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = long(selection);
  manager.xclient.data.l[2] = long(tray);
  // Clients watching for a tray listen on the root window with StructureNotifyMask, so the message
  // is sent with that mask.
  XSendEvent(d, root, False, StructureNotifyMask, &manager);
  XFlush(d);
  m_window = tray;
}

XEmbedTray::~XEmbedTray() {
  if (m_dpy) XCloseDisplay(Dpy(m_dpy));
}

void XEmbedTray::Serve() {
  if (!m_window) return;
  Display* d = Dpy(m_dpy);
  const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Atom xembed = XInternAtom(d, "_XEMBED", False);
  // XPending counts only events already queued, so the loop ends once they are drained and Serve
  // never blocks.
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    // data.l[1] holds the tray opcode; any other event is dropped.
    if (e.type != ClientMessage || e.xclient.message_type != opcode || e.xclient.data.l[1] != kRequestDock) continue;
    const Window icon = Window(e.xclient.data.l[2]);
    // Every icon is placed at the tray's 0,0, so several icons overlap.
    XReparentWindow(d, icon, m_window, 0, 0);
    XResizeWindow(d, icon, kTraySize, kTraySize);
    XEvent embedded{};
    embedded.xclient.type = ClientMessage;
    embedded.xclient.window = icon;
    embedded.xclient.message_type = xembed;
    embedded.xclient.format = 32;
    embedded.xclient.data.l[0] = CurrentTime;
    embedded.xclient.data.l[1] = kEmbeddedNotify;
    embedded.xclient.data.l[3] = long(m_window);
    XSendEvent(d, icon, False, NoEventMask, &embedded);
    XMapRaised(d, icon);
    XFlush(d);
    m_icons.push_back(icon);
  }
}

// The tray sits at screen 0,0 and each icon at the tray's 0,0, so the first icon's middle on the
// screen is (24, 24).
QPoint XEmbedTray::IconMiddle() const { return QPoint(kTraySize / 2, kTraySize / 2); }

}  // namespace testsupport

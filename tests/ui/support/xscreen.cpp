/*
 * Starts an Xvfb server on a display it chooses itself, reads that display's number back over a
 * pipe, opens an Xlib connection to it and, if asked, starts openbox and waits until openbox
 * announces itself on the root window. Clients, Popups, ClientOfSize and Focus all query that one
 * connection, and return empty results or 0 when Start has not opened it. Kill closes the
 * connection, then kills and reaps both child processes. The destructor calls Kill, so a failed
 * Start still cleans up.
 */
#include "ui/support/xscreen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "support/childprocess.h"
#include "support/waituntil.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

namespace {

// Each wait for the display number gets the full deadline, and so does the wait for openbox.
constexpr std::chrono::seconds kStartDeadline{90};

// m_dpy is kept as void* so the header needs no Xlib include; this casts it back.
Display* Dpy(void* d) { return static_cast<Display*>(d); }

// A server or window manager with its output in `out`.
pid_t SpawnQuiet(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out,
                 int fd3) {
  ChildProgram program;
  program.args = args;
  program.env = env;
  program.stdoutFile = "/dev/null";
  program.stderrFile = out;
  // Xvfb is started with "-displayfd 3" and is given the pipe's write end here, so it writes its
  // display number to that pipe.
  program.fd3 = fd3;
  return StartChild(program);
}

}  // namespace

XScreen::~XScreen() { Kill(); }

bool XScreen::Start(const std::string& logDir, bool windowManager) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // -displayfd: the server picks a free display and writes its number once
  // it takes connections.
  m_xvfb = SpawnQuiet({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {},
                      logDir + "/xvfb.txt", fds[1]);
  // This process's copy of the write end is closed so that read returns 0 once Xvfb exits or
  // closes its own copy, instead of poll waiting out the deadline.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char buf[32];
  // The loop stops at a newline, at a poll timeout or error, or at end of file. For example, the
  // chunks "1" and "7\n" give "17\n".
  for (ssize_t n; number.find('\n') == std::string::npos &&
                  poll(&p, 1, int(std::chrono::milliseconds(kStartDeadline).count())) == 1 &&
                  (n = read(fds[0], buf, sizeof buf)) > 0;)
    number.append(buf, size_t(n));
  close(fds[0]);
  // Without a trailing newline, Xvfb died or was too slow; m_xvfb stays set, so Kill still reaps
  // it.
  if (number.empty() || number.back() != '\n') return false;
  number.pop_back();
  m_name = ":" + number;
  m_dpy = XOpenDisplay(m_name.c_str());
  if (!m_dpy) return false;
  if (!windowManager) return true;
  m_wm = SpawnQuiet({"openbox", "--sm-disable"}, {"DISPLAY=" + m_name, "HOME=" + logDir}, logDir + "/openbox.txt", -1);
  // The window manager names its check window on the root window.
  const Atom check = XInternAtom(Dpy(m_dpy), "_NET_SUPPORTING_WM_CHECK", False);
  // The check is repeated until the root window carries exactly one window in that property; Start
  // returns false if the deadline passes first.
  return WaitUntil([&] {
    Atom type;
    int format;
    unsigned long n = 0, rest = 0;
    unsigned char* data = nullptr;
    const bool set = XGetWindowProperty(Dpy(m_dpy), DefaultRootWindow(Dpy(m_dpy)), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &n, &rest, &data) == Success &&
                     data && n == 1;
    // The data is freed even when the property has another type, because Xlib allocated it.
    if (data) XFree(data);
    return set;
  }, "openbox runs", kStartDeadline);
}

void XScreen::Kill() {
  // The connection is closed before the server dies, so it is never used on a dead display.
  if (m_dpy) {
    XCloseDisplay(Dpy(m_dpy));
    m_dpy = nullptr;
  }
  // Setting a pid to -1 after reaping it makes a second Kill, such as the one in the destructor,
  // do nothing.
  for (pid_t* pid : {&m_wm, &m_xvfb}) {
    if (*pid <= 0) continue;
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
    *pid = -1;
  }
}

namespace {

// A window may go between a listing and a question about it: the error that
// then comes is no failure (Xlib's own handler would end the test program).
// While this lives, errors are dropped and a question about a window gone
// returns failure; the requests before and within its span are flushed.
class IgnoreGoneWindows {
 public:
  explicit IgnoreGoneWindows(Display* d) : m_d(d) {
    // The sync first lets errors from earlier requests reach the previous handler instead of being
    // dropped.
    XSync(d, False);
    m_before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~IgnoreGoneWindows() {
    // This sync makes errors from requests sent in this span arrive while the dropping handler is
    // still installed.
    XSync(m_d, False);
    XSetErrorHandler(m_before);
  }
  IgnoreGoneWindows(const IgnoreGoneWindows&) = delete;
  IgnoreGoneWindows& operator=(const IgnoreGoneWindows&) = delete;

 private:
  Display* m_d;
  XErrorHandler m_before = nullptr;
};

}  // namespace

std::vector<std::pair<unsigned long, QRect>> XScreen::Clients() {
  std::vector<std::pair<unsigned long, QRect>> shown;
  if (!m_dpy) return shown;
  Display* d = Dpy(m_dpy);
  const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  Atom type;
  int format;
  unsigned long n = 0, rest = 0;
  unsigned char* data = nullptr;
  // Reads at most 1024 windows. If the request fails or the property is absent, the result is
  // empty.
  if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 1024, False, XA_WINDOW, &type, &format, &n, &rest,
                         &data) != Success ||
      !data)
    return shown;
  const auto* windows = reinterpret_cast<const Window*>(data);
  {
    IgnoreGoneWindows ignore(d);
    for (unsigned long i = 0; i < n; ++i) {
      XWindowAttributes a{};
      // Windows that are unmapped, or have an unmapped ancestor, are skipped.
      if (!XGetWindowAttributes(d, windows[i], &a) || a.map_state != IsViewable) continue;
      int x = 0, y = 0;
      Window child;
      // a.x and a.y are relative to the parent, which is the manager's frame, so the window's
      // origin is translated to root coordinates.
      if (!XTranslateCoordinates(d, windows[i], DefaultRootWindow(d), 0, 0, &x, &y, &child)) continue;
      shown.emplace_back(windows[i], QRect(x, y, a.width, a.height));
    }
  }
  XFree(data);
  return shown;
}

std::vector<QRect> XScreen::Popups() {
  std::vector<QRect> shown;
  if (!m_dpy) return shown;
  Display* d = Dpy(m_dpy);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  // Only direct children of the root are listed. Override-redirect windows are not reparented, so
  // their a.x and a.y are already screen coordinates.
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return shown;
  {
    IgnoreGoneWindows ignore(d);
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
        shown.emplace_back(a.x, a.y, a.width, a.height);
    }
  }
  if (children) XFree(children);
  return shown;
}

std::optional<QRect> XScreen::ClientOfSize(QSize size) {
  // The first match in Clients order wins.
  for (const auto& [window, place] : Clients())
    if (place.size() == size) return place;
  return std::nullopt;
}

unsigned long XScreen::Focus() {
  if (!m_dpy) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Dpy(m_dpy), &focus, &revert);
  // PointerRoot means focus follows the pointer, with no window holding it, so it is reported as
  // 0, the same as None.
  return focus == PointerRoot ? 0 : focus;
}

}  // namespace testsupport

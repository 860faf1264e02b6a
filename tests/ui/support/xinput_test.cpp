// The tests' real input (XInput) on a desktop whose window manager is slow to
// hand a click on: openbox takes each press on a window it manages first and
// freezes the pointer until it has focused and raised the window. Here it is
// stopped for a moment while a click lands, as a loaded machine stops it.
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>

#include "support/waituntil.h"
#include "ui/support/desktop.h"

// Last: the X headers' macros (Bool, Status) break Qt's and gtest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {
namespace {

class RealInputOnADesktop : public ::testing::Test, protected DesktopHand {
 protected:
  void SetUp() override {
    if (!OnX11Platform()) GTEST_SKIP() << "runs on an X server with a window manager";
    ASSERT_TRUE(input.Ready() && m_dpy) << "no X server with XTest to give the input";
    ASSERT_TRUE(RunWindowManager());
  }

  void TearDown() override {
    if (m_dpy) XCloseDisplay(m_dpy);
  }

  // True once the window manager manages `w` and shows it (its WM_STATE
  // says so).
  bool Managed(const QWidget& w) {
    const Atom state = XInternAtom(m_dpy, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool normal = XGetWindowProperty(m_dpy, Window(w.winId()), state, 0, 2, False, state, &type, &format,
                                           &count, &after, &data) == Success &&
                        data && count >= 1 && format == 32 &&
                        *reinterpret_cast<unsigned long*>(data) == NormalState;
    if (data) XFree(data);
    return normal;
  }

  // Where `w`'s top-left corner is on the X server's screen.
  QPoint OnScreen(const QWidget& w) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_dpy, Window(w.winId()), DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child);
    return {x, y};
  }

  Display* m_dpy = XOpenDisplay(nullptr);
};

// A click (a tap, a press and its release) while the window manager does not
// run, then a press held and moved as a drag begins. Once the window manager
// runs again the window has had the click whole and the press after it.
TEST_F(RealInputOnADesktop, ThePressAfterAClickReachesTheWindowWhenTheWindowManagerWasSlowToHandTheClickOn) {
  QWidget w;
  w.resize(300, 200);
  // openbox names itself on the root window while it is still starting,
  // and a window mapped that early was seen never to be managed: it is
  // shown again until openbox has it.
  ASSERT_TRUE(WaitUntil([&] {
    w.show();
    if (WaitUntil([&] { return Managed(w); }, "openbox shows the window", std::chrono::seconds(2))) return true;
    w.hide();
    return false;
  }, "openbox shows the window"));
  const QPoint at = OnScreen(w) + QPoint(100, 100);

  struct Case {
    const char* what;
    std::function<void(XInput&)> give;
  } cases[] = {
      {"a click", [](XInput& in) { in.Click(); }},
      {"a tap", [](XInput& in) { in.Tap(); }},
      {"a press and its release", [](XInput& in) {
         in.Press();
         in.Release();
       }},
  };
  int step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint here = at + QPoint(40 * step++, 0);
    const int presses = seen.Presses(&w), releases = seen.Releases(&w);
    // openbox stopped, and let go on again a moment after the click: how
    // long it stays stopped is the stall the test gives, not a wait for a
    // result. Whatever happens, it runs again before the test goes on.
    const pid_t manager = pid_t(wm.processId());
    ASSERT_EQ(kill(manager, SIGSTOP), 0);
    struct Resume {
      pid_t pid;
      ~Resume() { kill(pid, SIGCONT); }
    } resume{manager};
    QTimer::singleShot(300, [manager] { kill(manager, SIGCONT); });
    input.MoveTo(here);
    c.give(input);
    input.MoveTo(here + QPoint(10, 0));
    input.Press();
    input.MoveTo(here + QPoint(20, 0));
    EXPECT_TRUE(WaitUntil([&] { return seen.Presses(&w) == presses + 2 && seen.Releases(&w) == releases + 1; },
                          "the click and the press after it reach the window"))
        << "presses " << seen.Presses(&w) - presses << ", releases " << seen.Releases(&w) - releases;
    input.Release();
    EXPECT_TRUE(WaitUntil([&] { return seen.Releases(&w) == releases + 2; }, "the drag's release reaches the window"));
  }
}

}  // namespace
}  // namespace testsupport

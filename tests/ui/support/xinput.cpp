/*
 * Sends fake X input through the XTest extension and, in Send, waits with XSync until the server
 * has taken each call's events before returning. m_held records the buttons the test keeps down. A
 * gesture that starts with no button held first calls LineUp, and each release waits in
 * WaitButtonsUp until the server's pointer mask shows no button held beyond m_held. When no
 * connection is open, each input call returns at once and each query returns false or 0.
 */
#include "ui/support/xinput.h"

// Before the X headers, whose macros (Bool, Status) Qt's and gtest's headers
// do not survive.
#include "support/waituntil.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>

namespace testsupport {

namespace {
Display* Dpy(void* d) { return static_cast<Display*>(d); }

// A guard against a hang, not a measure: a window manager on a loaded
// machine may take seconds to hand a press on.
constexpr std::chrono::seconds kButtonUpDeadline{60};
}  // namespace

XInput::XInput() {
  // A non-empty MORVAK_INPUT_DISPLAY marks input that goes through a compositor. Otherwise DISPLAY
  // is used and LineUp does nothing.
  const char* name = std::getenv("MORVAK_INPUT_DISPLAY");
  m_throughCompositor = name && *name;
  if (!name || !*name) name = std::getenv("DISPLAY");
  Open(name);
}

XInput::XInput(const std::string& display) { Open(display.c_str()); }

void XInput::Open(const char* name) {
  // An unset or empty name leaves m_display null, so Ready is false.
  if (!name || !*name) return;
  Display* d = XOpenDisplay(name);
  if (!d) return;
  int event = 0, error = 0, major = 0, minor = 0;
  // A server without XTest is let go, so Ready stays false.
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
    XCloseDisplay(d);
    return;
  }
  m_display = d;
}

XInput::~XInput() {
  if (m_display) XCloseDisplay(Dpy(m_display));
}

void XInput::Send() { XSync(Dpy(m_display), False); }

void XInput::MoveTo(QPoint at) {
  if (!m_display) return;
  // Screen -1 tells XTest to use the screen the pointer is on.
  XTestFakeMotionEvent(Dpy(m_display), -1, at.x(), at.y(), CurrentTime);
  Send();
}

void XInput::LineUp() {
  if (!m_display || !m_throughCompositor) return;
  Display* d = Dpy(m_display);
  Window root = DefaultRootWindow(d), child = 0;
  int x = 0, y = 0, inX = 0, inY = 0;
  unsigned mask = 0;
  // The starting position is kept so that the last move can return to it.
  if (!XQueryPointer(d, root, &root, &child, &x, &y, &inX, &inY, &mask)) return;
  // On a 1920 x 1080 screen, for example, right is 1919 and bottom is 1079.
  const int right = DisplayWidth(d, DefaultScreen(d)) - 1;
  const int bottom = DisplayHeight(d, DefaultScreen(d)) - 1;
  // The first corner may be where the pointer already is (no move, nothing
  // clamped); the two after it are moves each, which clamp both pointers at
  // one edge of each axis and then at the other.
  XTestFakeMotionEvent(d, -1, 0, 0, CurrentTime);
  XTestFakeMotionEvent(d, -1, right, bottom, CurrentTime);
  XTestFakeMotionEvent(d, -1, 0, 0, CurrentTime);
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  Send();
}

void XInput::Press(int button) {
  if (!m_display) return;
  if (m_held == 0) LineUp();
  // Bits are counted from 1, so holding button 1 sets the value 2 and bit 0 is never used.
  m_held |= 1u << button;
  XTestFakeButtonEvent(Dpy(m_display), unsigned(button), True, CurrentTime);
  Send();
}

void XInput::Release(int button) {
  if (!m_display) return;
  // The bit is cleared first, so WaitButtonsUp waits for this button too.
  m_held &= ~(1u << button);
  XTestFakeButtonEvent(Dpy(m_display), unsigned(button), False, CurrentTime);
  Send();
  WaitButtonsUp();
}

void XInput::Tap(int button) {
  if (!m_display) return;
  if (m_held == 0) LineUp();
  // m_held is not touched, because the press and its release are sent together.
  XTestFakeButtonEvent(Dpy(m_display), unsigned(button), True, CurrentTime);
  XTestFakeButtonEvent(Dpy(m_display), unsigned(button), False, CurrentTime);
  Send();
  WaitButtonsUp();
}

void XInput::WaitButtonsUp() {
  Display* d = Dpy(m_display);
  // The X server's mask has a bit per button from Button1Mask on; m_held,
  // from bit 1 for button 1.
  const unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
  // With button 3 held, m_held is 8; shifted right it is 4, and times Button1Mask it gives
  // Button3Mask, because the server's button masks are consecutive bits.
  const unsigned held = (m_held >> 1) * Button1Mask;
  unsigned mask = 0;
  // If XQueryPointer fails, the check counts as not yet up and the wait goes on.
  const bool up = WaitUntil([&] {
    Window root = 0, child = 0;
    int x = 0, y = 0, inX = 0, inY = 0;
    return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &inX, &inY, &mask) &&
           (mask & buttons & ~held) == 0;
  }, "the X server counts the released button up", kButtonUpDeadline);
  // mask holds the last value the check read.
  if (!up) ADD_FAILURE() << "the X server still counts a released button held (its button mask is " << std::hex
                         << (mask & buttons) << ")";
}

void XInput::Click(int button) { Clicks(button, 1); }

void XInput::DoubleClick(int button) { Clicks(button, 2); }

void XInput::Clicks(int button, int count) {
  if (!m_display) return;
  if (m_held == 0) LineUp();
  Display* d = Dpy(m_display);
  for (int i = 0; i < count; ++i) {
    // The delay argument is in milliseconds after the event the server handled before it. For a
    // double click the presses come at 30 and 90 and the releases at 60 and 120, and the closing
    // move comes at 150.
    XTestFakeButtonEvent(d, unsigned(button), True, 30);
    XTestFakeButtonEvent(d, unsigned(button), False, 30);
  }
  // A move to where the pointer is: no motion, only the pause after the release.
  Window root, child;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
  XTestFakeMotionEvent(d, -1, x, y, 30);
  Send();
  WaitButtonsUp();
}

void XInput::KeyCode(unsigned code) {
  // XKeysymToKeycode gives 0 for a symbol with no key in the keymap, so such a character or name
  // is skipped.
  if (!m_display || code == 0) return;
  XTestFakeKeyEvent(Dpy(m_display), code, True, CurrentTime);
  XTestFakeKeyEvent(Dpy(m_display), code, False, CurrentTime);
  Send();
}

void XInput::Type(const QString& text) {
  if (!m_display) return;
  for (QChar c : text) {
    // Each character becomes a one-letter key-symbol name in lower case, so capitals are typed
    // without Shift.
    const char name[2] = {char(c.toLower().toLatin1()), 0};
    KeyCode(XKeysymToKeycode(Dpy(m_display), XStringToKeysym(name)));
  }
}

void XInput::Key(const char* keysym) {
  if (!m_display) return;
  KeyCode(XKeysymToKeycode(Dpy(m_display), XStringToKeysym(keysym)));
}

bool XInput::WindowManagerRuns() const {
  if (!m_display) return false;
  Display* d = Dpy(m_display);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int r = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                   &after, &data);
  // Only one 32-bit item is read; a window manager counts as running when the root window's
  // property holds exactly one window.
  const bool found = r == Success && count == 1;
  if (data) XFree(data);
  return found;
}

unsigned long XInput::FocusWindow() const {
  if (!m_display) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Dpy(m_display), &focus, &revert);
  // PointerRoot is reported as 0, the same as no focus.
  return focus == PointerRoot ? 0 : focus;
}

unsigned long XInput::ActiveWindow() const {
  if (!m_display) return 0;
  Display* d = Dpy(m_display);
  const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int r = XGetWindowProperty(d, DefaultRootWindow(d), active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                   &after, &data);
  // Xlib returns 32-bit property items as longs, so the window is read as an unsigned long.
  const unsigned long window = r == Success && count == 1 && data ? *reinterpret_cast<unsigned long*>(data) : 0;
  if (data) XFree(data);
  return window;
}

}  // namespace testsupport

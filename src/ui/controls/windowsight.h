// Whether the user can see one of the program's top-level windows, as the
// window system tells it. Under X11 the window manager reports a minimised
// window (and unmaps it). A Wayland compositor never tells a client that its
// window is minimised: Qt keeps the minimised state it asked for only until
// the compositor's next configure, and the activation a click on the window
// brings may arrive after the click has minimised it, and stay. What the
// compositor does tell is that it no longer shows the surface: it answers no
// frame request, and after a short time without an answer Qt reports the
// window as not exposed, and as exposed again once the compositor shows it.
// So a window the program minimises for the user (MinimiseForUser) stays out
// of sight until it has been reported not exposed and then exposed again,
// until the program shows it anew (RestoreForUser, or shown after it was
// hidden), or until a press of the pointer reaches it. UI thread only.
#pragma once
#include <functional>

class QObject;
class QWidget;

namespace windowsight {

// The rule for a window the program minimised for the user, fed with what
// the window system said since.
class MinimisedMark {
 public:
  // The program asked the window system to minimise the window.
  void Minimised() { m_marked = true, m_hidden = false; }
  // The window system reported the window exposed or not.
  void Exposure(bool exposed) {
    if (!exposed) m_hidden = true;
    else if (m_hidden) m_marked = false;
  }
  // The program showed the hidden window again, or a press of the pointer
  // reached it: the user sees it.
  void Back() { m_marked = false; }
  // Whether the window still counts as minimised. Activation changes it not.
  bool Marked() const { return m_marked; }

 private:
  bool m_marked = false;
  bool m_hidden = false;  // reported not exposed since it was minimised
};

// Minimises the top-level `window` at the user's request (its own button)
// and keeps it out of sight as above.
void MinimiseForUser(QWidget* window);
// Shows the top-level `window` again, not minimised, at the user's request
// (a second start): it is back in sight.
void RestoreForUser(QWidget* window);

// True while the user cannot see the top-level `window` (null: true): hidden,
// minimised as the window system says, not exposed, or minimised for the
// user and not back since.
bool IsOutOfSight(const QWidget* window);

// Whether `widget` can be seen: shown, and its window in sight.
bool IsShownInSight(const QWidget* widget);

// Calls `changed` once the events that may change IsOutOfSight(window) have
// been handled: the top-level `window` shown, hidden, minimised or restored,
// its platform window exposed or not, a press of the pointer on it. Several
// such events in a row give one call. The watch lives as long as `context`
// (a child of it is made) and follows the window's platform window when
// that is made anew.
void WatchSight(QWidget* window, QObject* context, std::function<void()> changed);

}  // namespace windowsight

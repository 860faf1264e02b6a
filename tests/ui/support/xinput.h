// Real input, as a user's hands give it: pointer moves, button presses and
// keys made by the X server's XTest extension, so that they reach the program
// through the window system (and a window manager or compositor on the way)
// like those of a real mouse and keyboard. The X server is the tests' own
// (DISPLAY) or, for a compositor that runs on one (scripts/with-weston
// --seat), the one named by MORVAK_INPUT_DISPLAY. Each call is sent at once.
//
// Such a compositor (weston's X11 backend) keeps a pointer of its own that
// it moves by the difference between the X server's pointer positions it is
// told, clamped to its output; it takes the X server's position as such only
// when the pointer enters its window. Once the two differ, by a move it
// missed or clamped otherwise, they stay apart, and a press lands beside the
// place a test meant. Every gesture (a press with no button held, a tap)
// therefore first lines the two up: the pointer goes to the screen's
// top-left corner, its bottom-right one and the top-left one again, where
// both pointers are held by the screen's edges alike, and back.
//
// A window manager may take a press on a window first: openbox's click to
// focus grabs the left button on each window it manages, so that a press
// there freezes the pointer until openbox has focused and raised the window
// and handed the press on. What comes meanwhile waits in the X server; and
// when a click's release waits there with a press after it that is still
// held once the freeze ends, the window gets neither that release nor that
// press: to it the button stays held from the click on. On a loaded machine openbox
// comes to its events late enough for a test's next step to be sent in that
// time. So a release (of a click, a tap, Release) returns only once the X
// server counts the button up, the freeze over and the release passed on;
// one that stays down fails the test.
#pragma once
#include <QPoint>
#include <QString>

#include <string>

namespace testsupport {

class XInput {
 public:
  XInput();
  // Input to the X server of this DISPLAY name, a screen of its own (no
  // compositor on the way).
  explicit XInput(const std::string& display);
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // False where there is no X server with XTest to send input to.
  bool Ready() const { return m_display != nullptr; }
  // The pointer to `at` on the X server's screen (with a button held, a
  // drag).
  void MoveTo(QPoint at);
  // A press of `button` where the pointer is; with no button held before, it
  // starts a gesture (see above).
  void Press(int button = 1);
  void Release(int button = 1);
  // A press and its release sent back to back, as a touchpad's tap comes; a
  // gesture of its own.
  void Tap(int button = 1);
  // A click as a hand gives it: the X server takes the press 30 ms after
  // whatever came before, the release 30 ms after the press, and whatever
  // comes next 30 ms after the release, once the button is up (see above).
  void Click(int button = 1);
  // Two such clicks, all four times kept by the X server, so that the second
  // press follows the first within the double-click time however late the
  // test sends them.
  void DoubleClick(int button = 1);
  // Presses and releases the key of each letter or digit of `text` in turn.
  void Type(const QString& text);
  // Presses and releases the key of the X key symbol named `keysym`
  // ("Escape", "Return").
  void Key(const char* keysym);
  // True while a window manager runs on the X server (its check window is
  // named on the root window).
  bool WindowManagerRuns() const;
  // The window that has the X server's keyboard focus; 0 when none.
  unsigned long FocusWindow() const;
  // The window the window manager names active (_NET_ACTIVE_WINDOW on the
  // root window); 0 when none.
  unsigned long ActiveWindow() const;

 private:
  void Open(const char* name);
  void KeyCode(unsigned code);
  void Send();
  // Lines the compositor's pointer up with the X server's where input goes
  // through a compositor; the X server's pointer ends where it was.
  void LineUp();
  // `count` clicks of `button` sent at once, 30 ms apart as the server keeps
  // them (Click).
  void Clicks(int button, int count);
  // Waits until the X server counts no button held but those the test holds
  // (m_held), as above.
  void WaitButtonsUp();
  void* m_display = nullptr;
  bool m_throughCompositor = false;
  unsigned m_held = 0;  // a bit per button held
};

}  // namespace testsupport

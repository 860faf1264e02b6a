// Real input, as a user's hands give it: pointer moves, button presses and
// keys made by the X server's XTest extension, so that they reach the program
// through the window system (and a window manager or compositor on the way)
// like those of a real mouse and keyboard. The X server is the tests' own
// (DISPLAY) or, for a compositor that runs on one (scripts/with-weston
// --seat), the one named by MORVAK_INPUT_DISPLAY. Each call is sent at once.
#pragma once
#include <QPoint>
#include <QString>

namespace testsupport {

class XInput {
 public:
  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // False where there is no X server with XTest to send input to.
  bool Ready() const { return m_display != nullptr; }
  // The pointer to `at` on the X server's screen.
  void MoveTo(QPoint at);
  void Press(int button = 1);
  void Release(int button = 1);
  // A press and its release sent back to back, as a touchpad's tap comes.
  void Tap(int button = 1);
  // Presses and releases the key of each letter or digit of `text` in turn.
  void Type(const QString& text);
  // Presses and releases the key of the X key symbol named `keysym`
  // ("Escape", "Return").
  void Key(const char* keysym);
  // True while a window manager runs on the X server (its check window is
  // named on the root window).
  bool WindowManagerRuns() const;

 private:
  void KeyCode(unsigned code);
  void Send();
  void* m_display = nullptr;
};

}  // namespace testsupport

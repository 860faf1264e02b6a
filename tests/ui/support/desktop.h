// A user's hand on a desktop: real pointer and key input that the X server
// makes (XTest) and that reaches the program through the window system, on
// X11 (scripts/with-xvfb; with a window manager, openbox, where a test starts
// one) and on Wayland (scripts/with-weston --seat: weston on a virtual X
// server whose keyboard and pointer are its seat). Where a window is, and
// whether it shows, is read from the screen (the X server's root window, the
// compositor's screenshot), never from the geometry Qt reports. A fixture
// takes it as a base beside its own; UI thread only.
#pragma once
#include <QApplication>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "support/waituntil.h"
#include "ui/support/screen.h"
#include "ui/support/xinput.h"

namespace testsupport {

// The languages a desktop test shows each window in: the folder of their
// texts under data/Text, and the tag of the screenshots' names.
struct Language {
  const char* folder;
  const char* tag;
};
inline constexpr Language kLanguages[] = {{"English", "en"}, {"German", "de"}};

// Counts what the window system delivers to each window: key presses, and
// presses and releases of the left button.
class InputSeen : public QObject {
 public:
  InputSeen() { qApp->installEventFilter(this); }
  ~InputSeen() override { qApp->removeEventFilter(this); }
  int Keys(const QWidget* w) const { return Count(m_keys, w); }
  int Presses(const QWidget* w) const { return Count(m_presses, w); }
  int Releases(const QWidget* w) const { return Count(m_releases, w); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* window = qobject_cast<QWindow*>(o);
    if (!window || !e->spontaneous()) return false;
    if (e->type() == QEvent::KeyPress) ++m_keys[window];
    if (e->type() == QEvent::MouseButtonPress) ++m_presses[window];
    if (e->type() == QEvent::MouseButtonRelease) ++m_releases[window];
    return false;
  }

 private:
  static int Count(const std::map<const QWindow*, int>& m, const QWidget* w) {
    auto it = m.find(w->window()->windowHandle());
    return it == m.end() ? 0 : it->second;
  }
  std::map<const QWindow*, int> m_keys, m_presses, m_releases;
};

// Where `w`'s top-left corner shows on the screen now, found by the pixels it
// draws in `probe`; none while they do not show.
inline std::optional<QPoint> PlaceOnScreen(QWidget* w, const QRect& probe) {
  const QImage screen = ScreenNow();
  if (screen.isNull()) return std::nullopt;
  const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  return FindDrawn(screen, drawn, ShapeMap(w), probe);
}

class DesktopHand {
 public:
  ~DesktopHand() {
    if (wm.state() != QProcess::NotRunning) {
      wm.terminate();
      wm.waitForFinished();
    }
  }

  // Whether real input can reach the program here; otherwise the reason to
  // skip.
  static std::optional<const char*> WhyNoDesktop() {
    if (!OnX11Platform() && !(OnWaylandPlatform() && std::getenv("MORVAK_INPUT_DISPLAY")))
      return "runs on an X server or on weston with a seat (scripts/with-weston --seat)";
    return std::nullopt;
  }

  static QString Platform() { return OnWaylandPlatform() ? QStringLiteral("wayland") : QStringLiteral("x11"); }

  // The screen, once it shows what it will keep showing, as "<name>.png" in
  // MORVAK_SHOT_DIR (when set).
  static void KeepSettledShot(const QString& name) {
    if (const char* dir = std::getenv("MORVAK_SHOT_DIR"))
      SettledScreen().save(QString("%1/%2.png").arg(dir, name));
  }

  // A window manager on the test's X server, as a desktop has one (X11).
  ::testing::AssertionResult RunWindowManager() {
    if (!OnX11Platform()) return ::testing::AssertionSuccess();
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!wm.waitForStarted())
      return ::testing::AssertionFailure() << "openbox did not start (scripts/deps test installs it)";
    if (!WaitUntil([&] { return input.WindowManagerRuns(); }, "openbox to run"))
      return ::testing::AssertionFailure() << "openbox does not run";
    return ::testing::AssertionSuccess();
  }

  // Waits until `w` shows on the screen with the pixels of its `probe`; its
  // top-left corner there.
  QPoint ShownAt(QWidget* w, const QRect& probe) {
    std::optional<QPoint> at;
    EXPECT_TRUE(WaitUntil([&] { return (at = PlaceOnScreen(w, probe)).has_value(); }, "the window to show",
                          kScreenWaitDeadline))
        << "the window does not show on the screen";
    return at.value_or(QPoint(-100000, -100000));
  }

  // Moves the pointer from where it is to `to` in small steps, as a hand does.
  void GlideTo(QPoint from, QPoint to) {
    constexpr int kSteps = 24;
    for (int i = 1; i <= kSteps; ++i) input.MoveTo(from + (to - from) * i / kSteps);
  }

  // A press of the left button at `at` on the screen that reaches `w`.
  ::testing::AssertionResult PressOn(QWidget* w, QPoint at) {
    const int before = seen.Presses(w);
    input.MoveTo(at);
    input.Press();
    if (WaitUntil([&] { return seen.Presses(w) > before; }, "the press to reach the window"))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the press did not reach the window";
  }
  ::testing::AssertionResult ReleaseOn(QWidget* w) {
    const int before = seen.Releases(w);
    input.Release();
    if (WaitUntil([&] { return seen.Releases(w) > before; }, "the release to reach the window"))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the release did not reach the window";
  }

  XInput input;
  InputSeen seen;
  QProcess wm;
};

}  // namespace testsupport

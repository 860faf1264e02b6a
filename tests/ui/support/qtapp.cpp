// The one QApplication of the UI test program, created before the first test
// and destroyed after the last. It runs on the platform QT_QPA_PLATFORM names
// (xcb on the virtual X server of scripts/with-xvfb), offscreen when unset.
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The profile sound plays to SDL's silent audio driver unless a test asks
    // for another.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    // Without a session bus the accessibility bridge would have D-Bus start
    // one on the X display, forking this threaded program at the first shown
    // window; the fork can hang on a lock another thread held. No bus: no fork.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    static int argc = 1;
    static char arg0[] = "ui_tests";
    static char* argv[] = {arg0, nullptr};
    m_app = new QApplication(argc, argv);
    // On a real X server the pointer is shared: park it in the corner, away
    // from where the tests' windows open, so no window gets a stray hover.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      if (QScreen* s = QGuiApplication::primaryScreen()) QCursor::setPos(s->geometry().bottomRight());
    }
  }
  void TearDown() override {
    delete m_app;
    m_app = nullptr;
  }

 private:
  QApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace

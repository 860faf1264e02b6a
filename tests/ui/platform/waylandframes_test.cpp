// The frame callbacks of the program's windows on Wayland end on the
// user-interface thread, which also hides the windows: a window hidden as its
// frame arrives never has its callback destroyed twice.
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "support/waituntil.h"

struct wl_proxy;

namespace {

std::atomic<std::thread::id> g_uiThread;
std::atomic<int> g_callbacksEndedOnUiThread{0};
std::atomic<int> g_callbacksEndedElsewhere{0};

void* Wayland(const char* name) {
  static void* const lib = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  return lib ? dlsym(lib, name) : nullptr;
}

// A window that draws a new picture at every frame the compositor gives it,
// so a frame is always on its way.
class Moving : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromHsv(m_hue = (m_hue + 7) % 360, 200, 200));
    update();
  }

 private:
  int m_hue = 0;
};

}  // namespace

// Counts, by thread, the callbacks libwayland is asked to destroy; passes every
// call on. The test program exports it (tests/CMakeLists.txt), so Qt's calls
// come here.
extern "C" __attribute__((visibility("default"))) void wl_proxy_destroy(wl_proxy* proxy) {
  using Destroy = void (*)(wl_proxy*);
  using ClassOf = const char* (*)(wl_proxy*);
  static const auto real = reinterpret_cast<Destroy>(Wayland("wl_proxy_destroy"));
  static const auto classOf = reinterpret_cast<ClassOf>(Wayland("wl_proxy_get_class"));
  if (classOf != nullptr && std::strcmp(classOf(proxy), "wl_callback") == 0)
    ++(std::this_thread::get_id() == g_uiThread.load() ? g_callbacksEndedOnUiThread : g_callbacksEndedElsewhere);
  if (real != nullptr) real(proxy);
}

TEST(WaylandFrames, AWindowsFrameCallbacksEndOnTheUserInterfaceThreadThatHidesIt) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    GTEST_SKIP() << "runs on a Wayland compositor (scripts/with-weston)";
  g_uiThread = std::this_thread::get_id();
  g_callbacksEndedOnUiThread = 0;
  g_callbacksEndedElsewhere = 0;
  auto ended = [] { return g_callbacksEndedOnUiThread + g_callbacksEndedElsewhere; };

  Moving window;
  window.resize(160, 120);
  // Shown and hidden again and again while frames come, each time hidden with
  // a frame on its way.
  for (int round = 0; round < 25; ++round) {
    window.show();
    const int before = ended();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ended() >= before + 2; }, "two frames of the shown window"));
    window.hide();
  }
  EXPECT_EQ(g_callbacksEndedElsewhere.load(), 0) << g_callbacksEndedOnUiThread.load() << " ended on the UI thread";
  EXPECT_GE(g_callbacksEndedOnUiThread.load(), 50);
}

// The device plug notifications on the Qt event loop: the simulator's plug
// events, raised on another thread, reach the callback on the UI thread.
#include "platform/qt/devmonitorqt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "hidlane/hidlane_api.h"
#include "platform/qt/msgwindow.h"
#include "support/waituntil.h"

namespace {

// The test is skipped, not failed, when the simulator library has not been built.
TEST(QtDeviceMonitor, SimulatorEventsArriveOnTheUiThread) {
  const std::string lib = MORVAK_BINARY_DIR "/sim/libhidlane_sim.so";
  if (access(lib.c_str(), F_OK) != 0) GTEST_SKIP() << "simulator not built";
  SimApi& sim = Sim();
  ASSERT_TRUE(sim.Ok()) << sim.error;
  sim.SimReset();
  // The simulated pad has VID 258A and PID 0061, and the check at the end looks for these numbers
  // in the device name.
  ASSERT_EQ(sim.SimAddDevice("pad", "raw", 0x258A, 0x0061, nullptr), 1);

  // The Qt platform is installed before the monitor starts.
  InstallQtPlatform();
  std::vector<std::pair<UINT, std::string>> seen;
  bool onUiThread = true;
  {
    CQtDeviceMonitor monitor;
    ASSERT_TRUE(monitor.Start(
        [&](UINT event, const std::string& name) {
          onUiThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
          seen.emplace_back(event, name);
        },
        lib));
    // Joining the thread means the unplug was raised off the UI thread, so the callback can only
    // arrive through the event loop.
    std::thread([&] { sim.SimUnplug("pad"); }).join();
    ASSERT_WAIT_UNTIL(!seen.empty(), "the unplug has reached the user-interface thread");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_NE(seen[0].second.find("USB#VID_258A&PID_0061"), std::string::npos);
    EXPECT_TRUE(onUiThread);
  }
  // Resetting the simulator leaves no device behind for later tests.
  sim.SimReset();
}

}  // namespace

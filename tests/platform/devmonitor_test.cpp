// Device plug and unplug notifications: the names built from hidraw device
// paths, the udev monitor's start, and the simulator's plug events reaching
// the callback through the UI queue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "hidlane/hidlane_api.h"
#include "platform/devmonitor.h"
#include "support/queuedispatcher.h"
#include "support/globals.h"

namespace {

class DevMonitorTest : public testsupport::FreshGlobalsTest {};

TEST_F(DevMonitorTest, VendorAndProductComeFromTheHidFolderOfTheNode) {
  struct Case {
    const char* devpath;
    bool ok;
    WORD vid, pid;
  };
  const Case cases[] = {
      {"/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/0003:258A:0028.0004/hidraw/hidraw3", true, 0x258A, 0x0028},
      {"/devices/virtual/misc/uhid/0005:046D:B01A.000C/hidraw/hidraw9", true, 0x046D, 0xB01A},
      {"0003:abcd:1007.0001", true, 0xABCD, 0x1007},
      {"/devices/pci0000:00/usb1/1-2/hidraw/hidraw3", false, 0, 0},
      {"/devices/0003:258A:0028/hidraw/hidraw3", false, 0, 0},       // no instance
      {"/devices/0003:258G:0028.0004/hidraw/hidraw3", false, 0, 0},  // not hexadecimal
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    WORD vid = 1, pid = 1;
    EXPECT_EQ(devmon::ParseHidDevPath(c.devpath, &vid, &pid), c.ok) << c.devpath;
    if (c.ok) {
      EXPECT_EQ(vid, c.vid) << c.devpath;
      EXPECT_EQ(pid, c.pid) << c.devpath;
    }
  }
  EXPECT_EQ(devmon::MakeInterfaceName(0x258A, 0x28, "hidraw3"), "\\\\?\\USB#VID_258A&PID_0028#hidraw3");
}

TEST_F(DevMonitorTest, StartsAndStopsWithoutEvents) {
  CDeviceMonitor monitor;
  std::vector<std::string> seen;
  if (!monitor.Start([&](UINT, const std::string& name) { seen.push_back(name); }))
    GTEST_SKIP() << "no udev here";
  EXPECT_GE(monitor.Fd(), 0);
  monitor.OnReadable();  // nothing waiting: returns at once
  monitor.Stop();
  EXPECT_EQ(monitor.Fd(), -1);
  monitor.OnReadable();
}

TEST_F(DevMonitorTest, SimulatorPlugEventsReachTheCallbackOnTheUiQueue) {
  const std::string lib = MORVAK_BINARY_DIR "/sim/libhidlane_sim.so";
  if (access(lib.c_str(), F_OK) != 0) GTEST_SKIP() << "simulator not built";
  SimApi& sim = Sim();
  ASSERT_TRUE(sim.Ok()) << sim.error;
  sim.SimReset();
  ASSERT_EQ(sim.SimAddDevice("dev", "raw", 0x258A, 0x1007, nullptr), 1);

  CQueueDispatcher ui;
  msghub::SetDispatcher(&ui);
  std::vector<std::pair<UINT, std::string>> seen;
  {
    CDeviceMonitor monitor;
    monitor.Start([&](UINT event, const std::string& name) { seen.emplace_back(event, name); });
    ASSERT_TRUE(monitor.AttachSimulator(lib));
    sim.SimUnplug("dev");
    sim.SimPlug("dev");
    EXPECT_TRUE(seen.empty());  // handed to the UI thread, not called on the plugging one
    ui.Drain();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(seen[1].first, DBT_DEVICEARRIVAL);
    EXPECT_NE(seen[1].second.find("USB#VID_258A&PID_1007"), std::string::npos) << seen[1].second;

    // Events still queued when the monitor goes are dropped.
    sim.SimUnplug("dev");
  }
  ui.Drain();
  EXPECT_EQ(seen.size(), 2u);
  sim.SimPlug("dev");  // no callback any more
  ui.Drain();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(CDeviceMonitor().AttachSimulator(MORVAK_BINARY_DIR "/no-such-library.so"));
  sim.SimReset();
}

}  // namespace

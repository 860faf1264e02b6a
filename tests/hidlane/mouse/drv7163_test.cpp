// The mouse transport against the simulated mouse: loading the library,
// finding the mouse, its commands and data reports, the retry rule and the
// notification thread.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "core/text/texttable.h"
#include "base/messages.h"
#include "core/device/mouse/dev7163.h"
#include "mouse_fixture.h"

namespace mousetest {
namespace {

using Clock = std::chrono::steady_clock;

class Drv7163Test : public MouseSimTest {
 protected:
  void SetUp() override {
    MouseSimTest::SetUp();
    drv.Configure(MouseTransport());
  }
  void TearDown() override {
    drv.UnloadDll();
    drv.ClearHandle();
    MouseSimTest::TearDown();
  }
  CDrv7163 drv;
};

TEST_F(Drv7163Test, WithoutTheLibraryNothingIsFound) {
  TempDir empty;
  g_szModuleDir = empty.dir();
  ASSERT_TRUE(AddMouse());
  EXPECT_EQ(drv.LoadDll(nullptr), 1);  // the mouse transport always starts its thread
  EXPECT_FALSE(drv.IsLoaded());
  EXPECT_TRUE(Logged("load dll failed."));
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_EQ(drv.ProbeDev(), 0);
  EXPECT_EQ(drv.GetHandle(), nullptr);
  EXPECT_EQ(sim.SimOpenHandleCount(nullptr), 0);
}

TEST_F(Drv7163Test, FindsTheMouseAndReadsModeSensorAndLevels) {
  ASSERT_TRUE(AddMouse("mode=2"));
  ASSERT_EQ(drv.LoadDll(nullptr), 1);
  EXPECT_EQ(drv.ProbeDev(), 1);
  EXPECT_EQ(sim.SimOpenHandleCount("mouse"), 0);  // probing opens nothing

  ASSERT_EQ(drv.FindDev(), 1);
  EXPECT_NE(drv.GetHandle(), nullptr);
  EXPECT_EQ(sim.SimOpenHandleCount("mouse"), 3);
  EXPECT_EQ(drv.m_nDevMode, 2);
  EXPECT_EQ(g_nCurMode, 2);
  // The simulated mouse starts on the first of six enabled levels in every mode.
  EXPECT_EQ(g_nCurDpiLevel[0], 0);
  EXPECT_EQ(g_nCurDpiLevel[1], 0);
  EXPECT_EQ(g_nCurDpiLevel[2], 0);
  EXPECT_TRUE(Logged("CDrv7163  FindDev: looking for VID_258a&PID_0028"));
  EXPECT_TRUE(boxes.Texts().empty());

  drv.ClearHandle();
  EXPECT_EQ(drv.GetHandle(), nullptr);
  EXPECT_EQ(sim.SimOpenHandleCount("mouse"), 0);
  EXPECT_TRUE(Logged("CDrv7163::ClearHandle"));
}

// A mouse whose node this user may not open: the reason reaches the log with
// the node's path, and the node is handed to the window once.
TEST_F(Drv7163Test, AnOpenThisUserMayNotMakeIsLoggedWithTheNode) {
  ASSERT_TRUE(AddMouse("openerror=13; node=/dev/hidraw5"));
  ASSERT_EQ(drv.LoadDll(nullptr), 1);
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_EQ(drv.GetHandle(), nullptr);
  EXPECT_TRUE(Logged("OpenHidDevice: /dev/hidraw5 cannot be opened: Permission denied (errno 13)"));
  EXPECT_EQ(TakeDeniedDeviceNodes(), std::vector<std::string>{"/dev/hidraw5"});
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_TRUE(TakeDeniedDeviceNodes().empty()) << "each node is handed on once";

  // Another reason is logged but is no matter of access.
  sim.SimDenyOpen("mouse", EBUSY);
  ClearLog();
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_TRUE(Logged("OpenHidDevice: /dev/hidraw5 cannot be opened: Device or resource busy (errno 16)"));
  sim.SimDenyOpen("mouse", 0);
  EXPECT_EQ(drv.FindDev(), 1);
  EXPECT_TRUE(TakeDeniedDeviceNodes().empty());
}

TEST_F(Drv7163Test, CurrentLevelComesFromTheDevicesPositionAndMask) {
  ConfigureSensor(0, 0x3050, 4, 1);
  set_cur_sensor(0x3050);
  ASSERT_TRUE(AddMouse());
  drv.LoadDll(nullptr);
  ASSERT_EQ(drv.FindDev(), 1);
  // Position 2 among levels not switched off by mask 0x05: levels 1 and 3
  // are the enabled ones, so the second is level 3.
  BYTE general[140] = {0x64, 0, 0x03, 0x22, 0x05};
  ASSERT_EQ(drv.SetProfile(1, general, sizeof general), 1);
  g_nCurDpiLevel[1] = 7;
  ASSERT_EQ(drv.FindDev(), 1);
  EXPECT_EQ(g_nCurDpiLevel[0], 3);
  EXPECT_EQ(g_nCurDpiLevel[1], 7);  // a one-mode sensor reads only the first mode
}

TEST_F(Drv7163Test, ProductIdsAreTriedInOrder) {
  struct Case {
    WORD configured;
    WORD devicePid;
    std::vector<std::string> looked;
    int found;
  };
  const Case cases[] = {
      {0x1234, 0x1234, {"PID_1234"}, 1},
      {0x1234, 0x1007, {"PID_1234", "PID_1007"}, 1},
      {0x1234, 0x0028, {"PID_1234", "PID_1007", "PID_0028"}, 1},
      {0x1007, 0x0028, {"PID_1007", "PID_0028"}, 1},
      {0x0028, 0x5555, {"PID_1007", "PID_0028"}, 0},
  };
  for (const Case& c : cases) {
    sim.SimReset();
    ASSERT_TRUE(AddMouse("", c.devicePid));
    TRANSPORT_CONFIG told = MouseTransport();
    told.pid = c.configured;
    drv.Configure(told);
    ClearLog();
    drv.LoadDll(nullptr);
    EXPECT_EQ(drv.FindDev(), c.found) << std::hex << c.configured << " " << c.devicePid;
    std::vector<std::string> looked;
    for (const std::string& l : LogLines())
      if (l.rfind("CDrv7163  FindDev: looking for VID_258a&", 0) == 0) looked.push_back(l.substr(l.size() - 8));
    EXPECT_EQ(looked, c.looked) << std::hex << c.configured;
    drv.ClearHandle();
  }
}

TEST_F(Drv7163Test, SensorChecks) {
  // sensor number 3 is 0x9800, not the configured 0x3050
  ASSERT_TRUE(AddMouse("sensor=3"));
  drv.LoadDll(nullptr);
  EXPECT_EQ(drv.FindDev(), -1);
  ASSERT_EQ(boxes.Entries().size(), 1u);
  EXPECT_EQ(boxes.Entries()[0].text, "Sensor unmatch: dev=0x9800, cfg=0x3050");
  EXPECT_EQ(boxes.Entries()[0].caption, "Warning");
  EXPECT_TRUE(Logged("Sensor unmatch: dev=0x9800, cfg=0x3050"));
  EXPECT_EQ(drv.GetHandle(), nullptr);
  EXPECT_EQ(sim.SimOpenHandleCount("mouse"), 0);

  // With AutoSw a sensor without a section is refused, one with a section taken.
  boxes.Clear();
  TRANSPORT_CONFIG told = MouseTransport();
  told.autoSwitch = true;
  drv.Configure(told);
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Sensor 9800 is not supported"});
  EXPECT_EQ(boxes.Entries()[0].caption, "Info");
  EXPECT_EQ(drv.GetHandle(), nullptr);

  boxes.Clear();
  ConfigureSensor(1, 0x9800, 5, 2);
  EXPECT_EQ(drv.FindDev(), 1);
  EXPECT_EQ(get_cur_sensor(), 0x9800u);
  EXPECT_EQ(pSensorCfg.get(), &gVar.Ms.SensorCfg[1]);
  EXPECT_TRUE(boxes.Texts().empty());

  // A sensor number the program does not know: a warning, and still found.
  sim.SimDeviceCommand("mouse", "sensor 10");
  EXPECT_EQ(drv.FindDev(), 1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"     Senr error    "});
  EXPECT_NE(drv.GetHandle(), nullptr);
}

// The same checks tell in the language of the text file.
TEST_F(Drv7163Test, SensorMessagesComeInTheUsersLanguage) {
  ASSERT_TRUE(OpenTextXml(MORVAK_SOURCE_DIR "/data/Text/German/text.xml"));
  ASSERT_TRUE(AddMouse("sensor=3"));
  drv.LoadDll(nullptr);
  EXPECT_EQ(drv.FindDev(), -1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Sensor passt nicht: Gerät=0x9800, Konfiguration=0x3050"});
  boxes.Clear();
  TRANSPORT_CONFIG told = MouseTransport();
  told.autoSwitch = true;
  drv.Configure(told);
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Sensor 9800 wird nicht unterstützt"});
  boxes.Clear();
  ConfigureSensor(1, 0x9800, 5, 2);
  sim.SimDeviceCommand("mouse", "sensor 10");
  EXPECT_EQ(drv.FindDev(), 1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Sensorfehler: die Maus meldet keinen Sensor."});
}

TEST_F(Drv7163Test, UnreadableGeneralDataMeansNotFound) {
  ASSERT_TRUE(AddMouse());
  drv.LoadDll(nullptr);
  sim.SimRefuse("mouse", kData, 3);
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_TRUE(Logged("FindDev: Get general data error"));
  EXPECT_EQ(sim.SimOpenHandleCount("mouse"), 0);
}

TEST_F(Drv7163Test, CommandsAndDataBlocksHaveTheirBytes) {
  ASSERT_TRUE(AddMouse());
  drv.LoadDll(nullptr);
  ASSERT_EQ(drv.FindDev(), 1);
  const BYTE data[3] = {0xA1, 0xA2, 0xA3};
  struct Case {
    const char* name;
    std::function<int()> call;
    Bytes head;  // the report's first bytes; the rest up to 520 must be zero
  };
  const Case cases[] = {
      {"SetMode", [&] { return drv.SetMode(2); }, {5, 0x02, 0x03, 0, 0, 0}},
      {"SetProfile", [&] { return drv.SetProfile(2, data, 3); }, {4, 0x21, 0x00, 0x7B, 0, 0, 0, 0, 0xA1, 0xA2, 0xA3}},
      {"SetMatrix", [&] { return drv.SetMatrix(3, data, 3); }, {4, 0x32, 0x00, 0x50, 0, 0, 0, 0, 0xA1, 0xA2, 0xA3}},
      {"SetMacro", [&] { return drv.SetMacro(7, data, 3); }, {4, 0x30, 0x02, 0x00, 0, 0, 0, 0, 7, 0xA1, 0xA2, 0xA3}},
  };
  for (const Case& c : cases) {
    sim.SimClearTranscript();
    ASSERT_EQ(c.call(), 1) << c.name;
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    const Bytes& r = sent[0];
    ASSERT_EQ(r.size(), c.head[0] == 5 ? 6u : 520u) << c.name;
    EXPECT_EQ(Bytes(r.begin(), r.begin() + long(c.head.size())), c.head) << c.name;
    for (size_t i = c.head.size(); i < r.size(); ++i) ASSERT_EQ(r[i], 0) << c.name << " byte " << i;
  }

  // Gun data: payload byte 43 (data byte 36) is the value's low byte.
  BYTE gun[63];
  for (int i = 0; i < 63; ++i) gun[i] = BYTE(i + 1);
  sim.SimClearTranscript();
  ASSERT_EQ(drv.SetGunData(gun, sizeof gun, 0x1234), 1);
  const Bytes r = Sent().at(0);
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 8), (Bytes{4, 0x32, 0x00, 0x25, 0, 0, 0, 0}));
  EXPECT_EQ(r[8 + 35], 36);
  EXPECT_EQ(r[8 + 36], 0x34);
  EXPECT_EQ(r[8 + 37], 38);
  EXPECT_EQ(Query("gunvalue"), "52");

  // Refused without a report: macro buffer 0, oversized blocks, modes out of range.
  sim.SimClearTranscript();
  BYTE big[600] = {};
  EXPECT_EQ(drv.SetMacro(0, data, 3), 0);
  EXPECT_EQ(drv.SetMacro(1, big, 511), 0);
  EXPECT_EQ(drv.SetProfile(1, big, 512), 0);
  EXPECT_EQ(drv.SetProfile(4, data, 3), 0);
  EXPECT_EQ(drv.SetMatrix(1, big, 81), 0);
  EXPECT_EQ(drv.SetMatrix(0, data, 3), 0);
  EXPECT_EQ(drv.SetMode(3), 0);
  EXPECT_EQ(sim.SimTranscriptCount(), 0);

  // Mode and general data read back through the command and data reports.
  EXPECT_EQ(drv.GetMode(), 3);
  BYTE general[519];
  ASSERT_EQ(drv.GetProfile(2, general, sizeof general), 1);
  EXPECT_EQ(general[0], 0xA1);
  EXPECT_EQ(general[1], 0x82);  // the sensor number (low six bits) stays the device's
  EXPECT_EQ(general[2], 0xA3);
  EXPECT_EQ(general[500], 0);
  EXPECT_EQ(drv.GetProfile(0, general, sizeof general), 0);
}

TEST_F(Drv7163Test, RefusedReportsAreTriedThreeTimes200msApart) {
  ASSERT_TRUE(AddMouse());
  drv.LoadDll(nullptr);
  ASSERT_EQ(drv.FindDev(), 1);

  sim.SimClearTranscript();
  sim.SimRefuse("mouse", kCmd, 3);
  auto t0 = Clock::now();
  EXPECT_EQ(drv.SetMode(1), 0);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(ms, 590);
  EXPECT_LT(ms, 900);
  EXPECT_EQ(Sent(false).size(), 3u);
  EXPECT_TRUE(Logged("SendCmd err="));

  // Refused twice, taken the third time.
  sim.SimClearTranscript();
  sim.SimRefuse("mouse", kData, 2);
  const BYTE data[1] = {1};
  t0 = Clock::now();
  EXPECT_EQ(drv.SetMatrix(1, data, 1), 1);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 390);
  EXPECT_EQ(Sent(false).size(), 3u);
  EXPECT_EQ(Sent(true).size(), 1u);
}

TEST_F(Drv7163Test, PayloadLimitIs2048Bytes) {
  // A plain device whose feature reports can hold 2,049 bytes.
  ASSERT_EQ(sim.SimAddDevice("big", "raw", 0x1111, 0x2222, "collections = 0xFF00,1,0,2049"), 1);
  struct CPlainDrv : CHidDrv {
    HidHandle Open() { return OpenCollection(0xFF00, 1, u"VID_1111&PID_2222", nullptr, 0, 0); }
    void Close(HidHandle h) { CloseCollection(h); }
  } probe;
  ASSERT_EQ(probe.LoadDll(nullptr), 1);
  HidHandle h = probe.Open();
  ASSERT_NE(h, nullptr);
  std::vector<BYTE> payload(2049, 0x5A);
  sim.SimClearTranscript();
  EXPECT_EQ(probe.SendReport(h, 9, payload.data(), 2048), 1);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), 2049u);
  EXPECT_EQ(sent[0][0], 9);
  EXPECT_EQ(sent[0][2048], 0x5A);

  sim.SimClearTranscript();
  EXPECT_EQ(probe.SendReport(h, 9, payload.data(), 2049), 0);
  EXPECT_EQ(probe.SendReport(h, 9, nullptr, 4), 0);
  BYTE back[2049];
  EXPECT_EQ(probe.GetReport(h, 9, back, 2049), 0);
  EXPECT_EQ(sim.SimTranscriptCount(), 0);

  EXPECT_EQ(probe.GetReport(h, 9, back, 2048), 1);
  EXPECT_EQ(back[0], 0x5A);
  EXPECT_EQ(back[2047], 0x5A);
  probe.Close(h);
}

TEST_F(Drv7163Test, NotificationReportsReachTheOwnerWindow) {
  CRecordingWindow owner;
  ASSERT_TRUE(AddMouse());
  drv.LoadDll(owner.Hwnd());
  ASSERT_EQ(drv.FindDev(), 1);

  const BYTE report[8] = {0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  ASSERT_EQ(sim.SimRaiseInputReport("mouse", kNotify, report, 8), 1);
  ASSERT_TRUE(PumpUntil([&] { return !owner.Params(WM_DEVICE_BEHAVIOR).empty(); }));
  EXPECT_EQ(owner.Params(WM_DEVICE_BEHAVIOR), std::vector<WPARAM>{0x05040201});
  EXPECT_EQ(owner.Messages()[0].lParam, 0);

  // The mouse's own DPI button: mode 1, second enabled level, rate code 3.
  ASSERT_EQ(sim.SimDeviceCommand("mouse", "press dpi"), 1);
  ASSERT_TRUE(PumpUntil([&] { return owner.Params(WM_DEVICE_BEHAVIOR).size() == 2; }));
  EXPECT_EQ(owner.Params(WM_DEVICE_BEHAVIOR)[1], 0x03000201u);

  // Short, foreign and garbage reports are dropped; a good one still passes.
  const BYTE shortReport[5] = {0x07, 0x01, 0x02, 0x03, 0x04};
  const BYTE foreign[8] = {0x03, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  sim.SimRaiseInputReport("mouse", kNotify, shortReport, 5);
  sim.SimRaiseInputReport("mouse", kNotify, foreign, 8);
  const BYTE last[8] = {0x07, 0x03, 0x01, 0, 0, 0x04, 0, 0};
  sim.SimRaiseInputReport("mouse", kNotify, last, 8);
  // The thread reads the reports in turn: one dropped wrongly would have been
  // posted before the last one.
  ASSERT_TRUE(PumpUntil([&] { return owner.Params(WM_DEVICE_BEHAVIOR).size() >= 3; }));
  ui.Drain();
  EXPECT_EQ(owner.Params(WM_DEVICE_BEHAVIOR), (std::vector<WPARAM>{0x05040201, 0x03000201, 0x04000103}));

  // Unplugged, the thread waits without posting; stopping joins it at once.
  // It keeps waiting over a span of time after the unplug: time itself is
  // under test. The bound on the stop leaves room for a busy machine and
  // still catches a thread that is not told to stop.
  sim.SimUnplug("mouse");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  drv.ClearHandle();
  const auto t0 = Clock::now();
  EXPECT_EQ(drv.UnloadDll(), 1);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 3000);
  EXPECT_TRUE(Logged("Thread exit!"));
  ui.Drain();
  EXPECT_EQ(owner.Params(WM_DEVICE_BEHAVIOR).size(), 3u);
}

TEST_F(Drv7163Test, NoPostsToAWindowThatIsGone) {
  auto owner = std::make_unique<CRecordingWindow>();
  ASSERT_TRUE(AddMouse());
  drv.LoadDll(owner->Hwnd());
  ASSERT_EQ(drv.FindDev(), 1);
  owner.reset();
  const BYTE report[8] = {0x07, 0x01, 0x02, 0, 0, 0x03, 0, 0};
  sim.SimRaiseInputReport("mouse", kNotify, report, 8);
  ASSERT_TRUE(PumpUntil([&] { return Logged("Buffer= 1 2 0 3"); }));
  EXPECT_EQ(ui.Pending(), 0u);
}

}  // namespace
}  // namespace mousetest

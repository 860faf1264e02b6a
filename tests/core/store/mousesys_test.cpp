/*
 * Tests the mouse system-settings module against a recording desktop backend that logs each get
 * and set call and can be told to fail reads or writes or to lack fields. The fixture resets
 * global state and installs its recorder before each test, and the one test that swaps in other
 * recorders puts it back. The cases check the default record's bytes and that apply reads each
 * field and writes only what differs, in a fixed order. They also check that values are clamped
 * first, that the result names only fields the desktop holds afterwards, that refused writes are
 * logged and posted to a listener, and that the desktop can be read back into a record.
 */
#include "core/store/mousesys.h"

#include <gtest/gtest.h>

#include "base/messages.h"
#include "core/app/log.h"
#include "platform/msghub.h"
#include "support/logcapture.h"

#include <string>
#include <vector>

#include "support/globals.h"
#include "support/queuedispatcher.h"
#include "support/recordingmouse.h"

namespace {

class MouseSysTest : public ::testing::Test {
 protected:
  // TearDown resets again so no test leaves a backend or listener behind.
  void SetUp() override {
    testsupport::ResetGlobalState();
    SetMouseSettingsBackend(&desk);
  }
  void TearDown() override { testsupport::ResetGlobalState(); }
  CRecordingMouseSettings desk;
};

// Starts from a zeroed record and lets SetDefaultMouseSettings fill it.
MOUSE_SYS_SETTINGS Defaults() {
  MOUSE_SYS_SETTINGS r{};
  SetDefaultMouseSettings(&r);
  return r;
}

}  // namespace

TEST(MouseSys, DefaultsAndRecordBytes) {
  MOUSE_SYS_SETTINGS r = Defaults();
  const unsigned char expect[20] = {3, 0, 0, 0, 0x26, 0x02, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  // Compares the record's raw layout byte by byte, so reordering or resizing its fields fails
  // here.
  EXPECT_EQ(0, memcmp(&r, expect, sizeof expect));
  SetDefaultMouseSettings(nullptr);  // nothing happens
}

TEST_F(MouseSysTest, AppliesInOrderOnlyWhatDiffers) {
  // The desktop holds 500 ms, 3 lines, acceleration on, speed 10, no trails.
  MOUSE_SYS_SETTINGS r = Defaults();  // 550 ms differs, the rest is equal
  // MSF_ALL although only one write happened: the result names every field that holds on the
  // desktop afterwards. Each field is read before it is possibly written.
  EXPECT_EQ(ApplyMouseSettings(&r), MSF_ALL);
  EXPECT_EQ(desk.Calls(), (std::vector<std::string>{"get dbclick", "set dbclick 550", "get wheel", "get accel",
                                                     "get speed", "get trails"}));

  // The same record again: nothing is written.
  desk.ClearCalls();
  EXPECT_EQ(ApplyMouseSettings(&r), MSF_ALL);
  EXPECT_TRUE(desk.SetCalls().empty());

  // Everything differs: the writes come in the fixed order.
  desk.ClearCalls();
  // The aggregate order is wheel lines, double-click time, speed, precision, trails, as the
  // expected writes below show.
  r = MOUSE_SYS_SETTINGS{-1, 800, 4, 0, 7};
  EXPECT_EQ(ApplyMouseSettings(&r), MSF_ALL);
  EXPECT_EQ(desk.SetCalls(), (std::vector<std::string>{"set dbclick 800", "set wheel -1", "set accel 0,0,0",
                                                        "set speed 4", "set trails 7"}));
  EXPECT_EQ(desk.m_wheel, -1);  // page-wise scrolling
}

TEST_F(MouseSysTest, PrecisionOffWithZeroThresholdsLeavesAccelerationAlone) {
  desk.m_accel = MS_ACCEL_OFF;
  MOUSE_SYS_SETTINGS r = Defaults();
  r.nEnhancePrecision = 0;
  r.nDbClickTime = 500;
  r.nSpeed = 12;
  EXPECT_EQ(ApplyMouseSettings(&r), MSF_ALL);
  // The desktop's acceleration is already off, so precision 0 writes nothing for it; 500 ms
  // matches the desktop, so only speed 12 against 10 is written.
  EXPECT_EQ(desk.SetCalls(), (std::vector<std::string>{"set speed 12"}));
}

TEST_F(MouseSysTest, FailedReadCountsAsDifference) {
  // Wheel and speed reads fail, so those fields are written although the default values equal the
  // desktop's.
  desk.m_failGet = MSF_WHEEL | MSF_SPEED;
  MOUSE_SYS_SETTINGS r = Defaults();
  r.nDbClickTime = 500;
  ApplyMouseSettings(&r);
  EXPECT_EQ(desk.SetCalls(), (std::vector<std::string>{"set wheel 3", "set speed 10"}));
}

TEST_F(MouseSysTest, ValuesAreClampedBeforeTheyReachTheDesktop) {
  // In the first case wheel -7 becomes -1, double-click 0 becomes 100 and speed 0 becomes 1, while
  // trails and precision cause no write; the second case hits the upper bounds 5000, 100, 20 and
  // 16.
  const struct {
    MOUSE_SYS_SETTINGS in;
    std::vector<std::string> sets;
  } cases[] = {
      {{-7, 0, 0, 5, -3}, {"set dbclick 100", "set wheel -1", "set speed 1"}},
      {{1000, 999999, 99, 1, 500}, {"set dbclick 5000", "set wheel 100", "set speed 20", "set trails 16"}},
      {{0, 550, 20, 0, 0}, {"set dbclick 550", "set wheel 0", "set accel 0,0,0", "set speed 20"}},
  };
  for (const auto& c : cases) {
    // A new recorder per case keeps earlier writes from changing which fields differ.
    CRecordingMouseSettings fresh;
    SetMouseSettingsBackend(&fresh);
    ApplyMouseSettings(&c.in);
    EXPECT_EQ(fresh.SetCalls(), c.sets);
  }
  // Each fresh recorder is destroyed at the end of its iteration, so the backend must point back
  // at desk before any further call.
  SetMouseSettingsBackend(&desk);
  MOUSE_SYS_SETTINGS r = ClampMouseSettings({-1, 550, 10, 1, 0});
  EXPECT_EQ(r.nWheelLines, -1);
  // The single setters clamp as well.
  desk.ClearCalls();
  EXPECT_TRUE(SetDbClickTime(-5));
  EXPECT_TRUE(SetMouseScrollLine(-9));
  EXPECT_TRUE(SetMouseTrails(1000));
  MOUSE_SYS_SETTINGS fast{3, 500, 400, 1, 0};
  // Speed 400 is clamped to 20; the result names only the speed and precision fields this setter
  // handles.
  EXPECT_EQ(SetMouseSensitivity(&fast), MSF_SPEED | MSF_PRECISION);
  EXPECT_EQ(desk.SetCalls(), (std::vector<std::string>{"set dbclick 100", "set wheel -1", "set trails 16",
                                                        "set speed 20"}));
}

// Only what the desktop really holds counts as applied.
TEST_F(MouseSysTest, ResultNamesTheFieldsThatHold) {
  desk.m_failSet = MSF_SPEED | MSF_TRAILS;
  MOUSE_SYS_SETTINGS r{5, 600, 3, 1, 2};
  // Speed and trails writes fail, so they drop out of the result.
  EXPECT_EQ(ApplyMouseSettings(&r), MSF_DBCLICK | MSF_WHEEL | MSF_PRECISION);

  desk.m_failSet = 0;
  desk.m_supported = MSF_DBCLICK | MSF_SPEED | MSF_PRECISION;  // as on GNOME
  desk.ClearCalls();
  // Unsupported fields are neither read nor written and are absent from the result.
  EXPECT_EQ(ApplyMouseSettings(&r), MSF_DBCLICK | MSF_SPEED | MSF_PRECISION);
  for (const auto& c : desk.Calls()) {
    EXPECT_EQ(c.find("wheel"), std::string::npos) << c;
    EXPECT_EQ(c.find("trails"), std::string::npos) << c;
  }
  EXPECT_EQ(ApplyMouseSettings(nullptr), 0u);
}

// A refused write is logged, kept as not applied and told to the listener.
TEST_F(MouseSysTest, RefusedWritesAreLoggedAndReportedAsNotApplied) {
  g_pfnLog = testlog::CaptureLog;
  // The queue holds posted messages until Drain, so the listener sees nothing before then.
  CQueueDispatcher queue;
  msghub::SetDispatcher(&queue);
  struct Listener : IMsgReceiver {
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
      if (msg == WM_MS_SETTINGS_APPLIED) told.push_back(unsigned(wParam));
      return 0;
    }
    std::vector<unsigned> told;
  } listener;
  // Unregistered at the end because the listener lives on this test's stack.
  HWND wnd = msghub::Register(&listener, u"", false);
  SetMouseSettingsListener(wnd);

  desk.m_failSet = MSF_SPEED | MSF_DBCLICK;
  MOUSE_SYS_SETTINGS r{5, 600, 3, 1, 2};
  EXPECT_EQ(ApplyMouseSettings(&r), MSF_WHEEL | MSF_PRECISION | MSF_TRAILS);
  // Holds the failures of the latest apply; the next successful apply clears it.
  EXPECT_EQ(MouseSettingsNotApplied(), MSF_SPEED | MSF_DBCLICK);
  EXPECT_TRUE(testlog::Logged("SetMouseSensitivity: SPI_SETMOUSESPEED Error="));
  EXPECT_TRUE(testlog::Logged("SetDbClickTime: Error="));
  desk.m_failSet = 0;
  EXPECT_EQ(ApplyMouseSettings(&r), MSF_ALL);
  EXPECT_EQ(MouseSettingsNotApplied(), 0u);
  queue.Drain();
  // One message per apply, carrying its not-applied mask: the failures first, then 0.
  EXPECT_EQ(listener.told, (std::vector<unsigned>{MSF_SPEED | MSF_DBCLICK, 0}));

  msghub::Unregister(wnd);
}

TEST_F(MouseSysTest, ReadsTheDesktopIntoARecord) {
  desk.m_dbClick = 700;
  desk.m_wheel = 6;
  desk.m_accel = MS_ACCEL_OFF;
  desk.m_speed = 15;
  desk.m_trails = 2;
  desk.m_failGet = MSF_TRAILS;
  MOUSE_SYS_SETTINGS r{};
  // A failed read leaves its bit out of the result and its field untouched.
  EXPECT_EQ(ReadMouseSettings(&r), MSF_ALL & ~MSF_TRAILS);
  EXPECT_EQ(r.nDbClickTime, 700);
  EXPECT_EQ(r.nWheelLines, 6);
  // Acceleration off on the desktop reads back as precision 0.
  EXPECT_EQ(r.nEnhancePrecision, 0);
  EXPECT_EQ(r.nSpeed, 15);
  EXPECT_EQ(r.nTrails, 0);  // unread: the default
}

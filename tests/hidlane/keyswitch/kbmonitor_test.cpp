// The key-switch keyboard's monitor against a simulated mouse and key-switch
// keyboard: a switch key selects the key set of the mouse's second mode,
// queues the mouse apply and tells the main window; unplugging, replugging
// and stopping.
#include <gtest/gtest.h>

#include <chrono>

#include "base/messages.h"
#include "core/device/kb475/dev475.h"
#include "core/device/kbmonitor.h"
#include "core/device/worker.h"
#include "hidlane/mouse/apply_fixture.h"

namespace kbdevtest {
namespace {

using Clock = std::chrono::steady_clock;
using mousetest::Bytes;
using mousetest::CRecordingWindow;
using mousetest::Logged;
using mousetest::LogLines;

constexpr int kConsumer = 2;  // the key-switch keyboard's consumer collection (475 controller)

class KbMonitorTest : public mousetest::MouseApplyTest {
 protected:
  void SetUp() override {
    MouseApplyTest::SetUp();
    cur = g_ProList.AddProfile(profile.get());
    ASSERT_NE(cur, nullptr);
    g_ProList.SetCur(cur);
    StartMsApplyThread(PROGRESS_WINDOW_TITLE, WM_PROGRESS_SETPOS, &dev);

    gVar.Kb.VID = 0x258A;
    gVar.Kb.PID = 0x0016;
    gVar.Ms.KeySwVk[0] = 0x70, gVar.Ms.KeySwVk[1] = 0x71, gVar.Ms.KeySwVk[2] = 0x72;  // F1 to F3
    gVar.Ms.KeySwVkMatrix[0] = 20, gVar.Ms.KeySwVkMatrix[1] = 21, gVar.Ms.KeySwVkMatrix[2] = 22;
    ASSERT_EQ(sim.SimAddDevice("ks", "keyswitch", 0x258A, 0x0016, "ic=1141;keys=20:3A,21:3B,22:3C,5:08"), 1);
    ksDev.m_pDrv = &ksDrv;
    ksDrv.Configure({0x258A, 0x0016});
    ASSERT_EQ(ksDrv.LoadDll(nullptr), 1);
    ASSERT_EQ(ksDrv.FindDev(), 1);
    SetKbMonitorMouse(&dev);
    SetKbMonitorKeySwitch(&ksDev);
  }

  void TearDown() override {
    StopKbMonitor();
    KbMonitorForget(&ksDev);
    KbMonitorForget(&dev);
    StopMsApplyThread();
    ksDrv.ClearHandle();
    MouseApplyTest::TearDown();
  }

  std::string Word(int index) {
    char buffer[32] = {};
    sim.SimDeviceQuery("ks", ("word " + std::to_string(index)).c_str(), buffer, sizeof buffer);
    return buffer;
  }

  std::vector<WPARAM> Hotkeys() { return main.Params(WM_KB_HOTKEY); }

  // Presses a key and waits until the monitor has read what it sent and
  // handed it to the user-interface queue, then runs the queue. The monitor
  // reads one report after the other and hands each over before it reads the
  // next, so once it has read a report raised after the key's (one that is no
  // switch report), the key's report has been handed over.
  void Press(int index, const std::string& read) {
    mousetest::ClearLog();
    ASSERT_EQ(sim.SimDeviceCommand("ks", ("press " + std::to_string(index)).c_str()), 1);
    ASSERT_TRUE(PumpUntil([&] { return Logged(read); })) << read;
    const BYTE after[3] = {2, 0x7E, 0x7E};
    ASSERT_EQ(sim.SimRaiseInputReport("ks", kConsumer, after, 3), 1);
    ASSERT_TRUE(PumpUntil([] { return Logged("Buffer= 7e 7e"); }));
    ui.Drain();
  }

  ::testing::AssertionResult WaitMouseIdle() {
    return PumpUntil([] { return g_MsWorker.IsIdle(); }, 10000);
  }

  CDrv475 ksDrv;
  CDev475 ksDev;
  PROFILE* cur = nullptr;
  CRecordingWindow main{u"Morvak Gaming Center"};
};

TEST_F(KbMonitorTest, SwitchKeySelectsTheKeySetOfTheSecondMode) {
  ASSERT_EQ(OpenKbMonitor(), 1);
  // Opening switches the keys on.
  EXPECT_EQ(Word(20), "04003070");
  EXPECT_EQ(Word(22), "04003072");
  StartKbMonitor(main.Hwnd());
  ASSERT_TRUE(PumpUntil([] { return Logged("KbMonitor Thread Start..."); }));
  ASSERT_TRUE(WaitMouseIdle());
  sim.SimClearTranscript();

  Press(21, "Buffer= 71 30, NumberOfBytesRead=3");
  ASSERT_TRUE(PumpUntil([&] { return !Hotkeys().empty(); }));
  EXPECT_EQ(Hotkeys(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(cur->Ms.Mode[1].nKeySet, 1u);
  // The mouse apply was queued and wrote to the mouse.
  ASSERT_TRUE(PumpUntil([] { return Logged("Apply Over"); }, 10000));
  ASSERT_TRUE(WaitMouseIdle());
  EXPECT_FALSE(Sent().empty());
  EXPECT_TRUE(Logged("nFlag=0x3"));

  // An ordinary key sends nothing to the monitor.
  EXPECT_EQ(sim.SimDeviceCommand("ks", "press 5"), 2);
  // A report without the switch marker is ignored.
  const BYTE other[3] = {2, 0x71, 0x31};
  ASSERT_EQ(sim.SimRaiseInputReport("ks", kConsumer, other, 3), 1);
  ASSERT_TRUE(PumpUntil([] { return Logged("Buffer= 71 31"); }));
  ui.Drain();
  EXPECT_EQ(Hotkeys(), (std::vector<WPARAM>{1}));
  // Mode 1 already on key set 1: nothing changes, nothing is posted.
  {
    CProfileLock lock;
    cur->Ms.nMode = 1;
  }
  Press(21, "Buffer= 71 30");
  ui.Drain();
  EXPECT_EQ(Hotkeys(), (std::vector<WPARAM>{1}));

  Press(20, "Buffer= 70 30");
  ASSERT_TRUE(PumpUntil([&] { return Hotkeys().size() == 2; }));
  EXPECT_EQ(Hotkeys(), (std::vector<WPARAM>{1, 0}));
  EXPECT_EQ(cur->Ms.Mode[1].nKeySet, 0u);
  EXPECT_EQ(cur->Ms.Mode[0].nKeySet, profile->Ms.Mode[0].nKeySet) << "only mode 1 changes";
}

TEST_F(KbMonitorTest, UnplugReplugAndStop) {
  ASSERT_EQ(OpenKbMonitor(), 1);
  StartKbMonitor(main.Hwnd());
  EXPECT_TRUE(IsKbMonitorRunning());
  ASSERT_EQ(sim.SimUnplug("ks"), 1);
  ksDrv.ClearHandle();
  // Reads fail while the keyboard is away; the thread waits between tries.
  // That it keeps running over a span of failed tries is what is shown here:
  // time itself is under test, and a slow machine only sees fewer tries.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_TRUE(IsKbMonitorRunning());

  // The keyboard comes back: the main window finds it and reopens the monitor.
  ASSERT_EQ(sim.SimPlug("ks"), 1);
  ASSERT_EQ(ksDrv.FindDev(), 1);
  ASSERT_EQ(OpenKbMonitor(), 1);
  EXPECT_EQ(Word(21), "04003071");
  Press(22, "Buffer= 72 30");
  ASSERT_TRUE(PumpUntil([&] { return !Hotkeys().empty(); }));
  EXPECT_EQ(Hotkeys(), (std::vector<WPARAM>{2}));

  // Reopening while the thread reads closes the old handle after that read.
  const int handles = sim.SimOpenHandleCount("ks");
  ASSERT_EQ(OpenKbMonitor(), 1);
  EXPECT_EQ(sim.SimOpenHandleCount("ks"), handles);

  // The stop ends a read at once, not after the read's time-out: the bound
  // leaves room for a busy machine and still catches a read without one.
  const auto start = Clock::now();
  StopKbMonitor();
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 3000);
  EXPECT_FALSE(IsKbMonitorRunning());
  EXPECT_TRUE(Logged("Thread exit!"));
  EXPECT_EQ(sim.SimOpenHandleCount("ks"), 2);  // the transport's own two
  StopKbMonitor();                              // a second stop is harmless
}

TEST_F(KbMonitorTest, WithoutTheKeyboardTheThreadWaits) {
  sim.SimReset();
  ASSERT_TRUE(AddMouse());
  ASSERT_EQ(drv.FindDev(), 1);
  EXPECT_EQ(OpenKbMonitor(), 0);
  StartKbMonitor(main.Hwnd());
  // The thread keeps waiting for the keyboard over a span of tries: time
  // itself is under test, and a slow machine only sees fewer tries.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_TRUE(IsKbMonitorRunning());
  // A stop is seen between tries: the bound leaves room for a busy machine.
  const auto start = Clock::now();
  StopKbMonitor();
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 3000);
  EXPECT_TRUE(Logged("Thread exit!"));

  // Without the mouse's library nothing can be opened.
  KbMonitorForget(&dev);
  EXPECT_EQ(OpenKbMonitor(), 0);
}

TEST_F(KbMonitorTest, ReportsOnTheUserInterfaceThread) {
  // The first equal switch code wins, zero codes included.
  gVar.Ms.KeySwVk[0] = 0x10, gVar.Ms.KeySwVk[1] = 0, gVar.Ms.KeySwVk[2] = 0;
  OnKbMonitorReport(main.Hwnd(), 0, 0x30);
  ui.Drain();
  EXPECT_EQ(Hotkeys(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(cur->Ms.Mode[1].nKeySet, 1u);

  OnKbMonitorReport(main.Hwnd(), 0x10, 0x31);  // not a switch report
  OnKbMonitorReport(main.Hwnd(), 0x55, 0x30);  // no switch key
  ui.Drain();
  EXPECT_EQ(Hotkeys().size(), 1u);

  // Without a window the key set still changes; without a profile nothing does.
  OnKbMonitorReport(nullptr, 0x10, 0x30);
  EXPECT_EQ(cur->Ms.Mode[1].nKeySet, 0u);
  g_ProList.SetCur(nullptr);
  OnKbMonitorReport(main.Hwnd(), 0, 0x30);
  ui.Drain();
  EXPECT_EQ(Hotkeys().size(), 1u);
}

TEST_F(KbMonitorTest, SwitchModeFollowsTheMouseMode) {
  {
    CProfileLock lock;
    cur->Ms.nMode = 1;
  }
  SetKbSwitchMode(-1);
  EXPECT_EQ(Word(20), "04003070");
  // At exit the keys become ordinary keys again.
  SetKbSwitchMode(0);
  EXPECT_EQ(Word(20), "0000003A");
  EXPECT_EQ(Word(21), "0000003B");

  // Nothing without switch keys, a profile or a connected keyboard.
  gVar.Ms.KeySwVk[0] = 0;
  SetKbSwitchMode(1);
  EXPECT_EQ(Word(20), "0000003A");
  gVar.Ms.KeySwVk[0] = 0x70;
  g_ProList.SetCur(nullptr);
  SetKbSwitchMode(1);
  EXPECT_EQ(Word(20), "0000003A");
  g_ProList.SetCur(cur);
  ksDrv.ClearHandle();
  sim.SimClearTranscript();
  SetKbSwitchMode(1);
  EXPECT_EQ(sim.SimTranscriptCount(), 0);
}

}  // namespace
}  // namespace kbdevtest

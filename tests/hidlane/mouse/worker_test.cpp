// The mouse's apply worker against the simulated mouse: requests that add
// up, the progress window, failures, copies of the profile, and stopping.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/text/texttable.h"
#include "apply_fixture.h"
#include "core/device/worker.h"
#include "core/store/profilelock.h"
#include "platform/msgbox.h"

namespace mousetest {
namespace {

using Clock = std::chrono::steady_clock;

class MsWorkerTest : public MouseApplyTest {
 protected:
  void SetUp() override {
    MouseApplyTest::SetUp();
    PROFILE* p = g_ProList.AddProfile(profile.get());
    ASSERT_NE(p, nullptr);
    g_ProList.SetCur(p);
    StartMsApplyThread(PROGRESS_WINDOW_TITLE, WM_PROGRESS_SETPOS, &dev);
  }
  void TearDown() override {
    StopMsApplyThread();
    MouseApplyTest::TearDown();
  }

  // Waits until the worker has served every request.
  ::testing::AssertionResult WaitIdle(int ms = 10000) { return PumpUntil([] { return g_MsWorker.IsIdle(); }, ms); }

  int CountLogged(const std::string& text) {
    int n = 0;
    for (const std::string& l : LogLines()) n += l.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(MsWorkerTest, KeysThenLightingBothReachTheMouse) {
  ApplyMs(MS_APPLY_KEYS);
  ApplyMs(MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([] { return Logged("Apply Over"); }));
  ASSERT_TRUE(WaitIdle());
  const std::vector<Bytes> heads = DataHeads();
  auto sent = [&](const Bytes& head) { return std::find(heads.begin(), heads.end(), head) != heads.end(); };
  EXPECT_TRUE(sent({0x12, 0x00, 0x50}));  // the key matrix of mode 1
  EXPECT_TRUE(sent({0x11, 0x00, 0x7B}));  // its general data
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(MsWorkerTest, RequestsMadeDuringAnApplyAddUp) {
  sim.SimSetLatency("mouse", 20);
  {
    // The worker takes its copy of the profile under this lock, so holding it
    // keeps the first apply going while the two requests are made, however
    // slowly this thread runs.
    CProfileLock lock;
    ApplyMs(MS_APPLY_SYSTEM | MS_APPLY_GENERAL);
    ASSERT_TRUE(PumpUntil([] { return g_MsWorker.IsBusy(); }));
    ApplyMs(MS_APPLY_KEYS);
    ApplyMs(MS_APPLY_GENERAL);
  }
  ASSERT_TRUE(WaitIdle());
  // The two requests were served together, neither replacing the other.
  EXPECT_TRUE(Logged("nFlag=0x3,"));
  EXPECT_EQ(CountLogged("Start Apply"), 2);
  EXPECT_EQ(g_MsWorker.PendingFlags(), 0u);
}

TEST_F(MsWorkerTest, AMarkedResetGoesWithTheNextApplyThatRuns) {
  g_MsWorker.MarkReset();
  EXPECT_FALSE(Logged("Start Apply"));  // marking wakes nobody
  // Without the mouse nothing is applied, and the Reset keeps waiting.
  drv.ClearHandle();
  ApplyMs(MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([] { return Logged("Start Apply") && !g_MsWorker.IsBusy(); }));
  EXPECT_TRUE(PumpUntil([] { return g_MsWorker.PendingFlags() == APPLY_RESET; }));
  EXPECT_FALSE(Logged("Apply Reset..."));
  // The next apply that runs writes every mode, once.
  ASSERT_EQ(drv.FindDev(), 1);
  ApplyMs(MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([this] { return CountLogged("Apply Over") == 1; }, 10000));
  EXPECT_EQ(CountLogged("Apply Reset..."), 1);
  EXPECT_TRUE(Logged("nFlag=0x2,"));
  ApplyMs(MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([this] { return CountLogged("Apply Over") == 2; }, 10000));
  EXPECT_EQ(CountLogged("Apply Reset..."), 1);
}

TEST_F(MsWorkerTest, ProgressWindowGetsPercentagesThenCloses) {
  CRecordingWindow progressWindow(PROGRESS_WINDOW_TITLE);
  ApplyMsWithProgress(MS_APPLY_KEYS | MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([&] { return progressWindow.Params(WM_CLOSE).size() == 2; }));
  EXPECT_EQ(progressWindow.Params(WM_PROGRESS_SETPOS), (std::vector<WPARAM>{30, 60, 90, 100}));
  EXPECT_TRUE(Logged("nFlag=0x8003"));
}

TEST_F(MsWorkerTest, ProgressWindowThatNeverOpens) {
  const auto t0 = Clock::now();
  ApplyMsWithProgress(MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([] { return Logged("Apply Over"); }));
  // The worker looks for the window for a second before it goes on without
  // it: time itself is under test, and a slow machine only takes longer.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 950);
  EXPECT_TRUE(Logged("hWnd=0x0"));
  EXPECT_FALSE(DataHeads().empty());
}

TEST_F(MsWorkerTest, UnpluggedMouseOnlyClosesTheProgressWindow) {
  drv.ClearHandle();
  CRecordingWindow progressWindow(PROGRESS_WINDOW_TITLE);
  ApplyMsWithProgress(MS_APPLY_KEYS | MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([&] { return !progressWindow.Params(WM_CLOSE).empty(); }));
  ASSERT_TRUE(WaitIdle());  // all that the request posted is posted
  ui.Drain();
  EXPECT_EQ(progressWindow.Params(WM_CLOSE).size(), 1u);
  EXPECT_TRUE(progressWindow.Params(WM_PROGRESS_SETPOS).empty());
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_FALSE(Logged("Apply Over"));
}

TEST_F(MsWorkerTest, FailedApplyIsReported) {
  sim.SimDeviceCommand("mouse", "refuse general 100");
  CRecordingWindow progressWindow(PROGRESS_WINDOW_TITLE);
  ApplyMsWithProgress(MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([&] { return progressWindow.Params(WM_CLOSE).size() == 2; }));
  ASSERT_EQ(boxes.Entries().size(), 1u);
  EXPECT_EQ(boxes.Entries()[0].text, "   Update settings failed!      ");
  EXPECT_EQ(boxes.Entries()[0].caption, "Error");
  EXPECT_FALSE(StoresHaveBufferIds());
}

TEST_F(MsWorkerTest, AFailedApplyIsReportedInTheUsersLanguage) {
  ASSERT_TRUE(OpenTextXml(MORVAK_SOURCE_DIR "/data/Text/German/text.xml"));
  sim.SimDeviceCommand("mouse", "refuse general 100");
  CRecordingWindow progressWindow(PROGRESS_WINDOW_TITLE);
  ApplyMsWithProgress(MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([&] { return progressWindow.Params(WM_CLOSE).size() == 2; }));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Die Einstellungen konnten nicht übertragen werden!"});
}

// What an apply has to tell is queued and told by the thread that tells
// the queued notices (the user interface's) once the apply is over: the
// worker never waits for the user with the mouse half written, and holds no
// lock while the box is up.
TEST_F(MsWorkerTest, WhatAnApplyTellsIsToldOnceItIsOverAndTheWorkerNeverWaitsForTheUser) {
  class CCheckingBox : public IMessageBox {
   public:
    int Show(HWND, const std::string& text, const std::string& caption, UINT) override {
      texts.push_back(text);
      captions.push_back(caption);
      onTellingThread.push_back(std::this_thread::get_id() == telling);
      workerIdle.push_back(g_MsWorker.IsIdle());
      // The lock the worker copies the profile under, from another thread.
      profileFree.push_back(std::async(std::launch::async, [] {
                              if (!ProfileMutex().try_lock()) return false;
                              ProfileMutex().unlock();
                              return true;
                            }).get());
      return IDOK;
    }
    std::thread::id telling = std::this_thread::get_id();
    std::vector<std::string> texts, captions;
    std::vector<bool> onTellingThread, workerIdle, profileFree;
  };
  const std::string failed = "   Update settings failed!      ";
  const struct Case {
    const char* what;
    std::vector<const char*> mouse;  // what the simulated mouse is told first
    std::vector<std::string> told;
    std::vector<std::string> captions;
  } cases[] = {
      {"a mouse that refuses the apply", {"refuse general 100"}, {failed}, {"Error"}},
      {"a mouse of another sensor",
       {"refuse general 0", "sensor 3"},
       {"Sensor unmatch: dev=0x9800, cfg=0x3050", failed},
       {"Error", "Error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* command : c.mouse) ASSERT_TRUE(sim.SimDeviceCommand("mouse", command)) << command;
    CCheckingBox box;
    SetMessageBoxImpl(&box);
    CRecordingWindow progressWindow(PROGRESS_WINDOW_TITLE);
    ApplyMsWithProgress(MS_APPLY_GENERAL);
    ASSERT_TRUE(PumpUntil([&] { return progressWindow.Params(WM_CLOSE).size() == 2; }))
        << "the progress window is closed without waiting for the user";
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(box.texts, std::vector<std::string>{}) << "nothing shown on the worker";
    TellQueuedNotices();
    EXPECT_EQ(box.texts, c.told);
    EXPECT_EQ(box.captions, c.captions);
    for (size_t i = 0; i < box.texts.size(); ++i) {
      EXPECT_TRUE(box.onTellingThread[i]) << box.texts[i];
      EXPECT_TRUE(box.workerIdle[i]) << box.texts[i];
      EXPECT_TRUE(box.profileFree[i]) << box.texts[i];
    }
    SetMessageBoxImpl(&boxes);
  }
}

TEST_F(MsWorkerTest, AppliesTheProfileAsItWasWhenTaken) {
  sim.SimSetLatency("mouse", 30);
  const size_t sentBefore = Sent(false).size();
  ApplyMs(MS_APPLY_KEYS | MS_APPLY_GENERAL);
  // The worker sends its first report after it has taken its copy.
  ASSERT_TRUE(PumpUntil([&] { return Sent(false).size() > sentBefore; }));
  {
    // The user-interface thread edits the profile while the mouse is written.
    CProfileLock lock;
    g_ProList.GetCur()->Ms.Mode[0].dwRate = MS_RATE_125;
    g_ProList.GetCur()->Ms.Mode[0].Keys[0][0].dwFuncCode = MakeFuncCode(FUN_TYPE_MOUSE, FUN_MS_MIDDLE);
  }
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(General(1).at(2) & 0x0F, 4);
  EXPECT_EQ(Code(Matrix(1), 0), 0x111u);

  ApplyMs(MS_APPLY_KEYS | MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([this] { return CountLogged("Apply Over") == 2; }));
  EXPECT_EQ(General(1).at(2) & 0x0F, 1);
  EXPECT_EQ(Code(Matrix(1), 0), 0x411u);
}

TEST_F(MsWorkerTest, StoppingDuringAnApplyJoinsTheWorker) {
  sim.SimSetLatency("mouse", 50);
  ApplyMsWithProgress(MS_APPLY_KEYS | MS_APPLY_GENERAL);
  ApplyMs(MS_APPLY_GENERAL);
  ASSERT_TRUE(PumpUntil([] { return g_MsWorker.IsBusy(); }));
  const auto t0 = Clock::now();
  StopMsApplyThread();
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 1500);
  EXPECT_FALSE(g_MsWorker.IsRunning());
  EXPECT_TRUE(Logged("thread exit"));
  EXPECT_TRUE(boxes.Texts().empty());  // a stopped apply is no failure
  // Nothing runs on: the device can go. No report comes over a span of time
  // after the stop: time itself is under test.
  const int count = sim.SimTranscriptCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(sim.SimTranscriptCount(), count);
  ApplyMs(MS_APPLY_KEYS | MS_APPLY_GENERAL);  // a stopped worker takes no requests
  EXPECT_EQ(g_MsWorker.PendingFlags(), 0u);
}

TEST(MsWorkerIdle, RequestsToAWorkerNeverStartedDoNothing) {
  CApplyWorker worker;
  worker.Request(MS_APPLY_KEYS | MS_APPLY_GENERAL);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(worker.PendingFlags(), 0u);
  worker.Stop();
}

}  // namespace
}  // namespace mousetest

// The mouse pad against the simulated pad: finding it and the apply of its
// general data with progress, failures and the pad's own bytes.
#include <gtest/gtest.h>

#include "base/messages.h"
#include "core/device/pad/devpad.h"
#include "core/device/worker.h"
#include "hidlane/kb_fixture.h"

namespace kbdevtest {
namespace {

class PadDeviceTest : public KbSimTest {
 protected:
  void SetUp() override {
    KbSimTest::SetUp();
    gVar.Opt.PadFw = 40;
    gVar.Pad.VID = 0x258A;
    gVar.Pad.PID = 0x0061;
    drv.Configure({0x258A, 0x0061});
    dev.m_pDrv = &drv;
    dev.m_nFwCode = 40;
    ASSERT_EQ(drv.LoadDll(nullptr), 1);
    dev.InitProfile(profile.get());
  }
  void TearDown() override {
    drv.ClearHandle();
    KbSimTest::TearDown();
  }

  void Connect() {
    ASSERT_TRUE(AddDevice("pad", "pad", 0x0061, "fw=0x1A2B"));
    ASSERT_EQ(drv.FindDev(), 1);
    sim.SimClearTranscript();
  }

  std::vector<WPARAM> Progress(size_t atLeast) {
    PumpUntil([&] { return progress.Params(WM_PROGRESS_SETPOS).size() >= atLeast; }, 1500);
    return progress.Params(WM_PROGRESS_SETPOS);
  }

  CDrvPad drv;
  CDevPad dev;
  kbtest::TestProfile profile;
  CRecordingWindow progress{u"MyProgressDlg"};
};

TEST_F(PadDeviceTest, FindsThePadThatAnswers) {
  EXPECT_EQ(drv.ProbeDev(), 1);  // the pad always says so
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_TRUE(Logged("CDrvPad  FindDev: looking for VID_258a&PID_0061"));
  EXPECT_EQ(drv.GetHandle(), nullptr);

  ASSERT_TRUE(AddDevice("pad", "pad", 0x0061));
  // A pad whose general data cannot be read is not found, and left closed.
  ASSERT_EQ(sim.SimRefuse("pad", 0, 3), 1);
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_TRUE(Logged("GetCommand err="));
  EXPECT_TRUE(Logged("FindDev: Get general data error, err=0x"));
  EXPECT_EQ(sim.SimOpenHandleCount("pad"), 0);

  ASSERT_EQ(drv.FindDev(), 1);
  EXPECT_NE(drv.GetHandle(), nullptr);
  EXPECT_EQ(sim.SimOpenHandleCount("pad"), 1);
  drv.ClearHandle();
  EXPECT_TRUE(Logged("CDrvPad::ClearHandle"));
  EXPECT_EQ(sim.SimOpenHandleCount("pad"), 0);
}

TEST_F(PadDeviceTest, ApplyPatchesTheGeneralData) {
  Connect();
  PadLedBlock& led = profile->Pad.Led;
  led.nSelected = 3;
  led.Entry[3].nSpeed = 3;
  led.Entry[3].nBright = 80;
  led.Entry[3].dwColorMask = 5;
  ASSERT_EQ(
      dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, APPLY_WITH_PROGRESS | PAD_APPLY_LIGHTING), 1);
  EXPECT_EQ(Progress(3), (std::vector<WPARAM>{20, 80, 100}));
  EXPECT_EQ(QueryBytesOf("pad", "general"),
            FromHex("1A 2B 04 23 02 FF 00 00 00 FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  const std::vector<Entry> t = Transcript();
  ASSERT_EQ(t.size(), 2u);  // one read, one write
  EXPECT_EQ(t[0].info.kind, SIM_GET_FEATURE);
  EXPECT_EQ(t[1].info.kind, SIM_SET_FEATURE);
  EXPECT_EQ(t[1].bytes.size(), 27u);
  EXPECT_EQ(t[1].bytes[0], 0x30);

  // The last entry is mode 0; without a window nothing is posted.
  led.nSelected = 10;
  EXPECT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, PAD_APPLY_LIGHTING), 1);
  EXPECT_EQ(QueryBytesOf("pad", "general")[2], 0);
  EXPECT_TRUE(Logged("hWnd=0"));
  ui.Drain();
  EXPECT_EQ(progress.Params(WM_PROGRESS_SETPOS).size(), 3u);
}

TEST_F(PadDeviceTest, OnlyThePadFirmwareItKnows) {
  Connect();
  gVar.Opt.PadFw = 41;
  EXPECT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, PAD_APPLY_LIGHTING), 0);
  EXPECT_EQ(sim.SimTranscriptCount(), 0);
  gVar.Opt.PadFw = 40;
  profile->dwId = 0;
  EXPECT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, PAD_APPLY_LIGHTING), 0);
  EXPECT_EQ(dev.ApplySetting(nullptr, progress.Hwnd(), WM_PROGRESS_SETPOS, PAD_APPLY_LIGHTING), 0);
  EXPECT_EQ(sim.SimTranscriptCount(), 0);
  ui.Drain();
  EXPECT_TRUE(progress.Messages().empty());
}

TEST_F(PadDeviceTest, FailedReadsAndWrites) {
  Connect();
  // A failed read ends the apply after progress 20.
  ASSERT_EQ(sim.SimRefuse("pad", 0, 3), 1);
  EXPECT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, PAD_APPLY_LIGHTING), 0);
  EXPECT_TRUE(Logged("Get general data error, err=0x"));
  EXPECT_EQ(QueryOf("pad", "writes"), "0");
  EXPECT_EQ(Progress(1), (std::vector<WPARAM>{20}));

  // A failed write likewise, after three tries.
  ASSERT_EQ(sim.SimDeviceCommand("pad", "writable 0"), 1);
  EXPECT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, PAD_APPLY_LIGHTING), 0);
  EXPECT_TRUE(Logged("SendCommand err="));
  EXPECT_TRUE(Logged("Set general data error, err=0x"));
  EXPECT_EQ(CountOf("pad", SIM_SET_FEATURE), 3);
}

TEST_F(PadDeviceTest, GoingOnWithoutThePadKeepsItsOwnBytes) {
  gVar.Opt.GoWithNoDev = 1;
  Connect();
  ASSERT_EQ(sim.SimRefuse("pad", 0, 3), 1);
  // The pad is connected but unread: nothing is written over its own bytes.
  EXPECT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, PAD_APPLY_LIGHTING), 1);
  EXPECT_EQ(QueryOf("pad", "writes"), "0");
  EXPECT_EQ(Progress(3), (std::vector<WPARAM>{20, 80, 100}));

  // Without a pad the apply goes on and succeeds.
  drv.ClearHandle();
  EXPECT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, PAD_APPLY_LIGHTING), 1);
}

}  // namespace
}  // namespace kbdevtest

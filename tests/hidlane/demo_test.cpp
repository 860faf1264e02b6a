// The demo installation: its cfg.ini and the simulator's device list. The
// keyboard and the pad of a new profile apply without a warning.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/messages.h"
#include "core/config/appcfg.h"
#include "core/device/families.h"
#include "core/device/kb475/dev475.h"
#include "core/device/pad/devpad.h"
#include "core/keys/defkeys.h"
#include "hidlane/kb_fixture.h"
#include "platform/ini.h"

namespace kbdevtest {
namespace {

class DemoInstallTest : public KbSimTest {
 protected:
  void SetUp() override {
    KbSimTest::SetUp();
    std::filesystem::copy_file(MORVAK_SOURCE_DIR "/data/cfg.ini", dir.file("cfg.ini"));
    ini::ClearCache();
    ASSERT_TRUE(LoadConfiguration());
    ASSERT_EQ(LoadDefaultKeys(), 1);
    ASSERT_GE(sim.SimLoadDevices(MORVAK_SOURCE_DIR "/lib/hidlane/sim/simdevices.ini"), 3);
    sim.SimClearTranscript();
  }
};

TEST_F(DemoInstallTest, KeyboardAndPadApply) {
  ASSERT_EQ(gVar.Opt.KbFw, 20);
  ASSERT_EQ(gVar.Opt.PadFw, 40);
  kbtest::TestProfile profile;

  CDrv475 kbDrv;
  CDev475 kb;
  kb.m_pDrv = &kbDrv;
  kbDrv.Configure(ConfiguredTransport(*SelectedFamily(DEV_KEYBOARD)));
  kbDrv.LoadDll(nullptr);
  ASSERT_EQ(kbDrv.FindDev(), 1);
  kb.InitProfile(profile.get());
  CRecordingWindow progress(u"MyProgressDlg");
  EXPECT_EQ(kb.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, KB_APPLY_FULL), 1);
  const int a = VkToMatrixIndex('A');
  ASSERT_GE(a, 0);
  EXPECT_EQ(QueryOf("keyboard", StrFormat("word %d", a)), "00000004");
  EXPECT_NE(QueryOf("keyboard", "rgbtab"), "");

  CDrvPad padDrv;
  CDevPad pad;
  pad.m_pDrv = &padDrv;
  padDrv.Configure(ConfiguredTransport(*SelectedFamily(DEV_PAD)));
  padDrv.LoadDll(nullptr);
  ASSERT_EQ(padDrv.FindDev(), 1);
  pad.InitProfile(profile.get());
  EXPECT_EQ(pad.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, PAD_APPLY_FULL), 1);
  EXPECT_EQ(QueryBytesOf("pad", "general")[2], 1);

  PumpUntil([&] { return progress.Params(WM_PROGRESS_SETPOS).size() >= 6; });
  EXPECT_EQ(progress.Params(WM_PROGRESS_SETPOS), (std::vector<WPARAM>{20, 40, 100, 20, 80, 100}));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
  kbDrv.ClearHandle();
  padDrv.ClearHandle();
}

}  // namespace
}  // namespace kbdevtest

// The demo installation: its cfg.ini and the simulator's device list. The
// keyboard and the pad of a new profile apply without a warning.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/messages.h"
#include "core/app/fwcodes.h"
#include "core/config/appcfg.h"
#include "core/config/sensor.h"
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

// The simulated devices of the demo are those the bundled cfg.ini configures:
// each kind at the configured USB ids, the mouse with a sensor of the
// configuration and the configured number of modes, which its own mode
// button goes through and never past.
TEST_F(DemoInstallTest, TheSimulatedDevicesAreThoseTheConfigurationGives) {
  const std::string file = MORVAK_SOURCE_DIR "/lib/hidlane/sim/simdevices.ini";
  auto id = [&](const char* section, const char* key) {
    return std::stoi(ToUtf8(ini::ReadString(file, section, key, u"", 32)), nullptr, 0);
  };
  EXPECT_EQ(id("mouse", "vid"), gVar.Ms.VID);
  EXPECT_EQ(id("mouse", "pid"), gVar.Ms.PID);
  EXPECT_EQ(id("keyboard", "vid"), gVar.Kb.VID);
  EXPECT_EQ(id("keyboard", "pid"), gVar.Kb.PID);
  EXPECT_EQ(id("pad", "vid"), gVar.Pad.VID);
  EXPECT_EQ(id("pad", "pid"), gVar.Pad.PID);

  const Bytes general = QueryBytesOf("mouse", "general 1");
  ASSERT_EQ(general.size(), 140u);
  const ST_SENSOR_CFG* sensor = FindSensorCfg(GetSenosr(general[1] & 0x3F));
  ASSERT_NE(sensor, nullptr) << "the mouse's sensor has a section";
  const int modes = GetModeCount();
  EXPECT_EQ(modes, 2);
  EXPECT_EQ(int(sensor->MDNUM), modes) << "as many mode buttons as modes written";
  std::vector<std::string> seen{QueryOf("mouse", "mode")};
  for (int press = 0; press < 4; ++press) {
    ASSERT_EQ(sim.SimDeviceCommand("mouse", "press mode"), 1);
    seen.push_back(QueryOf("mouse", "mode"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "1", "2", "1"}));
}

}  // namespace
}  // namespace kbdevtest

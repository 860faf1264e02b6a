// The key-switch keyboard's switch keys in the key matrix, on both
// controller families: read, compare, write only what changed.
#include <gtest/gtest.h>

#include "core/device/kb475/dev475.h"
#include "core/device/kb639/dev639.h"
#include "hidlane/kb_fixture.h"
#include "support/applyconfig.h"

namespace kbdevtest {
namespace {

class SwitchKeysTest : public KbSimTest {
 protected:
  void SetUp() override {
    KbSimTest::SetUp();
    gVar.Kb.PID = 0x0016;  // the key-switch keyboard
    cfg.Load();
    cfg.ms.KeySwVk[0] = 0x70, cfg.ms.KeySwVk[1] = 0x41, cfg.ms.KeySwVk[2] = 0x72;  // F1, A, F3
    cfg.ms.KeySwVkMatrix[0] = 20, cfg.ms.KeySwVkMatrix[1] = 21, cfg.ms.KeySwVkMatrix[2] = 22;
  }

  // The switch keys the update reads.
  testsupport::TestApplyConfig cfg;

  // A key-switch keyboard whose switch keys start as ordinary keys.
  void AddKeySwitch(int ic) {
    const std::string params = StrFormat("ic=%d;keys=20:3A,21:04,22:3C", ic);
    ASSERT_TRUE(AddDevice("ks", "keyswitch", 0x0016, params.c_str()));
  }
};

TEST_F(SwitchKeysTest, Family639) {
  CDrv639 drv;
  CDev639 dev;
  dev.m_pDrv = &drv;
  drv.Configure({0x258A, 0x0016});
  ASSERT_EQ(drv.LoadDll(nullptr), 1);
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_EQ(drv.ProbeDev(), 0);
  EXPECT_EQ(dev.UpdateMatrix(1, cfg.Context()), 0);
  EXPECT_TRUE(Logged("UpdateMatrix GetCommand Err."));

  AddKeySwitch(1593);
  EXPECT_EQ(drv.ProbeDev(), 1);
  ASSERT_EQ(drv.FindDev(), 1);
  EXPECT_EQ(sim.SimOpenHandleCount("ks"), 1);  // only the matrix collection
  EXPECT_TRUE(Logged("FindDev: looking for VID_258A&PID_0016"));
  EXPECT_TRUE(Logged(", m_hLed=0x0, m_hColor=0x0, m_hMacro=0x0"));
  EXPECT_EQ(dev.GetKeyCount(), 126);
  EXPECT_EQ(dev.GetKeypadEnterIndex(), 124);
  EXPECT_EQ(dev.ApplySetting(nullptr, nullptr, 0, 7), 0);

  // On: bytes 01 00 30 code; twice in a row writes once.
  sim.SimClearTranscript();
  EXPECT_EQ(dev.UpdateMatrix(1, cfg.Context()), 1);
  EXPECT_EQ(dev.UpdateMatrix(1, cfg.Context()), 1);
  EXPECT_EQ(QueryOf("ks", "matrixwrites"), "1");
  EXPECT_EQ(QueryOf("ks", "word 20"), "70300001");
  EXPECT_EQ(QueryOf("ks", "word 21"), "41300001");
  const Bytes matrix = QueryBytesOf("ks", "matrix");
  EXPECT_EQ(Bytes(matrix.begin() + 84, matrix.begin() + 88), FromHex("01 00 30 41"));
  EXPECT_EQ(Bytes(matrix.begin() + 92, matrix.end()), Bytes(504 - 92, 0));
  EXPECT_TRUE(Logged("UpdateMatrix SendCommand."));

  // Off: the key's usage in the third byte.
  EXPECT_EQ(dev.UpdateMatrix(0, cfg.Context()), 1);
  const Bytes off = QueryBytesOf("ks", "matrix");
  EXPECT_EQ(Bytes(off.begin() + 84, off.begin() + 88), FromHex("00 00 04 00"));
  EXPECT_EQ(QueryOf("ks", "word 20"), "003A0000");
  EXPECT_EQ(QueryOf("ks", "matrixwrites"), "2");

  // A matrix index past the 126 words is skipped.
  cfg.ms.KeySwVkMatrix[2] = 200;
  EXPECT_EQ(dev.UpdateMatrix(1, cfg.Context()), 1);
  EXPECT_TRUE(Logged("UpdateMatrix: matrix index 200 of switch key 2 outside 0-125, skipped"));

  // Without switch keys the matrix is read and nothing written.
  cfg.ms.KeySwVk[0] = cfg.ms.KeySwVk[1] = cfg.ms.KeySwVk[2] = 0;
  sim.SimClearTranscript();
  EXPECT_EQ(dev.UpdateMatrix(1, cfg.Context()), 1);
  EXPECT_EQ(CountOf("ks", SIM_GET_FEATURE), 1);
  EXPECT_EQ(CountOf("ks", SIM_SET_FEATURE), 0);

  drv.ClearHandle();
  EXPECT_TRUE(Logged("CDrv639::ClearHandle"));
  EXPECT_EQ(sim.SimOpenHandleCount("ks"), 0);
}

TEST_F(SwitchKeysTest, Family475) {
  CDrv475 drv;
  CDev475 dev;
  dev.m_pDrv = &drv;
  drv.Configure({0x258A, 0x0016});
  ASSERT_EQ(drv.LoadDll(nullptr), 1);
  AddKeySwitch(1141);
  ASSERT_EQ(drv.FindDev(), 1);

  sim.SimClearTranscript();
  EXPECT_EQ(dev.UpdateMatrix(1, cfg.Context()), 1);
  EXPECT_EQ(dev.UpdateMatrix(1, cfg.Context()), 1);
  EXPECT_EQ(CountOf("ks", SIM_SET_FEATURE), 3);  // two matrix reads, one write
  EXPECT_EQ(QueryOf("ks", "word 20"), "04003070");
  EXPECT_EQ(QueryOf("ks", "word 21"), "04003041");
  EXPECT_EQ(QueryOf("ks", "word 22"), "04003072");
  EXPECT_EQ(QueryOf("ks", "word 23"), "00000000");

  EXPECT_EQ(dev.UpdateMatrix(0, cfg.Context()), 1);
  EXPECT_EQ(QueryOf("ks", "word 20"), "0000003A");
  EXPECT_EQ(QueryOf("ks", "word 21"), "00000004");

  // A matrix that cannot be read is left as it is.
  ASSERT_EQ(sim.SimRefuse("ks", 1, 3), 1);
  sim.SimClearTranscript();
  EXPECT_EQ(dev.UpdateMatrix(1, cfg.Context()), 0);
  EXPECT_EQ(CountOf("ks", SIM_SET_FEATURE), 1);  // the read command only
  EXPECT_EQ(QueryOf("ks", "word 20"), "0000003A");
}

}  // namespace
}  // namespace kbdevtest

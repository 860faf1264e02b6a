// The blocks the 475 keyboard sends back: the configuration block out of the
// report that answers its read command, and the key matrix with the switch
// keys turned on and off (golden bytes).
#include <gtest/gtest.h>

#include <algorithm>

#include "core/device/kb475/dev475.h"
#include "support/hexbytes.h"

namespace {

using testhex::Bytes;
using testhex::FromHex;

TEST(Kb475Blocks, ConfigurationBlockComesOnlyFromTheAnswerToItsCommand) {
  Bytes report(KB475_DATA_PAYLOAD, 0);
  for (size_t i = 0; i < report.size(); ++i) report[i] = BYTE(i);
  Bytes block(KB_CFG_BLOCK_LEN, 0xEE);
  report[0] = 0x84;
  EXPECT_FALSE(Kb475ConfigFromReport(report.data(), block.data()));
  EXPECT_EQ(block, Bytes(KB_CFG_BLOCK_LEN, 0xEE)) << "untouched";
  report[0] = 0x83;
  ASSERT_TRUE(Kb475ConfigFromReport(report.data(), block.data()));
  EXPECT_EQ(block, Bytes(report.begin() + KB475_DATA_HEADER, report.begin() + KB475_DATA_HEADER + KB_CFG_BLOCK_LEN));
}

TEST(Kb475Blocks, SwitchKeysChangeOnlyTheirWordsMostSignificantByteFirst) {
  Bytes raw(KB475_DATA_MAX, 0x11);
  const BYTE vk[3] = {0x70, 0, 0x72};  // F1, none, F3
  const BYTE index[3] = {20, 21, 255};
  ASSERT_TRUE(SetKb475SwitchKeys(raw.data(), 1, vk, index));
  Bytes want(KB475_DATA_MAX, 0x11);
  const Bytes f1 = FromHex("04 00 30 70"), f3 = FromHex("04 00 30 72");
  std::copy(f1.begin(), f1.end(), want.begin() + 4 * 20);
  std::copy(f3.begin(), f3.end(), want.begin() + 4 * 255);
  EXPECT_EQ(raw, want);
  EXPECT_FALSE(SetKb475SwitchKeys(raw.data(), 1, vk, index)) << "already on";

  ASSERT_TRUE(SetKb475SwitchKeys(raw.data(), 0, vk, index));
  const Bytes f1Off = FromHex("00 00 00 3A"), f3Off = FromHex("00 00 00 3C");  // the keys' HID usages
  std::copy(f1Off.begin(), f1Off.end(), want.begin() + 4 * 20);
  std::copy(f3Off.begin(), f3Off.end(), want.begin() + 4 * 255);
  EXPECT_EQ(raw, want);
}

}  // namespace

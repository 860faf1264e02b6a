// The key-switch keyboard's input reports as the monitor reads them, and the
// switch key a report selects.
#include <gtest/gtest.h>

#include "core/app/gvar.h"
#include "core/device/kbmonitor.h"
#include "core/store/prolist.h"
#include "support/globals.h"
#include "support/hexbytes.h"

namespace {

using testhex::Bytes;
using testhex::FromHex;

TEST(KbMonitorReport, OnlyAWholeReportOfIdentifierTwoCarriesAKey) {
  const struct {
    Bytes report;
    int length;
    bool ok;
  } cases[] = {
      {FromHex("02 70 30"), 3, true},
      {FromHex("02 70 30"), 2, false},
      {FromHex("02 70 30"), 0, false},
      {FromHex("02 70 30"), -1, false},
      {FromHex("03 70 30"), 3, false},
  };
  for (const auto& c : cases) {
    BYTE key = 0, marker = 0;
    EXPECT_EQ(SwitchReportFields(c.report.data(), c.length, &key, &marker), c.ok) << c.length;
    if (c.ok) {
      EXPECT_EQ(key, 0x70);
      EXPECT_EQ(marker, 0x30);
    }
  }
  BYTE key = 0, marker = 0;
  EXPECT_FALSE(SwitchReportFields(nullptr, 3, &key, &marker));
}

TEST(KbMonitorReport, TheFirstEqualSwitchCodeWithTheSwitchMarkerIsTheSwitchKey) {
  const BYTE keys[3] = {0x70, 0, 0x72};  // the second place holds code 0
  const struct {
    BYTE key, marker;
    int index;
  } cases[] = {
      {0x70, 0x30, 0}, {0x72, 0x30, 2}, {0x71, 0x30, -1}, {0x70, 0x31, -1},
      {0x00, 0x30, 1},  // the first equal code wins, a zero code included
  };
  for (const auto& c : cases) EXPECT_EQ(SwitchKeyIndex(c.key, c.marker, keys), c.index) << int(c.key);
}


}  // namespace

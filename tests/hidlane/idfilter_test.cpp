// The device filter shared by both builds.
#include <gtest/gtest.h>

#include "../../lib/hidlane/idfilter.h"

namespace {

// Each case gives the text, whether it must parse, and the expected vendor and product ids. Null
// and empty text both parse as a filter with neither id set.
TEST(IdFilter, ParsesVendorAndProduct) {
  struct Case {
    const char16_t* text;
    bool valid;
    int vid;  // -1: any
    int pid;
  };
  const Case cases[] = {
      {u"VID_258A&PID_0028", true, 0x258A, 0x0028},
      {u"vid_258a&pid_1007", true, 0x258A, 0x1007},
      {u"USB#VID_00aB&PID_FfFf#7&2", true, 0x00AB, 0xFFFF},
      {u"PID_0016", true, -1, 0x0016},
      {nullptr, true, -1, -1},
      {u"", true, -1, -1},
      {u"VID_258", false, -1, -1},          // cut short at the end
      {u"VID_258G&PID_0028", false, -1, -1},
      {u"VID_258A1&PID_0028", false, -1, -1},
      {u"VID_258A&PID_", false, -1, -1},
      {u"keyboard", false, -1, -1},
  };
  for (const Case& c : cases) {
    const hidlane::IdFilter f = hidlane::ParseIdFilter(c.text);
    // Null text is shown as "(null)". Copying the char16_t text into std::string narrows each
    // unit, which keeps these ASCII inputs readable in failure output.
    const std::u16string t = c.text ? c.text : u"(null)";
    const std::string shown(t.begin(), t.end());
    EXPECT_EQ(f.valid, c.valid) << shown;
    // An invalid filter must match nothing, even the ids of the first valid case.
    if (!c.valid) {
      EXPECT_FALSE(f.Matches(0x258A, 0x0028)) << shown;
      continue;
    }
    EXPECT_EQ(f.vid ? int(*f.vid) : -1, c.vid) << shown;
    EXPECT_EQ(f.pid ? int(*f.pid) : -1, c.pid) << shown;
  }
  // A filter with both ids matches only when both agree; a product or vendor off by one is
  // refused.
  const hidlane::IdFilter f = hidlane::ParseIdFilter(u"VID_258A&PID_0028");
  EXPECT_TRUE(f.Matches(0x258A, 0x0028));
  EXPECT_FALSE(f.Matches(0x258A, 0x0029));
  EXPECT_FALSE(f.Matches(0x258B, 0x0028));
}

}  // namespace

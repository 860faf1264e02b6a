// The hidapi build of the device-access library. Test machines have no
// device of the program's, so these check the build loads, exports its calls
// and answers "nothing there" without failing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "hidlane_api.h"

namespace {

HidlaneApi& Real() {
  static HidlaneApi* api = new HidlaneApi(MORVAK_BINARY_DIR "/bin/libhidlane.so");
  return *api;
}

int AcceptAll(int, int, int, int) { return 1; }

TEST(HidapiBuild, LoadsAndFindsNoDevice) {
  HidlaneApi& api = Real();
  ASSERT_TRUE(api.Ok()) << api.error;

  // An id no vendor has: nothing matches, nothing is opened.
  errno = 0;
  EXPECT_EQ(api.OpenHidDevice(0xFF00, 1, u"VID_FFFE&PID_FFFD", AcceptAll, 0, 0, 0, 0,
                              HIDLANE_FILE_FLAG_OVERLAPPED, nullptr),
            nullptr);
  EXPECT_NE(errno, 0);
  char node[32] = "untouched";
  EXPECT_EQ(api.GetOpenFailure(node, sizeof node), 0) << "nothing matched, so no open failed";
  EXPECT_STREQ(node, "");
  int found = -1;
  EXPECT_EQ(api.OpenHidDevice(0xFF00, 1, u"VID_FFFE&PID_FFFD", AcceptAll, 0, 0, 1, 0,
                              HIDLANE_FILE_FLAG_OVERLAPPED, &found),
            nullptr);
  EXPECT_EQ(found, 0);
  found = -1;
  EXPECT_EQ(api.OpenHidDevice(0xFF00, 1, u"not a filter", AcceptAll, 0, 0, 0, 0, 0, &found), nullptr);
  EXPECT_EQ(found, 0);
}

TEST(HidapiBuild, UnknownHandlesFail) {
  HidlaneApi& api = Real();
  ASSERT_TRUE(api.Ok()) << api.error;
  HidHandle bogus = reinterpret_cast<HidHandle>(uintptr_t(0x104));
  uint8_t buf[8] = {5};
  errno = 0;
  EXPECT_FALSE(api.SetFeature(bogus, buf, 6));
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(api.GetFeature(bogus, buf, 6));
  EXPECT_FALSE(api.GetInputReport(bogus, buf, 6));
  char16_t name[8];
  EXPECT_FALSE(api.GetProductString(bogus, name, 8));
  EXPECT_EQ(api.ReadInputReport(bogus, buf, 8, 10), -1);
  api.CloseHidDevice(bogus);
  api.CloseHidDevice(nullptr);
}

}  // namespace

// The wake-up request line the running instance reads from its socket, and
// the answer the second start reads back.
#include <gtest/gtest.h>

#include <string>

#include "platform/instance.h"

namespace {

TEST(WakeRequest, ReadsTheLineASecondStartWritesAndRefusesAnyOther) {
  const struct {
    std::string line;
    bool ok;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::u16string title = u"";
  } cases[] = {
      {"POST 1132 0 515 Morvak Driver\n", true, 1132, 0, 515, u"Morvak Driver"},
      {"  POST 1 2 -3 T \r\n", true, 1, 2, -3, u"T"},
      {"POST 1 2 3", true, 1, 2, 3, u""},
      {"POST 1 2 3  blank first", true, 1, 2, 3, u" blank first"},
      {"POST 1 2 3 \xC3\xA9t\xC3\xA9", true, 1, 2, 3, u"\u00E9t\u00E9"},
      {"POST 4294967295 18446744073709551615 -9223372036854775808 x", true, 0xFFFFFFFFu, WPARAM(-1),
       LPARAM(INT64_MIN), u"x"},
      {"POST 4294967296 0 0 x", false},
      {"POST 1 2 9223372036854775808 x", false},
      {"POST 1 -2 3 x", false},
      {"POST +1 2 3 x", false},
      {"POST 0x10 2 3 x", false},
      {"POST 1 2 x", false},
      {"POST  1 2 3 x", false},
      {"post 1 2 3 x", false},
      {"GET 1 2 3 x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    instance::WakeRequest r;
    ASSERT_EQ(instance::ParseWakeRequest(c.line, &r), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(r.msg, c.msg) << c.line;
    EXPECT_EQ(r.wParam, c.wParam) << c.line;
    EXPECT_EQ(r.lParam, c.lParam) << c.line;
    EXPECT_EQ(r.title, c.title) << c.line;
  }
}

TEST(WakeRequest, AnswerIsTheHexHandleBeforeTheNewline) {
  EXPECT_EQ(instance::ParseWakeAnswer("7f3a\n"), 0x7f3au);
  EXPECT_EQ(instance::ParseWakeAnswer("0\n"), 0u);
  EXPECT_EQ(instance::ParseWakeAnswer("12"), 0x12u);
  EXPECT_EQ(instance::ParseWakeAnswer(""), 0u);
  EXPECT_EQ(instance::ParseWakeAnswer("zz\n"), 0u);
  EXPECT_EQ(instance::ParseWakeAnswer("1ffffffffffffffff\n"), 0u) << "too long for a handle";
}

}  // namespace

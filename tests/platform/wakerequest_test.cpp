// The wake-up request line the running instance reads from its socket, and
// the answer the second start reads back.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/instance.h"
#include "support/tempdir.h"
#include "support/waituntil.h"

namespace {

TEST(WakeRequest, ReadsTheLineASecondStartWritesAndRefusesAnyOther) {
  const struct {
    std::string line;
    bool ok;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::u16string title = u"";
    std::string token = "";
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
      // The launcher's activation token, as one word before the request.
      {"TOKEN abc-1_2.3:x POST 1132 0 515 Morvak Driver\n", true, 1132, 0, 515, u"Morvak Driver", "abc-1_2.3:x"},
      {"TOKEN t POST 1 2 3", true, 1, 2, 3, u"", "t"},
      {"POST 1 2 3 TOKEN t", true, 1, 2, 3, u"TOKEN t"},
      {"TOKEN " + std::string(512, 'a') + " POST 1 2 3 x", true, 1, 2, 3, u"x", std::string(512, 'a')},
      {"TOKEN " + std::string(513, 'a') + " POST 1 2 3 x", false},
      {"TOKEN  POST 1 2 3 x", false},
      {"TOKEN a\tb POST 1 2 3 x", false},
      {"TOKEN \xC3\xA9 POST 1 2 3 x", false},
      {"TOKEN t", false},
      {"TOKEN t POST 1 2", false},
      {"TOKEN t TOKEN u POST 1 2 3 x", false},
      {"token t POST 1 2 3 x", false},
  };
  for (const auto& c : cases) {
    instance::WakeRequest r;
    ASSERT_EQ(instance::ParseWakeRequest(c.line, &r), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(r.msg, c.msg) << c.line;
    EXPECT_EQ(r.wParam, c.wParam) << c.line;
    EXPECT_EQ(r.lParam, c.lParam) << c.line;
    EXPECT_EQ(r.title, c.title) << c.line;
    EXPECT_EQ(r.token, c.token) << c.line;
  }
}

// The second start writes the line the running instance reads; a token that
// could break the line (a blank, a line end, not ASCII, too long) is left
// out, and the request goes without it.
TEST(WakeRequest, TheSecondStartWritesTheTokenOnlyWhenItIsSafe) {
  instance::WakeRequest r;
  r.msg = 1132;
  r.lParam = 515;
  r.title = u"Morvak \u00E9";
  EXPECT_EQ(instance::FormatWakeRequest(r), "POST 1132 0 515 Morvak \xC3\xA9\n");
  r.token = "launcher:42_a-b.c";
  EXPECT_EQ(instance::FormatWakeRequest(r), "TOKEN launcher:42_a-b.c POST 1132 0 515 Morvak \xC3\xA9\n");
  const std::string unsafe[] = {"a b", "a\nPOST 1 2 3 x", "\xC3\xA9", std::string(513, 'a')};
  for (const std::string& bad : unsafe) {
    r.token = bad;
    EXPECT_EQ(instance::FormatWakeRequest(r), "POST 1132 0 515 Morvak \xC3\xA9\n") << bad;
  }
  setenv("XDG_ACTIVATION_TOKEN", "granted-1", 1);
  EXPECT_EQ(instance::ActivationTokenFromEnvironment(), "granted-1");
  setenv("XDG_ACTIVATION_TOKEN", "two words", 1);
  EXPECT_EQ(instance::ActivationTokenFromEnvironment(), "");
  unsetenv("XDG_ACTIVATION_TOKEN");
  EXPECT_EQ(instance::ActivationTokenFromEnvironment(), "");
}

// The request reaches a socket at its path, also at a path longer than a
// socket address holds (a data folder deep in the tree), and the answer's
// handle comes back.
TEST(WakeRequest, TheRequestReachesTheSocketAndTheAnswerComesBack) {
  TempDir d;
  for (const std::string& folder : {d.path(), d.path() + "/" + std::string(100, 'd')}) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/.morvak-TestLock.sock";
    const instance::CLocalAddress addr(path);
    ASSERT_TRUE(addr.Valid()) << path;
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(server, addr.Get(), addr.Size()), 0) << path;
    ASSERT_EQ(listen(server, 1), 0);
    std::string got;
    std::thread peer([&] {
      const int c = accept(server, nullptr, nullptr);
      char buf[256];
      for (ssize_t n; got.find('\n') == std::string::npos && (n = recv(c, buf, sizeof buf, 0)) > 0;)
        got.append(buf, size_t(n));
      send(c, "2a\n", 3, MSG_NOSIGNAL);
      close(c);
    });
    instance::WakeRequest r;
    r.msg = 1132;
    r.lParam = 515;
    r.title = u"T";
    r.token = "tok";
    EXPECT_EQ(instance::SendWakeUp(path, r, int(testsupport::kWaitDeadline.count())), 0x2au) << path;
    peer.join();
    close(server);
    EXPECT_EQ(got, "TOKEN tok POST 1132 0 515 T\n");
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

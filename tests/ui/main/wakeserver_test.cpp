/*
 * Tests a server listening on a Unix stream socket at a file path. ConnectTo opens a client
 * connection, and AnswerOf pumps the Qt event loop while reading without blocking until the server
 * hangs up. The first test checks four things: the socket file is private to the user, a
 * newline-ended request gets "0\n", 5000 bytes without a newline get the connection closed with no
 * reply, and Close deletes the file. The second test repeats the request at a path too long for a
 * socket address.
 */
#include "platform/qt/wakeserver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/instance.h"
#include "support/tempdir.h"
#include "support/waituntil.h"

namespace {

// Returns a connected descriptor, or -1 if the socket, the address or the connect fails; on
// failure the descriptor is closed so none leaks.
int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const instance::CLocalAddress addr(path);
  if (fd >= 0 && addr.Valid() && connect(fd, addr.Get(), addr.Size()) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Runs the event loop until the server closes the connection; what it
// answered before that, or "timeout".
std::string AnswerOf(int fd) {
  std::string got;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < testsupport::kWaitDeadline.count()) {
    // The server answers on this thread's event loop, so without this step recv would see only
    // EAGAIN until the deadline.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    char buf[64];
    // MSG_DONTWAIT keeps recv from blocking the loop that the server needs to run.
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      got.append(buf, size_t(n));
      continue;
    }
    // n == 0 means the server closed the connection; any error other than "nothing yet" or an
    // interrupt also ends the read with what has arrived.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return got;
  }
  return "timeout";
}

}  // namespace

TEST(WakeServer, AnswersARequestLineAndDropsAPeerThatSendsNoLine) {
  char dir[] = "/tmp/morvak-wake-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/w.sock";
  {
    CWakeServer server;
    ASSERT_TRUE(server.Listen(path));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // 077 selects the group and other permission bits, and all of them must be clear.
    EXPECT_EQ(st.st_mode & 077, 0u) << "only this user may connect";

    const int a = ConnectTo(path);
    ASSERT_GE(a, 0);
    const std::string request = "POST 1024 2 3 No window has this title\n";
    ASSERT_EQ(send(a, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    EXPECT_EQ(AnswerOf(a), "0\n") << "no window: handle 0";
    close(a);

    const int b = ConnectTo(path);
    ASSERT_GE(b, 0);
    const std::string junk(5000, 'x');
    ASSERT_EQ(send(b, junk.data(), junk.size(), MSG_NOSIGNAL), ssize_t(junk.size()));
    EXPECT_EQ(AnswerOf(b), "") << "closed without an answer";
    close(b);

    server.Close();
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the socket file is removed";
  }
  rmdir(dir);
}

// The socket lives in the data folder, which may lie deeper than a socket
// address can name: it is made and answers there all the same.
TEST(WakeServer, ListensAtAPathLongerThanASocketAddressHolds) {
  TempDir d;
  // A 120-character folder name pushes the full path past the 108 bytes of sun_path on Linux.
  const std::string folder = d.path() + "/" + std::string(120, 'd');
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/.morvak-TestLock.sock";
  CWakeServer server;
  ASSERT_TRUE(server.Listen(path));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  const int fd = ConnectTo(path);
  ASSERT_GE(fd, 0);
  const std::string request = "TOKEN t POST 1024 2 3 No window has this title\n";
  ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
  EXPECT_EQ(AnswerOf(fd), "0\n");
  close(fd);
  server.Close();
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "the socket file is removed";
}

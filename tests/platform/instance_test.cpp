#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/tempdir.h"

TEST(Instance, NameIsReducedToSafeCharacters) {
  EXPECT_EQ(instance::SanitizeName(u"MUTEX_SELVANX7163"), "MUTEX_SELVANX7163");
  EXPECT_EQ(instance::SanitizeName(u"a/../b c\u00E9-d"), "abc-d");
}

TEST(Instance, SecondHolderIsRefusedUntilReleased) {
  TempDir d;
  setenv("MORVAK_RUNTIME_DIR", d.path().c_str(), 1);
  instance::CInstanceLock first;
  ASSERT_TRUE(first.Acquire("TestLock"));
  // flock is per open file: another process sees it held.
  pid_t pid = fork();
  if (pid == 0) {
    instance::CInstanceLock second;
    _exit(second.Acquire("TestLock") ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  instance::CInstanceLock other;
  EXPECT_TRUE(other.Acquire("OtherName"));  // different names run side by side
  first.Release();
  pid = fork();
  if (pid == 0) {
    instance::CInstanceLock again;
    _exit(again.Acquire("TestLock") ? 0 : 1);
  }
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nobody listening: the wake-up finds no window.
  EXPECT_EQ(instance::SendWakeUp("TestLock", u"Title", 0x46C, 0, 0x203, 200), 0u);
  unsetenv("MORVAK_RUNTIME_DIR");
}

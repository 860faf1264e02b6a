#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/tempdir.h"

namespace {

// Whether another process can take the lock `name` of `dataDir` (flock is
// per open file: another process sees this one's lock as held).
instance::LockResult AcquireInChild(const std::string& dataDir, const std::string& name) {
  const pid_t pid = fork();
  if (pid == 0) {
    instance::CInstanceLock lock;
    _exit(int(lock.Acquire(dataDir, name)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return instance::LockResult(WEXITSTATUS(status));
}

// A data folder inside a temporary folder, so that the lock file beside it
// goes with it.
class DataFolder {
 public:
  DataFolder() { std::filesystem::create_directories(path()); }
  std::string path() const { return m_top.file("data"); }
  std::string dir() const { return path() + "/"; }
  std::string file(const std::string& name) const { return dir() + name; }

 private:
  TempDir m_top;
};

}  // namespace

TEST(Instance, NameIsReducedToSafeCharacters) {
  EXPECT_EQ(instance::SanitizeName(u"MUTEX_SELVANX7163"), "MUTEX_SELVANX7163");
  EXPECT_EQ(instance::SanitizeName(u"a/../b c\u00E9-d"), "abc-d");
}

TEST(Instance, SecondHolderIsRefusedUntilReleased) {
  DataFolder d;
  instance::CInstanceLock first;
  ASSERT_EQ(first.Acquire(d.dir(), "TestLock"), instance::LockResult::Taken);
  EXPECT_EQ(first.Path(), d.file(".morvak-TestLock.lock"));
  EXPECT_EQ(first.SocketPath(), d.file(".morvak-TestLock.sock"));
  EXPECT_EQ(AcquireInChild(d.dir(), "TestLock"), instance::LockResult::HeldByOther);
  EXPECT_EQ(AcquireInChild(d.path(), "TestLock"), instance::LockResult::HeldByOther) << "the folder without its '/'";
  instance::CInstanceLock other;
  EXPECT_EQ(other.Acquire(d.dir(), "OtherName"), instance::LockResult::Taken) << "different names run side by side";
  DataFolder elsewhere;
  EXPECT_EQ(AcquireInChild(elsewhere.dir(), "TestLock"), instance::LockResult::Taken)
      << "another data folder runs side by side";
  first.Release();
  EXPECT_EQ(AcquireInChild(d.dir(), "TestLock"), instance::LockResult::Taken);
  // Nobody listening: the wake-up finds no window.
  instance::WakeRequest wake;
  wake.msg = 0x46C;
  wake.lParam = 0x203;
  wake.title = u"Title";
  EXPECT_EQ(instance::SendWakeUp(first.SocketPath(), wake, 200), 0u);
}

// A lock that cannot be taken is a failure with its reason, never taken as
// "no other instance": a missing or unwritable data folder, or something
// else in the lock file's place.
TEST(Instance, ALockFileThatCannotBeOpenedIsAFailureWithItsReason) {
  DataFolder d;
  std::filesystem::create_directories(d.file(".morvak-Dir.lock"));
  std::filesystem::create_directories(d.file("readonly"));
  chmod(d.file("readonly").c_str(), 0500);
  const struct {
    std::string dataDir, name;
    int error;
  } cases[] = {
      {d.file("missing/"), "TestLock", ENOENT},
      {d.dir(), "Dir", EISDIR},
      {d.file("readonly/"), "TestLock", EACCES},
  };
  for (const auto& c : cases) {
    if (c.error == EACCES && geteuid() == 0) continue;  // root writes anywhere
    instance::CInstanceLock lock;
    EXPECT_EQ(lock.Acquire(c.dataDir, c.name), instance::LockResult::Failed) << c.dataDir;
    EXPECT_EQ(lock.Error(), c.error) << c.dataDir;
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Path(), c.dataDir + ".morvak-" + c.name + ".lock");
  }
}

// The data folder a link into a mount point: while an instance runs, a disk
// is mounted there (here the link is turned to another folder, which the
// path then names alike). A later start on the same data folder still finds
// the lock held, though the folder it now reaches holds no lock file of a
// running instance; released, the lock is free again.
TEST(Instance, ALockStaysHeldWhenAnotherFolderTakesTheDataFoldersPlace) {
  TempDir d;
  std::filesystem::create_directories(d.file("before"));
  std::filesystem::create_directories(d.file("mounted"));
  ASSERT_EQ(symlink(d.file("before").c_str(), d.file("data").c_str()), 0);
  instance::CInstanceLock first;
  ASSERT_EQ(first.Acquire(d.file("data/"), "TestLock"), instance::LockResult::Taken);
  EXPECT_EQ(instance::BesideLockPathFor(d.file("data/"), "TestLock"), d.file(".morvak-data-TestLock.lock"));
  EXPECT_TRUE(std::filesystem::exists(d.file("before/.morvak-TestLock.lock")));

  ASSERT_EQ(unlink(d.file("data").c_str()), 0);
  ASSERT_EQ(symlink(d.file("mounted").c_str(), d.file("data").c_str()), 0);
  EXPECT_EQ(AcquireInChild(d.file("data/"), "TestLock"), instance::LockResult::HeldByOther);
  EXPECT_EQ(AcquireInChild(d.file("data"), "TestLock"), instance::LockResult::HeldByOther) << "without its '/'";
  first.Release();
  EXPECT_EQ(AcquireInChild(d.file("data/"), "TestLock"), instance::LockResult::Taken);
}

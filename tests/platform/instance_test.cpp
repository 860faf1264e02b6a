#include "platform/instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/fusemount.h"
#include "support/tempdir.h"

namespace {

// Whether another process can take the lock `name` of `dataDir` (flock is
// per open file: another process sees this one's lock as held).
// With `uid`, the child runs as that account (the test runs as root).
instance::LockResult AcquireInChild(const std::string& dataDir, const std::string& name, uid_t uid = uid_t(-1)) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (uid != uid_t(-1) && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(99);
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
  const std::string uid = std::to_string(geteuid());
  EXPECT_EQ(first.Path(), d.file(".morvak-TestLock-" + uid + ".lock"));
  EXPECT_EQ(first.SocketPath(), d.file(".morvak-TestLock-" + uid + ".sock"));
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
  const std::string uid = std::to_string(geteuid());
  std::filesystem::create_directories(d.file(".morvak-Dir-" + uid + ".lock"));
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
    EXPECT_EQ(lock.Path(), c.dataDir + ".morvak-" + c.name + "-" + uid + ".lock");
    EXPECT_EQ(lock.FailedPath(), lock.Path());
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
  const std::string uid = std::to_string(geteuid());
  EXPECT_EQ(instance::BesideLockPathFor(d.file("data/"), "TestLock"), d.file(".morvak-data-TestLock-" + uid + ".lock"));
  EXPECT_TRUE(std::filesystem::exists(d.file("before/.morvak-TestLock-" + uid + ".lock")));

  ASSERT_EQ(unlink(d.file("data").c_str()), 0);
  ASSERT_EQ(symlink(d.file("mounted").c_str(), d.file("data").c_str()), 0);
  EXPECT_EQ(AcquireInChild(d.file("data/"), "TestLock"), instance::LockResult::HeldByOther);
  EXPECT_EQ(AcquireInChild(d.file("data"), "TestLock"), instance::LockResult::HeldByOther) << "without its '/'";
  first.Release();
  EXPECT_EQ(AcquireInChild(d.file("data/"), "TestLock"), instance::LockResult::Taken);
}

// A lock file is outside input, judged by what this user can do with it. In
// a shared parent folder (mode 1777, as /tmp) the file beside the data
// folder can be another account's, held by that account's instance: it is
// never taken for this user's instance (whose names carry the user's id). A
// file at this user's name that this user may not write is held when a
// process holds it (a program runs: nobody is told to remove it) and refused
// as no sign of an instance when none does; one this user may not even
// read says nothing either way and is a failure. One the user can open and
// lock is the user's own whatever owner it shows, as a network share or a
// FAT disk mounted with a fixed owner shows every file. A FIFO or a link at
// a lock's name is a failure with its reason, and the open never waits.
TEST(Instance, ALockFileOfAnotherAccountOrNoRegularFileIsNeverTakenForARunningInstance) {
  TempDir top;
  std::filesystem::create_directories(top.file("data"));
  ASSERT_EQ(chmod(top.path().c_str(), 01777), 0);
  ASSERT_EQ(chmod(top.file("data").c_str(), 01777), 0);
  const std::string dataDir = top.file("data/");
  const std::string beside = instance::BesideLockPathFor(dataDir, "TestLock");
  const std::string inside = instance::LockPathFor(dataDir, "TestLock");
  // Holds a lock file for its owner's instance; the file keeps its bytes.
  const auto hold = [](const std::string& path, uid_t owner, mode_t mode = 0644) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, "theirs", 6), 6);
    EXPECT_EQ(fchown(fd, owner, owner), 0);
    EXPECT_EQ(fchmod(fd, mode), 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  };
  const auto bytes = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  };
  if (geteuid() == 0) {
    // The user is a plain account; another account has its own files.
    constexpr uid_t kUser = 1234, kOther = 4321;
    const auto asUser = [&](std::string path) {
      const std::string mine = "-" + std::to_string(geteuid()) + ".lock";
      return path.replace(path.size() - mine.size(), mine.size(), "-" + std::to_string(kUser) + ".lock");
    };
    // The name another account's instance of a version without user ids holds.
    const int old = hold(top.file(".morvak-data-TestLock.lock"), kOther);
    EXPECT_EQ(AcquireInChild(dataDir, "TestLock", kUser), instance::LockResult::Taken);
    close(old);
    for (const std::string& path : {asUser(beside), asUser(inside)}) {
      SCOPED_TRACE(path);
      const int fd = hold(path, kOther);
      EXPECT_EQ(AcquireInChild(dataDir, "TestLock", kUser), instance::LockResult::HeldByOther);
      close(fd);
      EXPECT_EQ(bytes(path), "theirs");
      struct stat st{};
      EXPECT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kOther);
      EXPECT_EQ(AcquireInChild(dataDir, "TestLock", kUser), instance::LockResult::NotOwned)
          << "not held: still not taken";
      // Not even readable: nothing can be told of it.
      ASSERT_EQ(chmod(path.c_str(), 0600), 0);
      const int unreadable = hold(path, kOther, 0600);
      EXPECT_EQ(AcquireInChild(dataDir, "TestLock", kUser),
                path == asUser(inside) ? instance::LockResult::Failed : instance::LockResult::Taken)
          << "beside the folder it is passed over as one that cannot be made; the folder's own lock stands";
      close(unreadable);
      // The same file as a mount with a fixed owner shows it: the user may
      // write it, and it is the user's own.
      ASSERT_EQ(chmod(path.c_str(), 0666), 0);
      EXPECT_EQ(AcquireInChild(dataDir, "TestLock", kUser), instance::LockResult::Taken);
      std::filesystem::remove(path);
    }
  }
  // Something else at the data folder's lock name.
  ASSERT_EQ(mkfifo(inside.c_str(), 0600), 0);
  {
    instance::CInstanceLock lock;
    EXPECT_EQ(lock.Acquire(dataDir, "TestLock"), instance::LockResult::Failed);
    EXPECT_EQ(lock.Error(), EINVAL);
  }
  std::filesystem::remove(inside);
  const std::string target = top.file("elsewhere.lock");
  ASSERT_EQ(symlink(target.c_str(), inside.c_str()), 0);
  {
    instance::CInstanceLock lock;
    EXPECT_EQ(lock.Acquire(dataDir, "TestLock"), instance::LockResult::Failed);
    EXPECT_EQ(lock.Error(), ELOOP);
  }
  EXPECT_FALSE(std::filesystem::exists(target)) << "the link was not followed";
}

// A share or a FAT disk mounted with a fixed owner shows every file as
// another account's, though this user makes, writes and locks them: the lock
// is the user's own there, and a second start finds it held.
TEST(Instance, ALockOnAMountThatShowsAnotherOwnerIsTheUsersOwn) {
  TempDir top;
  testsupport::FuseMount mount(testsupport::FuseKind::Bindfs, top.path(), "-u 4321 -g 4321");
  if (!mount.Unavailable().empty()) GTEST_SKIP() << mount.Unavailable();
  std::filesystem::create_directories(top.file("data"));
  const std::string dataDir = top.file("data/");
  instance::CInstanceLock lock;
  ASSERT_EQ(lock.Acquire(dataDir, "TestLock"), instance::LockResult::Taken);
  struct stat st{};
  ASSERT_EQ(stat(lock.Path().c_str(), &st), 0);
  EXPECT_NE(st.st_uid, geteuid()) << "the mount shows another owner";
  EXPECT_EQ(AcquireInChild(dataDir, "TestLock"), instance::LockResult::HeldByOther);
  lock.Release();
  EXPECT_EQ(AcquireInChild(dataDir, "TestLock"), instance::LockResult::Taken);
}

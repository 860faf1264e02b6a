#include "platform/virtualfs.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/tempdir.h"

using virtualfs::IsVirtualFileSystem;

// The system's own folders, what lies under them whether it exists or not,
// and links into them, against the user's folders beside them.
TEST(VirtualFileSystem, TheSystemsFoldersAndLinksIntoThemAreVirtualTheUsersAreNot) {
  TempDir d;
  d.write("Profiles/a.bkm", "x");
  std::filesystem::create_directory_symlink("/proc/self", d.file("intoproc"));
  std::filesystem::create_directory_symlink(d.file("Profiles"), d.file("toprofiles"));
  const struct {
    std::string path;
    bool isVirtual;
  } cases[] = {
      {"/proc", true},
      {"/proc/self/task", true},
      {"/proc/kmsg", true},
      {"/proc/self/no/such/folder/x.bkm", true},
      {"/sys", true},
      {"/sys/kernel", true},
      {"/dev", true},
      {"/dev/null", true},
      {"/dev/shm", true},
      {d.file("intoproc"), true},
      {d.file("intoproc/fd"), true},
      {"/process", false},
      {"/devices/x", false},
      {"/", false},
      {d.path(), false},
      {d.file("Profiles/a.bkm"), false},
      {d.file("toprofiles"), false},
      {d.file("Profiles/not/yet/b.bkm"), false},
      {"", false},
      {"relative/proc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsVirtualFileSystem(c.path), c.isVirtual) << c.path;
}

// Where the kernel's file systems are mounted elsewhere, their kind tells
// them: proc, sysfs and the device folder mounted into a user's folder, in
// a mount namespace of a child of its own, so that no mount outlives it.
TEST(VirtualFileSystem, TheKernelsFileSystemsMountedElsewhereAreVirtual) {
  TempDir d;
  for (const char* f : {"proc", "sys", "dev", "plain"}) std::filesystem::create_directory(d.file(f));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    if (mount("proc", d.file("proc").c_str(), "proc", 0, nullptr) != 0) _exit(77);
    if (mount("sysfs", d.file("sys").c_str(), "sysfs", 0, nullptr) != 0) _exit(77);
    if (mount("/dev", d.file("dev").c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(77);
    int wrong = 0;
    for (const char* f : {"proc", "proc/self", "sys", "sys/kernel", "dev", "dev/null"})
      wrong += !IsVirtualFileSystem(d.file(f));
    wrong += IsVirtualFileSystem(d.file("plain"));
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this account cannot mount in a namespace of its own";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "cases judged wrong";
}

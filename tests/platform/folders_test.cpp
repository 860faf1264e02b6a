#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dynlib.h"
#include "support/tempdir.h"

TEST(Folders, CreateWithParentsAndAtomicWrite) {
  TempDir d;
  std::string deep = d.file("a/b/c/");
  EXPECT_TRUE(folders::CreateDirectories(deep));
  EXPECT_TRUE(folders::IsDirectory(deep));

  std::string f = d.file("a/data.bin");
  ASSERT_TRUE(folders::WriteFileAtomic(f, "old", 3));
  ASSERT_TRUE(folders::WriteFileAtomic(f, "new!", 4));
  std::string got;
  ASSERT_TRUE(folders::ReadFileAll(f, got));
  EXPECT_EQ(got, "new!");

  // A folder that cannot be written keeps the old file and reports failure.
  if (geteuid() != 0) {
    chmod(d.file("a").c_str(), 0500);
    EXPECT_FALSE(folders::WriteFileAtomic(f, "lost", 4));
    chmod(d.file("a").c_str(), 0700);
    ASSERT_TRUE(folders::ReadFileAll(f, got));
    EXPECT_EQ(got, "new!");
  }
  EXPECT_FALSE(folders::WriteFileAtomic(d.file("nope/x"), "x", 1));
}

TEST(Folders, FindFileIgnoresCase) {
  TempDir d;
  d.write("Check_nr.png", "x");
  EXPECT_EQ(folders::FindFileNoCase(d.dir(), "check_NR.PNG"), d.file("Check_nr.png"));
  EXPECT_EQ(folders::FindFileNoCase(d.dir(), "missing.png"), d.file("missing.png"));
  EXPECT_EQ(folders::ToNativeSeparators("skins\\black\\"), "skins/black/");
}

TEST(Folders, EnvironmentOverrides) {
  setenv("MORVAK_DESKTOP_DIR", "/tmp/desk/", 1);
  setenv("MORVAK_DATA_HOME", "/tmp/data", 1);
  EXPECT_EQ(folders::DesktopDir(), "/tmp/desk");
  EXPECT_EQ(folders::LocalAppDataDir(), "/tmp/data");
  unsetenv("MORVAK_DESKTOP_DIR");
  unsetenv("MORVAK_DATA_HOME");
  EXPECT_FALSE(folders::ModuleDir().empty());
  EXPECT_EQ(folders::ModuleDir().back(), '/');
}

TEST(DynLib, OnlyAbsolutePaths) {
  EXPECT_EQ(dynlib::Load("libc.so.6"), nullptr);
  EXPECT_NE(dynlib::LastError().find("absolute"), std::string::npos);
  EXPECT_EQ(dynlib::Load("/nonexistent/libx.so"), nullptr);
}

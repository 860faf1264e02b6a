// The desktop folder from the user-dirs file of the desktop's configuration
// folder, and files in its place that are no text file of that kind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "support/tempdir.h"

namespace {

TEST(DesktopFolder, TakesTheFirstDesktopLineOfTheUserDirsFile) {
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"home-relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u/Desktop"},
      {"absolute, blanks around", "  XDG_DESKTOP_DIR=\"/srv/desk top\"  \r\n", "/srv/desk top"},
      {"without quotes", "XDG_DESKTOP_DIR=/d\n", "/d"},
      {"after other lines", "# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\nXDG_DESKTOP_DIR=\"$HOME/Arbeitsfl\xC3\xA4" "che\"",
       "/home/u/Arbeitsfl\xC3\xA4" "che"},
      {"first line wins", "XDG_DESKTOP_DIR=\"/one\"\nXDG_DESKTOP_DIR=\"/two\"\n", "/one"},
      {"relative path", "XDG_DESKTOP_DIR=\"Desktop\"\n", ""},
      {"first line names none", "XDG_DESKTOP_DIR=\"\"\nXDG_DESKTOP_DIR=\"/two\"\n", ""},
      {"no desktop line", "XDG_DOWNLOAD_DIR=\"$HOME/D\"\n", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(folders::DesktopFromUserDirs(c.text, "/home/u"), c.expected) << c.name;
}

// A FIFO (which would block the reader), a link to an endless device and a
// file too long for the format are passed over: the desktop is ~/Desktop.
TEST(DesktopFolder, AUserDirsFileThatIsNoSmallRegularFileIsPassedOver) {
  TempDir home;
  const char* oldHome = getenv("HOME");
  const std::string keptHome = oldHome ? oldHome : "";
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.file("cfg").c_str(), 1);
  unsetenv("MORVAK_DESKTOP_DIR");
  unsetenv("XDG_DESKTOP_DIR");
  const std::string dirs = home.file("cfg/user-dirs.dirs");
  home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/elsewhere\"\n");
  EXPECT_EQ(folders::DesktopDir(), "/elsewhere");

  ASSERT_EQ(unlink(dirs.c_str()), 0);
  ASSERT_EQ(mkfifo(dirs.c_str(), 0600), 0);
  EXPECT_EQ(folders::DesktopDir(), home.path() + "/Desktop") << "FIFO";

  ASSERT_EQ(unlink(dirs.c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", dirs.c_str()), 0);
  EXPECT_EQ(folders::DesktopDir(), home.path() + "/Desktop") << "link to /dev/zero";

  ASSERT_EQ(unlink(dirs.c_str()), 0);
  home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/elsewhere\"\n" + std::string(folders::kMaxUserDirsBytes, '#'));
  EXPECT_EQ(folders::DesktopDir(), home.path() + "/Desktop") << "too long";

  unsetenv("XDG_CONFIG_HOME");
  if (oldHome) setenv("HOME", keptHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace

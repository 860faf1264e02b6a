#include "platform/folders.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/dynlib.h"
#include "support/filekinds.h"
#include "support/tempdir.h"

using testsupport::KindAt;
using testsupport::MakeNode;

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

namespace {

// Every fsync of this program passes here while recording: the path synced
// and what the target file held at that moment.
struct SyncRecord {
  std::string path;
  std::string target;
};
std::mutex g_syncLock;
std::vector<SyncRecord> g_syncs;
std::string g_syncTarget;  // empty: not recording
std::atomic<int> g_failFolderSync{0};  // the errno a folder's flush fails with; 0: none fails

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (const int err = g_failFolderSync.load()) {
    struct stat st{};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      errno = err;
      return -1;
    }
  }
  {
    std::lock_guard<std::mutex> g(g_syncLock);
    if (!g_syncTarget.empty()) {
      char buf[4096];
      ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
      std::string now;
      folders::ReadFileAll(g_syncTarget, now);
      g_syncs.push_back({n > 0 ? std::string(buf, size_t(n)) : std::string(), now});
    }
  }
  return real(fd);
}

TEST(Folders, AtomicWriteSyncsTheFileBeforeAndTheFolderAfterTheRename) {
  TempDir d;
  const std::string f = d.file("pro.dct");
  ASSERT_TRUE(folders::WriteFileAtomic(f, "old", 3));
  {
    std::lock_guard<std::mutex> g(g_syncLock);
    g_syncTarget = f;
    g_syncs.clear();
  }
  ASSERT_TRUE(folders::WriteFileAtomic(f, "new!", 4));
  std::vector<SyncRecord> syncs;
  {
    std::lock_guard<std::mutex> g(g_syncLock);
    g_syncTarget.clear();
    syncs = g_syncs;
  }
  ASSERT_EQ(syncs.size(), 2u);
  // The temporary file, with the recognisable name, while the old file still stands.
  const std::string tmp = std::filesystem::path(syncs[0].path).filename().string();
  EXPECT_TRUE(folders::IsTempFileName(tmp)) << tmp;
  EXPECT_EQ(tmp.rfind(".pro.dct.", 0), 0u) << tmp;
  EXPECT_EQ(syncs[0].target, "old");
  // Then the folder, once the new file is in place.
  EXPECT_EQ(syncs[1].path, d.path());
  EXPECT_EQ(syncs[1].target, "new!");
  // Nothing is left beside the file, and it keeps the usual permissions.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.path()), {}), 1);
  struct stat st{};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A folder the disk cannot flush after the rename fails the write (errno):
// the new file stands in place, and the caller writes it again. A file
// system that keeps no flush of folders fails nothing.
TEST(Folders, AWriteWhoseFolderTheDiskCannotFlushFailsAndOneWithoutSuchAFlushDoesNot) {
  TempDir d;
  const std::string f = d.file("pro.dct");
  const struct {
    int err;
    bool written;
  } cases[] = {{EIO, false}, {ENOSPC, false}, {EINVAL, true}, {EROFS, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strerror(c.err));
    g_failFolderSync = c.err;
    errno = 0;
    const bool written = folders::WriteFileAtomic(f, "new!", 4);
    const int err = errno;
    g_failFolderSync = 0;
    EXPECT_EQ(written, c.written);
    if (!c.written) EXPECT_EQ(err, c.err);
    EXPECT_EQ(d.read("pro.dct"), "new!");
    ASSERT_TRUE(folders::WriteFileAtomic(f, "old", 3));
  }
}

TEST(Folders, StaleTemporaryFilesAreRemovedAndNothingElse) {
  TempDir data, outside;
  const std::vector<std::string> stale = {".pro.dct.morvak-tmp.a1B2c3", ".curid.dct.morvak-tmp.zzzzzz",
                                          "Mac/sub/.m.mcf.morvak-tmp.Q9w8e7"};
  const std::vector<std::string> foreign = {"pro.dct", "notes.txt", ".pro.dct.tmp123456", "x.morvak-tmp.abcdef",
                                            ".y.morvak-tmp.abc", "Mac/sub/m.mcf", ".z.morvak-tmp.abcdefg"};
  for (const auto& n : stale) data.write(n, "stale");
  for (const auto& n : foreign) data.write(n, "keep");
  // A folder reached through a symbolic link is not the program's.
  outside.write(".o.morvak-tmp.abcdef", "theirs");
  std::filesystem::create_directory_symlink(outside.path(), data.file("link"));
  std::filesystem::create_directories(data.file(".d.morvak-tmp.abcdef"));

  EXPECT_EQ(folders::RemoveStaleTempFiles(data.dir()), 3);
  for (const auto& n : stale) EXPECT_FALSE(std::filesystem::exists(data.file(n))) << n;
  for (const auto& n : foreign) EXPECT_EQ(data.read(n), "keep") << n;
  EXPECT_EQ(outside.read(".o.morvak-tmp.abcdef"), "theirs");
  EXPECT_TRUE(std::filesystem::is_directory(data.file(".d.morvak-tmp.abcdef")));
  EXPECT_EQ(folders::RemoveStaleTempFiles(data.file("missing")), 0);
}

// The names the program makes from a file's name fit wherever that name
// fits: the name itself while it leaves room, else its first bytes (never
// part of a character) and a digest of it, which still tells it from any
// other name.
TEST(Folders, TemporaryAndSaveNamesFitAnyNameTheSystemAllows) {
  TempDir d;
  std::string cjk;
  for (int i = 0; i < 85; ++i) cjk += "\xE6\x96\x87";  // 255 bytes
  const folders::ContentMark mark{675072, 0xfedcba9876543210ull};
  for (const std::string& name : {std::string("pro.dct"), cjk.substr(0, 192), cjk, std::string(255, 'n'),
                                  std::string(236, 'a'), std::string(237, 'a')}) {
    SCOPED_TRACE(name.size());
    for (const std::string& made : {folders::TempFileTemplate(d.file(name)),
                                    folders::SaveFileTemplate(d.file(name), mark, &mark)}) {
      const std::string base = std::filesystem::path(made).filename().string();
      EXPECT_LE(base.size(), 255u) << base;
      std::string copy = made;
      const int fd = mkostemp(copy.data(), O_CLOEXEC);
      ASSERT_GE(fd, 0) << strerror(errno);
      close(fd);
      std::filesystem::remove(copy);
    }
    std::string made = folders::SaveFileTemplate(d.file(name), mark, nullptr);
    made.replace(made.size() - folders::kTempRandomChars, folders::kTempRandomChars, "AbCdEf");
    folders::SaveLeftover l;
    ASSERT_TRUE(folders::ParseSaveFileName(std::filesystem::path(made).filename().string(), &l));
    EXPECT_TRUE(folders::NamePartOf(l.original, name));
    EXPECT_EQ(l.original == name, name.size() <= 210u);
    // A character is never cut: every byte of it or none.
    const size_t keep = l.original == name ? name.size() : l.original.size() - 17;
    EXPECT_TRUE(keep == name.size() || (static_cast<unsigned char>(name[keep]) & 0xC0) != 0x80) << keep;
    EXPECT_FALSE(folders::NamePartOf(l.original, name + "x"));
    EXPECT_FALSE(folders::NamePartOf(l.original, "x" + name));
    EXPECT_TRUE(folders::IsTempFileName(std::filesystem::path(folders::TempFileTemplate(d.file(name))).filename()));
  }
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

// The data, state and desktop folders without a usable HOME (unset, empty,
// relative): below the account's own home from the system's user database,
// never below a folder every account shares; the state folder by the base
// directory rules as the data folder.
TEST(Folders, WithoutAUsableHomeTheFoldersAreBelowTheAccountsHomeFromTheUserDatabase) {
  const std::string account = folders::HomeOfAccount(getuid());
  ASSERT_FALSE(account.empty()) << "this account has a home in the user database";
  ASSERT_EQ(account[0], '/');
  EXPECT_EQ(folders::HomeOfAccount(uid_t(0x7ffffff3)), "") << "an account the database does not know";
  std::map<std::string, std::optional<std::string>> kept;
  for (const char* name : {"HOME", "MORVAK_DATA_HOME", "XDG_DATA_HOME", "MORVAK_STATE_HOME", "XDG_STATE_HOME",
                           "MORVAK_DESKTOP_DIR", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME"}) {
    const char* v = getenv(name);
    kept[name] = v ? std::optional<std::string>(v) : std::nullopt;
    unsetenv(name);
  }
  const struct {
    const char* what;
    const char* home;  // null: unset
  } cases[] = {{"unset", nullptr}, {"empty", ""}, {"relative", "home/someone"}, {"dot", "./"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.home) setenv("HOME", c.home, 1);
    else unsetenv("HOME");
    EXPECT_EQ(folders::LocalAppDataDir(), account + "/.local/share");
    EXPECT_EQ(folders::StateDir(), account + "/.local/state");
    EXPECT_EQ(folders::DesktopDir().rfind(account + "/", 0), 0u) << folders::DesktopDir();
  }
  // The state folder follows the rules of the data folder.
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(folders::StateDir(), "/home/u/.local/state");
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(folders::StateDir(), "/home/u/.local/state");
  setenv("XDG_STATE_HOME", "/xdg/state/", 1);
  EXPECT_EQ(folders::StateDir(), "/xdg/state");
  setenv("MORVAK_STATE_HOME", "/test/state", 1);
  EXPECT_EQ(folders::StateDir(), "/test/state");
  folders::TakeIgnoredEnvironment();
  for (const auto& [name, value] : kept) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

// One open folder listed twice, as a walk and a later look at the same
// folder do: each listing names every entry, and the caller's descriptor
// keeps its own read position (a listing through a copy of it would share
// that position and leave the next one nothing to read).
TEST(Folders, EveryListingOfOneOpenFolderListsItWhole) {
  TempDir d;
  d.write("a.mcf", "x");
  d.write("b.mcf", "y");
  std::filesystem::create_directories(d.file("sub"));
  const int fd = open(d.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> all = {"a.mcf", "b.mcf", "sub"};
  EXPECT_EQ(sorted(folders::FolderEntries(fd)), all) << "first listing";
  std::vector<unsigned char> types;
  const std::vector<std::string> again = folders::FolderEntries(fd, &types);
  EXPECT_EQ(sorted(again), all) << "second listing";
  ASSERT_EQ(types.size(), again.size());
  for (size_t i = 0; i < again.size(); ++i) {
    if (types[i] != DT_UNKNOWN) {
      EXPECT_EQ(types[i] == DT_DIR, again[i] == "sub") << again[i];
    }
  }
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << "the caller's read position is its own";
  close(fd);
}

// An entry's type comes from the listing where the file system tells it and
// from the entry itself where it does not (DT_UNKNOWN, as on many network and
// FUSE disks): both give the same answer, and a link is never taken for what
// it names.
TEST(Folders, AnEntrysTypeIsTheSameFromTheListingAndFromTheEntryItself) {
  TempDir d;
  d.write("a.mcf", "x");
  std::filesystem::create_directories(d.file("sub"));
  std::filesystem::create_symlink(d.file("a.mcf"), d.file("to-file.mcf"));
  std::filesystem::create_directory_symlink(d.file("sub"), d.file("to-folder"));
  ASSERT_EQ(mkfifo(d.file("pipe").c_str(), 0600), 0);
  const int fd = open(d.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::map<std::string, folders::EntryType> expected = {{"a.mcf", folders::EntryType::File},
                                                              {"sub", folders::EntryType::Folder},
                                                              {"to-file.mcf", folders::EntryType::Link},
                                                              {"to-folder", folders::EntryType::Link},
                                                              {"pipe", folders::EntryType::Other}};
  std::vector<unsigned char> types;
  const std::vector<std::string> names = folders::FolderEntries(fd, &types);
  ASSERT_EQ(names.size(), expected.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(folders::TypeOfEntry(fd, names[i], types[i]), expected.at(names[i])) << names[i] << " as listed";
    EXPECT_EQ(folders::TypeOfEntry(fd, names[i], DT_UNKNOWN), expected.at(names[i])) << names[i] << " by itself";
  }
  EXPECT_EQ(folders::TypeOfEntry(fd, "gone.mcf", DT_UNKNOWN), folders::EntryType::Gone);
  close(fd);
}

TEST(DynLib, OnlyAbsolutePaths) {
  EXPECT_EQ(dynlib::Load("libc.so.6"), nullptr);
  EXPECT_NE(dynlib::LastError().find("absolute"), std::string::npos);
  EXPECT_EQ(dynlib::Load("/nonexistent/libx.so"), nullptr);
}

TEST(Folders, TheStoredFileReaderTakesOnlyRegularFilesOfTheRightSize) {
  TempDir d;
  d.write("four", "ABCD");
  d.write("six", "ABCDEF");
  d.write("two", "AB");
  d.write("empty", "");
  ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);  // must not hang the reader
  ASSERT_TRUE(MakeNode("socket", d.file("socket")));     // cannot be opened at all
  ASSERT_EQ(symlink(d.file("four").c_str(), d.file("link").c_str()), 0);
  ASSERT_EQ(symlink(d.file("socket").c_str(), d.file("link-socket").c_str()), 0);
  std::filesystem::create_directories(d.file("folder"));
  using folders::ReadResult;
  using folders::SizeRule;
  const struct {
    const char* name;
    SizeRule rule;
    bool noFollow;
    ReadResult result;
    std::string bytes;  // what `out` holds afterwards, from "...."
    size_t fileSize, got;
  } cases[] = {
      {"four", SizeRule::Exact, false, ReadResult::Ok, "ABCD", 4, 4},
      {"six", SizeRule::Exact, false, ReadResult::WrongSize, "....", 6, 0},
      {"two", SizeRule::Exact, false, ReadResult::WrongSize, "....", 2, 0},
      {"six", SizeRule::AtLeast, false, ReadResult::Ok, "ABCD", 6, 4},
      {"two", SizeRule::AtLeast, false, ReadResult::WrongSize, "....", 2, 0},
      {"two", SizeRule::UpTo, false, ReadResult::Ok, "AB..", 2, 2},
      {"six", SizeRule::UpTo, false, ReadResult::Ok, "ABCD", 6, 4},
      {"empty", SizeRule::UpTo, false, ReadResult::Empty, "....", 0, 0},
      {"missing", SizeRule::Exact, false, ReadResult::CannotOpen, "....", 0, 0},
      {"fifo", SizeRule::UpTo, false, ReadResult::NotRegular, "....", 0, 0},
      {"folder", SizeRule::UpTo, false, ReadResult::NotRegular, "....", 0, 0},
      {"socket", SizeRule::UpTo, false, ReadResult::NotRegular, "....", 0, 0},
      {"link-socket", SizeRule::UpTo, false, ReadResult::NotRegular, "....", 0, 0},
      {"link", SizeRule::Exact, false, ReadResult::Ok, "ABCD", 4, 4},
      {"link", SizeRule::Exact, true, ReadResult::CannotOpen, "....", 0, 0},
      {"link-socket", SizeRule::UpTo, true, ReadResult::CannotOpen, "....", 0, 0},
  };
  for (const auto& c : cases) {
    char out[4] = {'.', '.', '.', '.'};
    folders::ReadInfo info;
    EXPECT_EQ(folders::ReadFileExact(d.file(c.name), out, sizeof out, c.rule, c.noFollow, &info), c.result) << c.name;
    EXPECT_EQ(std::string(out, 4), c.bytes) << c.name;
    EXPECT_EQ(info.fileSize, c.fileSize) << c.name;
    EXPECT_EQ(info.got, c.got) << c.name;
  }
  // In a folder walk a link is never followed.
  const int dfd = open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
  char out[4];
  EXPECT_EQ(folders::ReadFileExactAt(dfd, "four", out, 4), ReadResult::Ok);
  EXPECT_EQ(folders::ReadFileExactAt(dfd, "link", out, 4), ReadResult::CannotOpen);
  close(dfd);
}

// A link whose file cannot be reached (a link into a synced or network folder
// not mounted yet) is told apart from a link to a file not there yet in a
// folder that is there, which a write makes, and from everything that is
// there, readable or not.
TEST(Folders, ALinkIsOutOfReachWhenTheFolderOfItsFileIsNotThereOrItsChainCannotBeWalked) {
  TempDir d, synced;
  synced.write("there/pro.dct", "mine");
  synced.write("plain", "a file");
  std::filesystem::create_directories(synced.file("empty"));
  const std::string away = synced.file("unmounted/Morvak/pro.dct");
  const struct {
    const char* name;
    std::string linksTo;  // empty: no link at this name
    bool outOfReach;
    std::string target;  // what the chain ends at, when out of reach
    int err;
  } cases[] = {
      {"to a file", synced.file("there/pro.dct"), false, "", 0},
      {"to a file not there yet", synced.file("empty/pro.dct"), false, "", 0},
      {"to a folder", synced.file("empty"), false, "", 0},
      {"into a folder not there", away, true, away, ENOENT},
      {"relative, into a folder not there", "../" + std::filesystem::path(synced.path()).filename().string() +
                                                "/unmounted/Morvak/pro.dct",
       true, d.dir() + "../" + std::filesystem::path(synced.path()).filename().string() + "/unmounted/Morvak/pro.dct",
       ENOENT},
      {"to a link into a folder not there", "into a folder not there", true, away, ENOENT},
      {"through a file as a folder", synced.file("plain/pro.dct"), true, synced.file("plain/pro.dct"), ENOTDIR},
      {"in a loop", "in a loop", true, "in a loop", ELOOP},
  };
  for (const auto& c : cases)
    ASSERT_EQ(symlink(c.linksTo.c_str(), d.file(c.name).c_str()), 0) << c.name;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string target = "unchanged";
    int err = 0;
    EXPECT_EQ(folders::LinkOutOfReach(d.file(c.name), &target, &err), c.outOfReach);
    EXPECT_EQ(target, c.outOfReach ? c.target : "unchanged");
    EXPECT_EQ(err, c.err);
  }
  // No link: a file, nothing at all, a folder.
  d.write("file", "x");
  for (const std::string name : {"file", "nothing", ""}) EXPECT_FALSE(folders::LinkOutOfReach(d.file(name))) << name;
  // The folder appears (mounted): the link reaches its file.
  synced.write("unmounted/Morvak/pro.dct", "mine");
  EXPECT_FALSE(folders::LinkOutOfReach(d.file("into a folder not there")));
  EXPECT_FALSE(folders::LinkOutOfReach(d.file("to a link into a folder not there")));
}

TEST(Folders, ReadingAWholeFileHasALimitAndRefusesFoldersAndLinks) {
  TempDir d;
  d.write("f", "0123456789");
  ASSERT_EQ(symlink(d.file("f").c_str(), d.file("link").c_str()), 0);
  std::string got;
  EXPECT_TRUE(folders::ReadFileAll(d.file("f"), got, 10));
  EXPECT_EQ(got, "0123456789");
  EXPECT_FALSE(folders::ReadFileAll(d.file("f"), got, 9));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_FALSE(folders::ReadFileAll(d.path(), got));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(folders::ReadFileAll(d.file("link"), got));
  EXPECT_FALSE(folders::ReadFileAll(d.file("link"), got, SIZE_MAX, true));
}
// A file the user made a symbolic link to another folder (a synced or
// backed-up one) stays a link when it is saved: the file it names gets the
// new bytes, through a temporary file beside that file, and keeps its
// permissions; a link to nothing makes the file it names. A new file is 0644,
// a chain of links too long (here a loop) is refused and writes nothing, and
// a write that may not replace keeps a link as it keeps a file.
TEST(Folders, ASaveThroughASymbolicLinkWritesTheFileItNamesAndKeepsItsMode) {
  TempDir d, synced;
  auto mode = [](const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  auto isLink = [](const std::string& p) {
    struct stat st{};
    return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  synced.write("pro.dct", "old");
  ASSERT_EQ(chmod(synced.file("pro.dct").c_str(), 0600), 0);
  synced.write("sub/curid.dct", "old");
  ASSERT_EQ(chmod(synced.file("sub/curid.dct").c_str(), 0640), 0);
  ASSERT_EQ(symlink(synced.file("pro.dct").c_str(), d.file("pro.dct").c_str()), 0);
  // A relative link, reached through a second link.
  ASSERT_EQ(symlink(("../" + std::filesystem::path(synced.path()).filename().string() + "/sub/curid.dct").c_str(),
                    d.file("curid.dct").c_str()),
            0);
  ASSERT_EQ(symlink("curid.dct", d.file("second").c_str()), 0);
  ASSERT_EQ(symlink(synced.file("gone/../keycfg.kyg").c_str(), d.file("keycfg.kyg").c_str()), 0);
  std::filesystem::create_directories(synced.file("gone"));
  ASSERT_EQ(symlink("loop2", d.file("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", d.file("loop2").c_str()), 0);
  d.write("plain", "old");
  ASSERT_EQ(chmod(d.file("plain").c_str(), 0600), 0);

  {
    std::lock_guard<std::mutex> g(g_syncLock);
    g_syncTarget = synced.file("pro.dct");
    g_syncs.clear();
  }
  ASSERT_TRUE(folders::WriteFileAtomic(d.file("pro.dct"), "new pro", 7));
  std::vector<SyncRecord> syncs;
  {
    std::lock_guard<std::mutex> g(g_syncLock);
    g_syncTarget.clear();
    syncs = g_syncs;
  }
  ASSERT_EQ(syncs.size(), 2u);
  EXPECT_EQ(std::filesystem::path(syncs[0].path).parent_path().string(), synced.path()) << "temporary file beside the target";
  EXPECT_EQ(syncs[1].path, synced.path());
  EXPECT_TRUE(isLink(d.file("pro.dct")));
  EXPECT_EQ(synced.read("pro.dct"), "new pro");
  EXPECT_EQ(mode(synced.file("pro.dct")), 0600u);

  ASSERT_TRUE(folders::WriteFileAtomic(d.file("second"), "id", 2));
  EXPECT_TRUE(isLink(d.file("second")));
  EXPECT_TRUE(isLink(d.file("curid.dct")));
  EXPECT_EQ(synced.read("sub/curid.dct"), "id");
  EXPECT_EQ(mode(synced.file("sub/curid.dct")), 0640u);

  ASSERT_TRUE(folders::WriteFileAtomic(d.file("keycfg.kyg"), "made", 4)) << std::strerror(errno);
  EXPECT_TRUE(isLink(d.file("keycfg.kyg")));
  EXPECT_EQ(synced.read("keycfg.kyg"), "made");
  EXPECT_EQ(mode(synced.file("keycfg.kyg")), 0644u);

  ASSERT_TRUE(folders::WriteFileAtomic(d.file("plain"), "new", 3));
  EXPECT_EQ(mode(d.file("plain")), 0600u);
  ASSERT_TRUE(folders::WriteFileAtomic(d.file("fresh"), "new", 3));
  EXPECT_EQ(mode(d.file("fresh")), 0644u);

  EXPECT_FALSE(folders::WriteFileAtomic(d.file("loop1"), "x", 1));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(isLink(d.file("loop1")));

  EXPECT_FALSE(folders::WriteFileAtomic(d.file("pro.dct"), "other", 5, /*noReplace*/ true));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(isLink(d.file("pro.dct")));
  EXPECT_EQ(synced.read("pro.dct"), "new pro");

  for (const TempDir* folder : {&d, &synced})
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder->path()))
      EXPECT_FALSE(folders::IsTempFileName(e.path().filename().string())) << e.path();
}


// A copy streams through the atomic writer: a sparse file of 100 GB is
// refused by its size, a link or FIFO is never opened, and without
// replacing an existing target stays as it was.
TEST(Folders, ACopyStreamsWithinItsLimitAndNeverReplacesWhenAskedNot) {
  TempDir d;
  d.write("f", "0123456789");
  const std::string huge = d.write("huge", "");
  ASSERT_EQ(truncate(huge.c_str(), off_t(100) << 30), 0);
  ASSERT_EQ(symlink(d.file("f").c_str(), d.file("link").c_str()), 0);
  ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
  std::string got;
  EXPECT_FALSE(folders::ReadFileAll(huge, got));
  EXPECT_EQ(errno, EFBIG);

  EXPECT_TRUE(folders::CopyFileAtomic(d.file("f"), d.file("copy"), 10, false));
  EXPECT_EQ(d.read("copy"), "0123456789");
  EXPECT_FALSE(folders::CopyFileAtomic(d.file("f"), d.file("small"), 9, false));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_FALSE(folders::CopyFileAtomic(huge, d.file("big"), size_t(1) << 30, false));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_FALSE(folders::CopyFileAtomic(d.file("link"), d.file("l2"), 10, false));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(folders::CopyFileAtomic(d.file("fifo"), d.file("f2"), 10, false));
  d.write("kept", "old");
  EXPECT_FALSE(folders::CopyFileAtomic(d.file("f"), d.file("kept"), 10, true));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(d.read("kept"), "old");
  EXPECT_FALSE(folders::WriteFileAtomic(d.file("kept"), "new", 3, true));
  EXPECT_EQ(d.read("kept"), "old");
  for (const char* gone : {"small", "big", "l2", "f2"}) EXPECT_FALSE(folders::PathExists(d.file(gone))) << gone;
  int temporaries = 0;
  for (const auto& e : std::filesystem::directory_iterator(d.path()))
    temporaries += folders::IsTempFileName(e.path().filename().string());
  EXPECT_EQ(temporaries, 0) << "a failed copy leaves no temporary file";
}


// Only a regular file is replaced: a save through the atomic writer refuses
// a folder, a FIFO, a socket or a device node, and a link to one of them,
// leaves each where and as it is, and says why (EISDIR for a folder, EINVAL
// for the rest). A copy onto one is refused the same way.
TEST(Folders, ASaveNeverReplacesAFolderFifoSocketOrDeviceNodeNorThroughALink) {
  TempDir d;
  std::filesystem::create_directories(d.file("folder"));
  ASSERT_TRUE(MakeNode("fifo", d.file("fifo")));
  ASSERT_TRUE(MakeNode("socket", d.file("socket")));
  // A node of the null device of our own (root may make one; others cannot,
  // and the row is left out).
  const bool device = MakeNode("device", d.file("device"));
  d.write("source", "bytes");
  const struct {
    const char* name;
    int err;
  } targets[] = {{"folder", EISDIR}, {"fifo", EINVAL}, {"socket", EINVAL}, {"device", EINVAL}};
  for (const auto& t : targets) {
    const std::string kind = t.name;
    if (kind == "device" && !device) continue;
    const std::string link = d.file("link-" + kind);
    ASSERT_EQ(symlink(d.file(kind).c_str(), link.c_str()), 0);
    for (const std::string& path : {d.file(kind), link}) {
      SCOPED_TRACE(path);
      errno = 0;
      EXPECT_FALSE(folders::WriteFileAtomic(path, "new", 3));
      EXPECT_EQ(errno, t.err);
      errno = 0;
      EXPECT_FALSE(folders::CopyFileAtomic(d.file("source"), path, 100, false));
      EXPECT_EQ(errno, t.err);
      EXPECT_EQ(KindAt(d.file(kind)), kind);
    }
    EXPECT_EQ(KindAt(link), "link");
  }
  for (const auto& e : std::filesystem::recursive_directory_iterator(d.path()))
    EXPECT_FALSE(folders::IsTempFileName(e.path().filename().string())) << e.path();
  // A missing file is made, as before.
  EXPECT_TRUE(folders::WriteFileAtomic(d.file("new"), "new", 3));
  EXPECT_EQ(d.read("new"), "new");
}

// A data folder that the user made a symbolic link (kept on another disk or
// in a synced folder) is cleared of the temporary files that interrupted
// saves left in it; links below it are still not followed.
TEST(Folders, StaleTemporaryFilesAreRemovedThroughADataFolderThatIsALink) {
  TempDir real, outside, home;
  real.write(".pro.dct.morvak-tmp.a1B2c3", "stale");
  real.write("Mac/.m.mcf.morvak-tmp.Q9w8e7", "stale");
  real.write("pro.dct", "keep");
  outside.write(".o.morvak-tmp.abcdef", "theirs");
  std::filesystem::create_directory_symlink(outside.path(), real.file("elsewhere"));
  std::filesystem::create_directory_symlink(real.path(), home.file("MorvakTest"));

  EXPECT_EQ(folders::RemoveStaleTempFiles(home.file("MorvakTest/")), 2);
  EXPECT_FALSE(std::filesystem::exists(real.file(".pro.dct.morvak-tmp.a1B2c3")));
  EXPECT_FALSE(std::filesystem::exists(real.file("Mac/.m.mcf.morvak-tmp.Q9w8e7")));
  EXPECT_EQ(real.read("pro.dct"), "keep");
  EXPECT_EQ(outside.read(".o.morvak-tmp.abcdef"), "theirs");
  EXPECT_TRUE(std::filesystem::is_symlink(home.file("MorvakTest")));
}

/*
 * Checks the ini reader, writer, cache and file check through real files in temporary folders.
 * Each read case writes a file, clears the cache where a path is reused, and compares the value
 * returned with the expected one. Write tests read the raw bytes back to show that only the target
 * line changes and that line ends are kept. The cache test edits a file behind a read without
 * changing its size or modification time, and the size tests use sparse files to go past the
 * reader's limit.
 */
#include "platform/ini.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "base/strutil.h"

#include "support/tempdir.h"

namespace {

// One read case: the raw bytes of the file and the value expected for section and key, with u"def"
// standing for the default.
struct ReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  std::u16string expected;
};

TEST(IniRead, Semantics) {
  // "first section wins" expects the default because Title sits only in the second [OPT], so only
  // the first section with a name is searched.
  const ReadCase cases[] = {
      {"plain", "[OPT]\nTitle=Hello\n", "OPT", "Title", u"Hello"},
      {"case-insensitive names", "[opt]\ntitle=Hello\n", "OPT", "TITLE", u"Hello"},
      {"blanks trimmed", "  [ OPT ]  \n  Title  =   Hello World  \n", "OPT", "Title", u"Hello World"},
      {"one pair of quotes removed", "[OPT]\nTitle=\"\"Hi\"\"\n", "OPT", "Title", u"\"Hi\""},
      {"comment line", "[OPT]\n;Title=No\nTitle=Yes\n", "OPT", "Title", u"Yes"},
      {"hash is not a comment", "[OPT]\n#x=1\nTitle=#Yes\n", "OPT", "Title", u"#Yes"},
      {"first key wins", "[OPT]\nTitle=A\nTitle=B\n", "OPT", "Title", u"A"},
      {"first section wins", "[OPT]\nX=1\n[OPT]\nTitle=B\n", "OPT", "Title", u"def"},
      {"line without = ignored", "[OPT]\nTitle\nTitle=Z\n", "OPT", "Title", u"Z"},
      {"CRLF", "[OPT]\r\nTitle=Win\r\n", "OPT", "Title", u"Win"},
      {"bare CR", "[OPT]\rA=1\rTitle=Mac\r", "OPT", "Title", u"Mac"},
      {"bare CR, last line unended", "[OPT]\rTitle=Mac", "OPT", "Title", u"Mac"},
      {"CR, LF and CRLF mixed", "[X]\rA=1\n[OPT]\r\nB=2\rTitle=Mixed\n", "OPT", "Title", u"Mixed"},
      {"CR CRLF is an empty line between", "[OPT]\r\r\nTitle=Two\r\r\n", "OPT", "Title", u"Two"},
      {"UTF-16LE with bare CR", std::string("\xFF\xFE[\0O\0P\0T\0]\0\r\0T\0=\0\xE9\0\r\0", 22), "OPT", "T", u"\u00E9"},
      {"UTF-8 BOM", "\xEF\xBB\xBF[OPT]\nTitle=\xC3\xA9t\xC3\xA9\n", "OPT", "Title", u"\u00E9t\u00E9"},
      {"UTF-16LE BOM", std::string("\xFF\xFE[\0O\0P\0T\0]\0\n\0T\0=\0\xE9\0\n\0", 22), "OPT", "T", u"\u00E9"},
      {"value with =", "[OPT]\nA=b=c\n", "OPT", "A", u"b=c"},
      {"missing key", "[OPT]\nA=1\n", "OPT", "B", u"def"},
      {"missing section", "[MS]\nA=1\n", "OPT", "A", u"def"},
      {"key before any section", "A=1\n[OPT]\n", "OPT", "A", u"def"},
      {"empty value", "[OPT]\nA=\n", "OPT", "A", u""},
  };
  for (const auto& c : cases) {
    TempDir d;
    std::string f = d.write("t.ini", c.file);
    // Clearing the cache makes each case parse its own file instead of depending on what an
    // earlier case left cached.
    ini::ClearCache();
    EXPECT_EQ(ini::ReadString(f, c.section, c.key, u"def", 100), c.expected) << c.name;
  }
  // An unreadable path gives the default, like a missing key.
  EXPECT_EQ(ini::ReadString("/nonexistent/x.ini", "A", "B", u"d", 10), u"d");
}

// Every case expects the default to be trimmed the way a stored value is, whether the key or the
// whole file is missing.
TEST(IniRead, DefaultLosesItsTrailingBlanksAsAStoredValueDoes) {
  const struct {
    std::u16string def;
    size_t buf;
    std::u16string expected;
  } cases[] = {
      {u"abc  ", 100, u"abc"},
      {u"abc \t ", 100, u"abc"},
      {u"  abc ", 100, u"  abc"},  // leading blanks stay, as the system's call keeps them
      {u"   ", 100, u""},
      {u"ab   ", 3, u"ab"},
      {u"a b", 100, u"a b"},
  };
  TempDir d;
  const std::string f = d.write("t.ini", "[OPT]\nA=1\n");
  for (const auto& c : cases) {
    EXPECT_EQ(ini::ReadString(f, "OPT", "Missing", c.def, c.buf), c.expected) << ToUtf8(c.def);
    // none.ini is never written, so this runs the same default through the missing-file path.
    EXPECT_EQ(ini::ReadString(d.file("none.ini"), "OPT", "A", c.def, c.buf), c.expected) << ToUtf8(c.def);
  }
}

TEST(IniRead, StringCutToBufferMinusOne) {
  TempDir d;
  std::string f = d.write("t.ini", "[OPT]\nVer=1234567890ABC\n");
  // A buffer of n keeps n-1 characters, so 10 returns nine digits, and buffers of 1 and 0 both
  // give an empty string.
  EXPECT_EQ(ini::ReadString(f, "OPT", "Ver", u"", 10), u"123456789");
  EXPECT_EQ(ini::ReadString(f, "OPT", "Ver", u"", 1), u"");
  EXPECT_EQ(ini::ReadString(f, "OPT", "Ver", u"", 0), u"");
}

TEST(IniRead, Integers) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"42", 42},          {"-7", -7},         {"+5", 5},        {"12abc", 12}, {"abc", 0},
      {"", 0},             {"4294967295", -1}, {"4294967296", 0}, {"0x10", 0},  {"  9", 9},
  };
  TempDir d;
  for (const auto& c : cases) {
    std::string f = d.write("i.ini", std::string("[S]\nK=") + c.text + "\n");
    // The same path i.ini is rewritten each time, so the cache is cleared rather than relying on
    // it to notice the rewrite.
    ini::ClearCache();
    EXPECT_EQ(ini::ReadInt(f, "S", "K", 77), c.expected) << c.text;
  }
  EXPECT_EQ(ini::ReadInt(d.file("i.ini"), "S", "Missing", 77), 77);
}

TEST(IniWrite, ChangesOnlyTheKeyLine) {
  TempDir d;
  std::string f = d.write("lang.ini", "; options\r\n[OPT]\r\nLangIndex=0\r\nSkinsIndex = 1\r\n[Other]\r\nA=1\r\n");
  // The section and key are matched ignoring case, and the line is rewritten with the caller's
  // spelling; the CRLF ends and the untouched "SkinsIndex = 1" stay byte for byte.
  ASSERT_TRUE(ini::WriteString(f, "opt", "langindex", u"2"));
  EXPECT_EQ(d.read("lang.ini"), "; options\r\n[OPT]\r\nlangindex=2\r\nSkinsIndex = 1\r\n[Other]\r\nA=1\r\n");
  ASSERT_TRUE(ini::WriteString(f, "OPT", "PlaySound", u"1"));
  EXPECT_EQ(ini::ReadInt(f, "OPT", "PlaySound", 0), 1);
  EXPECT_EQ(ini::ReadInt(f, "Other", "A", 0), 1);
  ASSERT_TRUE(ini::WriteString(f, "New", "K", u"\u00E9"));
  EXPECT_EQ(ini::ReadString(f, "New", "K", u"", 10), u"\u00E9");
}

TEST(IniWrite, CreatesFileAndFailsInMissingFolder) {
  TempDir d;
  ASSERT_TRUE(ini::WriteString(d.file("new.ini"), "OPT", "A", u"1"));
  // A new file gets CRLF line ends.
  EXPECT_EQ(d.read("new.ini"), "[OPT]\r\nA=1\r\n");
  EXPECT_FALSE(ini::WriteString(d.file("missing/x.ini"), "OPT", "A", u"1"));
}

// Every edit of a file is seen by the next read, however little it changes
// of what stat tells: same size, the modification time put back, within the
// same tick of the file-system clock. No test here clears the cache.
TEST(IniCache, SeesEveryEditOfTheFile) {
  enum class How { InPlace, InPlaceTimeKept, ReplacedTimeKept };
  const struct {
    const char* name;
    How how;
  } cases[] = {
      {"rewritten in place right after the read, same size", How::InPlace},
      {"rewritten in place, same size, modification time put back", How::InPlaceTimeKept},
      {"replaced by another file, same size, modification time put back", How::ReplacedTimeKept},
  };
  for (const auto& c : cases) {
    TempDir d;
    const std::string f = d.write("t.ini", "[OPT]\nA=1\n");
    ASSERT_EQ(ini::ReadInt(f, "OPT", "A", 0), 1) << c.name;
    struct stat before {};
    ASSERT_EQ(stat(f.c_str(), &before), 0);
    if (c.how == How::ReplacedTimeKept) {
      const std::string other = d.write("other.ini", "[OPT]\nA=2\n");
      ASSERT_EQ(std::rename(other.c_str(), f.c_str()), 0);
    } else {
      const int fd = open(f.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      // Overwriting the single byte '1' with '2' keeps the file size the same.
      ASSERT_EQ(pwrite(fd, "2", 1, 8), 1);  // "[OPT]\nA=" is 8 bytes
      close(fd);
    }
    if (c.how != How::InPlace) {
      // Putting back the access and modification times leaves stat unchanged except for the inode,
      // which differs after rename.
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    }
    struct stat after {};
    ASSERT_EQ(stat(f.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size) << c.name;
    EXPECT_EQ(ini::ReadInt(f, "OPT", "A", 0), 2) << c.name;
    EXPECT_EQ(ini::ReadString(f, "OPT", "A", u"", 10), u"2") << c.name;
  }
}

TEST(IniWrite, KeepsTheBareCrLineEndsOfAFile) {
  TempDir d;
  const std::string f = d.write("t.ini", "[OPT]\rA=1\rB=2\r[Other]\rC=3\r");
  ASSERT_TRUE(ini::WriteString(f, "OPT", "A", u"9"));
  EXPECT_EQ(d.read("t.ini"), "[OPT]\rA=9\rB=2\r[Other]\rC=3\r");
  ASSERT_TRUE(ini::WriteString(f, "OPT", "New", u"4"));
  // A new key goes after the last line of its section and before the next header, ending in the
  // file's bare CR.
  EXPECT_EQ(d.read("t.ini"), "[OPT]\rA=9\rB=2\rNew=4\r[Other]\rC=3\r");
  ASSERT_TRUE(ini::WriteString(f, "Third", "D", u"5"));
  // A missing section is appended at the end with the same CR line ends.
  EXPECT_EQ(d.read("t.ini"), "[OPT]\rA=9\rB=2\rNew=4\r[Other]\rC=3\r[Third]\rD=5\r");
  EXPECT_EQ(ini::ReadInt(f, "OPT", "A", 0), 9);
  EXPECT_EQ(ini::ReadInt(f, "Third", "D", 0), 5);
}

// A file too long for an INI file (a sparse one costs no disk) reads as
// missing, and a write leaves it as it is instead of replacing it.
TEST(IniWrite, LeavesAFileItCannotReadAsItIs) {
  TempDir d;
  const std::string f = d.write("big.ini", "[OPT]\nA=1\n");
  // 2 << 20 is 2 MiB; truncate grows the file sparsely and keeps its first 10 bytes.
  ASSERT_EQ(truncate(f.c_str(), 2 << 20), 0);
  EXPECT_EQ(ini::ReadInt(f, "OPT", "A", 7), 7);
  EXPECT_FALSE(ini::WriteString(f, "OPT", "A", u"2"));
  struct stat st {};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 2 << 20);
  char head[10] = {};
  std::ifstream(f, std::ios::binary).read(head, sizeof head);
  // The first bytes are still the original text, so the failed write left the file unchanged.
  EXPECT_EQ(std::string(head, sizeof head), "[OPT]\nA=1\n");
}

// The check of a file the program cannot start without reads it through the
// same limit as every INI read: a file too long for the reader is told apart
// from a missing or a blank one, and its size is never read.
TEST(IniCheck, TellsAMissingABlankAndATooLongFileApart) {
  TempDir d;
  mkdir(d.file("folder.ini").c_str(), 0755);
  const std::string huge = d.write("huge.ini", "[OPT]\nA=1\n");
  // 100 << 30 is 100 GiB of sparse file, a size the check must reject without reading it.
  ASSERT_EQ(truncate(huge.c_str(), off_t(100) << 30), 0);
  // Exactly kMaxFileBytes of spaces still counts as within the limit and reads as Blank; over.ini,
  // one byte longer, is TooLarge.
  const std::string full = d.write("full.ini", std::string(ini::kMaxFileBytes, ' '));
  struct Case {
    const char* name;
    std::string bytes;  // written unless empty
    ini::FileCheck check;
  } cases[] = {
      {"none.ini", "", ini::FileCheck::Missing},
      {"folder.ini", "", ini::FileCheck::Missing},
      {"huge.ini", "", ini::FileCheck::TooLarge},
      {"full.ini", "", ini::FileCheck::Blank},
      {"blanks.ini", " \t\r\n\v\f\r\n", ini::FileCheck::Blank},
      {"bom.ini", "\xEF\xBB\xBF \n", ini::FileCheck::Blank},
      {"utf16.ini", std::string("\xFF\xFE \0\n\0", 6), ini::FileCheck::Blank},
      {"utf16key.ini", std::string("\xFF\xFE[\0", 4), ini::FileCheck::Ok},
      {"comment.ini", ";\n", ini::FileCheck::Ok},
      {"cfg.ini", "[OPT]\nDebug=0\n", ini::FileCheck::Ok},
  };
  for (const Case& c : cases) {
    if (!c.bytes.empty()) d.write(c.name, c.bytes);
    EXPECT_EQ(ini::CheckFile(d.file(c.name)), c.check) << c.name;
  }
  d.write("over.ini", std::string(ini::kMaxFileBytes + 1, ' '));
  EXPECT_EQ(ini::CheckFile(d.file("over.ini")), ini::FileCheck::TooLarge);
}

}  // namespace

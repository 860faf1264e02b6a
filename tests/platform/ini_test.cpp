#include "platform/ini.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace {

struct ReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  std::u16string expected;
};

TEST(IniRead, Semantics) {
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
    ini::ClearCache();
    EXPECT_EQ(ini::ReadString(f, c.section, c.key, u"def", 100), c.expected) << c.name;
  }
  EXPECT_EQ(ini::ReadString("/nonexistent/x.ini", "A", "B", u"d", 10), u"d");
}

TEST(IniRead, StringCutToBufferMinusOne) {
  TempDir d;
  std::string f = d.write("t.ini", "[OPT]\nVer=1234567890ABC\n");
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
    ini::ClearCache();
    EXPECT_EQ(ini::ReadInt(f, "S", "K", 77), c.expected) << c.text;
  }
  EXPECT_EQ(ini::ReadInt(d.file("i.ini"), "S", "Missing", 77), 77);
}

TEST(IniWrite, ChangesOnlyTheKeyLine) {
  TempDir d;
  std::string f = d.write("lang.ini", "; options\r\n[OPT]\r\nLangIndex=0\r\nSkinsIndex = 1\r\n[Other]\r\nA=1\r\n");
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
  EXPECT_EQ(d.read("new.ini"), "[OPT]\r\nA=1\r\n");
  EXPECT_FALSE(ini::WriteString(d.file("missing/x.ini"), "OPT", "A", u"1"));
}

}  // namespace

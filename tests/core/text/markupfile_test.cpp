/*
 * Tests LoadFile, which reads a file's bytes, chooses an encoding from a byte order mark, a
 * declaration in the text or a byte test, converts the text to UTF-16 and parses it. The result
 * text begins with a summary of that choice. Also tests the search for a declared encoding, the
 * table from charset name to code page, the code page converter and the UTF-8 check. Each file is
 * written under a fresh name in a temporary folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/strutil.h"
#include "core/text/charsets.h"
#include "core/text/codepage.h"
#include "core/text/markup.h"
#include "core/text/textfiles.h"

namespace {

std::string Result(const CMarkupDoc& doc) { return ToUtf8(doc.GetResult()); }

std::string RootChild(CMarkupDoc& doc, const char16_t* name) {
  doc.ResetPosition();
  if (!doc.FindChildElement(name)) return "<none>";
  return ToUtf8(doc.GetChildText());
}

class MarkupFile : public ::testing::Test {
 protected:
  // The counter gives every write its own file name, so a later load never reads an earlier file.
  std::string Write(const std::string& bytes) { return m_dir.Write("doc" + std::to_string(m_n++) + ".xml", bytes); }
  TempFolder m_dir;
  int m_n = 0;
};

const std::string kDoc = "<r><k>Gr\xC3\xBC\xC3\x9F" "e \xE7\xA1\xAE\xE5\xAE\x9A</k></r>";  // "Grüße 确定"

// Each mark sets its own flag and is left out of the text. For UTF-8, 28 is the byte count after
// the 3-byte mark and 22 is the number of characters it gives. The UTF-16 lengths count 2-byte
// units, and big-endian input also reports a swap.
TEST_F(MarkupFile, ByteOrderMarks) {
  struct Case {
    std::string bytes;
    uint32_t flag;
    const char* resultStart;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" + kDoc, MDF_UTF8PREAMBLE, "UTF-8 BOM + length 28 to 22 wide chars "},
      {"\xFF\xFE" + ConvertUtf8(kDoc, "UTF-16LE"), MDF_UTF16LEFILE, "UTF-16LE BOM + length 22 "},
      {"\xFE\xFF" + ConvertUtf8(kDoc, "UTF-16BE"), MDF_UTF16BEFILE, "UTF-16BE BOM + length 22 endian swap "},
  };
  for (const auto& c : cases) {
    CMarkupDoc doc;
    EXPECT_TRUE(doc.LoadFile(Write(c.bytes)));
    // The loaded text is the same whatever encoding the file used.
    EXPECT_EQ(doc.GetDoc(), FromUtf8(kDoc)) << c.resultStart;
    EXPECT_EQ(doc.GetDocFlags(), c.flag);
    EXPECT_EQ(Result(doc), c.resultStart);
    EXPECT_EQ(RootChild(doc, u"k"), "Gr\xC3\xBC\xC3\x9F" "e \xE7\xA1\xAE\xE5\xAE\x9A");
  }
}

// Loading a file with no mark resets the flags to 0.
TEST_F(MarkupFile, EncodingFlagsOfAnEarlierFileDoNotCarryOver) {
  CMarkupDoc doc;
  ASSERT_TRUE(doc.LoadFile(Write("\xFE\xFF" + ConvertUtf8(kDoc, "UTF-16BE"))));
  ASSERT_EQ(doc.GetDocFlags(), MDF_UTF16BEFILE);
  EXPECT_TRUE(doc.LoadFile(Write(kDoc)));
  EXPECT_EQ(doc.GetDocFlags(), 0u);
  EXPECT_EQ(doc.GetDoc(), FromUtf8(kDoc));
  EXPECT_EQ(Result(doc), "UTF-8 length 28 to 22 wide chars ");
}

TEST_F(MarkupFile, DeclaredEncodings) {
  const std::string body = "<r><k>\xE7\xA1\xAE\xE5\xAE\x9A</k></r>";  // 确定
  CMarkupDoc doc;
  std::string gb = ConvertUtf8("<?xml version=\"1.0\" encoding=\"gb2312\"?>" + body, "GB2312");
  // The gb2312 bytes are read through the declared encoding, and the summary then starts with the
  // declared name as written.
  EXPECT_TRUE(doc.LoadFile(Write(gb)));
  EXPECT_EQ(RootChild(doc, u"k"), "\xE7\xA1\xAE\xE5\xAE\x9A");
  EXPECT_EQ(Result(doc).rfind("gb2312 length ", 0), 0u) << Result(doc);

  const std::string german = "<r><k>Gr\xC3\xBC\xC3\x9F" "e</k></r>";
  std::string latin = ConvertUtf8("<?xml version='1.0' encoding='windows-1252' ?>" + german, "CP1252");
  EXPECT_TRUE(doc.LoadFile(Write(latin)));
  EXPECT_EQ(RootChild(doc, u"k"), "Gr\xC3\xBC\xC3\x9F" "e");

  // An html meta tag may name the encoding too.
  std::string html = ConvertUtf8(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
      "<title>Gr\xC3\xBC\xC3\x9F" "e</title></head></html>",
      "CP1252");
  // With no xml declaration, the charset in the meta content is used; only the summary is checked.
  doc.LoadFile(Write(html));
  EXPECT_EQ(Result(doc).rfind("windows-1252 ", 0), 0u) << Result(doc);
}

TEST_F(MarkupFile, WithoutMarkOrDeclaration) {
  CMarkupDoc doc;
  // A first "<" means UTF-8, even when the bytes are not valid UTF-8.
  EXPECT_TRUE(doc.LoadFile(Write("<r><k>\xE9t\xE9</k></r>")));
  EXPECT_EQ(RootChild(doc, u"k"), "\xEF\xBF\xBDt\xEF\xBF\xBD");
  // Each invalid byte becomes one replacement character, so 17 bytes give 17 characters.
  EXPECT_EQ(Result(doc), "UTF-8 length 17 to 17 wide chars ");

  // Otherwise the bytes are tested: valid UTF-8 is read as such ...
  EXPECT_TRUE(doc.LoadFile(Write(" <r><k>\xC3\xA9t\xC3\xA9</k></r>")));
  EXPECT_EQ(RootChild(doc, u"k"), "\xC3\xA9t\xC3\xA9");
  // 20 bytes, a leading space plus two 2-byte characters among 16 single bytes, give 18
  // characters.
  EXPECT_EQ(Result(doc), "UTF-8 length 20 (used UTF-8 detection) to 18 wide chars ");

  // ... and anything else in the ANSI code page.
  EXPECT_TRUE(doc.LoadFile(Write(" <r><k>\xE9t\xE9</k></r>")));
  EXPECT_EQ(RootChild(doc, u"k"), "\xC3\xA9t\xC3\xA9");
  // The ANSI reading maps each byte to one character, so 18 bytes give 18 characters.
  EXPECT_EQ(Result(doc), "ANSI length 18 (used UTF-8 detection) to 18 wide chars ");
}

TEST_F(MarkupFile, Utf16WithoutMarkLosesItsZeroBytes) {
  CMarkupDoc doc;
  EXPECT_TRUE(doc.LoadFile(Write(ConvertUtf8("<r><k>plain</k></r>", "UTF-16LE"))));
  EXPECT_EQ(RootChild(doc, u"k"), "plain");
  // With no mark, the UTF-16 text of plain ASCII begins with '<', so it is taken as UTF-8 and its
  // 19 zero bytes are removed, leaving 19 characters from 38 bytes.
  EXPECT_EQ(Result(doc), "UTF-8 length 38 (19 nulls removed) to 19 wide chars ");
}

TEST_F(MarkupFile, ZeroUnitsAreRemovedFromUtf16) {
  CMarkupDoc doc;
  std::string bytes = "\xFF\xFE" + ConvertUtf8("<r><k>ab</k></r>", "UTF-16LE");
  // The offset skips the 2-byte mark and then 7 units of 2 bytes each, which lands just after a.
  bytes.insert(2 + 14, std::string(2, '\0'));  // a zero unit between a and b
  EXPECT_TRUE(doc.LoadFile(Write(bytes)));
  EXPECT_EQ(RootChild(doc, u"k"), "ab");
  // The reported length of 17 units includes the zero unit before it is removed.
  EXPECT_EQ(Result(doc), "UTF-16LE BOM + length 17 (1 nulls removed) ");
}

TEST_F(MarkupFile, DeclaredUtf32KeepsItsZeroBytes) {
  // The declaration is readable as UTF-8 at the start; the whole file is then
  // read as 32-bit code points, so the declaration itself turns into
  // replacement characters, which are plain text before the root.
  std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-32\"?>";
  while (decl.size() % 4) decl += ' ';
  CMarkupDoc doc;
  // Padding the declaration to a multiple of 4 bytes keeps the 32-bit units of the body aligned.
  EXPECT_TRUE(doc.LoadFile(Write(decl + ConvertUtf8("<r><k>Z\xC3\xBC\xF0\x9F\x98\x80</k></r>", "UTF-32LE"))));
  EXPECT_EQ(RootChild(doc, u"k"), "Z\xC3\xBC\xF0\x9F\x98\x80");
  EXPECT_EQ(GetEncodingCodePage(u"UTF-32BE"), CP_UTF32LE);
}

// An empty file and a file holding only a mark both load no text and fail as an empty document;
// the flag for the mark is still set.
TEST_F(MarkupFile, EmptyAndMarkOnlyFiles) {
  CMarkupDoc doc;
  EXPECT_FALSE(doc.LoadFile(Write("")));
  EXPECT_EQ(Result(doc), "ANSI 0 length  Empty document");
  EXPECT_FALSE(doc.LoadFile(Write("\xEF\xBB\xBF")));
  EXPECT_TRUE(doc.GetDoc().empty());
  EXPECT_EQ(Result(doc), "UTF-8 BOM + 0 length  Empty document");
  EXPECT_FALSE(doc.LoadFile(Write("\xFF\xFE")));
  EXPECT_EQ(doc.GetDocFlags(), MDF_UTF16LEFILE);
}

// A failed open keeps the earlier flags but clears the text, leaving only element 0, and the
// result holds the system's error text.
TEST_F(MarkupFile, UnreadableFilesLeaveAnEmptyDocument) {
  CMarkupDoc doc;
  ASSERT_TRUE(doc.LoadFile(Write("\xFE\xFF" + ConvertUtf8(kDoc, "UTF-16BE"))));
  EXPECT_FALSE(doc.LoadFile(m_dir.Path() + "/missing.xml"));
  EXPECT_EQ(Result(doc), "No such file or directory");
  EXPECT_TRUE(doc.GetDoc().empty());
  EXPECT_EQ(doc.GetElementCount(), 1);
  EXPECT_EQ(doc.GetDocFlags(), MDF_UTF16BEFILE) << "flags stay as they were";
  EXPECT_FALSE(doc.FindChildElement(u"k"));

  // A folder path fails in the same way.
  EXPECT_FALSE(doc.LoadFile(m_dir.Path()));
  EXPECT_EQ(Result(doc), "Is a directory");
  EXPECT_EQ(doc.GetElementCount(), 1);
}

// The encoding comes from an xml declaration that may follow white space or comments but not
// another processing instruction or an element. It can also come from a meta http-equiv
// Content-Type that lies inside html and before head ends. Quotes around the name are optional.
TEST(DeclaredEncoding, Search) {
  struct Case {
    const char* text;
    const char* encoding;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"gb2312\"?><r/>", "gb2312"},
      {"  <?XML encoding='UTF-8' ?>", "UTF-8"},
      {"<?xml version=\"1.0\" encoding = utf-8 ?>", "utf-8"},
      {"<?xml version=\"1.0\"?><r/>", ""},
      {"<!-- c --><?xml encoding=\"koi8-r\"?>", "koi8-r"},
      {"<?other?><?xml encoding=\"koi8-r\"?>", ""},
      {"<r/><?xml encoding=\"koi8-r\"?>", ""},
      {"<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=big5\"></head>", "big5"},
      {"<HTML><META HTTP-EQUIV=Content-Type CONTENT=\"text/html;charset = euc-kr\">", "euc-kr"},
      {"<html><head></head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">", ""},
      {"<body><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">", ""},
      {"<html><meta http-equiv=\"Content-Type\">", ""},
      {"<html><meta name=\"x\"><meta http-equiv=\"Content-Type\" content=\"charset=latin1\">", "latin1"},
      {"<1><?xml encoding=\"koi8-r\"?>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(GetDeclaredEncoding(FromUtf8(c.text))), c.encoding) << c.text;
}

// Some names match in any case, such as utf-8 and UTF-8 or gbk and GB2312, yet utf-32 gives 0
// where UTF-32 does not. A known name padded with spaces to 100 characters also gives 0.
TEST(DeclaredEncoding, CodePages) {
  struct Case {
    const char16_t* name;
    int codePage;
  };
  const Case cases[] = {
      {u"", 0},          {u"utf-8", 65001},     {u"UTF-8", 65001},   {u"GB2312", 936},
      {u"gbk", 936},     {u"Shift_JIS", 932},   {u"windows-1252", 1252}, {u"latin1", 28591},
      {u"us-ascii", 20127}, {u"koi8-u", 21866}, {u"x-iscii-pa", 57011}, {u"UTF-32", 65005},
      {u"UTF-32LE", 65005}, {u"utf-32", 0},     {u"no-such-charset", 0}, {u"unicode", 1200},
  };
  for (const auto& c : cases) EXPECT_EQ(GetEncodingCodePage(c.name), c.codePage) << ToUtf8(c.name);
  EXPECT_EQ(GetEncodingCodePage(std::u16string(99, u'a')), 0);
  EXPECT_EQ(GetEncodingCodePage(u"windows-1252" + std::u16string(88, u' ')), 0) << "100 characters";
  EXPECT_EQ(CharsetCount(), 254u);
}

TEST(DeclaredEncoding, EveryNamedCodePageConvertsOrFallsBackToAnsi) {
  // Plain ASCII reads the same through every converter the table names
  // (EBCDIC and stateful ones aside), and an unknown code page reads as ANSI.
  const std::string ascii = "<r>abc</r>";
  for (int cp : {437, 850, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1257, 20127, 20866, 28591, 28605, 51932,
                 65001}) {
    std::u16string out;
    EXPECT_EQ(CodePageToUtf16(cp, ascii.data(), ascii.size(), &out), ascii.size()) << cp;
    EXPECT_EQ(out, u"<r>abc</r>") << cp;
  }
  std::u16string out;
  // Code page 720 reads through the ANSI fallback, so the byte still becomes one character.
  EXPECT_EQ(CodePageToUtf16(720, "\xE9", 1, &out), 1u);
  EXPECT_EQ(out, u"\u00E9");
  // A null output still returns the number of bytes used.
  EXPECT_EQ(CodePageToUtf16(CP_ANSI, "\x80\x81", 2, nullptr), 2u);
  out.clear();
  // A sequence cut off at the end gives one replacement character for each leftover byte, so 2
  // bytes give 2.
  CodePageToUtf16(CP_UTF8, "a\xF0\x9F\x98\x80\xE2\x82", 7, &out);
  EXPECT_EQ(out, u"a\U0001F600\uFFFD\uFFFD");
  out.clear();
  CodePageToUtf16(CP_UTF32LE, "A\0\0\0\0\0\0\0\x00\xD8\0\0\0\0\x11\0\x00\xF6\x01\0x", 21, &out);
  EXPECT_EQ(out, u"A\uFFFD\uFFFD\U0001F600");
}

// The check counts only that enough top-bit bytes follow each top-bit lead byte, so it accepts
// some sequences a strict decoder would refuse.
TEST(Utf8Test, Rules) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\x80\x80", true},           // any top-bit byte may lead
      {"\xC3\xC3\xC3\xC3", true},   // continuation bytes only need the top bit
      {"\xC3", false},              // continuation past the end
      {"\xC3" "A", false},
      {"\xE2\x82", false},
      {"\xF8\x80\x80\x80", false},  // 11111xxx
      {std::string("ok\0\xFF", 4), true},  // the test stops at a zero byte
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes.data(), c.bytes.size()), c.valid);
}

}  // namespace

// Every reader of UTF-8 text decodes it the same way: ill-formed bytes
// (overlong forms, surrogates, stray or missing continuation bytes) become
// U+FFFD, one for each byte, whichever file or call the text comes through.
#include <gtest/gtest.h>

#include <string>

#include "base/strutil.h"
#include "core/text/codepage.h"
#include "core/text/markup.h"
#include "platform/ini.h"
#include "support/tempdir.h"

namespace {

struct Case {
  const char* what;
  std::string bytes;
  std::u16string text;
};

const Case kCases[] = {
    {"two-byte letter", "\xC3\xA9", u"\u00E9"},
    {"four-byte character", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"last character before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"overlong zero in three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"past the last code point", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"stray continuation byte", "\x80", u"\uFFFD"},
    {"cut sequence before a letter", "\xE2\x82Q", u"\uFFFD\uFFFDQ"},
    {"cut sequence at the end", "\xE2\x82", u"\uFFFD\uFFFD"},
    {"byte that never starts a sequence", "\xF8", u"\uFFFD"},
    {"a Latin-1 byte", "caf\xE9", u"caf\uFFFD"},
};

}  // namespace

TEST(Utf8, EveryReaderTurnsIllFormedBytesIntoReplacementCharacters) {
  TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromUtf8(c.bytes), c.text);

    std::u16string converted;
    CodePageToUtf16(CP_UTF8, c.bytes.data(), c.bytes.size(), &converted);
    EXPECT_EQ(converted, c.text);

    const std::string ini = dir.write("t.ini", "[S]\nK=a" + c.bytes + "z\n");
    ini::ClearCache();
    EXPECT_EQ(ini::ReadString(ini, "S", "K", u"", 256), u"a" + c.text + u"z");

    std::u16string doc;
    CMarkupDoc::DecodeText("<a>" + c.bytes + "</a>", doc, nullptr, nullptr);
    EXPECT_EQ(doc, u"<a>" + c.text + u"</a>");
  }
}

TEST(Utf8, WritingAKeyKeepsTheBytesOfTheOtherLines) {
  TempDir dir;
  const std::string ini = dir.write("t.ini", "[S]\r\nOld=caf\xE9 \xC0\xAF\r\nK=1\r\n");
  ASSERT_TRUE(ini::WriteString(ini, "S", "K", u"\u00E9"));
  EXPECT_EQ(dir.read("t.ini"), "[S]\r\nOld=caf\xE9 \xC0\xAF\r\nK=\xC3\xA9\r\n");
}

// A name shown in a message or a log line can neither start a line of its
// own nor turn the text after it: what would is shown as an escape, and so is
// a backslash, so that a name holding "\n" as two characters is told apart
// from one holding a line break. Letters of any script stay as they are.
TEST(Utf8, AVisibleNameShowsWhatWouldBreakOrTurnTheTextAsEscapes) {
  const struct {
    const char* what;
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain", "Mac/Alpha.mcf", "Mac/Alpha.mcf"},
      {"letters and a space", "Mac/Sch\xC3\xBC" "sse \xD7\xA9.mcf", "Mac/Sch\xC3\xBC" "sse \xD7\xA9.mcf"},
      {"line feed forging a line", "Mac/x.mcf\nMac/Alpha.mcf: written", "Mac/x.mcf\\nMac/Alpha.mcf: written"},
      {"carriage return", "a\rb", "a\\rb"},
      {"tab", "a\tb", "a\\tb"},
      {"escape and delete", "a\x1B[31m\x7F", "a\\x1B[31m\\x7F"},
      {"C1 control (next line)", "a\xC2\x85z", "a\\x85z"},
      {"right-to-left override", "a\xE2\x80\xAE" "fdp.exe", "a\\u202Efdp.exe"},
      {"marks, embeddings and isolates", "\xE2\x80\x8F\xE2\x80\xAB\xE2\x81\xA7\xD8\x9C",
       "\\u200F\\u202B\\u2067\\u061C"},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
      {"backslash", "a\\nb", "a\\\\nb"},
      {"bytes that are no UTF-8", "caf\xE9\xC0\xAF", "caf\\xE9\\xC0\\xAF"},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleName(c.name), c.shown) << c.what;
}

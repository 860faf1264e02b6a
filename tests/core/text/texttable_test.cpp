/*
 * Tests the table that maps text keys to numbered slots, and LoadUiTexts, which fills the global
 * g_Text from a language XML file. Each fixture test writes a freshly named file, loads it, and
 * reads slots back as UTF-8 through Slot. Global state is reset before and after every test, so no
 * texts carry from one test to the next. The cases cover the key and slot layout, where keys are
 * searched for, clearing on reload, bad files, the shipped English and German files, and that
 * every encoding fills the same slots.
 */
#include "core/text/texttable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "base/strutil.h"
#include "core/text/textfiles.h"
#include "support/globals.h"

namespace {

// Several tests read these shipped files directly, so they fail if either file is absent from the
// source tree.
const std::string kEnglish = std::string(MORVAK_SOURCE_DIR) + "/data/Text/English/text.xml";
const std::string kGerman = std::string(MORVAK_SOURCE_DIR) + "/data/Text/German/text.xml";

// Converts a slot's UTF-16 text to UTF-8 so expectations can be written as byte strings.
std::string Slot(int slot) { return ToUtf8(g_Text[slot]); }

// Copies every slot, so two whole loads can be compared with one EXPECT_EQ.
std::array<std::u16string, TEXT_SLOT_COUNT> Snapshot() {
  std::array<std::u16string, TEXT_SLOT_COUNT> all;
  for (int i = 0; i < TEXT_SLOT_COUNT; ++i) all[size_t(i)] = g_Text[i];
  return all;
}

// Every slot empty, apart from the "Hz" fallback.
void ExpectAllEmpty() {
  for (int i = 0; i < TEXT_SLOT_COUNT; ++i) {
    // Slot 41 is tc_hz, which LoadUiTexts sets to "Hz" when the file gives no text for it, so even
    // a failed load leaves it filled.
    if (i == 41) EXPECT_EQ(Slot(i), "Hz");
    else EXPECT_EQ(Slot(i), "") << TEXT_TABLE::KeyOfSlot(i);
  }
}

class TextTable : public ::testing::Test {
 protected:
  // The counter m_n gives each written file its own name (text0.xml, text1.xml, …), so several
  // loads in one test use distinct files.
  std::string Write(const std::string& bytes) { return m_dir.Write("text" + std::to_string(m_n++) + ".xml", bytes); }
  // Wraps the keys in an XML declaration, a lang root and a config element, the shape the loader
  // searches.
  std::string WriteKeys(const std::string& keys) {
    return Write("<?xml version=\"1.0\"?>\n<lang><config>\n" + keys + "\n</config></lang>\n");
  }
  // g_Text and g_TextXml are globals, so they are reset on both sides of each test.
  void SetUp() override { testsupport::ResetGlobalState(); }
  void TearDown() override { testsupport::ResetGlobalState(); }
  TempFolder m_dir;
  int m_n = 0;
};

TEST(TextSlots, Layout) {
  struct Case {
    const char* key;
    int slot;
  };
  // The pairs pin group boundaries: tc_msg1 at 130 and tc_msg30 at 159 put the 30 numbered
  // messages in 130–159, with tc_ms1 following at 160.
  const Case cases[] = {
      {"tc_title", 0},         {"tc_mutex", 1},         {"tc_version", 4},      {"tc_ok", 9},
      {"tc_titlt2", 35},       {"tc_hz", 41},           {"tc_keysnipe2", 43},   {"tc_chiji1", 44},
      {"tc_chiji20", 63},      {"tc_fire", 64},         {"tc_macro_msg1", 94},  {"tc_macro_msg36", 129},
      {"tc_msg1", 130},        {"tc_msg12", 141},       {"tc_msg30", 159},      {"tc_ms1", 160},
      {"tc_ms21", 180},        {"tc_kb1", 181},         {"tc_ms_led1", 188},    {"tc_ms2_led1", 203},
      {"tc_ms3_led1", 218},    {"tc_kb_led1", 228},     {"tc_pad_led1", 245},   {"tc_game_mode1", 260},
      {"tc_brightness", 270},  {"tc_direct", 272},      {"tc_adv_str1", 273},   {"tc_bullet1", 283},
      {"tc_hw1", 303},         {"tc_sys_str1", 307},    {"tc_sys_str5", 311},   {"tc_ex1", 312},
      {"tc_ex4", 315},         {"tc_gunname1", 318},    {"tc_gunname7", 324},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TEXT_TABLE::SlotOfKey(c.key), c.slot) << c.key;
    EXPECT_EQ(TEXT_TABLE::KeyOfSlot(c.slot), c.key);
  }
  // Lookup is exact and case-sensitive, so names just outside a numbered range, the upper-case
  // form and the empty string all give -1.
  for (const char* absent : {"tc_msg0", "tc_msg31", "tc_ex5", "tc_ex6", "TC_OK", "tc_macro_msg37", ""})
    EXPECT_EQ(TEXT_TABLE::SlotOfKey(absent), -1) << absent;

  // Every slot has its own key, except 316 and 317, which are never loaded.
  std::set<std::string> keys;
  for (int i = 0; i < TEXT_SLOT_COUNT; ++i) {
    const std::string key = TEXT_TABLE::KeyOfSlot(i);
    if (i == 316 || i == 317) {
      EXPECT_EQ(key, "");
      continue;
    }
    EXPECT_FALSE(key.empty()) << i;
    EXPECT_TRUE(keys.insert(key).second) << key;
  }
  // 323 distinct keys plus the keyless slots 316 and 317 make 325 slots, with tc_gunname7 at 324
  // as the last.
  EXPECT_EQ(keys.size(), 323u);
}

// The file mixes keys with and without slots, a duplicate, a case variant, entities, nested
// markup, an empty element and an attribute.
TEST_F(TextTable, SlotsFromKeysInsideConfig) {
  LoadUiTexts(WriteKeys(
      "<tc_msg0>zero</tc_msg0><tc_msg1>first</tc_msg1><tc_msg30>last</tc_msg30><tc_msg31>beyond</tc_msg31>"
      "<TC_OK>upper</TC_OK><tc_ok>lower</tc_ok><tc_ok>second</tc_ok>"
      "<tc_ex4>four</tc_ex4><tc_ex5>five</tc_ex5><tc_ex6>six</tc_ex6>"
      "<tc_gunname7>Gun seven</tc_gunname7><tc_proname>Profile </tc_proname>"
      "<tc_cancel>Fish &amp; Chips &#x263A;</tc_cancel><tc_apply><b>nested</b></tc_apply><tc_exit/>"
      "<other>ignored</other><tc_web attr=\"x\">https://www.example.com/</tc_web>"));
  EXPECT_EQ(Slot(130), "first");
  EXPECT_EQ(Slot(159), "last");
  // tc_msg0 and tc_msg31 have no slot, so they spill into neither neighbour, 129 or 160.
  EXPECT_EQ(Slot(129), "");
  EXPECT_EQ(Slot(160), "");
  EXPECT_EQ(Slot(9), "lower") << "the first occurrence wins; names keep their case";
  EXPECT_EQ(Slot(315), "four");
  EXPECT_EQ(Slot(316), "");
  EXPECT_EQ(Slot(317), "");
  EXPECT_EQ(Slot(324), "Gun seven");
  // The trailing space survives, so element text is not trimmed.
  EXPECT_EQ(Slot(13), "Profile ");
  // Entities are decoded, and the numeric character reference comes back as its UTF-8 bytes.
  EXPECT_EQ(Slot(10), "Fish & Chips \xE2\x98\xBA");
  // tc_apply holds only a child element, and that gives an empty text.
  EXPECT_EQ(Slot(11), "");
  EXPECT_EQ(Slot(3), "");
  // An attribute on the element does not stop its text being read.
  EXPECT_EQ(Slot(5), "https://www.example.com/");
  EXPECT_EQ(Slot(41), "Hz");

  // The same texts through the accessors.
  EXPECT_EQ(g_Text.tc_ok(), u"lower");
  // The numbered accessors take the same 1-based number as the key; 0 and 31 are outside the range
  // and give an empty text.
  EXPECT_EQ(g_Text.tc_msg(1), u"first");
  EXPECT_EQ(g_Text.tc_msg(30), u"last");
  EXPECT_EQ(g_Text.tc_msg(31), u"");
  EXPECT_EQ(g_Text.tc_msg(0), u"");
  EXPECT_EQ(g_Text.tc_gunname(7), u"Gun seven");
  EXPECT_EQ(g_Text.ByKey("tc_ex4"), u"four");
  EXPECT_EQ(g_Text.ByKey("tc_ex5"), u"");
  EXPECT_EQ(GetUiTextByKey("tc_msg30"), u"last");
  EXPECT_EQ(GetUiText(324), u"Gun seven");
  // An index outside 0–324 gives an empty text.
  EXPECT_EQ(GetUiText(325), u"");
  EXPECT_EQ(GetUiText(-1), u"");
}

TEST_F(TextTable, HzFallback) {
  LoadUiTexts(WriteKeys("<tc_hz>Hertz</tc_hz>"));
  EXPECT_EQ(Slot(41), "Hertz");
  // Both an empty tc_hz and an absent one fall back to "Hz".
  LoadUiTexts(WriteKeys("<tc_hz></tc_hz>"));
  EXPECT_EQ(Slot(41), "Hz");
  LoadUiTexts(WriteKeys("<tc_ok>OK</tc_ok>"));
  EXPECT_EQ(Slot(41), "Hz");
}

TEST_F(TextTable, KeysMustSitInAConfigElementInsideTheRoot) {
  // Here config is the root itself, and no texts are found.
  LoadUiTexts(Write("<config><tc_ok>OK</tc_ok></config>"));
  ExpectAllEmpty();

  // A nested config element is searched when the first one lacks the key.
  LoadUiTexts(Write("<r><config><tc_ok>outer</tc_ok><config><tc_exit>inner</tc_exit></config></config></r>"));
  EXPECT_EQ(Slot(9), "outer");
  EXPECT_EQ(Slot(3), "inner");

  // A second config element beside the first is never reached.
  LoadUiTexts(Write("<r><config><tc_ok>one</tc_ok></config><config><tc_exit>two</tc_exit></config></r>"));
  EXPECT_EQ(Slot(9), "one");
  EXPECT_EQ(Slot(3), "");
}

TEST_F(TextTable, ALanguageChangeLeavesNothingOfTheOldLanguage) {
  LoadUiTexts(WriteKeys("<tc_ok>OK</tc_ok><tc_cancel>Cancel</tc_cancel><tc_hz>Hz!</tc_hz>"));
  EXPECT_EQ(Slot(10), "Cancel");
  // The reload empties every slot first, so Cancel is gone and "Hz!" gives way to the fallback.
  LoadUiTexts(WriteKeys("<tc_ok>Ja</tc_ok>"));
  EXPECT_EQ(Slot(9), "Ja");
  EXPECT_EQ(Slot(10), "");
  EXPECT_EQ(Slot(41), "Hz");
}

TEST_F(TextTable, BadFilesGiveEmptyTexts) {
  LoadUiTexts(WriteKeys("<tc_ok>OK</tc_ok>"));
  ASSERT_EQ(Slot(9), "OK");

  // A missing file empties all slots, and the result holds the system's error text.
  LoadUiTexts(m_dir.Path() + "/missing.xml");
  ExpectAllEmpty();
  EXPECT_EQ(ToUtf8(g_TextXml.GetResult()), "No such file or directory");

  // An empty file does not open as a document.
  EXPECT_FALSE(OpenTextXml(Write("")));
  LoadUiTexts(Write(""));
  ExpectAllEmpty();

  // Truncated: the open elements end unended, so their children move up to
  // the top level, and the root holds no config element any more.
  const std::string english = ReadBytes(kEnglish);
  ASSERT_FALSE(english.empty());
  // Half of the English file ends mid-document, which is what makes it truncated.
  LoadUiTexts(Write(english.substr(0, english.size() / 2)));
  EXPECT_FALSE(g_TextXml.IsWellFormed());
  ExpectAllEmpty();

  // Binary rubbish.
  std::string rubbish;
  // A fixed-seed linear congruential generator makes the rubbish the same on every run; the top
  // byte of each state is taken.
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245 + 12345;
    rubbish += char(x >> 24);
  }
  LoadUiTexts(Write(rubbish));
  EXPECT_FALSE(g_TextXml.IsWellFormed());
  ExpectAllEmpty();

  // Malformed but recoverable: a stray end tag and an unended element
  // inside config leave the other texts readable.
  LoadUiTexts(WriteKeys("<tc_ok>OK</tc_ok></stray><tc_exit>Exit<tc_apply>Apply</tc_apply>"));
  EXPECT_FALSE(g_TextXml.IsWellFormed());
  // Texts outside the broken part still load, while the unended tc_exit yields nothing.
  EXPECT_EQ(Slot(9), "OK");
  EXPECT_EQ(Slot(3), "");
  EXPECT_EQ(Slot(11), "Apply");
}

TEST_F(TextTable, LanguageFilesCarryEveryKey) {
  // Both shipped languages must fill every slot except 316 and 317, keep the same title and mutex
  // name, and give https links.
  for (const auto& path : {kEnglish, kGerman}) {
    EXPECT_TRUE(OpenTextXml(path)) << ToUtf8(g_TextXml.GetResult());
    LoadUiTexts(path);
    for (int i = 0; i < TEXT_SLOT_COUNT; ++i) {
      if (i == 316 || i == 317) continue;
      EXPECT_FALSE(g_Text[i].empty()) << path << " " << TEXT_TABLE::KeyOfSlot(i);
    }
    EXPECT_EQ(g_Text.tc_title(), u"Morvak Gaming Center");
    EXPECT_EQ(g_Text.tc_mutex(), u"MorvakGamingCenterInstance");
    for (const auto* link : {&g_Text.tc_web(), &g_Text.tc_facebook(), &g_Text.tc_twitter()}) {
      const std::string url = ToUtf8(*link);
      EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
      EXPECT_NE(url.find("example.com/"), std::string::npos) << url;
    }
  }
  // German is loaded last so a text that differs from English can be checked.
  LoadUiTexts(kGerman);
  EXPECT_EQ(g_Text.tc_apply(), u"Anwenden");
}

// Every text key the program's code names (u"tc_..." in the sources, as
// MessageText, FileFailureMessage, the text table and the tests of the
// texts read them) has a text in every language the program ships, so that
// no message falls back to English in German.
TEST_F(TextTable, EveryTextKeyTheCodeNamesHasATextInEveryLanguage) {
  std::set<std::string> keys;
  for (const char* folder : {"/src", "/lib"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(MORVAK_SOURCE_DIR) + folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Each "tc_..." literal: letters, digits and '_' up to the closing quote.
      for (size_t at = code.find("\"tc_"); at != std::string::npos; at = code.find("\"tc_", at + 1)) {
        size_t end = at + 1;
        while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_')) ++end;
        if (end < code.size() && code[end] == '"') keys.insert(code.substr(at + 1, end - at - 1));
      }
    }
  }
  // The sources name the keys of the messages of every subsystem.
  for (const char* key : {"tc_macro_store_full", "tc_reason_denied", "tc_bkm_missing", "tc_update_failed"})
    EXPECT_EQ(keys.count(key), 1u) << key;
  for (const auto& path : {kEnglish, kGerman}) {
    ASSERT_TRUE(OpenTextXml(path)) << ToUtf8(g_TextXml.GetResult());
    for (const std::string& key : keys)
      EXPECT_FALSE(GetXmlText(u"config", FromUtf8(key).c_str()).empty()) << path << " lacks " << key;
  }
}

// Each variant re-encodes a shipped file. The expected slots come from first loading its UTF-8
// form.
TEST_F(TextTable, EveryEncodingFillsTheSameSlots) {
  struct Variant {
    const std::string* file;
    const char* name;
    const char* declared;  // replaces the declared encoding, or null
    const char* to;
    const char* mark;
  };
  const Variant variants[] = {
      {&kEnglish, "UTF-8", nullptr, "UTF-8", ""},
      {&kGerman, "UTF-8 with mark", nullptr, "UTF-8", "\xEF\xBB\xBF"},
      {&kGerman, "UTF-16LE", nullptr, "UTF-16LE", "\xFF\xFE"},
      {&kGerman, "UTF-16BE", nullptr, "UTF-16BE", "\xFE\xFF"},
      {&kEnglish, "UTF-16LE", nullptr, "UTF-16LE", "\xFF\xFE"},
      {&kEnglish, "UTF-16BE", nullptr, "UTF-16BE", "\xFE\xFF"},
      {&kEnglish, "gb2312", "gb2312", "GB2312", ""},
      {&kGerman, "windows-1252", "windows-1252", "CP1252", ""},
      {&kGerman, "latin1", "latin1", "ISO-8859-1", ""},
  };
  for (const auto& v : variants) {
    LoadUiTexts(*v.file);
    const auto expected = Snapshot();
    std::string utf8 = ReadBytes(*v.file);
    // The legacy encodings need the declaration rewritten so the parser knows how to decode them;
    // the UTF-16 variants carry a byte order mark instead.
    if (v.declared) utf8 = ReplaceFirst(utf8, "encoding=\"UTF-8\"", std::string("encoding=\"") + v.declared + "\"");
    const std::string bytes = ConvertUtf8(utf8, v.to);
    // An empty conversion means the converter failed, so the comparison would mean nothing.
    ASSERT_FALSE(bytes.empty()) << v.name;
    // The mark, if any, goes in front of the converted bytes.
    LoadUiTexts(Write(v.mark + bytes));
    EXPECT_TRUE(g_TextXml.IsWellFormed()) << v.name;
    EXPECT_EQ(Snapshot(), expected) << *v.file << " as " << v.name << ": " << ToUtf8(g_TextXml.GetResult());
  }
}

TEST_F(TextTable, DeclaredGb2312) {
  // The texts are written in UTF-8 and converted to GB2312 on disk; loading must give back the
  // same UTF-8 bytes.
  const std::string utf8 =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<lang><config><tc_ok>\xE7\xA1\xAE\xE5\xAE\x9A</tc_ok>"
      "<tc_cancel>\xE5\x8F\x96\xE6\xB6\x88</tc_cancel><tc_msg1>\xE9\xBC\xA0\xE6\xA0\x87\xE5\x9E\xAB</tc_msg1>"
      "</config></lang>";
  LoadUiTexts(Write(ConvertUtf8(utf8, "GB2312")));
  EXPECT_EQ(Slot(9), "\xE7\xA1\xAE\xE5\xAE\x9A");
  EXPECT_EQ(Slot(10), "\xE5\x8F\x96\xE6\xB6\x88");
  EXPECT_EQ(Slot(130), "\xE9\xBC\xA0\xE6\xA0\x87\xE5\x9E\xAB");
  // The result text starts with the declared encoding name followed by a space.
  EXPECT_EQ(ToUtf8(g_TextXml.GetResult()).rfind("gb2312 ", 0), 0u);
}

}  // namespace

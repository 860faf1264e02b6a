/*
 * Tests the configuration readers against ini files written to a temporary folder under an [OPT]
 * section, with message boxes recorded rather than shown. Global state is reset around each test.
 * Ini clears the ini cache before writing, so a read never sees an earlier file's values.
 */
#include "core/app/cfgread.h"

#include <gtest/gtest.h>

#include "platform/ini.h"
#include "support/globals.h"
#include "support/recordingbox.h"
#include "support/tempdir.h"

namespace {

class CfgRead : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    // Boxes are recorded so the tests can check the error texts and captions.
    SetMessageBoxImpl(&boxes);
  }
  void TearDown() override { testsupport::ResetGlobalState(); }
  std::string Ini(const std::string& body) {
    ini::ClearCache();
    return dir.write("cfg.ini", "[OPT]\n" + body + "\n");
  }
  CRecordingMessageBox boxes;
  TempDir dir;
};

TEST_F(CfgRead, ParseIntListStopsAtFirstNonNumber) {
  const struct {
    std::u16string text;
    int count;
    int expected;
  } cases[] = {
      {u"1,2,x,4", 8, 2}, {u"1,,2,,,3", 8, 3}, {u",5,6", 8, 2}, {u"1,2,3,4,5", 3, 3},
      {u"", 8, 0},        {u"12a,3", 8, 0},    {u"7", 8, 1},
  };
  for (const auto& c : cases) {
    uint32_t v[8] = {};
    EXPECT_EQ(ParseIntList(c.text, u",", v, c.count, 10), c.expected);
    // A null output still counts the values it would store.
    EXPECT_EQ(ParseIntList(c.text, u",", static_cast<uint32_t*>(nullptr), c.count, 10), c.expected);
  }
  uint32_t v[4];
  // Each character of the separator string splits tokens, and base 16 reads "A" as 10.
  ASSERT_EQ(ParseIntList(u"ff 10;A", u" ;", v, 4, 16), 3);
  EXPECT_EQ(v[0], 0xFFu);
  EXPECT_EQ(v[1], 0x10u);
  EXPECT_EQ(v[2], 0xAu);
  uint8_t b[2];
  ASSERT_EQ(ParseByteList(u"300,1", u",", b, 2, 10), 2);
  // 300 stored in a byte keeps 300 mod 256, which is 44.
  EXPECT_EQ(b[0], 44);
}

TEST_F(CfgRead, Colours) {
  std::string f = Ini("Red=255,0,0\nBig=300,0,0\nShort=10\nEmpty=\nList=1,2,3,4,5,6,0,0,0,7,8,9");
  EXPECT_EQ(ReadIniColor("OPT", "Red", f, 0), RGB(255, 0, 0));
  // Channels wrap like bytes, and a short list fills only the leading channels.
  EXPECT_EQ(ReadIniColor("OPT", "Big", f, 0), RGB(44, 0, 0));
  EXPECT_EQ(ReadIniColor("OPT", "Short", f, 0), RGB(10, 0, 0));
  EXPECT_EQ(ReadIniColor("OPT", "Empty", f, 0x123456), 0x123456u);
  EXPECT_EQ(ReadIniColor("OPT", "Missing", f, 0x654321), 0x654321u);
  COLORREF c[10] = {0xAA, 0xAA, 0xAA};
  // A black colour ends the list.
  EXPECT_EQ(ReadIniColorList("OPT", "List", f, c, 10), 2);
  EXPECT_EQ(c[0], RGB(1, 2, 3));
  EXPECT_EQ(c[1], RGB(4, 5, 6));
  // Entries past the black colour are left as they were.
  EXPECT_EQ(c[2], 0xAAu);
  EXPECT_EQ(ReadIniColorList("OPT", "Missing", f, c, 10), 0);
  // A missing key returns 0 and leaves the array untouched.
  EXPECT_EQ(c[0], RGB(1, 2, 3));
}

TEST_F(CfgRead, RectsAndPoints) {
  std::string f = Ini("R4=1,2,3,4\nR5=1,2,3,4,5\nR3=10,20,30\nP1=5\nP3=5,6,7\nRbad=1,2,x,4");
  RECT r{9, 9, 9, 9};
  EXPECT_TRUE(ReadIniRect(&r, "OPT", "R4", f));
  EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
  EXPECT_TRUE(ReadIniRect(&r, "OPT", "R5", f));
  // A fifth value is ignored.
  EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
  r = {9, 9, 9, 9};
  EXPECT_FALSE(ReadIniRect(&r, "OPT", "R3", f));
  EXPECT_FALSE(ReadIniRect(&r, "OPT", "Rbad", f));
  EXPECT_FALSE(ReadIniRect(&r, "OPT", "Missing", f));
  // Failed reads leave the rectangle as it was.
  EXPECT_EQ(r, (RECT{9, 9, 9, 9}));
  // Only two of the three failed reads report "Wrong rect num".
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Wrong rect num", "Wrong rect num"}));
  EXPECT_EQ(boxes.Entries()[0].caption, "Error");
  boxes.Clear();

  POINT p{};
  // A single value fails, and the point takes the given defaults.
  EXPECT_FALSE(ReadIniPoint(&p, 30, 40, "OPT", "P1", f));
  EXPECT_EQ(p, (POINT{30, 40}));
  EXPECT_TRUE(ReadIniPoint(&p, 30, 40, "OPT", "P3", f));
  EXPECT_EQ(p, (POINT{5, 6}));
  EXPECT_FALSE(ReadIniPoint(&p, 1, 2, "OPT", "Missing", f));
  EXPECT_EQ(p, (POINT{1, 2}));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Wrong POINT num"}));
}

TEST_F(CfgRead, ByteAndIntLists) {
  std::string f = Ini("B=1,2,255,256\nI=10,-1");
  uint8_t b[4] = {7, 7, 7, 7};
  EXPECT_EQ(ReadIniByteList("OPT", "B", f, b, 4, 10), 4);
  // 256 wraps to 0 in a byte.
  EXPECT_EQ(b[3], 0);
  int32_t i[3] = {5, 5, 5};
  EXPECT_EQ(ReadIniIntList("OPT", "I", f, i, 3, 10), 2);
  EXPECT_EQ(i[1], -1);
  EXPECT_EQ(ReadIniIntList("OPT", "Missing", f, i, 3, 10), 0);
  // The missing key leaves the earlier values in place.
  EXPECT_EQ(i[0], 10);
}

}  // namespace

/*
 * Tests InitLog's routing of g_pfnLog by g_nDebugLevel. Level 0 writes nothing, level 2 appends to
 * Log.txt in the desktop folder, and levels 1, 3 and -1 send lines with a "QZ  " prefix to the
 * debug sink. The tests also cover hex dump line splitting and the bounded formatters.
 * MORVAK_DESKTOP_DIR points the desktop folder at a temporary one. Capture serves as the debug
 * sink, and Collect stands in for g_pfnLog so that lines can be checked exactly.
 */
#include "core/app/log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/globals.h"
#include "support/tempdir.h"

namespace {

std::vector<std::string> g_lines;
void Capture(const char* line) { g_lines.push_back(line); }
std::vector<std::string> g_logged;
// Formats like printf into a 4096-byte buffer and keeps each line, including empty ones.
void Collect(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char buf[4096];
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  g_logged.push_back(buf);
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    g_lines.clear();
    g_logged.clear();
    SetDebugSink(Capture);
    setenv("MORVAK_DESKTOP_DIR", desk.path().c_str(), 1);
  }
  void TearDown() override {
    testsupport::ResetGlobalState();
    unsetenv("MORVAK_DESKTOP_DIR");
  }
  TempDir desk;
};

TEST_F(Log, LevelZeroWritesNothing) {
  g_nDebugLevel = 0;
  InitLog();
  g_pfnLog("hello %d", 1);
  uint8_t b[4] = {1, 2, 3, 4};
  HexDump(b, 4, 0, "p");
  EXPECT_TRUE(g_lines.empty());
  // Level 0 does not even create Log.txt.
  EXPECT_FALSE(std::filesystem::exists(desk.file("Log.txt")));
}

// Without a test's sink the trace lines go to standard error, and only while
// Debug is not 0; Log.txt gets only the log's own lines.
TEST_F(Log, TraceLinesReachStandardErrorOnlyWhenDebugAsks) {
  SetDebugSink(nullptr);
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    g_nDebugLevel = level;
    InitLog();
    testing::internal::CaptureStderr();
    OutputDebugString("Remove profile(0x1) from list, ID= 0x2");
    const std::string err = testing::internal::GetCapturedStderr();
    // At level 0 the line must not reach standard error; at levels 1 and 2 it must.
    EXPECT_EQ(err.find("Remove profile(0x1)") != std::string::npos, level != 0) << err;
  }
  EXPECT_EQ(desk.read("Log.txt").find("Remove profile"), std::string::npos);
}

TEST_F(Log, OtherLevelsGoToTheDebuggerWithPrefix) {
  for (int level : {1, 3, -1}) {
    g_lines.clear();
    g_nDebugLevel = level;
    InitLog();
    g_pfnLog("FindDev: looking for %s", "VID_1234");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "QZ  FindDev: looking for VID_1234");
  }
  g_lines.clear();
  DbgLog("%s", std::string(1000, 'x').c_str());
  // A 1000-character message comes out as a 511-character line, prefix included.
  EXPECT_EQ(g_lines[0].size(), 511u);
}

TEST_F(Log, LevelTwoAppendsToTheDesktopFile) {
  g_nDebugLevel = 2;
  InitLog();
  g_pfnLog("first");
  g_pfnLog("second %d", 2);
  std::string text = desk.read("Log.txt");
  // Only the length is fixed here. Each line is a newline, a 9-character
  // minutes:seconds.milliseconds time, three spaces and the text, so " first" starts at index 10.
  ASSERT_EQ(text.size(), std::string("\nmm:ss.mmm   first\nmm:ss.mmm   second 2").size());
  EXPECT_EQ(text[0], '\n');
  EXPECT_EQ(text.substr(10, 8), "   first");
  EXPECT_TRUE(g_lines.empty());
}

TEST_F(Log, LargeFileIsEmptiedAtStart) {
  for (size_t size : {size_t(512001), size_t(512000)}) {
    desk.write("Log.txt", std::string(size, 'a'));
    g_nDebugLevel = 2;
    InitLog();
    // A file of 512001 bytes is emptied; one of exactly 512000 is kept.
    EXPECT_EQ(std::filesystem::file_size(desk.file("Log.txt")), size == 512001 ? 0u : 512000u) << size;
  }
}

TEST_F(Log, UnwritableDesktopStaysOnTheDebugger) {
  setenv("MORVAK_DESKTOP_DIR", "/nonexistent/desk", 1);
  g_nDebugLevel = 2;
  InitLog();
  // The open failure itself goes to the debugger, and later lines keep going there.
  EXPECT_EQ(g_lines, (std::vector<std::string>{"QZ  Open Log failed"}));
  g_pfnLog("still here");
  EXPECT_EQ(g_lines.back(), "QZ  still here");
}

TEST_F(Log, HexDumpLines) {
  g_nDebugLevel = 1;
  g_pfnLog = Collect;
  uint8_t b[32];
  for (int i = 0; i < 32; ++i) b[i] = uint8_t(i);
  HexDump(b, 32, 16, "RX");
  ASSERT_EQ(g_logged.size(), 3u);
  EXPECT_EQ(g_logged[0], "RX 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f ");
  EXPECT_EQ(g_logged[1].substr(0, 6), "RX 10 ");
  // With 32 bytes at 16 per line, two full lines are followed by an empty third.
  EXPECT_EQ(g_logged[2], "");

  g_logged.clear();
  HexDump(b, 3, 2, nullptr);
  EXPECT_EQ(g_logged, (std::vector<std::string>{"00 01 ", "02 "}));

  // Without a line length, long dumps wrap at 1,021 characters without the prefix.
  g_logged.clear();
  std::vector<uint8_t> big(400, 0xAB);
  HexDump(big.data(), big.size(), 0, "P");
  ASSERT_EQ(g_logged.size(), 2u);
  // The 2-character prefix plus 340 bytes of 3 characters each gives 1,022. The remaining 60 bytes
  // start the second line, without the prefix.
  EXPECT_EQ(g_logged[0].size(), 1022u);
  EXPECT_EQ(g_logged[1].substr(0, 3), "ab ");

  // A long line with a line length no longer overflows.
  g_logged.clear();
  HexDump(big.data(), big.size(), 400, "P");
  // The 2-character prefix plus 400 bytes of 3 characters each.
  EXPECT_EQ(g_logged[0].size(), 2 + 400 * 3u);

  g_logged.clear();
  uint8_t four[4] = {1, 2, 3, 4};
  HexDumpEx(four, 4, 0, 2, nullptr);
  // Bytes are joined in groups of 2, and each group is followed by two spaces.
  EXPECT_EQ(g_logged, (std::vector<std::string>{"0102  0304  "}));
  g_logged.clear();
  HexDumpEx(big.data(), big.size(), 0, 0, "P");
  EXPECT_EQ(g_logged[0].size(), 509u);
  HexDump(nullptr, 4, 0, "x");
  HexDump(b, 0, 0, "x");
  // A null buffer and a zero length each add nothing.
  EXPECT_EQ(g_logged.size(), 1u);
}

TEST_F(Log, AppendAndListFormats) {
  char buf[16] = "ab";
  EXPECT_EQ(AppendFormat(buf, sizeof buf, "%d", 12), 2);
  EXPECT_STREQ(buf, "ab12");
  EXPECT_EQ(AppendFormat(buf, sizeof buf, "%s", "0123456789ABCDEF"), -1);
  EXPECT_EQ(strlen(buf), 15u);
  // A buffer already at capacity - 1 appends nothing and returns its length.
  EXPECT_EQ(AppendFormat(buf, sizeof buf, "x"), 15);  // terminator at capacity - 1
  char full[4] = {'a', 'b', 'c', 'd'};
  // A buffer with no terminator returns its capacity.
  EXPECT_EQ(AppendFormat(full, 4, "x"), 4);

  char out[64] = "junk";
  uint8_t bytes[3] = {0x0A, 0xFF, 0x01};
  EXPECT_EQ(FormatByteList(out, 64, bytes, 3, "B:", 16), 3);
  EXPECT_STREQ(out, "B:A,FF,01");
  uint32_t dw[2] = {1, 0xABCDEF};
  FormatDwordList(out, 64, dw, 2, "", 16);
  // An empty prefix appends to what the buffer holds, while a non-empty prefix starts the buffer
  // afresh, as the next call shows.
  EXPECT_STREQ(out, "B:A,FF,0100000001,00ABCDEF");
  FormatDwordList(out, 64, dw, 2, "D=", 10);
  EXPECT_STREQ(out, "D=1,11259375");
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/store/macrofile.h"
#include "store_fixture.h"

namespace {

std::vector<unsigned char> Bytes(const ST_MACRO& m) {
  const auto* p = reinterpret_cast<const unsigned char*>(&m);
  return {p, p + sizeof m};
}

ST_MACRO Sample() {
  ST_MACRO m = MakeMacro(u"Reload", 0x0A1B2C,
                         {MakeMacroEvent('R', 1, 30), MakeMacroEvent('R', 0, 120), MakeMacroEvent(240, 1, 5000)});
  m.nRepeatMode = 1;
  m.LoopCount = 3;
  return m;
}

}  // namespace

// The published TEA vector: key 0, plaintext 0.
TEST(MacroCodec, TeaMatchesThePublishedVector) {
  const uint32_t zero[4] = {0, 0, 0, 0};
  unsigned char block[16] = {};
  TeaEncipher(block, sizeof block, zero);
  const unsigned char expect[8] = {0x0A, 0x3A, 0xEA, 0x41, 0x40, 0xA9, 0xBA, 0x94};  // 41EA3A0A 94BAA940
  EXPECT_EQ(0, std::memcmp(block, expect, 8));
  EXPECT_EQ(0, std::memcmp(block + 8, expect, 8));  // block by block
  TeaDecipher(block, sizeof block, zero);
  for (unsigned char b : block) EXPECT_EQ(b, 0);
}

TEST(MacroCodec, LengthNotAMultipleOfEightIsLeftAlone) {
  std::vector<unsigned char> buf(1479, 0x5A), copy = buf;
  TeaEncrypt(buf.data(), buf.size());
  EXPECT_EQ(buf, copy);
  TeaDecrypt(buf.data(), buf.size());
  EXPECT_EQ(buf, copy);
}

TEST(MacroCodec, EncodeDecodeGivesTheSameRecord) {
  const ST_MACRO m = Sample();
  unsigned char image[MACRO_RECORD_SIZE];
  EncodeMacroFile(&m, image);
  EXPECT_NE(0, std::memcmp(image, &m, 8));  // enciphered
  ST_MACRO back;
  DecodeMacroFile(image, &back);
  EXPECT_EQ(Bytes(back), Bytes(m));
  ST_MACRO via;
  ASSERT_TRUE(MacroFromImage(image, sizeof image, &via));
  EXPECT_EQ(Bytes(via), Bytes(m));
  EncodeMacroFile(nullptr, image);
  DecodeMacroFile(image, nullptr);
}

TEST(MacroCodec, LegacyAndPlainFormsLoad) {
  const ST_MACRO m = Sample();
  unsigned char legacy[MACRO_RECORD_SIZE];
  RotateBytesRight2(&m, legacy, sizeof legacy);
  const unsigned char rotatedMagic[4] = {0x28, 0x22, 0xFE, 0xBE};
  EXPECT_EQ(0, std::memcmp(legacy, rotatedMagic, 4));
  ST_MACRO back;
  ASSERT_TRUE(MacroFromImage(legacy, sizeof legacy, &back));
  EXPECT_EQ(Bytes(back), Bytes(m));

  ASSERT_TRUE(MacroFromImage(&m, sizeof m, &back));  // the plain record
  EXPECT_EQ(Bytes(back), Bytes(m));
}

// A legacy-looking image whose rotation gives identifier 0 is deciphered.
TEST(MacroCodec, LegacyWithIdentifierZeroIsDeciphered) {
  ST_MACRO m = Sample();
  m.dwId = 0;
  unsigned char legacy[MACRO_RECORD_SIZE];
  RotateBytesRight2(&m, legacy, sizeof legacy);
  ST_MACRO got;
  DecodeMacroFile(legacy, &got);
  unsigned char expect[MACRO_RECORD_SIZE];
  std::memcpy(expect, legacy, sizeof expect);
  TeaDecrypt(expect, sizeof expect);
  EXPECT_EQ(0, std::memcmp(&got, expect, sizeof expect));
  EXPECT_FALSE(MacroFromImage(legacy, sizeof legacy, &got));  // and is not a macro
}

TEST(MacroCodec, ImagesThatAreNotMacrosAreRefused) {
  const ST_MACRO m = Sample();
  unsigned char image[MACRO_RECORD_SIZE + 1];
  EncodeMacroFile(&m, image);
  ST_MACRO out;
  EXPECT_FALSE(MacroFromImage(image, MACRO_RECORD_SIZE - 1, &out));  // short
  EXPECT_FALSE(MacroFromImage(image, MACRO_RECORD_SIZE + 1, &out));  // long
  image[100] ^= 0xFF;  // a damaged block is garbage after deciphering
  EXPECT_TRUE(MacroFromImage(image, MACRO_RECORD_SIZE, &out));  // magic block intact: still a macro
  image[0] ^= 0x01;
  EXPECT_FALSE(MacroFromImage(image, MACRO_RECORD_SIZE, &out));  // magic block damaged
  EXPECT_FALSE(MacroFromImage(nullptr, MACRO_RECORD_SIZE, &out));
}

// A name without its terminator, or an event list without its end, is
// repaired so that nothing reads past the record.
TEST(MacroCodec, UnterminatedNameAndFullEventListAreRepaired) {
  ST_MACRO m = Sample();
  for (auto& c : m.szName) c = u'n';
  for (auto& e : m.Events) e = MakeMacroEvent('A', 1, 1);
  unsigned char image[MACRO_RECORD_SIZE];
  EncodeMacroFile(&m, image);
  ST_MACRO out;
  ASSERT_TRUE(MacroFromImage(image, sizeof image, &out));
  EXPECT_EQ(out.szName[MACRO_NAME_CHARS - 1], 0);
  EXPECT_EQ(U16Str(out.szName), std::u16string(39, u'n'));
  EXPECT_EQ(MacroEventCount(&out), MACRO_MAX_EVENTS);
}

TEST(MacroCodec, UnsupportedMouseKeys) {
  const struct {
    WORD code;
    DWORD allowed;
    int result;
  } cases[] = {
      {'A', 0, 0},           // keys have no bit
      {240, 0, 1},           // left button, nothing allowed
      {240, 0x01, 0},        // left allowed
      {246, 0x3F, 1},        // 246 needs bit 6
      {246, 0x40, 0},
      {MACRO_CODE_MOVE, 0, 0},  // a movement is no button
  };
  for (const auto& c : cases) {
    ST_MACRO m = MakeMacro(u"m", 1, {MakeMacroEvent('B', 1, 1), MakeMacroEvent(c.code, 1, 1)});
    EXPECT_EQ(HasUnsupportedMouseKey(&m, c.allowed), c.result) << c.code << " " << c.allowed;
  }
  // Events after the end do not count.
  ST_MACRO m = MakeMacro(u"m", 1, {MakeMacroEvent('B', 1, 1), MakeMacroEvent(0, 0, 0), MakeMacroEvent(241, 1, 1)});
  EXPECT_EQ(HasUnsupportedMouseKey(&m, 0), 0);
  EXPECT_EQ(HasUnsupportedMouseKey(nullptr, 0), 0);
}

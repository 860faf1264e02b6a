// The records of the keyboard effect builders, field by field at the byte
// offsets of the record layouts, and the key-frame list writer.
#include "core/lighting/kbeffect.h"

#include <functional>
#include <set>
#include <vector>

#include "core/lighting/kbkeytables.h"
#include "core/lighting/kbfx_fixture.h"

namespace {

// RGB packs red into the low byte, green into the next and blue into the third, so each constant
// is the exact DWORD the builders are expected to store.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
// The six secondary and primary colours together make up the colour lists the multi-colour
// builders take and the sets the random outputs are checked against.
constexpr COLORREF kMagenta = RGB(255, 0, 255), kYellow = RGB(255, 255, 0), kCyan = RGB(0, 255, 255);

using KbBuilderTest = KbFxTest;

// One record: the builder call and the header it must write.
struct HeaderCase {
  // Streamed after each expectation, so a failure names the case that broke.
  const char* name;
  // Called twice per case: once on the fixture buffer, then with nullptr.
  std::function<void(KbEffectRecord*)> build;
  // Expected dwords at byte offsets 0, 4 and 8: the record's size in bytes, its effect id and its
  // interval; only speed changes the interval, never size or id.
  DWORD size, id, interval;
};

// Every case first fills the buffer with 0xEE, so a header value can only pass if the builder
// wrote it, and the byte at offset size must still be 0xEE afterwards.
TEST_F(KbBuilderTest, EveryBuilderWritesSizeIdAndIntervalOverAZeroedRecord) {
  const COLORREF three[3] = {kRed, kGreen, kBlue};
  // Pairs of one builder with two speeds, such as Neon 2 and 0 or RandomColors 4 and 5, show that
  // speed moves only the interval (40 against 15, 80 against 0).
  const HeaderCase cases[] = {
      {"Off", [](KbEffectRecord* r) { BuildKbFxOff(r); }, 12, 0, 0},
      {"Static", [](KbEffectRecord* r) { BuildKbFxStatic(r, kRed, 10, FALSE); }, 572, 1, 300},
      {"Neon speed 2", [&](KbEffectRecord* r) { BuildKbFxNeon(r, three, 3, 1, 2); }, 56, 2, 40},
      {"Neon speed 0", [&](KbEffectRecord* r) { BuildKbFxNeon(r, three, 3, 1, 0); }, 56, 2, 15},
      {"Respire speed 1", [&](KbEffectRecord* r) { BuildKbFxRespire(r, three, 3, 1, FALSE); }, 68, 3, 25},
      {"Respire speed 4", [&](KbEffectRecord* r) { BuildKbFxRespire(r, three, 3, 4, FALSE); }, 68, 3, 3},
      {"Fx4", [](KbEffectRecord* r) { BuildKbFx4(r); }, 48, 4, 0},
      {"Paoma speed 3", [](KbEffectRecord* r) { BuildKbFxPaoma(r, kRed, 10, 3, FALSE, 0); }, 1064, 5, 18},
      {"Wave", [](KbEffectRecord* r) { BuildKbFxWave(r, 2, 2, 1); }, 5684, 7, 20},
      {"WaveScaled", [](KbEffectRecord* r) { BuildKbFxWaveScaled(r, 5, 2, 1); }, 5684, 7, 20},
      {"WaveRows", [](KbEffectRecord* r) { BuildKbFxWaveRows(r, 5, 2, 3); }, 5684, 7, 20},
      {"Frames speed 2", [](KbEffectRecord* r) { BuildKbFxFrames(r, kRed, 10, 2, FALSE); }, 4136, 12, 50},
      {"GroupCycle", [](KbEffectRecord* r) { BuildKbFxGroupCycle(r, 2, 2, 1); }, 5764, 13, 10},
      {"Fx14", [](KbEffectRecord* r) { BuildKbFx14(r, 10); }, 5796, 14, 40},
      {"GroupRun speed 1", [](KbEffectRecord* r) { BuildKbFxGroupRun(r, kRed, 10, 1, FALSE); }, 5796, 15, 60},
      {"RandomColors speed 4", [](KbEffectRecord* r) { BuildKbFxRandomColors(r, 10, 4); }, 620, 16, 80},
      {"RandomColors speed 5", [](KbEffectRecord* r) { BuildKbFxRandomColors(r, 10, 5); }, 620, 16, 0},
      {"Reactive", [](KbEffectRecord* r) { BuildKbFxReactive(r, kRed, 3, 1, FALSE); }, 1716, 17, 50},
      {"ReactiveFade", [](KbEffectRecord* r) { BuildKbFxReactiveFade(r, kRed, 1, 1, FALSE); }, 1716, 18, 50},
      {"Ripple", [](KbEffectRecord* r) { BuildKbFxRipple(r, kRed, 1, 1, FALSE); }, 3536, 19, 30},
      {"Cross speed 0", [](KbEffectRecord* r) { BuildKbFxCross(r, kRed, 1, 0, FALSE); }, 100, 20, 14},
      {"RandomKeys", [](KbEffectRecord* r) { BuildKbFxRandomKeys(r, kRed, 1, 1, FALSE); }, 1720, 21, 20},
      {"RandomCycle speed 2", [&](KbEffectRecord* r) { BuildKbFxRandomCycle(r, three, 3, 1, 2); }, 612, 22, 100},
      {"RainbowColumns", [](KbEffectRecord* r) { BuildKbFxRainbowColumns(r, kRed, 1, TRUE); }, 5624, 23, 0},
      {"ReactiveRows", [](KbEffectRecord* r) { BuildKbFxReactiveRows(r, kRed, 1, 1, FALSE); }, 1716, 24, 50},
  };
  for (const HeaderCase& c : cases) {
    // Refilled per case, so bytes left by the previous builder cannot satisfy this one's checks.
    std::memset(m_buf.bytes, 0xEE, sizeof m_buf.bytes);
    c.build(rec());
    // At reads a DWORD at a byte offset by memcpy, so offsets need not be aligned.
    EXPECT_EQ(c.size, At(0)) << c.name;
    EXPECT_EQ(c.id, At(4)) << c.name;
    EXPECT_EQ(c.interval, At(8)) << c.name;
    // The bytes past the record are the caller's: untouched.
    if (c.size < sizeof m_buf.bytes) {
      EXPECT_EQ(0xEE, m_buf.bytes[c.size]) << c.name;
    }
    c.build(nullptr);  // a null record: nothing happens
  }
  // The buffer must hold the largest record in the table, 5796 bytes for Fx14 and GroupRun.
  EXPECT_LE(5796u, sizeof(KbEffectBuffer));
}

// The gradient is the given colours from offset 12 followed by one more copy of the first; the
// dword at 40 counts that copy, so six colours give 7.
TEST_F(KbBuilderTest, NeonAndRandomCycleCloseTheirGradientWithTheFirstColour) {
  const COLORREF six[6] = {kRed, kGreen, kBlue, kMagenta, kYellow, kCyan};
  // Six colours, brightness 3, speed 1: the colours fill 12 to 32, the closing red lands at 36,
  // and the fixed fields follow at 44 and 48.
  BuildKbFxNeon(rec(), six, 6, 3, 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(six[i], At(12 + 4 * i));
  EXPECT_EQ(kRed, At(36));
  EXPECT_EQ(7u, At(40));
  EXPECT_EQ(200u, At(44));
  EXPECT_EQ(0u, At(48));
  EXPECT_EQ(150u, At(52));  // brightness 3
  // With only two colours the closing copy follows them at 12 + 4 * 2 = 20, and the count becomes
  // 3.
  BuildKbFxNeon(rec(), six, 2, 9, 1);
  EXPECT_EQ(kRed, At(20));
  EXPECT_EQ(3u, At(40));
  EXPECT_EQ(220u, At(52));  // brightness otherwise

  // RandomCycle keeps the same gradient and count, writes 200 where Neon writes 0, and puts one
  // position per key from offset 52.
  BuildKbFxRandomCycle(rec(), six, 6, 4, 1);
  EXPECT_EQ(kRed, At(36));
  EXPECT_EQ(7u, At(40));
  EXPECT_EQ(200u, At(44));
  EXPECT_EQ(200u, At(48));
  // Each key's position must be at most 150. More than 50 distinct values shows they come from the
  // seeded random source rather than one constant.
  std::set<DWORD> positions;
  for (int i = 0; i < KB_FX_KEYS; ++i) {
    const DWORD p = At(52 + 4 * i);
    EXPECT_LE(p, 150u);
    positions.insert(p);
  }
  EXPECT_GT(positions.size(), 50u);  // drawn, not one value
}

TEST_F(KbBuilderTest, StaticGivesEveryKeyTheScaledColourOrNeighboursDifferentRandomColours) {
  // Brightness 5 halves every channel: 200, 100, 50 become 100, 50, 25 in each key's dword from
  // offset 12.
  BuildKbFxStatic(rec(), RGB(200, 100, 50), 5, FALSE);
  for (int i = 0; i < KB_FX_KEYS; ++i) ASSERT_EQ(RGB(100, 50, 25), At(12 + 4 * i)) << i;
  // With the random switch on, each key gets one of six colours (cyan is not among them), and no
  // two consecutive keys share one.
  BuildKbFxStatic(rec(), kRed, 10, TRUE);
  const std::set<COLORREF> six = {kRed, kGreen, kBlue, kMagenta, kYellow, RGB(255, 255, 255)};
  for (int i = 0; i < KB_FX_KEYS; ++i) {
    EXPECT_TRUE(six.count(At(12 + 4 * i))) << i;
    if (i > 0) {
      EXPECT_NE(At(12 + 4 * (i - 1)), At(12 + 4 * i)) << i;
    }
  }
  // Restarted from the clock: the same second gives the same keyboard.
  std::vector<DWORD> first(m_buf.bytes + 12, m_buf.bytes + 12 + 4 * KB_FX_KEYS);
  BuildKbFxStatic(rec(), kRed, 10, TRUE);
  // Both vectors are built from the byte range, so each element is one byte widened to a DWORD and
  // the comparison covers all 4 * KB_FX_KEYS bytes.
  EXPECT_EQ(first, std::vector<DWORD>(m_buf.bytes + 12, m_buf.bytes + 12 + 4 * KB_FX_KEYS));
}

// Seven colours at speed 2 with the switch on: interval 16, the colours at 12 to 36, count 7 at
// 40, then the fixed fields 0, 0, 5, 180, 1 and 0 up to offset 64.
TEST_F(KbBuilderTest, RespireKeepsItsColoursAndTurningLevels) {
  const COLORREF seven[7] = {kRed, kGreen, kBlue, kMagenta, kYellow, kCyan, RGB(1, 2, 3)};
  BuildKbFxRespire(rec(), seven, 7, 2, TRUE);
  EXPECT_EQ(16u, At(8));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(seven[i], At(12 + 4 * i));
  EXPECT_EQ(7u, At(40));
  EXPECT_EQ(0u, At(44));
  EXPECT_EQ(0u, At(48));
  EXPECT_EQ(5u, At(52));
  EXPECT_EQ(180u, At(56));
  EXPECT_EQ(1u, At(60));
  EXPECT_EQ(0u, At(64));
}

TEST_F(KbBuilderTest, PaomaTakesThePathOfPaomaTypeAndLayout) {
  // With its last argument 1 the record holds the 105-key path, one key per dword from offset 12,
  // Esc first and Grave at index 104, followed by 0. The length 105 is at 1040, colour at 1044,
  // brightness at 1052 and 1 at 1060.
  BuildKbFxPaoma(rec(), kBlue, 7, 4, TRUE, 1);
  EXPECT_EQ(10u, At(8));
  EXPECT_EQ(0x1Bu, At(12));      // Esc first
  EXPECT_EQ(0xC0u, At(12 + 4 * 104));  // Grave last
  EXPECT_EQ(0u, At(12 + 4 * 105));
  EXPECT_EQ(0u, At(1036));
  EXPECT_EQ(105u, At(1040));
  EXPECT_EQ(kBlue, At(1044));
  EXPECT_EQ(7u, At(1052));
  EXPECT_EQ(1u, At(1060));
  // Under layout 1 with last argument 0 the length becomes 182, the size of KbPaomaPath(0, 1);
  // speed 9 keeps interval 10, as speed 4 did.
  gVar.Kb.KbLayout = 1;
  BuildKbFxPaoma(rec(), kBlue, 7, 9, FALSE, 0);
  EXPECT_EQ(10u, At(8));
  EXPECT_EQ(182u, At(1040));
  gVar.Kb.KbLayout = 2;
  // Layout 2 with last argument 3 writes 181 keys, equal key by key to KbPaomaPath(0, 2), and
  // speed 2 gives interval 24.
  BuildKbFxPaoma(rec(), kBlue, 7, 2, FALSE, 3);
  EXPECT_EQ(24u, At(8));
  EXPECT_EQ(181u, At(1040));
  const std::span<const BYTE> path = KbPaomaPath(0, 2);
  for (size_t i = 0; i < path.size(); ++i) ASSERT_EQ(path[i], At(12 + 4 * i)) << i;
}

TEST_F(KbBuilderTest, WaveSpreadsItsColumnsPhasesBySpeedAndDirection) {
  // Speed 1, direction 1: four colours from 12, a 0 at 28, count 4 at 52, 600 at 56 and 60, and 30
  // at 68 and 5672.
  BuildKbFxWave(rec(), 1, 1, 1);
  const COLORREF colours[4] = {kMagenta, kYellow, kGreen, kBlue};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(colours[i], At(12 + 4 * i));
  EXPECT_EQ(0u, At(28));
  EXPECT_EQ(4u, At(52));
  EXPECT_EQ(600u, At(56));
  EXPECT_EQ(600u, At(60));
  EXPECT_EQ(30u, At(68));
  EXPECT_EQ(30u, At(5672));
  // Column blocks are 224 bytes apart from offset 72; the phase is one dword slot inside each
  // block.
  auto phase = [&](int column) { return At(72 + 224 * column + 4 * KBFX_BLOCK_PHASE); };
  for (int c = 0; c < KB_FX_COLUMNS; ++c) EXPECT_EQ(133u * c, phase(c)) << c;  // 0, 133, ... 2527
  EXPECT_EQ(0u, At(72 + 224 * 20));  // blocks past the 20 columns stay empty
  // Column 0's keys, ended by 0.
  EXPECT_EQ(0x1Bu, At(72));
  // 0xE2 is Oem102, the eighth and last key of column 0 in the key table test.
  EXPECT_EQ(0xE2u, At(72 + 4 * 7));
  EXPECT_EQ(0u, At(72 + 4 * 8));

  // Speed 4 drops both times to 75 and the value at 68 to 3, raises the one at 5672 to 150, and
  // direction 2 reverses the phases.
  BuildKbFxWave(rec(), 4, 4, 2);
  EXPECT_EQ(75u, At(56));
  EXPECT_EQ(75u, At(60));
  EXPECT_EQ(3u, At(68));
  EXPECT_EQ(150u, At(5672));
  // Backward: column 19 starts; step 150 / 9 = 16.
  for (int c = 0; c < KB_FX_COLUMNS; ++c) EXPECT_EQ(16u * (19 - c), phase(c)) << c;

  // Layout 3 exchanges Z and Y in the wave columns: column 1 slot 3 holds 'Y' where layout 0 has
  // Z, and column 6 slot 1 holds 'Z'.
  gVar.Kb.KbLayout = 3;
  BuildKbFxWave(rec(), 2, 2, 1);
  EXPECT_EQ(DWORD{'Y'}, At(72 + 224 * 1 + 4 * 3));
  EXPECT_EQ(DWORD{'Z'}, At(72 + 224 * 6 + 4 * 1));
}

TEST_F(KbBuilderTest, ScaledWaveScalesItsFourColoursAndStepsItsColumnsByATwentyFourthOfAPeriod) {
  BuildKbFxWaveScaled(rec(), 5, 2, 1);
  // Half brightness: 255 * 5 / 10 = 127.
  const COLORREF half[4] = {RGB(127, 0, 127), RGB(127, 127, 0), RGB(0, 127, 0), RGB(0, 0, 127)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(half[i], At(12 + 4 * i)) << i;
  // A 0 ends the four colours, as in the plain Wave.
  EXPECT_EQ(0u, At(28));
  EXPECT_EQ(4u, At(52));
  EXPECT_EQ(3000u, At(56));  // 6000 / 2
  EXPECT_EQ(300u, At(60));   // 600 / 2
  EXPECT_EQ(15u, At(68));    // 300 / 20
  // This builder writes 160 at 5672 where the plain Wave writes 30.
  EXPECT_EQ(160u, At(5672));
  auto phase = [&](int column) { return At(72 + 224 * column + 4 * KBFX_BLOCK_PHASE); };
  // Step 3300 / 24 = 137: 0, 137, ... 2603, all below 4 x 3300.
  for (int c = 0; c < KB_FX_COLUMNS; ++c) EXPECT_EQ(137u * c, phase(c)) << c;
  EXPECT_EQ(0x1Bu, At(72));  // the Wave's columns: Esc heads column 0
  EXPECT_EQ(0u, At(72 + 224 * 20));

  // Any direction but 1 starts from the last column; a divisor below 1 is 1.
  for (int divisor : {0, -4}) {
    // Brightness 10 leaves magenta unscaled; both divisors fall back to 1, so the times stay 6000
    // and 600. Direction 2 counts down from column 19.
    BuildKbFxWaveScaled(rec(), 10, divisor, 2);
    EXPECT_EQ(kMagenta, At(12)) << divisor;
    EXPECT_EQ(6000u, At(56));
    EXPECT_EQ(600u, At(60));
    EXPECT_EQ(30u, At(68));
    // Step 6600 / 24 = 275.
    for (int c = 0; c < KB_FX_COLUMNS; ++c) EXPECT_EQ(275u * (19 - c), phase(c)) << c;
  }
}

TEST_F(KbBuilderTest, RowWaveRunsSixScaledColoursOverTheSixKeyRowsForwardOnlyForDirectionThree) {
  BuildKbFxWaveRows(rec(), 4, 4, 3);
  // 4 tenths: 255 -> 102, 128 -> 51.
  const COLORREF six[6] = {RGB(102, 0, 102), RGB(102, 51, 0), RGB(102, 102, 0),
                           RGB(0, 102, 0),   RGB(0, 51, 51),  RGB(0, 0, 102)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(six[i], At(12 + 4 * i)) << i;
  // Six colours give count 6 at 52.
  EXPECT_EQ(6u, At(52));
  EXPECT_EQ(10u, At(56));   // 40 / 4
  EXPECT_EQ(200u, At(60));  // 800 / 4
  // The value at 68 is also 40 / 4 = 10.
  EXPECT_EQ(10u, At(68));
  EXPECT_EQ(160u, At(5672));
  auto phase = [&](int block) { return At(72 + 224 * block + 4 * KBFX_BLOCK_PHASE); };
  // Step 210 / 24 = 8, from the top row.
  for (int r = 0; r < KB_FX_ROWS; ++r) EXPECT_EQ(8u * r, phase(r)) << r;
  // Each block holds its row's keys, ended by 0; no block past the six.
  for (int r = 0; r < KB_FX_ROWS; ++r) {
    // Block r begins at 72 + 224 * r and holds KbKeyRow(r) one key per dword; a 0 follows the
    // row's last key.
    const std::span<const BYTE> keys = KbKeyRow(r);
    for (size_t k = 0; k < keys.size(); ++k) ASSERT_EQ(keys[k], At(72 + 224 * r + 4 * k)) << r << "/" << k;
    EXPECT_EQ(0u, At(72 + 224 * r + 4 * keys.size())) << r;
  }
  // Block 6 starting with 0 shows that nothing is written past the sixth row.
  EXPECT_EQ(0u, At(72 + 224 * 6));

  // Directions 1, 2 and 0 all run from the bottom row. Brightness 10 keeps the 128 channels
  // unscaled, and divisor 1 keeps the base times 40 and 800.
  for (int direction : {1, 2, 0}) {
    BuildKbFxWaveRows(rec(), 10, 1, direction);
    EXPECT_EQ(RGB(255, 128, 0), At(16));
    EXPECT_EQ(RGB(0, 128, 128), At(28));
    EXPECT_EQ(40u, At(56));
    EXPECT_EQ(800u, At(60));
    EXPECT_EQ(40u, At(68));
    // Step 840 / 24 = 35, from the bottom row.
    for (int r = 0; r < KB_FX_ROWS; ++r) EXPECT_EQ(35u * (5 - r), phase(r)) << direction << "/" << r;
  }
}

TEST_F(KbBuilderTest, GroupCycleFadesOverOneSecondBySpeedFactorAndNeverDividesByZero) {
  // Brightness 3, factor 2, direction 1: five colours from 12, count 5 at 132, 50 at 136, 1000 / 2
  // = 500 at 140, 50 at 148 and 120 at 5752. Groups are 224-byte blocks from 152, each phase 152
  // after the previous.
  BuildKbFxGroupCycle(rec(), 3, 2, 1);
  const COLORREF five[5] = {kGreen, kBlue, kMagenta, kRed, kYellow};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five[i], At(12 + 4 * i));
  EXPECT_EQ(5u, At(132));
  EXPECT_EQ(50u, At(136));
  EXPECT_EQ(500u, At(140));
  EXPECT_EQ(50u, At(148));
  EXPECT_EQ(120u, At(5752));
  auto phase = [&](int group) { return At(152 + 224 * group + 4 * KBFX_BLOCK_PHASE); };
  for (int g = 0; g < KB_FX_CYCLE_GROUPS; ++g) EXPECT_EQ(152u * g, phase(g)) << g;
  // Factors 0 and -3 both act as 1, so the time stays 1000 instead of dividing by zero or going
  // negative. Speed 2 doubles the value at 148, and direction 2 gives the last group, 17, phase 0.
  for (int factor : {0, -3}) {
    BuildKbFxGroupCycle(rec(), 1, factor, 2);
    EXPECT_EQ(1000u, At(140)) << factor;  // taken as 1
    EXPECT_EQ(100u, At(148));
    EXPECT_EQ(0u, phase(17));
  }
  // Layout 2 takes the ZY group table, where Backslash sits at slot 5 of group 1 in place of
  // Enter.
  gVar.Kb.KbLayout = 2;
  BuildKbFxGroupCycle(rec(), 1, 1, 1);
  EXPECT_EQ(0xDCu, At(152 + 224 * 1 + 4 * 5));  // Backslash in group 1
}

TEST_F(KbBuilderTest, FramesWritesTwentySixFramesIn728Dwords) {
  // Brightness 8, speed 1: interval 65, 0 at 12, frame count 26 at 16, the frame list from 20,
  // then 13, the colour, the brightness and 0 at 4116 to 4132.
  BuildKbFxFrames(rec(), RGB(10, 20, 30), 8, 1, FALSE);
  EXPECT_EQ(65u, At(8));
  EXPECT_EQ(0u, At(12));
  EXPECT_EQ(26u, At(16));
  EXPECT_EQ(13u, At(4116));
  EXPECT_EQ(RGB(10, 20, 30), At(4120));
  EXPECT_EQ(8u, At(4124));
  EXPECT_EQ(0u, At(4132));
  // Frame 0: length 4 (header + Space), parameter 0, Space with the colour and level 0.
  EXPECT_EQ(4u, At(20));
  EXPECT_EQ(0u, At(24));
  EXPECT_EQ(0x20u, At(28));
  EXPECT_EQ(RGB(10, 20, 30), At(32));
  // Each frame starts with its length in dwords (two header dwords plus two per key), then a
  // parameter, then key and colour pairs.
  const DWORD* list = as<KbFxFrames>()->list;
  size_t used = 0;
  // GetKeyFrame walks the length words, so the 26 lengths must add up to exactly 728, with a 0
  // right after the last frame.
  for (int f = 0; f < 26; ++f) used += GetKeyFrame(list, f)[0];
  EXPECT_EQ(728u, used);
  EXPECT_EQ(0u, list[728]);
  // The last frame has 17 keys in the key table test, so its length is 2 + 2 * 17 = 36.
  EXPECT_EQ(2u + 2 * 17, GetKeyFrame(list, 25)[0]);
  EXPECT_EQ(list, GetKeyFrame(list, 0));
  // An index of 0 or below gives the list's start.
  EXPECT_EQ(list, GetKeyFrame(list, -4));
}

TEST_F(KbBuilderTest, GroupRunStartsEveryGroupIdle) {
  // Brightness 6, speed 3, switch on: interval 45, colour at 12, 1 at 172, 22 groups at 5776,
  // brightness at 5784 and 1 at 5792.
  BuildKbFxGroupRun(rec(), kGreen, 6, 3, TRUE);
  EXPECT_EQ(45u, At(8));
  EXPECT_EQ(kGreen, At(12));
  EXPECT_EQ(1u, At(172));
  EXPECT_EQ(22u, At(5776));
  EXPECT_EQ(6u, At(5784));
  EXPECT_EQ(1u, At(5792));
  for (int g = 0; g < KB_FX_RUN_GROUPS; ++g) {
    // Group blocks are 224 bytes apart from 176: keys from slot 0, the key count at slot 50, and
    // 0xFFFFFFFF at slot 55 in every group.
    const size_t b = 176 + 224 * g;
    EXPECT_EQ(KbRunGroup(g).size(), At(b + 4 * 50)) << g;
    EXPECT_EQ(0xFFFFFFFFu, At(b + 4 * 55)) << g;
    EXPECT_EQ(KbRunGroup(g)[0], At(b)) << g;
  }
}

TEST_F(KbBuilderTest, ReactiveRecordsSetLevelsAndStepsByBrightnessAndSpeed) {
  // Entries are 12 bytes from offset 36: colour, level and key. Plain Reactive leaves every level
  // at 0, keeps the switch at 20, and writes 220 at 24 whatever the brightness.
  BuildKbFxReactive(rec(), kBlue, 1, 2, TRUE);
  EXPECT_EQ(kBlue, At(12));
  EXPECT_EQ(1u, At(20));
  EXPECT_EQ(220u, At(24));  // the scale is not used
  EXPECT_EQ(20u, At(28));
  for (int i = 0; i < KB_FX_KEYS; ++i) ASSERT_EQ(0u, At(36 + 12 * i + 4)) << i;

  // ReactiveFade writes its level, 180 for brightness 4, both at 24 and into every entry's level
  // field; speed 9 gives 45 at 28.
  BuildKbFxReactiveFade(rec(), kBlue, 4, 9, FALSE);
  EXPECT_EQ(180u, At(24));
  EXPECT_EQ(45u, At(28));
  for (int i = 0; i < KB_FX_KEYS; ++i) ASSERT_EQ(180u, At(36 + 12 * i + 4)) << i;

  // The rows record lists the 104 row keys in row order (16 + 21 + 21 + 16 + 17 + 13), so entry 16
  // is the first key of row 1 and entry 103 the last of row 5.
  BuildKbFxReactiveRows(rec(), kBlue, 2, 3, TRUE);
  EXPECT_EQ(0u, At(20));  // the switch is not kept
  EXPECT_EQ(120u, At(24));
  EXPECT_EQ(30u, At(28));
  auto entry = [&](int i, int field) { return At(36 + 12 * i + 4 * field); };
  EXPECT_EQ(0x1Bu, entry(0, 2));
  EXPECT_EQ(kRed, entry(0, 0));
  EXPECT_EQ(0xC0u, entry(16, 2));             // row 1 starts with Grave
  EXPECT_EQ(RGB(255, 125, 0), entry(16, 0));  // in orange
  EXPECT_EQ(RGB(255, 255, 0), entry(103, 0));
  EXPECT_EQ(0x6Eu, entry(103, 2));  // NumDot ends row 5
  // Entry 104 has no key and no colour, but its level is still set, as is the level of the last
  // entry, 139, of the 140 that fill the 1716 bytes.
  EXPECT_EQ(0u, entry(104, 2));
  EXPECT_EQ(0u, entry(104, 0));
  EXPECT_EQ(120u, entry(139, 1));
  // With the switch off every entry takes the given colour instead of its row's colour; brightness
  // 7 gives 220 and speed 7 gives 40.
  BuildKbFxReactiveRows(rec(), kBlue, 7, 7, FALSE);
  EXPECT_EQ(220u, At(24));
  EXPECT_EQ(40u, At(28));
  EXPECT_EQ(kBlue, entry(0, 0));
  EXPECT_EQ(kBlue, entry(139, 0));
}

TEST_F(KbBuilderTest, RippleHoldsTheSixRowsAndTenFreeRipples) {
  // Row blocks are 564 bytes from offset 12, with the row's keys at the start and its key count at
  // byte 560; six blocks end at 12 + 6 * 564 = 3396.
  BuildKbFxRipple(rec(), kCyan, 3, 4, TRUE);
  const int counts[6] = {16, 21, 21, 16, 17, 13};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(DWORD(counts[r]), At(12 + 564 * r + 560)) << r;
    EXPECT_EQ(KbKeyRow(r)[0], At(12 + 564 * r)) << r;
  }
  // Ten 12-byte ripple slots from 3396, each with fields 1 and 2 at 0xFFFFFFFF. They are followed
  // by the colour at 3516, 1 at 3524, 200 at 3528 and 45 at 3532.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(0xFFFFFFFFu, At(3396 + 12 * i + 4));
    EXPECT_EQ(0xFFFFFFFFu, At(3396 + 12 * i + 8));
  }
  EXPECT_EQ(kCyan, At(3516));
  EXPECT_EQ(1u, At(3524));
  EXPECT_EQ(200u, At(3528));
  EXPECT_EQ(45u, At(3532));
}

TEST_F(KbBuilderTest, CrossScalesItsColoursBelowFullBrightness) {
  // Brightness 2, speed 4, switch on: interval 15. The colour list starts with red and cyan scaled
  // to 153, and the given colour at 36 is scaled to 120, 60, 30, six tenths of 200, 100, 50.
  BuildKbFxCross(rec(), RGB(200, 100, 50), 2, 4, TRUE);
  EXPECT_EQ(15u, At(8));
  EXPECT_EQ(RGB(153, 0, 0), At(12));   // red at 6 tenths
  EXPECT_EQ(RGB(0, 153, 153), At(16));  // cyan
  EXPECT_EQ(RGB(120, 60, 30), At(36));
  EXPECT_EQ(20u, At(76));
  EXPECT_EQ(0u, At(80));
  EXPECT_EQ(0xFFFFFFFFu, At(84));
  EXPECT_EQ(6u, At(88));
  EXPECT_EQ(1u, At(96));
  // Brightness 4 leaves both red and the given colour unscaled; speed 1 gives interval 25 and 15
  // at 76.
  BuildKbFxCross(rec(), RGB(200, 100, 50), 4, 1, FALSE);
  EXPECT_EQ(25u, At(8));
  EXPECT_EQ(kRed, At(12));
  EXPECT_EQ(RGB(200, 100, 50), At(36));
  EXPECT_EQ(15u, At(76));
}

TEST_F(KbBuilderTest, RandomKeysStepIsTheMaximumOverTheCycle) {
  // The step at 28 is the level divided by the number of 20 ms ticks in the cycle plus one: 240 /
  // (500 / 20 + 1) = 240 / 26 = 9.
  BuildKbFxRandomKeys(rec(), kRed, 9, 9, FALSE);
  EXPECT_EQ(240u, At(24));
  EXPECT_EQ(9u, At(28));  // 240 / (500 / 20 + 1)
  EXPECT_EQ(500u, At(32));
  EXPECT_EQ(1u, At(36));
  // Integer division rounds the step down to 0 when the cycle is long and the level low: 1200 / 20
  // + 1 = 61, and 40 / 61 = 0.
  BuildKbFxRandomKeys(rec(), kRed, 1, 1, TRUE);
  EXPECT_EQ(40u, At(24));
  EXPECT_EQ(0u, At(28));  // 40 / 61
  EXPECT_EQ(1200u, At(32));
}

TEST_F(KbBuilderTest, RainbowColumnsWritesColumnsOnlyWithTheSwitch) {
  // Column blocks are 224 bytes from 12, each with its own colour slot; the colours run around
  // from red at column 0 through blue at 10 back to red at 19.
  BuildKbFxRainbowColumns(rec(), kBlue, 3, TRUE);
  auto colour = [&](int c) { return At(12 + 224 * c + 4 * KBFX_BLOCK_COLOR); };
  EXPECT_EQ(kRed, colour(0));
  EXPECT_EQ(RGB(255, 127, 0), colour(1));
  EXPECT_EQ(kBlue, colour(10));
  EXPECT_EQ(kRed, colour(19));
  EXPECT_EQ(1u, At(5612));
  EXPECT_EQ(150u, At(5616));
  EXPECT_EQ(0u, At(5620));
  gVar.Kb.KbLayout = 2;  // never exchanged here
  BuildKbFxRainbowColumns(rec(), kBlue, 3, TRUE);
  EXPECT_EQ(DWORD{'Z'}, At(12 + 224 * 1 + 4 * 3));
  // With the switch off the column area reads 0 rather than the previous call's columns; 0 is
  // stored at 5612, 200 for brightness 5 at 5616, and the colour at 5620.
  BuildKbFxRainbowColumns(rec(), kBlue, 5, FALSE);
  EXPECT_EQ(0u, At(12));
  EXPECT_EQ(0u, At(5612));
  EXPECT_EQ(200u, At(5616));
  EXPECT_EQ(kBlue, At(5620));
}

TEST_F(KbBuilderTest, Fx14SpreadsScaledColoursFromTheOKey) {
  // Brightness 5 gives twelve half-bright colours from offset 12 with a 0 after them. Their count
  // 12 is at 172, the key 'O', the only key of ring group 0, is at 180, and the ring group count
  // 11 is at 5780.
  BuildKbFx14(rec(), 5);
  EXPECT_EQ(RGB(127, 0, 127), At(12));
  EXPECT_EQ(RGB(0, 127, 127), At(12 + 4 * 4));
  EXPECT_EQ(RGB(127, 127, 0), At(12 + 4 * 11));
  EXPECT_EQ(0u, At(12 + 4 * 12));
  EXPECT_EQ(12u, At(172));
  EXPECT_EQ(DWORD{'O'}, At(180));
  EXPECT_EQ(0u, At(184));
  EXPECT_EQ(11u, At(5780));
}

TEST(KeyFrameWriter, WritesLengthsParametersAndKeyEntries) {
  DWORD list[16] = {};
  KeyFrameWriter w;
  // BeginKeyFrames sets the list to write into; the other calls must follow it.
  w.BeginKeyFrames(list);
  // BeginKeyFrame returns the frame's running length in dwords, 2 for the length and parameter
  // words.
  EXPECT_EQ(2, w.BeginKeyFrame());
  // Each key adds two dwords: the key, then the colour with the level in its top byte, RGB(1, 2,
  // 3) | 7 << 24; the return is the new running length, 4.
  EXPECT_EQ(4, w.AddKeyToFrame(0x41, RGB(1, 2, 3), 7));
  // EndKeyFrame stores the length 4 and parameter 99 in the frame's first two dwords and returns
  // its key count, 1.
  EXPECT_EQ(1, w.EndKeyFrame(99));
  w.BeginKeyFrame();
  w.AddKeyToFrame(0x42, 0, 0);
  w.AddKeyToFrame(0x43, RGB(9, 9, 9), 255);
  EXPECT_EQ(2, w.EndKeyFrame(5));
  // The second frame starts at list[4] with length 6 and parameter 5; level 0 leaves its first
  // colour 0.
  const DWORD expected[] = {4, 99, 0x41, RGB(1, 2, 3) | 7u << 24, 6, 5, 0x42, 0, 0x43, RGB(9, 9, 9) | 255u << 24};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(expected[i], list[i]) << i;
  // GetKeyFrame steps over frame 0's length, so frame 1 starts at list + 4 and frame 2 at list + 4
  // + 6.
  EXPECT_EQ(list + 4, GetKeyFrame(list, 1));
  EXPECT_EQ(list + 10, GetKeyFrame(list, 2));  // past the last: where the next would start
}

}  // namespace

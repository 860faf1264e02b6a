// The 475 keyboard against the simulated keyboard: finding it, the layout of
// every report, and whole applies with their progress, pauses and failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "base/messages.h"
#include "core/device/kb475/dev475.h"
#include "core/device/worker.h"
#include "core/exchange/exchange.h"
#include "core/keys/defkeys.h"
#include "core/keys/keynames.h"
#include "core/text/texttable.h"
#include "hidlane/kb_fixture.h"

namespace kbdevtest {
namespace {

// Every request bit of the keyboard's apply.
constexpr DWORD kEveryPart = KB_APPLY_KEYS | KB_APPLY_CONFIG | KB_APPLY_LED_ALL | KB_APPLY_LED_GROUP;

using Clock = std::chrono::steady_clock;
constexpr int kCmd475 = 0, kData475 = 1;

class Kb475DeviceTest : public KbSimTest {
 protected:
  void SetUp() override {
    KbSimTest::SetUp();
    dev.m_pDrv = &drv;
    dev.m_nFwCode = 20;
    gVar.Opt.KbFw = 20;
    drv.Configure({gVar.Kb.VID, gVar.Kb.PID});  // the ids of the test's [KB]
    ASSERT_EQ(drv.LoadDll(nullptr), 1);
  }
  void TearDown() override {
    drv.ClearHandle();
    KbSimTest::TearDown();
  }

  // A plugged keyboard, found; a profile with the keyboard's defaults.
  void Connect(const char* params = "") {
    ASSERT_TRUE(AddDevice("keyboard", "kb475", 0x0049, params));
    ASSERT_EQ(drv.FindDev(), 1);
    dev.InitProfile(profile.get());
    sim.SimClearTranscript();
  }

  // The data reports of the transcript with the given first payload byte.
  std::vector<Bytes> DataReports(BYTE command) {
    std::vector<Bytes> out;
    for (const Bytes& r : SentTo("keyboard"))
      if (r.size() == 1032 && r[1] == command) out.push_back(r);
    return out;
  }

  // The key matrix bytes the apply should leave in the device: the words of
  // FillMatrix, most significant byte first.
  Bytes ExpectedMatrix(std::vector<DWORD> words) {
    SwapMatrixBytes(words.data(), words.size());
    const BYTE* p = reinterpret_cast<const BYTE*>(words.data());
    return Bytes(p, p + 1024);
  }
  std::vector<DWORD> FilledMatrix() {
    std::vector<DWORD> words(KB_MATRIX_WORDS);
    Bytes macros(KB_MACRO_AREA);
    int count = 0;
    dev.FillMatrix(&profile->Kb, words.data(), macros.data(), &count);
    return words;
  }

  CDrv475 drv;
  CDev475 dev;
  kbtest::TestProfile profile;
  CRecordingWindow progress{u"MyProgressDlg"};
};

TEST_F(Kb475DeviceTest, FindsTheKeyboardByItsTwoCollections) {
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_EQ(drv.ProbeDev(), 0);
  EXPECT_EQ(drv.GetHandle(), nullptr);
  EXPECT_TRUE(Logged("FindDev: looking for VID_258A&PID_0049"));

  // Another product, or a device with only one of the two collections.
  ASSERT_TRUE(AddDevice("other", "kb475", 0x0050));
  ASSERT_TRUE(AddDevice("half", "raw", 0x0049, "collections=0xFF00,1,0,1032"));
  EXPECT_EQ(drv.FindDev(), 0);
  EXPECT_EQ(sim.SimOpenHandleCount(nullptr), 0);
  sim.SimReset();

  ASSERT_TRUE(AddDevice("keyboard", "kb475", 0x0049));
  EXPECT_EQ(drv.ProbeDev(), 1);
  EXPECT_EQ(sim.SimOpenHandleCount("keyboard"), 0);
  ASSERT_EQ(drv.FindDev(), 1);
  EXPECT_NE(drv.GetHandle(), nullptr);
  EXPECT_EQ(sim.SimOpenHandleCount("keyboard"), 2);
  drv.ClearHandle();
  EXPECT_EQ(drv.GetHandle(), nullptr);
  EXPECT_EQ(sim.SimOpenHandleCount("keyboard"), 0);
  EXPECT_TRUE(Logged("CDrv475::ClearHandle"));
}

TEST_F(Kb475DeviceTest, EitherCommandCollectionIsFoundAndCommandsGoAtItsLength) {
  // Keyboards declare the command collection with 6 or 7 feature bytes,
  // identifier included; a command's last byte is 0 and is left out at 6.
  struct Case {
    const char* params;
    Bytes readConfig, readMatrix;
  };
  const Case cases[] = {
      {"cmdlen=7", FromHex("05 83 00 00 00 00 00"), FromHex("05 84 C8 00 00 00 00")},
      {"cmdlen=6", FromHex("05 83 00 00 00 00"), FromHex("05 84 C8 00 00 00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    drv.ClearHandle();
    sim.SimReset();
    Connect(c.params);
    EXPECT_EQ(sim.SimOpenHandleCount("keyboard"), 2);

    // A whole apply (configuration read and written, key matrix), then the
    // key-switch keyboard's matrix update, which reads the matrix.
    ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_KEYS | KB_APPLY_CONFIG), 1);
    EXPECT_EQ(QueryOf("keyboard", "configwrites"), "2");
    EXPECT_EQ(QueryBytesOf("keyboard", "matrix"), ExpectedMatrix(FilledMatrix()));
    ASSERT_EQ(dev.UpdateMatrix(1, CurrentApplyContext()), 1);
    std::vector<Bytes> commands;
    for (const Entry& e : Transcript())
      if (e.info.kind == SIM_SET_FEATURE && e.info.collection == kCmd475) {
        EXPECT_TRUE(e.info.ok);
        commands.push_back(e.bytes);
      }
    EXPECT_EQ(commands, (std::vector<Bytes>{c.readConfig, c.readMatrix}));
  }
}

TEST_F(Kb475DeviceTest, ReportLayouts) {
  Connect();
  Bytes pattern(1024);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = BYTE(i * 13 + 1);

  ASSERT_EQ(drv.SetLedMatrix(0xAC, pattern.data(), 792), 1);
  ASSERT_EQ(drv.SetRgbTab(pattern.data()), 1);
  ASSERT_EQ(drv.SetMacroData(0xD0, pattern.data()), 1);
  ASSERT_EQ(drv.SetKeyMatrix(pattern.data()), 1);
  ASSERT_EQ(drv.SetProfile(pattern.data()), 1);
  const std::vector<Bytes> sent = SentTo("keyboard");
  ASSERT_EQ(sent.size(), 5u);
  for (const Bytes& r : sent) {
    ASSERT_EQ(r.size(), 1032u);
    EXPECT_EQ(r[0], 6);
  }
  auto body = [](const Bytes& r, size_t from, size_t to) { return Bytes(r.begin() + long(from), r.begin() + long(to)); };
  // Per-key colours: 7 header bytes, 792 data bytes, zeros to the end.
  EXPECT_EQ(body(sent[0], 1, 8), FromHex("09 AC 00 40 00 00 00"));
  EXPECT_EQ(body(sent[0], 8, 800), Bytes(pattern.begin(), pattern.begin() + 792));
  EXPECT_EQ(body(sent[0], 800, 1032), Bytes(232, 0));
  // Colour table: its first byte at payload byte 28.
  EXPECT_EQ(body(sent[1], 1, 8), FromHex("08 A8 00 40 00 00 00"));
  EXPECT_EQ(body(sent[1], 8, 29), Bytes(21, 0));
  EXPECT_EQ(body(sent[1], 29, 29 + 273), Bytes(pattern.begin(), pattern.begin() + 273));
  EXPECT_EQ(body(sent[1], 29 + 273, 1032), Bytes(1032 - 29 - 273, 0));
  EXPECT_EQ(QueryBytesOf("keyboard", "rgbtab"), Bytes(pattern.begin(), pattern.begin() + 273));
  EXPECT_EQ(body(sent[2], 1, 8), FromHex("05 D0 00 40 00 00 00"));
  EXPECT_EQ(body(sent[2], 8, 1032), pattern);
  EXPECT_EQ(body(sent[3], 1, 8), FromHex("04 C8 00 40 00 00 00"));
  EXPECT_EQ(body(sent[4], 1, 8), FromHex("03 00 00 00 00 00 00"));
  EXPECT_EQ(body(sent[4], 8, 144), Bytes(pattern.begin(), pattern.begin() + 136));
  EXPECT_EQ(body(sent[4], 144, 1032), Bytes(1032 - 144, 0));

  // Reads: the command, then the data report that answers it.
  sim.SimClearTranscript();
  Bytes matrix(1024, 0xEE);
  ASSERT_EQ(drv.GetKeyMatrix(matrix.data()), 1);
  EXPECT_EQ(matrix, pattern);
  const std::vector<Entry> t = Transcript();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].info.kind, SIM_SET_FEATURE);
  EXPECT_EQ(t[0].info.collection, kCmd475);
  EXPECT_EQ(t[0].bytes, FromHex("05 84 C8 00 00 00 00"));
  EXPECT_EQ(t[1].info.kind, SIM_GET_FEATURE);
  EXPECT_EQ(t[1].info.collection, kData475);

  // Lengths beyond one block and missing data are refused without a report.
  sim.SimClearTranscript();
  EXPECT_EQ(drv.SetLedMatrix(0xAC, pattern.data(), 1025), 0);
  EXPECT_EQ(drv.SetLedMatrix(0xAC, nullptr, 10), 0);
  EXPECT_EQ(drv.SetRgbTab(nullptr), 0);
  EXPECT_EQ(drv.GetProfile(nullptr), 0);
  EXPECT_EQ(sim.SimTranscriptCount(), 0);
}

TEST_F(Kb475DeviceTest, ConfigurationRead) {
  Connect();
  Bytes block(KB_CFG_BLOCK_LEN, 0xEE);
  ASSERT_EQ(drv.GetProfile(block.data()), 1);
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block[i], BYTE(i * 7 + 3)) << i;
  EXPECT_EQ(Transcript()[0].bytes, FromHex("05 83 00 00 00 00 00"));

  // An answer that does not start with 0x83 is no configuration.
  ASSERT_EQ(sim.SimDeviceCommand("keyboard", "garble"), 1);
  Bytes untouched(KB_CFG_BLOCK_LEN, 0xEE);
  EXPECT_EQ(drv.GetProfile(untouched.data()), 0);
  EXPECT_EQ(untouched, Bytes(KB_CFG_BLOCK_LEN, 0xEE));
}

TEST_F(Kb475DeviceTest, ApplyWithAnEffect) {
  gVar.Kb.OurCfg = 0x5C;
  gVar.Kb.DefCfg = 0x11;
  gVar.Ms.KeySwVk[0] = 0x70;  // F1 becomes a switch key
  Connect();
  profile->Kb.Led.nSelected = 6;
  profile->Kb.Led.Entry[6].nSpeed = 2;
  profile->Kb.Led.Entry[6].nBright = 3;
  profile->Kb.Led.nCurGameGroup = 2;

  const auto start = Clock::now();
  ASSERT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, APPLY_WITH_PROGRESS | kEveryPart), 1);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_GE(took, 500 + 20 + 4 * 10);  // the pauses that pace the device
  PumpUntil([&] { return progress.Params(WM_PROGRESS_SETPOS).size() >= 3; });
  EXPECT_EQ(progress.Params(WM_PROGRESS_SETPOS), (std::vector<WPARAM>{20, 40, 100}));

  // The configuration block: read, written early with bytes 13 and 14 zero,
  // then written again with our code and the lighting configuration.
  const std::vector<Bytes> cfgWrites = DataReports(0x03);
  ASSERT_EQ(cfgWrites.size(), 2u);
  Bytes early(cfgWrites[0].begin() + 8, cfgWrites[0].begin() + 144);
  for (size_t i = 0; i < early.size(); ++i)
    EXPECT_EQ(early[i], i == 13 || i == 14 ? 0 : BYTE(i * 7 + 3)) << i;
  Bytes ledCfg(64, 0);
  std::memcpy(ledCfg.data(), early.data() + 8, 64);  // the device's bytes, as the apply patched them
  ASSERT_EQ(dev.BuildLedConfig(&profile->Kb, ledCfg.data()), 1);
  const Bytes cfg = QueryBytesOf("keyboard", "config");
  ASSERT_EQ(cfg.size(), KB_CFG_BLOCK_LEN);
  EXPECT_EQ(cfg[0], 0x5C);
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(cfg[i], BYTE(i * 7 + 3)) << i;
  EXPECT_EQ(Bytes(cfg.begin() + 8, cfg.begin() + 72), ledCfg);
  EXPECT_EQ(cfg[12], 0);
  EXPECT_EQ(cfg[13], 7);   // entry 6 + EffectBase
  EXPECT_EQ(cfg[14], 34);  // group 2 + StartGp
  EXPECT_EQ(cfg[8 + 18 + 12], 0x07);  // entry 6: colourful, speed 2, brightness 3
  EXPECT_EQ(cfg[8 + 18 + 13], 0x12);
  for (size_t i = 72; i < KB_CFG_BLOCK_LEN; ++i) EXPECT_EQ(cfg[i], BYTE(i * 7 + 3)) << i;

  // The colour table of the effects; no per-key colours with an effect.
  Bytes table(KB_RGB_TAB_LEN);
  dev.BuildRgbTab(&profile->Kb, table.data());
  EXPECT_EQ(QueryBytesOf("keyboard", "rgbtab"), table);
  EXPECT_EQ(QueryOf("keyboard", "leds"), "");
  EXPECT_EQ(QueryOf("keyboard", "banks"), "");

  // The key matrix, with the switch key, most significant byte first.
  std::vector<DWORD> words = FilledMatrix();
  const int f1 = VkToMatrixIndex(0x70);
  ASSERT_GE(f1, 0);
  words[f1] = 0x04003070;
  EXPECT_EQ(QueryBytesOf("keyboard", "matrix"), ExpectedMatrix(words));
  EXPECT_EQ(QueryOf("keyboard", StrFormat("word %d", f1)), "04003070");
  EXPECT_EQ(QueryOf("keyboard", StrFormat("word %d", VkToMatrixIndex('A'))), "00000004");

  // Report order: configuration read and early write, colour table, matrix, configuration.
  std::vector<BYTE> order;
  for (const Bytes& r : SentTo("keyboard")) order.push_back(r[1]);
  EXPECT_EQ(order, (std::vector<BYTE>{0x83, 0x03, 0x08, 0x04, 0x03}));
}

TEST_F(Kb475DeviceTest, ResetWritesTheDefaultCode) {
  gVar.Kb.OurCfg = 0x5C;
  gVar.Kb.DefCfg = 0x11;
  Connect();
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, APPLY_RESET | KB_APPLY_CONFIG), 1);
  EXPECT_EQ(QueryBytesOf("keyboard", "config")[0], 0x11);
  EXPECT_TRUE(Logged("ApplySetting: hWnd=0"));
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_CONFIG), 1);
  EXPECT_EQ(QueryBytesOf("keyboard", "config")[0], 0x5C);
  EXPECT_TRUE(progress.Messages().empty());
}

TEST_F(Kb475DeviceTest, PerKeyColoursGoOutInGroupPairs) {
  Connect();
  KbLedBlock& led = profile->Kb.Led;
  led.nSelected = gVar.Kb.EffectNum;
  for (int g = 0; g < KB_COLOR_GROUPS; ++g)
    for (int m = 0; m < KB_KEY_SLOTS; ++m) led.clrKey[g][m] = RGB(g + 1, m, 200 - m);

  // Configuration and every group: no colour table; five groups in three
  // packets to GaoshouAddr, + 4 and + 8, the last with groups 4 and 5.
  ASSERT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, KB_APPLY_CONFIG | KB_APPLY_LED_ALL), 1);
  EXPECT_EQ(QueryOf("keyboard", "rgbtab"), "");
  EXPECT_EQ(QueryOf("keyboard", "leds"), "AC B0 B4");
  Bytes packet(KB_LED_PACKET);
  for (int p = 0; p < 3; ++p) {
    dev.BuildLedPacket(profile.get(), 2 * p, packet.data());
    const Bytes sent = QueryBytesOf("keyboard", StrFormat("led %X", 0xAC + 4 * p));
    ASSERT_EQ(sent.size(), 1024u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + KB_LED_PACKET), packet) << p;
    EXPECT_EQ(Bytes(sent.begin() + KB_LED_PACKET, sent.end()), Bytes(1024 - KB_LED_PACKET, 0));
  }
  const Bytes cfg = QueryBytesOf("keyboard", "config");
  EXPECT_EQ(cfg[12], 1);
  EXPECT_EQ(cfg[13], gVar.Kb.EffectNum + 1);
  PumpUntil([&] { return progress.Params(WM_PROGRESS_SETPOS).size() >= 3; });
  EXPECT_EQ(progress.Params(WM_PROGRESS_SETPOS), (std::vector<WPARAM>{20, 40, 100}));

  // The current group only: group 3 goes with group 2 to GaoshouAddr + 4.
  ASSERT_EQ(sim.SimDeviceCommand("keyboard", "clear"), 1);
  led.nCurGameGroup = 3;
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_LED_GROUP), 1);
  EXPECT_EQ(QueryOf("keyboard", "leds"), "B0");
  dev.BuildLedPacket(profile.get(), 2, packet.data());
  const Bytes sent = QueryBytesOf("keyboard", "led B0");
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + KB_LED_PACKET), packet);

  // With an effect selected, the lighting bits send nothing.
  ASSERT_EQ(sim.SimDeviceCommand("keyboard", "clear"), 1);
  sim.SimClearTranscript();
  led.nSelected = 0;
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_LED_ALL | KB_APPLY_LED_GROUP), 1);
  EXPECT_EQ(sim.SimTranscriptCount(), 0);
}

TEST_F(Kb475DeviceTest, MacroBanks) {
  Connect();
  for (int i = 0; i < 9; ++i) {
    const ST_MACRO m = kbtest::MakeMacro(0x700 + i, u"bank", {MakeMacroEvent(WORD('A' + i), 1, 20)});
    ASSERT_NE(AddMacro(&m), nullptr);
    profile->Kb.Keys[i] = kbtest::MacroKey(0x700 + (i % 4), i);  // nine keys, four macros
  }
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_KEYS), 1);
  EXPECT_EQ(QueryOf("keyboard", "banks"), "CC D0");
  std::vector<DWORD> words(KB_MATRIX_WORDS);
  Bytes macros(KB_MACRO_AREA);
  int count = 0;
  dev.FillMatrix(&profile->Kb, words.data(), macros.data(), &count);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(QueryBytesOf("keyboard", "bank CC"), Bytes(macros.begin(), macros.begin() + 1024));
  EXPECT_EQ(QueryBytesOf("keyboard", "bank D0"), Bytes(macros.begin() + 1024, macros.begin() + 2048));
  EXPECT_EQ(QueryBytesOf("keyboard", "matrix"), ExpectedMatrix(words));
  EXPECT_EQ(QueryOf("keyboard", "word 8"), "10000100");
  // Keys and macros only: no configuration, no colours, no progress.
  EXPECT_EQ(QueryOf("keyboard", "configwrites"), "0");
  EXPECT_EQ(QueryOf("keyboard", "rgbtab"), "");
}

// A key whose stored record carries another key's matrix index, as a stored
// or imported profile may: its macro's buffer goes to its own word, and the
// other key keeps its own macro.
TEST_F(Kb475DeviceTest, AKeysMacroGoesToItsOwnWordWhateverMatrixIndexItsRecordCarries) {
  Connect();
  for (DWORD id : {0x700u, 0x701u}) {
    const ST_MACRO m = kbtest::MakeMacro(id, u"m", {MakeMacroEvent(WORD('A' + id - 0x700), 1, 20)});
    ASSERT_NE(AddMacro(&m), nullptr);
  }
  profile->Kb.Keys[3] = kbtest::MacroKey(0x700, 3);
  profile->Kb.Keys[9] = kbtest::MacroKey(0x701, 3);
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_KEYS), 1);
  EXPECT_EQ(QueryOf("keyboard", "word 3"), "10000100");
  EXPECT_EQ(QueryOf("keyboard", "word 9"), "10000101");
  EXPECT_TRUE(boxes.Texts().empty());
}

// Keys and a gesture whose macro is missing (its file did not load) are
// sent without function, and one message in the language of the loaded text
// file names them all: no box stops the apply per key.
TEST_F(Kb475DeviceTest, KeysAndGesturesWithMissingMacrosAreNamedInOneMessage) {
  Connect();
  const ST_MACRO m = kbtest::MakeMacro(0x700, u"kept", {MakeMacroEvent('A', 1, 20)});
  ASSERT_NE(AddMacro(&m), nullptr);
  profile->Kb.Keys[3] = kbtest::MacroKey(0xDEAD, 3);
  profile->Kb.Keys[5] = kbtest::MacroKey(0x700, 5);
  profile->Kb.Keys[9] = kbtest::MacroKey(0xBEEF, 9);
  profile->Kb.GestKeys[2] = kbtest::MacroKey(0xDEAD, 131);
  for (const char* language : {MORVAK_SOURCE_DIR "/data/Text/English/text.xml",
                               MORVAK_SOURCE_DIR "/data/Text/German/text.xml"}) {
    SCOPED_TRACE(language);
    LoadUiTexts(language);
    boxes.Clear();
    ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_KEYS), 1);
    for (int w : {3, 9, 131}) EXPECT_EQ(QueryOf("keyboard", StrFormat("word %d", w)), "00000000") << w;
    EXPECT_EQ(QueryOf("keyboard", "word 5"), "10000100");
    const std::u16string key = GetXmlText(u"config", u"tc_export_kb_key");
    const std::u16string gesture = GetXmlText(u"config", u"tc_gest_name");
    std::u16string text = GetXmlText(u"config", u"tc_apply_missing_macros");
    ASSERT_FALSE(key.empty() || gesture.empty() || text.empty());
    auto filled = [](std::u16string t, const std::u16string& arg) { return t.replace(t.find(u"%1"), 2, arg); };
    const std::u16string list = filled(key, GetKeyFunctionText(g_defKEY[3])) + u"; " +
                                filled(key, GetKeyFunctionText(g_defKEY[9])) + u"; " + filled(gesture, u"3");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{ToUtf8(filled(text, list))});
  }
}

// A macro delay reaches the keyboard as a rest of milliseconds and whole
// hundreds in 16 bits; one longer than that form holds (6,553,599 ms, from
// a macro file) is sent as the longest, never wrapped to a short one.
TEST_F(Kb475DeviceTest, MacroDelaysPastTheLongestTheKeyboardHoldsAreSentAsTheLongest) {
  Connect();
  const ST_MACRO m = kbtest::MakeMacro(0x7A0, u"long", {MakeMacroEvent('A', 1, 65280), MakeMacroEvent('A', 0, 7000000),
                                                        MakeMacroEvent('B', 1, 6553600), MakeMacroEvent('B', 0, 6553500)});
  ASSERT_NE(AddMacro(&m), nullptr);
  profile->Kb.Keys[0] = kbtest::MacroKey(0x7A0, 0);
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_KEYS), 1);
  const Bytes bank = QueryBytesOf("keyboard", "bank CC");
  ASSERT_GE(bank.size(), 28u);
  EXPECT_EQ(Bytes(bank.begin(), bank.begin() + 28), FromHex("00 01"
                                                            " 50 04 00 03 02 8C"    // 65,280 ms as it is
                                                            " E3 04 00 03 FF FF"    // 7,000,000 ms: the longest
                                                            " 63 05 00 03 FF FF"    // 6,553,600 ms: the longest
                                                            " 83 05 00 03 FF FF"    // 6,553,500 ms as it is
                                                            " 00 00"));
}

TEST_F(Kb475DeviceTest, OneKeyInThreeMatrixPlaces) {
  Connect();
  struct Case {
    BYTE vk75, vk79, vk80;
    const char* word;  // of 75, 79 and 80 alike
  };
  const Case cases[] = {{'Q', 'W', 'E', "0000001A"}, {'Q', 0, 'E', "00000008"}, {'Q', 0, 0, "00000014"},
                        {0, 0, 'E', "00000008"}};
  for (const Case& c : cases) {
    for (auto [slot, vk] : {std::pair{75, c.vk75}, {79, c.vk79}, {80, c.vk80}}) {
      g_defKEY[slot] = vk ? kbtest::PlainKey(vk, slot) : KeyInfo{};
      g_defKEY[slot].dwMatrixInx = slot;
      profile->Kb.Keys[slot] = g_defKEY[slot];
    }
    ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_KEYS), 1);
    for (int w : {75, 79, 80}) EXPECT_EQ(QueryOf("keyboard", StrFormat("word %d", w)), c.word) << w;
  }
}

TEST_F(Kb475DeviceTest, WithoutAProfileNothingHappens) {
  Connect();
  profile->dwId = 0;
  EXPECT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, kEveryPart), 0);
  EXPECT_EQ(dev.ApplySetting(nullptr, progress.Hwnd(), WM_PROGRESS_SETPOS, kEveryPart), 0);
  ui.Drain();
  EXPECT_TRUE(progress.Messages().empty());
  EXPECT_EQ(sim.SimTranscriptCount(), 0);
  CDev475 alone;
  profile->dwId = 1;
  EXPECT_EQ(alone.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, kEveryPart), 0);
}

TEST_F(Kb475DeviceTest, AFailedStepEndsTheApply) {
  Connect();
  // The configuration read fails three times, 200 ms apart.
  ASSERT_EQ(sim.SimRefuse("keyboard", kCmd475, 3), 1);
  const auto start = Clock::now();
  EXPECT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, KB_APPLY_KEYS | KB_APPLY_CONFIG), 0);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 600);
  EXPECT_TRUE(Logged("GetProfile error, err=0x"));
  EXPECT_TRUE(SentTo("keyboard").empty());
  PumpUntil([&] { return progress.Params(WM_PROGRESS_SETPOS).size() >= 2; });
  EXPECT_EQ(progress.Params(WM_PROGRESS_SETPOS), (std::vector<WPARAM>{20, 100}));
}

TEST_F(Kb475DeviceTest, GoingOnWithoutTheDeviceNeverWritesAnUnreadBlock) {
  gVar.Opt.GoWithNoDev = 1;
  Connect();
  ASSERT_EQ(sim.SimRefuse("keyboard", kCmd475, 3), 1);
  EXPECT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, KB_APPLY_KEYS | KB_APPLY_CONFIG), 1);
  // The keyboard is connected but its block was not read: it is left alone;
  // the colour table and the keys, which come from the profile alone, go on.
  EXPECT_EQ(QueryOf("keyboard", "configwrites"), "0");
  EXPECT_NE(QueryOf("keyboard", "rgbtab"), "");
  EXPECT_EQ(DataReports(0x04).size(), 1u);

  // Without a connected keyboard every step is tried and the apply succeeds.
  drv.ClearHandle();
  sim.SimClearTranscript();
  EXPECT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, kEveryPart), 1);
  EXPECT_EQ(sim.SimTranscriptCount(), 0);
}

TEST_F(Kb475DeviceTest, OutOfRangeSettingsNeverWriteOutsideABuffer) {
  gVar.Kb.EffectNum = 200;
  gVar.Kb.EffectOffset = 250;
  gVar.Kb.LedModeSelectOffset = 255;
  gVar.Kb.GaoshouAddr = 0xFC;
  gVar.Kb.GaoshouGroupNum = 10;
  gVar.Kb.KeyNum = 100000;
  gVar.Kb.RGBIndex[0] = 7;
  gVar.Ms.KeySwVk[0] = 0xFE;  // no key has it
  gVar.Ms.KeySwVk[1] = 0x70;
  Connect();
  KbLedBlock& led = profile->Kb.Led;
  led.nSelected = 200;  // per-key colours with this configuration
  led.nCurGameGroup = 40000;
  profile->Kb.Keys[3].dwLedInx = 5000;
  profile->Kb.Keys[4].dwLedInx = -2;
  profile->Kb.Keys[5].nFnInx = 99;
  profile->Kb.Keys[5].fnKey.dwFuncCode = MakeFuncCode(FUN_TYPE_MEDIA, 0x22);
  g_defKEY[6].dwMatrixInx = 4000;
  profile->Kb.GestKeys[0] = kbtest::FuncKey(FUN_TYPE_MEDIA, 0x22, -30);

  EXPECT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, kEveryPart), 1);
  // Group 40000 counts as group 0; its pair goes to 0xFC.
  EXPECT_EQ(QueryOf("keyboard", "leds"), "FC");
  EXPECT_EQ(dev.ApplySetting(profile.get(), progress.Hwnd(), WM_PROGRESS_SETPOS, KB_APPLY_CONFIG | KB_APPLY_LED_ALL), 1);
  // Pairs past address 0xFF are not sent.
  EXPECT_EQ(QueryOf("keyboard", "leds"), "FC FC");
  EXPECT_TRUE(Logged("SetLedMatrix(0x100): address outside the device's range"));
  EXPECT_TRUE(Logged("ApplySetting: colour group 40000 outside 0-14, group 0 taken"));
  const Bytes cfg = QueryBytesOf("keyboard", "config");
  EXPECT_EQ(cfg[70], 0x5A);
  EXPECT_EQ(cfg[71], 0xA5);
  EXPECT_EQ(cfg[72], BYTE(72 * 7 + 3));
}

}  // namespace
}  // namespace kbdevtest

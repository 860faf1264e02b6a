// The mouse apply against the simulated mouse: what the mouse holds after an
// apply and a reset, the progress posts, and the failure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "apply_fixture.h"

namespace mousetest {
namespace {

const Bytes kMacroBlock = {0x00, 0x03, 0x50, 0x01, 0x04, 0xD1, 0x2C, 0x04, 0x5F, 0xFF, 0x05};
const Bytes kBulletBlock = {0x00, 0x08, 0x10, 0x1E, 0x01, 0x90, 0x0A, 0x01, 0x20, 0x00, 0x05, 0x30, 0x32, 0xFD,
                            0x10, 0x1E, 0x01, 0x90, 0x0A, 0x01, 0x20, 0x00, 0x05, 0x30, 0x32, 0xFD, 0x00};

Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(std::min(n, b.size()))); }

TEST_F(MouseApplyTest, FullApplyLeavesTheMouseHoldingTheProfile) {
  CRecordingWindow progressWindow(u"MyProgressDlg");
  profile->Ms.nMode = 1;  // the game mode: gun data goes too
  ASSERT_EQ(
      dev.ApplySetting(profile.get(), progressWindow.Hwnd(), WM_PROGRESS_SETPOS, MS_APPLY_KEYS | MS_APPLY_GENERAL), 1);
  ui.Drain();
  EXPECT_EQ(progressWindow.Params(WM_PROGRESS_SETPOS), (std::vector<WPARAM>{30, 60, 90, 100}));

  const Bytes matrix = Matrix(2);
  ASSERT_EQ(matrix.size(), 80u);
  const DWORD expected[20] = {0x111,      0x211, 0x01010170, 0x01018161, 0x150, 0x28191362, 0x950,
                              0x150,      0x150, 0x150,      0x150,      0x150, 0x150,      0x150,
                              0x150,      0x150, 0x150,      0x150,      0x150, 0x150};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Code(matrix, i), expected[i]) << "position " << i;

  // The macro in buffer 1, the recoil macro in buffer 11 (variant 2 keeps them apart).
  EXPECT_EQ(Query("macros"), "1 11");
  EXPECT_EQ(Head(MacroBuffer(1), kMacroBlock.size()), kMacroBlock);
  EXPECT_EQ(Head(MacroBuffer(11), kBulletBlock.size()), kBulletBlock);
  EXPECT_EQ(MacroBuffer(1).at(11), 0);

  // Gun slots by running number, key-sniper bytes, the mode's gun value.
  const Bytes gun = QueryBytes("gun");
  ASSERT_EQ(gun.size(), 63u);
  EXPECT_EQ(Head(gun, 6), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Bytes(gun.begin() + 33, gun.begin() + 37), (Bytes{1, 2, 3, 0x5A}));

  // General data: rate forced to 250 in the game mode, six levels from the
  // first, their codes and colours, lighting effect 1.
  const Bytes g = General(2);
  EXPECT_EQ(Head(g, 13), (Bytes{0x64, 0x02, 0x02, 0x16, 0xC0, 1, 2, 3, 4, 5, 6, 0, 0}));
  EXPECT_EQ(Bytes(g.begin() + 21, g.begin() + 27), (Bytes{0, 20, 30, 10, 21, 31}));
  EXPECT_EQ(Bytes(g.begin() + 45, g.begin() + 48), (Bytes{1, 0x42, 0}));
  EXPECT_EQ(g[122], 0);
  // The other modes were not touched.
  EXPECT_EQ(Code(Matrix(1), 0), 0u);
  EXPECT_FALSE(StoresHaveBufferIds());
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(MouseApplyTest, GunColoursGoOnlyInTheGameModeAndTheKeySniperInEveryMode) {
  // Every mode of the sample profile holds a recoil-macro key (slot 0,
  // colour 01 02 03), a gun key (slot 1, colour 04 05 06) and a key-sniper
  // key (01 02 03 into bytes 33 to 35); the mode's gun value 0x5A replaces
  // byte 36.
  Bytes colours(63, 0), sniperOnly(63, 0), both(63, 0);
  colours[36] = sniperOnly[36] = both[36] = 0x5A;
  for (Bytes* b : {&sniperOnly, &both}) (*b)[33] = 1, (*b)[34] = 2, (*b)[35] = 3;
  for (Bytes* b : {&colours, &both})
    for (int i = 0; i < 6; ++i) (*b)[size_t(i)] = BYTE(i + 1);
  struct Case {
    int mode;
    bool sniper;
    Bytes gun;  // empty: no gun data sent
  };
  const Case cases[] = {
      {0, true, sniperOnly}, {1, true, both}, {2, true, sniperOnly},
      {0, false, {}},        {1, false, colours}, {2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.sniper ? " with" : " without") << " key sniper");
    sim.SimDeviceCommand("mouse", "clear");
    MakeProfile();
    profile->Ms.nMode = c.mode;
    if (!c.sniper)
      for (MS_MODE_BLOCK& mode : profile->Ms.Mode) mode.Keys[0][6].dwFuncCode = MakeFuncCode(FUN_TYPE_MOUSE, FUN_MS_LEFT);
    ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS), 1);
    EXPECT_EQ(QueryBytes("gun"), c.gun);
  }
}

TEST_F(MouseApplyTest, GeneralDataOnlyWritesNoKeys) {
  CRecordingWindow progressWindow(u"MyProgressDlg");
  profile->Ms.nMode = 0;
  ASSERT_EQ(dev.ApplySetting(profile.get(), progressWindow.Hwnd(), WM_PROGRESS_SETPOS, MS_APPLY_GENERAL), 1);
  ui.Drain();
  EXPECT_EQ(progressWindow.Params(WM_PROGRESS_SETPOS), (std::vector<WPARAM>{30, 60, 100}));
  EXPECT_EQ(DataHeads(), (std::vector<Bytes>{{0x11, 0x00, 0x7B}}));
  EXPECT_EQ(General(1).at(2), 0x04);  // 1,000 reports per second outside the game mode
}

TEST_F(MouseApplyTest, DesktopSettingsAloneSendNothing) {
  profile->Ms.Mode[0].SysSet.nSpeed = 17;
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_SYSTEM), 1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(desk.m_speed, 17);
  EXPECT_TRUE(Logged("hWnd=0"));
}

TEST_F(MouseApplyTest, ResetWritesEveryModeAndSwitchesToTheProfilesMode) {
  gVar.Opt.MsFw = 0x02;  // no game mode: the sensor's three modes
  CRecordingWindow progressWindow(u"MyProgressDlg");
  profile->Ms.nMode = 2;
  ASSERT_EQ(dev.ApplySetting(profile.get(), progressWindow.Hwnd(), WM_PROGRESS_SETPOS, APPLY_RESET | MS_APPLY_FULL), 1);
  ui.Drain();
  EXPECT_EQ(progressWindow.Params(WM_PROGRESS_SETPOS),
            (std::vector<WPARAM>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(Query("mode"), "3");
  // The macro is sent once and keeps its buffer in every mode's matrix.
  EXPECT_EQ(Query("macros"), "1 11");
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(Code(Matrix(m), 2), 0x01010170u) << m;
    EXPECT_EQ(Code(Matrix(m), 3), 0x01018161u) << m;
    const Bytes g = General(m);
    EXPECT_EQ(g.at(2), 0x04) << m;
    EXPECT_EQ(g.at(122), 0) << m;
  }
  EXPECT_FALSE(QueryBytes("gun").empty());  // the key-sniper key sends gun data in every mode
  EXPECT_FALSE(StoresHaveBufferIds());
}

TEST_F(MouseApplyTest, WrongSensorWritesNothing) {
  CMacroSet macros;
  APPLY_CONTEXT ctx = CurrentApplyContext(macros, nullptr, WM_PROGRESS_SETPOS,
                                          APPLY_RESET | MS_APPLY_KEYS | MS_APPLY_GENERAL);
  sim.SimDeviceCommand("mouse", "sensor 3");
  EXPECT_EQ(dev.Apply(profile.get(), ctx), 0);
  EXPECT_TRUE(DataHeads().empty());
  ASSERT_EQ(boxes.Entries().size(), 1u);
  EXPECT_EQ(boxes.Entries()[0].text, "Sensor unmatch: dev=0x9800, cfg=0x3050");
  EXPECT_EQ(boxes.Entries()[0].caption, "Error");
  EXPECT_FALSE(macros.HasBufferIds());
}

TEST_F(MouseApplyTest, FailedCommandEndsTheApplyUnlessGoWithNoDev) {
  CMacroSet macros;
  const APPLY_CONTEXT ctx =
      CurrentApplyContext(macros, nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS | MS_APPLY_GENERAL);

  // The first macro block is refused three times: the apply ends there.
  ASSERT_EQ(sim.SimDeviceCommand("mouse", "refuse macro 100"), 1);
  EXPECT_EQ(dev.Apply(profile.get(), ctx), 0);
  EXPECT_TRUE(Logged("SetMacro, err="));
  EXPECT_FALSE(Logged("SetMatrix, err="));
  EXPECT_FALSE(macros.HasBufferIds());

  // With GoWithNoDev the apply goes past every failure to the end.
  APPLY_CONTEXT goOn = ctx;
  goOn.goWithNoDev = true;
  sim.SimDeviceCommand("mouse", "refuse matrix 100");
  sim.SimDeviceCommand("mouse", "refuse general 100");
  EXPECT_EQ(dev.Apply(profile.get(), goOn), 1);
  EXPECT_TRUE(Logged("SetMatrix, err="));
  EXPECT_TRUE(Logged("SetProfile, err="));
  EXPECT_FALSE(macros.HasBufferIds());
}

TEST_F(MouseApplyTest, UnreadableBlockIsNotWrittenBackAsZeros) {
  gVar.Opt.GoWithNoDev = 1;
  const Bytes before = General(1);
  sim.SimRefuse("mouse", kData, 3);  // the read of the general data fails
  ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_GENERAL), 1);
  EXPECT_TRUE(Logged("Get general data error"));
  EXPECT_TRUE(DataHeads().empty());
  EXPECT_EQ(General(1), before);

  // Without GoWithNoDev the same failure ends the apply.
  gVar.Opt.GoWithNoDev = 0;
  sim.SimRefuse("mouse", kData, 3);
  EXPECT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_GENERAL), 0);
}

// Events of 10 ms: `pairs` strokes of `key` after `before`, then `after`.
std::vector<MACRO_EVENT> Strokes(std::vector<MACRO_EVENT> before, WORD key, int pairs,
                                 const std::vector<MACRO_EVENT>& after) {
  for (int i = 0; i < pairs; ++i) {
    before.push_back(MakeMacroEvent(key, 1, 10));
    before.push_back(MakeMacroEvent(key, 0, 10));
  }
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

// A block: the event count, then the events of `parts` in order.
Bytes Block(std::initializer_list<std::pair<int, Bytes>> parts) {
  Bytes out{0, 0};
  for (const auto& [times, bytes] : parts)
    for (int i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
  const size_t events = (out.size() - 2) / 3;
  out[0] = BYTE(events >> 8);
  out[1] = BYTE(events);
  return out;
}

TEST_F(MouseApplyTest, AMacroLongerThanTheMousesBufferEndsWithEverythingItHeldReleased) {
  // The mouse's buffer holds 168 events of 3 bytes: kind << 4 | time bits
  // 8-11 | 0x80 for a release, the time's low byte, the value.
  const Bytes shiftDown{0x60, 0x0A, 0x02}, ctrlDown{0x60, 0x0A, 0x01}, leftDown{0x10, 0x0A, 0x01};
  const Bytes strokeA{0x50, 0x0A, 0x04, 0xD0, 0x0A, 0x04}, strokeB{0x50, 0x0A, 0x05, 0xD0, 0x0A, 0x05};
  const Bytes shiftUp{0xE0, 0x01, 0x02}, ctrlUp{0xE0, 0x01, 0x01}, leftUp{0x90, 0x01, 0x01};
  const MACRO_EVENT shift = MakeMacroEvent(160, 1, 10), ctrl = MakeMacroEvent(17, 1, 10),
                    left = MakeMacroEvent(240, 1, 10);
  struct Case {
    const char* what;
    std::vector<MACRO_EVENT> events;
    Bytes block;
  };
  const Case cases[] = {
      {"Shift held over the cut: 167 events, then Shift released",
       Strokes({shift}, 'A', 84, {MakeMacroEvent(160, 0, 10)}), Block({{1, shiftDown}, {83, strokeA}, {1, shiftUp}})},
      {"Ctrl and the left button held, B pressed at the 168th: the cut moves back before B, both released, the "
       "button first",
       Strokes({ctrl, left}, 'B', 83, {MakeMacroEvent('B', 1, 10)}),
       Block({{1, ctrlDown}, {1, leftDown}, {82, strokeB}, {1, leftUp}, {1, ctrlUp}})},
      {"nothing held at the 168th: the first 168 as they are", Strokes({}, 'A', 85, {}), Block({{84, strokeA}})},
      {"168 events fit whole: sent as made, Shift still held at the end",
       Strokes({shift}, 'A', 83, {MakeMacroEvent('A', 1, 10)}),
       Block({{1, shiftDown}, {83, strokeA}, {1, {0x50, 0x0A, 0x04}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.events.size(), size_t(MACRO_MAX_EVENTS));
    ST_MACRO* m = FindMacro(kMacroId);
    ASSERT_NE(m, nullptr);
    std::fill(std::begin(m->Events), std::end(m->Events), MakeMacroEvent(0, 0, 0));
    std::copy(c.events.begin(), c.events.end(), m->Events);
    ASSERT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS), 1);
    ASSERT_EQ(c.block.size(), 2 + 3 * size_t((c.block[0] << 8) | c.block[1]));
    const Bytes sent = MacroBuffer(1);
    EXPECT_EQ(Head(sent, c.block.size()), c.block);
    EXPECT_TRUE(std::all_of(sent.begin() + long(std::min(c.block.size(), sent.size())), sent.end(),
                            [](BYTE b) { return b == 0; }))
        << "nothing after the last event";
  }
}

TEST_F(MouseApplyTest, WithoutTheMouse) {
  drv.ClearHandle();
  EXPECT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS | MS_APPLY_GENERAL), 0);
  EXPECT_TRUE(Sent(false).empty());

  // GoWithNoDev: the apply runs through, nothing reaches a device.
  gVar.Opt.GoWithNoDev = 1;
  CRecordingWindow progressWindow(u"MyProgressDlg");
  EXPECT_EQ(
      dev.ApplySetting(profile.get(), progressWindow.Hwnd(), WM_PROGRESS_SETPOS, MS_APPLY_KEYS | MS_APPLY_GENERAL), 1);
  ui.Drain();
  EXPECT_EQ(progressWindow.Params(WM_PROGRESS_SETPOS), (std::vector<WPARAM>{30, 60, 90, 100}));
  EXPECT_TRUE(Sent(false).empty());
  EXPECT_FALSE(StoresHaveBufferIds());

  // No profile, a free slot, no transport.
  EXPECT_EQ(dev.ApplySetting(nullptr, nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS | MS_APPLY_GENERAL), 0);
  profile->dwId = 0;
  EXPECT_EQ(dev.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS | MS_APPLY_GENERAL), 0);
  CDev7163 lone;
  profile->dwId = 1;
  EXPECT_EQ(lone.ApplySetting(profile.get(), nullptr, WM_PROGRESS_SETPOS, MS_APPLY_KEYS | MS_APPLY_GENERAL), 0);
}

}  // namespace
}  // namespace mousetest

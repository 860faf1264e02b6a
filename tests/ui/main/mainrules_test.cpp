// The main window's rules without windows: layout, sections, device names,
// behaviour texts, the name filter, progress and notification geometry,
// profile checks and the first loading of the profile list.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/config/mscfg.h"
#include "core/config/sensor.h"
#include "core/keys/gun.h"
#include "core/store/profile.h"
#include "core/store/prolist.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/ini.h"
#include "support/globals.h"
#include "support/recordingbox.h"
#include "support/tempdir.h"
#include "ui/common/dlgrules.h"
#include "ui/main/mainrules.h"

namespace {

// Each test points g_szModuleDir and g_szAppDataDir at its own temporary program and app-data
// folders in SetUp.
class MainRules : public testsupport::FreshGlobalsTest {
 protected:
  void SetUp() override {
    g_szModuleDir = prog.dir();
    g_szAppDataDir = data.dir();
  }
  // Resets the first sensor entry and gives it the mode and key counts plus a fixed key geometry
  // (KEYY 10, KEYH 15). It makes that entry current through pSensorCfg; the layout tests derive
  // their expected heights from these values.
  ST_SENSOR_CFG& Sensor(DWORD modes, DWORD keys) {
    ST_SENSOR_CFG& c = gVar.Ms.SensorCfg[0];
    c = ST_SENSOR_CFG{};
    c.Sensor = 0x3360;
    c.MDNUM = modes;
    c.KM = keys;
    c.KEYY = 10;
    c.KEYH = 15;
    c.DM = 6;
    pSensorCfg = &c;
    return c;
  }
  TempDir prog, data;
  CRecordingMessageBox boxes;
};

// The layout is built from the configured points. Minimise and close are 16 square and 6 apart.
// The key area is 240 by 290 from ptKeyMsDlg. The profile row sits at x 42 and ProfileGpY, with
// its three buttons 10 below, 46 wide and 70 apart. Reset is 92 by 27, and apply starts 8 to its
// right.
TEST_F(MainRules, LayoutFromTheConfiguredPositions) {
  gVar.Opt.ptMinBtn = {900, 10};
  gVar.Opt.ptKeyMsDlg = {30, 80};
  gVar.Opt.ProfileGpY = 500;
  gVar.Opt.DevListGpY = 600;
  gVar.Opt.DrvGpY = 0;
  gVar.Opt.ptResetBtn = {700, 620};
  gVar.Opt.ptDpiDlg = {740, 40};
  gVar.Opt.MsFw = 0;
  MAIN_LAYOUT l = CalcMainLayout();
  EXPECT_EQ(l.rcMin, (RECT{900, 10, 916, 26}));
  EXPECT_EQ(l.rcClose, (RECT{922, 10, 938, 26}));
  EXPECT_EQ(l.rcKeyArea, (RECT{30, 80, 270, 370}));
  EXPECT_EQ(l.rcKeyPanel, l.rcKeyArea) << "without a mouse the key panel is 290 high";
  EXPECT_EQ(l.rcProfileSel, (RECT{42, 500, 231, 525}));
  EXPECT_EQ(l.rcAdd, (RECT{42, 535, 88, 555}));
  EXPECT_EQ(l.rcDel, (RECT{112, 535, 158, 555}));
  EXPECT_EQ(l.rcProMenu, (RECT{182, 535, 228, 555}));
  EXPECT_EQ(l.rcDevList, (RECT{42, 600, 222, 655})) << "55 high for one or two device kinds";
  EXPECT_EQ(l.rcOptions, (RECT{42, 665, 222, 685})) << "DrvGpY 0: 10 below the list";
  EXPECT_EQ(l.rcHomeLink, (RECT{42, 685, 261, 705}));
  EXPECT_EQ(l.rcCaption, (RECT{42, 705, 261, 725}));
  EXPECT_EQ(l.rcReset, (RECT{700, 620, 792, 647}));
  EXPECT_EQ(l.rcApply, (RECT{800, 620, 889, 647}));
  // The editor button sits 20 below the key area (370 + 20 = 390) and is 100 by 24; the bullet
  // button sits 5 below it, the same size.
  EXPECT_EQ(EditorButtonRect(DEV_KEYBOARD, l), (RECT{100, 390, 200, 414}));
  EXPECT_EQ(BulletButtonRect(EditorButtonRect(DEV_KEYBOARD, l)), (RECT{100, 419, 200, 443}));

  gVar.Opt.MsFw = 0x103;
  Sensor(3, 8);
  // With 8 keys, KEYH 15 and KEYY 10 from Sensor, the height is (15 + 25) * 8 + 10 + 2 = 332. The
  // mouse's editor button moves to 20 below 80 + 332.
  EXPECT_EQ(CalcKeyPanelHeight(), (15 + 25) * 8 + 10 + 2);
  EXPECT_EQ(EditorButtonRect(DEV_MOUSE, CalcMainLayout()), (RECT{110, 80 + 332 + 20, 210, 80 + 332 + 44}));
  // A DrvGpY other than 0 places the options row at that y, instead of 10 below the list.
  gVar.Opt.DrvGpY = 640;
  EXPECT_EQ(CalcMainLayout().rcOptions, (RECT{42, 640, 222, 660}));

  // With a mouse, a keyboard and a pad the list is as high as three rows.
  gVar.Opt.KbFw = 20;
  // Two device kinds still give the first layout's 55; a third raises it to 3 * 26 + 2 = 80.
  EXPECT_EQ(RectHeight(CalcMainLayout().rcDevList), 55);
  gVar.Opt.PadFw = 40;
  EXPECT_EQ(CalcMainLayout().rcDevList, (RECT{42, 600, 222, 600 + 3 * 26 + 2}));
}

// CenterCoord halves the spare room: (1920 - 1000) / 2 = 460 and (1004 - 1000) / 2 = 2. A half of
// 0 or less, for screens of 1001, 1000 and 800, gives 10.
TEST_F(MainRules, CentringAndModeButtons) {
  struct {
    int screen, image, expect;
  } cases[] = {{1920, 1000, 460}, {1000, 1000, 10}, {800, 1000, 10}, {1001, 1000, 10}, {1004, 1000, 2}};
  for (auto c : cases) EXPECT_EQ(CenterCoord(c.screen, c.image), c.expect) << c.screen << " " << c.image;

  // Mode buttons stand 20 above the panel's top and are 18 high. Three share the row at 59 wide
  // and 61 apart from x 76; two are 87 wide from the same start (76 + 87 + 2 = 165).
  const RECT panel{30, 100, 270, 400};
  EXPECT_EQ(ModeButtonRect(0, 3, panel), (RECT{76, 80, 135, 98}));
  EXPECT_EQ(ModeButtonRect(1, 3, panel), (RECT{137, 80, 196, 98}));
  EXPECT_EQ(ModeButtonRect(2, 3, panel), (RECT{198, 80, 257, 98}));
  EXPECT_EQ(ModeButtonRect(1, 2, panel), (RECT{165, 80, 252, 98})) << "two modes: 87 wide";
}

TEST_F(MainRules, SectionsStackUnderTheOpenOne) {
  // Section buttons are 30 apart from the origin's y, and an open panel starts 25 under its
  // button: index 2 gives 40 + 2 * 30 + 25 = 125. The panel's height comes from the given rect.
  const POINT o{740, 40};
  EXPECT_EQ(GetSectionPanelRect(o, 0, RECT{0, 0, 245, 160}), (RECT{740, 65, 985, 225}));
  EXPECT_EQ(GetSectionPanelRect(o, 2, RECT{0, 0, 245, 100}), (RECT{740, 125, 985, 225}));

  gVar.Ms.ShowLED[0] = 1;
  gVar.Ms.ShowUsbRate = 1;
  const bool all[4] = {true, true, true, true};
  // With section 1 open and a 200 high panel, its button is at 70 and the panel at 95. The
  // following buttons are at 70 + 200 + 30 = 300 and 330.
  SECTION_PLACE p = PlaceSections(o, 1, all, 200);
  EXPECT_EQ(p.buttonTop[0], 40);
  EXPECT_EQ(p.buttonTop[1], 70);
  EXPECT_EQ(p.panelTop, 95);
  EXPECT_EQ(p.buttonTop[2], 70 + 200 + 30);
  EXPECT_EQ(p.buttonTop[3], 330);

  // [MS] ShowLED as the configuration reader gives it: a low byte of 0 or a
  // second byte that is not 0 hides the lighting section, and the others
  // close up.
  SetMessageBoxImpl(&boxes);
  const struct {
    int showLed;
    bool shown;
  } cases[] = {{1, true}, {2, true}, {255, true}, {0x0000, false}, {0x0100, false}, {0x0101, false}, {0x0201, false}};
  // Each case writes cfg.ini and clears the ini cache, so LoadMouseConfig reads the new value.
  // With no section open (-1), panelTop is -1. Button 2 is at 100 when section 1 shows and at 70
  // when it is hidden.
  for (const auto& c : cases) {
    prog.write("cfg.ini", "[MS]\nShowLED=" + std::to_string(c.showLed) +
                              "\n[SENSOR_1]\nSensor=12368\nKM=2\nK1_1=1,11,0,1\n");
    ini::ClearCache();
    LoadMouseConfig();
    gVar.Ms.ShowUsbRate = 1;
    p = PlaceSections(o, -1, all, -1);
    EXPECT_EQ(p.shown[1], c.shown) << std::hex << c.showLed;
    EXPECT_EQ(p.buttonTop[2], c.shown ? 100 : 70) << std::hex << c.showLed;
    EXPECT_EQ(p.panelTop, -1);
  }
  gVar.Ms.ShowLED[0] = 1;
  gVar.Ms.ShowLED[1] = 0;
  // ShowUsbRate 0 hides section 3 even though the caller offers it.
  gVar.Ms.ShowUsbRate = 0;
  p = PlaceSections(o, 0, all, 100);
  EXPECT_FALSE(p.shown[3]);
  EXPECT_TRUE(p.shown[2]);
  // A section the caller leaves out closes up too: with 1 hidden, section 2's button takes 70 and
  // its panel 95.
  const bool some[4] = {true, false, true, false};
  p = PlaceSections(o, 2, some, 50);
  EXPECT_EQ(p.buttonTop[2], 70);
  EXPECT_EQ(p.panelTop, 95);
}

TEST_F(MainRules, DeviceNamesMatchTheirPatterns) {
  gVar.Ms.VID = 0x258A;
  gVar.Kb.VID = 0x258A;
  gVar.Kb.PID = 0x0049;
  gVar.Pad.VID = 0x258A;
  gVar.Pad.PID = 0x0061;
  // The pattern writes the VID in lower-case hex. The cases show that matching ignores case and
  // that a set mouse PID matches its own name. A mouse PID of 0 matches only 1007 and 0028, and
  // the keyboard and pad go by their own set PIDs.
  EXPECT_EQ(MakeDevicePattern(0x258A, 0x1007), "USB#VID_258a&PID_1007");
  struct {
    WORD msPid;
    const char* name;
    int kind;
  } cases[] = {
      {0x0033, "\\\\?\\USB#VID_258A&PID_0033#hidraw1", DEV_MOUSE},
      {0x0000, "\\\\?\\USB#VID_258A&PID_0033#hidraw1", DEV_NONE},  // PID 0: only 1007 and 0028
      {0x0000, "\\\\?\\usb#vid_258a&pid_1007#x", DEV_MOUSE},
      {0x0000, "\\\\?\\USB#VID_258A&PID_0028#x", DEV_MOUSE},
      {0x0028, "\\\\?\\USB#VID_258A&PID_0028#x", DEV_MOUSE},
      {0x0000, "\\\\?\\USB#VID_258A&PID_0049#x", DEV_KEYBOARD},
      {0x0000, "\\\\?\\USB#VID_258A&PID_0061#x", DEV_PAD},
      {0x0000, "\\\\?\\USB#VID_046D&PID_C52B#x", DEV_NONE},
      {0x0000, "", DEV_NONE},
  };
  for (auto c : cases) {
    gVar.Ms.PID = c.msPid;
    EXPECT_EQ(MatchDeviceKind(c.name), c.kind) << c.name << " with PID " << c.msPid;
  }
  EXPECT_EQ(ArrivalWaitMs(DEV_MOUSE), 200);
  EXPECT_EQ(ArrivalWaitMs(DEV_KEYBOARD), 1000);
  EXPECT_EQ(ArrivalWaitMs(DEV_PAD), 100);
}

TEST_F(MainRules, BehaviourLinesNameTheLevelAndItsResolution) {
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_ms7")) = u"Mode";
  ST_DPI_LEVEL e{1600, 800, 0, 0};
  gVar.Ms.ShowXY = 1;
  BEHAVIOR_TEXT x = BuildBehaviorLines(2, 2, e, 0x3360);
  EXPECT_EQ(x.line4, u"DPI-3");
  EXPECT_EQ(x.line3, u"X 1600");
  EXPECT_EQ(x.line2, u"Y 800");
  EXPECT_EQ(x.line1, u"");
  x = BuildBehaviorLines(2, 0, e, 0x3050);
  EXPECT_EQ(x.line3, u"1600");
  EXPECT_EQ(x.line2, u"") << "another sensor: two lines";
  gVar.Ms.PopByte1 = 1;
  EXPECT_EQ(BuildBehaviorLines(3, 0, e, 0x3050).line1, u"Mode 3");
}

// Each listed character, ASCII or full-width, is found at its index, 2 after "ab". Spaces,
// hyphens, underscores, accented letters and Chinese letters are allowed.
TEST_F(MainRules, ForbiddenCharactersInNames) {
  for (char16_t c : std::u16string_view(u"&%$#@*!()+=<>[]{}|.,?;:\"'/\\\uFF01\uFFE5"))
    EXPECT_EQ(FindForbiddenChar(std::u16string(u"ab") + c), 2u) << int(c);
  EXPECT_EQ(FindForbiddenChar(u"Profil 1 - \u00e9t\u00e9_2 \u4e2d"), std::u16string_view::npos);

  // FilterEntryText cuts at the first forbidden character and returns whether it cut. It looks at
  // the first 49 characters only: a slash at index 60 stays, while one at index 48 leaves just the
  // 48 x's.
  struct {
    std::u16string in, out;
    bool cut;
  } cases[] = {
      {u"ab/", u"ab", true},
      {u"abc", u"abc", false},
      {u"left/right", u"left", true},
      {std::u16string(60, u'x') + u"/", std::u16string(60, u'x') + u"/", false},  // only 49 looked at
      {std::u16string(48, u'x') + u"/yy", std::u16string(48, u'x'), true},
  };
  for (auto& c : cases) {
    std::u16string t = c.in;
    EXPECT_EQ(FilterEntryText(t), c.cut);
    EXPECT_EQ(t, c.out);
  }
}

// Inside the parent the dialog is centred on it: 100 + (800 - 500) / 2 = 250 and 100 + (600 - 200)
// / 2 = 300. Centred on the screen it lands at (1920 - 500) / 2 = 710 and (1080 - 200) / 2 = 440.
// A 400 wide screen, narrower than the 500 dialog, gives x 10.
TEST_F(MainRules, DialogPlacement) {
  const RECT parent{100, 100, 900, 700};
  EXPECT_EQ(MsgDlgPosition(parent, true, 500, 200, 1920, 1080), (POINT{250, 300}));
  // Larger than the parent, no parent, or off the screen: centred on the screen.
  EXPECT_EQ(MsgDlgPosition(RECT{0, 0, 300, 100}, true, 500, 200, 1920, 1080), (POINT{710, 440}));
  EXPECT_EQ(MsgDlgPosition(parent, false, 500, 200, 1920, 1080), (POINT{710, 440}));
  EXPECT_EQ(MsgDlgPosition(RECT{-900, 100, -100, 700}, true, 500, 200, 1920, 1080), (POINT{710, 440}));
  EXPECT_EQ(MsgDlgPosition(RECT{-900, 100, -100, 700}, true, 500, 200, 400, 1080), (POINT{10, 440}));
}

// A dialog about a picture goes beside it, inside the work area: below it,
// else above it, else on the side with more room.
TEST_F(MainRules, ADialogAboutAPictureLeavesItInSightWhereItFits) {
  const RECT picture{400, 400, 840, 540};  // 440 x 140
  const RECT work{0, 0, 1280, 1024};
  const struct {
    const char* what;
    POINT at;
    RECT keep, work;
    POINT want;
  } cases[] = {
      {"clear of the picture: where it is", {400, 600}, picture, work, {400, 600}},
      {"over it: below it", {360, 300}, picture, work, {360, 540}},
      {"no room below: above it", {360, 300}, picture, RECT{0, 0, 1280, 800}, {360, 55}},
      {"room on neither side: the larger, inside the work area", {360, 300}, picture, RECT{0, 100, 1280, 800},
       {360, 100}},
      {"kept inside the work area across", {700, 300}, picture, RECT{0, 0, 1000, 1024}, {460, 540}},
      {"no picture: where it is", {360, 300}, RECT{}, work, {360, 300}},
  };
  // The dialog is 540 by 345, so below the picture means y 540. With the work area ending at 800
  // that reaches 885, so above gives 400 - 345 = 55. With the top at 100, above has 300 and below
  // 260, so the dialog goes on the larger side and is kept inside at 100. Across, 1000 - 540 =
  // 460.
  for (const auto& c : cases) EXPECT_EQ(PlaceClearOf(c.at, 540, 345, c.keep, c.work), c.want) << c.what;
}

// The fill runs over the bar's 441 width: 50 in 0..100 ends at 45 + 220 = 265. A position outside
// the range, or an empty range, fills nothing. ClampProgressPos likewise turns 150 into the
// minimum 0, not the maximum.
TEST_F(MainRules, ProgressAndNotifyGeometry) {
  const RECT bar{45, 101, 486, 123};
  EXPECT_EQ(ProgressFillRight(bar, 100, 0, 100), 486);
  EXPECT_EQ(ProgressFillRight(bar, 0, 0, 100), 45);
  EXPECT_EQ(ProgressFillRight(bar, 50, 0, 100), 45 + 441 * 50 / 100);
  EXPECT_EQ(ProgressFillRight(bar, 101, 0, 100), 45) << "outside the range shows the minimum";
  EXPECT_EQ(ProgressFillRight(bar, -1, 0, 100), 45);
  EXPECT_EQ(ProgressFillRight(bar, 5, 5, 5), 45) << "an empty range fills nothing";
  EXPECT_EQ(ClampProgressPos(150, 0, 100), 0);
  EXPECT_EQ(ClampProgressPos(60, 0, 100), 60);
  EXPECT_EQ(NotifyBandHeight(160, false), 53);
  EXPECT_EQ(NotifyBandHeight(160, true), 40);
}

// The note the desktop shows in the card's place reads as the card does, top
// line first, and shows as long as the card: its display time and the fade
// (19 steps of 20 ms from the start alpha 200, 25 from 255).
TEST_F(MainRules, TheDesktopsNoteHoldsTheCardsLinesForAsLongAsTheCardShows) {
  // The first non-empty line becomes the summary; the other non-empty ones, in order and joined by
  // newlines, become the body. The timeout adds the fade to the display time: 400 + 19 * 20 = 780
  // and 1000 + 25 * 20 = 1500.
  const struct {
    std::u16string lines[4];
    std::u16string summary, body;
  } cases[] = {
      {{u"DPI-2", u"1600", u"", u"Mode 1"}, u"DPI-2", u"1600\nMode 1"},
      {{u"DPI-1", u"X 800", u"Y 400", u""}, u"DPI-1", u"X 800\nY 400"},
      {{u"", u"800", u"", u"Modus 3"}, u"800", u"Modus 3"},
      {{u"DPI-4", u"", u"", u""}, u"DPI-4", u""},
      {{u"", u"", u"", u""}, u"", u""},
  };
  for (const auto& c : cases) {
    const DeskNote note = NotifyNote(c.lines, 400, 200);
    EXPECT_EQ(note.summary, c.summary);
    EXPECT_EQ(note.body, c.body) << ToUtf8(c.summary);
  }
  EXPECT_EQ(NotifyNote(cases[0].lines, 400, 200).timeoutMs, 400 + 19 * 20);
  EXPECT_EQ(NotifyNote(cases[0].lines, 1000, 255).timeoutMs, 1000 + 25 * 20);
}

// With no current profile the check gives 0; with a profile and game mode option 0 it gives 1.
// Once game mode is on, the first function code alone on key 3 fails the check, and adding the
// second on key 7 passes it again.
TEST_F(MainRules, GameModeKeysAndMacroUse) {
  EXPECT_EQ(CheckGameModeKeys(), 0) << "no profile";
  gVar.Opt.MsFw = 0x103;
  PROFILE rec;
  g_ProList.NewProfile(u"P", &rec);
  PROFILE* p = g_ProList.AddProfile(&rec);
  g_ProList.SetCur(p);
  SetGameModeOption(0);
  EXPECT_EQ(CheckGameModeKeys(), 1);
  SetGameModeOption(1);
  KeyInfo* keys = GetKeyTable(p, 1, -1);
  ASSERT_NE(keys, nullptr);
  // Eight keys, so index 12 in the table lies past the mouse's keys.
  Sensor(2, 8);
  EXPECT_EQ(CheckGameModeKeys(), 1) << "no game-mode key";
  keys[3].dwFuncCode = 0x080000C0;
  EXPECT_EQ(CheckGameModeKeys(), 0);
  keys[7].dwFuncCode = 0x080000C2;
  EXPECT_EQ(CheckGameModeKeys(), 1);
  // Keys past the mouse's eight are never sent: a companion key there does
  // not stand for one, and a gun key there asks for none.
  keys[7].dwFuncCode = 0x01000011;
  keys[12].dwFuncCode = 0x080000C2;
  EXPECT_EQ(CheckGameModeKeys(), 0) << "the companion key is not the mouse's";
  keys[3].dwFuncCode = 0x01000011;
  keys[12].dwFuncCode = 0x080000C0;
  EXPECT_EQ(CheckGameModeKeys(), 1) << "the gun key is not the mouse's";

  // A macro id is used when a key with MakeFuncCode(5, 0) holds it. For the recoil question only
  // MakeFuncCode(12, 0) counts. With MsFw 0 the mouse's tables are skipped.
  EXPECT_EQ(IsMacroFree(77, false), 1);
  KeyInfo* other = GetKeyTable(p, 2, 4);
  other[20].dwFuncCode = MakeFuncCode(5, 0);
  other[20].dwMacroId = 77;
  EXPECT_EQ(IsMacroFree(77, false), 0);
  EXPECT_EQ(IsMacroFree(77, true), 1) << "a macro key does not hold a recoil macro";
  other[20].dwFuncCode = MakeFuncCode(12, 0);
  EXPECT_EQ(IsMacroFree(77, true), 0);
  gVar.Opt.MsFw = 0;
  EXPECT_EQ(IsMacroFree(77, true), 1) << "without a mouse its keys do not count";

  // Keyboard keys: layer 0 of the keyboard block.
  gVar.Opt.KbFw = 20;
  gVar.Kb.KeyNum = 104;
  KeyInfo k{};
  k.dwFuncCode = MakeFuncCode(5, 0);
  k.dwMacroId = 91;
  // Layer 0 of the keyboard block starts 8 bytes in, so this writes the key at index 103, the
  // 104th. It counts only while KeyNum reaches 104.
  std::memcpy(p->Kb.abyData + 8 + sizeof(KeyInfo) * 103, &k, sizeof k);
  EXPECT_EQ(IsMacroFree(91, false), 0);
  gVar.Kb.KeyNum = 103;
  EXPECT_EQ(IsMacroFree(91, false), 1) << "keys past the key count are not looked at";

  // A key of a profile that is not the current one counts as well.
  gVar.Opt.MsFw = 0x103;
  PROFILE rec2;
  g_ProList.NewProfile(u"Q", &rec2);
  PROFILE* q = g_ProList.AddProfile(&rec2);
  ASSERT_NE(q, p);
  // Profile Q is not current, yet its key still makes id 55 used.
  GetKeyTable(q, 0, 2)[5].dwFuncCode = MakeFuncCode(5, 0);
  GetKeyTable(q, 0, 2)[5].dwMacroId = 55;
  ASSERT_EQ(GetCurProfile(), p);
  EXPECT_EQ(IsMacroFree(55, false), 0);
}

TEST_F(MainRules, ProfileMenus) {
  // tc_ms19 gets a text and tc_ms20 an empty one, for the rule that only key configuration items
  // with a text are offered.
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_msg4")) = u"Export";
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_msg5")) = u"Import";
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_ms19")) = u"Export keys";
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_ms20")) = u"";
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_macro_msg20")) = u"Rename";
  auto ids = [](const std::vector<MENU_ROW>& rows) {
    std::vector<int> v;
    for (auto& r : rows) v.push_back(r.id);
    return v;
  };
  gVar.Opt.MsFw = 0x103;  // no gun firmware
  EXPECT_EQ(ids(BuildProfileMenu(2)), (std::vector<int>{3, 4, 7}));
  gVar.Opt.MsFw = 0x113;  // gun firmware: key configuration items with a text
  EXPECT_EQ(ids(BuildProfileMenu(2)), (std::vector<int>{3, 4, 5, 7}));

  for (const char16_t* n : {u"One", u"Two"}) {
    PROFILE rec;
    g_ProList.NewProfile(n, &rec);
    g_ProList.AddProfile(&rec);
  }
  // BuildProfileMenu(1) lists the profiles instead: each row's text is a profile's name and its id
  // that profile's dwId.
  auto rows = BuildProfileMenu(1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, u"One");
  EXPECT_EQ(rows[1].id, static_cast<int>(g_ProList.GetAt(1)->dwId));
}

TEST_F(MainRules, AProfileNameOfBlanksOnlyIsRefusedAsAnEmptyOne) {
  struct {
    std::u16string name;
    bool empty;
  } cases[] = {
      {u"", true},
      {u" ", true},
      {u"     ", true},
      {u"\t \t", true},
      {u"\u00A0\u3000\u2003", true},  // no-break, ideographic and em spaces
      {u"a", false},
      {u" Racing ", false},
      {u"Night drive", false},
      {u"   .", false},
  };
  // Blanks include tab, no-break, ideographic and em spaces. Any other character makes the name
  // non-empty, even a lone dot after blanks.
  for (const auto& c : cases) EXPECT_EQ(IsEmptyProfileName(c.name), c.empty) << ToUtf8(c.name);
}

// Each file the close could not write is named with what truly becomes of
// it, from what the program knows of its place and a look at the disk, and
// room on the disk is asked for only where a disk is full.
TEST_F(MainRules, TheCloseQuestionSaysWhatBecomesOfEachFileNotWritten) {
  // The outcome texts, the closing advice with and without the request for room, and the reasons,
  // built from the same text functions the question uses.
  const std::string kept = "stays as it was", notMade = "did not exist yet and was not created",
                    leftGone = "stays as you left it";
  const std::string answers = "Close the program all the same? " + ToUtf8(g_Text.tc_ok()) +
                              " ends it, and the changes these files would have held are lost. " +
                              ToUtf8(g_Text.tc_cancel()) + " keeps it open with the changes";
  const std::string room = answers + ": free some space on the disk (or fix what the brackets name), then close it "
                                     "again.",
                    noRoom = answers + ", until it is closed again.";
  const std::string away = FileErrorReason(ENOMEDIUM), full = FileErrorReason(ENOSPC),
                    gone = MessageText(u"tc_reason_file_gone", "the file was moved or removed while it was being "
                                                               "saved, and is not written again there"),
                    taken = MessageText(u"tc_reason_file_taken",
                                        "another macro's file took its place, and is not written over");
  struct File {
    const char* name;
    bool onDisk;  // a file stands at the place as the close looks
    NOT_SAVED_PLACE known;
    std::string reason;
    std::string says;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::string advice;
  };
  // NOT_SAVED_PLACE is given as four flags per file, and the full-disk files leave it empty. The
  // advice asks for room whenever any file's reason is the full-disk one, as in the last case,
  // where that file sits beside one on a missing disk.
  const Case cases[] = {
      {"the macro's file on a disk that is away",
       {{"Golf.mcf", false, {false, true, true, false}, away, kept}},
       noRoom},
      {"a new macro in a folder on a disk that is away",
       {{"Hotel.mcf", false, {false, true, false, false}, away, notMade}},
       noRoom},
      {"the user removed the macro's file", {{"Kilo.mcf", false, {false, false, true, true}, gone, leftGone}}, noRoom},
      {"the user moved the file away, a copy of it moved in",
       {{"Lima.mcf", true, {false, false, true, true}, gone, kept}},
       noRoom},
      {"the program's file went before a write that failed",
       {{"Mike.mcf", false, {false, false, true, false}, FileErrorReason(EACCES), leftGone}},
       noRoom},
      {"another macro's file took the place", {{"Oscar.mcf", true, {false, false, true, false}, taken, kept}}, noRoom},
      {"a full disk: a profile file there, a new macro",
       {{"pro.dct", true, {}, full, kept}, {"Papa.mcf", false, {}, full, notMade}},
       room},
      {"a full disk among other reasons",
       {{"Golf.mcf", false, {false, true, true, false}, away, kept}, {"curid.dct", false, {}, full, notMade}},
       room},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty Mac folder, so onDisk alone decides whether a file stands at
    // the place when the question is built.
    std::filesystem::remove_all(data.file("Mac"));
    std::vector<NOT_SAVED> notSaved;
    std::string expected = "These files could not be saved:";
    for (const File& f : c.files) {
      if (f.onDisk) data.write(std::string("Mac/") + f.name, "bytes");
      notSaved.push_back(NotSavedFile(data.file(std::string("Mac/") + f.name), f.reason, f.known));
      // Per file the expected text gives its name, its folder with a trailing slash, the reason in
      // brackets and the outcome; the advice ends the text on a line of its own.
      expected += "\n" + std::string(f.name) + " in the folder " + data.dir() + "Mac/ (" + f.reason + ") " + f.says;
    }
    EXPECT_EQ(ToUtf8(CloseNotSavedQuestion(notSaved)), expected + "\n" + c.advice);
  }
}

TEST_F(MainRules, FirstLoadingOfTheProfiles) {
  // Fresh profiles are named by this text plus a number from 1.
  g_Text.Slot(TEXT_TABLE::SlotOfKey("tc_proname")) = u"Profile ";
  gVar.Opt.ProfileNum = 3;

  // Nothing on disk: ProfileNum fresh profiles, the first current, nothing saved.
  PROFILE* cur = LoadProfileList();
  // Three fresh profiles, Profile 1 to 3, with the first current, no sound, and no pro.dct
  // written.
  ASSERT_EQ(g_ProList.GetCount(), 3u);
  EXPECT_EQ(U16Str(cur->szName), u"Profile 1");
  EXPECT_EQ(U16Str(g_ProList.GetAt(2)->szName), u"Profile 3");
  EXPECT_EQ(cur->szSound[0], 0) << "no DrvSound.wav in the program folder";
  EXPECT_FALSE(std::filesystem::exists(CProList::ProDctPath()));

  // pro.dct and curid.dct: just those, the saved one current.
  g_ProList.SetCur(g_ProList.GetAt(2));
  const DWORD firstId = g_ProList.GetAt(0)->dwId, curId = g_ProList.GetAt(2)->dwId;
  // With both files saved and the third profile current, a load keeps the three profiles and makes
  // the third current again.
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  ASSERT_EQ(g_ProList.WriteCurId(), 1);
  cur = LoadProfileList();
  EXPECT_EQ(g_ProList.GetCount(), 3u);
  EXPECT_EQ(cur->dwId, curId);

  // curid.dct missing, empty, cut short or naming no profile beside a good
  // pro.dct (a kill between the two files of a save, pro.dct alone from a
  // backup): the profiles of pro.dct and no fresh ones, the first current,
  // however often they load so.
  const struct {
    const char* what;
    const char* bytes;  // null: no file
    size_t size;
  } curIds[] = {
      {"missing", nullptr, 0}, {"empty", "", 0}, {"one byte", "\x00", 1}, {"naming no profile", "\xEF\xBE\xAD\xDE", 4}};
  // Each bad curid.dct is loaded three times in a row, to check that repeated loads add no fresh
  // profiles; pro.dct stays as saved above.
  for (const auto& c : curIds) {
    for (int start = 0; start < 3; ++start) {
      std::filesystem::remove(CProList::CurIdPath());
      if (c.bytes) data.write("curid.dct", std::string(c.bytes, c.size));
      cur = LoadProfileList();
      EXPECT_EQ(g_ProList.GetCount(), 3u) << c.what << ", load " << start + 1;
      ASSERT_NE(cur, nullptr);
      EXPECT_EQ(cur->dwId, firstId) << c.what;
    }
  }

  // Fresh profiles take the program's sound when it has one, and never pass twelve.
  std::filesystem::remove(CProList::ProDctPath());
  // Without pro.dct, ProfileNum 20 yields MAX_PROFILES profiles, and the last one, index 11, takes
  // the program's sound path.
  prog.write("DrvSound.wav", "RIFF");
  gVar.Opt.ProfileNum = 20;
  LoadProfileList();
  EXPECT_EQ(g_ProList.GetCount(), MAX_PROFILES);
  EXPECT_EQ(U16Str(g_ProList.GetAt(11)->szSound), DefaultSoundPath());

  // ProfileNum 0 and no files: no profile, nothing selected.
  gVar.Opt.ProfileNum = 0;
  std::filesystem::remove(CProList::ProDctPath());
  // With ProfileNum 0 and no pro.dct, the load returns null and leaves the list empty.
  EXPECT_EQ(LoadProfileList(), nullptr);
  EXPECT_EQ(g_ProList.GetCount(), 0u);
}

}  // namespace

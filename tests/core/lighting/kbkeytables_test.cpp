// The key tables of the keyboard effects against the key names of the
// tables they come from: every row, column, group, path and frame in order.
#include "core/lighting/kbkeytables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The effect tables written out as key names, one string per column or row.
const char* const kColumns[] = {
    "Esc Grave Tab Caps LShift LCtrl LWin Oem102",
    "1 Q A Z LAlt",
    "F1 2 W S X",
    "F2 3 E D C",
    "F3 4 R F V Space",
    "F4 5 T G B",
    "6 Y H N",
    "F5 7 U J M",
    "F6 8 I K Comma",
    "F7 9 O L Period RAlt",
    "F8 0 P Semicolon Slash Fn",
    "F9 F10 Equal Minus LBracket RBracket Quote Abnt1",
    "F11 F12 Bksp Backslash Enter RShift Apps RCtrl",
    "PrtSc Ins Del Left",
    "ScrLk Home End Up Down",
    "Pause PgUp PgDn Right",
    "NumLk Num7 Num4 Num1 Num0",
    "NumDiv Num8 Num5 Num2",
    "NumMul Num9 Num6 Num3 NumDot",
    "NumSub NumAdd NumEnter Abnt2",
};
// The six rows, compared with KbKeyRow; their 104 keys fix the entry order of the reactive rows
// record and the ripple's row blocks.
const char* const kRows[] = {
    "Esc F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 PrtSc ScrLk Pause",
    "Grave 1 2 3 4 5 6 7 8 9 0 Minus Equal Bksp Ins Home PgUp NumLk NumDiv NumMul NumSub",
    "Tab Q W E R T Y U I O P LBracket RBracket Backslash Del End PgDn Num7 Num8 Num9 NumAdd",
    "Caps A S D F G H J K L Semicolon Quote Enter Num4 Num5 Num6",
    "LShift Z X C V B N M Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter",
    "LCtrl LWin LAlt Space RAlt Apps Fn RCtrl Left Down Right Num0 NumDot",
};
// The 22 run groups, compared with KbRunGroup. They differ from the columns: Space is in group 5,
// F11 stands alone in group 13, and Oem102, Abnt1 and Abnt2 are in no group.
const char* const kRunGroups[] = {
    "Esc Grave Tab Caps LShift LCtrl",
    "1 Q A Z LAlt",
    "F1 2 W S X",
    "F2 3 E D C",
    "F3 4 R F V",
    "F4 5 T G B Space",
    "6 Y H N",
    "F5 7 U J M",
    "F6 8 I K Comma RAlt",
    "F7 9 O L Period Fn",
    "F8 0 P Semicolon Slash Apps",
    "F9 Minus LBracket Quote",
    "F10 Equal RBracket",
    "F11",
    "F12 Bksp Backslash Enter RShift RCtrl",
    "PrtSc Ins Del Left",
    "ScrLk Home End Up Down",
    "Pause PgUp PgDn Right",
    "NumLk Num7 Num4 Num1 Num0",
    "NumDiv Num8 Num5 Num2",
    "NumMul Num9 Num6 Num3 NumDot",
    "NumSub NumAdd NumEnter",
};
// The 18 cycle groups for layouts 0 and 1, compared with KbCycleGroup.
const char* const kCycleGroups[] = {
    "Up Down Left Right",
    "RCtrl RShift Fn Apps Abnt1 Enter",
    "Semicolon Quote Period Slash RAlt",
    "L Comma K M",
    "J N H B Space",
    "F G V",
    "S D X C LAlt",
    "A LShift Z LCtrl LWin Caps Oem102",
    "Tab Grave Esc 1",
    "F1 F2 2 3 Q W",
    "F3 F4 4 5 E R",
    "F5 F6 6 7 T Y U",
    "F7 F8 8 9 0 I O P",
    "F9 F10 Equal Minus LBracket",
    "F11 F12 Bksp RBracket Backslash",
    "PrtSc ScrLk Pause Ins Home PgUp Del End PgDn",
    "Num7 Num8 Num9 NumAdd NumSub NumMul NumDiv NumLk",
    "Num0 Num1 Num2 Num3 Num4 Num5 Num6 NumEnter NumDot Abnt2",
};
// The cycle groups for layouts 2 and 3: Y takes Z's place in group 7, Z takes Y's place in group
// 11, and Backslash and Enter change places between groups 1 and 14.
const char* const kCycleGroupsZY[] = {
    "Up Down Left Right",
    "RCtrl RShift Fn Apps Abnt1 Backslash",
    "Semicolon Quote Period Slash RAlt",
    "L Comma K M",
    "J N H B Space",
    "F G V",
    "S D X C LAlt",
    "A LShift Y LCtrl LWin Caps Oem102",
    "Tab Grave Esc 1",
    "F1 F2 2 3 Q W",
    "F3 F4 4 5 E R",
    "F5 F6 6 7 T Z U",
    "F7 F8 8 9 0 I O P",
    "F9 F10 Equal Minus LBracket",
    "F11 F12 Bksp RBracket Enter",
    "PrtSc ScrLk Pause Ins Home PgUp Del End PgDn",
    "Num7 Num8 Num9 NumAdd NumSub NumMul NumDiv NumLk",
    "Num0 Num1 Num2 Num3 Num4 Num5 Num6 NumEnter NumDot Abnt2",
};
// The 26 key frames, compared with KbKeyFrame; a key may appear in several frames, and the last
// holds 17 keys.
const char* const kFrames[] = {
    "Space",
    "B",
    "G V N",
    "LAlt C F T H M RAlt",
    "LAlt X D R 5 Y J Comma RAlt",
    "LCtrl Z S E 4 F4 6 U K Period Apps",
    "LShift A W 3 F3 F4 7 I L Slash Apps",
    "Caps Q 2 F2 F3 F5 8 O Semicolon RCtrl U",
    "Tab 1 F1 F7 9 P Quote LBracket RShift F6 6 J I Y 8 Left",
    "Esc Grave F8 F9 0 O K M H Y T 4 RBracket Equal Enter Down",
    "M N Comma G R 3 F1 F2 F9 F10 L P Minus Backslash Up Right",
    "2 E F B RAlt Period Semicolon LBracket F11 Bksp Num0 Del Equal N",
    "1 W D V Space Fn Slash Quote RBracket F12 Ins End Num1 B N",
    "PrtSc Grave Q S C RAlt Home PgDn Num2 Num4 NumDot Enter Backslash V B N",
    "Esc Tab A X Enter Backslash PgUp Num5 Num3 Num7 NumEnter Del RShift Apps ScrLk G",
    "Caps LAlt Z C G T F H M RAlt Fn Pause End Left RCtrl",
    "LShift LWin NumLk Num6 Num8 PgDn Up Down 5 R Y D J X Z LAlt M Comma RAlt",
    "NumDiv NumAdd Num9 Num7 Right F4 4 6 E U S K Z LCtrl Period Fn",
    "F3 F4 F5 3 W A LShift 7 I L Slash Apps NumMul Num8 Num4 Num1",
    "F2 F3 F5 F6 2 Q Caps 8 9 O Semicolon RCtrl NumSub Num9 Num5 Num1",
    "F1 1 Tab F5 F7 7 8 U 0 P Quote RShift Left Num6 Num2 Num0 NumAdd",
    "Grave F1 F4 6 Y J I 9 F8 Minus LBracket Enter Down Num3",
    "Esc F3 5 T H M K O 0 F9 Equal RBracket Enter Down NumDot NumEnter",
    "F2 4 R G N M Comma L P Minus F10 Bksp Backslash Up Right",
    "F1 3 E F B RAlt Period Semicolon LBracket Equal F11 Del Up Right",
    "2 W D V B N Space Fn Slash Quote RBracket Bksp F12 Ins End Num1 Num0",
};
// The 105-name path KbPaomaPath returns for the first argument 1 under any layout; it starts at
// Esc and ends at Grave.
const char* const kRingPath =
    "Esc F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 PrtSc ScrLk Pause NumDot Num0 Right Down Left RCtrl Apps Fn RAlt "
    "Space LAlt LWin LCtrl LShift Oem102 Z X C V B N M Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter Num6 "
    "Num5 Num4 Enter Quote Semicolon L K J H G F D S A Caps Tab Q W E R T Y U I O P LBracket RBracket Backslash "
    "Del End PgDn Num7 Num8 Num9 NumAdd NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp Equal Minus 0 9 8 7 6 5 4 3 "
    "2 1 Grave";
// The default 181-name path: it passes LShift and Oem102 once on the way down and once on the way
// back, and so does each layout's path.
const char* const kSnake0Path =
    "Esc F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 PrtSc ScrLk Pause NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp "
    "Equal Minus 0 9 8 7 6 5 4 3 2 1 Grave Tab Q W E R T Y U I O P LBracket RBracket Backslash Del End PgDn Num7 "
    "Num8 Num9 NumAdd Num6 Num5 Num4 Enter Quote Semicolon L K J H G F D S A Caps LShift Oem102 Z X C V B N M "
    "Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter NumDot Num0 Right Down Left RCtrl Apps Fn RAlt Space "
    "LAlt LWin LCtrl LShift Z Oem102 X C V B N M Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter Num6 Num5 "
    "Num4 Enter Quote Semicolon L K J H G F D S A Caps Tab Q W E R T Y U I O P LBracket RBracket Backslash Del "
    "End PgDn Num7 Num8 Num9 NumAdd NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp Equal Minus 0 9 8 7 6 5 4 3 2 1 "
    "Grave";
// Layout 1 puts Enter where the default path has Backslash and the reverse. On the way back it
// goes LShift Oem102 Z Oem102, which makes 182 names and three Oem102.
const char* const kSnake1Path =
    "Esc F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 PrtSc ScrLk Pause NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp "
    "Equal Minus 0 9 8 7 6 5 4 3 2 1 Grave Tab Q W E R T Y U I O P LBracket RBracket Enter Del End PgDn Num7 Num8 "
    "Num9 NumAdd Num6 Num5 Num4 Backslash Quote Semicolon L K J H G F D S A Caps LShift Oem102 Z X C V B N M "
    "Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter NumDot Num0 Right Down Left RCtrl Apps Fn RAlt Space "
    "LAlt LWin LCtrl LShift Oem102 Z Oem102 X C V B N M Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter Num6 "
    "Num5 Num4 Backslash Quote Semicolon L K J H G F D S A Caps Tab Q W E R T Y U I O P LBracket RBracket Enter "
    "Del End PgDn Num7 Num8 Num9 NumAdd NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp Equal Minus 0 9 8 7 6 5 4 3 "
    "2 1 Grave";
// Layout 2 is the default path with Z and Y exchanged everywhere.
const char* const kSnake2Path =
    "Esc F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 PrtSc ScrLk Pause NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp "
    "Equal Minus 0 9 8 7 6 5 4 3 2 1 Grave Tab Q W E R T Z U I O P LBracket RBracket Backslash Del End PgDn Num7 "
    "Num8 Num9 NumAdd Num6 Num5 Num4 Enter Quote Semicolon L K J H G F D S A Caps LShift Oem102 Y X C V B N M "
    "Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter NumDot Num0 Right Down Left RCtrl Apps Fn RAlt Space "
    "LAlt LWin LCtrl LShift Y Oem102 X C V B N M Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter Num6 Num5 "
    "Num4 Enter Quote Semicolon L K J H G F D S A Caps Tab Q W E R T Z U I O P LBracket RBracket Backslash Del "
    "End PgDn Num7 Num8 Num9 NumAdd NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp Equal Minus 0 9 8 7 6 5 4 3 2 1 "
    "Grave";
// Layout 3 exchanges Z and Y and also reorders Enter and Backslash: Backslash moves from after
// RBracket to next to Enter on both passes, keeping 181 names.
const char* const kSnake3Path =
    "Esc F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 PrtSc ScrLk Pause NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp "
    "Equal Minus 0 9 8 7 6 5 4 3 2 1 Grave Tab Q W E R T Z U I O P LBracket RBracket Del End PgDn Num7 Num8 Num9 "
    "NumAdd Num6 Num5 Num4 Enter Backslash Quote Semicolon L K J H G F D S A Caps LShift Oem102 Y X C V B N M "
    "Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter NumDot Num0 Right Down Left RCtrl Apps Fn RAlt Space "
    "LAlt LWin LCtrl LShift Y Oem102 X C V B N M Comma Period Slash RShift Up Num1 Num2 Num3 NumEnter Num6 Num5 "
    "Num4 Backslash Enter Quote Semicolon L K J H G F D S A Caps Tab Q W E R T Z U I O P LBracket RBracket Del "
    "End PgDn Num7 Num8 Num9 NumAdd NumSub NumMul NumDiv NumLk PgUp Home Ins Bksp Equal Minus 0 9 8 7 6 5 4 3 2 1 "
    "Grave";
// The key code each name in the tables above stands for; Codes resolves names through this table.
const std::pair<const char*, BYTE> kNames[] = {
    {"Bksp", 0x08}, {"Tab", 0x09}, {"Enter", 0x0D}, {"Pause", 0x13}, {"Caps", 0x14}, {"Esc", 0x1B},
    {"Space", 0x20}, {"PgUp", 0x21}, {"PgDn", 0x22}, {"End", 0x23}, {"Home", 0x24}, {"Left", 0x25}, {"Up", 0x26},
    {"Right", 0x27}, {"Down", 0x28}, {"PrtSc", 0x2C}, {"Ins", 0x2D}, {"Del", 0x2E}, {"0", 0x30}, {"1", 0x31},
    {"2", 0x32}, {"3", 0x33}, {"4", 0x34}, {"5", 0x35}, {"6", 0x36}, {"7", 0x37}, {"8", 0x38}, {"9", 0x39},
    {"A", 0x41}, {"B", 0x42}, {"C", 0x43}, {"D", 0x44}, {"E", 0x45}, {"F", 0x46}, {"G", 0x47}, {"H", 0x48},
    {"I", 0x49}, {"J", 0x4A}, {"K", 0x4B}, {"L", 0x4C}, {"M", 0x4D}, {"N", 0x4E}, {"O", 0x4F}, {"P", 0x50},
    {"Q", 0x51}, {"R", 0x52}, {"S", 0x53}, {"T", 0x54}, {"U", 0x55}, {"V", 0x56}, {"W", 0x57}, {"X", 0x58},
    {"Y", 0x59}, {"Z", 0x5A}, {"LWin", 0x5B}, {"Apps", 0x5D}, {"Num0", 0x60}, {"Num1", 0x61}, {"Num2", 0x62},
    {"Num3", 0x63}, {"Num4", 0x64}, {"Num5", 0x65}, {"Num6", 0x66}, {"Num7", 0x67}, {"Num8", 0x68}, {"Num9", 0x69},
    {"NumMul", 0x6A}, {"NumAdd", 0x6B}, {"NumSub", 0x6D}, {"NumDot", 0x6E}, {"NumDiv", 0x6F}, {"F1", 0x70},
    {"F2", 0x71}, {"F3", 0x72}, {"F4", 0x73}, {"F5", 0x74}, {"F6", 0x75}, {"F7", 0x76}, {"F8", 0x77}, {"F9", 0x78},
    {"F10", 0x79}, {"F11", 0x7A}, {"F12", 0x7B}, {"NumLk", 0x90}, {"ScrLk", 0x91}, {"LShift", 0xA0},
    {"RShift", 0xA1}, {"LCtrl", 0xA2}, {"RCtrl", 0xA3}, {"LAlt", 0xA4}, {"RAlt", 0xA5}, {"Semicolon", 0xBA},
    {"Equal", 0xBB}, {"Comma", 0xBC}, {"Minus", 0xBD}, {"Period", 0xBE}, {"Slash", 0xBF}, {"Grave", 0xC0},
    {"Abnt1", 0xC1}, {"Abnt2", 0xC2}, {"LBracket", 0xDB}, {"Backslash", 0xDC}, {"RBracket", 0xDD}, {"Quote", 0xDE},
    {"Oem102", 0xE2}, {"Fn", 0xFA}, {"NumEnter", 0xFD},
};

// Splits a name string on whitespace and maps each name to its code. An unknown name fails an
// expectation and adds 0, so the following names keep their positions.
std::vector<BYTE> Codes(const char* names) {
  // Built once, on the first call, as a function-local static.
  static const std::map<std::string, BYTE> byName = [] {
    std::map<std::string, BYTE> m(std::begin(kNames), std::end(kNames));
    // These loops reassign digits, letters, numpad digits and F keys by arithmetic with the same
    // codes kNames gives them, for example F12 -> 0x6F + 12 = 0x7B.
    for (int i = 0; i < 10; ++i) m[std::to_string(i)] = static_cast<BYTE>(0x30 + i);
    for (int i = 0; i < 26; ++i) m[std::string(1, static_cast<char>('A' + i))] = static_cast<BYTE>(0x41 + i);
    for (int i = 0; i < 10; ++i) m["Num" + std::to_string(i)] = static_cast<BYTE>(0x60 + i);
    for (int i = 1; i <= 12; ++i) m["F" + std::to_string(i)] = static_cast<BYTE>(0x6F + i);
    return m;
  }();
  std::vector<BYTE> out;
  std::istringstream in(names);
  for (std::string w; in >> w;) {
    auto it = byName.find(w);
    EXPECT_NE(it, byName.end()) << w;
    out.push_back(it == byName.end() ? 0 : it->second);
  }
  return out;
}

// Copying the span into a vector lets EXPECT_EQ compare whole sequences and print both on a
// mismatch.
std::vector<BYTE> Vec(std::span<const BYTE> s) { return {s.begin(), s.end()}; }

TEST(KbKeyTables, RowsColumnsAndGroupsHoldTheirKeysInOrder) {
  for (int r = 0; r < KB_FX_ROWS; ++r) EXPECT_EQ(Codes(kRows[r]), Vec(KbKeyRow(r))) << "row " << r;
  for (int c = 0; c < KB_FX_COLUMNS; ++c) {
    // Rainbow columns take no layout, and wave columns at layout 0 must equal the same table.
    EXPECT_EQ(Codes(kColumns[c]), Vec(KbRainbowColumn(c))) << "column " << c;
    EXPECT_EQ(Codes(kColumns[c]), Vec(KbWaveColumn(c, 0))) << "column " << c;
  }
  for (int g = 0; g < KB_FX_RUN_GROUPS; ++g) EXPECT_EQ(Codes(kRunGroups[g]), Vec(KbRunGroup(g))) << "group " << g;
  for (int g = 0; g < KB_FX_CYCLE_GROUPS; ++g) {
    // Layouts 0 and 1 share the plain groups, and layouts 2 and 3 share the ZY groups.
    EXPECT_EQ(Codes(kCycleGroups[g]), Vec(KbCycleGroup(g, 0))) << "group " << g;
    EXPECT_EQ(Codes(kCycleGroupsZY[g]), Vec(KbCycleGroup(g, 2))) << "group " << g;
    EXPECT_EQ(Codes(kCycleGroupsZY[g]), Vec(KbCycleGroup(g, 3))) << "group " << g;
    EXPECT_EQ(Codes(kCycleGroups[g]), Vec(KbCycleGroup(g, 1))) << "group " << g;
  }
  for (int f = 0; f < KB_FX_KEY_FRAMES; ++f) EXPECT_EQ(Codes(kFrames[f]), Vec(KbKeyFrame(f))) << "frame " << f;
  // These counts add up to the 104 row keys the reactive rows and ring group tests rely on.
  const std::vector<size_t> rowCounts = {16, 21, 21, 16, 17, 13};
  for (int r = 0; r < KB_FX_ROWS; ++r) EXPECT_EQ(rowCounts[r], KbKeyRow(r).size());
}

TEST(KbKeyTables, PathsFollowPaomaTypeAndTheLayout) {
  // The first argument 1 selects the ring even under layout 2; other first arguments, 0 and 2
  // alike, take the layout's snake.
  EXPECT_EQ(Codes(kRingPath), Vec(KbPaomaPath(1, 0)));
  EXPECT_EQ(Codes(kRingPath), Vec(KbPaomaPath(1, 2)));  // the ring whatever the layout
  EXPECT_EQ(Codes(kSnake0Path), Vec(KbPaomaPath(0, 0)));
  EXPECT_EQ(Codes(kSnake1Path), Vec(KbPaomaPath(0, 1)));
  EXPECT_EQ(Codes(kSnake2Path), Vec(KbPaomaPath(2, 2)));
  EXPECT_EQ(Codes(kSnake3Path), Vec(KbPaomaPath(0, 3)));
  // A layout outside 0 to 3 falls back to the default snake.
  EXPECT_EQ(Codes(kSnake0Path), Vec(KbPaomaPath(0, 7)));  // any other layout: the default
  EXPECT_EQ(105u, KbPaomaPath(1, 0).size());
  EXPECT_EQ(181u, KbPaomaPath(0, 0).size());
  EXPECT_EQ(182u, KbPaomaPath(0, 1).size());
  EXPECT_EQ(181u, KbPaomaPath(0, 2).size());
  EXPECT_EQ(181u, KbPaomaPath(0, 3).size());
  // Layout 1 passes Oem102 twice on the way back up, the default path once.
  const std::vector<BYTE> p0 = Vec(KbPaomaPath(0, 0)), p1 = Vec(KbPaomaPath(0, 1));
  // Over the whole default path Oem102 appears twice, once each way; layout 1 adds a third on the
  // way back.
  EXPECT_EQ(2, std::count(p0.begin(), p0.end(), 0xE2));
  EXPECT_EQ(3, std::count(p1.begin(), p1.end(), 0xE2));
}

TEST(KbKeyTables, LayoutsTwoAndThreeExchangeZAndYInTheWaveOnly) {
  // Layouts 2 and 3 exchange Z and Y in the wave columns only; the rainbow columns stay as in the
  // table.
  for (int layout : {2, 3}) {
    EXPECT_EQ(Codes("1 Q A Y LAlt"), Vec(KbWaveColumn(1, layout)));
    EXPECT_EQ(Codes("6 Z H N"), Vec(KbWaveColumn(6, layout)));
    EXPECT_EQ(Codes(kColumns[1]), Vec(KbRainbowColumn(1)));
    EXPECT_EQ(Codes(kColumns[6]), Vec(KbRainbowColumn(6)));
  }
  // Layout 1 keeps the plain wave column.
  EXPECT_EQ(Codes(kColumns[1]), Vec(KbWaveColumn(1, 1)));
  // Enter and Backslash change places between cycle groups 1 and 14.
  EXPECT_EQ(Codes("RCtrl RShift Fn Apps Abnt1 Backslash"), Vec(KbCycleGroup(1, 2)));
  EXPECT_EQ(Codes("F11 F12 Bksp RBracket Enter"), Vec(KbCycleGroup(14, 3)));
}

TEST(KbKeyTables, RingGroupsSpreadFromTheOKeyOverEveryRowKeyOnce) {
  // Group 0 is the O key alone; group 10, the last, holds three numpad keys.
  EXPECT_EQ(Codes("O"), Vec(KbRingGroup(0)));
  EXPECT_EQ(Codes("NumSub NumAdd NumEnter"), Vec(KbRingGroup(10)));
  // Multisets fail on a duplicated key as well as a missing one, so each row key must appear in
  // exactly one ring group and no other key may appear.
  std::multiset<BYTE> ring, rows;
  for (int g = 0; g < KB_FX_RING_GROUPS; ++g)
    for (BYTE vk : KbRingGroup(g)) ring.insert(vk);
  for (int r = 0; r < KB_FX_ROWS; ++r)
    for (BYTE vk : KbKeyRow(r)) rows.insert(vk);
  EXPECT_EQ(rows, ring);
}

// Any index outside a table, including a negative one, gives an empty span rather than reading
// past it.
TEST(KbKeyTables, IndexesOutsideATableGiveNothing) {
  EXPECT_TRUE(KbKeyRow(-1).empty());
  EXPECT_TRUE(KbKeyRow(6).empty());
  EXPECT_TRUE(KbWaveColumn(20, 2).empty());
  EXPECT_TRUE(KbRunGroup(22).empty());
  EXPECT_TRUE(KbCycleGroup(18, 0).empty());
  EXPECT_TRUE(KbRingGroup(11).empty());
  EXPECT_TRUE(KbKeyFrame(26).empty());
}

}  // namespace

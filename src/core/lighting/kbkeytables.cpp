/*
 * Holds the key tables of the keyboard effects and hands them out as spans of one-byte key codes:
 * the columns, the six rows, the run, cycle and ring groups, the snake and ring paths of the Paoma
 * effect, and the frames of the frame animation. Every table except the ring groups is a
 * compile-time array, so a span stays valid for the whole run of the program. Each accessor
 * returns an empty span for an index out of range, except KbPaomaPath, which always returns a
 * path. KbLayout 2 and 3 exchange Z and Y in the Wave columns and the cycle groups, and the snake
 * path follows the layout. The ring groups are built once, on first use, from the default columns
 * and the rows.
 */
#include "core/lighting/kbkeytables.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

// Key names of the tables and their key codes.
constexpr BYTE kBksp = 0x08;
constexpr BYTE kTab = 0x09;
constexpr BYTE kEnter = 0x0D;
constexpr BYTE kPause = 0x13;
constexpr BYTE kCaps = 0x14;
constexpr BYTE kEsc = 0x1B;
constexpr BYTE kSpace = 0x20;
constexpr BYTE kPgUp = 0x21;
constexpr BYTE kPgDn = 0x22;
constexpr BYTE kEnd = 0x23;
constexpr BYTE kHome = 0x24;
constexpr BYTE kLeft = 0x25;
constexpr BYTE kUp = 0x26;
constexpr BYTE kRight = 0x27;
constexpr BYTE kDown = 0x28;
constexpr BYTE kPrtSc = 0x2C;
constexpr BYTE kIns = 0x2D;
constexpr BYTE kDel = 0x2E;
constexpr BYTE k0 = 0x30;
constexpr BYTE k1 = 0x31;
constexpr BYTE k2 = 0x32;
constexpr BYTE k3 = 0x33;
constexpr BYTE k4 = 0x34;
constexpr BYTE k5 = 0x35;
constexpr BYTE k6 = 0x36;
constexpr BYTE k7 = 0x37;
constexpr BYTE k8 = 0x38;
constexpr BYTE k9 = 0x39;
constexpr BYTE kA = 0x41;
constexpr BYTE kB = 0x42;
constexpr BYTE kC = 0x43;
constexpr BYTE kD = 0x44;
constexpr BYTE kE = 0x45;
constexpr BYTE kF = 0x46;
constexpr BYTE kG = 0x47;
constexpr BYTE kH = 0x48;
constexpr BYTE kI = 0x49;
constexpr BYTE kJ = 0x4A;
constexpr BYTE kK = 0x4B;
constexpr BYTE kL = 0x4C;
constexpr BYTE kM = 0x4D;
constexpr BYTE kN = 0x4E;
constexpr BYTE kO = 0x4F;
constexpr BYTE kP = 0x50;
constexpr BYTE kQ = 0x51;
constexpr BYTE kR = 0x52;
constexpr BYTE kS = 0x53;
constexpr BYTE kT = 0x54;
constexpr BYTE kU = 0x55;
constexpr BYTE kV = 0x56;
constexpr BYTE kW = 0x57;
constexpr BYTE kX = 0x58;
constexpr BYTE kY = 0x59;
constexpr BYTE kZ = 0x5A;
constexpr BYTE kLWin = 0x5B;
constexpr BYTE kApps = 0x5D;
constexpr BYTE kNum0 = 0x60;
constexpr BYTE kNum1 = 0x61;
constexpr BYTE kNum2 = 0x62;
constexpr BYTE kNum3 = 0x63;
constexpr BYTE kNum4 = 0x64;
constexpr BYTE kNum5 = 0x65;
constexpr BYTE kNum6 = 0x66;
constexpr BYTE kNum7 = 0x67;
constexpr BYTE kNum8 = 0x68;
constexpr BYTE kNum9 = 0x69;
constexpr BYTE kNumMul = 0x6A;
constexpr BYTE kNumAdd = 0x6B;
constexpr BYTE kNumSub = 0x6D;
constexpr BYTE kNumDot = 0x6E;
constexpr BYTE kNumDiv = 0x6F;
constexpr BYTE kF1 = 0x70;
constexpr BYTE kF2 = 0x71;
constexpr BYTE kF3 = 0x72;
constexpr BYTE kF4 = 0x73;
constexpr BYTE kF5 = 0x74;
constexpr BYTE kF6 = 0x75;
constexpr BYTE kF7 = 0x76;
constexpr BYTE kF8 = 0x77;
constexpr BYTE kF9 = 0x78;
constexpr BYTE kF10 = 0x79;
constexpr BYTE kF11 = 0x7A;
constexpr BYTE kF12 = 0x7B;
constexpr BYTE kNumLk = 0x90;
constexpr BYTE kScrLk = 0x91;
// The left and right modifiers have codes of their own, so a table can light one side without the
// other.
constexpr BYTE kLShift = 0xA0;
constexpr BYTE kRShift = 0xA1;
constexpr BYTE kLCtrl = 0xA2;
constexpr BYTE kRCtrl = 0xA3;
constexpr BYTE kLAlt = 0xA4;
constexpr BYTE kRAlt = 0xA5;
constexpr BYTE kSemicolon = 0xBA;
constexpr BYTE kEqual = 0xBB;
constexpr BYTE kComma = 0xBC;
constexpr BYTE kMinus = 0xBD;
constexpr BYTE kPeriod = 0xBE;
constexpr BYTE kSlash = 0xBF;
constexpr BYTE kGrave = 0xC0;
constexpr BYTE kAbnt1 = 0xC1;
constexpr BYTE kAbnt2 = 0xC2;
constexpr BYTE kLBracket = 0xDB;
constexpr BYTE kBackslash = 0xDC;
constexpr BYTE kRBracket = 0xDD;
constexpr BYTE kQuote = 0xDE;
constexpr BYTE kOem102 = 0xE2;
// Fn and numpad Enter have codes distinct from the main Enter (0x0D), so the tables can place
// numpad Enter apart from the main Enter.
constexpr BYTE kFn = 0xFA;
constexpr BYTE kNumEnter = 0xFD;

// Key columns, left to right (the default layout).
constexpr BYTE kColumn0[] = {kEsc, kGrave, kTab, kCaps, kLShift, kLCtrl, kLWin, kOem102};
// Each column lists its keys from the top row down, with keys that sit in no row (Oem102, Abnt1,
// Abnt2) at the end of their column.
constexpr BYTE kColumn1[] = {k1, kQ, kA, kZ, kLAlt};
constexpr BYTE kColumn2[] = {kF1, k2, kW, kS, kX};
constexpr BYTE kColumn3[] = {kF2, k3, kE, kD, kC};
constexpr BYTE kColumn4[] = {kF3, k4, kR, kF, kV, kSpace};
constexpr BYTE kColumn5[] = {kF4, k5, kT, kG, kB};
constexpr BYTE kColumn6[] = {k6, kY, kH, kN};
constexpr BYTE kColumn7[] = {kF5, k7, kU, kJ, kM};
constexpr BYTE kColumn8[] = {kF6, k8, kI, kK, kComma};
constexpr BYTE kColumn9[] = {kF7, k9, kO, kL, kPeriod, kRAlt};
constexpr BYTE kColumn10[] = {kF8, k0, kP, kSemicolon, kSlash, kFn};
constexpr BYTE kColumn11[] = {kF9, kF10, kEqual, kMinus, kLBracket, kRBracket, kQuote, kAbnt1};
constexpr BYTE kColumn12[] = {kF11, kF12, kBksp, kBackslash, kEnter, kRShift, kApps, kRCtrl};
constexpr BYTE kColumn13[] = {kPrtSc, kIns, kDel, kLeft};
constexpr BYTE kColumn14[] = {kScrLk, kHome, kEnd, kUp, kDown};
constexpr BYTE kColumn15[] = {kPause, kPgUp, kPgDn, kRight};
constexpr BYTE kColumn16[] = {kNumLk, kNum7, kNum4, kNum1, kNum0};
constexpr BYTE kColumn17[] = {kNumDiv, kNum8, kNum5, kNum2};
constexpr BYTE kColumn18[] = {kNumMul, kNum9, kNum6, kNum3, kNumDot};
constexpr BYTE kColumn19[] = {kNumSub, kNumAdd, kNumEnter, kAbnt2};
// Twenty columns, indexed 0 to 19. Wave and RainbowColumns read them by index, and RingGroups
// takes a key's index here as its column, so moving a key to another column also changes its ring
// group.
constexpr std::span<const BYTE> kColumns[] = {kColumn0, kColumn1, kColumn2, kColumn3, kColumn4, kColumn5, kColumn6,
    kColumn7, kColumn8, kColumn9, kColumn10, kColumn11, kColumn12, kColumn13, kColumn14, kColumn15, kColumn16,
    kColumn17, kColumn18, kColumn19};

// Key rows, each left to right.
constexpr BYTE kRow0[] = {kEsc, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kPrtSc, kScrLk,
    kPause};
constexpr BYTE kRow1[] = {kGrave, k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEqual, kBksp, kIns, kHome, kPgUp,
    kNumLk, kNumDiv, kNumMul, kNumSub};
constexpr BYTE kRow2[] = {kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLBracket, kRBracket, kBackslash, kDel, kEnd,
    kPgDn, kNum7, kNum8, kNum9, kNumAdd};
constexpr BYTE kRow3[] = {kCaps, kA, kS, kD, kF, kG, kH, kJ, kK, kL, kSemicolon, kQuote, kEnter, kNum4, kNum5, kNum6};
constexpr BYTE kRow4[] = {kLShift, kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2,
    kNum3, kNumEnter};
constexpr BYTE kRow5[] = {kLCtrl, kLWin, kLAlt, kSpace, kRAlt, kApps, kFn, kRCtrl, kLeft, kDown, kRight, kNum0,
    kNumDot};
// Six rows, indexed 0 to 5. KbKeyRow returns them by index, and RingGroups takes a key's row from
// the first row that holds it.
constexpr std::span<const BYTE> kRows[] = {kRow0, kRow1, kRow2, kRow3, kRow4, kRow5};

// Run groups, keys in run order.
constexpr BYTE kRunGroup0[] = {kEsc, kGrave, kTab, kCaps, kLShift, kLCtrl};
constexpr BYTE kRunGroup1[] = {k1, kQ, kA, kZ, kLAlt};
constexpr BYTE kRunGroup2[] = {kF1, k2, kW, kS, kX};
constexpr BYTE kRunGroup3[] = {kF2, k3, kE, kD, kC};
constexpr BYTE kRunGroup4[] = {kF3, k4, kR, kF, kV};
// Unlike the columns, the run groups put Space in group 5, RAlt in group 8, Fn in 9 and Apps in
// 10, and they split the right-hand keys over groups 11 to 14.
constexpr BYTE kRunGroup5[] = {kF4, k5, kT, kG, kB, kSpace};
constexpr BYTE kRunGroup6[] = {k6, kY, kH, kN};
constexpr BYTE kRunGroup7[] = {kF5, k7, kU, kJ, kM};
constexpr BYTE kRunGroup8[] = {kF6, k8, kI, kK, kComma, kRAlt};
constexpr BYTE kRunGroup9[] = {kF7, k9, kO, kL, kPeriod, kFn};
constexpr BYTE kRunGroup10[] = {kF8, k0, kP, kSemicolon, kSlash, kApps};
constexpr BYTE kRunGroup11[] = {kF9, kMinus, kLBracket, kQuote};
constexpr BYTE kRunGroup12[] = {kF10, kEqual, kRBracket};
// A group of one key is allowed; this one holds only F11.
constexpr BYTE kRunGroup13[] = {kF11};
constexpr BYTE kRunGroup14[] = {kF12, kBksp, kBackslash, kEnter, kRShift, kRCtrl};
constexpr BYTE kRunGroup15[] = {kPrtSc, kIns, kDel, kLeft};
constexpr BYTE kRunGroup16[] = {kScrLk, kHome, kEnd, kUp, kDown};
constexpr BYTE kRunGroup17[] = {kPause, kPgUp, kPgDn, kRight};
constexpr BYTE kRunGroup18[] = {kNumLk, kNum7, kNum4, kNum1, kNum0};
constexpr BYTE kRunGroup19[] = {kNumDiv, kNum8, kNum5, kNum2};
constexpr BYTE kRunGroup20[] = {kNumMul, kNum9, kNum6, kNum3, kNumDot};
constexpr BYTE kRunGroup21[] = {kNumSub, kNumAdd, kNumEnter};
// Twenty-two groups, indexed 0 to 21, each key order being the order of the run within its group.
constexpr std::span<const BYTE> kRunGroups[] = {kRunGroup0, kRunGroup1, kRunGroup2, kRunGroup3, kRunGroup4,
    kRunGroup5, kRunGroup6, kRunGroup7, kRunGroup8, kRunGroup9, kRunGroup10, kRunGroup11, kRunGroup12, kRunGroup13,
    kRunGroup14, kRunGroup15, kRunGroup16, kRunGroup17, kRunGroup18, kRunGroup19, kRunGroup20, kRunGroup21};

// Cycle groups of the default layout.
constexpr BYTE kCycleGroup0[] = {kUp, kDown, kLeft, kRight};
// The cycle groups have no order across the board: group 0 is the arrow keys, groups 1 to 8 sweep
// from the right of the lower rows to the left, and groups 9 to 17 run along the top from left to
// right.
constexpr BYTE kCycleGroup1[] = {kRCtrl, kRShift, kFn, kApps, kAbnt1, kEnter};
constexpr BYTE kCycleGroup2[] = {kSemicolon, kQuote, kPeriod, kSlash, kRAlt};
constexpr BYTE kCycleGroup3[] = {kL, kComma, kK, kM};
constexpr BYTE kCycleGroup4[] = {kJ, kN, kH, kB, kSpace};
constexpr BYTE kCycleGroup5[] = {kF, kG, kV};
constexpr BYTE kCycleGroup6[] = {kS, kD, kX, kC, kLAlt};
constexpr BYTE kCycleGroup7[] = {kA, kLShift, kZ, kLCtrl, kLWin, kCaps, kOem102};
constexpr BYTE kCycleGroup8[] = {kTab, kGrave, kEsc, k1};
constexpr BYTE kCycleGroup9[] = {kF1, kF2, k2, k3, kQ, kW};
constexpr BYTE kCycleGroup10[] = {kF3, kF4, k4, k5, kE, kR};
constexpr BYTE kCycleGroup11[] = {kF5, kF6, k6, k7, kT, kY, kU};
constexpr BYTE kCycleGroup12[] = {kF7, kF8, k8, k9, k0, kI, kO, kP};
constexpr BYTE kCycleGroup13[] = {kF9, kF10, kEqual, kMinus, kLBracket};
constexpr BYTE kCycleGroup14[] = {kF11, kF12, kBksp, kRBracket, kBackslash};
constexpr BYTE kCycleGroup15[] = {kPrtSc, kScrLk, kPause, kIns, kHome, kPgUp, kDel, kEnd, kPgDn};
constexpr BYTE kCycleGroup16[] = {kNum7, kNum8, kNum9, kNumAdd, kNumSub, kNumMul, kNumDiv, kNumLk};
constexpr BYTE kCycleGroup17[] = {kNum0, kNum1, kNum2, kNum3, kNum4, kNum5, kNum6, kNumEnter, kNumDot, kAbnt2};
// Eighteen groups, indexed 0 to 17. For KbLayout 2 and 3, KbCycleGroup swaps four of them for the
// Z variants below.
constexpr std::span<const BYTE> kCycleGroups[] = {kCycleGroup0, kCycleGroup1, kCycleGroup2, kCycleGroup3,
    kCycleGroup4, kCycleGroup5, kCycleGroup6, kCycleGroup7, kCycleGroup8, kCycleGroup9, kCycleGroup10, kCycleGroup11,
    kCycleGroup12, kCycleGroup13, kCycleGroup14, kCycleGroup15, kCycleGroup16, kCycleGroup17};

// Cycle groups of KbLayout 2 and 3: the default groups with these changed.
constexpr BYTE kCycleGroupZ1[] = {kRCtrl, kRShift, kFn, kApps, kAbnt1, kBackslash};
// Together the four variants swap Z and Y between groups 7 and 11, and move Enter from group 1 to
// group 14 and Backslash the other way, so each key still belongs to one group only.
constexpr BYTE kCycleGroupZ7[] = {kA, kLShift, kY, kLCtrl, kLWin, kCaps, kOem102};
constexpr BYTE kCycleGroupZ11[] = {kF5, kF6, k6, k7, kT, kZ, kU};
constexpr BYTE kCycleGroupZ14[] = {kF11, kF12, kBksp, kRBracket, kEnter};

// The ring path: once around the keyboard.
constexpr BYTE kRingPath[] = {kEsc, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kPrtSc, kScrLk,
    kPause, kNumDot, kNum0, kRight, kDown, kLeft, kRCtrl, kApps, kFn, kRAlt, kSpace, kLAlt, kLWin, kLCtrl, kLShift,
    kOem102, kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2, kNum3, kNumEnter, kNum6,
    kNum5, kNum4, kEnter, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD, kS, kA, kCaps, kTab, kQ, kW, kE, kR, kT, kY,
    kU, kI, kO, kP, kLBracket, kRBracket, kBackslash, kDel, kEnd, kPgDn, kNum7, kNum8, kNum9, kNumAdd, kNumSub,
    kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4, k3, k2, k1,
    kGrave};
// The snake path of the default layout.
constexpr BYTE kSnakePath0[] = {kEsc, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kPrtSc, kScrLk,
    kPause, kNumSub, kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4,
    k3, k2, k1, kGrave, kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLBracket, kRBracket, kBackslash, kDel, kEnd,
    kPgDn, kNum7, kNum8, kNum9, kNumAdd, kNum6, kNum5, kNum4, kEnter, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD,
    kS, kA, kCaps, kLShift, kOem102, kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2,
    kNum3, kNumEnter, kNumDot, kNum0, kRight, kDown, kLeft, kRCtrl, kApps, kFn, kRAlt, kSpace, kLAlt, kLWin, kLCtrl,
    kLShift, kZ, kOem102, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2, kNum3,
    kNumEnter, kNum6, kNum5, kNum4, kEnter, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD, kS, kA, kCaps, kTab, kQ,
    kW, kE, kR, kT, kY, kU, kI, kO, kP, kLBracket, kRBracket, kBackslash, kDel, kEnd, kPgDn, kNum7, kNum8, kNum9,
    kNumAdd, kNumSub, kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4,
    k3, k2, k1, kGrave};
// The snake path of KbLayout 1 (Enter up in the Tab row, Backslash down in the Caps row).
constexpr BYTE kSnakePath1[] = {kEsc, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kPrtSc, kScrLk,
    kPause, kNumSub, kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4,
    k3, k2, k1, kGrave, kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLBracket, kRBracket, kEnter, kDel, kEnd, kPgDn,
    kNum7, kNum8, kNum9, kNumAdd, kNum6, kNum5, kNum4, kBackslash, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD, kS,
    kA, kCaps, kLShift, kOem102, kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2,
    kNum3, kNumEnter, kNumDot, kNum0, kRight, kDown, kLeft, kRCtrl, kApps, kFn, kRAlt, kSpace, kLAlt, kLWin, kLCtrl,
    kLShift, kOem102, kZ, kOem102, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2, kNum3,
    kNumEnter, kNum6, kNum5, kNum4, kBackslash, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD, kS, kA, kCaps, kTab,
    kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLBracket, kRBracket, kEnter, kDel, kEnd, kPgDn, kNum7, kNum8, kNum9,
    kNumAdd, kNumSub, kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4,
    k3, k2, k1, kGrave};
// The snake path of KbLayout 2 (Z and Y exchanged).
constexpr BYTE kSnakePath2[] = {kEsc, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kPrtSc, kScrLk,
    kPause, kNumSub, kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4,
    k3, k2, k1, kGrave, kTab, kQ, kW, kE, kR, kT, kZ, kU, kI, kO, kP, kLBracket, kRBracket, kBackslash, kDel, kEnd,
    kPgDn, kNum7, kNum8, kNum9, kNumAdd, kNum6, kNum5, kNum4, kEnter, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD,
    kS, kA, kCaps, kLShift, kOem102, kY, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2,
    kNum3, kNumEnter, kNumDot, kNum0, kRight, kDown, kLeft, kRCtrl, kApps, kFn, kRAlt, kSpace, kLAlt, kLWin, kLCtrl,
    kLShift, kY, kOem102, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2, kNum3,
    kNumEnter, kNum6, kNum5, kNum4, kEnter, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD, kS, kA, kCaps, kTab, kQ,
    kW, kE, kR, kT, kZ, kU, kI, kO, kP, kLBracket, kRBracket, kBackslash, kDel, kEnd, kPgDn, kNum7, kNum8, kNum9,
    kNumAdd, kNumSub, kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4,
    k3, k2, k1, kGrave};
// The snake path of KbLayout 3 (Z and Y exchanged, Backslash and Enter both in the Caps row).
constexpr BYTE kSnakePath3[] = {kEsc, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kPrtSc, kScrLk,
    kPause, kNumSub, kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4,
    k3, k2, k1, kGrave, kTab, kQ, kW, kE, kR, kT, kZ, kU, kI, kO, kP, kLBracket, kRBracket, kDel, kEnd, kPgDn, kNum7,
    kNum8, kNum9, kNumAdd, kNum6, kNum5, kNum4, kEnter, kBackslash, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD,
    kS, kA, kCaps, kLShift, kOem102, kY, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2,
    kNum3, kNumEnter, kNumDot, kNum0, kRight, kDown, kLeft, kRCtrl, kApps, kFn, kRAlt, kSpace, kLAlt, kLWin, kLCtrl,
    kLShift, kY, kOem102, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRShift, kUp, kNum1, kNum2, kNum3,
    kNumEnter, kNum6, kNum5, kNum4, kBackslash, kEnter, kQuote, kSemicolon, kL, kK, kJ, kH, kG, kF, kD, kS, kA, kCaps,
    kTab, kQ, kW, kE, kR, kT, kZ, kU, kI, kO, kP, kLBracket, kRBracket, kDel, kEnd, kPgDn, kNum7, kNum8, kNum9,
    kNumAdd, kNumSub, kNumMul, kNumDiv, kNumLk, kPgUp, kHome, kIns, kBksp, kEqual, kMinus, k0, k9, k8, k7, k6, k5, k4,
    k3, k2, k1, kGrave};

// Key frames of the frame animation, keys in drawing order.
constexpr BYTE kFrame0[] = {kSpace};
// The first two frames hold one key each; later frames grow to ten or more keys, and a key may
// appear again in later frames.
constexpr BYTE kFrame1[] = {kB};
constexpr BYTE kFrame2[] = {kG, kV, kN};
constexpr BYTE kFrame3[] = {kLAlt, kC, kF, kT, kH, kM, kRAlt};
constexpr BYTE kFrame4[] = {kLAlt, kX, kD, kR, k5, kY, kJ, kComma, kRAlt};
constexpr BYTE kFrame5[] = {kLCtrl, kZ, kS, kE, k4, kF4, k6, kU, kK, kPeriod, kApps};
constexpr BYTE kFrame6[] = {kLShift, kA, kW, k3, kF3, kF4, k7, kI, kL, kSlash, kApps};
constexpr BYTE kFrame7[] = {kCaps, kQ, k2, kF2, kF3, kF5, k8, kO, kSemicolon, kRCtrl, kU};
constexpr BYTE kFrame8[] = {kTab, k1, kF1, kF7, k9, kP, kQuote, kLBracket, kRShift, kF6, k6, kJ, kI, kY, k8, kLeft};
constexpr BYTE kFrame9[] = {kEsc, kGrave, kF8, kF9, k0, kO, kK, kM, kH, kY, kT, k4, kRBracket, kEqual, kEnter, kDown};
constexpr BYTE kFrame10[] = {kM, kN, kComma, kG, kR, k3, kF1, kF2, kF9, kF10, kL, kP, kMinus, kBackslash, kUp,
    kRight};
constexpr BYTE kFrame11[] = {k2, kE, kF, kB, kRAlt, kPeriod, kSemicolon, kLBracket, kF11, kBksp, kNum0, kDel, kEqual,
    kN};
constexpr BYTE kFrame12[] = {k1, kW, kD, kV, kSpace, kFn, kSlash, kQuote, kRBracket, kF12, kIns, kEnd, kNum1, kB, kN};
constexpr BYTE kFrame13[] = {kPrtSc, kGrave, kQ, kS, kC, kRAlt, kHome, kPgDn, kNum2, kNum4, kNumDot, kEnter,
    kBackslash, kV, kB, kN};
constexpr BYTE kFrame14[] = {kEsc, kTab, kA, kX, kEnter, kBackslash, kPgUp, kNum5, kNum3, kNum7, kNumEnter, kDel,
    kRShift, kApps, kScrLk, kG};
constexpr BYTE kFrame15[] = {kCaps, kLAlt, kZ, kC, kG, kT, kF, kH, kM, kRAlt, kFn, kPause, kEnd, kLeft, kRCtrl};
constexpr BYTE kFrame16[] = {kLShift, kLWin, kNumLk, kNum6, kNum8, kPgDn, kUp, kDown, k5, kR, kY, kD, kJ, kX, kZ,
    kLAlt, kM, kComma, kRAlt};
constexpr BYTE kFrame17[] = {kNumDiv, kNumAdd, kNum9, kNum7, kRight, kF4, k4, k6, kE, kU, kS, kK, kZ, kLCtrl, kPeriod,
    kFn};
constexpr BYTE kFrame18[] = {kF3, kF4, kF5, k3, kW, kA, kLShift, k7, kI, kL, kSlash, kApps, kNumMul, kNum8, kNum4,
    kNum1};
constexpr BYTE kFrame19[] = {kF2, kF3, kF5, kF6, k2, kQ, kCaps, k8, k9, kO, kSemicolon, kRCtrl, kNumSub, kNum9, kNum5,
    kNum1};
constexpr BYTE kFrame20[] = {kF1, k1, kTab, kF5, kF7, k7, k8, kU, k0, kP, kQuote, kRShift, kLeft, kNum6, kNum2, kNum0,
    kNumAdd};
constexpr BYTE kFrame21[] = {kGrave, kF1, kF4, k6, kY, kJ, kI, k9, kF8, kMinus, kLBracket, kEnter, kDown, kNum3};
constexpr BYTE kFrame22[] = {kEsc, kF3, k5, kT, kH, kM, kK, kO, k0, kF9, kEqual, kRBracket, kEnter, kDown, kNumDot,
    kNumEnter};
constexpr BYTE kFrame23[] = {kF2, k4, kR, kG, kN, kM, kComma, kL, kP, kMinus, kF10, kBksp, kBackslash, kUp, kRight};
constexpr BYTE kFrame24[] = {kF1, k3, kE, kF, kB, kRAlt, kPeriod, kSemicolon, kLBracket, kEqual, kF11, kDel, kUp,
    kRight};
constexpr BYTE kFrame25[] = {k2, kW, kD, kV, kB, kN, kSpace, kFn, kSlash, kQuote, kRBracket, kBksp, kF12, kIns, kEnd,
    kNum1, kNum0};
// Twenty-six frames, indexed 0 to 25; KbKeyFrame returns an empty span for any other index.
constexpr std::span<const BYTE> kFrames[] = {kFrame0, kFrame1, kFrame2, kFrame3, kFrame4, kFrame5, kFrame6, kFrame7,
    kFrame8, kFrame9, kFrame10, kFrame11, kFrame12, kFrame13, kFrame14, kFrame15, kFrame16, kFrame17, kFrame18,
    kFrame19, kFrame20, kFrame21, kFrame22, kFrame23, kFrame24, kFrame25};

// True only for KbLayout 2 and 3; every other value, including 0 and negatives, keeps the default
// tables.
bool ExchangesZY(int kbLayout) { return kbLayout == 2 || kbLayout == 3; }

template <size_t N>
std::span<const BYTE> At(const std::span<const BYTE> (&tables)[N], int i) {
  // N comes from the array itself, so adding a table to an array widens the valid range with no
  // other change. For example, At(kRows, 5) gives the bottom row, while At(kRows, 6) and At(kRows,
  // -1) give an empty span.
  return i >= 0 && i < static_cast<int>(N) ? tables[i] : std::span<const BYTE>();
}

// The Wave's columns 1 and 6 with Z and Y exchanged.
constexpr BYTE kColumnZ1[] = {k1, kQ, kA, kY, kLAlt};
// Column 1 carries Y where the default has Z, and column 6 carries Z where the default has Y; the
// other keys and their order stay the same.
constexpr BYTE kColumnZ6[] = {k6, kZ, kH, kN};

// The ring groups, built once from the rows and columns: a key's place is its
// row and its column, its group the larger distance from O's place.
const std::array<std::vector<BYTE>, KB_FX_RING_GROUPS>& RingGroups() {
  // The lambda runs only on the first call, and the language makes that first initialisation
  // happen once even if two threads race to it. After that the vectors are never changed, so spans
  // into them stay valid.
  static const auto groups = [] {
    std::array<std::vector<BYTE>, KB_FX_RING_GROUPS> g;
    // A linear search of the rows; a key found in no row gives -1.
    auto rowOf = [](BYTE vk) {
      for (int r = 0; r < KB_FX_ROWS; ++r)
        for (BYTE k : kRows[r])
          if (k == vk) return r;
      return -1;
    };
    // Row 2, column 9 is where O sits in kRows and kColumns, and O is the only key there, so group
    // 0 holds O alone.
    constexpr int kRowO = 2, kColumnO = 9;
    for (int c = 0; c < KB_FX_COLUMNS; ++c) {
      for (BYTE vk : kColumns[c]) {
        const int r = rowOf(vk);
        if (r < 0) continue;  // keys outside the six rows (Oem102, Abnt1, Abnt2)
        // The distance is the larger of the row and column gaps. Q, in row 2 and column 1, gets
        // max(0, 8) = 8; Esc, in row 0 and column 0, gets max(2, 9) = 9; numpad Enter, in row 4
        // and column 19, gets max(2, 10) = 10.
        const int d = std::max(std::abs(r - kRowO), std::abs(c - kColumnO));
        // Keys at a distance of KB_FX_RING_GROUPS or more belong to no group. Within a group, keys
        // follow the column scan: left column first, then top to bottom.
        if (d < KB_FX_RING_GROUPS) g[d].push_back(vk);
      }
    }
    return g;
  }();
  return groups;
}

}  // namespace

// The same six rows for every layout, so ReactiveRows and the other row users see no Z and Y
// exchange.
std::span<const BYTE> KbKeyRow(int row) { return At(kRows, row); }

std::span<const BYTE> KbWaveColumn(int column, int kbLayout) {
  // Checked before At, so only columns 1 and 6 change with the layout. An out-of-range column
  // still goes to At and gives an empty span.
  if (ExchangesZY(kbLayout)) {
    if (column == 1) return kColumnZ1;
    if (column == 6) return kColumnZ6;
  }
  return At(kColumns, column);
}

// Always the default columns: the rainbow effect takes no layout and shows Z and Y in their
// default places.
std::span<const BYTE> KbRainbowColumn(int column) { return At(kColumns, column); }

// The run groups take no layout either, and any index outside 0 to 21 gives an empty span.
std::span<const BYTE> KbRunGroup(int group) { return At(kRunGroups, group); }

std::span<const BYTE> KbCycleGroup(int group, int kbLayout) {
  if (ExchangesZY(kbLayout)) {
    // Only groups 1, 7, 11 and 14 differ for KbLayout 2 and 3; every other index, valid or not,
    // falls through to the default table.
    switch (group) {
      case 1: return kCycleGroupZ1;
      case 7: return kCycleGroupZ7;
      case 11: return kCycleGroupZ11;
      case 14: return kCycleGroupZ14;
      default: break;
    }
  }
  return At(kCycleGroups, group);
}

std::span<const BYTE> KbRingGroup(int group) {
  // Checked here because the group vectors live in a std::array, whose operator[] does no bounds
  // check.
  if (group < 0 || group >= KB_FX_RING_GROUPS) return {};
  // The span views the vector's heap storage, which stays in place because the static table is
  // never changed after it is built.
  return RingGroups()[group];
}

std::span<const BYTE> KbPaomaPath(int paomaType, int kbLayout) {
  // Type 1 gives the one ring path whatever the layout, since the ring has no Z, Y, Enter or
  // Backslash variant.
  if (paomaType == 1) return kRingPath;
  // Any type other than 1 gives a snake path. Layouts 1 to 3 have their own; every other value,
  // including 0 and out-of-range numbers, gets the default snake, so this accessor never returns
  // an empty span.
  switch (kbLayout) {
    case 1: return kSnakePath1;
    case 2: return kSnakePath2;
    case 3: return kSnakePath3;
    default: return kSnakePath0;
  }
}

// Any index outside 0 to 25 gives an empty span, so a caller can walk the frames until it gets
// one.
std::span<const BYTE> KbKeyFrame(int frame) { return At(kFrames, frame); }

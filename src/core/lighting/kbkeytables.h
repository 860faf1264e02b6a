// The fixed key tables that the keyboard effects copy into their records:
// six key rows, twenty key columns, the run groups, the cycle groups, the
// outward ring groups, the key paths of the travelling run and the key frames
// of the frame animation. They describe a full-size keyboard with a keypad
// and an Fn key, as key codes (Windows virtual-key numbers, the program's own
// 0xFA for Fn and 0xFD for the keypad Enter); a picture without one of the
// keys simply does not draw it. Three tables follow [KB] KbLayout: the Wave
// columns (2 or 3 exchange Z and Y), the cycle groups (2 or 3 exchange Z and
// Y and move Enter and Backslash between groups 1 and 14) and the snake paths
// (one per layout 1 to 3, the default for any other value). Constant data.
#pragma once
#include <span>

#include "base/types.h"

constexpr int KB_FX_ROWS = 6;
constexpr int KB_FX_COLUMNS = 20;
constexpr int KB_FX_RUN_GROUPS = 22;
constexpr int KB_FX_CYCLE_GROUPS = 18;
constexpr int KB_FX_RING_GROUPS = 11;
constexpr int KB_FX_KEY_FRAMES = 26;
constexpr int KB_FX_LOOP_FRAME = 13;     // the frame animation goes on from here
constexpr int KB_FX_PATH_MAX = 182;      // the longest key path

// Key rows 0 to 5, each left to right (16, 21, 21, 16, 17, 13 keys).
std::span<const BYTE> KbKeyRow(int row);
// Key columns 0 to 19, left to right, each broadly from the top row down. The
// Wave exchanges Z and Y for KbLayout 2 and 3; the rainbow columns never do.
std::span<const BYTE> KbWaveColumn(int column, int kbLayout);
std::span<const BYTE> KbRainbowColumn(int column);
// Run groups 0 to 21, each in run order.
std::span<const BYTE> KbRunGroup(int group);
// Cycle groups 0 to 17 for the layout.
std::span<const BYTE> KbCycleGroup(int group, int kbLayout);
// The groups of the outward ring effect: the O key alone in group 0, then
// every key of the rows and columns above by its distance from O (the larger
// of the row and the column distance), the outermost keys in group 10.
std::span<const BYTE> KbRingGroup(int group);
// The key path of the travelling run: [KB] PaomaType 1 takes the ring path
// around the keyboard (105 keys); any other value the snake path of the
// layout (181 keys, 182 for KbLayout 1).
std::span<const BYTE> KbPaomaPath(int paomaType, int kbLayout);
// Key frames 0 to 25 of the frame animation, each in drawing order.
std::span<const BYTE> KbKeyFrame(int frame);
// Out-of-range indexes give an empty table.

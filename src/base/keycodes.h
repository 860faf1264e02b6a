// The program's own key codes beside the Windows virtual-key numbers that key
// records store: the mouse buttons, the Fn key and the keypad's Enter. The
// key translation of the platform gives them as the core stores them.
#pragma once
#include "base/types.h"

constexpr BYTE VK_MS_LEFT = 240;
constexpr BYTE VK_MS_RIGHT = 241;
constexpr BYTE VK_MS_MIDDLE = 242;
constexpr BYTE VK_MS_FORWARD = 243;
constexpr BYTE VK_MS_BACK = 244;
constexpr BYTE VK_MS_TILT1 = 245;
constexpr BYTE VK_MS_TILT2 = 246;
constexpr BYTE VK_FN = 250;
constexpr BYTE VK_NUMPAD_ENTER = 253;

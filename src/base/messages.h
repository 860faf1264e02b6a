// The program's own window message numbers, one meaning each.
#pragma once
#include "base/types.h"

constexpr UINT WM_USER_BASE = 0x400;

// System messages the program handles by number.
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONUP = 0x0205;

constexpr UINT WM_RECORD_KEY = 0x40A;  // wParam virtual-key code, lParam 0x80 on release
constexpr UINT WM_PROGRESS_SETPOS = 0x42B;
constexpr UINT WM_SWATCH_CLICK = 0x43E;
constexpr UINT WM_DPIGRID_CLICK = 0x43F;  // wParam the edited state asked for, lParam the level
constexpr UINT WM_SWATCH_COLOR = 0x461;
constexpr UINT WM_TRAYICON_NOTIFY = 0x46C;
constexpr UINT WM_MENU_PICK = 0x477;
constexpr UINT WM_KB_KEY_CLICK = 0x481;
constexpr UINT WM_KB_KEYS_SELECTED = 0x482;
constexpr UINT WM_LIST_ITEM_DBLCLK = 0x591;
constexpr UINT WM_LIST_ITEM_RCLICK = 0x592;
constexpr UINT WM_LIST_ITEM_CLICK = 0x594;
constexpr UINT WM_LIST_ITEM_DELETE = 0x595;
constexpr UINT WM_KB_PANEL_MODE = 0x596;
constexpr UINT WM_KB_HOTKEY = 0x59B;
constexpr UINT WM_SET_COLOR = 0x5C7;  // wParam COLORREF, lParam the swatch id: a colour for a keyboard lighting swatch
constexpr UINT WM_PAUSE_PREVIEW = 0x66D;
constexpr UINT WM_DEVICE_BEHAVIOR = 0x7EB;
constexpr UINT WM_SLIDER_POS = 0x800;
constexpr UINT WM_SLIDER_TRACK = 0x801;
constexpr UINT WM_MS_SETTINGS_APPLIED = 0x802;  // wParam the MSF_ bits of the fields not applied

// Skinned popup menus. The menus themselves are drawn by libmenuex.so, loaded
// at run time from the program folder; lib/menuex/menuex.h is the interface
// both sides share (the row record, the exported calls, the host), this
// header the program's side of it. Without the library the program runs and
// no menu opens.
//
// Loading the library registers the program as its host: a pick reaches the
// owner window as WM_MENU_PICK (wParam = the row's id, lParam = the kind given
// to ShowMenuEx), posted after the popup has closed, and where the program
// places windows itself (X11) a popup is kept inside the work area of the
// screen holding the control it opens from (popupplace.h); where the
// compositor places them (Wayland) it is asked to flip or slide a popup that
// does not fit on the output (waylandpopups.h). On every platform a popup is
// never wider than that work area.
// The program closes an open popup itself (DestroyMenuEx) in its click,
// command and pick handlers.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "base/types.h"
#include "menuex/menuex.h"

inline constexpr const char* kMenuExLibrary = "libmenuex.so";

extern PFN_CreateMenuEx g_pfnCreateMenuEx;
extern PFN_DestroyMenuEx g_pfnDestroyMenuEx;
extern PFN_SetGdiInit g_pfnSetGdiInit;
extern PFN_DllPreTranslateMessage g_pfnDllPreTranslateMessage;

// The eight menu bitmaps in the skin folder, in the order CreateMenuEx takes
// them: top-level menu normal, hover, pressed, background; then the same for
// submenus.
constexpr int MENU_BMP_COUNT = 8;
extern std::u16string g_szMenuBmp[MENU_BMP_COUNT];

// Loads the library from the program folder, resolves its four calls and
// registers the program as its host. Returns the library handle when all
// four calls and the registration exist (and fills the bitmap paths), else
// null; pointers that were found stay set.
void* LoadMenuExDll();

// Refills g_szMenuBmp from the current skin folder.
void SetMenuSkinPaths();

// Fills row `index` of `rows`; text longer than 39 characters is cut.
void SetMenuItemEx(MENU_ITEM_EX* rows, int index, int parent, int id, std::u16string_view text);

// Opens a popup with its top-left corner at `pt` (screen coordinates). Row
// height 0 lets the library choose; `width` is the least width, the popup
// widening to its widest row. The rows whose ids are in `disabled` are shown
// greyed and cannot be picked. `from`: the control (screen coordinates) the
// popup opens beside when that is not the owner itself (a key of a panel),
// which on Wayland the compositor flips it to the other side of when it does
// not fit. `chosen`: the row (index into `rows`) of the owner's present
// choice, which the popup opens with highlighted; -1 for none. Does nothing
// without the library.
void ShowMenuEx(HWND owner, int rowHeight, int width, const POINT& pt, COLORREF clrNr, COLORREF clrOv,
                COLORREF clrDn, int kind, const MENU_ITEM_EX* rows, int count,
                std::span<const int> disabled = {}, const RECT* from = nullptr, int chosen = -1);

// Closes the open popup, if any; nothing without the library.
void DestroyMenuEx();

// Skinned popup menus. The menus themselves are drawn by libmenuex.so, loaded
// at run time from the program folder; this header is the interface both
// sides share (the row record and the four exported calls) plus the program's
// helpers around it. Without the library the program runs and no menu opens.
//
// A pick reaches the owner window as WM_MENU_PICK (wParam = the row's id,
// lParam = the kind given to ShowMenuEx), posted after the popup has closed.
// The program closes an open popup itself (DestroyMenuEx) in its click,
// command and pick handlers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "base/types.h"

// Parent value of a row that sits in the top-level menu.
constexpr int32_t MENU_PARENT_TOP = 255;
constexpr size_t MENU_TEXT_UNITS = 40;

// One popup row. Callers fill a zeroed array of these; a row whose parent is
// another row's index sits in that row's submenu.
struct MENU_ITEM_EX {
  int32_t parent;                  // index of the row holding this row's submenu, 255 = top level
  int32_t id;                      // reported back as the WM_MENU_PICK wParam
  char16_t text[MENU_TEXT_UNITS];  // terminated, at most 39 characters
};
static_assert(sizeof(MENU_ITEM_EX) == 88);
static_assert(offsetof(MENU_ITEM_EX, parent) == 0);
static_assert(offsetof(MENU_ITEM_EX, id) == 4);
static_assert(offsetof(MENU_ITEM_EX, text) == 8);

// The library's exports.
extern "C" {
using PFN_SetGdiInit = BOOL (*)(BOOL bInit);
using PFN_CreateMenuEx = BOOL (*)(HWND hOwner, int nRowHeight, int nWidth, const POINT* pTopLeft,
                                  COLORREF clrTxtNr, COLORREF clrTxtOv, COLORREF clrTxtDn,
                                  const char16_t* pszBmp0, const char16_t* pszBmp1, const char16_t* pszBmp2,
                                  const char16_t* pszBmp3, const char16_t* pszBmp4, const char16_t* pszBmp5,
                                  const char16_t* pszBmp6, const char16_t* pszBmp7, int nKind,
                                  const COLORREF* pClrBkg, const MENU_ITEM_EX* pRows, int nRows);
using PFN_DestroyMenuEx = void (*)();
using PFN_DllPreTranslateMessage = BOOL (*)(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
}

// The library uses only the declarations above; the rest is the program side.
#ifndef MENUEX_BUILDING_LIBRARY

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

// Loads the library from the program folder and resolves its four calls.
// Returns the library handle when all four exist (and fills the bitmap
// paths), else null; pointers that were found stay set.
void* LoadMenuExDll();

// Refills g_szMenuBmp from the current skin folder.
void SetMenuSkinPaths();

// Fills row `index` of `rows`; text longer than 39 characters is cut.
void SetMenuItemEx(MENU_ITEM_EX* rows, int index, int parent, int id, std::u16string_view text);

// Opens a popup with its top-left corner at `pt` (screen coordinates). Row
// height 0 lets the library choose. Does nothing without the library.
void ShowMenuEx(HWND owner, int rowHeight, int width, const POINT& pt, COLORREF clrNr, COLORREF clrOv,
                COLORREF clrDn, int kind, const MENU_ITEM_EX* rows, int count);

// Closes the open popup, if any; nothing without the library.
void DestroyMenuEx();

#endif  // MENUEX_BUILDING_LIBRARY

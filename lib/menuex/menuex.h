// The popup-menu library's interface: the row record, the four calls the
// library exports and the registration through which it reaches the program.
// Both sides include this header; the program's helpers around it are in
// src/ui/controls/menuex.h. It speaks the ground's record types and nothing
// else of the program.
//
// The library knows nothing of the program's windows or messages. Before the
// first menu opens, the program registers its host (SetMenuExHost, once, on
// the UI thread): how a window handle becomes a widget, how a pick reaches the
// owner, and where a menu or submenu goes on the screen. Without a host a
// menu still opens, at the asked corner, and a pick is dropped.
#pragma once
#include <cstddef>

#include "base/types.h"

// Parent value of a row that sits in the top-level menu.
constexpr int32_t MENU_PARENT_TOP = 255;
constexpr size_t MENU_TEXT_UNITS = 40;

// One popup row. Callers fill a zeroed array of these; a row whose parent is
// another row's index sits in that row's submenu.
struct MENU_ITEM_EX {
  int32_t parent;                  // index of the row holding this row's submenu, 255 = top level
  int32_t id;                      // handed back with the pick
  char16_t text[MENU_TEXT_UNITS];  // terminated, at most 39 characters
};
static_assert(sizeof(MENU_ITEM_EX) == 88);
static_assert(offsetof(MENU_ITEM_EX, parent) == 0);
static_assert(offsetof(MENU_ITEM_EX, id) == 4);
static_assert(offsetof(MENU_ITEM_EX, text) == 8);

// What the library asks of the program. Every call comes on the UI thread;
// any member may be null.
struct MENUEX_HOST {
  // The QWidget of a window handle; null for a handle the program does not know.
  void* (*widgetOf)(HWND owner);
  // Hands the owner the pick of the row `id` of a menu opened with `kind`;
  // called after the menu has closed.
  void (*pick)(HWND owner, int32_t id, int32_t kind);
  // The top-left corner (screen pixels) of a menu of w x h asked at
  // `topLeft`, opening from `control`; the menu is shown right after.
  POINT (*placeMenu)(const RECT* control, POINT topLeft, int w, int h);
  // The top-left corner of a submenu of w x h opening beside the row `head`;
  // the submenu is shown right after.
  POINT (*placeSubmenu)(const RECT* head, int w, int h);
  // The work area (screen pixels) of the screen that holds `control`, which
  // no menu opening from it may be wider than; empty when unknown.
  RECT (*workArea)(const RECT* control);
  // Whether the row `id` of a menu of `owner` opened with `kind` can be
  // picked; asked once per row as the menu opens. A row that cannot is drawn
  // greyed and takes no hover, press or pick. Null: every row can.
  BOOL (*rowEnabled)(HWND owner, int32_t id, int32_t kind);
  // The row (index into the rows given) that stands for the owner's present
  // choice, highlighted as a menu of `owner` opened with `kind` opens, so the
  // first Down moves on from it; asked once as the menu opens. Outside the
  // top-level rows, or a row that cannot be picked: none. Null: none.
  int32_t (*chosenRow)(HWND owner, int32_t kind);
};

// The library's exports. CreateMenuEx's nWidth is the least width of the
// menu (0 or less: none): a menu and each submenu are as wide as their widest
// row's text needs, and never wider than the work area of the screen they
// open on.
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
// The host is copied; null takes it away.
using PFN_SetMenuExHost = void (*)(const MENUEX_HOST* host);
}

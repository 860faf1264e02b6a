// A stand-in popup-menu library that lacks two of the four calls, so tests can
// check how the program treats an incomplete library.
#include "menuex/menuex.h"

#define PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

PARTIAL_EXPORT BOOL CreateMenuEx(HWND, int, int, const POINT*, COLORREF, COLORREF, COLORREF, const char16_t*,
                                 const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                 const char16_t*, const char16_t*, const char16_t*, int, const COLORREF*,
                                 const MENU_ITEM_EX*, int) {
  return FALSE;
}

PARTIAL_EXPORT void DestroyMenuEx() {}

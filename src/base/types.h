// Fixed-width types and small records shared by every part of the program.
// Stored records use these so their layout is the same on every machine.
#pragma once
#include <cstddef>
#include <cstdint>

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// A window handle is an opaque number handed out by the window registry.
struct HWND__;
using HWND = HWND__*;

struct RECT {
  int32_t left, top, right, bottom;
  friend bool operator==(const RECT&, const RECT&) = default;
};
struct POINT {
  int32_t x, y;
  friend bool operator==(const POINT&, const POINT&) = default;
};
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);

constexpr COLORREF RGB(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return c & 0xFF; }
constexpr uint8_t GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr uint8_t GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

constexpr int32_t RectWidth(const RECT& r) { return r.right - r.left; }
constexpr int32_t RectHeight(const RECT& r) { return r.bottom - r.top; }

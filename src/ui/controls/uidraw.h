// Small drawing helpers shared by the skinned controls: COLORREF to QColor,
// DrawText-style flags on QPainter, the dialog fonts, the application font,
// and the owner window of a control.
#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <string_view>

#include "base/types.h"

class QMouseEvent;
class QPainter;
class QWidget;

// DrawText format flags (the values the callers pass around).
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

inline QColor QColorFromRef(COLORREF c, int alpha = 255) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}
inline QRect QRectFromRECT(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
inline RECT RECTFromQRect(const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
inline QString QStr(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::u16string U16FromQ(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Draws `text` in `rect` the way DrawText does with these flags: single line
// or word-wrapped, horizontal and vertical alignment, an ellipsis at the end
// of a single line that does not fit, clipped to the rectangle unless
// DT_NOCLIP. Pen and font are the painter's.
void DrawTextDT(QPainter& p, const QString& text, const QRect& rect, UINT format);

// The font to draw `text` in within `room` pixels: `base` when it fits,
// otherwise the largest of up to `maxSmallerPx` pixels smaller that fits, and
// `base` again when none does (the text is then shortened).
QFont FontToFit(const QFont& base, const QString& text, int room, int maxSmallerPx);

// The dialog font "MS Shell Dlg" of a given height and weight (400 normal,
// 600 semibold, 700 bold, 800 heavy). The face maps to the system's sans face
// at that pixel height.
QFont MakeShellDlgFont(int height, int weight);

// The window that receives a control's notifications: the nearest ancestor
// widget that has a window handle; null when there is none.
HWND OwnerHwnd(const QWidget* control);

// Windows' WM_COMMAND parts.
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD EN_CHANGE = 0x300;
constexpr WPARAM MakeWParam(WORD lo, WORD hi) { return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16); }
constexpr WORD HiWord(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

// Whether a mouse release happened over `w`. Qt hands a release to the
// widget that took the press even when the pointer has left it; controls that
// act on a release act only when it is over them, as a window that never
// captured the mouse hears only of releases over itself.
bool ReleasedOver(const QWidget* w, const QMouseEvent* e);
// True when `w` is the control its window gives the keyboard to, whether or
// not that window is the active one (a dialog's focused box keeps the focus
// while another program's window is in front).
bool HasDialogFocus(const QWidget* w);

// The height a full-screen window's client area gets on the primary screen:
// the work area's height less a caption bar. A popup that would reach below
// it opens above its control instead.
int FullScreenHeight();

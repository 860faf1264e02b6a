// Window geometry and number-entry helpers shared by the dialogs.
#pragma once
#include "base/types.h"

class QWidget;

// The child's rectangle in the parent's client coordinates; empty when
// either is null.
RECT GetChildRect(const QWidget* parent, const QWidget* child);

// Gives the window the size and centres it on its parent's rectangle;
// nothing for a window without a parent.
void CenterOnParent(QWidget* window, int width, int height);

// Reads the text of an entry control (at most 39 characters) as an unsigned
// number in `radix`. The value of the leading digits is stored either way;
// TRUE only when the whole text was a number. FALSE for an empty text.
BOOL GetDlgItemNumber(const QWidget* item, DWORD* value, int radix);

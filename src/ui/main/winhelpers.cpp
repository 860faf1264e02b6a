/*
 * Converts between Qt widget geometry and the RECT, BOOL and DWORD forms the dialogs use.
 * Rectangles go through global screen coordinates, and numbers are read from a control's text.
 */
#include "ui/main/winhelpers.h"

#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include "core/app/numparse.h"
#include "ui/controls/popupscreens.h"

namespace {

// A widget's rectangle on the screen (a window's with its frame).
QRect GlobalRect(const QWidget* w) {
  if (w->isWindow()) return w->frameGeometry();
  // A child widget has no frame, so its origin is mapped to the screen and its size is kept.
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

}  // namespace

RECT GetChildRect(const QWidget* parent, const QWidget* child) {
  if (!parent || !child) return RECT{};
  const QRect g = GlobalRect(child);
  const QPoint tl = parent->mapFromGlobal(g.topLeft());
  return RECT{tl.x(), tl.y(), tl.x() + g.width(), tl.y() + g.height()};
}

void CenterOnParent(QWidget* window, int width, int height) {
  if (!window || !window->parentWidget()) return;
  const QRect p = GlobalRect(window->parentWidget());
  QPoint pos(p.left() + (p.width() - width) / 2, p.top() + (p.height() - height) / 2);
  // A child widget is moved in its parent's coordinates, so the centred screen point is mapped
  // back into them.
  if (!window->isWindow()) pos = window->parentWidget()->mapFromGlobal(pos);
  window->resize(width, height);
  // A top-level window is only resized unless the program places windows itself.
  if (!window->isWindow() || popupplace::ProgramPlacesWindows()) window->move(pos);
}

BOOL GetDlgItemNumber(const QWidget* item, DWORD* value, int radix) {
  if (!value || !item) return FALSE;
  QString text;
  if (const auto* edit = qobject_cast<const QLineEdit*>(item))
    text = edit->text();
  else
    text = item->property("text").toString();
  // Only the first 39 characters are parsed; an empty text fails before parsing.
  text.truncate(39);
  if (text.isEmpty()) return FALSE;
  return ParseDlgNumber(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()), radix,
                        value)
             ? TRUE
             : FALSE;
}

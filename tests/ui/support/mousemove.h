// Moves the test pointer over a widget without warping the real one: the move
// goes through the window system layer of the widget's window, at once, as a
// move of the user's mouse arrives. QTest's own move of a widget warps the
// X pointer, whose events come later.
#pragma once
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>

inline void MouseMoveTo(QWidget* w, QPoint pos) {
  QWidget* top = w->window();
  if (QWindow* win = top->windowHandle(); win && top->isVisible()) {
    QTest::mouseMove(win, w->mapTo(top, pos));
  } else {
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                  QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(w, &e);
  }
}

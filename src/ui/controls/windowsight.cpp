#include "ui/controls/windowsight.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace windowsight {
namespace {

// The mark of a window minimised for the user, a child of its widget that
// reads what the window system tells the widget and its platform window.
class MarkKeeper : public QObject {
 public:
  explicit MarkKeeper(QWidget* window) : QObject(window), m_widget(window) {
    setObjectName(QStringLiteral("windowsight"));
    window->installEventFilter(this);
  }

  static MarkKeeper* Of(const QWidget* window) {
    return window->findChild<MarkKeeper*>(QStringLiteral("windowsight"), Qt::FindDirectChildrenOnly);
  }

  void Minimised() {
    QWindow* handle = m_widget->windowHandle();
    if (handle != m_handle) {
      if (m_handle) m_handle->removeEventFilter(this);
      m_handle = handle;
      if (handle) handle->installEventFilter(this);
    }
    m_mark.Minimised();
  }
  void Back() { m_mark.Back(); }
  bool Marked() const { return m_mark.Marked(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == m_widget) {
      // The window's own minimise and restore come as spontaneous shows.
      if (e->type() == QEvent::Show && !e->spontaneous()) m_mark.Back();
    } else if (watched == m_handle) {
      if (e->type() == QEvent::Expose) m_mark.Exposure(m_handle->isExposed());
      if (e->type() == QEvent::MouseButtonPress && e->spontaneous()) m_mark.Back();
    }
    return false;
  }

 private:
  QWidget* m_widget;
  QPointer<QWindow> m_handle;
  MinimisedMark m_mark;
};

}  // namespace

void MinimiseForUser(QWidget* window) {
  MarkKeeper* keeper = MarkKeeper::Of(window);
  if (!keeper) keeper = new MarkKeeper(window);
  keeper->Minimised();
  window->showMinimized();
  // A frame asked for now, which a compositor answers only while it shows
  // the window: without an answer the window is reported not exposed, and
  // exposed again once it shows.
  window->update();
}

void RestoreForUser(QWidget* window) {
  if (MarkKeeper* keeper = MarkKeeper::Of(window)) keeper->Back();
  window->showNormal();
}

bool IsOutOfSight(const QWidget* window) {
  if (!window || !window->isVisible() || window->isMinimized()) return true;
  if (const QWindow* handle = window->windowHandle(); handle && !handle->isExposed()) return true;
  const MarkKeeper* keeper = MarkKeeper::Of(window);
  return keeper && keeper->Marked();
}

}  // namespace windowsight

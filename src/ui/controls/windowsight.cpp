#include "ui/controls/windowsight.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace windowsight {
namespace {

// Sent to a window whose mark the program changed (MinimiseForUser,
// RestoreForUser), for the watches of its sight.
const QEvent::Type kMarkChanged = static_cast<QEvent::Type>(QEvent::registerEventType());

void TellMarkChanged(QWidget* window) {
  QEvent e(kMarkChanged);
  QCoreApplication::sendEvent(window, &e);
}

// Moves the event filter `filter` from the platform window it watched to
// the one `widget` has now (Qt makes a new one when it recreates the window).
void FollowHandle(QObject* filter, const QWidget* widget, QPointer<QWindow>& watched) {
  QWindow* handle = widget ? widget->windowHandle() : nullptr;
  if (handle == watched) return;
  if (watched) watched->removeEventFilter(filter);
  watched = handle;
  if (handle) handle->installEventFilter(filter);
}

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
    FollowHandle(this, m_widget, m_handle);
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

// Reads the events IsOutOfSight depends on and hands one call to its
// receiver after them (queued, so that every filter, the mark's among them,
// has seen the event first).
class SightWatcher : public QObject {
 public:
  SightWatcher(QWidget* window, QObject* context, std::function<void()> changed)
      : QObject(context), m_widget(window), m_changed(std::move(changed)) {
    window->installEventFilter(this);
    FollowHandle(this, m_widget, m_handle);
  }
  ~SightWatcher() override {
    if (m_widget) m_widget->removeEventFilter(this);
    if (m_handle) m_handle->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    bool matters = false;
    if (watched == m_widget) {
      const QEvent::Type t = e->type();
      matters = t == QEvent::Show || t == QEvent::Hide || t == QEvent::WindowStateChange || t == kMarkChanged;
      if (t == QEvent::Show || t == QEvent::WinIdChange) FollowHandle(this, m_widget, m_handle);
    } else if (watched == m_handle) {
      matters = e->type() == QEvent::Expose || (e->type() == QEvent::MouseButtonPress && e->spontaneous());
    }
    if (matters && !m_queued) {
      m_queued = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            m_queued = false;
            m_changed();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QPointer<QWidget> m_widget;
  QPointer<QWindow> m_handle;
  std::function<void()> m_changed;
  bool m_queued = false;
};

}  // namespace

void MinimiseForUser(QWidget* window) {
  MarkKeeper* keeper = MarkKeeper::Of(window);
  if (!keeper) keeper = new MarkKeeper(window);
  keeper->Minimised();
  TellMarkChanged(window);
  window->showMinimized();
  // A frame asked for now, which a compositor answers only while it shows
  // the window: without an answer the window is reported not exposed, and
  // exposed again once it shows.
  window->update();
}

void RestoreForUser(QWidget* window) {
  if (MarkKeeper* keeper = MarkKeeper::Of(window)) {
    keeper->Back();
    TellMarkChanged(window);
  }
  window->showNormal();
}

bool IsOutOfSight(const QWidget* window) {
  if (!window || !window->isVisible() || window->isMinimized()) return true;
  if (const QWindow* handle = window->windowHandle(); handle && !handle->isExposed()) return true;
  const MarkKeeper* keeper = MarkKeeper::Of(window);
  return keeper && keeper->Marked();
}

bool IsShownInSight(const QWidget* widget) {
  return widget && widget->isVisible() && !IsOutOfSight(widget->window());
}

void WatchSight(QWidget* window, QObject* context, std::function<void()> changed) {
  if (window && context && changed) new SightWatcher(window, context, std::move(changed));
}

}  // namespace windowsight

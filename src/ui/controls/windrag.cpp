#include "ui/controls/windrag.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "ui/controls/popupscreens.h"

namespace windrag {

namespace {

// One drag: watches the events of the widget that took the press (the
// pointer's moves and release go to it until the release) and deletes itself
// when the drag ends.
class Drag : public QObject {
 public:
  Drag(QWidget* source, QPoint pressAt)
      : QObject(source), m_source(source), m_pressAt(pressAt), m_from(source->window()->pos()) {
    source->installEventFilter(this);
  }

  void End() {
    if (m_ended) return;
    m_ended = true;
    m_source->removeEventFilter(this);
    deleteLater();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseMove: {
        const auto* m = static_cast<const QMouseEvent*>(e);
        if (!(m->buttons() & Qt::LeftButton)) {
          End();  // the release went elsewhere
        } else if (const QPoint at = m->globalPosition().toPoint(); at != m_pressAt) {
          Follow(at);
        }
        break;
      }
      case QEvent::MouseButtonRelease:
      case QEvent::Hide:
        End();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Follow(QPoint at) {
    QWidget* window = m_source->window();
    if (!popupplace::ProgramPlacesWindows()) {
      // The compositor ends its move at the release, and starts none once
      // the button is up.
      if (QWindow* h = window->windowHandle()) h->startSystemMove();
      End();
      return;
    }
    const QPoint to = m_from + (at - m_pressAt);
    const QRect band(to, QSize(window->width(), std::min(window->height(), TITLE_BAND)));
    const RECT work = popupplace::WorkAreaFor(popupplace::ToRect(band));
    if (work.right <= work.left || work.bottom <= work.top) return window->move(to);  // no screen
    const POINT kept =
        popupplace::KeepTitleInArea(POINT{to.x(), to.y()}, window->width(), band.height(), work, TITLE_BAND_KEPT);
    window->move(kept.x, kept.y);
  }

  QWidget* m_source;
  QPoint m_pressAt;
  QPoint m_from;
  bool m_ended = false;
};

QPointer<Drag> g_drag;  // the drag running, if any

}  // namespace

void FollowPress(QWidget* source, const QMouseEvent* e) {
  if (g_drag) g_drag->End();
  if (!source || e->button() != Qt::LeftButton) return;
  g_drag = new Drag(source, e->globalPosition().toPoint());
}

}  // namespace windrag

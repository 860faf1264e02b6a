#include "platform/qt/msgwindow.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/strutil.h"
#include "platform/msgbox.h"

namespace {

// Widget of each handle; touched on the UI thread only.
QHash<quintptr, QPointer<QWidget>>& Widgets() {
  static QHash<quintptr, QPointer<QWidget>> w;
  return w;
}

// Tasks for the UI thread wait here, in order, under a lock of the standard
// library; Qt's event queue only carries a plain event as the wake-up for
// each, which Qt itself makes (a copy of one prototype), dispatches and
// deletes. The hand-over then goes through synchronisation that
// ThreadSanitizer sees (Qt's own is hidden from it when Qt is not built with
// it, and so would be an event made here on one thread and read on another).
std::mutex g_taskLock;
std::deque<std::function<void()>> g_tasks;

void RunNextTask();

class CUiWaker : public QObject {
 protected:
  void customEvent(QEvent*) override { RunNextTask(); }
};
CUiWaker* g_waker = nullptr;  // lives on the UI thread; made with the first task
const QEvent g_wakeEvent(static_cast<QEvent::Type>(QEvent::User + 0x4D57));

void RunNextTask() {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> g(g_taskLock);
    if (g_tasks.empty()) return;
    task = std::move(g_tasks.front());
    g_tasks.pop_front();
  }
  task();
}

class CQtDispatcher : public IUiDispatcher {
 public:
  void Queue(std::function<void()> task) override { QueueOnUiThread(std::move(task)); }
};

std::atomic<OwnMessageBoxFn> g_ownBox{nullptr};

class CQtMessageBox : public IMessageBox {
 public:
  int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return IDOK;
    if (QThread::currentThread() == app->thread()) return ShowHere(owner, text, caption, type);
    // From a worker: the box lives on the UI thread and the worker waits for
    // it, unless the program shuts down meanwhile (the UI thread may then be
    // joining this very worker).
    struct Pending {
      std::mutex lock;
      std::condition_variable done;
      bool finished = false;
      int result = IDCANCEL;
    };
    auto pending = std::make_shared<Pending>();
    if (WorkerBoxesCancelled()) return IDCANCEL;
    QueueOnUiThread([pending, owner, text, caption, type] {
      int r = WorkerBoxesCancelled() ? IDCANCEL : ShowHere(owner, text, caption, type);
      std::lock_guard<std::mutex> g(pending->lock);
      pending->result = r;
      pending->finished = true;
      pending->done.notify_all();
    });
    std::unique_lock<std::mutex> g(pending->lock);
    while (!pending->finished) {
      if (pending->done.wait_for(g, std::chrono::milliseconds(50)) == std::cv_status::timeout &&
          WorkerBoxesCancelled())
        return IDCANCEL;
    }
    return pending->result;
  }

 private:
  static int ShowHere(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    if (const OwnMessageBoxFn own = g_ownBox.load())
      if (const int r = own(owner, text, type); r >= 0) return r;
    QMessageBox box(WidgetOf(owner));
    QString title = QString::fromStdString(caption);
    // A box without a caption of its own carries the name of the window it
    // belongs to, as the window manager frames it.
    if (QWidget* top = WidgetOf(owner) ? WidgetOf(owner)->window() : QApplication::activeWindow(); title.isEmpty() && top)
      title = top->windowTitle();
    box.setWindowTitle(title);
    box.setText(QString::fromStdString(text));
    switch (type & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    switch (type & 0x0F) {
      case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
      case QMessageBox::Cancel: return IDCANCEL;
      case QMessageBox::Yes: return IDYES;
      case QMessageBox::No: return IDNO;
      default: return IDOK;
    }
  }
};

}  // namespace

void QueueOnUiThread(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  CUiWaker* waker;
  {
    std::lock_guard<std::mutex> g(g_taskLock);
    g_tasks.push_back(std::move(task));
    if (!g_waker) {
      g_waker = new CUiWaker;
      g_waker->moveToThread(app->thread());
    }
    waker = g_waker;
  }
  QCoreApplication::postEvent(waker, g_wakeEvent.clone());
}

void RunOnUiThreadAndWait(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  struct Done {
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  QueueOnUiThread([&fn, done] {
    fn();
    std::lock_guard<std::mutex> g(done->lock);
    done->done = true;
    done->cv.notify_all();
  });
  std::unique_lock<std::mutex> g(done->lock);
  done->cv.wait(g, [&] { return done->done; });
}

CMsgWindow::~CMsgWindow() { DetachWindow(); }

HWND CMsgWindow::AttachWindow(QWidget* w, std::u16string_view title, bool topLevel) {
  DetachWindow();
  m_pWidget = w;
  m_hWnd = msghub::Register(this, title, topLevel);
  Widgets().insert(reinterpret_cast<quintptr>(m_hWnd), QPointer<QWidget>(w));
  if (w) w->setProperty("morvak_hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(m_hWnd)));
  return m_hWnd;
}

void CMsgWindow::DetachWindow() {
  if (!m_hWnd) return;
  msghub::Unregister(m_hWnd);
  Widgets().remove(reinterpret_cast<quintptr>(m_hWnd));
  if (m_pWidget) m_pWidget->setProperty("morvak_hwnd", QVariant());
  m_hWnd = nullptr;
  m_pWidget = nullptr;
}

void CMsgWindow::SetWindowTitle(std::u16string_view title) {
  if (m_hWnd) msghub::SetTitle(m_hWnd, title);
  if (m_pWidget) m_pWidget->setWindowTitle(QString::fromUtf16(title.data(), qsizetype(title.size())));
}

HWND HwndOf(const QWidget* w) {
  if (!w) return nullptr;
  return reinterpret_cast<HWND>(w->property("morvak_hwnd").value<quintptr>());
}

QWidget* WidgetOf(HWND h) {
  auto it = Widgets().find(reinterpret_cast<quintptr>(h));
  return it == Widgets().end() ? nullptr : it->data();
}

void SetOwnMessageBox(OwnMessageBoxFn show) { g_ownBox.store(show); }

void InstallQtPlatform() {
  static CQtDispatcher dispatcher;
  static CQtMessageBox boxes;
  msghub::SetDispatcher(&dispatcher);
  SetMessageBoxImpl(&boxes);
  // What the core queued is told once the command that queued it returned
  // to the event loop.
  SetNoticeWake([] { QueueOnUiThread(TellQueuedNotices); });
}

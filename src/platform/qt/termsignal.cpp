#include "platform/qt/termsignal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QtGlobal>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

int g_pipe[2] = {-1, -1};
// Set by the signal handler itself, for work that runs before the event loop
// can hand the signal over (start-up).
std::atomic<bool> g_signalArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Set on the UI thread before the end's call runs.
std::atomic<bool> g_ending{false};

// Only an async-signal-safe write of the signal's number: the rest happens
// on the UI thread.
void OnSignal(int sig) {
  g_signalArrived.store(true, std::memory_order_relaxed);
  const int saved = errno;
  const char b = char(sig);
  [[maybe_unused]] ssize_t n = write(g_pipe[1], &b, 1);
  errno = saved;
}

using EndFn = std::function<void(const char*)>;

// Sees the Quit event the session manager's end sends the application
// (whatever event loop runs, a message box's too) before Qt ends the loops.
class QuitWatch : public QObject {
 public:
  explicit QuitWatch(std::shared_ptr<EndFn> onEnd) : QObject(QCoreApplication::instance()), m_onEnd(std::move(onEnd)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Quit && watched == QCoreApplication::instance() && !m_ending) {
      m_ending = true;
      g_ending.store(true);
      (*m_onEnd)("session end");
      m_ending = false;
    }
    return false;
  }

 private:
  std::shared_ptr<EndFn> m_onEnd;
  bool m_ending = false;
};

// The warnings Qt's platform plugins give when the display's connection
// breaks, right before they end the process.
bool IsDisplayLoss(QtMsgType type, const QString& text) {
  if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg) return false;
  return text.startsWith(QLatin1String("The X11 connection broke")) ||
         text.startsWith(QLatin1String("The Wayland connection broke")) ||
         text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

std::function<void()> g_onDisplayLoss;
QtMessageHandler g_previousHandler = nullptr;

// The save for the display's loss runs once, on the user-interface thread.
enum class LossSave { NotStarted, Running, Done };
std::mutex g_lossLock;
std::condition_variable g_lossDone;
LossSave g_lossSave = LossSave::NotStarted;
std::atomic<bool> g_lossQueued{false};
// How long another thread that saw the loss keeps the process (which ends
// when it returns) for the user-interface thread's save.
constexpr std::chrono::seconds kLossSaveWait{10};

void RunLossSave() {
  {
    std::lock_guard<std::mutex> g(g_lossLock);
    if (g_lossSave != LossSave::NotStarted) return;
    g_lossSave = LossSave::Running;
  }
  g_onDisplayLoss();
  {
    std::lock_guard<std::mutex> g(g_lossLock);
    g_lossSave = LossSave::Done;
  }
  g_lossDone.notify_all();
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_previousHandler) g_previousHandler(type, context, text);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !g_onDisplayLoss || !IsDisplayLoss(type, text)) return;
  if (QThread::currentThread() == app->thread()) {
    RunLossSave();
    return;
  }
  // Seen on another thread (Wayland's event reader): the user-interface
  // thread saves, at its next event or when it sees the loss itself, and
  // this thread waits for it, within a bound, before Qt ends the process.
  if (!g_lossQueued.exchange(true)) QMetaObject::invokeMethod(app, RunLossSave, Qt::QueuedConnection);
  std::unique_lock<std::mutex> g(g_lossLock);
  g_lossDone.wait_for(g, kLossSaveWait, [] { return g_lossSave == LossSave::Done; });
}

}  // namespace

void InstallDisplayLossHandler(std::function<void()> onLoss) {
  if (g_onDisplayLoss) return;
  g_onDisplayLoss = std::move(onLoss);
  g_previousHandler = qInstallMessageHandler(OnQtMessage);
}

void InstallTermHandler(EndFn onEnd) {
  if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto shared = std::make_shared<EndFn>(std::move(onEnd));
  QCoreApplication::instance()->installEventFilter(new QuitWatch(shared));
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [shared] {
    char buf[16];
    int first = 0;
    for (ssize_t n; (n = read(g_pipe[0], buf, sizeof buf)) > 0;)
      if (!first) first = buf[0];
    g_ending.store(true);
    (*shared)(first == SIGHUP ? "SIGHUP" : first == SIGINT ? "SIGINT" : "SIGTERM");
  });
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  // A hang-up or an interrupt that the program was started to ignore (nohup,
  // a background job) stays ignored.
  for (int sig : {SIGHUP, SIGINT}) {
    struct sigaction old{};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
  }
}

bool EndSignalArrived() { return g_signalArrived.load(std::memory_order_relaxed); }

bool ProgramEnding() { return g_ending.load(); }

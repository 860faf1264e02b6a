#include "platform/qt/termsignal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

int g_pipe[2] = {-1, -1};

// Only an async-signal-safe write of the signal's number: the rest happens
// on the UI thread.
void OnSignal(int sig) {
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
      (*m_onEnd)("session end");
      m_ending = false;
    }
    return false;
  }

 private:
  std::shared_ptr<EndFn> m_onEnd;
  bool m_ending = false;
};

}  // namespace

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

#include "platform/qt/wakeserver.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/instance.h"
#include "platform/msghub.h"

namespace {

constexpr qsizetype kMaxLine = 4096;

// The answer to one request line: the message is posted to the window with
// the title, and the window's handle (0 when none, or for a line that is no
// request) goes back. On Wayland the request's activation token is left
// where Qt takes it when a window next asks to be activated, so that the
// window the message shows may take the focus the launcher of the second
// start granted.
QByteArray Answer(const QByteArray& request) {
  instance::WakeRequest r;
  quintptr found = 0;
  if (instance::ParseWakeRequest(std::string_view(request.constData(), size_t(request.size())), &r)) {
    HWND h = msghub::FindWindow(r.title);
    if (h && !r.token.empty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
      qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(r.token));
    if (h) PostMessage(h, r.msg, r.wParam, r.lParam);
    found = reinterpret_cast<quintptr>(h);
  }
  return QByteArray::number(qulonglong(found), 16) + "\n";
}

// One connection: reads until a whole line has come, answers it and closes.
// A peer that sends more than a line's worth without a newline is not one of
// ours and is dropped.
class CWakeClient : public QObject {
 public:
  CWakeClient(int fd, QObject* parent)
      : QObject(parent), m_fd(fd), m_read(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    connect(m_read, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  }
  ~CWakeClient() override {
    m_read->setEnabled(false);
    close(m_fd);
  }

 private:
  void OnReadable() {
    char buf[1024];
    bool ended = false;  // closed by the peer, or an error
    for (;;) {
      const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
      if (n > 0) {
        m_in.append(buf, n);
        if (m_in.size() > kMaxLine) break;  // too long for one of ours
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      ended = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
      break;
    }
    const qsizetype nl = m_in.indexOf('\n');
    if (nl < 0) {
      if (ended || m_in.size() > kMaxLine) Finish();
      return;
    }
    const QByteArray reply = Answer(m_in.left(std::min(nl + 1, kMaxLine - 1)));
    send(m_fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
    Finish();
  }
  void Finish() {
    m_read->setEnabled(false);
    deleteLater();
  }

  int m_fd;
  QSocketNotifier* m_read;
  QByteArray m_in;
};

}  // namespace

CWakeServer::CWakeServer(QObject* parent) : QObject(parent) {}

CWakeServer::~CWakeServer() { Close(); }

bool CWakeServer::Listen(const std::string& socketPath) {
  Close();
  // The socket is made in a private folder beside its place, given to this
  // user alone, and then moved there, so nobody else can connect meanwhile.
  const size_t slash = socketPath.rfind('/');
  std::string tmpDir =
      (slash == std::string::npos ? std::string(".") : socketPath.substr(0, slash)) + "/.morvak-XXXXXX";
  if (mkdtemp(tmpDir.data()) == nullptr) return false;
  const std::string tmpPath = tmpDir + "/s";
  const instance::CLocalAddress addr(tmpPath);
  const int fd = addr.Valid() ? socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
  bool ok = fd >= 0 && bind(fd, addr.Get(), addr.Size()) == 0;
  ok = ok && chmod(tmpPath.c_str(), S_IRWXU) == 0 && listen(fd, SOMAXCONN) == 0;
  // We hold the instance lock, so a socket file left at the place is stale.
  ok = ok && std::rename(tmpPath.c_str(), socketPath.c_str()) == 0;
  unlink(tmpPath.c_str());
  rmdir(tmpDir.c_str());
  if (!ok) {
    if (fd >= 0) close(fd);
    return false;
  }
  m_fd = fd;
  m_path = socketPath;
  m_accept = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(m_accept, &QSocketNotifier::activated, this, [this] { Accept(); });
  return true;
}

void CWakeServer::Accept() {
  for (;;) {
    const int c = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR) continue;
      return;
    }
    new CWakeClient(c, this);
  }
}

void CWakeServer::Close() {
  delete m_accept;
  m_accept = nullptr;
  const QObjectList clients = children();  // the open connections
  for (QObject* c : clients) delete c;
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (!m_path.empty()) unlink(m_path.c_str());
  m_path.clear();
}

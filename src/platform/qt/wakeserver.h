// The running instance's end of the single-instance wake-up: a local socket
// that takes request lines from a second start (instance::ParseWakeRequest),
// posts the message to the window with the line's title, and answers with
// the window's handle in hex (0 when none). Plain POSIX sockets watched by the
// event loop, so start-up does not load a network library for one socket.
#pragma once
#include <QObject>
#include <string>

class QSocketNotifier;

class CWakeServer : public QObject {
 public:
  explicit CWakeServer(QObject* parent = nullptr);
  ~CWakeServer() override;
  bool Listen(const std::string& socketPath);
  void Close();

 private:
  void Accept();
  int m_fd = -1;
  QSocketNotifier* m_accept = nullptr;
  std::string m_path;
};

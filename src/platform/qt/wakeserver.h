// The running instance's end of the single-instance wake-up: a local socket
// that takes "POST <msg> <wParam> <lParam> <title>" lines from a second
// start, posts the message to the window with that title, and answers with
// the window's handle in hex (0 when none).
#pragma once
#include <QObject>
#include <string>

class QLocalServer;

class CWakeServer : public QObject {
 public:
  explicit CWakeServer(QObject* parent = nullptr);
  bool Listen(const std::string& socketPath);
  void Close();

 private:
  QLocalServer* m_server;
  std::string m_path;
};

#include "platform/qt/wakeserver.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

#include "core/base/strutil.h"
#include "platform/msghub.h"

CWakeServer::CWakeServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QLocalSocket::readyRead, s, [s] {
        if (!s->canReadLine()) {
          if (s->bytesAvailable() > 4096) s->abort();  // not one of ours
          return;
        }
        QByteArray line = s->readLine(4096).trimmed();
        QList<QByteArray> parts = line.split(' ');
        quintptr found = 0;
        if (parts.size() >= 4 && parts[0] == "POST") {
          UINT msg = parts[1].toUInt();
          WPARAM w = parts[2].toULongLong();
          LPARAM l = parts[3].toLongLong();
          QByteArray title = line.mid(parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size() + 4);
          HWND h = msghub::FindWindow(FromUtf8(title.toStdString()));
          if (h) PostMessage(h, msg, w, l);
          found = reinterpret_cast<quintptr>(h);
        }
        s->write(QByteArray::number(qulonglong(found), 16) + "\n");
        s->flush();
        s->disconnectFromServer();
      });
    }
  });
}

bool CWakeServer::Listen(const std::string& socketPath) {
  m_path = socketPath;
  // We hold the instance lock, so a socket file left here is stale.
  QLocalServer::removeServer(QString::fromStdString(socketPath));
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  return m_server->listen(QString::fromStdString(socketPath));
}

void CWakeServer::Close() {
  if (m_server->isListening()) m_server->close();
  if (!m_path.empty()) unlink(m_path.c_str());
  m_path.clear();
}

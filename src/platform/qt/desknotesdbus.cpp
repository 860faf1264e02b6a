#include "platform/qt/desknotesdbus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace {

QDBusMessage Method(const char* name) {
  return QDBusMessage::createMethodCall(QLatin1String(CDBusDeskNotes::kService), QLatin1String(CDBusDeskNotes::kPath),
                                        QLatin1String(CDBusDeskNotes::kService), QLatin1String(name));
}

bool Answered(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1;
}

}  // namespace

CDBusDeskNotes::CDBusDeskNotes(BusFn bus) : m_bus(std::move(bus)) {}

CDBusDeskNotes::~CDBusDeskNotes() = default;

void CDBusDeskNotes::Show(const DeskNote& note) {
  m_waiting = note;
  Next();
}

void CDBusDeskNotes::Next() {
  if (m_busy || !m_waiting) return;
  QDBusConnection bus = m_bus ? m_bus() : QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    m_waiting.reset();
    return;
  }
  if (!m_markup) {
    Call(bus, Method("GetCapabilities"), [this](const QDBusMessage& reply) {
      if (Answered(reply))
        m_markup = reply.arguments()[0].toStringList().contains(QLatin1String("body-markup"));
      else
        m_waiting.reset();
    });
    return;
  }
  const DeskNote note = std::move(*m_waiting);
  m_waiting.reset();
  QString body = QString::fromStdU16String(note.body);
  if (*m_markup) body = body.toHtmlEscaped();
  // A transient note stays out of the desktop's list of past notes.
  const QVariantMap hints{{QStringLiteral("transient"), true}};
  QDBusMessage call = Method("Notify");
  call << QString::fromStdU16String(note.app) << m_lastId << QString() << QString::fromStdU16String(note.summary)
       << body << QStringList() << hints << qint32(note.timeoutMs);
  Call(bus, call, [this](const QDBusMessage& reply) {
    if (Answered(reply)) {
      m_lastId = reply.arguments()[0].toUInt();
    } else {
      // The service may have gone, or another taken its place.
      m_markup.reset();
      m_lastId = 0;
    }
  });
}

void CDBusDeskNotes::Call(QDBusConnection& bus, const QDBusMessage& call,
                          std::function<void(const QDBusMessage&)> done) {
  m_busy = true;
  // The watcher reports on the event loop even when the call failed at once.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), &m_calls);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_calls, [this, watcher, done = std::move(done)] {
    const QDBusMessage reply = watcher->reply();
    watcher->deleteLater();
    m_busy = false;
    done(reply);
    Next();
  });
}

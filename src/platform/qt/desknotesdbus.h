// The desktop's notification service (org.freedesktop.Notifications on a
// D-Bus connection, the session bus by default) as the sender of the
// program's notes. Every call is asynchronous: Show returns at once, and the
// service's answers arrive through the event loop of the thread the sender
// lives on. One call is on its way at a time; a note handed over meanwhile
// waits, and a newer one takes its place. Before the first note the service
// is asked what it can do (a service that reads markup in a note's body gets
// the body's text escaped). A call that fails (no bus, no service on it, no
// answer in time) drops its note, and the service is asked again before the
// next one. Each note takes the place of the last one the service took.
#pragma once
#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>

#include "platform/desknotes.h"

class QDBusMessage;

class CDBusDeskNotes : public IDeskNotes {
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  // How long a call may wait for its answer before it counts as failed.
  static constexpr int kCallTimeoutMs = 5000;

  // The connection, asked for at each note; empty: the session bus.
  using BusFn = std::function<QDBusConnection()>;
  explicit CDBusDeskNotes(BusFn bus = {});
  ~CDBusDeskNotes() override;
  CDBusDeskNotes(const CDBusDeskNotes&) = delete;
  CDBusDeskNotes& operator=(const CDBusDeskNotes&) = delete;

  void Show(const DeskNote& note) override;
  // True while a call is on its way to the service or a note waits for one.
  bool Busy() const { return m_busy || m_waiting.has_value(); }

 private:
  // Sends the waiting note, or first asks for the service's capabilities,
  // unless a call is on its way.
  void Next();
  // Makes the call; `done` gets the answer (or the error) on the event loop,
  // then the next call goes.
  void Call(QDBusConnection& bus, const QDBusMessage& call, std::function<void(const QDBusMessage&)> done);

  BusFn m_bus;
  QObject m_calls;  // owns the watchers of the calls on their way
  bool m_busy = false;
  std::optional<DeskNote> m_waiting;
  std::optional<bool> m_markup;  // unknown until the service has told
  uint m_lastId = 0;             // the service's id of the last note it took
};

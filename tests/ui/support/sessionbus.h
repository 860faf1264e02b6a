// A D-Bus session bus of a test's own, and a notification service of the
// test's own on it.
//
// The bus is a real dbus-daemon with a configuration of its own: a session
// bus listening in a private folder that starts no service on demand, so that
// no notification service of the machine's ever answers in the test's place.
// The service (org.freedesktop.Notifications) lives on a connection of the
// test program to that bus and answers on the test's thread, while the test
// runs its events: it records every note it is given, answers Notify with ids
// from 1, GetCapabilities with the capabilities it was made with,
// GetServerInformation and CloseNotification; held, it keeps its answers back
// until it is let go. A silent bus takes connections and never says a word.
// A tray watcher (org.kde.StatusNotifierWatcher) stands for a desktop whose
// tray speaks the StatusNotifier protocol: it records the icons registered
// with it and says a host (the desktop's tray) is there.
#pragma once
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <sys/types.h>

#include <memory>
#include <vector>

class TempDir;

namespace testsupport {

class SessionBus {
 public:
  SessionBus();
  ~SessionBus();  // closes the connections made here, then ends the daemon
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // Starts dbus-daemon; false when it gave no address within a deadline.
  bool Start();
  // The address a client connects to.
  const QString& Address() const { return m_address; }
  // A connection of this program to the bus, under a name of its own.
  QDBusConnection Connect(const QString& name);
  // Stops the daemon where it is (SIGSTOP), as a frozen bus; false lets it
  // go on.
  void Freeze(bool frozen);

 private:
  std::unique_ptr<TempDir> m_dir;
  pid_t m_pid = -1;
  QString m_address;
  QStringList m_names;
};

// A socket where a bus would be, which takes every connection and never
// answers on it: the system queues the connections, nobody reads them.
class SilentBus {
 public:
  SilentBus();
  ~SilentBus();
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
  // Empty when the socket could not be made.
  const QString& Address() const { return m_address; }

 private:
  std::unique_ptr<TempDir> m_dir;
  int m_fd = -1;
  QString m_address;
};

// One Notify call as the service got it.
struct NoteCall {
  QString app;
  uint replacesId = 0;
  QString icon, summary, body;
  QStringList actions;
  QVariantMap hints;
  int timeoutMs = 0;
};

class NoteService : public QDBusVirtualObject {
 public:
  explicit NoteService(QStringList capabilities = {QStringLiteral("body")});
  ~NoteService() override;
  // Takes the service's name on `bus` and answers there; false when the name
  // or the object could not be taken.
  bool Register(QDBusConnection bus);
  // Gives the name up: nobody answers any more.
  void Unregister();
  // While held, calls are taken (and Notify recorded) but not answered.
  void Hold(bool held);

  const std::vector<NoteCall>& Notes() const { return m_notes; }
  int CapabilityQueries() const { return m_capabilityQueries; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
  QString introspect(const QString& path) const override;

 private:
  void Answer(const QDBusMessage& call, const QDBusConnection& connection);
  QStringList m_capabilities;
  std::unique_ptr<QDBusConnection> m_bus;
  bool m_held = false;
  std::vector<std::pair<QDBusMessage, QDBusConnection>> m_unanswered;
  std::vector<NoteCall> m_notes;
  int m_capabilityQueries = 0;
  uint m_nextId = 1;
};

// The desktop's StatusNotifier watcher with a host registered.
class TrayWatcher : public QDBusVirtualObject {
 public:
  // An icon as it was registered: the service and object that answer for it.
  struct Item {
    QString service, path;
  };
  ~TrayWatcher() override;
  // Takes the watcher's name on `bus` and answers there; false when the name
  // or the object could not be taken.
  bool Register(QDBusConnection bus);
  const std::vector<Item>& Items() const { return m_items; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
  QString introspect(const QString& path) const override;

 private:
  std::unique_ptr<QDBusConnection> m_bus;
  std::vector<Item> m_items;
};

}  // namespace testsupport

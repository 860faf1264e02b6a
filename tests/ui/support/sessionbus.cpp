/*
 * Runs a private dbus-daemon for a test and plays a notification service and a StatusNotifier
 * watcher on it. SessionBus writes a config into its temp folder, starts the daemon with its
 * address sent down a pipe, and hands out named connections that its destructor closes before
 * ending the daemon. NoteService and TrayWatcher are virtual objects that answer calls on
 * whichever connection registered them. NoteService records Notify calls and, while held, queues
 * its replies until Hold(false) sends them in the order they came. SilentBus only binds and
 * listens on a socket, with no code here that accepts or reads.
 */
#include "ui/support/sessionbus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>

#include <algorithm>
#include <chrono>
#include <string>

#include "support/childprocess.h"
#include "support/tempdir.h"
#include "support/waituntil.h"

namespace testsupport {

namespace {
// Register and Unregister take and give up this name and path together.
constexpr const char* kNoteService = "org.freedesktop.Notifications";
constexpr const char* kNotePath = "/org/freedesktop/Notifications";
constexpr const char* kTrayWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kTrayWatcherPath = "/StatusNotifierWatcher";
}  // namespace

// The folder holds the config, the listening socket and the daemon's log for as long as the bus
// lives.
SessionBus::SessionBus() : m_dir(std::make_unique<TempDir>()) {}

SessionBus::~SessionBus() {
  // The connections are closed first, while the daemon still runs to see them go.
  for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    kill(m_pid, SIGCONT);  // a frozen daemon takes its signal once it goes on
    WaitExit(m_pid, std::chrono::seconds(10));
  }
}

bool SessionBus::Start() {
  // A session bus in the test's folder; no <servicedir>, so nothing is
  // started on demand.
  const std::string config = m_dir->write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + m_dir->path() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
  // The daemon prints its address on fd 3, which is the write end of this pipe in the child.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  ChildProgram daemon;
  daemon.args = {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=3"};
  daemon.stdoutFile = "/dev/null";
  daemon.stderrFile = m_dir->file("dbus-daemon.txt");
  daemon.fd3 = fds[1];
  m_pid = StartChild(daemon);
  // With the parent's copy of the write end closed, read returns 0 once the daemon's copy closes,
  // so a daemon that dies ends the loop early.
  close(fds[1]);
  std::string address;
  pollfd p{fds[0], POLLIN, 0};
  char buf[256];
  // Reads until a newline has come, a poll waits kWaitDeadline with no data, or read hits end or
  // error. Each poll gets the full deadline again.
  for (ssize_t n; address.find('\n') == std::string::npos &&
                  poll(&p, 1, int(std::chrono::milliseconds(kWaitDeadline).count())) == 1 &&
                  (n = read(fds[0], buf, sizeof buf)) > 0;)
    address.append(buf, size_t(n));
  close(fds[0]);
  // A failed start (m_pid <= 0), or an address without its closing newline, counts as no address.
  // The newline itself is dropped from the kept address.
  if (m_pid <= 0 || address.empty() || address.back() != '\n') return false;
  address.pop_back();
  m_address = QString::fromStdString(address);
  return true;
}

QDBusConnection SessionBus::Connect(const QString& name) {
  // The name is recorded whatever the connection's outcome, so the destructor disconnects every
  // name handed out here.
  m_names << name;
  return QDBusConnection::connectToBus(m_address, name);
}

void SessionBus::Freeze(bool frozen) {
  // This does nothing when the daemon never started.
  if (m_pid > 0) kill(m_pid, frozen ? SIGSTOP : SIGCONT);
}

SilentBus::SilentBus() : m_dir(std::make_unique<TempDir>()) {
  const std::string path = m_dir->file("bus");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Because of this check, the zeroed address keeps at least one zero byte after the copied path,
  // which terminates it. A longer path leaves the address empty.
  if (path.size() >= sizeof addr.sun_path) return;
  std::copy(path.begin(), path.end(), addr.sun_path);
  m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Any failure leaves m_address empty. A socket that was opened stays in m_fd and is closed by
  // the destructor.
  if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(m_fd, 16) != 0)
    return;
  m_address = QStringLiteral("unix:path=") + QString::fromStdString(path);
}

SilentBus::~SilentBus() {
  if (m_fd >= 0) close(m_fd);
}

NoteService::NoteService(QStringList capabilities) : m_capabilities(std::move(capabilities)) {}

NoteService::~NoteService() { Unregister(); }

bool NoteService::Register(QDBusConnection bus) {
  // Any earlier registration is given up first, so the service holds its name on at most one
  // connection.
  Unregister();
  if (!bus.registerVirtualObject(QLatin1String(kNotePath), this, QDBusConnection::SingleNode)) return false;
  // m_bus is set only once the object is registered. If the name cannot be taken, m_bus stays set,
  // so Unregister still removes the object.
  m_bus = std::make_unique<QDBusConnection>(bus);
  return bus.registerService(QLatin1String(kNoteService));
}

void NoteService::Unregister() {
  if (!m_bus) return;
  m_bus->unregisterService(QLatin1String(kNoteService));
  m_bus->unregisterObject(QLatin1String(kNotePath));
  m_bus.reset();
}

void NoteService::Hold(bool held) {
  m_held = held;
  if (held) return;
  // The waiting calls are answered in the order they arrived. The clear leaves the moved-from
  // queue known to be empty.
  auto waiting = std::move(m_unanswered);
  m_unanswered.clear();
  for (auto& [call, connection] : waiting) Answer(call, connection);
}

bool NoteService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  // Calls on any other interface are reported as not handled.
  if (message.interface() != QLatin1String(kNoteService)) return false;
  const QList<QVariant> a = message.arguments();
  if (message.member() == QLatin1String("Notify")) {
    // A Notify with any other signature is not handled, so the reads of a[0] to a[7] below only
    // run on eight arguments.
    if (message.signature() != QLatin1String("susssasa{sv}i")) return false;
    NoteCall note;
    note.app = a[0].toString();
    note.replacesId = a[1].toUInt();
    note.icon = a[2].toString();
    note.summary = a[3].toString();
    note.body = a[4].toString();
    note.actions = a[5].toStringList();
    note.hints = qdbus_cast<QVariantMap>(a[6]);
    note.timeoutMs = a[7].toInt();
    m_notes.push_back(note);
  } else if (message.member() == QLatin1String("GetCapabilities")) {
    // GetServerInformation and CloseNotification are accepted without being recorded.
    ++m_capabilityQueries;
  } else if (message.member() != QLatin1String("GetServerInformation") &&
             message.member() != QLatin1String("CloseNotification")) {
    return false;
  }
  // A held call keeps its message and its connection, so Answer can later reply on the connection
  // it came from.
  if (m_held)
    m_unanswered.emplace_back(message, connection);
  else
    Answer(message, connection);
  return true;
}

void NoteService::Answer(const QDBusMessage& call, const QDBusConnection& connection) {
  QList<QVariant> out;
  const QString member = call.member();
  if (member == QLatin1String("Notify")) {
    const uint replaces = call.arguments()[1].toUInt();
    // For example, a Notify replacing id 5 gets 5 back. With 0, the first new note gets 1 and the
    // next gets 2; the counter only moves for new notes.
    out << QVariant::fromValue(replaces != 0 ? replaces : m_nextId++);
  } else if (member == QLatin1String("GetCapabilities")) {
    out << m_capabilities;
  } else if (member == QLatin1String("GetServerInformation")) {
    out << QStringLiteral("test notes") << QStringLiteral("morvak tests") << QStringLiteral("1")
        << QStringLiteral("1.2");
  }
  // CloseNotification gets an empty reply, and no code here sends NotificationClosed.
  connection.send(call.createReply(out));
}

// The same interface text is returned for any path asked about.
QString NoteService::introspect(const QString&) const {
  return QStringLiteral(R"(<interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface>
)");
}

// Only what Register took is removed. A watcher that never registered leaves m_bus null, so
// nothing happens.
TrayWatcher::~TrayWatcher() {
  if (!m_bus) return;
  m_bus->unregisterService(QLatin1String(kTrayWatcher));
  m_bus->unregisterObject(QLatin1String(kTrayWatcherPath));
}

// As in NoteService, m_bus is set only after the object is registered.
bool TrayWatcher::Register(QDBusConnection bus) {
  if (!bus.registerVirtualObject(QLatin1String(kTrayWatcherPath), this, QDBusConnection::SingleNode)) return false;
  m_bus = std::make_unique<QDBusConnection>(bus);
  return bus.registerService(QLatin1String(kTrayWatcher));
}

bool TrayWatcher::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString member = message.member();
  const QList<QVariant> a = message.arguments();
  QList<QVariant> out;
  if (message.interface() == QLatin1String(kTrayWatcher) && member == QLatin1String("RegisterStatusNotifierItem") &&
      a.size() == 1) {
    // The item names its service, or (some programs) its object on the
    // caller's connection.
    const QString named = a[0].toString();
    // For example, "/StatusNotifierItem" is recorded under the caller's unique name with that
    // path. A service name such as ":1.42" is recorded with the default path
    // "/StatusNotifierItem".
    if (named.startsWith('/'))
      m_items.push_back({message.service(), named});
    else
      m_items.push_back({named, QStringLiteral("/StatusNotifierItem")});
  } else if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
             member == QLatin1String("Get") && a.size() == 2) {
    // The property name is Get's second argument; the interface named in the first is not checked.
    const QString name = a[1].toString();
    if (name == QLatin1String("IsStatusNotifierHostRegistered"))
      out << QVariant::fromValue(QDBusVariant(true));
    else if (name == QLatin1String("ProtocolVersion"))
      out << QVariant::fromValue(QDBusVariant(0));
    else if (name == QLatin1String("RegisteredStatusNotifierItems"))
      out << QVariant::fromValue(QDBusVariant(QStringList()));
    else
      return false;
  } else {
    return false;
  }
  // Only the two cases above reach here: a registration gets an empty reply, and a property gets
  // its variant.
  connection.send(message.createReply(out));
  return true;
}

// Each path gets the same text, listing the properties handleMessage answers through Get.
QString TrayWatcher::introspect(const QString&) const {
  return QStringLiteral(R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface>
)");
}

}  // namespace testsupport

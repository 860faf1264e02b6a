#include "platform/qt/desknotesdbus.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

struct CDBusDeskNotes::Shared {
  std::mutex lock;
  std::condition_variable ended;
  std::string address;              // where the bus is; empty: no bus
  std::optional<DeskNote> waiting;  // the note the thread is to send next
  bool working = false;             // the thread has a call on its way or a note in hand
  bool stop = false;
  bool done = false;  // the thread has left its work
  int wake = -1;      // an eventfd the thread waits on beside the bus

  ~Shared() {
    if (wake >= 0) close(wake);
  }
  void Wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake, &one, sizeof one);
  }
};

namespace {

using Clock = std::chrono::steady_clock;

QByteArray Utf8(const std::u16string& s) { return QString::fromStdU16String(s).toUtf8(); }

// A reply with exactly one argument of `type`, which `it` then points at.
bool OneArgument(DBusMessage* reply, int type, DBusMessageIter* it) {
  return dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN && dbus_message_iter_init(reply, it) &&
         dbus_message_iter_get_arg_type(it) == type && !dbus_message_iter_has_next(it);
}

// The sender's thread: its connection to the bus, and the one call on its
// way with the time by which it counts as failed. Everything here waits on
// the bus's socket and the wake-up together, never on one alone.
class Link {
 public:
  explicit Link(CDBusDeskNotes::Shared& shared) : m_shared(shared) {}
  ~Link() { Disconnect(); }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  void Run() {
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(m_shared.lock);
        if (m_shared.stop) return;
      }
      Next();
      Wait();
      Read();
      if (m_conn && !dbus_connection_get_is_connected(m_conn)) {
        // The bus closed the connection (or never let the program in).
        if (m_call) Failed(std::exchange(m_call, std::nullopt)->step);
        Disconnect();
      } else if (m_call && Clock::now() >= m_call->deadline) {
        Failed(std::exchange(m_call, std::nullopt)->step);
      }
    }
  }

 private:
  enum class Step { Hello, Capabilities, Notify };
  struct Call {
    Step step;
    dbus_uint32_t serial;
    Clock::time_point deadline;
  };

  // Makes the next call when none is on its way: joins the bus, asks the
  // service what it can do, or sends the waiting note.
  void Next() {
    if (m_call) return;
    std::optional<DeskNote> note;
    {
      std::lock_guard<std::mutex> hold(m_shared.lock);
      m_shared.working = m_shared.waiting.has_value();
      if (!m_shared.working) return;
      if (m_conn && m_markup) note = std::exchange(m_shared.waiting, std::nullopt);
    }
    bool sent;
    if (!m_conn)
      sent = Connect();
    else if (!m_markup)
      sent = Send(Step::Capabilities, Method("GetCapabilities"));
    else
      sent = Send(Step::Notify, NotifyCall(*note));
    if (!sent) DropWaiting();
  }

  // Opens the connection and says Hello, which the bus answers once it has
  // let the program in. Opening a local socket does not wait for the bus.
  bool Connect() {
    std::string address;
    {
      std::lock_guard<std::mutex> hold(m_shared.lock);
      address = m_shared.address;
    }
    if (address.empty()) return false;
    DBusError error;
    dbus_error_init(&error);
    m_conn = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (!m_conn) return false;
    dbus_connection_set_exit_on_disconnect(m_conn, FALSE);
    if (!dbus_connection_set_watch_functions(m_conn, AddWatch, RemoveWatch, nullptr, this, nullptr)) {
      Disconnect();
      return false;
    }
    if (Send(Step::Hello,
             dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello")))
      return true;
    Disconnect();
    return false;
  }

  void Disconnect() {
    if (!m_conn) return;
    dbus_connection_close(m_conn);
    dbus_connection_unref(m_conn);
    m_conn = nullptr;
    m_watches.clear();
    m_joined = false;
    m_markup.reset();
    m_lastId = 0;
  }

  static DBusMessage* Method(const char* name) {
    return dbus_message_new_method_call(CDBusDeskNotes::kService, CDBusDeskNotes::kPath, CDBusDeskNotes::kService,
                                        name);
  }

  DBusMessage* NotifyCall(const DeskNote& note) const {
    DBusMessage* call = Method("Notify");
    if (!call) return nullptr;
    const QByteArray app = Utf8(note.app), summary = Utf8(note.summary);
    QString bodyText = QString::fromStdU16String(note.body);
    if (*m_markup) bodyText = bodyText.toHtmlEscaped();
    const QByteArray body = bodyText.toUtf8();
    const char* strings[] = {app.constData(), "", summary.constData(), body.constData()};
    const char* transient = "transient";  // kept out of the desktop's list of past notes
    const dbus_uint32_t replaces = m_lastId;
    const dbus_bool_t yes = TRUE;
    const dbus_int32_t timeoutMs = note.timeoutMs;
    DBusMessageIter it, actions, hints, entry, value;
    dbus_message_iter_init_append(call, &it);
    bool ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &strings[0]) &&
              dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces);
    for (int i = 1; i < 4; ++i) ok = ok && dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &strings[i]);
    ok = ok && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &actions) &&
         dbus_message_iter_close_container(&it, &actions) &&
         dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
         dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
         dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &transient) &&
         dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &value) &&
         dbus_message_iter_append_basic(&value, DBUS_TYPE_BOOLEAN, &yes) &&
         dbus_message_iter_close_container(&entry, &value) && dbus_message_iter_close_container(&hints, &entry) &&
         dbus_message_iter_close_container(&it, &hints) &&
         dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &timeoutMs);
    if (!ok) {
      dbus_message_unref(call);
      return nullptr;
    }
    return call;
  }

  // Queues the call; the socket takes it when it can.
  bool Send(Step step, DBusMessage* call) {
    if (!call) return false;
    dbus_uint32_t serial = 0;
    const bool sent = dbus_connection_send(m_conn, call, &serial);
    dbus_message_unref(call);
    if (!sent) return false;
    m_call = Call{step, serial, Clock::now() + std::chrono::milliseconds(CDBusDeskNotes::kCallTimeoutMs)};
    return true;
  }

  // Drops the waiting note; with no call on its way the thread is idle then,
  // whatever wakes it next.
  void DropWaiting() {
    std::lock_guard<std::mutex> hold(m_shared.lock);
    m_shared.waiting.reset();
    m_shared.working = m_call.has_value();
  }

  // Waits for the bus's socket, a wake-up or the call's deadline.
  void Wait() {
    std::vector<pollfd> fds{{m_shared.wake, POLLIN, 0}};
    std::vector<DBusWatch*> polled;
    for (DBusWatch* w : m_watches) {
      if (!dbus_watch_get_enabled(w)) continue;
      const unsigned flags = dbus_watch_get_flags(w);
      fds.push_back({dbus_watch_get_unix_fd(w),
                     short(((flags & DBUS_WATCH_READABLE) ? POLLIN : 0) | ((flags & DBUS_WATCH_WRITABLE) ? POLLOUT : 0)),
                     0});
      polled.push_back(w);
    }
    int timeoutMs = -1;
    if (m_call) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_call->deadline - Clock::now()).count();
      timeoutMs = int(std::clamp<long long>(left, 0, CDBusDeskNotes::kCallTimeoutMs));
    }
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] const ssize_t n = read(m_shared.wake, &count, sizeof count);
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      const short got = fds[i + 1].revents;
      // Handling one watch may remove the others (a closed connection).
      if (got == 0 || std::find(m_watches.begin(), m_watches.end(), polled[i]) == m_watches.end()) continue;
      unsigned flags = 0;
      if (got & POLLIN) flags |= DBUS_WATCH_READABLE;
      if (got & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
      if (got & POLLERR) flags |= DBUS_WATCH_ERROR;
      if (got & POLLHUP) flags |= DBUS_WATCH_HANGUP;
      dbus_watch_handle(polled[i], flags);
    }
  }

  // Takes the messages that came; the answer to the call on its way is
  // acted on, everything else (the bus's signals, late answers) dropped.
  void Read() {
    for (DBusMessage* message; m_conn && (message = dbus_connection_pop_message(m_conn)) != nullptr;) {
      const int type = dbus_message_get_type(message);
      if (m_call && dbus_message_get_reply_serial(message) == m_call->serial &&
          (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR))
        Answered(std::exchange(m_call, std::nullopt)->step, message);
      dbus_message_unref(message);
    }
  }

  void Answered(Step step, DBusMessage* reply) {
    DBusMessageIter it;
    switch (step) {
      case Step::Hello:
        m_joined = OneArgument(reply, DBUS_TYPE_STRING, &it);
        if (!m_joined) Failed(step);
        return;
      case Step::Capabilities:
        if (OneArgument(reply, DBUS_TYPE_ARRAY, &it) && dbus_message_iter_get_element_type(&it) == DBUS_TYPE_STRING) {
          m_markup = false;
          DBusMessageIter names;
          for (dbus_message_iter_recurse(&it, &names); dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING;
               dbus_message_iter_next(&names)) {
            const char* name = nullptr;
            dbus_message_iter_get_basic(&names, &name);
            if (std::strcmp(name, "body-markup") == 0) m_markup = true;
          }
        } else {
          Failed(step);
        }
        return;
      case Step::Notify:
        if (OneArgument(reply, DBUS_TYPE_UINT32, &it)) {
          dbus_uint32_t id = 0;
          dbus_message_iter_get_basic(&it, &id);
          m_lastId = id;
        } else {
          Failed(step);
        }
        return;
    }
  }

  // A call that failed (an error, no answer in time, the connection gone).
  void Failed(Step step) {
    switch (step) {
      case Step::Hello:
        // A bus that does not let the program in is tried again at the next note.
        Disconnect();
        DropWaiting();
        return;
      case Step::Capabilities:
        DropWaiting();
        return;
      case Step::Notify:
        // The service may have gone, or another taken its place.
        m_markup.reset();
        m_lastId = 0;
        return;
    }
  }

  static dbus_bool_t AddWatch(DBusWatch* watch, void* link) {
    static_cast<Link*>(link)->m_watches.push_back(watch);
    return TRUE;
  }
  static void RemoveWatch(DBusWatch* watch, void* link) {
    auto& watches = static_cast<Link*>(link)->m_watches;
    watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
  }

  CDBusDeskNotes::Shared& m_shared;
  DBusConnection* m_conn = nullptr;
  std::vector<DBusWatch*> m_watches;
  std::optional<Call> m_call;
  bool m_joined = false;         // the bus answered Hello
  std::optional<bool> m_markup;  // unknown until the service has told
  dbus_uint32_t m_lastId = 0;    // the service's id of the last note it took
};

}  // namespace

CDBusDeskNotes::CDBusDeskNotes(std::string address) : m_shared(std::make_shared<Shared>()) {
  m_shared->address = address.empty() ? SessionBusAddress() : std::move(address);
  m_shared->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_shared->wake < 0) return;  // no thread: every note is dropped
  m_thread = std::thread([shared = m_shared] {
    {
      Link link(*shared);
      link.Run();
    }
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->done = true;
    shared->ended.notify_all();
  });
}

CDBusDeskNotes::~CDBusDeskNotes() {
  if (!m_thread.joinable()) return;
  std::unique_lock<std::mutex> hold(m_shared->lock);
  m_shared->stop = true;
  m_shared->waiting.reset();
  m_shared->Wake();
  const bool ended =
      m_shared->ended.wait_for(hold, std::chrono::milliseconds(kStopWaitMs), [&] { return m_shared->done; });
  hold.unlock();
  // A thread still opening a connection (a socket that does not take it)
  // keeps what it uses and goes with the process.
  if (ended)
    m_thread.join();
  else
    m_thread.detach();
}

void CDBusDeskNotes::Show(const DeskNote& note) {
  if (!m_thread.joinable()) return;
  std::lock_guard<std::mutex> hold(m_shared->lock);
  m_shared->waiting = note;
  m_shared->Wake();
}

bool CDBusDeskNotes::Busy() const {
  std::lock_guard<std::mutex> hold(m_shared->lock);
  return m_shared->working || m_shared->waiting.has_value();
}

std::string CDBusDeskNotes::SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string path = std::string(runtime) + "/bus";
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  char* escaped = dbus_address_escape_value(path.c_str());
  if (!escaped) return {};
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
}

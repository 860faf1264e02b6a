// The desktop's notification service (org.freedesktop.Notifications on a
// D-Bus bus, the session bus by default) as the sender of the program's
// notes. The bus is reached on a thread of the sender's own, through a
// connection of its own, never on the thread that hands a note over: Show
// returns at once even when the bus does not answer at all (a frozen bus
// daemon, a socket that takes the connection and says nothing). One call is
// on its way at a time; a note handed over meanwhile waits, and a newer one
// takes its place. Before the first note the bus is joined and the service
// asked what it can do (a service that reads markup in a note's body gets the
// body's text escaped). A call that fails (no bus, no service on it, no
// answer in time) drops its note; the service is asked again before the next
// one, and a bus that did not let the program in is tried again at the next
// note. Each note takes the place of the last one the service took. Ending
// the sender waits for its thread briefly at most.
#pragma once
#include <memory>
#include <string>
#include <thread>

#include "platform/desknotes.h"

class CDBusDeskNotes : public IDeskNotes {
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  // How long a call (joining the bus included) may wait for its answer
  // before it counts as failed.
  static constexpr int kCallTimeoutMs = 5000;
  // How long ending the sender waits for its thread, which is then left to
  // the end of the process.
  static constexpr int kStopWaitMs = 1000;

  // `address`: the bus's D-Bus address; empty: the session bus's, from the
  // environment (DBUS_SESSION_BUS_ADDRESS, else the bus in XDG_RUNTIME_DIR),
  // read at each connection.
  explicit CDBusDeskNotes(std::string address = {});
  ~CDBusDeskNotes() override;
  CDBusDeskNotes(const CDBusDeskNotes&) = delete;
  CDBusDeskNotes& operator=(const CDBusDeskNotes&) = delete;

  void Show(const DeskNote& note) override;
  // True while a call is on its way to the bus or a note waits for one.
  bool Busy() const;

  // The session bus's address from the environment; empty when there is none.
  static std::string SessionBusAddress();

  struct Shared;  // what the sender and its thread share

 private:
  std::shared_ptr<Shared> m_shared;
  std::thread m_thread;
};

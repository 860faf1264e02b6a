/*
 * Runs an XSMP session manager for tests on a thread of its own. The constructor sets up SMlib,
 * opens the ICE listeners, keeps their network ids as the address and starts Run. Run polls each
 * listener and each client's ICE connection, accepts new connections and hands input to ICE. ICE
 * then calls NewClient and the per-client callbacks it installs, which answer at once and log each
 * step. Other threads only set atomic flags, read atomic counters, or read the step log under its
 * mutex. The destructor stops and joins that thread before it closes the connections that are
 * left.
 */
#include "fakesession.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

// Accepts connections from any host, both for SMlib and for each ICE listener.
Bool AnyHost(char*) { return True; }
void NoIceIoError(IceConn) {}
// These error handlers do nothing, so a protocol error from a client is swallowed instead of
// reaching the library's default handling.
void NoIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void NoSmsError(SmsConn, Bool, int, unsigned long, int, int, SmPointer) {}

}  // namespace

struct CFakeSessionManager::Impl {
  // One entry per ICE connection. sms is null until NewClient sees the connection. Nothing erases
  // an entry once its connection ends, so a client's number in the step log never changes.
  struct Client {
    IceConn ice = nullptr;
    SmsConn sms = nullptr;
    bool registered = false;
    // gone means the connection is closed: Run, Impl's destructor and the callbacks must not poll,
    // process or close it again.
    bool gone = false;
  };
  Impl();
  ~Impl();
  void Run();
  Client* Find(SmsConn sms);
  void Step(SmsConn sms, const char* what);
  static Status NewClient(SmsConn sms, SmPointer self, unsigned long* mask, SmsCallbacks* cb, char** failure);

  std::string m_address;
  int m_listenCount = 0;
  IceListenObj* m_listen = nullptr;
  std::vector<Client> m_clients;  // the manager's thread only
  bool m_ending = false;          // the manager's thread only
  // Requests from other threads: m_stop ends Run, and m_endSession asks it for one round of
  // shut-down saves.
  std::atomic<bool> m_stop{false}, m_endSession{false};
  // Counters that Registered() and SavesDone() read from any thread.
  std::atomic<int> m_registered{0}, m_saved{0};
  std::thread m_thread;
  // Mutable so the const Steps() can lock it; it guards m_steps alone.
  mutable std::mutex m_stepsLock;
  std::string m_steps;
};

CFakeSessionManager::CFakeSessionManager() : m(std::make_unique<Impl>()) {}
CFakeSessionManager::~CFakeSessionManager() = default;
const std::string& CFakeSessionManager::Address() const { return m->m_address; }
int CFakeSessionManager::Registered() const { return m->m_registered.load(); }
int CFakeSessionManager::SavesDone() const { return m->m_saved.load(); }
// Only raises the flag; Run acts on it within one poll timeout, about 10 ms.
void CFakeSessionManager::EndSession() { m->m_endSession = true; }
std::string CFakeSessionManager::Steps() const {
  std::lock_guard<std::mutex> lock(m->m_stepsLock);
  return m->m_steps;
}

// Numbers a client by its position in m_clients plus one, and the last match wins; 0 means no
// entry has this sms. Right after an accept, the new entry is the last one with a null sms. So
// Step(nullptr, "connected") with three entries, the third just added, logs "client 3 connected".
void CFakeSessionManager::Impl::Step(SmsConn sms, const char* what) {
  size_t n = 0;
  for (size_t i = 0; i < m_clients.size(); ++i)
    if (m_clients[i].sms == sms) n = i + 1;
  // The lock covers only the append; the search above reads m_clients, which only the manager's
  // thread touches.
  std::lock_guard<std::mutex> lock(m_stepsLock);
  m_steps += "client " + std::to_string(n) + " " + what + "\n";
}

// If SmsInitialize or IceListenForConnections fails, the constructor returns early: m_address
// stays empty and no thread starts. The destructor allows for this by checking joinable and
// m_listen.
CFakeSessionManager::Impl::Impl() {
  IceSetIOErrorHandler(NoIceIoError);  // the default handler ends the process
  IceSetErrorHandler(NoIceError);
  SmsSetErrorHandler(NoSmsError);
  char error[256] = {};
  // NewClient runs for each new SM client with this Impl as its data; error texts go into the
  // local buffer and are not kept.
  if (!SmsInitialize("morvak-test", "1.0", NewClient, this, AnyHost, sizeof error, error)) return;
  if (!IceListenForConnections(&m_listenCount, &m_listen, sizeof error, error)) return;
  for (int i = 0; i < m_listenCount; ++i) IceSetHostBasedAuthProc(m_listen[i], AnyHost);
  // ICE allocates the composed id list; it is copied into m_address and then freed.
  if (char* ids = IceComposeNetworkIdList(m_listenCount, m_listen)) {
    m_address = ids;
    free(ids);
  }
  m_thread = std::thread([this] { Run(); });
}

// Joins first, because m_clients belongs to the manager's thread; entries marked gone were already
// closed.
CFakeSessionManager::Impl::~Impl() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  for (Client& c : m_clients) {
    if (c.gone) continue;
    if (c.sms) SmsCleanUp(c.sms);
    // With shutdown negotiation off, the close happens at once instead of waiting for the other
    // side.
    IceSetShutdownNegotiation(c.ice, False);
    IceCloseConnection(c.ice);
  }
  if (m_listen) IceFreeListenObjs(m_listenCount, m_listen);
}

CFakeSessionManager::Impl::Client* CFakeSessionManager::Impl::Find(SmsConn sms) {
  for (Client& c : m_clients)
    if (c.sms == sms) return &c;
  return nullptr;
}

// Each pass starts a shut-down round if one was asked for, then polls every listener and client
// for up to 10 ms. It then accepts new connections and lets ICE process input on each ready
// client.
void CFakeSessionManager::Impl::Run() {
  while (!m_stop) {
    // exchange clears the flag, so each EndSession call sends exactly one round. m_ending stays
    // set, so every later save-done reply is answered with SmsDie.
    if (m_endSession.exchange(false)) {
      m_ending = true;
      for (Client& c : m_clients)
        if (c.registered && !c.gone) {
          // Save type both, shutdown True, no interaction, fast False: the save a logout asks for.
          SmsSaveYourself(c.sms, SmSaveBoth, True, SmInteractStyleNone, False);
          Step(c.sms, "asked to save for the shut-down");
        }
    }
    // Listeners come first, then one entry per client in m_clients order, so client i sits at
    // fds[m_listenCount + i]. A gone client gets fd -1, which poll skips, so that alignment holds.
    std::vector<pollfd> fds;
    for (int i = 0; i < m_listenCount; ++i) fds.push_back({IceGetListenConnectionNumber(m_listen[i]), POLLIN, 0});
    for (const Client& c : m_clients) fds.push_back({c.gone ? -1 : IceConnectionNumber(c.ice), POLLIN, 0});
    // A short timeout only to see the requests of other threads.
    if (poll(fds.data(), fds.size(), 10) <= 0) continue;
    for (int i = 0; i < m_listenCount; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      IceAcceptStatus status;
      // The new entry carries only its ICE connection; NewClient fills in sms when the client
      // starts the SM protocol on it.
      if (IceConn ice = IceAcceptConnection(m_listen[i], &status)) {
        m_clients.push_back({ice});
        Step(nullptr, "connected");
      }
    }
    // Entries pushed during this pass, by an accept above or by NewClient, have no pollfd. The
    // bound on fds.size() stops before them until the next pass.
    for (size_t i = 0; i < m_clients.size() && m_listenCount + i < fds.size(); ++i) {
      if (m_clients[i].gone || !(fds[m_listenCount + i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      IceConn ice = m_clients[i].ice;
      // The SM callbacks can run inside this call, mark the entry gone or append to m_clients. For
      // that reason the entry is indexed again afterwards instead of through a held reference.
      const IceProcessMessagesStatus s = IceProcessMessages(ice, nullptr, nullptr);
      if (s == IceProcessMessagesIOError) {
        Step(m_clients[i].sms, "lost (input/output error)");
        // After an I/O error the connection is closed here. On ConnectionClosed, ICE has closed it
        // already, so only gone is set.
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
        m_clients[i].gone = true;
      } else if (s == IceProcessMessagesConnectionClosed) {
        Step(m_clients[i].sms, "closed its connection");
        m_clients[i].gone = true;
      }
    }
  }
}

// SMlib calls this for each new SM client, with the Impl given to SmsInitialize. It links the
// SmsConn to the entry the accept made for the same IceConn, or adds an entry. It then fills every
// callback and returns 1 to accept the client.
Status CFakeSessionManager::Impl::NewClient(SmsConn sms, SmPointer data, unsigned long* mask, SmsCallbacks* cb,
                                            char**) {
  auto* self = static_cast<Impl*>(data);
  IceConn ice = SmsGetIceConnection(sms);
  bool known = false;
  for (Client& c : self->m_clients)
    if (c.ice == ice) {
      c.sms = sms;
      known = true;
    }
  if (!known) self->m_clients.push_back({ice, sms});

  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  // Registration always hands out a fresh id from SmsGenerateClientID; an id the client offers is
  // not used. If no id is made, ok is 0 and no reply is sent. A client counts only if it has an
  // entry and the reply succeeded.
  cb->register_client.callback = [](SmsConn s, SmPointer d, char*) -> Status {
    auto* m = static_cast<Impl*>(d);
    char* id = SmsGenerateClientID(s);
    const Status ok = id && SmsRegisterClientReply(s, id);
    free(id);
    if (Client* c = m->Find(s); c && ok) {
      c->registered = true;
      ++m->m_registered;
    }
    m->Step(s, ok ? "registered" : "refused registration");
    return ok;
  };
  // Interaction is granted at once, whatever type the client asks for.
  cb->interact_request.callback = [](SmsConn s, SmPointer d, int) {
    static_cast<Impl*>(d)->Step(s, "asked to interact");
    SmsInteract(s);
  };
  cb->interact_done.callback = [](SmsConn s, SmPointer d, Bool) { static_cast<Impl*>(d)->Step(s, "done interacting"); };
  // A save request from the client itself is accepted and ignored.
  cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
  // The second phase is granted as soon as the client asks for it.
  cb->save_yourself_phase2_request.callback = [](SmsConn s, SmPointer d) {
    static_cast<Impl*>(d)->Step(s, "asked for the second phase");
    SmsSaveYourselfPhase2(s);
  };
  // Every reply counts toward SavesDone, failed saves too. During a session end the client is then
  // told to die.
  cb->save_yourself_done.callback = [](SmsConn s, SmPointer d, Bool success) {
    auto* m = static_cast<Impl*>(d);
    ++m->m_saved;
    m->Step(s, success ? "saved" : "failed to save");
    if (m->m_ending) {
      SmsDie(s);
      m->Step(s, "told to die");
    }
  };
  // The reasons are freed here. The connection is then cleaned up and closed at once, and gone
  // keeps Run and the destructor from touching it again.
  cb->close_connection.callback = [](SmsConn s, SmPointer d, int count, char** reasons) {
    auto* m = static_cast<Impl*>(d);
    SmFreeReasons(count, reasons);
    m->Step(s, "said goodbye");
    if (Client* c = m->Find(s)) {
      IceConn ice = c->ice;
      SmsCleanUp(s);
      IceSetShutdownNegotiation(ice, False);
      IceCloseConnection(ice);
      c->gone = true;
    }
  };
  // Properties are not stored: those set are freed, and a request for them gets an empty list.
  cb->set_properties.callback = [](SmsConn, SmPointer, int n, SmProp** props) {
    for (int i = 0; i < n; ++i) SmFreeProperty(props[i]);
    free(props);
  };
  cb->delete_properties.callback = [](SmsConn, SmPointer, int n, char** names) {
    for (int i = 0; i < n; ++i) free(names[i]);
    free(names);
  };
  cb->get_properties.callback = [](SmsConn s, SmPointer) { SmsReturnProperties(s, 0, nullptr); };
  // Every callback enabled in the mask gets this Impl as its data, which the captureless lambdas
  // cast back.
  for (SmPointer* d : {&cb->register_client.manager_data, &cb->interact_request.manager_data,
                       &cb->interact_done.manager_data, &cb->save_yourself_request.manager_data,
                       &cb->save_yourself_phase2_request.manager_data, &cb->save_yourself_done.manager_data,
                       &cb->close_connection.manager_data, &cb->set_properties.manager_data,
                       &cb->delete_properties.manager_data, &cb->get_properties.manager_data})
    *d = self;
  return 1;
}

}  // namespace testsupport

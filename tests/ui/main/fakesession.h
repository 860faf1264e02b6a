// A session manager for tests: it speaks XSMP, the X11 session protocol, to
// the programs that connect to it (those started with SESSION_MANAGER set to
// Address()), as a desktop's session manager does. It runs on a thread of
// its own; every call here may come from any thread. (The X11 headers stay
// in the .cpp: their macros clash with Qt's.)
#pragma once
#include <memory>
#include <string>

namespace testsupport {

class CFakeSessionManager {
 public:
  // Listens at once; Address() is empty when it could not.
  CFakeSessionManager();
  ~CFakeSessionManager();
  CFakeSessionManager(const CFakeSessionManager&) = delete;
  CFakeSessionManager& operator=(const CFakeSessionManager&) = delete;

  // The SESSION_MANAGER value that leads a client here.
  const std::string& Address() const;
  // Clients registered so far, and the saves they reported done.
  int Registered() const;
  int SavesDone() const;
  // What passed between the manager and its clients so far, one step a line
  // ("client 1 registered", "client 1 asked to save", ...), for a failure
  // message that says where a session end stopped.
  std::string Steps() const;
  // Ends the session as a logout does: every registered client is asked to
  // save for a shut-down, without interaction, and told to die once it
  // reports the save done.
  void EndSession();

  struct Impl;

 private:
  std::unique_ptr<Impl> m;
};

}  // namespace testsupport

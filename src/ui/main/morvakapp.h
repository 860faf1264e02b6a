// The application object: start-up in its fixed order, the single-instance
// test, the main window's run, and shut-down.
#pragma once
#include <memory>
#include <string>

#include "base/types.h"
#include "platform/instance.h"

class CDBusDeskNotes;
class CWakeServer;

class CMorvakApp {
 public:
  CMorvakApp();
  ~CMorvakApp();

  // Runs start-up and then the main window. Returns FALSE in every case: either
  // start-up failed or the main window has already run and closed.
  BOOL InitInstance();
  int ExitInstance();

  // The user-interface font and the start flag; the lock stands for the mutex.
  BOOL m_bStarted = FALSE;
  instance::CInstanceLock m_hMutex;
  // Set when start-up ended because another instance runs.
  bool m_bAlreadyRunning = false;
  // Set when a signal ended the program and not everything could be saved.
  bool m_bEndSaveFailed = false;
  // The activation token this start got from its launcher; a second start
  // hands it to the running instance with the wake-up.
  std::string m_strActivationToken;

 private:
  std::unique_ptr<CWakeServer> m_pWake;
  std::unique_ptr<CDBusDeskNotes> m_pDeskNotes;
};

// The title, version caption and instance name step of start-up, shared with tests.
std::u16string GetMutexName();

int RunMorvakApp(int argc, char** argv);

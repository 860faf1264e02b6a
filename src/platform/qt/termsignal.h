// SIGTERM (the end of a desktop session, a service manager's stop) turned into
// a call on the user-interface thread, so the program can save and end as it
// does when the session ends, instead of being killed.
#pragma once
#include <functional>

// Installs the handler; `onTerm` runs on the thread that owns the Qt
// application after a signal (signals close together may give one call).
// Call after the QApplication exists.
void InstallTermHandler(std::function<void()> onTerm);

// The two ways the end of a desktop session reaches the program, turned into
// one call on the user-interface thread, so the program can save and end
// instead of being killed: SIGTERM (the session's or a service manager's
// stop, and the only notice a session without a session manager gives), and
// the session manager's order to end (XSMP's "die" under X11, which Qt hands
// to the application as a Quit event, after asking it to save).
#pragma once
#include <functional>

// Installs the handlers; `onEnd` runs on the thread that owns the Qt
// application, with "SIGTERM" or "session end" as the cause, after a signal
// (signals close together may give one call) or before Qt ends its event
// loops for the session manager. Call after the QApplication exists.
void InstallTermHandler(std::function<void(const char* cause)> onEnd);

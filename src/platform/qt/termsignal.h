// The ways the end of a desktop session or of its terminal reaches the
// program, turned into one call on the user-interface thread, so the program
// can save and end instead of being killed: SIGTERM (the session's or a
// service manager's stop, and the only notice a session without a session
// manager gives), SIGHUP (the terminal that started it closes), SIGINT
// (Ctrl+C in that terminal), and the session manager's order to end (XSMP's
// "die" under X11, which Qt hands to the application as a Quit event, after
// asking it to save).
#pragma once
#include <functional>

// Installs the handlers; `onEnd` runs on the thread that owns the Qt
// application, with "SIGTERM", "SIGHUP", "SIGINT" or "session end" as the
// cause, after a signal (signals close together may give one call, named
// after the first) or before Qt ends its event loops for the session
// manager. SIGHUP and SIGINT are left alone when the program was started
// with them ignored. Call after the QApplication exists.
void InstallTermHandler(std::function<void(const char* cause)> onEnd);

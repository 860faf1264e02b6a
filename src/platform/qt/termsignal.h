// The ways the end of a desktop session or of its terminal reaches the
// program, turned into one call on the user-interface thread, so the program
// can save and end instead of being killed: SIGTERM (the session's or a
// service manager's stop, and the only notice a session without a session
// manager gives), SIGHUP (the terminal that started it closes), SIGINT
// (Ctrl+C in that terminal), and the session manager's order to end (XSMP's
// "die" under X11, which Qt hands to the application as a Quit event, after
// asking it to save). Also the loss of the display: Qt ends the program
// itself when its connection to the X server or the Wayland compositor
// breaks, and the program gets one call before that.
#pragma once
#include <functional>

// Installs the handlers; `onEnd` runs on the thread that owns the Qt
// application, with "SIGTERM", "SIGHUP", "SIGINT" or "session end" as the
// cause, after a signal (signals close together may give one call, named
// after the first) or before Qt ends its event loops for the session
// manager. SIGHUP and SIGINT are left alone when the program was started
// with them ignored. Call after the QApplication exists.
void InstallTermHandler(std::function<void(const char* cause)> onEnd);

// True once SIGTERM, SIGHUP or SIGINT reached the handlers above, at once,
// before the event loop has handed it over: long work of the start-up, which
// runs before the event loop, looks here to stop early. Any thread.
bool EndSignalArrived();

// True from the moment `onEnd` is called on (a signal handed over, the
// session's end): a question or dialog that was open then was ended by it, not
// answered, and the end save has run or is running. Work that goes on after
// such a dialog returns writes nothing more.
bool ProgramEnding();

// Installs the watch for the display's loss: when Qt tells that its
// connection to the X server or the Wayland compositor broke (its warning
// just before it ends the process, with exit(1) on X11 and _exit(1) on
// Wayland, so that no code of the program's own shut-down runs), `onLoss` runs
// once, on the user-interface thread, and the process then ends as Qt ends
// it. When another thread tells it first (Wayland's event reader), that
// thread hands `onLoss` to the user-interface thread and waits for it, at
// most 10 seconds. `onLoss` must not draw: the display is gone. Messages go
// on to the handler that was installed before.
void InstallDisplayLossHandler(std::function<void()> onLoss);

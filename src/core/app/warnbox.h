// The warning box of the core: a printf-style text in a system message box
// captioned "Warning", queued (TellWhenDone) and told once the command is
// done, on the user-interface thread: an apply worker that warns never
// waits for the user.
#pragma once

// Formats into at most 1,023 characters and queues a "Warning" box.
void WarningBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

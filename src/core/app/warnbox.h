// The warning box of the core: a printf-style text in a system message box
// captioned "Warning", through the platform's message-box interface (a Qt
// box in the program, a recording in tests; from a worker thread it blocks
// until closed).
#pragma once

// Formats into at most 1,023 characters and shows a "Warning" box.
void WarningBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

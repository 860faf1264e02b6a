// Start-up timing for the start-up benchmark: when the environment variable
// MORVAK_STARTUP_MARKS names a file, each phase of start-up appends one line
// to it when it ends, "<monotonic nanoseconds> <phase>". Without the
// variable a mark only tests a flag: nothing is read, timed or written.
#pragma once

namespace startmarks {

// Notes that the start-up phase `phase` (one word) has ended now.
void Mark(const char* phase);

}  // namespace startmarks

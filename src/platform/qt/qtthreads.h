// The threads Qt runs for the program and ends with the application object:
// the global thread pool's (Qt shares the painting of a large image out to
// them) and the readers of the display connection (X11's, Wayland's). Qt
// ends each one and waits for it, but its wait returns as soon as the thread
// has run its last code: what Qt keeps for that thread (152 bytes) is freed
// only on the thread's way out of the process, after the wait. A program
// that ends before then ends with it still held by the leaving thread alone,
// which the leak checker of the test builds may then report as lost. So the
// program names the pool's threads, and waits for these threads to be gone
// before it ends.
#pragma once
#include <chrono>

namespace qtthreads {

// The name of the global pool's threads, as the system shows it.
inline constexpr const char* kPoolName = "morvak-pool";

// Gives the global pool's threads `kPoolName`. Call once the QApplication
// exists, before anything is painted.
void NamePool();

// Waits until no thread of those above is left in the process, at most
// `limit`; false when one still was. Call after the QApplication is gone,
// from the thread that had it.
bool WaitUntilGone(std::chrono::milliseconds limit);

}  // namespace qtthreads

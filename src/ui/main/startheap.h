// The heap while the program starts. Start-up decodes, crops and composes
// some tens of MB of pictures on the user-interface thread; where the first
// touch of a 4 KB page is dear (virtual machines: tens of microseconds a
// page, more than the work done on it) that touching, not the work, is most
// of start-up's time. Between Begin and End the C library keeps large blocks
// in its heap, grows the heap by a reserve at once and keeps it, and the
// kernel is asked to back the reserve with huge pages (one touch per 2 MB).
// All threads share that one heap, for the whole run (a heap of a thread
// would keep what the thread freed during start-up). End gives the
// allocator its usual settings back, takes the huge-page advice back (else
// the kernel would go on filling partly used 2 MB spans of the heap in the
// background) and returns the memory start-up has freed, so the program's
// resident memory afterwards is lower than without.
//
// Begin at the start of main, before the first large allocation; End once
// start-up is over (after the first paint, or when no window is shown). Both
// do nothing where the C library or the kernel lacks what they use (under
// the address sanitizer, for one).
#pragma once

namespace startheap {

void Begin();
void End();

}  // namespace startheap

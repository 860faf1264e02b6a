// A window manager's hand on a client's top-level window on the tests' X
// server (DISPLAY): it takes the window off the screen without minimising
// it, as when it shows another desktop, and puts it back. The client learns
// it only from the window system's events.
#pragma once

namespace testsupport {

// False where there is no X server to ask.
bool UnmapOnServer(unsigned long window);
bool MapOnServer(unsigned long window);

}  // namespace testsupport

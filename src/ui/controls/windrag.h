// Moving a top-level window by a press on its background or title: the window
// follows the pointer from the first move with the left button still held
// until that button comes up. A press and release with no move between them
// (a touchpad's tap) move nothing, and any release, or a move without the
// button, ends a drag. Where the program places its windows (X11) it moves
// the window itself and keeps the window's title band on the screen; where
// the platform places them (Wayland) the compositor is asked to move it
// (QWindow::startSystemMove), and itself ends the move at the release.
#pragma once

class QMouseEvent;
class QWidget;

namespace windrag {

// Height of the band at the top of a window that is kept on the screen, so
// that the window can always be taken by its title again.
constexpr int TITLE_BAND = 36;
// Width of the band that is kept on the screen at least.
constexpr int TITLE_BAND_KEPT = 100;

// Called with the mouse press `e` that `source` received: a left press lets
// the window of `source` follow the pointer as above.
void FollowPress(QWidget* source, const QMouseEvent* e);

}  // namespace windrag

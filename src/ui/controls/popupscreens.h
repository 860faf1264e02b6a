// The screens as the placement rules of popupplace.h see them, read from Qt.
// Header-only.
#pragma once
#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <vector>

#include "ui/controls/popupplace.h"

namespace popupplace {

inline RECT ToRect(const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// True when the program places its windows itself on the platform running.
inline bool ProgramPlacesWindows() { return ProgramPlacesWindows(QGuiApplication::platformName().toStdString()); }

// True when the platform running draws windows at the opacity the program sets.
inline bool PlatformSetsWindowOpacity() {
  return PlatformSetsWindowOpacity(QGuiApplication::platformName().toStdString());
}

inline std::vector<Screen> ScreensNow() {
  std::vector<Screen> out;
  for (QScreen* s : QGuiApplication::screens()) out.push_back({ToRect(s->geometry()), ToRect(s->availableGeometry())});
  return out;
}

// The work area of the screen that holds `control` (screen pixels); empty
// without a screen.
inline RECT WorkAreaFor(const RECT& control) {
  const std::vector<Screen> screens = ScreensNow();
  if (screens.empty()) return RECT{};
  return screens[ScreenIndexFor(control, screens)].work;
}

// FullScreenBottom of the screen that holds `control`; no limit without one.
inline int FullScreenBottomFor(const RECT& control) {
  const std::vector<Screen> screens = ScreensNow();
  if (screens.empty()) return 0x7FFFFFFF;
  const QStyle* style = QApplication::style();
  return FullScreenBottom(screens[ScreenIndexFor(control, screens)].work,
                          style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0);
}

// OpenBesideControl on the screen that holds `control`: the opener's rule
// against that screen's full-screen bottom, kept off the control where the
// popup fits on one side of it in the work area.
inline POINT OpenBesideControlOnScreen(const RECT& control, int left, int height) {
  return OpenBesideControl(control, left, height, FullScreenBottomFor(control), WorkAreaFor(control));
}

}  // namespace popupplace

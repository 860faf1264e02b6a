// A picture of a window to look at by eye: with MORVAK_SHOT_DIR set, tests
// that show a window keep it there as "<name>.png"; without it, nothing.
#pragma once
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace testsupport {

inline void KeepShot(QWidget* w, const QString& name) {
  if (const char* dir = std::getenv("MORVAK_SHOT_DIR")) w->grab().save(QString("%1/%2.png").arg(dir, name));
}

}  // namespace testsupport

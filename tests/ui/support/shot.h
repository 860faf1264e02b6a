// A picture of a window to look at by eye: with MORVAK_SHOT_DIR set, tests
// that show a window keep it there as "<name>.png"; without it, nothing.
#pragma once
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace testsupport {

inline void KeepShot(QWidget* w, const QString& name) {
  if (const char* dir = std::getenv("MORVAK_SHOT_DIR")) w->grab().save(QString("%1/%2.png").arg(dir, name));
}

// The whole screen, popups and all, as the window system shows it: on X11
// read from the root window; on Wayland taken by the compositor's
// screenshooter (scripts/with-weston lets clients on its socket ask).
inline void KeepScreenShot(const QString& name) {
  const char* dir = std::getenv("MORVAK_SHOT_DIR");
  if (!dir) return;
  const QString path = QString("%1/%2.png").arg(dir, name);
  if (!QGuiApplication::platformName().startsWith("wayland")) {
    if (QScreen* s = QGuiApplication::primaryScreen()) s->grabWindow(0).save(path);
    return;
  }
  QDir tmp(QDir::temp().filePath("morvak-shot-" + QString::number(QCoreApplication::applicationPid())));
  tmp.mkpath(".");
  QProcess shooter;
  shooter.setWorkingDirectory(tmp.path());
  shooter.start("weston-screenshooter", {});
  if (shooter.waitForFinished(10000))
    for (const QString& f : tmp.entryList({"*.png"})) {
      QFile::remove(path);
      QFile::rename(tmp.filePath(f), path);
    }
  tmp.removeRecursively();
}

}  // namespace testsupport

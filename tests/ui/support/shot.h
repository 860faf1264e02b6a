// A picture of a window to look at by eye: with MORVAK_SHOT_DIR set, tests
// that show a window keep it there as "<name>.png"; without it, nothing.
#pragma once
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace testsupport {

inline void KeepImage(const QImage& image, const QString& name) {
  if (const char* dir = std::getenv("MORVAK_SHOT_DIR")) image.save(QString("%1/%2.png").arg(dir, name));
}

inline void KeepShot(QWidget* w, const QString& name) {
  if (std::getenv("MORVAK_SHOT_DIR")) KeepImage(w->grab().toImage(), name);
}

// The whole screen, popups and all, as the window system shows it: on X11
// read from the root window; on Wayland taken by the compositor's
// screenshooter (scripts/with-weston lets clients on its socket ask), again
// and again with the program drawing and answering the compositor in between,
// until two shots in a row are alike: a window shown just before has then
// reached the screen.
inline void KeepScreenShot(const QString& name) {
  const char* dir = std::getenv("MORVAK_SHOT_DIR");
  if (!dir) return;
  const QString path = QString("%1/%2.png").arg(dir, name);
  if (!QGuiApplication::platformName().startsWith("wayland")) {
    // Paints still queued (a popup just opened) reach the screen first.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    if (QScreen* s = QGuiApplication::primaryScreen()) s->grabWindow(0).save(path);
    return;
  }
  QDir tmp(QDir::temp().filePath("morvak-shot-" + QString::number(QCoreApplication::applicationPid())));
  QImage last;
  for (int shot = 0; shot < 20; ++shot) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    tmp.removeRecursively();
    tmp.mkpath(".");
    QProcess shooter;
    shooter.setWorkingDirectory(tmp.path());
    shooter.start("weston-screenshooter", {});
    const QStringList files = shooter.waitForFinished(10000) ? tmp.entryList({"*.png"}) : QStringList();
    if (files.isEmpty()) break;
    const QImage now(tmp.filePath(files.first()));
    QFile::remove(path);
    QFile::rename(tmp.filePath(files.first()), path);
    if (!last.isNull() && now == last) break;
    last = now;
  }
  tmp.removeRecursively();
}

}  // namespace testsupport

// Answering the program's file and folder dialogs as the user does, for tests
// that run a command which opens one.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <string>

namespace testsupport {

// Answers the next file dialog with `path` (a file or a folder) as the user
// does: the path in its name box, then accept; again at each tick until the
// dialog has closed (it may still be loading its folder).
inline void AnswerFileDialog(const std::string& path) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, path] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* fd = qobject_cast<QFileDialog*>(top);
      if (!fd || !fd->isVisible()) continue;
      auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) return;
      if (std::filesystem::is_directory(path)) fd->setDirectory(QString::fromStdString(path));
      name->setText(QString::fromStdString(path));
      static_cast<QDialog*>(fd)->accept();
      if (!fd->isVisible()) {
        timer->stop();
        timer->deleteLater();
      }
      return;
    }
  });
  timer->start(10);
}

}  // namespace testsupport

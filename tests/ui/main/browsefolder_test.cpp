/*
 * Tests BrowseForFolder by having a timer answer the folder picker while the call waits. A chosen
 * folder must return 1 and be written into the path. A cancel must return 0 and leave the path as
 * it was.
 */
#include "ui/common/browsefolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "support/tempdir.h"

namespace {

// Answers the picker once it is open: picks `dir`, or cancels when empty.
void AnswerPicker(const QString& dir) {
  // The answer is set up before the call, so a 10 ms timer checks the top-level widgets until a
  // visible file dialog appears.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, dir] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<QFileDialog*>(w);
      if (!dlg || !dlg->isVisible()) continue;
      // The timer stops and deletes itself at the first dialog it finds, so each AnswerPicker
      // answers only one picker.
      timer->stop();
      timer->deleteLater();
      if (dir.isEmpty()) {
        dlg->reject();
      } else {
        dlg->setDirectory(dir);
        dlg->selectFile(dir);
        QMetaObject::invokeMethod(dlg, "accept");  // as the Choose button does
      }
      return;
    }
  });
  timer->start(10);
}

TEST(BrowseForFolder, ChosenFolderAndCancel) {
  TempDir d;
  d.write("Macros/x.mcf", "x");
  std::string path = d.path();
  AnswerPicker(QString::fromStdString(d.file("Macros")));
  ASSERT_EQ(BrowseForFolder(nullptr, path), 1);
  EXPECT_EQ(path, d.file("Macros"));

  AnswerPicker(QString());
  EXPECT_EQ(BrowseForFolder(nullptr, path), 0);
  EXPECT_EQ(path, d.file("Macros")) << "a cancelled pick leaves the path alone";
}

}  // namespace

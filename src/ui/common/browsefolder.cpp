#include "ui/common/browsefolder.h"

#include <QFileDialog>

int BrowseForFolder(QWidget* owner, std::string& path) {
  QFileDialog dlg(owner, QString());
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);  // the same picker on every desktop
  if (!path.empty()) dlg.setDirectory(QString::fromStdString(path));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return 0;
  std::string chosen = dlg.selectedFiles().first().toStdString();
  if (chosen.empty() || chosen.size() > 259) return 0;
  path = chosen;
  return 1;
}

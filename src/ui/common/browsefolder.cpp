#include "ui/common/browsefolder.h"

#include <QFileDialog>

#include "ui/common/filedialogdir.h"

int BrowseForFolder(QWidget* owner, std::string& path) {
  QFileDialog dlg(owner, QString());
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);  // the same picker on every desktop
  dlg.setDirectory(path.empty() ? filedialogdir::StartFolder(filedialogdir::kFolders) : QString::fromStdString(path));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return 0;
  std::string chosen = dlg.selectedFiles().first().toStdString();
  if (chosen.empty() || chosen.size() > 259) return 0;
  filedialogdir::Remember(filedialogdir::kFolders, QString::fromStdString(chosen));
  path = chosen;
  return 1;
}

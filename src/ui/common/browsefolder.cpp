/*
 * Wraps the shared file dialog as a folder-only picker, writing back the chosen path only when it
 * fits the callers' buffers.
 */
#include "ui/common/browsefolder.h"

#include "ui/common/filedialogdir.h"

int BrowseForFolder(QWidget* owner, std::string& path) {
  CFileDialog dlg(owner, filedialogdir::kFolders, QString(), QString::fromStdString(path));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  std::string chosen = dlg.Choose().toStdString();
  // An empty result means the dialog was cancelled; `path` keeps what it held.
  if (chosen.empty() || chosen.size() > 259) return 0;
  path = chosen;
  return 1;
}

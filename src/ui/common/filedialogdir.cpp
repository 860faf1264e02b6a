#include "ui/common/filedialogdir.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace filedialogdir {
namespace {

QHash<QString, QString>& LastUsed() {
  static QHash<QString, QString> folders;
  return folders;
}

}  // namespace

QString StartFolder(const char* kind) {
  const QString last = LastUsed().value(QString::fromLatin1(kind));
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  return QDir::homePath();
}

void Remember(const char* kind, const QString& chosen) {
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  const QString folder = QString::fromLatin1(kind) == QLatin1String(kFolders) ? info.absoluteFilePath()
                                                                               : info.absolutePath();
  LastUsed().insert(QString::fromLatin1(kind), folder);
}

void ForgetAll() { LastUsed().clear(); }

}  // namespace filedialogdir

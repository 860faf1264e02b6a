#include "ui/common/filedialogdir.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStyle>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

#include "base/strutil.h"
#include "core/text/texttable.h"
#include "platform/virtualfs.h"

namespace filedialogdir {
namespace {

QHash<QString, QString>& LastUsed() {
  static QHash<QString, QString> folders;
  return folders;
}

QString Home() {
  const QString home = QDir::homePath();
  return MayShow(home) ? home : QDir::rootPath();
}

}  // namespace

bool MayShow(const QString& path) { return !virtualfs::IsVirtualFileSystem(QDir::cleanPath(path).toStdString()); }

QString StartFolder(const char* kind) {
  const QString last = LastUsed().value(QString::fromLatin1(kind));
  if (!last.isEmpty() && MayShow(last) && QFileInfo(last).isDir()) return last;
  return Home();
}

void Remember(const char* kind, const QString& chosen) {
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  const QString folder = QString::fromLatin1(kind) == QLatin1String(kFolders) ? info.absoluteFilePath()
                                                                               : info.absolutePath();
  if (!MayShow(folder)) return;
  LastUsed().insert(QString::fromLatin1(kind), folder);
}

void ForgetAll() { LastUsed().clear(); }

}  // namespace filedialogdir

namespace {

using filedialogdir::MayShow;

// Icons and type names told from what the folder listing already knows (a
// folder or not, a link or not) and the name: Qt's own provider guesses a
// file's type from its first bytes, and asks the platform theme, which may
// do the same. Called from the dialog's listing thread and the window
// thread alike: it keeps only icons made once, on the window thread.
class CNameOnlyIcons : public QAbstractFileIconProvider {
 public:
  CNameOnlyIcons() {
    const QStyle* style = QApplication::style();
    m_file = style->standardIcon(QStyle::SP_FileIcon);
    m_fileLink = style->standardIcon(QStyle::SP_FileLinkIcon);
    m_folder = style->standardIcon(QStyle::SP_DirIcon);
    m_folderLink = style->standardIcon(QStyle::SP_DirLinkIcon);
    m_drive = style->standardIcon(QStyle::SP_DriveHDIcon);
    m_computer = style->standardIcon(QStyle::SP_ComputerIcon);
    m_desktop = style->standardIcon(QStyle::SP_DesktopIcon);
    m_trash = style->standardIcon(QStyle::SP_TrashIcon);
    m_network = style->standardIcon(QStyle::SP_DriveNetIcon);
  }

  QIcon icon(IconType type) const override {
    switch (type) {
      case Computer: return m_computer;
      case Desktop: return m_desktop;
      case Trashcan: return m_trash;
      case Network: return m_network;
      case Drive: return m_drive;
      case Folder: return m_folder;
      case File: return m_file;
    }
    return m_file;
  }

  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return m_drive;
    if (info.isDir()) return info.isSymLink() ? m_folderLink : m_folder;
    return info.isSymLink() ? m_fileLink : m_file;
  }

  // The names of the program's own kinds of file in the language of the
  // texts loaded now, taken on the window thread as a dialog is made;
  // returns the names.
  QStringList TakeOwnTypeNames() {
    QHash<QString, QString> names;
    for (const OwnType& t : kOwnTypes)
      names.insert(QString::fromLatin1(t.suffix), QString::fromStdString(MessageText(t.key, t.english)));
    const QStringList shown = names.values();
    const QMutexLocker lock(&m_lock);
    m_ownTypes = std::move(names);
    return shown;
  }

  QString type(const QFileInfo& info) const override {
    // Qt's own names for folders, drives and what is no regular file: it
    // opens none of them.
    if (!info.isFile()) return QAbstractFileIconProvider::type(info);
    {
      const QMutexLocker lock(&m_lock);
      const auto own = m_ownTypes.constFind(info.suffix().toLower());
      if (own != m_ownTypes.cend()) return *own;
    }
    // Any other file by the system's name of its type, in the language of
    // the default locale (the program's, qtlang::UseChosenLanguage).
    // By the name's pattern only: the database opens no file for it.
    const QList<QMimeType> byName = m_types.mimeTypesForFileName(info.fileName());
    const QMimeType t =
        byName.isEmpty() ? m_types.mimeTypeForName(QStringLiteral("application/octet-stream")) : byName.first();
    return t.comment().isEmpty() ? t.name() : t.comment();
  }

 private:
  QIcon m_file, m_fileLink, m_folder, m_folderLink, m_drive, m_computer, m_desktop, m_trash, m_network;
  QMimeDatabase m_types;
  struct OwnType {
    const char* suffix;
    const char16_t* key;
    const char* english;
  };
  static constexpr OwnType kOwnTypes[] = {
      {"bkm", u"tc_filetype_bkm", "Profile file"},
      {"kyg", u"tc_filetype_kyg", "Key settings file"},
      {"mcf", u"tc_filetype_mcf", "Macro file"},
      {"mcb", u"tc_filetype_mcb", "Recoil macro file"},
  };
  mutable QMutex m_lock;
  QHash<QString, QString> m_ownTypes;
};

// One for every dialog, for the program's life: a dialog's listing thread
// may still ask it while the dialog goes.
CNameOnlyIcons* NameOnlyIcons() {
  static auto* icons = new CNameOnlyIcons;
  return icons;
}

QStringList Allowed(const QStringList& urls) {
  QStringList kept;
  for (const QString& u : urls) {
    const QUrl url(u);
    if (!url.isLocalFile() || MayShow(url.toLocalFile())) kept << u;
  }
  return kept;
}

// Takes out of what Qt keeps of its file dialogs between runs every folder
// of a virtual file system, before a dialog reads it as it is made.
QWidget* ForgetQtsVirtualFolders(QWidget* owner) {
  QSettings kept(QSettings::UserScope, QStringLiteral("QtProject"));
  kept.beginGroup(QStringLiteral("FileDialog"));
  const QUrl last = kept.value(QStringLiteral("lastVisited")).toUrl();
  if (last.isLocalFile() && !MayShow(last.toLocalFile())) kept.remove(QStringLiteral("lastVisited"));
  for (const QString key : {QStringLiteral("history"), QStringLiteral("shortcuts")}) {
    if (!kept.contains(key)) continue;
    const QStringList urls = kept.value(key).toStringList();
    const QStringList allowed = Allowed(urls);
    if (allowed != urls) kept.setValue(key, allowed);
  }
  return owner;
}

}  // namespace

CFileDialog::CFileDialog(QWidget* owner, const char* kind, const QString& filter, const QString& folder)
    : QFileDialog(ForgetQtsVirtualFolders(owner), QString(),
                  !folder.isEmpty() && MayShow(folder) ? folder : filedialogdir::StartFolder(kind), filter),
      m_kind(kind) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  const QStringList types = NameOnlyIcons()->TakeOwnTypeNames();
  setIconProvider(NameOnlyIcons());
  // The list's type column wide enough for those names.
  if (auto* list = findChild<QTreeView*>(QStringLiteral("treeView"))) {
    int widest = 0;
    for (const QString& t : types) widest = std::max(widest, list->fontMetrics().horizontalAdvance(t));
    QHeaderView* head = list->header();
    const int margin = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head) + 8;
    if (head->count() > 2) head->resizeSection(2, std::max(head->sectionSize(2), widest + margin));
  }
}

CFileDialog::~CFileDialog() {
  // Qt keeps the folder shown last, the recent places and the side bar as
  // the dialog goes; and the folder shown last for the next dialog of this
  // run, which opens there before it goes where it is told.
  if (!MayShow(directory().absolutePath())) setDirectory(filedialogdir::StartFolder(m_kind));
  QStringList places = history();
  if (places.removeIf([](const QString& p) { return !MayShow(p); }) > 0) setHistory(places);
  QList<QUrl> side = sidebarUrls();
  if (side.removeIf([](const QUrl& u) { return u.isLocalFile() && !MayShow(u.toLocalFile()); }) > 0)
    setSidebarUrls(side);
}

QString CFileDialog::Choose() {
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return {};
  const QString chosen = selectedFiles().first();
  filedialogdir::Remember(m_kind, chosen);
  return chosen;
}

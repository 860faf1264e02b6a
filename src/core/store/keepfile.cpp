#include "core/store/keepfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/strutil.h"
#include "core/app/log.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

std::string DamagedFileName(const std::string& path, long long unixTime) {
  const time_t t = static_cast<time_t>(unixTime);
  tm lt{};
  localtime_r(&t, &lt);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", lt.tm_year + 1900, lt.tm_mon + 1,
                lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
  const std::string base = path + stamp;
  std::string name = base;
  struct stat st{};
  for (int n = 2; lstat(name.c_str(), &st) == 0; ++n) name = base + "-" + std::to_string(n);
  return name;
}

std::string KeepFileAside(const std::string& path, const std::string& reason) {
  const std::string kept = DamagedFileName(path, static_cast<long long>(time(nullptr)));
  if (rename(path.c_str(), kept.c_str()) != 0) {
    const int err = errno;
    g_pfnLog("Cannot keep damaged file %s (%s): rename failed, err=%d", path.c_str(), reason.c_str(), err);
    errno = err;
    return {};
  }
  g_pfnLog("Kept damaged file %s as %s (%s)", path.c_str(), kept.c_str(), reason.c_str());
  return kept;
}

std::string KeepCopyAside(const std::string& path, const std::string& reason) {
  // A file far longer than any the program writes is not copied.
  constexpr size_t kMaxCopyBytes = size_t(64) << 20;
  const std::string kept = DamagedFileName(path, static_cast<long long>(time(nullptr)));
  struct stat before{};
  const bool stamped = stat(path.c_str(), &before) == 0;
  // A link stays where it is: the copy is of the file it names.
  if (!folders::CopyFileAtomic(path, kept, kMaxCopyBytes, /*noReplace*/ true, /*followLink*/ true)) {
    const int err = errno;
    g_pfnLog("Cannot keep damaged file %s (%s): copy failed, err=%d", path.c_str(), reason.c_str(), err);
    errno = err;
    return {};
  }
  g_pfnLog("Kept damaged file %s as a copy %s (%s)", path.c_str(), kept.c_str(), reason.c_str());
  // What the file held is in the copy: a save may take its place. A file
  // changed meanwhile is another than the one noted.
  if (stamped) folders::NoteKnownFile(before);
  return kept;
}

namespace {

// The file's folder (with its trailing '/') and its name, as the messages
// name them.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

std::string KeepDamagedFile(const std::string& path, const std::string& reason) {
  // A link the user made (into a synced folder) stays a link, and the file
  // it names stays where it is: what is kept is a copy of that file.
  struct stat st{};
  const bool link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  const std::string kept = link ? KeepCopyAside(path, reason) : KeepFileAside(path, reason);
  if (kept.empty()) return {};
  SysMessageBox(nullptr,
                MessageText(u"tc_kept_aside",
                            "%1 could not be read (%2), so it was kept as it is under the name %3 in the folder %4. "
                            "The program goes on without it.",
                            {VisibleName(NameOf(path)), reason, VisibleName(NameOf(kept)),
                             VisibleName(FolderOf(path))}),
                "Warning", MB_OK | MB_ICONWARNING);
  return kept;
}

std::string UnreadAtEndMessage(const std::string& path) {
  return MessageText(u"tc_unread_nosave_end",
                     "%1 in the folder %2 was not saved: the program has not read the file that is there now, and "
                     "as it ended with nobody there to be told of a copy, it kept none and left the file as it is.",
                     {VisibleName(NameOf(path)), VisibleName(FolderOf(path))});
}

bool MayReplaceFile(const std::string& path) {
  struct stat st{};
  // Nothing there (a link to a file not there yet too), or no regular file,
  // which the writers refuse themselves.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (folders::IsKnownFile(st)) return true;
  g_pfnLog("%s is not the file the program read or last wrote there (%lld bytes, inode %llu)", path.c_str(),
           static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino));
  if (BoxesSuppressed()) {
    SysMessageBox(nullptr, UnreadAtEndMessage(path), "Error", MB_OK | MB_ICONERROR);
    errno = EEXIST;
    return false;
  }
  // A copy: the file stays in place until the save's rename replaces it, so
  // a save that fails leaves it there. A link stays a link.
  const std::string kept = KeepCopyAside(
      path, MessageText(u"tc_reason_not_read", "it is not the file the program read or last wrote there"));
  if (kept.empty()) {
    const int err = errno;
    SysMessageBox(nullptr,
                  MessageText(u"tc_unread_nokeep",
                              "%1 in the folder %2 was not saved: the file there now is not the one the program read "
                              "or last wrote there (it appeared or was replaced while the program ran), and no copy "
                              "of it could be kept (%3), so the program does not write over it. Move the file away "
                              "or make room on the disk, and the next save writes it.",
                              {VisibleName(NameOf(path)), VisibleName(FolderOf(path)), FileErrorReason(err)}),
                  "Error", MB_OK | MB_ICONERROR);
    errno = err;
    return false;
  }
  SysMessageBox(nullptr,
                MessageText(u"tc_unread_kept",
                            "%1 in the folder %2 is not the file the program read or last wrote there: it appeared "
                            "or was replaced while the program ran. Before the program saved its own in its place, "
                            "the file was kept as it is under the name %3 in the folder %4.",
                            {VisibleName(NameOf(path)), VisibleName(FolderOf(path)), VisibleName(NameOf(kept)),
                             VisibleName(FolderOf(kept))}),
                "Warning", MB_OK | MB_ICONWARNING);
  return true;
}

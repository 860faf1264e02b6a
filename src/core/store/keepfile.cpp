#include "core/store/keepfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/linkhold.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

std::string DamagedFileName(const std::string& path, long long unixTime) {
  const time_t t = static_cast<time_t>(unixTime);
  tm lt{};
  localtime_r(&t, &lt);
  char stamp[64];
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
  TellKeptAside(path, kept, reason);
  return kept;
}

void TellKeptAside(const std::string& path, const std::string& kept, const std::string& reason) {
  SysMessageBox(nullptr,
                MessageText(u"tc_kept_aside",
                            "%1 could not be read (%2), so it was kept as it is under the name %3 in the folder %4. "
                            "The program goes on without it.",
                            {VisibleName(NameOf(path)), reason, VisibleName(NameOf(kept)),
                             VisibleName(FolderOf(kept))}),
                "Warning", MB_OK | MB_ICONWARNING);
}

namespace {

// The name of the note that lists what an end with nobody to tell kept.
std::string KeptNotePath() { return g_szAppDataDir.empty() ? std::string() : g_szAppDataDir + kKeptNoteName; }
constexpr size_t kMaxKeptNoteBytes = 64 * 1024;

// Adds `kept` to the note for the next start. The note is read as any file
// of the folder: a regular file of sane size, never through a link; one that
// is something else is left as it is and nothing is noted.
void NoteKeptUntold(const std::string& kept) {
  const std::string note = KeptNotePath();
  if (note.empty()) return;
  std::string text;
  if (!folders::ReadFileAll(note, text, kMaxKeptNoteBytes, /*noFollow*/ true) && errno != ENOENT) {
    g_pfnLog("Cannot note %s for the next start: %s cannot be read, err=%d", kept.c_str(), note.c_str(), errno);
    return;
  }
  text += kept + "\n";
  if (!folders::WriteFileAtomic(note, text.data(), text.size()))
    g_pfnLog("Cannot note %s for the next start: %s cannot be written, err=%d", kept.c_str(), note.c_str(), errno);
}

// What stands at `at` (the file a save of `path` replaces, or what a swap
// took out of its place) and whether it is the program's own there.
struct Standing {
  bool there = false;
  bool known = false;
  struct stat st {};
};
Standing Look(const std::string& path, const std::string& at) {
  Standing s;
  if (lstat(at.c_str(), &s.st) != 0) return s;
  s.there = true;
  if (!S_ISREG(s.st.st_mode)) return s;
  if (folders::IsKnownFile(s.st)) {
    s.known = true;
    return s;
  }
  // Its bytes, when it can be read: the same as the program's are its own.
  const int fd = open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return s;
  struct stat st{};
  s.known = fstat(fd, &st) == 0 && st.st_ino == s.st.st_ino && st.st_dev == s.st.st_dev &&
            folders::IsKnownAt(path, fd, st);
  close(fd);
  return s;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Renames what a swap took out of its place (at `from`) to the kept name
// beside `target`; the kept name, or empty (errno set).
std::string RenameToKept(const std::string& from, const std::string& target) {
  for (int tries = 0; tries < 16; ++tries) {
    const std::string name = DamagedFileName(target, static_cast<long long>(time(nullptr)));
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
    if (errno == EINVAL) {
      // No such rename on this file system: a second name, then the first
      // removed, replaces nothing either.
      if (link(from.c_str(), name.c_str()) == 0) {
        unlink(from.c_str());
        return name;
      }
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

void TellNotKept(const std::string& path, int err) {
  SysMessageBox(nullptr,
                MessageText(u"tc_unread_nokeep",
                            "%1 in the folder %2 was not saved: the file there now is not the one the program read "
                            "or last wrote there (it appeared or was replaced while the program ran), and no copy "
                            "of it could be kept (%3), so the program does not write over it. Move the file away "
                            "or make room on the disk, and the next save writes it.",
                            {VisibleName(NameOf(path)), VisibleName(FolderOf(path)), FileErrorReason(err)}),
                "Error", MB_OK | MB_ICONERROR);
}

// Removes a file of the save's own making, keeping errno.
void RemoveKeepErrno(const std::string& p) {
  const int err = errno;
  unlink(p.c_str());
  errno = err;
}

}  // namespace

SaveResult SaveOwnFile(const std::string& path, const void* data, size_t size,
                       const std::function<void(const std::string& kept)>& tell) {
  // A link whose file could not be reached when it was read: nothing of it
  // was read, so nothing is written through it.
  if (linkhold::Refuses(path)) {
    errno = EEXIST;
    return SaveResult::Held;
  }
  std::string target;
  if (!folders::ResolveWriteTarget(path, target)) return SaveResult::Failed;
  if (struct stat st{}; lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    g_pfnLog("Save %s: it is not a file and stays as it is", path.c_str());
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return SaveResult::NotAFile;
  }
  folders::TempFile file;
  if (!folders::WriteTempFile(target, folders::BytesSource(data, size), &file)) return SaveResult::Failed;
  const std::string& tmp = file.tmp;
  std::vector<std::string> kept;
  bool placed = false;
  // Each turn looks at what is there and swaps the new file in; a file that
  // arrives or goes between the look and the swap makes another turn.
  for (int turn = 0; turn < 8 && !placed; ++turn) {
    Standing now = Look(path, target);
    // A file the caller knows to keep is kept, whoever read or wrote it.
    if (tell) now.known = false;
    if (!now.there) {
      if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        placed = true;
        break;
      }
      if (errno == EEXIST) continue;
      if (errno == EINVAL) {
        // No such rename on this file system: a second name replaces
        // nothing either; failing that, the plain rename.
        if (link(tmp.c_str(), target.c_str()) == 0) {
          unlink(tmp.c_str());
          placed = true;
          break;
        }
        if (errno == EEXIST) continue;
        if (rename(tmp.c_str(), target.c_str()) == 0) {
          placed = true;
          break;
        }
      }
      RemoveKeepErrno(tmp);
      return SaveResult::Failed;
    }
    if (!S_ISREG(now.st.st_mode)) {
      // Something that is no file came meanwhile: it stays as it is.
      unlink(tmp.c_str());
      g_pfnLog("Save %s: it is not a file and stays as it is", path.c_str());
      errno = S_ISDIR(now.st.st_mode) ? EISDIR : EINVAL;
      return SaveResult::NotAFile;
    }
    // Not the program's own: it gets the kept name as a second name first,
    // so that from here on a hard kill leaves it kept.
    std::string early;
    struct stat earlySt{};
    if (!now.known) {
      early = DamagedFileName(target, static_cast<long long>(time(nullptr)));
      if (link(target.c_str(), early.c_str()) != 0 || lstat(early.c_str(), &earlySt) != 0) early.clear();
    }
    if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
      const int err = errno;
      if (err == ENOENT) {
        // Gone meanwhile (moved away): another turn.
        if (!early.empty()) unlink(early.c_str());
        continue;
      }
      if (err != EINVAL) {
        if (!early.empty()) unlink(early.c_str());
        RemoveKeepErrno(tmp);
        errno = err;
        return SaveResult::Failed;
      }
      // No exchange on this file system: what is not the program's is kept
      // first (a second name, else a copy), then replaced.
      if (!now.known && early.empty()) {
        early = KeepCopyAside(target, MessageText(u"tc_reason_not_read",
                                                  "it is not the file the program read or last wrote there"));
        if (early.empty()) {
          const int why = errno;
          unlink(tmp.c_str());
          g_pfnLog("Save %s: what is there is not the program's and cannot be kept, err=%d", path.c_str(), why);
          TellNotKept(path, why);
          errno = why;
          return SaveResult::NotKept;
        }
      }
      if (rename(tmp.c_str(), target.c_str()) != 0) {
        if (!early.empty()) RemoveKeepErrno(early);
        RemoveKeepErrno(tmp);
        return SaveResult::Failed;
      }
      if (!early.empty()) kept.push_back(early);
      placed = true;
      break;
    }
    placed = true;
    // What was in place is now under the temporary name.
    Standing out = Look(path, tmp);
    if (tell) out.known = false;
    if (!early.empty()) kept.push_back(early);
    if (!early.empty() && out.there && SameFile(out.st, earlySt)) {
      unlink(tmp.c_str());
    } else if (!out.there || out.known) {
      unlink(tmp.c_str());
    } else {
      const std::string name = RenameToKept(tmp, target);
      if (name.empty()) {
        // It cannot be kept: it goes back in place, and nothing is written.
        const int err = errno;
        if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
          unlink(tmp.c_str());
        for (const std::string& k : kept) g_pfnLog("Save %s: %s stays kept", path.c_str(), k.c_str());
        g_pfnLog("Save %s: what was there cannot be kept, err=%d", path.c_str(), err);
        TellNotKept(path, err);
        errno = err;
        return SaveResult::NotKept;
      }
      kept.push_back(name);
    }
  }
  if (!placed) {
    unlink(tmp.c_str());
    g_pfnLog("Save %s: files kept arriving there; nothing written", path.c_str());
    errno = EBUSY;
    return SaveResult::Failed;
  }
  const size_t slash = target.rfind('/');
  folders::NoteWritten(path, file, slash == std::string::npos ? std::string(".") : target.substr(0, slash));
  for (const std::string& k : kept) {
    g_pfnLog("Kept %s as %s (it is not the file the program read or last wrote there)", target.c_str(), k.c_str());
    if (BoxesSuppressed()) NoteKeptUntold(k);
    if (tell) {
      tell(k);
      continue;
    }
    SysMessageBox(nullptr,
                  MessageText(u"tc_unread_kept",
                              "%1 in the folder %2 is not the file the program read or last wrote there: it "
                              "appeared or was replaced while the program ran. Before the program saved its own in "
                              "its place, the file was kept as it is under the name %3 in the folder %4.",
                              {VisibleName(NameOf(path)), VisibleName(FolderOf(path)), VisibleName(NameOf(k)),
                               VisibleName(FolderOf(k))}),
                  "Warning", MB_OK | MB_ICONWARNING);
  }
  return SaveResult::Saved;
}

void TellKeptAtLastEnd() {
  const std::string note = KeptNotePath();
  if (note.empty()) return;
  std::string text;
  if (!folders::ReadFileAll(note, text, kMaxKeptNoteBytes, /*noFollow*/ true)) {
    if (errno != ENOENT) g_pfnLog("%s cannot be read (err=%d) and stays as it is", note.c_str(), errno);
    return;
  }
  // Each line a kept file the program named: an absolute path whose name is
  // a kept name. Lines of any other form, and files no longer there, are
  // passed over.
  std::vector<std::string> told;
  std::string list;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::string name = NameOf(line);
    const size_t mark = name.find(".damaged-");
    struct stat st{};
    if (line.empty() || line[0] != '/' || line.find("/../") != std::string::npos || mark == std::string::npos ||
        mark == 0 || lstat(line.c_str(), &st) != 0 ||
        std::find(told.begin(), told.end(), line) != told.end())
      continue;
    told.push_back(line);
    if (!list.empty()) list += "; ";
    list += MessageText(u"tc_kept_at_end_item", "%1 in the folder %2, kept as %3",
                        {VisibleName(name.substr(0, mark)), VisibleName(FolderOf(line)), VisibleName(name)});
  }
  if (!list.empty()) {
    const std::string message = MessageText(
        u"tc_kept_at_end",
        "When the program last ended, with nobody there to be told, it saved its files in place of files it had not "
        "read or last written, and kept each of those as it was: %1.",
        {list});
    g_pfnLog("Kept at the last end, told: %s", message.c_str());
    SysMessageBox(nullptr, message, "Warning", MB_OK | MB_ICONWARNING);
  }
  // Told once: the note goes, unless something else stands at its name.
  if (struct stat st{}; lstat(note.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(note.c_str());
}

#include "core/store/keepfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/linkhold.h"
#include "core/store/macrofile.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

std::string KeptFileName(const std::string& path, long long unixTime, KeptWhy why) {
  const time_t t = static_cast<time_t>(unixTime);
  tm lt{};
  localtime_r(&t, &lt);
  char stamp[96];
  const int stampLength =
      std::snprintf(stamp, sizeof stamp, "%s%04d%02d%02d-%02d%02d%02d", why == KeptWhy::Damaged ? kDamagedMark : kReplacedMark,
                    lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
  // The kept name fits wherever the file's own fits, with room for a number.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = folder +
                           folders::NamePartThatFits(path.substr(folder.size()), size_t(stampLength) + 4,
                                                     folders::NameMaxAt(folder.empty() ? "." : folder)) +
                           stamp;
  std::string name = base;
  struct stat st{};
  for (int n = 2; lstat(name.c_str(), &st) == 0; ++n) name = base + "-" + std::to_string(n);
  return name;
}

std::string DamagedFileName(const std::string& path, long long unixTime) {
  return KeptFileName(path, unixTime, KeptWhy::Damaged);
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

// Renames what a save took out of its place (at `from`) to the kept name
// beside `target`; the kept name, or empty (errno set).
std::string RenameToKept(const std::string& from, const std::string& target, KeptWhy why) {
  for (int tries = 0; tries < 16; ++tries) {
    const std::string name = KeptFileName(target, static_cast<long long>(time(nullptr)), why);
    if (folders::RenameNoReplace(from, name)) return name;
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

}  // namespace

std::string KeepFileAside(const std::string& path, const std::string& reason) {
  const std::string kept = RenameToKept(path, path, KeptWhy::Damaged);
  if (kept.empty()) {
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
  folders::NoteKnownBytesOf(path, kept);
  return kept;
}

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
  TellWhenDone(
                MessageText(u"tc_kept_aside",
                            "%1 could not be read (%2), so it was kept as it is under the name %3 in the folder %4. "
                            "The program goes on without it.",
                            {VisibleName(NameOf(path)), reason, VisibleName(NameOf(kept)),
                             VisibleName(FolderOf(kept))}),
                "Warning", MB_OK | MB_ICONWARNING);
}

std::string KeptNotePath() { return DataFolderStatePath(kKeptNoteStem); }

namespace {

std::string OldKeptNotePath() { return g_szAppDataDir.empty() ? std::string() : g_szAppDataDir + kKeptNoteName; }
constexpr size_t kMaxKeptNoteBytes = 64 * 1024;

// The forms of a note's lines: a kept file's absolute path; "unsaved\t" with
// the absolute path of a file an end could not save, a tab and the error;
// "stopped\t" with a kept file's path, a file the start kept from what a
// save a stop cut short had taken out of its place; "notice\t" with the
// words of a notice an end could not tell, a backslash, a newline and a
// carriage return in them written as "\\", "\n" and "\r".
constexpr char kUnsavedLine[] = "unsaved\t";
constexpr char kStoppedLine[] = "stopped\t";
constexpr char kNoticeLine[] = "notice\t";

// Whether `line` has the form of a kept file's line: an absolute path whose
// name is a kept name; the name it was kept from ends at `mark`.
bool KeptLineForm(const std::string& line, size_t* mark) {
  const std::string name = NameOf(line);
  size_t m = name.find(kDamagedMark);
  if (m == std::string::npos) m = name.find(kReplacedMark);
  if (line.empty() || line[0] != '/' || line.find("/../") != std::string::npos || m == std::string::npos || m == 0)
    return false;
  *mark = m;
  return true;
}

// A note's line of a file an end could not save: its absolute path and the
// error, or false.
bool UnsavedLine(const std::string& line, std::string* path, int* err) {
  if (line.compare(0, sizeof kUnsavedLine - 1, kUnsavedLine) != 0) return false;
  const std::string rest = line.substr(sizeof kUnsavedLine - 1);
  const size_t tab = rest.rfind('\t');
  if (tab == std::string::npos || tab == 0 || rest[0] != '/' || tab + 1 >= rest.size() || rest.size() - tab > 6)
    return false;
  int e = 0;
  for (size_t i = tab + 1; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return false;
    e = e * 10 + (rest[i] - '0');
  }
  *path = rest.substr(0, tab);
  *err = e;
  return true;
}

// The note's line of a notice's words.
std::string NoticeLineOf(const std::string& text) {
  std::string line = kNoticeLine;
  for (const char c : text) {
    if (c == '\\')
      line += "\\\\";
    else if (c == '\n')
      line += "\\n";
    else if (c == '\r')
      line += "\\r";
    else
      line += c;
  }
  return line;
}

// A note's line of a notice an end could not tell: its words, or false.
bool NoticeLine(const std::string& line, std::string* text) {
  if (line.compare(0, sizeof kNoticeLine - 1, kNoticeLine) != 0) return false;
  text->clear();
  for (size_t i = sizeof kNoticeLine - 1; i < line.size(); ++i) {
    if (line[i] != '\\') {
      *text += line[i];
      continue;
    }
    const char next = ++i < line.size() ? line[i] : '\0';
    if (next == '\\')
      *text += '\\';
    else if (next == 'n')
      *text += '\n';
    else if (next == 'r')
      *text += '\r';
    else
      return false;
  }
  return text->find_first_not_of(" \t\n\r") != std::string::npos;
}

// Whether `line` has the form of one of the note's lines.
bool NoteLineForm(const std::string& line) {
  size_t mark = 0;
  std::string path;
  int err = 0;
  const bool afterStop = line.compare(0, sizeof kStoppedLine - 1, kStoppedLine) == 0;
  return KeptLineForm(afterStop ? line.substr(sizeof kStoppedLine - 1) : line, &mark) ||
         UnsavedLine(line, &path, &err) || NoticeLine(line, &path);
}

// The lines of `text` that have a note line's form, each with its newline;
// a damaged line costs only itself.
std::string NoteLinesOf(const std::string& text) {
  std::string lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (NoteLineForm(line)) lines += line + "\n";
  }
  return lines;
}

// Held while the note's file is read and written.
std::mutex& NoteFileLock() {
  static std::mutex m;
  return m;
}

// Reads the note at `path` as outside input: a regular file of at most
// kMaxKeptNoteBytes, never through a link. True with its text, or with none
// where there is none; a regular file that does not read so (too long) is
// the program's own record, logged and read as empty, and the next note is
// written in its place. False (errno) when something else stands at the
// note's name (a folder, a link): no record of the program's.
bool ReadNote(const std::string& path, std::string* text) {
  if (folders::ReadFileAll(path, *text, kMaxKeptNoteBytes, /*noFollow*/ true)) return true;
  const int err = errno;
  text->clear();
  struct stat st{};
  if (err == ENOENT) return true;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    g_pfnLog("Note of files kept at an end not read (err=%d), made anew: %s", err, path.c_str());
    return true;
  }
  errno = err;
  return false;
}

// Writes the note's whole text, the state folder made first; false (errno).
bool WriteNote(const std::string& path, const std::string& text) {
  if (!MakeStateFolder()) return false;
  return folders::WriteFileAtomic(path, text.data(), text.size());
}

// The note an earlier version left in the data folder moves to the state
// folder: its lines that read join the note there, and it is removed from
// the data folder while it is still the file read. A file of that name with
// no line of a note (or one that cannot be read: too long, a folder, a
// link) is no note of the program's, and stays.
void MoveOldNote(const std::string& note) {
  const std::string old = OldKeptNotePath();
  struct stat st{};
  if (old.empty() || lstat(old.c_str(), &st) != 0) return;
  std::string text;
  if (!S_ISREG(st.st_mode) || !folders::ReadFileAll(old, text, kMaxKeptNoteBytes, /*noFollow*/ true)) {
    g_pfnLog("Note of files kept at an end of an earlier version not read (err=%d), left as it is: %s", errno,
             old.c_str());
    return;
  }
  const std::string lines = NoteLinesOf(text);
  if (lines.empty()) {
    g_pfnLog("%s holds no line of a note of kept files, and stays", old.c_str());
    return;
  }
  std::string now;
  if (!ReadNote(note, &now) || !WriteNote(note, now + lines)) {
    g_pfnLog("Note of files kept at an end not moved to %s (err=%d): %s stays", note.c_str(), errno, old.c_str());
    return;
  }
  // Only the file read goes: one that took its name meanwhile stays.
  if (folders::RemoveIfUnchanged(old, st))
    g_pfnLog("Note of files kept at an end moved from %s to %s", old.c_str(), note.c_str());
  else
    g_pfnLog("Note of files kept at an end copied to %s; %s changed meanwhile and stays", note.c_str(), old.c_str());
}

std::mutex& NoteLock() {
  static std::mutex m;
  return m;
}
std::function<bool(const std::string&)>& NoteFallback() {
  static std::function<bool(const std::string&)> write;
  return write;
}
// The lines of the note the fallback holds; at start, what the last end
// left there.
std::string& NoteCarried() {
  static std::string text;
  return text;
}

// Adds a line to the note for the next start. Something other than a
// regular file at the note's name (a folder, a link) is kept aside under
// the kept name, and a new note begins.
void AddToNote(const std::string& line) {
  std::lock_guard<std::mutex> file(NoteFileLock());
  const std::string note = KeptNotePath();
  if (note.empty()) return;
  MoveOldNote(note);
  std::string text;
  if (!ReadNote(note, &text)) {
    const int err = errno;
    if (KeepFileAside(note, FileErrorReason(err)).empty()) {
      g_pfnLog("Cannot note %s for the next start: %s cannot be read, err=%d", line.c_str(), note.c_str(), err);
      return;
    }
  }
  text += line + "\n";
  if (WriteNote(note, text)) return;
  const int err = errno;
  // A full disk takes no new file: the note goes where room was kept.
  std::lock_guard<std::mutex> lock(NoteLock());
  const bool roomKept = NoteFallback() && NoteFallback()(NoteCarried() += line + "\n");
  g_pfnLog("Cannot note %s for the next start: %s cannot be written, err=%d%s", line.c_str(), note.c_str(), err,
           roomKept ? "; noted in the lock file's room" : "");
}

void NoteKeptUntold(const std::string& kept) { AddToNote(kept); }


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
  // The file the program knows there, or its bytes (folders::IsKnownAt).
  const int fd = open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return s;
  struct stat st{};
  s.known = fstat(fd, &st) == 0 && st.st_ino == s.st.st_ino && st.st_dev == s.st.st_dev &&
            folders::IsKnownAt(path, fd, st);
  close(fd);
  return s;
}

void TellNotKept(const std::string& path, int err) {
  TellWhenDone(
                MessageText(u"tc_unread_nokeep",
                            "%1 in the folder %2 was not saved: the file there now is not the one the program read "
                            "or last wrote there (it appeared or was replaced while the program ran), and no copy "
                            "of it could be kept (%3), so the program does not write over it. Move the file away "
                            "or make room on the disk, and the next save writes it.",
                            {VisibleName(NameOf(path)), VisibleName(FolderOf(path)), FileErrorReason(err)}),
                "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

namespace {

// What a save took out of its place, now at `at` (a name of the save's own):
// removed when it is the program's own there (unless the caller keeps it
// whatever it is, one it could not read), else renamed to the kept name
// beside `target`, added to `kept`. A file of another length than the
// file the save writes does not read as one (every file the program keeps
// has one length) and is kept as damaged; one of that length as a file that
// was only not the program's own. False (errno) when it could not be kept;
// it then stays at `at`.
bool JudgeDisplaced(const std::string& path, const std::string& target, const std::string& at, bool keepAnyway,
                    size_t length, std::vector<std::string>& kept) {
  const Standing out = Look(path, at);
  if (!out.there) return true;
  if (out.known && !keepAnyway) {
    unlink(at.c_str());
    return true;
  }
  const bool reads = !keepAnyway && S_ISREG(out.st.st_mode) && out.st.st_size == off_t(length);
  const std::string name = RenameToKept(at, target, reads ? KeptWhy::NotOwn : KeptWhy::Damaged);
  if (name.empty()) return false;
  kept.push_back(name);
  return true;
}

// Reserves a name of the save's own beside `target` (an empty file): the
// place a save moves what stands there to, where the file system has no
// exchanging rename. Empty (errno) when none could be made.
std::string ReserveAsideName(const std::string& target, const folders::ContentMark& written,
                             const folders::ContentMark* known) {
  std::string name = folders::SaveFileTemplate(target, written, known);
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  close(fd);
  return name;
}

// Tells the user that a save of `path` that failed (`err`) could not put
// the file it had taken out of its place back: it is under the name `at`.
void TellLeftAside(const std::string& path, const std::string& at, int err) {
  g_pfnLog("Save %s: what was there stays as %s (err=%d)", path.c_str(), at.c_str(), err);
  TellWhenDone(
                MessageText(u"tc_save_left_aside",
                            "%1 in the folder %2 could not be saved (%3), and the file that was there could not be "
                            "put back in its place: it is now under the name %4 in the folder %5.",
                            {VisibleName(NameOf(path)), VisibleName(FolderOf(path)), FileErrorReason(err),
                             VisibleName(NameOf(at)), VisibleName(FolderOf(at))}),
                "Error", MB_OK | MB_ICONERROR);
  errno = err;
}

// Logs the step of a save that failed, and notes it for the next start at
// an end with nobody to tell; errno is `err` afterwards.
void TellNotSaved(const std::string& path, const char* step, int err) {
  g_pfnLog("Save %s: %s failed, err=%d", path.c_str(), step, err);
  if (BoxesSuppressed()) NoteUnsavedAtEnd(path, err);
  errno = err;
}

}  // namespace

namespace {
void (*g_beforePlace)(const std::string& target, void* user) = nullptr;
void* g_beforePlaceUser = nullptr;
}  // namespace

void SetBeforeSavePlacesHook(void (*hook)(const std::string& target, void* user), void* user) {
  g_beforePlace = hook;
  g_beforePlaceUser = user;
}

bool HoldsUnsavedChange(const std::string& path, const void* data, size_t size) {
  std::vector<unsigned char> there(size);
  if (folders::ReadFileExact(path, there.data(), size) != folders::ReadResult::Ok) return true;
  return size != 0 && std::memcmp(there.data(), data, size) != 0;
}

SaveResult SaveOwnFile(const std::string& path, const void* data, size_t size,
                       const std::function<void(const std::string& kept)>& tell, bool onlyOverAFile) {
  // A link whose file could not be reached when it was read: nothing of it
  // was read, so nothing is written through it.
  if (linkhold::Refuses(path)) {
    errno = EEXIST;
    return SaveResult::Held;
  }
  std::string target;
  if (!folders::ResolveWriteTarget(path, target)) {
    TellNotSaved(path, "following its link", errno);
    return SaveResult::Failed;
  }
  if (struct stat st{}; lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    g_pfnLog("Save %s: it is not a file and stays as it is", path.c_str());
    TellNotSaved(path, "finding a file in its place", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return SaveResult::NotAFile;
  }
  // The temporary file's name carries the marks of what it holds and of
  // what the program knew at the file's place: whatever a hard kill leaves
  // under it, the next start tells the program's own from the user's.
  const folders::ContentMark written{size, folders::ContentDigest(folders::kDigestBasis, data, size)};
  folders::ContentMark known;
  const folders::ContentMark* knownMark = folders::KnownContentOf(path, &known) ? &known : nullptr;
  folders::TempFile file;
  if (!folders::WriteTempFile(target, folders::BytesSource(data, size), &file)) {
    TellNotSaved(path, "writing the new file", errno);
    return SaveResult::Failed;
  }
  // Only once it is whole on the disk: a file cut short by a kill is no
  // save's, and goes as any temporary file.
  std::string marked = folders::SaveFileTemplate(target, written, knownMark);
  marked.replace(marked.size() - folders::kTempRandomChars, folders::kTempRandomChars,
                 file.tmp.substr(file.tmp.size() - folders::kTempRandomChars));
  if (!folders::RenameNoReplace(file.tmp, marked)) {
    const int err = errno;
    unlink(file.tmp.c_str());
    TellNotSaved(path, "naming the new file", err);
    return SaveResult::Failed;
  }
  file.tmp = marked;
  const std::string& tmp = file.tmp;
  std::vector<std::string> kept;
  bool placed = false;
  // Tells which files the save kept under a kept name, whether it then
  // saved or failed.
  auto tellKept = [&] {
    for (const std::string& k : kept) {
      g_pfnLog("Kept %s as %s (it is not the file the program read or last wrote there)", target.c_str(), k.c_str());
      if (BoxesSuppressed()) NoteKeptUntold(k);
      if (tell) {
        tell(k);
        continue;
      }
      TellWhenDone(
                    MessageText(u"tc_unread_kept",
                                "%1 in the folder %2 is not the file the program read or last wrote there: it "
                                "appeared or was replaced while the program ran. Before the program saved its own in "
                                "its place, the file was kept as it is under the name %3 in the folder %4.",
                                {VisibleName(NameOf(path)), VisibleName(FolderOf(path)), VisibleName(NameOf(k)),
                                 VisibleName(FolderOf(k))}),
                    "Warning", MB_OK | MB_ICONWARNING);
    }
  };
  // Fails the save: the new file goes, what stands at the file's place stays.
  auto fail = [&](const char* step, int err) {
    unlink(tmp.c_str());
    tellKept();
    TellNotSaved(path, step, err);
    return SaveResult::Failed;
  };
  // Nothing stands at the file's place, where only a file there may be
  // replaced: the new file goes, and nothing is made there.
  auto gone = [&] {
    unlink(tmp.c_str());
    tellKept();
    g_pfnLog("Save %s: nothing is at its place any more (moved or removed); nothing written there", path.c_str());
    errno = ENOENT;
    return SaveResult::Gone;
  };
  auto notKept = [&](int err) {
    tellKept();
    g_pfnLog("Save %s: what was there cannot be kept, err=%d", path.c_str(), err);
    TellNotKept(path, err);
    TellNotSaved(path, "keeping the file there", err);
    return SaveResult::NotKept;
  };
  // What the save took out of the file's place, now at `at`, goes back
  // before the save returns, never over a file that arrived there (nor over
  // the save's own new file, `own`, unless it is still there): where it
  // cannot, the user is told where it is now.
  auto putBack = [&](const std::string& at, const struct stat* own, int err) {
    if (folders::PutBackNoReplace(at, target, own)) return;
    TellLeftAside(path, at, errno == EEXIST ? err : errno);
  };
  // Each turn puts the new file in place and then judges what it took out
  // of that place; a file that arrives or goes meanwhile makes another turn.
  for (int turn = 0; turn < 8 && !placed; ++turn) {
    struct stat st{};
    if (lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail("looking at the file's place", errno);
      if (onlyOverAFile) return gone();
      if (folders::PlaceFileNoReplace(tmp, target, &file.written)) {
        placed = true;
        break;
      }
      if (errno == EEXIST) continue;
      return fail("putting the new file in place", errno);
    }
    if (!S_ISREG(st.st_mode)) {
      // Something that is no file came meanwhile: it stays as it is.
      unlink(tmp.c_str());
      tellKept();
      g_pfnLog("Save %s: it is not a file and stays as it is", path.c_str());
      TellNotSaved(path, "finding a file in its place", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      return SaveResult::NotAFile;
    }
    if (g_beforePlace) g_beforePlace(target, g_beforePlaceUser);
    if (folders::ExchangeNames(tmp, target)) {
      placed = true;
      // What was in place is now under the temporary name.
      if (!JudgeDisplaced(path, target, tmp, bool(tell), size, kept)) {
        // It cannot be kept: it goes back in place, and nothing is written.
        // What the swap back takes out goes only when it is the new file; one
        // that took its place meanwhile stays, and the user is told where.
        const int err = errno;
        if (!folders::ExchangeNames(tmp, target)) putBack(tmp, &file.written, err);
        else if (!folders::RemoveIfOwn(tmp, file.written)) TellLeftAside(path, tmp, err);
        return notKept(err);
      }
      break;
    }
    if (errno == ENOENT) {  // gone meanwhile (moved away)
      if (onlyOverAFile) return gone();
      continue;
    }
    if (!folders::IsUnsupported(errno)) return fail("swapping the new file in", errno);
    // No exchange on this file system: whatever stands there moves aside
    // in one rename, to a name of the save's own, and the new file takes
    // its place without replacing what may arrive there meanwhile (where
    // no rename can do that, as a copy made anew).
    const std::string aside = ReserveAsideName(target, written, knownMark);
    if (aside.empty()) return fail("making room beside the file", errno);
    if (rename(target.c_str(), aside.c_str()) != 0) {
      const int err = errno;
      unlink(aside.c_str());
      if (err == ENOENT) {
        if (onlyOverAFile) return gone();
        continue;
      }
      return fail("moving the file there aside", err);
    }
    if (!folders::PlaceFileNoReplace(tmp, target, &file.written)) {
      const int err = errno;
      if (err != EEXIST) {
        // The new file goes first: its room on a full disk may be what
        // putting the old one back needs.
        unlink(tmp.c_str());
        putBack(aside, nullptr, err);
        return fail("putting the new file in place", err);
      }
      // Something arrived meanwhile: it stays for the next turn to judge.
      if (!JudgeDisplaced(path, target, aside, bool(tell), size, kept)) {
        const int keepErr = errno;
        TellLeftAside(path, aside, keepErr);
        return fail("keeping the file there", keepErr);
      }
      continue;
    }
    placed = true;
    if (!JudgeDisplaced(path, target, aside, bool(tell), size, kept)) {
      // It cannot be kept: it goes back in place of the new file, as above.
      const int err = errno;
      putBack(aside, &file.written, err);
      return notKept(err);
    }
  }
  if (!placed) return fail("finding the file's place still (files kept arriving there)", EBUSY);
  const size_t slash = target.rfind('/');
  const bool flushed =
      folders::NoteWritten(path, file, slash == std::string::npos ? std::string(".") : target.substr(0, slash));
  const int flushErr = errno;
  tellKept();
  if (!flushed) {
    // In place, but the disk could not say it keeps the new name: told as
    // a failed save, which the next save writes again.
    TellNotSaved(path, "flushing its folder to the disk", flushErr);
    return SaveResult::Failed;
  }
  return SaveResult::Saved;
}

void SetNoteFallback(std::function<bool(const std::string& note)> write) {
  std::lock_guard<std::mutex> lock(NoteLock());
  NoteFallback() = std::move(write);
}

void CarryNoteOfLastEnd(const std::string& note) {
  // The room's lines without the blank lines that pad it, so that what
  // this run adds follows them.
  const size_t end = note.find_last_not_of('\n');
  std::lock_guard<std::mutex> lock(NoteLock());
  NoteCarried() = end == std::string::npos ? std::string() : note.substr(0, end + 1) + "\n";
}

void NoteUnsavedAtEnd(const std::string& path, int err) {
  AddToNote(kUnsavedLine + path + "\t" + std::to_string(err));
}

void NoteUntoldNotice(const std::string& text) { AddToNote(NoticeLineOf(text)); }

namespace {

// A note's line of a kept file that is still there; the name it was kept
// from ends at `mark`.
bool KeptLine(const std::string& line, size_t* mark) {
  struct stat st{};
  return KeptLineForm(line, mark) && lstat(line.c_str(), &st) == 0;
}

}  // namespace

void TellKeptAtLastEnd() {
  std::lock_guard<std::mutex> file(NoteFileLock());
  const std::string note = KeptNotePath();
  if (note.empty()) return;
  MoveOldNote(note);
  std::string text;
  if (!ReadNote(note, &text)) {
    // Something other than a note at its name (a folder, a link) is kept
    // aside and told: the name is free for the next note.
    const std::string reason = FileErrorReason(errno);
    const std::string kept = KeepFileAside(note, reason);
    if (!kept.empty()) TellKeptAside(note, kept, reason);
  }
  // With what the last end kept in the lock file's room. The room keeps it
  // until it has been told: a start that ends before then leaves it to the
  // next.
  std::string carried;
  {
    std::lock_guard<std::mutex> lock(NoteLock());
    carried = NoteCarried();
  }
  text += carried;
  // Each line a kept file the program named, or a file an end could not
  // save. Lines of any other form, and kept files no longer there, are
  // passed over.
  std::vector<std::string> told, notices;
  std::string list, unsaved, stopped, notice;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (std::find(told.begin(), told.end(), line) != told.end()) continue;
    size_t mark = 0;
    std::string path;
    int err = 0;
    const bool afterStop = line.compare(0, sizeof kStoppedLine - 1, kStoppedLine) == 0;
    const std::string keptPath = afterStop ? line.substr(sizeof kStoppedLine - 1) : line;
    if (KeptLine(keptPath, &mark)) {
      const std::string name = NameOf(keptPath);
      std::string& items = afterStop ? stopped : list;
      if (!items.empty()) items += "; ";
      items += MessageText(u"tc_kept_at_end_item", "%1 in the folder %2, kept as %3",
                           {VisibleName(name.substr(0, mark)), VisibleName(FolderOf(keptPath)), VisibleName(name)});
    } else if (UnsavedLine(line, &path, &err)) {
      if (!unsaved.empty()) unsaved += "; ";
      // What the file is now: as it was before the end, or never made.
      struct stat st{};
      const std::vector<std::string> args = {VisibleName(NameOf(path)), VisibleName(FolderOf(path)),
                                             FileErrorReason(err)};
      unsaved += stat(path.c_str(), &st) == 0
                     ? MessageText(u"tc_unsaved_at_end_item", "%1 in the folder %2, which stays as it was before (%3)",
                                   args)
                     : MessageText(u"tc_unsaved_at_end_none", "%1 in the folder %2, which was not made (%3)", args);
    } else if (NoticeLine(line, &notice)) {
      notices.push_back(notice);
    } else {
      continue;
    }
    told.push_back(line);
  }
  auto tell = [](const char* what, const std::string& items, const char16_t* key, const char* english) {
    if (items.empty()) return;
    const std::string message = MessageText(key, english, {items});
    g_pfnLog("%s at the last end, told: %s", what, message.c_str());
    TellWhenDone(message, "Warning", MB_OK | MB_ICONWARNING);
  };
  tell("Not saved", unsaved, u"tc_unsaved_at_end",
       "When the program last ended, with nobody there to be told, it could not save these files, and the "
       "changes it held for them were lost: %1.");
  tell("Kept", list, u"tc_kept_at_end",
       "When the program last ended, with nobody there to be told, it saved its files in place of files it had not "
       "read or last written, and kept each of those as it was: %1.");
  tell("Kept after a stop", stopped, u"tc_kept_after_stop",
       "A save of the program's files did not finish when the program last ran (the program was stopped in the "
       "middle of it, or the disk refused a step). The files it had taken out of their places were not the "
       "program's own, and each was kept as it was: %1.");
  // The notices an end could not tell, in their own words.
  for (const std::string& n : notices) {
    g_pfnLog("Not told at the last end, told: %s", n.c_str());
    TellWhenDone(n, "Warning", MB_OK | MB_ICONWARNING);
  }
  // Told once: the note goes, unless something else stands at its name,
  // and the room keeps only what was noted there since the start.
  if (struct stat st{}; lstat(note.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(note.c_str());
  std::lock_guard<std::mutex> lock(NoteLock());
  std::string& room = NoteCarried();
  if (room.compare(0, carried.size(), carried) == 0) room.erase(0, carried.size());
  if (carried.find_first_not_of('\n') != std::string::npos && NoteFallback()) NoteFallback()(room);
}

namespace {

// Whether the file `at` (`st`) is a copy a stop cut short of the file
// `whole` (`mark`): shorter, and its bytes the first of `whole`'s.
bool IsCutCopy(const std::string& at, const struct stat& st, const std::string& whole,
               const folders::ContentMark& mark) {
  if (!S_ISREG(st.st_mode) || st.st_size < 0 || uint64_t(st.st_size) >= mark.size) return false;
  if (st.st_size == 0) return true;
  std::string part, all;
  return folders::ReadFileAll(at, part, mark.size - 1, /*noFollow*/ true) &&
         folders::ReadFileAll(whole, all, mark.size, /*noFollow*/ true) && part.size() < all.size() &&
         all.compare(0, part.size(), part) == 0;
}

}  // namespace

int SettleSaveLeftovers(const std::string& folder) {
  int removed = 0;
  const folders::SaveLeftoverSink settle = [&removed](int dirfd, const std::string& where,
                                                      const std::vector<folders::SaveLeftover>& found) {
    // A save's newest bytes first: when a kill left the file's place empty,
    // they take it.
    for (int pass = 0; pass < 2; ++pass)
      for (const folders::SaveLeftover& l : found) {
        const int fd = openat(dirfd, l.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        folders::ContentMark now;
        const bool read = folders::DigestOpenFile(fd, size_t(1) << 30, &now);
        close(fd);
        if (!read) continue;
        const bool isWritten = now == l.written, isKnown = l.hasKnown && now == l.known;
        if (pass == 0 && !isWritten) continue;
        if (pass == 1 && isWritten) continue;
        // The file's place as a kill can leave it: empty, or holding the
        // save's own unfinished copy of these bytes where the file system
        // has no rename that replaces nothing (the empty entry of such a
        // rename is one).
        // A name cut to fit that names no file there: its place is not
        // known, so nothing is put in it and nothing of it removed.
        struct stat st{};
        const bool gone = !l.nameCut && fstatat(dirfd, l.original.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                          errno == ENOENT;
        const bool cut = !l.nameCut && !gone && (isWritten || isKnown) &&
                         IsCutCopy(where + l.original, st, where + l.name, now);
        if ((isWritten || isKnown) && ((gone && folders::RenameNoReplace(dirfd, l.name, dirfd, l.original)) ||
                                       (cut && renameat(dirfd, l.name.c_str(), dirfd, l.original.c_str()) == 0))) {
          g_pfnLog("Put %s%s back in place of %s, left by a save a stop cut short", where.c_str(), l.name.c_str(),
                   l.original.c_str());
          continue;
        }
        if (now.size == 0 || (!l.nameCut && (isWritten || isKnown))) {
          if (unlinkat(dirfd, l.name.c_str(), 0) == 0) ++removed;
          continue;
        }
        // The user's bytes under a name of a save: kept, never removed.
        const std::string original = where + l.original;
        const std::string kept = RenameToKept(where + l.name, original, KeptWhy::NotOwn);
        if (kept.empty()) {
          g_pfnLog("%s%s, left by a save a stop cut short, cannot be kept (err=%d) and stays", where.c_str(),
                   l.name.c_str(), errno);
          continue;
        }
        g_pfnLog("Kept %s%s as %s: a save a stop cut short had taken it out of the place of %s", where.c_str(),
                 l.name.c_str(), kept.c_str(), original.c_str());
        AddToNote(kStoppedLine + kept);
      }
  };
  removed += folders::RemoveStaleTempFiles(folder, settle);
  // A macro folder that is a link to a folder elsewhere is where its saves
  // write; the walk above follows no link to a folder.
  const std::string inside = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const std::string& root : {GetMacroFolder(), GetBulletDir(), GetOrgMacroFolder()}) {
    struct stat st{};
    if (root.compare(0, inside.size(), inside) != 0 || lstat(root.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
        stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      continue;
    removed += folders::RemoveStaleTempFiles(root, settle);
  }
  return removed;
}

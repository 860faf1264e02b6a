// Macro file writers: MyWriteFile, the copies, save_macro_to_file_mcb (one
// record as a file, by the save rule of keepfile.h), SaveMacroAtHome (the one
// write that makes a file a macro's home) and WriteChangedMacro with the
// flush callbacks (a tree leaf's changed record to its file).
#include "core/store/macrowrite.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "base/strutil.h"
#include "core/store/keepfile.h"
#include "core/store/macrocodec.h"
#include "core/store/macrofile_internal.h"
#include "core/store/macrohomes.h"
#include "core/store/macroidentity.h"
#include "core/store/macrotreepaths.h"
#include "core/store/macrowalk.h"
#include "core/store/macrowatch.h"
#include "core/store/prolist.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/folders.h"

using namespace macrofile_internal;

namespace {

// Writes an enciphered macro image over `path` by the save rule (keepfile.h):
// a file there that does not read (written with another key, cut short) is
// kept as it is and told as such.
SaveResult WriteMacroImage(const std::string& path, const void* image, bool onlyOverAFile) {
  if (MacroPlaceRefused(path)) return SaveResult::Failed;
  std::function<void(const std::string&)> tell;
  struct stat st{};
  ST_MACRO rec;
  MacroNotLoaded why{};
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadExactAt(AT_FDCWD, path, &rec, &why)) {
    const std::string reason = MacroNotLoadedText(why);
    tell = [path, reason](const std::string& kept) { TellKeptAside(path, kept, reason); };
  }
  SaveResult saved = SaveOwnFile(path, image, MACRO_RECORD_SIZE, tell, onlyOverAFile);
  if (saved == SaveResult::Failed && errno == ENOENT && !onlyOverAFile && MakeSureFolderExist(path))
    saved = SaveOwnFile(path, image, MACRO_RECORD_SIZE, tell);
  if (saved == SaveResult::Saved) return saved;
  const int err = errno;
  Log(StrFormat("WriteMacroImage: %s, error=0x%x", path.c_str(), unsigned(err)));
  errno = err;
  return saved;
}

bool IsWriteError(int err) { return err == ENOSPC || err == EFBIG || err == EIO || err == EDQUOT; }

}  // namespace

int MyWriteFile(const std::string& path, const void* data, size_t size) {
  if (path.empty()) {
    errno = ENOENT;
    return 0;
  }
  if (MacroPlaceRefused(path)) return 0;
  if (folders::WriteFileAtomic(path, data, size)) return 1;
  if (errno == ENOENT && MakeSureFolderExist(path)) return folders::WriteFileAtomic(path, data, size) ? 1 : 0;
  const int err = errno;
  Log(StrFormat("MyCreateFile: %s, error=0x%x", path.c_str(), unsigned(err)));
  errno = err;
  return 0;
}

namespace {

// save_macro_to_file_mcb, with what the save did; `onlyOverAFile` as
// SaveOwnFile's.
SaveResult WriteMacroRecord(const ST_MACRO* rec, const std::string& path, int lock, bool onlyOverAFile) {
  ST_MACRO copy;
  std::memcpy(&copy, rec, sizeof copy);
  copy.dwFlags &= ~MACRO_FLAGS_CHANGED;
  if (lock) SetMacroLocked(&copy);
  unsigned char image[MACRO_RECORD_SIZE];
  EncodeMacroFile(&copy, image);
  const SaveResult saved = WriteMacroImage(path, image, onlyOverAFile);
  if (saved == SaveResult::Saved || saved == SaveResult::Gone) return saved;
  const int err = errno;
  if (IsWriteError(err))
    Log(StrFormat("save_macro_to_file_mcb: WriteFile err=0x%x", unsigned(err)));
  else
    Log(StrFormat("save_macro_to_file_mcb: CreateFile err=0x%x, %s", unsigned(err), path.c_str()));
  errno = err;
  return saved;
}

}  // namespace

int save_macro_to_file_mcb(const ST_MACRO* rec, const std::string& path, int lock) {
  return rec && WriteMacroRecord(rec, path, lock, false) == SaveResult::Saved ? 1 : 0;
}

namespace {
void (*g_beforeWrite)(void* user) = nullptr;
void* g_beforeWriteUser = nullptr;
}  // namespace

void SetBeforeMacroWriteHook(void (*hook)(void* user), void* user) {
  g_beforeWrite = hook;
  g_beforeWriteUser = user;
}

MACRO_WRITE_RESULT SaveMacroAtHome(int kind, const ST_MACRO* rec, const std::string& path, int lock) {
  MACRO_WRITE_RESULT result;
  result.path = path;
  if (!rec) {
    result.status = MacroWrite::Failed;
    result.err = EINVAL;
    return result;
  }
  const ST_MACRO copy = *rec;
  const DWORD id = copy.dwId;
  if (g_beforeWrite) g_beforeWrite(g_beforeWriteUser);
  // A place whose folder's disk is away is no place the user emptied: the
  // write waits for it, and nothing goes into what shows meanwhile.
  if (MacroPlaceOutOfReach(path)) {
    Log(StrFormat("Macro 0x%x not written: its folder cannot be reached now: %s", id, path.c_str()));
    result.status = MacroWrite::Failed;
    result.err = ENOMEDIUM;
    return result;
  }
  // A file the stores took in as another macro's is that macro: it stays.
  DWORD there = 0;
  struct stat st{};
  if (MacroAtHome(kind, path, &there) && there != id &&
      (kind == MACRO_KIND_BULLET ? FindBullet(there) : FindMacro(there)) && lstat(path.c_str(), &st) == 0) {
    Log(StrFormat("Macro 0x%x not written: %s is the file of macro 0x%x now", id, path.c_str(), there));
    result.status = MacroWrite::Taken;
    return result;
  }
  // At the macro's home the save takes the place of the file there only,
  // and only of the bytes the record took: anything else there is kept
  // aside and told. Where the macro lived and nothing is now, the user
  // moved or removed its file: a write there would bring back what the
  // user took away.
  MACRO_HOME home;
  const bool atHome = FindMacroHome(kind, id, &home) && home.path == path;
  // A copy the program knows moved into the place: the macro's file left it.
  if (atHome && MacroHomeTakenByCopy(kind, id)) {
    Log(StrFormat("Macro 0x%x not written: a copy of it was moved to %s, its file is elsewhere", id, path.c_str()));
    result.status = MacroWrite::Gone;
    return result;
  }
  if (atHome && home.bytes.size != 0) folders::NoteKnownContent(path, home.bytes.size, home.bytes.digest);
  errno = 0;
  switch (WriteMacroRecord(&copy, path, lock, atHome)) {
    case SaveResult::Saved:
      SetMacroHome(kind, id, path);
      result.status = MacroWrite::Written;
      return result;
    case SaveResult::Gone:
      Log(StrFormat("Macro 0x%x not written: its file is no longer at %s", id, path.c_str()));
      result.status = MacroWrite::Gone;
      return result;
    default:
      result.status = MacroWrite::Failed;
      result.err = errno ? errno : EIO;
      return result;
  }
}

int CopyMacroFile(const std::string& source, const std::string& dest, BOOL failIfExists) {
  ST_MACRO rec;
  if (!ReadMacroFile(source, &rec)) return 0;
  struct stat st{};
  if (failIfExists && lstat(dest.c_str(), &st) == 0) {
    errno = EEXIST;
    return 0;
  }
  return save_macro_to_file_mcb(&rec, dest, 1) ? 1 : 0;
}

int MyCopyFile(const std::string& source, const std::string& dest, BOOL failIfExists, BOOL reEncode) {
  if (source.empty() || dest.empty()) return 0;
  if (reEncode) return CopyMacroFile(source, dest, failIfExists);
  if (MacroPlaceRefused(dest)) return 0;
  // Streamed through the atomic writer: a huge (or sparse) file is refused by
  // its size, never read into memory.
  auto copy = [&] { return folders::CopyFileAtomic(source, dest, MACRO_COPY_MAX_BYTES, failIfExists != FALSE); };
  bool ok = copy();
  struct stat st{};
  if (!ok && errno == ENOENT && lstat(source.c_str(), &st) == 0 && MakeSureFolderExist(dest)) ok = copy();
  if (ok) return 1;
  const int err = errno;
  Log(StrFormat("MyCopyFile: %s, error=0x%x", source.c_str(), unsigned(err)));
  errno = err;
  return 0;
}

namespace {

// The macros an editor's write left unwritten (MACRO_PENDING); the
// user-interface thread's, under the profile lock.
std::vector<MACRO_PENDING> g_pending;

// Notes the place and what the write did; returns whether that is news:
// the note said something else before, or there was none. A waiting macro
// is told once per change of why it waits, never again while that stays.
bool NotePending(int kind, DWORD id, const std::string& path, MacroWrite status) {
  for (MACRO_PENDING& p : g_pending)
    if (p.kind == kind && p.id == id) {
      const bool news = p.status != status;
      p.path = path;
      p.status = status;
      return news;
    }
  g_pending.push_back({kind, id, path, status});
  return true;
}

void ForgetPending(int kind, DWORD id) {
  g_pending.erase(std::remove_if(g_pending.begin(), g_pending.end(),
                                 [&](const MACRO_PENDING& p) { return p.kind == kind && p.id == id; }),
                  g_pending.end());
}

MACRO_WRITE_RESULT FlushDirty(const TreeKind& kind, HTREEITEM item, const TREE_ITEM_DATA* record,
                              const std::u16string& text, IMacroTree* tree) {
  MACRO_WRITE_RESULT result;
  if (!tree || !record) {
    Log(StrFormat("%s: pItem=0x%0x(%s) error", kind.flushName,
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(record)), ToUtf8(text).c_str()));
    return result;
  }
  if (record->nKind != TREE_KIND_LEAF) return result;
  // A change the file system told and the folders' walk has not taken in
  // yet comes first: the record is written where its file is now.
  TakeInPendingMacroChanges();
  // A record is written to its home, where the user may have moved its
  // file; one that has none yet to the item's place.
  const std::string home = MacroHomeOf(kind.nKind, LeafRecordId(record));
  if (!home.empty()) {
    result.path = home;
  } else if (!kind.path(tree, item, result.path)) {
    Log(StrFormat("%s: %s failed", kind.flushName, kind.pathName));
    const ST_MACRO* m = kind.find(LeafRecordId(record));
    if (m && (m->dwFlags & MACRO_FLAGS_CHANGED)) {
      // Noted where the tree shows it, so that the editors show it there
      // again; never written there.
      result.status = MacroWrite::NoPath;
      result.news = NotePending(kind.nKind, m->dwId, TreeItemPlace(tree, item, kind.folder(), kind.ext),
                                MacroWrite::NoPath);
    }
    return result;
  }
  const DWORD id = LeafRecordId(record);
  ST_MACRO* m = kind.find(id);
  if (!m || !(m->dwFlags & MACRO_FLAGS_CHANGED)) return result;
  Trace(StrFormat("Flush %s, ID=0x%x", U8Str(m->szName).c_str(), m->dwId));
  result = SaveMacroAtHome(kind.nKind, m, result.path, 0);
  if (result.status == MacroWrite::Gone) {
    // The file left its home after the take-in above: where the system told
    // meanwhile that it went, the record follows it; a file removed, or
    // moved where the program does not know, leaves the change unwritten.
    TakeInPendingMacroChanges();
    m = kind.find(id);
    const std::string now = MacroHomeOf(kind.nKind, id);
    if (m && (m->dwFlags & MACRO_FLAGS_CHANGED) && !now.empty() && now != result.path)
      result = SaveMacroAtHome(kind.nKind, m, now, 0);
  }
  m = kind.find(id);
  if (result.status == MacroWrite::Written && m) m->dwFlags &= ~MACRO_FLAGS_CHANGED;  // only once the file holds it
  // A macro that could not be written waits, as its fate says.
  if (result.Unwritten()) {
    Log(StrFormat("%s: WriteFile err=0x%x, %s (%d)", kind.flushName, unsigned(result.err), result.path.c_str(),
                  int(result.status)));
    result.news = NotePending(kind.nKind, id, result.path, result.status);
  } else if (result.status != MacroWrite::Unchanged) {
    ForgetPending(kind.nKind, id);
  }
  return result;
}

}  // namespace

MACRO_WRITE_RESULT WriteChangedMacro(int nKind, IMacroTree* tree, HTREEITEM item) {
  TREE_ITEM_DATA data{};
  std::u16string text;
  if (!tree || !item || !tree->GetItemData(item, data)) return {};
  tree->GetItemText(item, text);
  return FlushDirty(nKind == MACRO_KIND_BULLET ? kBulletTree : kMacroTree, item, &data, text, tree);
}

int Flush_Dirty_Macro(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree) {
  FlushDirty(kMacroTree, item, record, text, static_cast<IMacroTree*>(tree));
  return 0;
}

int Flush_Dirty_Macro_MCB(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree) {
  FlushDirty(kBulletTree, item, record, text, static_cast<IMacroTree*>(tree));
  return 0;
}

std::vector<MACRO_PENDING> PendingMacroWrites(int kind) {
  std::vector<MACRO_PENDING> of;
  for (const MACRO_PENDING& p : g_pending)
    if (p.kind == kind) of.push_back(p);
  return of;
}

bool MacroWriteWaits(int kind, DWORD id) {
  return std::any_of(g_pending.begin(), g_pending.end(),
                     [&](const MACRO_PENDING& p) { return p.kind == kind && p.id == id; });
}

std::vector<MACRO_PENDING_RESULT> WritePendingMacros(int kind) {
  // What the system told comes first: a file brought to a noted place is
  // known before the write looks there.
  TakeInPendingMacroChanges();
  std::vector<MACRO_PENDING_RESULT> left;
  for (const MACRO_PENDING& p : std::vector<MACRO_PENDING>(g_pending)) {
    if (kind != -1 && p.kind != kind) continue;
    ST_MACRO* m = (p.kind == MACRO_KIND_BULLET ? kBulletTree : kMacroTree).find(p.id);
    if (!m || !(m->dwFlags & MACRO_FLAGS_CHANGED)) {
      ForgetPending(p.kind, p.id);
      continue;
    }
    const std::string home = MacroHomeOf(p.kind, p.id);
    MACRO_WRITE_RESULT r;
    if (UnwrittenFateOf(p.status) == UnwrittenFate::NewPlace && (home.empty() || home == p.path)) {
      // The user took its file away, or it has no path: nothing is made
      // at the place noted. Its file found elsewhere since, it is written
      // there.
      r.status = p.status;
      if (p.status != MacroWrite::NoPath) r.path = p.path;
    } else {
      r = SaveMacroAtHome(p.kind, m, home.empty() ? p.path : home, 0);
    }
    if (r.status == MacroWrite::Written) {
      m->dwFlags &= ~MACRO_FLAGS_CHANGED;
      ForgetPending(p.kind, p.id);
      Log(StrFormat("Macro 0x%x written at last: %s", p.id, r.path.c_str()));
      continue;
    }
    r.news = NotePending(p.kind, p.id, p.path, r.status);
    left.push_back({MacroName(m), r.path.empty() ? p.path : r.path, r, !home.empty() && home == r.path});
  }
  return left;
}

NOT_SAVED MacroNotSaved(const MACRO_PENDING_RESULT& left) {
  NOT_SAVED_PLACE known;
  // Its file is on a disk that is away: what shows at the place now is not it.
  known.away = left.result.status == MacroWrite::Failed && left.result.err == ENOMEDIUM;
  known.programsFile = left.hadFile;
  known.userTookIt = left.result.status == MacroWrite::Gone;
  const std::string reason = MacroUnwrittenReason(left.result);
  // Named by its name where it has no place, and where no path could be
  // built at the place the editor shows: no file is made there.
  if (left.place.empty()) return {ToUtf8(left.name), reason, NotSavedFateOf(known)};
  if (left.result.status == MacroWrite::NoPath) return {left.place, reason, NotSavedFateOf(known)};
  return NotSavedFile(left.place, reason, known);
}

void MovePendingMacroPlaces(int kind, const std::string& from, const std::string& to) {
  const std::string prefix = from + "/";
  for (MACRO_PENDING& p : g_pending)
    if (p.kind == kind && p.path.compare(0, prefix.size(), prefix) == 0)
      p.path = to + "/" + p.path.substr(prefix.size());
}

std::string MacroUnwrittenReason(const MACRO_WRITE_RESULT& result) {
  switch (result.status) {
    case MacroWrite::NoPath:
      return MessageText(u"tc_reason_no_path",
                         "its path would be too long or too deep, or a name in it cannot be a file name");
    case MacroWrite::Gone:
      return MessageText(u"tc_reason_file_gone",
                         "its file was moved or removed, and is not written again there");
    case MacroWrite::Taken:
      return MessageText(u"tc_reason_file_taken", "another macro's file took its place, and is not written over");
    default:
      return FileErrorReason(result.err ? result.err : EIO);
  }
}

UnwrittenFate UnwrittenFateOf(MacroWrite status) {
  switch (status) {
    case MacroWrite::Taken: return UnwrittenFate::PlaceFreed;
    case MacroWrite::Gone:
    case MacroWrite::NoPath: return UnwrittenFate::NewPlace;
    default: return UnwrittenFate::Retried;
  }
}

std::string MacroUnwrittenFate(MacroWrite status) {
  switch (UnwrittenFateOf(status)) {
    case UnwrittenFate::PlaceFreed:
      return MessageText(u"tc_macro_unwritten_taken",
                         "A macro whose place another macro's file took stays in the editor, marked unsaved: it is "
                         "written there once that file is gone, or under the new name if renamed; otherwise its "
                         "changes are lost when the program ends.");
    case UnwrittenFate::NewPlace:
      if (status == MacroWrite::NoPath)
        return MessageText(u"tc_macro_unwritten_no_path",
                           "A macro whose path cannot be built stays in the editor, marked unsaved: renamed to fit "
                           "(it or its folder), it is written; otherwise its changes are lost when the program "
                           "ends.");
      return MessageText(u"tc_macro_unwritten_gone",
                         "A macro whose file was moved or removed stays in the editor, marked unsaved: renamed, it "
                         "is written under the new name; otherwise its changes are lost when the program ends.");
    case UnwrittenFate::Retried:
      break;
  }
  return MessageText(u"tc_macro_unwritten_again",
                     "What could not be written stays in the editor, marked unsaved, and is written at the next save "
                     "or when its editor opens, at the latest when the program ends.");
}

bool MacroWithoutFile(int kind, DWORD id) {
  const ST_MACRO* m = (kind == MACRO_KIND_BULLET ? kBulletTree : kMacroTree).find(id);
  if (!m) return false;
  const std::string home = MacroHomeOf(kind, id);
  if (home.empty()) return true;
  // A record without an edit whose file went leaves its store with the
  // next walk; only one with an edit is kept without its file. A file on a
  // disk that is away is still its file.
  struct stat st{};
  return (m->dwFlags & MACRO_FLAGS_CHANGED) && lstat(home.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR) &&
         !MacroPlaceOutOfReach(home);
}

void ForgetPendingMacroWrites() { g_pending.clear(); }

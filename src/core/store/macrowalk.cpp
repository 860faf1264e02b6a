// The macro folder walks: the start-up load (LoadOrgMacros) with its
// prefetch, the editors' and pickers' trees, the take-in of the folders while
// the program runs (TakeInMacroFolders), the notes of the files read, and what
// a walk did not load and why. What a walk does with a file once its identity
// is decided is macroidentityacts.cpp's.
#include "core/store/macrowalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/store/bulletrules.h"
#include "core/store/macrofile_internal.h"
#include "core/store/macrohomes.h"
#include "core/store/macroidentity.h"
#include "core/store/macroidentityacts.h"
#include "core/store/macroids.h"
#include "core/store/macrolimit.h"
#include "core/store/macrorules.h"
#include "core/store/macrowatch.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"
#include "platform/fileprefetch.h"
#include "platform/folders.h"

using namespace macrofile_internal;

namespace macrofile_internal {

std::mutex g_notesLock;
std::unordered_map<std::string, MacroFileNote> g_notes;

BYTE MouseCodesOf(const ST_MACRO* rec) {
  BYTE codes = 0;
  const int n = MacroEventCount(rec);
  for (int i = 0; i < n; ++i) {
    const WORD code = rec->Events[i].wCode;
    if (code >= MACRO_CODE_MS_FIRST && code <= MACRO_CODE_MS_LAST) codes |= BYTE(1u << (code - MACRO_CODE_MS_FIRST));
  }
  return codes;
}

bool FindReadFileNote(const std::string& path, const struct stat& st, MacroFileNote* note) {
  std::lock_guard<std::mutex> lock(g_notesLock);
  const auto it = g_notes.find(path);
  if (it == g_notes.end() || !(it->second.stamp == folders::FileStamp::Of(st))) return false;
  *note = it->second;
  return true;
}

}  // namespace macrofile_internal

namespace {

// Macro files the folder loads skipped since the last reset.
std::atomic<int> g_skippedMacroFiles{0};

}  // namespace

std::string MacroNotLoadedText(MacroNotLoaded why) {
  struct Reason {
    MacroNotLoaded why;
    const char16_t* key;
    const char* english;
  };
  static const Reason kReasons[] = {
      {MacroNotLoaded::CannotOpen, u"tc_macro_nl_open", "cannot be opened"},
      {MacroNotLoaded::NotRegular, u"tc_macro_nl_special", "not a regular file"},
      {MacroNotLoaded::WrongSize, u"tc_macro_nl_size", "not 1,480 bytes long"},
      {MacroNotLoaded::NotWhole, u"tc_macro_nl_read", "cannot be read whole"},
      {MacroNotLoaded::OtherKey, u"tc_macro_nl_key", "written with another macro key, or damaged"},
      {MacroNotLoaded::NameNotUtf8, u"tc_macro_nl_utf8", "its name is not UTF-8"},
      {MacroNotLoaded::NameNotHeld, u"tc_macro_nl_name", "its name cannot be a macro or folder name"},
      {MacroNotLoaded::TitleNotMoved, u"tc_macro_nl_long", "its name is longer than 39 characters and cannot be shortened"},
      {MacroNotLoaded::Link, u"tc_macro_nl_link", "a symbolic link, which is not followed"},
      {MacroNotLoaded::MouseKeys, u"tc_macro_nl_mouse", "mouse buttons that macros of this mouse do not take"},
      {MacroNotLoaded::FolderUnreadable, u"tc_macro_nl_folder", "the folder cannot be opened (not mounted?)"},
      {MacroNotLoaded::PathTooLong, u"tc_macro_nl_path", "its path is too long"},
  };
  for (const Reason& r : kReasons)
    if (r.why == why) return MessageText(r.key, r.english);
  return {};
}

namespace {

// Notes a file or folder the walk did not load, when the walk keeps a list.
void NoteNotLoaded(std::vector<MACRO_NOT_LOADED>* list, const std::string& path, MacroNotLoaded why) {
  if (list) list->push_back({path, why});
}

// A folder a walk could not open is told when something is there (a link to a
// folder that is not mounted, a folder this user may not read); one that does
// not exist holds nothing yet. Taking the folders in, one there that cannot
// be reached keeps its macros.
void NoteUnreadableFolder(std::vector<MACRO_NOT_LOADED>* list, const std::string& folder) {
  const int err = errno;
  const std::string bare = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  if ((g_walk.takingIn || g_walk.starting) && folders::CannotReachFolder(bare) &&
      std::find(g_walk.outOfReach.begin(), g_walk.outOfReach.end(), bare) == g_walk.outOfReach.end()) {
    g_walk.outOfReach.push_back(bare);
    g_walk.outOfReachOn.push_back(0);
  }
  if (!list) return;
  struct stat st{};
  if (err == ENOENT && lstat(bare.c_str(), &st) != 0) return;
  Log(StrFormat("Macro folder not read (err=%d): %s", err, bare.c_str()));
  list->push_back({bare, MacroNotLoaded::FolderUnreadable});
}

// A macro file read ahead: its record and the record's mouse codes.
struct PrefetchedMacro {
  ST_MACRO rec;
  BYTE mouseCodes = 0;
};
// The running start-up prefetch of macro files (CMacroFilePrefetch).
using MacroPrefetch = folders::FilePrefetch<PrefetchedMacro>;
std::mutex g_prefetchLock;
std::unique_ptr<MacroPrefetch> g_prefetch;

// Notes the record `id` with the mouse codes `codes` read from the file at
// `path` (`st` its status).
void NoteReadFile(const std::string& path, const struct stat& st, DWORD id, BYTE codes) {
  // Loaded: a save may take its place.
  folders::NoteKnownFile(st);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t changed = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
  std::lock_guard<std::mutex> lock(g_notesLock);
  if (changed > now.tv_sec - kNoteMinAgeSeconds) {
    g_notes.erase(path);
    return;
  }
  g_notes[path] = MacroFileNote{folders::FileStamp::Of(st), id, codes};
}

// Reads a file of a folder load (`st` its status from the walk); one that does
// not read is logged with its path, counted, and noted in `notLoaded`.
// `bytes`, when given, gets the length and digest of what was read, and
// `mouseCodes` the record's mouse codes.
bool ReadLoadedFile(int dirfd, const std::string& folder, const std::string& name, const struct stat& st,
                    ST_MACRO* rec, std::vector<MACRO_NOT_LOADED>* notLoaded, folders::ContentMark* bytes = nullptr,
                    BYTE* mouseCodes = nullptr) {
  const std::string path = folder + name;
  PrefetchedMacro ahead;
  bool read = false;
  {
    std::lock_guard<std::mutex> lock(g_prefetchLock);
    read = g_prefetch && g_prefetch->TakeOnce(st, &ahead);
  }
  if (read) {
    *rec = ahead.rec;
    // The read ahead noted the bytes it read under the file's path.
    if (bytes && !folders::KnownContentOf(path, bytes)) *bytes = {};
  }
  MacroNotLoaded reason = MacroNotLoaded::CannotOpen;
  const char* why = read ? nullptr : ReadExactAt(dirfd, name, rec, &reason, &path, bytes);
  if (!why) {
    const BYTE codes = read ? ahead.mouseCodes : MouseCodesOf(rec);
    NoteReadFile(path, st, rec->dwId, codes);
    if (mouseCodes) *mouseCodes = codes;
    return true;
  }
  ++g_skippedMacroFiles;
  Log(StrFormat("Macro file skipped, %s: %s", why, path.c_str()));
  NoteNotLoaded(notLoaded, path, reason);
  return false;
}

// Text after the name's last '.', empty when there is none.
std::string Extension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The name cut at its last '.'.
std::u16string FullTitle(const std::string& name) {
  size_t dot = name.rfind('.');
  return FromUtf8(dot == std::string::npos ? name : name.substr(0, dot));
}

// File title: the name cut at its last '.', at most 39 characters (never
// between the two halves of a surrogate pair).
std::u16string Title(const std::string& name) {
  std::u16string t = FullTitle(name);
  if (t.size() > MACRO_NAME_CHARS - 1) {
    size_t n = MACRO_NAME_CHARS - 1;
    if (t[n - 1] >= 0xD800 && t[n - 1] <= 0xDBFF) --n;
    t.resize(n);
  }
  return t;
}

// A record read from disk joins a store only with an identifier of its own and
// no buffer number. Without `joinsStore` (a tree of records already stored) the
// identifier is kept, so the tree's items find their records. True when the
// record got a new identifier.
bool PrepareLoaded(ST_MACRO* rec, bool newId, bool joinsStore) {
  rec->BufferID = 0;
  if (newId || (joinsStore && (rec->dwId == 0 || IsMacroIdInUse(rec->dwId)))) {
    rec->dwId = NewId();
    rec->dwFlags |= MACRO_FLAG_SETTINGS_CHANGED;  // written back by the next flush
    return true;
  }
  return false;
}

// Moves a file whose title is longer than a record name to its cut title in
// the same folder, never over an existing file: when another file has that
// name (two long titles sharing their first 39 characters), to the first of
// its numbered names ("<cut>_2", ...) that is free. The name to read it by,
// or empty when it could not be moved.
std::string ShortenLongTitle(int dirfd, const std::string& folder, const std::string& name) {
  // No more bytes than a name holds characters: short enough, unconverted.
  const size_t dot = name.rfind('.');
  if ((dot == std::string::npos ? name.size() : dot) <= MACRO_NAME_CHARS - 1) return name;
  if (FullTitle(name).size() <= MACRO_NAME_CHARS - 1) return name;
  const std::u16string title = Title(name);
  const std::string ext = "." + Extension(name);
  int err = 0;
  for (int n = 1; n < 1000; ++n) {
    const std::string cut = ToUtf8(NumberedName(title, n)) + ext;
    if (folders::RenameNoReplace(dirfd, name, dirfd, cut)) {
      if (n > 1) Log(StrFormat("Renamed %s to %s: its cut name is taken", (folder + name).c_str(), cut.c_str()));
      return cut;
    }
    err = errno;
    if (err != EEXIST) break;
  }
  Log(StrFormat("Skipped %s: its name is too long and no shorter name can take its place (err=%d)",
                (folder + name).c_str(), err));
  return {};
}

}  // namespace

void ResetSkippedMacroFiles() { g_skippedMacroFiles = 0; }
int SkippedMacroFiles() { return g_skippedMacroFiles.load(); }

// ---------------------------------------------------------------------------
// Loading folders

bool IsMacroFileName(std::string_view name, int nKind) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.substr(dot + 1) == (nKind == MACRO_KIND_BULLET ? "mcb" : "mcf");
}

int HasUnsupportedMouseKey(const ST_MACRO* rec, DWORD allowed) {
  return rec && (MouseCodesOf(rec) & ~allowed) ? 1 : 0;
}

int EnumMacroFolder(const std::string& folderIn, BOOL descend, ST_MACRO_SCAN* scan) {
  if (!scan) return 1;
  if (U16Length(folderIn) > kMaxWalkPath) {
    NoteNotLoaded(scan->pNotLoaded, folderIn, MacroNotLoaded::PathTooLong);
    return 1;
  }
  const std::string folder = WithSlash(folderIn);
  int dfd = OpenFolder(folder);
  if (dfd < 0) {
    NoteUnreadableFolder(scan->pNotLoaded, folder);
    return 1;
  }
  const bool bullets = scan->nKind == MACRO_KIND_BULLET;
  const HTREEITEM parent = scan->hParent;
  // A walk that changes no record and adds none to a store needs only each
  // file's identifier and mouse codes, which an earlier read may have noted.
  const bool treeOnly = !scan->bStore && !scan->bNewId && !scan->bRename;
  int result = 1;
  std::vector<unsigned char> types;
  const std::vector<std::string> names = ListNames(dfd, &types);
  for (size_t at = 0; at < names.size(); ++at) {
    const std::string& name = names[at];
    if (scan->pfnStop && scan->pfnStop()) {
      scan->bStopped = TRUE;
      break;
    }
    scan->hParent = parent;
    // An editor's tree takes the file of a stored macro from its home, as
    // the stores last took the folders in (macrowatch.h), without a look at
    // the file itself: its opening costs little more for many macros.
    DWORD homed = 0;
    if (treeOnly && scan->pTree && !scan->bStoredOnly && types[at] == DT_REG &&
        IsMacroFileName(name, scan->nKind) && MacroAtHome(scan->nKind, folder + name, &homed)) {
      scan->pTree->InsertItemFromFile(parent, FALSE, FALSE, std::string(), Title(name), homed, 0, 5);
      continue;
    }
    struct stat st{};
    if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // Never followed; a macro file or a sub-folder the walk would have
      // read is told.
      if (!scan->pNotLoaded) continue;
      struct stat target{};
      const bool folderLink = scan->bFolder && descend && name[0] != '.' && name[0] != '$' &&
                              fstatat(dfd, name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
      if (IsMacroFileName(name, scan->nKind) || folderLink)
        NoteNotLoaded(scan->pNotLoaded, folder + name, MacroNotLoaded::Link);
    } else if (S_ISREG(st.st_mode)) {
      if (!IsMacroFileName(name, scan->nKind)) continue;
      // Bytes that are not UTF-8 cannot be an item's text that names this
      // file again; nor can an empty title, "." or "..".
      const bool utf8 = IsWellFormedUtf8(name);
      const std::u16string nameTitle = utf8 ? Title(name) : std::u16string();
      if (!utf8 || !IsHeldFileName(nameTitle)) {
        Log(StrFormat("EnumMacroFolder: skipped file %s, its name cannot be a macro name", (folder + name).c_str()));
        NoteNotLoaded(scan->pNotLoaded, folder + name,
                      utf8 ? MacroNotLoaded::NameNotHeld : MacroNotLoaded::NameNotUtf8);
        continue;
      }
      if (scan->pfnEachFile) scan->pfnEachFile(scan->pEachFileUser);
      // Taking the folders in, a file already stored is met whatever the
      // store holds; JoinStore leaves a new one out when the store is full.
      if (scan->bStore && !g_walk.takingIn && scan->nStoreLimit > 0 &&
          StoreCountOf(scan->nKind) >= scan->nStoreLimit) {
        scan->bLimitHit = TRUE;
        ++scan->nLimitLeft;
        NoteLeftOut(scan->pLeftOut, folder + name);
        continue;
      }
      ST_MACRO rec;
      MacroFileNote note;
      folders::ContentMark bytes;
      if (treeOnly && FindReadFileNote(folder + name, st, &note)) {
        rec.dwId = note.dwId;
      } else if (g_walk.takingIn && scan->bStore && MetUnchanged(scan->nKind, folder + name, st)) {
        continue;  // the home of a stored macro, as it was
      } else if (!ReadLoadedFile(dfd, folder, name, st, &rec, scan->pNotLoaded, &bytes, &note.mouseCodes)) {
        continue;
      }
      // A tree names a file by the macro it is the home of, which a copy
      // whose own identifier is not written into it (a twin, a folder that
      // cannot be written) does not carry. A picker offers no other file as
      // a stored macro: one that is none by the rule (a copy a store's limit
      // left out) names none.
      if (treeOnly && MacroAtHome(scan->nKind, folder + name, &homed)) rec.dwId = homed;
      else if (scan->bStoredOnly) rec.dwId = MacroOfFile(scan->nKind, folder + name);
      if (!bullets && (note.mouseCodes & ~DWORD(gVar.Opt.MacroHasMsKey))) {
        NoteNotLoaded(scan->pNotLoaded, folder + name, MacroNotLoaded::MouseKeys);
        continue;
      }
      const std::string fileName = ShortenLongTitle(dfd, folder, name);
      if (fileName.empty()) {
        NoteNotLoaded(scan->pNotLoaded, folder + name, MacroNotLoaded::TitleNotMoved);
        continue;
      }
      const std::u16string title = fileName == name ? nameTitle : Title(fileName);
      if (fileName != name && scan->pCutNames) scan->pCutNames->push_back({FullTitle(name), title});
      if (scan->bStore && !scan->bNewId) {  // `rec` holds the whole record here
        const Join joined =
            JoinPlayedFirst(scan->nKind, &rec, folder + fileName, title, st, bytes, scan->nStoreLimit);
        if (joined == Join::Full) {
          scan->bLimitHit = TRUE;
          ++scan->nLimitLeft;
          NoteLeftOut(scan->pLeftOut, folder + fileName);
          continue;
        }
        if (joined == Join::Later) continue;
      } else if (!treeOnly) {
        PrepareLoaded(&rec, scan->bNewId, scan->bStore);
        // A record joining a store is named after its file, as is a renamed copy.
        if (scan->bStore || scan->bRename) NameAfterFile(&rec, title);
        if (scan->bStore && AddOfKind(scan->nKind, &rec)) SetMacroHome(scan->nKind, rec.dwId, folder + fileName);
      }
      // The names of the stored records follow their files as the walks
      // meet them (JoinStore), so a tree takes a stored record's name as it
      // is. A picker offers a stored record by its name, which the key's caption
      // then shows.
      const ST_MACRO* stored = scan->bStoredOnly ? (bullets ? FindBullet(rec.dwId) : FindMacro(rec.dwId)) : nullptr;
      if (scan->pTree && (!scan->bStoredOnly || stored))
        scan->pTree->InsertItemFromFile(parent, FALSE, FALSE, std::string(), stored ? MacroName(stored) : title,
                                        rec.dwId, 0, 5);
    } else if (S_ISDIR(st.st_mode)) {
      if (name[0] == '.' || name[0] == '$') continue;
      if (!(scan->bFolder && descend)) continue;
      const std::u16string text = FromUtf8(name);
      if (!IsWellFormedUtf8(name) || !IsHeldFileName(text)) {
        Log(StrFormat("EnumMacroFolder: skipped folder %s", (folder + name).c_str()));
        NoteNotLoaded(scan->pNotLoaded, folder + name,
                      IsWellFormedUtf8(name) ? MacroNotLoaded::NameNotHeld : MacroNotLoaded::NameNotUtf8);
        continue;
      }
      if (scan->pTree) {
        scan->hParent = scan->pTree->InsertItemFromFile(parent, FALSE, TRUE, folder + name + "/" + name + ".png",
                                                        text, 0, 0, 5);
        // Deeper than the tree holds: its macros would join the store without
        // an item and never be written back.
        if (!scan->hParent) {
          Log(StrFormat("EnumMacroFolder: skipped folder %s, deeper than the tree holds", (folder + name).c_str()));
          continue;
        }
      }
      if (!EnumMacroFolder(folder + name + "/", descend, scan)) {
        result = 0;
        break;
      }
      if (scan->bStopped) break;
    }
  }
  scan->hParent = parent;
  close(dfd);
  return result;
}

int LoadMacroFolder(const std::string& folderIn, BOOL registerFlag, MACRO_LOAD_LEFT* left, bool (*stop)()) {
  std::vector<MACRO_NOT_LOADED>* notLoaded = left ? &left->notLoaded : nullptr;
  if (U16Length(folderIn) > kMaxWalkPath) {
    NoteNotLoaded(notLoaded, folderIn, MacroNotLoaded::PathTooLong);
    return 0;
  }
  const std::string folder = WithSlash(folderIn);
  int dfd = OpenFolder(folder);
  if (dfd < 0) {
    NoteUnreadableFolder(notLoaded, folder);
    return 0;
  }
  int added = 0;
  for (const std::string& name : ListNames(dfd)) {
    if (stop && stop()) {
      if (left) left->bStopped = true;
      break;
    }
    struct stat st{};
    if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    int kind = MACRO_KIND_MACRO;
    if (IsMacroFileName(name, MACRO_KIND_BULLET))
      kind = MACRO_KIND_BULLET;
    else if (!IsMacroFileName(name, MACRO_KIND_MACRO))
      continue;
    if (S_ISLNK(st.st_mode)) NoteNotLoaded(notLoaded, folder + name, MacroNotLoaded::Link);
    if (!S_ISREG(st.st_mode)) continue;
    auto leftOut = [&] {
      if (!left) return;
      ++(kind == MACRO_KIND_BULLET ? left->nBullets : left->nMacros);
      left->leftOut.push_back(folder + name);
    };
    if (registerFlag && !g_walk.takingIn && StoreCountOf(kind) >= StoreLimitOf(kind)) {
      leftOut();
      continue;
    }
    if (registerFlag && g_walk.takingIn && MetUnchanged(kind, folder + name, st)) continue;
    ST_MACRO rec;
    folders::ContentMark bytes;
    if (!ReadLoadedFile(dfd, folder, name, st, &rec, notLoaded, &bytes)) continue;
    if (!registerFlag) continue;
    const std::u16string title = IsWellFormedUtf8(name) && IsHeldFileName(Title(name)) ? Title(name) : u"";
    switch (JoinPlayedFirst(kind, &rec, folder + name, title, st, bytes, StoreLimitOf(kind))) {
      case Join::Joined:
      case Join::Fresh: ++added; break;
      case Join::Full: leftOut(); break;
      default: break;
    }
  }
  close(dfd);
  return added;
}

namespace {

// Mac or BMac into a tree and, with registerFlag, into the store up to its
// limit; `left` counts the files past it and gets what did not load.
int LoadKindTree(int kind, IMacroTree* tree, BOOL subFolders, BOOL registerFlag, MACRO_LOAD_LEFT* left,
                 bool (*stop)() = nullptr) {
  ST_MACRO_SCAN scan{tree, TVI_ROOT, FALSE, subFolders ? TRUE : FALSE, registerFlag ? TRUE : FALSE, FALSE, kind};
  if (registerFlag) scan.nStoreLimit = StoreLimitOf(kind);
  if (left) {
    scan.pNotLoaded = &left->notLoaded;
    scan.pLeftOut = &left->leftOut;
  }
  scan.pfnStop = stop;
  const int result = EnumMacroFolder(kind == MACRO_KIND_BULLET ? GetBulletDir() : GetMacroFolder(), TRUE, &scan);
  if (left) {
    (kind == MACRO_KIND_BULLET ? left->nBullets : left->nMacros) += scan.nLimitLeft;
    if (scan.bStopped) left->bStopped = true;
  }
  return result;
}

}  // namespace

int LoadMacroTree(IMacroTree* tree, BOOL subFolders, BOOL registerFlag) {
  return LoadKindTree(MACRO_KIND_MACRO, tree, subFolders, registerFlag, nullptr);
}

int LoadBulletTree(IMacroTree* tree, BOOL subFolders, BOOL registerFlag) {
  return LoadKindTree(MACRO_KIND_BULLET, tree, subFolders, registerFlag, nullptr);
}

int EnumBulletFolder(const std::string& folder, BOOL descend, ST_MACRO_SCAN* scan) {
  if (!scan) return 1;
  scan->nKind = MACRO_KIND_BULLET;
  return EnumMacroFolder(folder, descend, scan);
}

int LoadStoredMacroTree(IMacroTree* tree, BOOL subFolders) {
  TakeInPendingMacroChanges();  // a picker offers the folder as it is now
  ST_MACRO_SCAN scan{tree, TVI_ROOT, FALSE, subFolders ? TRUE : FALSE, FALSE, FALSE, MACRO_KIND_MACRO, TRUE};
  return EnumMacroFolder(GetMacroFolder(), TRUE, &scan);
}

int LoadStoredBulletTree(IMacroTree* tree, BOOL subFolders) {
  TakeInPendingMacroChanges();
  ST_MACRO_SCAN scan{tree, TVI_ROOT, FALSE, subFolders ? TRUE : FALSE, FALSE, FALSE, MACRO_KIND_BULLET, TRUE};
  return EnumBulletFolder(GetBulletDir(), TRUE, &scan);
}

namespace {

// The walk of every macro folder into the stores: OrgMac, then Mac and
// BMac with [OPT] MacroDir, the macros that keys play first.
void WalkMacroFolders(MACRO_LOAD_LEFT& left, bool (*stop)()) {
  g_walk.stop = stop;
  BeginPlayedFirst(left);
  LoadMacroFolder(GetOrgMacroFolder(), TRUE, &left, WalkStopAsked);
  if (!left.bStopped) LoadKindTree(MACRO_KIND_MACRO, nullptr, gVar.Opt.MacroDir, TRUE, &left, WalkStopAsked);
  if (!left.bStopped) LoadKindTree(MACRO_KIND_BULLET, nullptr, gVar.Opt.MacroDir, TRUE, &left, WalkStopAsked);
}

// Whether `path` is below `folder` (no '/' at its end).
bool Below(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Whether a disk is mounted at `folder`, which is on device `dev`: the
// folder above it is on another device. No bare mount point then, whatever
// number the disk has this time.
bool DiskMountedAt(const std::string& folder, dev_t dev) {
  struct stat up {};
  return stat((folder + "/..").c_str(), &up) == 0 && up.st_dev != dev;
}

// Whether the folder a walk found out of reach (its macros on `wasOn`, 0
// when it did not open) still is: it does not open, or it is the bare
// mount point still (off that device, no disk mounted there).
bool StillOutOfReach(const std::string& folder, dev_t wasOn) {
  struct stat st {};
  if (wasOn == 0 || stat(folder.c_str(), &st) != 0) return folders::CannotReachFolder(folder);
  return S_ISDIR(st.st_mode) && st.st_dev != wasOn && !DiskMountedAt(folder, st.st_dev);
}

// A folder below a macro folder (or the macro folder itself) that opened,
// where the walk met none of the files whose homes are below it, and that
// is no longer on the device they were on (folders::CannotReachFolder) is
// out of reach: a disk mounted there, or where its link leads, went away and
// the bare mount point shows. Each home the walk did not meet tells the
// nearest folder above it that is there, and the device it was on: at a
// start the last run's homes too, their devices as the files the start met
// show them now (a disk mounted again may have another number). Its macros
// stay, and the watch looks for the device back. One the user emptied is on
// its device still.
void NoteFoldersMovedOff() {
  std::vector<std::string> roots;
  for (std::string root : {GetOrgMacroFolder(), GetMacroFolder(), GetBulletDir()}) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    roots.push_back(root);
  }
  std::vector<std::pair<std::string, dev_t>> unmet;
  for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET}) {
    ForEachMacroHome(kind, [&](DWORD, const MACRO_HOME& home) {
      if (home.met != g_walk.number && home.dev != 0) unmet.emplace_back(home.path, home.dev);
    });
    if (!g_walk.takingIn)
      ForEachLastRunHome(kind, [&](DWORD id, const MACRO_HOME& home) {
        if (home.dev != 0 && !FindMacroHome(kind, id, nullptr)) unmet.emplace_back(home.path, home.dev);
      });
  }
  if (unmet.empty()) return;
  std::vector<std::string> met;
  std::map<dev_t, dev_t> nowOn;  // a device the last run knew, as the start meets its files now
  for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET})
    ForEachMacroHome(kind, [&](DWORD id, const MACRO_HOME& home) {
      if (home.met != g_walk.number) return;
      met.push_back(home.path);
      MACRO_HOME last;
      if (!g_walk.takingIn && home.dev != 0 && FindLastRunHome(kind, id, &last) && last.dev != 0)
        nowOn.emplace(last.dev, home.dev);
    });
  std::sort(unmet.begin(), unmet.end());
  std::set<std::string> looked;
  for (const auto& entry : unmet) {
    const std::string& path = entry.first;
    const dev_t dev = entry.second;
    const auto root = std::find_if(roots.begin(), roots.end(), [&](const std::string& r) { return Below(path, r); });
    const auto isAway = [&](const std::string& f) { return f == path || Below(path, f); };
    if (root == roots.end() || std::any_of(g_walk.outOfReach.begin(), g_walk.outOfReach.end(), isAway)) continue;
    std::string folder = path;
    struct stat st {};
    bool there = false;
    while (folder.size() > root->size()) {
      folder.erase(folder.rfind('/'));
      if (stat(folder.c_str(), &st) == 0) {
        there = S_ISDIR(st.st_mode);
        break;
      }
    }
    if (!there || !looked.insert(folder).second) continue;
    const auto now = nowOn.find(dev);
    const dev_t wasOn = now != nowOn.end() ? now->second : dev;
    if (st.st_dev == wasOn || DiskMountedAt(folder, st.st_dev)) continue;
    if (std::any_of(met.begin(), met.end(), [&](const std::string& m) { return Below(m, folder); }) ||
        !folders::CannotReachFolder(folder, wasOn))
      continue;
    Log(StrFormat("Macro folder off the device its macros were on: %s", folder.c_str()));
    g_walk.outOfReach.push_back(folder);
    g_walk.outOfReachOn.push_back(wasOn);
  }
}

// A start: the last run's homes in a folder it could not reach are kept as
// this run's, though their macros could not be read, so that the folder is
// known out of reach until it is back, and then its files are decided by
// them (which file is a macro's and which a copy's), and the next start
// knows them still.
void KeepHomesOutOfReach() {
  if (g_walk.outOfReach.empty()) return;
  for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET})
    ForEachLastRunHome(kind, [&](DWORD id, const MACRO_HOME& home) {
      if (FindMacroHome(kind, id, nullptr) || FindOfKind(kind, id)) return;
      for (const std::string& away : g_walk.outOfReach)
        if (Below(home.path, away)) {
          PutMacroHome(kind, id, home);
          return;
        }
    });
}

// After a walk: the files left for its end (MacroIdentity::Later) carry the
// identifier of a macro whose home is gone; they are decided again, now
// that every file was met, in the order of what each file is (below): the
// first is the macro moved, the others twins or copies of it; the macros that keys play
// settle first, then the others (macrolimit.h). Taking the folders in, a
// stored macro whose home is gone and that no file carries then leaves its
// store: keys keep its identifier and show it missing until a file brings it
// back. A home still there that did not read now (a file being written)
// keeps its macro, as does one in a folder that cannot be reached. A file a
// store's limit leaves out then is counted and named in `left`, as the
// walk's own are. Unless the walk saw the folders `whole` (they did not
// change while it ran) nothing of this is done.
void SettleWalk(MACRO_LOAD_LEFT* left, bool whole) {
  std::vector<DeferredFile> deferred = std::move(g_walk.deferred);
  g_walk.deferred.clear();
  // The folders changed while the walk ran: what it did not meet may have
  // moved where it had been, and is met by the next walk.
  if (!whole) {
    Log(StrFormat("Macro folders changed while they were taken in: %zu files wait for the next walk", deferred.size()));
    NoteChosenHomes(&deferred);
    return;
  }
  // Which of the files is the macro moved, by what each file is, never by
  // the order the walk met them. A home chosen among files alike and
  // changed since comes last (a file holding what the key played is the
  // macro before it), and a file with the home's bytes before one with
  // others. A file already known as another macro's copy (held under an
  // identifier of its own) stays that copy: a file the program knew nothing
  // of is the move. Of two such copies, the one held since the later walk:
  // the other was a copy before it came. Then one whose title is the stored
  // name; files still alike by all of these (copies that came together) by
  // their paths in byte order, the same whichever order the folders list
  // them in.
  struct Rank {
    bool changedHome;
    bool held;
    unsigned heldSince;
    bool otherBytes, otherTitle;
  };
  const auto rank = [](const DeferredFile& d) {
    MACRO_HOME home;
    bool thisRun = false;
    const bool homed = FindKnownHome(d.kind, d.met.id, &home, &thisRun, g_walk.takingIn);
    const bool homeBytes = homed && home.bytes.size != 0 && home.bytes == d.met.bytes;
    // A chosen home changed in place comes last: a file holding what the
    // macro took is the macro before it.
    const bool homeFile =
        home.path == d.met.path || (home.dev != 0 && home.dev == d.met.dev && home.ino == d.met.ino);
    const bool changedHome = homed && thisRun && home.chosen && homeFile && home.bytes.size != 0 && !homeBytes;
    DWORD heldAs = 0;
    MACRO_HOME held;
    const bool copy = FindGivenHome(d.kind, d.met, g_walk.takingIn, &heldAs, &held);
    return Rank{changedHome, copy, copy ? held.joined : 0, !homeBytes, !d.met.titleMatched};
  };
  std::vector<std::pair<Rank, size_t>> order;
  for (size_t i = 0; i < deferred.size(); ++i) order.push_back({rank(deferred[i]), i});
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    const Rank &x = a.first, &y = b.first;
    if (x.changedHome != y.changedHome) return !x.changedHome;
    if (x.otherBytes != y.otherBytes) return !x.otherBytes;
    if (x.held != y.held) return !x.held;
    if (x.heldSince != y.heldSince) return x.heldSince > y.heldSince;
    if (x.otherTitle != y.otherTitle) return !x.otherTitle;
    return deferred[a.second].met.path < deferred[b.second].met.path;
  });
  std::vector<bool> settled(deferred.size(), false);
  for (const bool played : {true, false})
    for (const auto& [r, i] : order) {
      // A stop leaves the files not reached as they are, and settles
      // nothing from a walk that did not finish.
      if (WalkStopAsked()) {
        if (left) left->bStopped = true;
        g_walk.deferred.clear();
        return;
      }
      DeferredFile& d = deferred[i];
      struct stat st {};
      if (settled[i] || lstat(d.met.path.c_str(), &st) != 0) continue;
      Join joined = Join::Full;
      if (!SettleDeferred(d, played, &joined)) continue;
      settled[i] = true;
      if (joined == Join::Full && left) {
        ++(d.kind == MACRO_KIND_BULLET ? left->nBullets : left->nMacros);
        NoteLeftOut(&left->leftOut, d.met.path);
      }
    }
  g_walk.deferred.clear();
  NoteChosenHomes(nullptr);
  NoteFoldersMovedOff();
  if (!g_walk.takingIn) {
    KeepHomesOutOfReach();
    return;
  }
  for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET}) {
    ForEachMacroHome(kind, [&](DWORD id, const MACRO_HOME& home) {
      if (home.met == g_walk.number) return;
      // Still there but not read now (a file being written): kept. A file
      // there that now carries another macro, or a copy moved in, is
      // another file.
      struct stat st {};
      DWORD there = 0;
      if (FindOfKind(kind, id) && lstat(home.path.c_str(), &st) == 0 &&
          !HomeVacatedByCopy(kind, id, home, st.st_dev, st.st_ino, true) &&
          (!MacroAtHome(kind, home.path, &there) || there == id))
        return;
      // In a folder that cannot be reached now (its disk away): kept.
      for (const std::string& away : g_walk.outOfReach)
        if (Below(home.path, away)) return;
      // An edit not yet written stays with its record: its save tells that
      // the file is gone rather than making it again (SaveMacroAtHome).
      // Where another macro's file now stands, the place is that macro's
      // home alone: the edit stays with a record that has none.
      if (const ST_MACRO* stored = FindOfKind(kind, id); stored && (stored->dwFlags & MACRO_FLAGS_CHANGED)) {
        Log(StrFormat("Macro 0x%x keeps its unsaved edit: its file is gone: %s", id, home.path.c_str()));
        if (there != 0 && there != id) ForgetMacroHome(kind, id);
        return;
      }
      if (FindOfKind(kind, id)) {
        Log(StrFormat("Macro 0x%x left its store: its file is gone: %s", id, home.path.c_str()));
        RemoveOfKind(kind, id);
        g_walk.changed = true;
      }
      ForgetMacroHome(kind, id);
    });
  }
}

// A walk's beginning: a new number, what the last one deferred and held
// forgotten.
void BeginWalk(bool takingIn) {
  g_walk.number++;
  g_walk.takingIn = takingIn;
  g_walk.changed = false;
  g_walk.deferred.clear();
  g_walk.outOfReach.clear();
  g_walk.outOfReachOn.clear();
  g_walk.redecided.clear();
}

}  // namespace

bool TakeInMacroFolders(bool (*changedWhileWalking)()) {
  CProfileLock lock;  // an apply worker may be copying the stores
  BeginWalk(true);
  MACRO_LOAD_LEFT left;
  WalkMacroFolders(left, nullptr);
  // Stopped (the program ends), the files not reached were not met: nothing
  // is settled from what the walk did not see, and the files held back join
  // nothing.
  if (!left.bStopped) SettleWalk(&left, !changedWhileWalking || !changedWhileWalking());
  JoinHeldBack(left);
  g_walk.deferred.clear();
  g_walk.takingIn = false;
  if (left.bStopped) {
    Log("TakeInMacroFolders: stopped, the program is ending");
    return g_walk.changed;
  }
  NoteLeftOutAtTakeIn(left.leftOut);
  SaveMacroHomes();
  return g_walk.changed;
}

const std::vector<std::string>& MacroFoldersOutOfReach() { return g_walk.outOfReach; }
const std::vector<dev_t>& MacroFoldersOutOfReachOn() { return g_walk.outOfReachOn; }

bool MacroPlaceOutOfReach(const std::string& path) {
  for (size_t i = 0; i < g_walk.outOfReach.size(); ++i) {
    const std::string& folder = g_walk.outOfReach[i];
    if ((path == folder || Below(path, folder)) && StillOutOfReach(folder, g_walk.outOfReachOn[i])) return true;
  }
  return false;
}

bool MacroPlaceRefused(const std::string& path) {
  if (!MacroPlaceOutOfReach(path)) return false;
  Log(StrFormat("Nothing written at %s: its folder cannot be reached now", path.c_str()));
  errno = ENOMEDIUM;
  return true;
}

MACRO_LOAD_LEFT LoadOrgMacros(bool (*stop)()) {
  MACRO_LOAD_LEFT left;
  ClearFolderPictureLeftovers();
  // The homes the last run knew decide which of two files sharing an
  // identifier is the macro's.
  LoadLastRunMacroHomes();
  BeginWalk(false);
  g_walk.starting = true;
  WalkMacroFolders(left, stop);
  if (!left.bStopped) SettleWalk(&left, true);
  JoinHeldBack(left);
  g_walk.starting = false;
  g_walk.deferred.clear();
  g_walk.stop = nullptr;
  ForgetLastRunHomes();
  if (!left.bStopped) SaveMacroHomes();
  if (left.bStopped) Log("LoadOrgMacros: stopped, the program is ending");
  if (left.nMacros)
    Log(StrFormat("LoadOrgMacros: %d macro files not loaded, the store holds its most (%d)", left.nMacros,
                  MACRO_STORE_LIMIT));
  if (left.nBullets)
    Log(StrFormat("LoadOrgMacros: %d recoil-macro files not loaded, the store holds its most (%d)", left.nBullets,
                  BULLET_STORE_LIMIT));
  for (const std::string& path : left.leftOut) Log("LoadOrgMacros: not loaded, the store holds its most: " + path);
  NoteLeftOutAtStart(left.leftOut);
  if (!left.bStopped) FollowMacroFoldersOutOfReach();
  return left;
}

namespace {

// The files of a folder walk in the order the walk reads them: names sorted
// as ListNames sorts them, macro files of the `kinds` (one of them), and
// sub-folders where they come when `descend`.
void ListMacroFiles(const std::string& folderIn, bool descend, std::initializer_list<int> kinds,
                    std::vector<std::string>& out) {
  if (U16Length(folderIn) > kMaxWalkPath) return;
  const std::string folder = WithSlash(folderIn);
  const int dfd = OpenFolder(folder);
  if (dfd < 0) return;
  for (const std::string& name : ListNames(dfd)) {
    struct stat st{};
    if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      if (std::any_of(kinds.begin(), kinds.end(), [&](int kind) { return IsMacroFileName(name, kind); }))
        out.push_back(folder + name);
    } else if (S_ISDIR(st.st_mode) && descend && name[0] != '.' && name[0] != '$') {
      ListMacroFiles(folder + name + "/", descend, kinds, out);
    }
  }
  close(dfd);
}

}  // namespace

CMacroFilePrefetch::CMacroFilePrefetch() {
  const std::string org = GetOrgMacroFolder(), mac = GetMacroFolder(), bmac = GetBulletDir();
  const bool descend = gVar.Opt.MacroDir != 0;
  auto list = [=] {
    std::vector<std::string> files;
    ListMacroFiles(org, false, {MACRO_KIND_BULLET, MACRO_KIND_MACRO}, files);
    ListMacroFiles(mac, descend, {MACRO_KIND_MACRO}, files);
    ListMacroFiles(bmac, descend, {MACRO_KIND_BULLET}, files);
    return files;
  };
  auto load = [](const std::string& path, PrefetchedMacro* out) {
    if (ReadExactAt(AT_FDCWD, path, &out->rec, nullptr, &path) != nullptr) return false;
    out->mouseCodes = MouseCodesOf(&out->rec);
    return true;
  };
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  auto p = std::make_unique<MacroPrefetch>(list, load, workers, false);
  std::lock_guard<std::mutex> lock(g_prefetchLock);
  g_prefetch = std::move(p);
}

CMacroFilePrefetch::~CMacroFilePrefetch() {
  std::unique_ptr<MacroPrefetch> p;
  std::lock_guard<std::mutex> lock(g_prefetchLock);
  p = std::move(g_prefetch);
}

int EnumBulletEntry(const std::string& folderIn, const std::string& name, ST_MACRO_SCAN* scan) {
  if (!scan || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return 0;
  const std::string folder = WithSlash(folderIn);
  Log(StrFormat("Enum: %s", (folder + name).c_str()));
  const int dfd = OpenFolder(folder);
  if (dfd < 0) return 0;
  int added = 0;
  struct stat st{};
  const bool there = fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && !IsWellFormedUtf8(name)) {
    Log(StrFormat("Enum: skipped %s, its name is not UTF-8", (folder + name).c_str()));
  } else if (there && S_ISDIR(st.st_mode)) {
    const std::u16string text = FromUtf8(name);
    if (scan->pTree && IsSafeFileName(text) && name[0] != '.' && name[0] != '$')
      added = scan->pTree->InsertItemFromFile(scan->hParent, FALSE, TRUE, folder + name + "/" + name + ".png", text,
                                              0, 0, 5) != nullptr;
  } else if (there && S_ISREG(st.st_mode) && IsMacroFileName(name, MACRO_KIND_BULLET)) {
    unsigned char image[MACRO_RECORD_SIZE];
    ST_MACRO rec;
    if (folders::ReadFileExactAt(dfd, name, image, sizeof image) == folders::ReadResult::Ok &&
        LoadLE(image) == MACRO_MAGIC) {
      std::memcpy(&rec, image, sizeof rec);
      TerminateMacroRecord(&rec);
      const std::string fileName = ShortenLongTitle(dfd, folder, name);
      if (!fileName.empty()) {
        const folders::ContentMark bytes{sizeof image, folders::ContentDigest(folders::kDigestBasis, image, sizeof image)};
        const Join joined = JoinStore(MACRO_KIND_BULLET, &rec, folder + fileName, Title(fileName), st, bytes, 0);
        if (joined == Join::Joined || joined == Join::Fresh) {
          added = 1;
          if (scan->pTree)
            scan->pTree->InsertItemFromFile(scan->hParent, FALSE, FALSE, std::string(), Title(fileName), rec.dwId, 0,
                                            5);
        }
      }
    }
  }
  close(dfd);
  return added;
}

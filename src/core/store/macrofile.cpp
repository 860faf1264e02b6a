#include "core/store/macrofile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/store/bulletrules.h"
#include "core/store/keepfile.h"
#include "core/store/macrohomes.h"
#include "core/store/macroidentity.h"
#include "core/store/macroids.h"
#include "core/store/macrolimit.h"
#include "core/store/macrowatch.h"
#include "core/store/macrorules.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"
#include "platform/fileprefetch.h"
#include "platform/folders.h"

namespace {

// The cipher key of macro files, key configurations and exported profiles:
// [OPT] MacroKey, the built-in key without it. Files are readable only with
// the key they were written with. Set at start-up, before any thread reads it.
uint32_t g_macroFileKey[4] = {MACRO_FILE_DEFAULT_KEY[0], MACRO_FILE_DEFAULT_KEY[1], MACRO_FILE_DEFAULT_KEY[2],
                              MACRO_FILE_DEFAULT_KEY[3]};
constexpr uint32_t kTeaDelta = 0x9E3779B9;

// Macro files the folder loads skipped since the last reset.
std::atomic<int> g_skippedMacroFiles{0};

// Folder paths longer than this are not walked.
constexpr size_t kMaxWalkPath = MACRO_WALK_MAX_PATH;
// Longest path a tree item may turn into.
constexpr size_t kMaxItemPath = 259;
// Deepest item chain a tree item path is built from.
constexpr int kMaxItemChain = 20;

uint32_t LoadLE(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreLE(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

void Log(const std::string& line) {
  if (g_pfnLog) g_pfnLog("%s", line.c_str());
}

void Trace(const std::string& line) { OutputDebugString(line.c_str()); }

size_t U16Length(const std::string& utf8) { return FromUtf8(utf8).size(); }

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The directory entries of an open folder, sorted by name without regard to
// case (ties by bytes), so that a walk gives the same order on every machine;
// `types`, when given, gets the type each entry had in the folder (d_type,
// DT_UNKNOWN where the file system does not tell).
std::vector<std::string> ListNames(int dirfd, std::vector<unsigned char>* types = nullptr) {
  std::vector<unsigned char> typeOf;
  std::vector<std::string> names = folders::FolderEntries(dirfd, &typeOf);
  // Each name is lowered once, not at every comparison: an editor's opening
  // walks folders of hundreds of files.
  struct Keyed {
    std::string low, name;
    unsigned char type;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::string low = names[i];
    for (char& c : low)
      if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    keyed.push_back({std::move(low), std::move(names[i]), typeOf[i]});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    const int byCase = a.low.compare(b.low);
    return byCase != 0 ? byCase < 0 : a.name < b.name;
  });
  if (types) types->clear();
  for (size_t i = 0; i < keyed.size(); ++i) {
    names[i] = std::move(keyed[i].name);
    if (types) types->push_back(keyed[i].type);
  }
  return names;
}

// Opens a folder for a walk without following a symbolic link.
int OpenFolder(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Why a macro file did not read (for the log, and as `why` when given); null
// when it did. A load gives `notePath`, the path a save would write the file
// by: the bytes it took in are noted there as the program's own, as those of
// its other files are (folders::NoteKnownContent), so a file touched or
// written again with the same bytes is no stranger to the next save.
// `mark`, when given, gets the length and digest of the bytes read.
const char* ReadExactAt(int dirfd, const std::string& name, ST_MACRO* rec, MacroNotLoaded* why = nullptr,
                        const std::string* notePath = nullptr, folders::ContentMark* mark = nullptr) {
  unsigned char image[MACRO_RECORD_SIZE];
  auto fail = [&](MacroNotLoaded w, const char* text) {
    if (why) *why = w;
    return text;
  };
  switch (folders::ReadFileExactAt(dirfd, name, image, sizeof image)) {
    case folders::ReadResult::Ok: break;
    case folders::ReadResult::CannotOpen: return fail(MacroNotLoaded::CannotOpen, "it cannot be opened");
    case folders::ReadResult::NotRegular: return fail(MacroNotLoaded::NotRegular, "it is not a regular file");
    case folders::ReadResult::WrongSize: return fail(MacroNotLoaded::WrongSize, "it is not 1480 bytes long");
    default: return fail(MacroNotLoaded::NotWhole, "it cannot be read whole");
  }
  const int kind = IsMacroFileName(name, MACRO_KIND_BULLET) ? MACRO_KIND_BULLET : MACRO_KIND_MACRO;
  if (!MacroFromImage(image, sizeof image, rec, kind))
    return fail(MacroNotLoaded::OtherKey, "it does not decode with the macro key ([OPT] MacroKey)");
  if (notePath || mark) {
    const folders::ContentMark bytes{sizeof image, folders::ContentDigest(folders::kDigestBasis, image, sizeof image)};
    if (notePath) folders::NoteKnownContent(*notePath, bytes.size, bytes.digest);
    if (mark) *mark = bytes;
  }
  return nullptr;
}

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
// not exist holds nothing yet.
void NoteUnreadableFolder(std::vector<MACRO_NOT_LOADED>* list, const std::string& folder) {
  if (!list) return;
  const int err = errno;
  const std::string bare = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  struct stat st{};
  if (err == ENOENT && lstat(bare.c_str(), &st) != 0) return;
  Log(StrFormat("Macro folder not read (err=%d): %s", err, bare.c_str()));
  list->push_back({bare, MacroNotLoaded::FolderUnreadable});
}

// The running start-up prefetch of macro files (CMacroFilePrefetch).
using MacroPrefetch = folders::FilePrefetch<ST_MACRO>;
std::mutex g_prefetchLock;
std::unique_ptr<MacroPrefetch> g_prefetch;

// What the folder loads learnt of each macro file they read, by path: the
// file's stamp, the identifier it holds and the mouse codes of its events
// (bit code - 240). A load that only fills a tree (an editor or a picker
// opening) takes these for a file whose stamp is unchanged instead of reading
// and deciphering it again; a file changed, replaced or renamed since gets a
// new stamp and is read. Files that did not read are not noted, so they are
// logged and counted at every load. A file changed in the last second or
// two before it was read is not noted either: a change made later within the
// same tick of the file system's clock would leave its stamp as it was.
constexpr time_t kNoteMinAgeSeconds = 2;
struct MacroFileNote {
  folders::FileStamp stamp;
  DWORD dwId;
  BYTE mouseCodes;
};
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

void NoteReadFile(const std::string& path, const struct stat& st, const ST_MACRO& rec) {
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
  g_notes[path] = MacroFileNote{folders::FileStamp::Of(st), rec.dwId, MouseCodesOf(&rec)};
}

bool FindReadFileNote(const std::string& path, const struct stat& st, MacroFileNote* note) {
  std::lock_guard<std::mutex> lock(g_notesLock);
  const auto it = g_notes.find(path);
  if (it == g_notes.end() || !(it->second.stamp == folders::FileStamp::Of(st))) return false;
  *note = it->second;
  return true;
}

// Reads a file of a folder load (`st` its status from the walk); one that does
// not read is logged with its path, counted, and noted in `notLoaded`.
// `bytes`, when given, gets the length and digest of what was read.
bool ReadLoadedFile(int dirfd, const std::string& folder, const std::string& name, const struct stat& st,
                    ST_MACRO* rec, std::vector<MACRO_NOT_LOADED>* notLoaded, folders::ContentMark* bytes = nullptr) {
  {
    std::lock_guard<std::mutex> lock(g_prefetchLock);
    if (g_prefetch && g_prefetch->Take(st, rec)) {
      NoteReadFile(folder + name, st, *rec);
      // The read ahead noted the bytes it read under the file's path.
      if (bytes && !folders::KnownContentOf(folder + name, bytes)) *bytes = {};
      return true;
    }
  }
  MacroNotLoaded reason = MacroNotLoaded::CannotOpen;
  const std::string path = folder + name;
  const char* why = ReadExactAt(dirfd, name, rec, &reason, &path, bytes);
  if (!why) {
    NoteReadFile(folder + name, st, *rec);
    return true;
  }
  ++g_skippedMacroFiles;
  Log(StrFormat("Macro file skipped, %s: %s", why, (folder + name).c_str()));
  NoteNotLoaded(notLoaded, folder + name, reason);
  return false;
}

// Writes an enciphered macro image over `path` by the save rule (keepfile.h):
// a file there that does not read (written with another key, cut short) is
// kept as it is and told as such.
int WriteMacroImage(const std::string& path, const void* image) {
  std::function<void(const std::string&)> tell;
  struct stat st{};
  ST_MACRO rec;
  MacroNotLoaded why{};
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadExactAt(AT_FDCWD, path, &rec, &why)) {
    const std::string reason = MacroNotLoadedText(why);
    tell = [path, reason](const std::string& kept) { TellKeptAside(path, kept, reason); };
  }
  SaveResult saved = SaveOwnFile(path, image, MACRO_RECORD_SIZE, tell);
  if (saved == SaveResult::Failed && errno == ENOENT && MakeSureFolderExist(path))
    saved = SaveOwnFile(path, image, MACRO_RECORD_SIZE, tell);
  if (saved == SaveResult::Saved) return 1;
  const int err = errno;
  Log(StrFormat("WriteMacroImage: %s, error=0x%x", path.c_str(), unsigned(err)));
  errno = err;
  return 0;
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

// A record that joined a store under a new identifier goes back to its file
// at once, so that the next start finds the same identifier (keys that use
// it keep it). A failed write leaves it marked changed for the next flush.
bool WriteBackRenumbered(ST_MACRO* rec, const std::string& path) {
  if (save_macro_to_file_mcb(rec, path, 0)) {
    rec->dwFlags &= ~MACRO_FLAGS_CHANGED;
    return true;
  }
  Log(StrFormat("Renumbered macro 0x%x not written back: %s", rec->dwId, path.c_str()));
  return false;
}

// The most records a store of that kind takes.
int StoreLimitOf(int kind) { return kind == MACRO_KIND_BULLET ? BULLET_STORE_LIMIT : MACRO_STORE_LIMIT; }
int StoreCountOf(int kind) { return kind == MACRO_KIND_BULLET ? GetBulletCount() : GetMacroCount(); }

// ---- One identity of a macro file ----

// The walk under way: its number (a home met or joined by it carries it),
// whether it takes in the folders of a running program (TakeInMacroFolders),
// and the files it left for after its end.
struct DeferredFile {
  MACRO_MET met;
  ST_MACRO rec;
  int kind;
};
struct MacroWalk {
  unsigned number = 0;
  bool takingIn = false;
  bool changed = false;
  std::vector<DeferredFile> deferred;
};
MacroWalk g_walk;

ST_MACRO* FindOfKind(int kind, DWORD id) { return LookUpStored(kind == MACRO_KIND_BULLET ? 1 : 0, id); }
ST_MACRO* AddOfKind(int kind, const ST_MACRO* rec) { return kind == MACRO_KIND_BULLET ? AddBullet(rec) : AddMacro(rec); }
void RemoveOfKind(int kind, DWORD id) { kind == MACRO_KIND_BULLET ? RemoveBullet(id) : RemoveMacro(id); }
bool InOtherStore(int kind, DWORD id) {
  return FindOfKind(kind == MACRO_KIND_BULLET ? MACRO_KIND_MACRO : MACRO_KIND_BULLET, id) != nullptr;
}

// Whether two records hold the same macro: all but the change bits, the
// device buffer and the name.
bool SameMacro(const ST_MACRO& a, const ST_MACRO& b) {
  ST_MACRO x = a, y = b;
  for (ST_MACRO* r : {&x, &y}) {
    r->dwFlags &= ~MACRO_FLAGS_CHANGED;
    r->BufferID = 0;
    std::memset(r->szName, 0, sizeof r->szName);
  }
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// How a walk puts a home: the file it met, and whether the macro joined its
// store by it (as the first file of an identifier no home was known of, or
// as a twin held under an identifier not written into it).
enum class HomeBy { Met, Joined, Guessed, Held };

void PutHome(int kind, DWORD id, const MACRO_MET& file, HomeBy by) {
  MACRO_HOME home;
  FindMacroHome(kind, id, &home);
  home.path = file.path;
  home.dev = file.dev;
  home.ino = file.ino;
  home.bytes = file.bytes;
  home.given = file.id != id;  // a copy whose own identifier is not written into it
  home.carried = home.given ? file.id : 0;
  home.met = g_walk.number;
  if (by != HomeBy::Met) {
    home.joined = g_walk.number;
    home.titleMatched = file.titleMatched;
    home.guessed = by == HomeBy::Guessed;
    home.held = by == HomeBy::Held;
  }
  home.held = home.held && home.given;
  PutMacroHome(kind, id, home);
}

// The stored record takes what its file holds now: its name from the file's
// title, its events and settings from the file unless the editor holds a
// change of its own not yet written.
void TakeFromFile(ST_MACRO* stored, const ST_MACRO& rec) {
  if (!(stored->dwFlags & MACRO_FLAGS_CHANGED) && !SameMacro(*stored, rec)) {
    const BYTE buffer = stored->BufferID;
    const DWORD id = stored->dwId;
    std::memcpy(stored, &rec, sizeof rec);
    stored->dwId = id;
    stored->BufferID = buffer;
    stored->dwFlags &= ~MACRO_FLAGS_CHANGED;
    g_walk.changed = true;
  }
  if (MacroName(stored) != MacroName(&rec)) {
    NameAfterFile(stored, MacroName(&rec));
    g_walk.changed = true;
  }
}

// Taking the folders in: a file that is the home of a stored macro and
// has not changed since a walk read it (FindReadFileNote) is met as it is,
// without reading it again.
bool MetUnchanged(int kind, const std::string& path, const struct stat& st) {
  MacroFileNote note;
  MACRO_HOME home;
  if (!FindReadFileNote(path, st, &note) || !FindOfKind(kind, note.dwId) || !FindMacroHome(kind, note.dwId, &home) ||
      home.path != path)
    return false;
  home.met = g_walk.number;
  PutMacroHome(kind, note.dwId, home);
  return true;
}

enum class Join {
  Joined,   // joined its store under the identifier it carries (or was given before)
  Fresh,    // joined under an identifier of its own, written back to it
  Met,      // the file of a stored macro, which took what it holds
  Full,     // not joined: the store holds its most
  Later,    // decided once the walk has ended (DeferredFile)
};

// A record that joins its store under a fresh identifier, written back to
// its file at once so that the next start finds the same identifier (keys
// that use it keep it). Where it cannot be written (a folder the user cannot
// write) the home remembers the file as it is, so that every start gives it
// the same identifier (MacroIdentity::Given). `keep`: the identifier the
// file was held under (a twin's, a copy's not written), which its record
// keeps.
Join JoinFresh(int kind, ST_MACRO* rec, const MACRO_MET& file, DWORD keep = 0) {
  if (keep != 0 && FindOfKind(kind, keep)) RemoveOfKind(kind, keep);
  rec->dwId = keep != 0 && !IsMacroIdInUse(keep) ? keep : NewId();
  rec->dwFlags |= MACRO_FLAG_SETTINGS_CHANGED;  // written back by the next flush when this write fails
  MACRO_MET home = file;
  if (WriteBackRenumbered(rec, file.path)) {
    struct stat now {};
    if (ReadMacroFileMark(file.path, &home.bytes, &now)) {
      home.dev = now.st_dev;
      home.ino = now.st_ino;
    }
    home.id = rec->dwId;
  }
  if (!AddOfKind(kind, rec)) return Join::Full;
  PutHome(kind, rec->dwId, home, HomeBy::Joined);
  g_walk.changed = true;
  return Join::Fresh;
}

// The home a walk knows of the identifier: this run's, or at a start the
// last run's.
bool FindKnownHome(int kind, DWORD id, MACRO_HOME* home, bool* thisRun) {
  *thisRun = FindMacroHome(kind, id, home);
  return *thisRun || (!g_walk.takingIn && FindLastRunHome(kind, id, home));
}

// What the rule of identity (macroidentity.h) needs to know of the macro
// whose identifier the met file carries: its home and, when the file is not
// at it, the home as it is now. Reads only what the case needs: nothing for
// a file at its home.
MACRO_KNOWN KnowOf(int kind, const MACRO_MET& met) {
  MACRO_KNOWN known;
  DWORD atId = 0;
  MACRO_HOME at;
  const bool homeHere = (MacroAtHome(kind, met.path, &atId) && FindMacroHome(kind, atId, &at)) ||
                        (!g_walk.takingIn && FindLastRunHomeAt(kind, met.path, &atId, &at));
  if (homeHere && at.given && at.carried == met.id && atId != met.id) {
    known.givenHere = atId;
    known.givenHeld = at.held;
  }
  if (met.id == 0) return known;
  known.stored = FindOfKind(kind, met.id) != nullptr;
  MACRO_HOME home;
  bool thisRun = false;
  if (!FindKnownHome(kind, met.id, &home, &thisRun)) return known;
  known.homed = true;
  known.path = home.path;
  known.dev = home.dev;
  known.ino = home.ino;
  known.bytes = home.bytes;
  known.metThisWalk = thisRun && home.met == g_walk.number;
  known.guessed = thisRun && home.guessed && home.joined == g_walk.number;
  known.titleMatched = home.titleMatched;
  if (home.path == met.path) return known;
  struct stat st {};
  if (lstat(home.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return known;
  known.homeThere = true;
  known.homeIsKnownFile = st.st_dev == home.dev && st.st_ino == home.ino;
  DWORD carried = 0;
  known.homeCarriesId =
      ReadMacroFileHeaderId(home.path, &carried) && carried == (home.given ? home.carried : met.id);
  if (known.homeCarriesId && known.bytes.size != 0 && met.bytes == known.bytes) {
    folders::ContentMark now;
    known.homeHoldsBytes = ReadMacroFileMark(home.path, &now, nullptr) && now == known.bytes;
  }
  return known;
}

// The walk acts on what the rule of identity (DecideMacroFile) decided the
// file `met` is (`rec` its record, named after it): the record joins its
// store or the stored macro takes what the file holds, a copy's new
// identifier is written into it, and what was done is logged. `walkEnded`:
// the walk settles a file it left for later.
Join ActOnIdentity(int kind, ST_MACRO* rec, const MACRO_MET& met, int limit, bool walkEnded) {
  const MACRO_KNOWN known = KnowOf(kind, met);
  const MacroIdentity identity = DecideMacroFile(known, met, g_walk.takingIn, walkEnded);
  const std::string& path = met.path;
  const auto full = [&] { return limit > 0 && StoreCountOf(kind) >= limit; };
  const DWORD id = met.id;
  // The stored macro takes the file, or the record joins under `as`.
  // `absent`: the store is known not to hold `as` (no second look).
  const auto meet = [&](DWORD as, HomeBy by, bool absent = false) {
    rec->dwId = as;
    if (ST_MACRO* holder = absent ? nullptr : FindOfKind(kind, as)) {
      PutHome(kind, as, met, HomeBy::Met);
      TakeFromFile(holder, *rec);
      return Join::Met;
    }
    if (full()) return Join::Full;
    if (!AddOfKind(kind, rec)) return Join::Full;
    PutHome(kind, as, met, by);
    g_walk.changed = true;
    return Join::Joined;
  };
  switch (identity) {
    case MacroIdentity::Given:
      if (FindOfKind(kind, known.givenHere) || !IsMacroIdInUse(known.givenHere)) {
        const Join joined = meet(known.givenHere, HomeBy::Joined);
        if (joined == Join::Joined)
          Log(StrFormat("Macro file %s keeps the identifier 0x%x given to it as a copy (it cannot be written)",
                        path.c_str(), known.givenHere));
        return joined;
      }
      return full() ? Join::Full : JoinFresh(kind, rec, met);
    case MacroIdentity::New: return meet(id, HomeBy::Guessed, !known.stored);
    case MacroIdentity::Home: return meet(id, HomeBy::Joined);
    case MacroIdentity::Moved: {
      // A twin held under an identifier of its own is the move: that one goes.
      if (known.givenHere != 0 && FindOfKind(kind, known.givenHere)) {
        RemoveOfKind(kind, known.givenHere);
        g_walk.changed = true;
      }
      const Join joined = meet(id, HomeBy::Joined);
      if (joined != Join::Full)
        Log(StrFormat("Macro 0x%x moved: %s is its file now (was %s)", id, path.c_str(), known.path.c_str()));
      return joined;
    }
    case MacroIdentity::Copy: {
      if (full() && !(known.givenHere != 0 && FindOfKind(kind, known.givenHere))) return Join::Full;
      const Join joined = JoinFresh(kind, rec, met, known.givenHere);
      if (id != 0) Log(StrFormat("Macro file %s is a copy of 0x%x: it has 0x%x now", path.c_str(), id, rec->dwId));
      return joined;
    }
    case MacroIdentity::TakesOver: {
      if (full()) return Join::Full;
      ST_MACRO first = *FindOfKind(kind, id);
      MACRO_HOME home;
      FindMacroHome(kind, id, &home);
      {
        CProfileLock lock;
        RemoveOfKind(kind, id);
      }
      if (!AddOfKind(kind, rec)) return Join::Full;
      PutHome(kind, id, met, HomeBy::Joined);
      g_walk.changed = true;
      MACRO_MET firstFile;
      firstFile.path = home.path;
      firstFile.dev = home.dev;
      firstFile.ino = home.ino;
      firstFile.bytes = home.bytes;
      firstFile.id = id;
      firstFile.titleMatched = home.titleMatched;
      JoinFresh(kind, &first, firstFile);
      Log(StrFormat("Macro files share the identifier 0x%x: %s keeps it, %s gets 0x%x", id, path.c_str(),
                    home.path.c_str(), first.dwId));
      return Join::Joined;
    }
    case MacroIdentity::Twin: {
      if (known.givenHere != 0 && FindOfKind(kind, known.givenHere)) return meet(known.givenHere, HomeBy::Met);
      if (full()) return Join::Full;
      const DWORD held = NewId();
      const Join joined = meet(held, HomeBy::Held);
      if (joined == Join::Joined)
        Log(StrFormat("Macro file %s holds the bytes of 0x%x, whose file is still there: held as 0x%x, not written, "
                      "until one of them changes or goes (%s)",
                      path.c_str(), id, held, known.path.c_str()));
      return joined;
    }
    case MacroIdentity::Later: g_walk.deferred.push_back({met, *rec, kind}); return Join::Later;
  }
  return Join::Full;
}

// A walk meets a macro file that read (`rec`, safe to use; `title` its
// file's title, `bytes` what was read): the record is named after its file
// and joins by the rule of identity.
Join JoinStore(int kind, ST_MACRO* rec, const std::string& path, const std::u16string& title,
               const struct stat& st, const folders::ContentMark& bytes, int limit) {
  MACRO_MET met;
  met.path = path;
  met.dev = st.st_dev;
  met.ino = st.st_ino;
  met.id = rec->dwId;
  met.bytes = bytes;
  met.titleMatched = MacroName(rec) == title;
  met.idUsable = rec->dwId != 0 && !InOtherStore(kind, rec->dwId);
  NameAfterFile(rec, title);
  rec->BufferID = 0;
  return ActOnIdentity(kind, rec, met, limit, false);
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

// ---- The macros that keys play first (macrolimit.h) ----

// A file a store walk held back for the places the macros that keys play
// still need: it joins after the walk where a place is left. Until then it
// stands in the walk's list of files left out (at `listed`), so that the
// list keeps the walk's order.
struct HeldBackFile {
  int kind;
  std::string path;
  std::u16string title;
  struct stat st;
  folders::ContentMark bytes;
  ST_MACRO rec;
  size_t listed;
};
struct PlayedFirstWalk {
  CPlayedFirst played;
  std::vector<HeldBackFile> held;
  size_t heldOf[2] = {0, 0};  // by kind
  std::vector<std::string>* leftOut = nullptr;
};
PlayedFirstWalk g_playedFirst;

void NoteLeftOut(std::vector<std::string>* list, const std::string& path) {
  if (list) list->push_back(path);
}

// A store walk begins: the macros keys play that the stores do not hold
// yet are waited for.
void BeginPlayedFirst(MACRO_LOAD_LEFT& left) {
  std::vector<DWORD> macros, bullets;
  ForEachMacro(g_MacroList, [&](ST_MACRO* m) { macros.push_back(m->dwId); });
  ForEachMacro(g_BulletList, [&](ST_MACRO* m) { bullets.push_back(m->dwId); });
  g_playedFirst.played.Begin(IdsNamedByKeys(), macros, bullets);
  g_playedFirst.held.clear();
  g_playedFirst.heldOf[0] = g_playedFirst.heldOf[1] = 0;
  g_playedFirst.leftOut = &left.leftOut;
}

// JoinStore for the store walks (WalkMacroFolders), the macros keys play
// first: a file of another macro that would take one of the places they
// still need is held back (Later), or left out (Full) when more files are
// held back already than places can be left for them.
Join JoinPlayedFirst(int kind, ST_MACRO* rec, const std::string& path, const std::u16string& title,
                     const struct stat& st, const folders::ContentMark& bytes, int limit) {
  CPlayedFirst& played = g_playedFirst.played;
  if (!played.Waiting(kind)) return JoinStore(kind, rec, path, title, st, bytes, limit);
  const DWORD id = rec->dwId;
  if (played.WaitsFor(kind, id)) {
    const Join joined = JoinStore(kind, rec, path, title, st, bytes, limit);
    if (FindOfKind(kind, id)) played.Stored(kind, id);
    return joined;
  }
  // Taking the folders in, the file of a stored macro takes no new place.
  const bool newPlace = !g_walk.takingIn || id == 0 || !FindOfKind(kind, id);
  if (!newPlace || played.Admits(kind, StoreCountOf(kind), limit)) return JoinStore(kind, rec, path, title, st, bytes, limit);
  size_t& held = g_playedFirst.heldOf[kind == MACRO_KIND_BULLET ? 1 : 0];
  if (held >= played.WaitedAtBegin(kind) || !g_playedFirst.leftOut) return Join::Full;
  ++held;
  g_playedFirst.held.push_back({kind, path, title, st, bytes, *rec, g_playedFirst.leftOut->size()});
  g_playedFirst.leftOut->push_back(path);
  return Join::Later;
}

// After a store walk: the files it held back join, in walk order, where
// places are left; the others are left out.
void JoinHeldBack(MACRO_LOAD_LEFT& left) {
  std::vector<bool> joinedAt(left.leftOut.size(), false);
  for (HeldBackFile& h : g_playedFirst.held) {
    const int limit = StoreLimitOf(h.kind);
    const Join joined = StoreCountOf(h.kind) < limit ? JoinStore(h.kind, &h.rec, h.path, h.title, h.st, h.bytes, limit) : Join::Full;
    if (joined == Join::Full)
      ++(h.kind == MACRO_KIND_BULLET ? left.nBullets : left.nMacros);
    else
      joinedAt[h.listed] = true;
  }
  size_t kept = 0;
  for (size_t at = 0; at < left.leftOut.size(); ++at) {
    if (joinedAt[at]) continue;
    if (kept != at) left.leftOut[kept] = std::move(left.leftOut[at]);
    ++kept;
  }
  left.leftOut.resize(kept);
  g_playedFirst.held.clear();
  g_playedFirst.leftOut = nullptr;
  g_playedFirst.played.End();
}

bool IsWriteError(int err) { return err == ENOSPC || err == EFBIG || err == EIO || err == EDQUOT; }


}  // namespace

// ---------------------------------------------------------------------------
// Codec

void TeaEncrypt(void* buffer, size_t length) { TeaEncipher(buffer, length, g_macroFileKey); }
void TeaDecrypt(void* buffer, size_t length) { TeaDecipher(buffer, length, g_macroFileKey); }

void SetMacroFileKey(const uint32_t key[4]) {
  for (int i = 0; i < 4; ++i) g_macroFileKey[i] = key ? key[i] : MACRO_FILE_DEFAULT_KEY[i];
  // What was read with another key may not read with this one.
  std::lock_guard<std::mutex> lock(g_notesLock);
  g_notes.clear();
}

bool ParseMacroFileKey(std::u16string_view text, uint32_t key[4]) {
  if (text.size() != 32) return false;
  uint32_t k[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < 32; ++i) {
    const char16_t c = text[i];
    uint32_t v;
    if (c >= u'0' && c <= u'9') v = c - u'0';
    else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
    else return false;
    k[i / 8] = (k[i / 8] << 4) | v;
  }
  for (int i = 0; i < 4; ++i) key[i] = k[i];
  return true;
}

void ResetSkippedMacroFiles() { g_skippedMacroFiles = 0; }
int SkippedMacroFiles() { return g_skippedMacroFiles.load(); }

void TeaEncipher(void* buffer, size_t length, const uint32_t key[4]) {
  if (!buffer || length % 8 != 0) return;
  auto* p = static_cast<unsigned char*>(buffer);
  const uint32_t k0 = key[0], k1 = key[1], k2 = key[2], k3 = key[3];
  for (size_t off = 0; off < length; off += 8) {
    uint32_t y = LoadLE(p + off), z = LoadLE(p + off + 4), sum = 0;
    for (int i = 0; i < 32; ++i) {
      sum += kTeaDelta;
      y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    }
    StoreLE(p + off, y);
    StoreLE(p + off + 4, z);
  }
}

void TeaDecipher(void* buffer, size_t length, const uint32_t key[4]) {
  if (!buffer || length % 8 != 0) return;
  auto* p = static_cast<unsigned char*>(buffer);
  const uint32_t k0 = key[0], k1 = key[1], k2 = key[2], k3 = key[3];
  for (size_t off = 0; off < length; off += 8) {
    uint32_t y = LoadLE(p + off), z = LoadLE(p + off + 4), sum = 0xC6EF3720;
    for (int i = 0; i < 32; ++i) {
      z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
      y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      sum -= kTeaDelta;
    }
    StoreLE(p + off, y);
    StoreLE(p + off + 4, z);
  }
}

void RotateBytesRight2(const void* src, void* dst, size_t length) {
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  for (size_t i = 0; i < length; ++i) d[i] = static_cast<unsigned char>((s[i] >> 2) | (s[i] << 6));
}

void RotateBytesLeft2(const void* src, void* dst, size_t length) {
  const auto* s = static_cast<const unsigned char*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  for (size_t i = 0; i < length; ++i) d[i] = static_cast<unsigned char>((s[i] << 2) | (s[i] >> 6));
}

void EncodeMacroFile(const ST_MACRO* rec, void* image) {
  if (!rec || !image) return;
  std::memcpy(image, rec, MACRO_RECORD_SIZE);
  TeaEncrypt(image, MACRO_RECORD_SIZE);
}

void DecodeMacroFile(const void* image, ST_MACRO* rec) {
  if (!image || !rec) return;
  if (LoadLE(static_cast<const unsigned char*>(image)) == MACRO_LEGACY_MAGIC) {
    RotateBytesLeft2(image, rec, MACRO_RECORD_SIZE);
    if (rec->dwMagic == MACRO_MAGIC && rec->dwId != 0) return;
  }
  std::memcpy(rec, image, MACRO_RECORD_SIZE);
  TeaDecrypt(rec, MACRO_RECORD_SIZE);
}

bool DecodeMacroImage(const void* image, size_t size, ST_MACRO* rec) {
  if (!image || !rec || size != MACRO_RECORD_SIZE) return false;
  if (LoadLE(static_cast<const unsigned char*>(image)) == MACRO_MAGIC)
    std::memcpy(rec, image, MACRO_RECORD_SIZE);
  else
    DecodeMacroFile(image, rec);
  return rec->dwMagic == MACRO_MAGIC;
}

int SafeReadRecord(ST_MACRO* rec, int kind) {
  if (kind == MACRO_KIND_MACRO) return FitMacroToRecord(rec);
  TerminateMacroRecord(rec);
  return 0;
}

bool MacroFromImage(const void* image, size_t size, ST_MACRO* rec, int kind, int* leftOut) {
  if (leftOut) *leftOut = 0;
  if (!DecodeMacroImage(image, size, rec)) return false;
  const int lost = SafeReadRecord(rec, kind);
  if (leftOut) *leftOut = lost;
  return true;
}

bool ReadMacroFile(const std::string& path, ST_MACRO* rec) {
  if (path.empty() || !rec) return false;
  return ReadExactAt(AT_FDCWD, path, rec) == nullptr;
}

bool ReadMacroFileHeaderId(const std::string& path, DWORD* id) {
  unsigned char head[8];
  if (path.empty() || !id ||
      folders::ReadFileExact(path, head, sizeof head, folders::SizeRule::AtLeast, true) != folders::ReadResult::Ok)
    return false;
  unsigned char plain[8];
  std::memcpy(plain, head, sizeof plain);
  if (LoadLE(head) == MACRO_LEGACY_MAGIC) {
    RotateBytesLeft2(head, plain, sizeof plain);
    if (LoadLE(plain) != MACRO_MAGIC || LoadLE(plain + 4) == 0) {
      std::memcpy(plain, head, sizeof plain);
      TeaDecrypt(plain, sizeof plain);
    }
  } else if (LoadLE(head) != MACRO_MAGIC) {
    TeaDecrypt(plain, sizeof plain);
  }
  if (LoadLE(plain) != MACRO_MAGIC) return false;
  *id = LoadLE(plain + 4);
  return true;
}

// ---------------------------------------------------------------------------
// Names and folders

bool IsSafeFileName(std::u16string_view name) {
  if (!IsHeldFileName(name)) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F || c == u'\\') return false;
  return true;
}

bool IsHeldFileName(std::u16string_view name) {
  if (name.empty() || name.size() > MACRO_NAME_CHARS - 1) return false;
  if (name == u"." || name == u"..") return false;
  return name.find_first_of(u"/", 0) == std::u16string_view::npos &&
         name.find(char16_t(0)) == std::u16string_view::npos;
}

std::u16string NumberedName(const std::u16string& name, int n) {
  if (n <= 1) return name;
  const std::u16string suffix = FromUtf8("_" + std::to_string(n));
  size_t keep = std::min(name.size(), size_t(MACRO_NAME_CHARS - 1) - suffix.size());
  if (keep > 0 && keep < name.size() && name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF) --keep;
  return name.substr(0, keep) + suffix;
}

std::string GetMacroFolder() { return g_szAppDataDir + "Mac"; }
std::string GetBulletDir() { return g_szAppDataDir + "BMac"; }
std::string GetOrgMacroFolder() { return g_szAppDataDir + "OrgMac"; }

std::string MacroFilePath(const std::string& folder, std::u16string_view name, const char* ext) {
  if (folder.empty() || !IsSafeFileName(name)) return {};
  return WithSlash(folder) + ToUtf8(name) + (ext ? ext : "");
}

MacroWalkReach MacroFolderWalkReach(const std::string& base, const std::string& sub) {
  if (sub.empty()) return U16Length(base) > kMaxWalkPath ? MacroWalkReach::TooLong : MacroWalkReach::Read;
  const std::string folder = WithSlash(base) + sub;
  // EnumMacroFolder enters a sub-folder as "<folder>/<name>/".
  if (U16Length(WithSlash(folder)) > kMaxWalkPath) return MacroWalkReach::TooLong;
  struct stat st{};
  if (lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return MacroWalkReach::Link;
  return MacroWalkReach::Read;
}

int MakeSureFolderExist(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return 1;
  const std::string dir = path.substr(0, slash);
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    const std::string part = dir.substr(0, pos);
    if (part.empty()) continue;
    struct stat st{};
    if (stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      Log(StrFormat("MakeSureFolderExist: create dir %s, err=0x%x", part.c_str(), unsigned(errno)));
      return 0;
    }
  }
  return 1;
}

int MyWriteFile(const std::string& path, const void* data, size_t size) {
  if (path.empty()) {
    errno = ENOENT;
    return 0;
  }
  if (folders::WriteFileAtomic(path, data, size)) return 1;
  if (errno == ENOENT && MakeSureFolderExist(path)) return folders::WriteFileAtomic(path, data, size) ? 1 : 0;
  const int err = errno;
  Log(StrFormat("MyCreateFile: %s, error=0x%x", path.c_str(), unsigned(err)));
  errno = err;
  return 0;
}

int save_macro_to_file_mcb(const ST_MACRO* rec, const std::string& path, int lock) {
  if (!rec) return 0;
  ST_MACRO copy;
  std::memcpy(&copy, rec, sizeof copy);
  copy.dwFlags &= ~MACRO_FLAGS_CHANGED;
  if (lock) SetMacroLocked(&copy);
  unsigned char image[MACRO_RECORD_SIZE];
  EncodeMacroFile(&copy, image);
  if (WriteMacroImage(path, image)) return 1;
  const int err = errno;
  if (IsWriteError(err))
    Log(StrFormat("save_macro_to_file_mcb: WriteFile err=0x%x", unsigned(err)));
  else
    Log(StrFormat("save_macro_to_file_mcb: CreateFile err=0x%x, %s", unsigned(err), path.c_str()));
  errno = err;
  return 0;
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
  if (g_beforeWrite) g_beforeWrite(g_beforeWriteUser);
  // Where the macro lived and nothing is now, the user moved or removed its
  // file: a write there would bring back what the user took away.
  struct stat st{};
  if (MacroHomeOf(kind, copy.dwId) == path && lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    Log(StrFormat("Macro 0x%x not written: its file is no longer at %s", copy.dwId, path.c_str()));
    result.status = MacroWrite::Gone;
    return result;
  }
  errno = 0;
  if (!save_macro_to_file_mcb(&copy, path, lock)) {
    result.status = MacroWrite::Failed;
    result.err = errno ? errno : EIO;
    return result;
  }
  SetMacroHome(kind, copy.dwId, path);
  result.status = MacroWrite::Written;
  return result;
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

int DeleteFolderAt(const std::string& folder) {
  int dfd = OpenFolder(folder);
  if (dfd < 0) return 0;
  const std::vector<std::string> names = ListNames(dfd);
  for (const std::string& name : names) {
    struct stat st{};
    if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (name[0] == '.' || name[0] == '$') continue;
      if (!DeleteFolderTree(folder + name)) {
        close(dfd);
        return 0;
      }
    } else if (unlinkat(dfd, name.c_str(), 0) != 0) {
      int err = errno;
      Log(StrFormat("DeleteFile %s, err=%d", (folder + name).c_str(), err));
      close(dfd);
      return 0;
    }
  }
  close(dfd);
  return 1;
}

}  // namespace

int DeleteFolderTree(const std::string& folder) {
  if (folder.empty()) return 0;
  if (U16Length(folder) > kMaxWalkPath) return 1;
  const std::string dir = WithSlash(folder);
  struct stat st{};
  const std::string bare = dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir;
  if (lstat(bare.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;  // never through a link
  if (!DeleteFolderAt(dir)) return 0;
  return rmdir(bare.c_str()) == 0 ? 1 : 0;
}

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
      } else if (ReadLoadedFile(dfd, folder, name, st, &rec, scan->pNotLoaded, &bytes)) {
        note.mouseCodes = MouseCodesOf(&rec);
      } else {
        continue;
      }
      // A tree names a file by the macro it is the home of, which a copy
      // whose own identifier is not written into it (a twin, a folder that
      // cannot be written) does not carry.
      if (treeOnly && MacroAtHome(scan->nKind, folder + name, &homed)) rec.dwId = homed;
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
  BeginPlayedFirst(left);
  LoadMacroFolder(GetOrgMacroFolder(), TRUE, &left, stop);
  if (!left.bStopped) LoadKindTree(MACRO_KIND_MACRO, nullptr, gVar.Opt.MacroDir, TRUE, &left, stop);
  if (!left.bStopped) LoadKindTree(MACRO_KIND_BULLET, nullptr, gVar.Opt.MacroDir, TRUE, &left, stop);
  JoinHeldBack(left);
}

// After a walk: the files left for its end (MacroIdentity::Later) carry the
// identifier of a macro whose home is gone; they are decided again, now
// that every file was met, a file with the home's bytes first, then one
// whose title is the stored name, then in the order met: the first is the
// macro moved, the others twins or copies of it. Taking the folders in, a
// stored macro whose home is gone and that no file carries then leaves its
// store: keys keep its identifier and show it missing until a file brings it
// back. A home still there that did not read now (a file being written)
// keeps its macro. A file a store's limit leaves out then is counted and
// named in `left`, as the walk's own are.
void SettleWalk(MACRO_LOAD_LEFT* left) {
  std::vector<DeferredFile> deferred = std::move(g_walk.deferred);
  g_walk.deferred.clear();
  const auto rank = [](const DeferredFile& d) {
    MACRO_HOME home;
    bool thisRun = false;
    const bool homeBytes = FindKnownHome(d.kind, d.met.id, &home, &thisRun) && home.bytes.size != 0 &&
                           home.bytes == d.met.bytes;
    return (homeBytes ? 0 : 2) + (d.met.titleMatched ? 0 : 1);
  };
  std::vector<std::pair<int, size_t>> order;
  for (size_t i = 0; i < deferred.size(); ++i) order.push_back({rank(deferred[i]), i});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [r, i] : order) {
    DeferredFile& d = deferred[i];
    struct stat st {};
    if (lstat(d.met.path.c_str(), &st) != 0) continue;
    if (ActOnIdentity(d.kind, &d.rec, d.met, StoreLimitOf(d.kind), true) == Join::Full && left) {
      ++(d.kind == MACRO_KIND_BULLET ? left->nBullets : left->nMacros);
      NoteLeftOut(&left->leftOut, d.met.path);
    }
  }
  g_walk.deferred.clear();
  if (!g_walk.takingIn) return;
  for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET}) {
    ForEachMacroHome(kind, [&](DWORD id, const MACRO_HOME& home) {
      if (home.met == g_walk.number) return;
      // Still there but not read now (a file being written): kept. A file
      // there that now carries another macro is another file.
      struct stat st {};
      DWORD there = 0;
      if (FindOfKind(kind, id) && lstat(home.path.c_str(), &st) == 0 &&
          (!MacroAtHome(kind, home.path, &there) || there == id))
        return;
      // An edit not yet written stays with its record: its save tells that
      // the file is gone rather than making it again (SaveMacroAtHome).
      if (const ST_MACRO* stored = FindOfKind(kind, id); stored && (stored->dwFlags & MACRO_FLAGS_CHANGED)) {
        Log(StrFormat("Macro 0x%x keeps its unsaved edit: its file is gone: %s", id, home.path.c_str()));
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
}

}  // namespace

bool TakeInMacroFolders() {
  CProfileLock lock;  // an apply worker may be copying the stores
  BeginWalk(true);
  MACRO_LOAD_LEFT left;
  WalkMacroFolders(left, nullptr);
  SettleWalk(&left);
  NoteLeftOutAtTakeIn(left.leftOut);
  g_walk.takingIn = false;
  SaveMacroHomes();
  return g_walk.changed;
}

MACRO_LOAD_LEFT LoadOrgMacros(bool (*stop)()) {
  MACRO_LOAD_LEFT left;
  ClearFolderPictureLeftovers();
  // The homes the last run knew decide which of two files sharing an
  // identifier is the macro's.
  LoadLastRunMacroHomes();
  BeginWalk(false);
  WalkMacroFolders(left, stop);
  if (!left.bStopped) SettleWalk(&left);
  g_walk.deferred.clear();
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
  auto load = [](const std::string& path, ST_MACRO* rec) {
    return ReadExactAt(AT_FDCWD, path, rec, nullptr, &path) == nullptr;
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

// ---------------------------------------------------------------------------
// Tree helpers

DWORD LeafRecordId(const TREE_ITEM_DATA* data) {
  return data && data->nKind == TREE_KIND_LEAF ? data->dwData : 0;
}

int TreeItemToPath(IMacroTree* tree, HTREEITEM item, const std::string& baseFolder, const char* ext,
                   std::string& path) {
  if (!tree || !item || item == TVI_ROOT) return 0;
  std::vector<HTREEITEM> chain;
  for (HTREEITEM it = item; it && it != TVI_ROOT; it = tree->GetParentItem(it)) {
    if (static_cast<int>(chain.size()) == kMaxItemChain) return 0;
    chain.push_back(it);
  }
  std::string out = baseFolder;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    std::u16string text;
    // The items hold the names the walks found (IsHeldFileName); names the
    // program makes were checked as safe ones before an item got them.
    if (!tree->GetItemText(*it, text) || !IsHeldFileName(text)) return 0;
    TREE_ITEM_DATA data{};
    const bool folder = tree->GetItemData(*it, data) && data.nKind == TREE_KIND_FOLDER;
    out += "/" + ToUtf8(text);
    if (!folder) out += ext ? ext : "";
  }
  if (U16Length(out) > kMaxItemPath) return 0;
  path = out;
  return 1;
}

int TreeItem_To_FilePath(IMacroTree* tree, HTREEITEM item, std::string& path) {
  return TreeItemToPath(tree, item, GetMacroFolder(), ".mcf", path);
}

namespace {

// What tells the macro tree's helpers from the recoil-macro tree's: the
// store, the path rule and the names in the log lines.
struct TreeKind {
  int nKind;
  ST_MACRO* (*find)(DWORD id);
  void (*remove)(DWORD id);
  int (*path)(IMacroTree* tree, HTREEITEM item, std::string& path);
  const char* flushName;
  const char* pathName;
};
const TreeKind kMacroTree{MACRO_KIND_MACRO, FindMacro, RemoveMacro, TreeItem_To_FilePath, "Flush_Dirty_Macro", "TreeItem_To_FilePath"};
const TreeKind kBulletTree{MACRO_KIND_BULLET, FindBullet, RemoveBullet, TreeItem_To_FilePath_MCB_MCB, "Flush_Dirty_Macro_MCB",
                           "TreeItem_To_FilePath_MCB_MCB"};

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
    if (m && (m->dwFlags & MACRO_FLAGS_CHANGED)) result.status = MacroWrite::NoPath;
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
  if (result.status == MacroWrite::Failed)
    Log(StrFormat("%s: WriteFile err=0x%x, %s", kind.flushName, unsigned(result.err), result.path.c_str()));
  return result;
}

int DeleteOne(const TreeKind& kind, HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text,
              void* treePtr) {
  auto* tree = static_cast<IMacroTree*>(treePtr);
  if (!item || !record || !tree) return 0;
  if (record->nKind == TREE_KIND_LEAF) kind.remove(LeafRecordId(record));
  Trace(StrFormat("DeleteItem: %s", ToUtf8(text).c_str()));
  tree->DeleteItem(item);
  return 0;
}

// What DropGoneItems walks with.
struct GoneWalk {
  const TreeKind* kind;
  IMacroTree* tree;
};

// Removes an item (a leaf with its record) whose file or folder is no longer
// there; one whose path cannot be built, or that is still there or cannot be
// looked at, stays.
int DropIfGone(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* user) {
  auto* w = static_cast<GoneWalk*>(user);
  std::string path;
  if (!record || !w->kind->path(w->tree, item, path)) return 0;
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return 0;
  return DeleteOne(*w->kind, item, record, text, w->tree);
}

int DeleteBelow(IMacroTree* tree, HTREEITEM item, BOOL includeItem, MACRO_TREE_CALLBACK remove) {
  if (!tree || !item) return 0;
  tree->EnumChildren(item, remove, tree, TRUE);
  if (includeItem) {
    TREE_ITEM_DATA data{};
    std::u16string text;
    tree->GetItemText(item, text);
    if (tree->GetItemData(item, data)) remove(item, &data, text, tree);
  }
  return 1;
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

int DeleteItem(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree) {
  return DeleteOne(kMacroTree, item, record, text, tree);
}

int DeleteItem_MCB(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree) {
  return DeleteOne(kBulletTree, item, record, text, tree);
}

int DeleteTreeItems(IMacroTree* tree, HTREEITEM item, BOOL includeItem) {
  return DeleteBelow(tree, item, includeItem, DeleteItem);
}

int DeleteTreeItems_MCB(IMacroTree* tree, HTREEITEM item, BOOL includeItem) {
  return DeleteBelow(tree, item, includeItem, DeleteItem_MCB);
}

bool DropGoneItems(int nKind, IMacroTree* tree, HTREEITEM item) {
  if (!tree || !item) return false;
  GoneWalk walk{nKind == MACRO_KIND_BULLET ? &kBulletTree : &kMacroTree, tree};
  // Children first: a folder is looked at once what was inside it is.
  tree->EnumChildren(item, DropIfGone, &walk, TRUE);
  TREE_ITEM_DATA data{};
  std::u16string text;
  tree->GetItemText(item, text);
  if (!tree->GetItemData(item, data)) return false;
  DropIfGone(item, &data, text, &walk);
  return !tree->GetItemData(item, data);
}

int TreeItem_To_FilePath_MCB_MCB(IMacroTree* tree, HTREEITEM item, std::string& path) {
  return TreeItemToPath(tree, item, GetBulletDir(), ".mcb", path);
}

int HasReferenceImage_MCB(IMacroTree* tree, HTREEITEM item) { return HasReferenceImage(tree, item); }

int ReferenceImage_Callback(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* found) {
  const int hasImage = record && record->bHasImage ? 1 : 0;
  Trace(StrFormat("ReferenceImage_Callback: %s, pImageNr=%x", ToUtf8(text).c_str(), unsigned(hasImage)));
  if (!hasImage) return 0;
  if (found) *static_cast<int*>(found) = 1;
  return 1;
}

int HasReferenceImage(IMacroTree* tree, HTREEITEM item) {
  if (!tree || !item) return 0;
  int found = 0;
  tree->EnumChildren(item, ReferenceImage_Callback, &found, TRUE);
  TREE_ITEM_DATA data{};
  if (!found && tree->GetItemData(item, data) && data.bHasImage) found = 1;
  Trace(StrFormat("bReference: %d", found));
  return found;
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

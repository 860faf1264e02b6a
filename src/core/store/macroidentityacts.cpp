// The acts of a folder walk once the rule of identity (macroidentity.h)
// decided which macro a file is: joining a store, a stored macro taking what
// its file holds, a copy's new identifier written back, the homes put
// (macrohomes.h), and the macros that keys play first at a store's limit
// (macrolimit.h); and what the rule makes of one file a door asks about
// (MacroOfFile).
#include "core/store/macroidentityacts.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/strutil.h"
#include "core/store/macrofile_internal.h"
#include "core/store/macrohomes.h"
#include "core/store/macroids.h"
#include "core/store/macrolimit.h"
#include "core/store/macrorules.h"
#include "core/store/profilelock.h"

namespace macrofile_internal {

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

MacroWalk g_walk;

namespace {
std::atomic<bool (*)()> g_endAsked{nullptr};
}  // namespace

bool WalkStopAsked() {
  const auto end = g_endAsked.load();
  return (g_walk.stop && g_walk.stop()) || (end && end());
}

ST_MACRO* FindOfKind(int kind, DWORD id) { return LookUpStored(kind == MACRO_KIND_BULLET ? 1 : 0, id); }
ST_MACRO* AddOfKind(int kind, const ST_MACRO* rec) { return kind == MACRO_KIND_BULLET ? AddBullet(rec) : AddMacro(rec); }
void RemoveOfKind(int kind, DWORD id) { kind == MACRO_KIND_BULLET ? RemoveBullet(id) : RemoveMacro(id); }
bool InOtherStore(int kind, DWORD id) {
  return FindOfKind(kind == MACRO_KIND_BULLET ? MACRO_KIND_MACRO : MACRO_KIND_BULLET, id) != nullptr;
}

// How a walk puts a home: the file it met, and whether the macro joined its
// store by it (as the first file of an identifier no home was known of, or
// as a twin held under an identifier not written into it).
enum class HomeBy { Met, Joined, Guessed, Held };

// `took`: the record took what the file holds; one that holds an edit not
// yet written took nothing of it, and the bytes the home knows stay those it
// took last: a save writes over the file only while it holds them.
void PutHome(int kind, DWORD id, const MACRO_MET& file, HomeBy by, bool took = true) {
  MACRO_HOME home;
  FindMacroHome(kind, id, &home);
  home.path = file.path;
  home.dev = file.dev;
  home.ino = file.ino;
  if (took) home.bytes = file.bytes;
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
bool FindKnownHome(int kind, DWORD id, MACRO_HOME* home, bool* thisRun, bool takingIn) {
  *thisRun = FindMacroHome(kind, id, home);
  return *thisRun || (!takingIn && FindLastRunHome(kind, id, home));
}

namespace {

// FindGivenHome's copy moved as copy-then-delete: `met` is no home and no
// given copy's file known.
bool FindGivenMovedByBytes(int kind, const MACRO_MET& met, bool takingIn, DWORD* id, MACRO_HOME* home) {
  if (!met.idUsable || met.bytes.size == 0) return false;
  std::vector<std::pair<DWORD, MACRO_HOME>> found;
  FindGivenHomesOfBytes(kind, met.id, met.bytes, false, &found);
  if (!takingIn) {
    std::vector<std::pair<DWORD, MACRO_HOME>> last;
    FindGivenHomesOfBytes(kind, met.id, met.bytes, true, &last);
    for (auto& l : last)
      if (!FindMacroHome(kind, l.first, nullptr)) found.push_back(std::move(l));
  }
  std::erase_if(found, [](const auto& f) {
    struct stat there {};
    return lstat(f.second.path.c_str(), &there) == 0;
  });
  // Copies gone alike (the same identifier and bytes, so that either is
  // what a key played): a move keeps a file's name, and the one whose file
  // had the file's name is it, when only one had. Else nothing the program
  // knows tells which one the file is (neither its place nor when it came
  // may), so it is neither's and is decided by the identifier it carries:
  // those copies leave their stores with their files, and a key that plays
  // one shows it missing, and Apply names that key as sent without function.
  if (found.size() > 1) {
    const auto name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    const auto other = [&](const auto& f) { return name(f.second.path) != name(met.path); };
    if (found.size() - size_t(std::count_if(found.begin(), found.end(), other)) == 1) std::erase_if(found, other);
  }
  if (found.size() != 1) return false;
  // The file of the identifier it carries, renamed, is that macro's. With
  // that macro's home gone too, the file is the copy only where it cannot be
  // that macro moved: the bytes last known at that home are not the file's
  // (an original edited after the copy was made; then not even its device
  // and inode say otherwise, as a file made after the original was deleted
  // may be given its inode), or that macro has no home and no record left
  // (its file went before the copy's did). With the same bytes it is as much
  // that macro's move as the copy's, and it takes the identifier it carries
  // by the walk's order of moves: the copy's key then shows its macro
  // missing, as above.
  MACRO_HOME own;
  bool thisRun = false;
  if (FindKnownHome(kind, met.id, &own, &thisRun, takingIn)) {
    struct stat st {};
    if (lstat(own.path.c_str(), &st) == 0 ? own.dev == met.dev && own.ino == met.ino
                                          : own.bytes.size == 0 || own.bytes == met.bytes)
      return false;
  } else if (FindOfKind(kind, met.id)) {
    return false;
  }
  *id = found[0].first;
  *home = found[0].second;
  return true;
}

// The copy given an identifier of its own whose file known (device and
// inode) is the one met at `path`: at the copy's own place, or away from it
// while that place no longer holds it (another name of the same file is no
// move), the copy renamed or moved, also into the place of another macro's
// file. At a start (not `takingIn`) the last run's copies too. `known`: a
// copy's file known is this one, wherever that copy is.
bool FindGivenCopyOfFile(int kind, const std::string& path, dev_t dev, ino_t ino, bool takingIn, DWORD* id,
                        MACRO_HOME* home, bool* known = nullptr) {
  DWORD atId = 0;
  MACRO_HOME at;
  if (!FindGivenHomeOfFile(kind, dev, ino, false, &atId, &at) &&
      (takingIn || !FindGivenHomeOfFile(kind, dev, ino, true, &atId, &at)))
    return false;
  if (known) *known = true;
  struct stat st {};
  if (at.path != path && lstat(at.path.c_str(), &st) == 0 && st.st_dev == at.dev && st.st_ino == at.ino)
    return false;
  *id = atId;
  *home = at;
  return true;
}

}  // namespace

bool HomeVacatedByCopy(int kind, DWORD id, const MACRO_HOME& home, dev_t dev, ino_t ino, bool takingIn) {
  if (home.dev == 0 || (dev == home.dev && ino == home.ino)) return false;
  DWORD copyId = 0;
  MACRO_HOME copy;
  return FindGivenCopyOfFile(kind, home.path, dev, ino, takingIn, &copyId, &copy) && copyId != id;
}

bool FindGivenHome(int kind, const MACRO_MET& met, bool takingIn, DWORD* id, MACRO_HOME* home, bool* byBytes) {
  DWORD atId = 0;
  MACRO_HOME at;
  bool homeHere = (MacroAtHome(kind, met.path, &atId) && FindMacroHome(kind, atId, &at)) ||
                  (!takingIn && FindLastRunHomeAt(kind, met.path, &atId, &at));
  // At a home, a file other than the one known there that is a copy's,
  // moved in, is that copy (HomeVacatedByCopy).
  if (homeHere && HomeVacatedByCopy(kind, atId, at, met.dev, met.ino, takingIn)) homeHere = false;
  if (!homeHere) {
    bool knownFile = false;
    if (!FindGivenCopyOfFile(kind, met.path, met.dev, met.ino, takingIn, &atId, &at, &knownFile)) {
      if (knownFile || !FindGivenMovedByBytes(kind, met, takingIn, &atId, &at)) return false;
      if (byBytes) *byBytes = true;
      *id = atId;
      *home = at;
      return true;
    }
  }
  if (!at.given || at.carried != met.id || atId == met.id) return false;
  *id = atId;
  *home = at;
  return true;
}

// What the rule of identity (macroidentity.h) needs to know of the macro
// whose identifier the met file carries: its home and, when the file is not
// at it, the home as it is now. Reads only what the case needs: nothing for
// a file at its home.
// `takingIn` and `walk`: the walk it is asked for (macroidentity.h).
MACRO_KNOWN KnowOf(int kind, const MACRO_MET& met, bool takingIn, unsigned walk) {
  MACRO_KNOWN known;
  DWORD givenId = 0;
  MACRO_HOME given;
  if (FindGivenHome(kind, met, takingIn, &givenId, &given, &known.givenByBytes)) {
    known.givenHere = givenId;
    known.givenHeld = given.held;
  }
  if (met.id == 0) return known;
  known.stored = FindOfKind(kind, met.id) != nullptr;
  MACRO_HOME home;
  bool thisRun = false;
  if (!FindKnownHome(kind, met.id, &home, &thisRun, takingIn)) return known;
  known.homed = true;
  known.path = home.path;
  known.dev = home.dev;
  known.ino = home.ino;
  known.bytes = home.bytes;
  known.metThisWalk = thisRun && home.met == walk;
  known.guessed = thisRun && home.guessed && home.joined == walk;
  known.titleMatched = home.titleMatched;
  known.homeChosen = thisRun && home.chosen;
  if (home.path == met.path) {
    known.homeVacated = HomeVacatedByCopy(kind, met.id, home, met.dev, met.ino, takingIn);
    return known;
  }
  struct stat st {};
  if (lstat(home.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return known;
  known.homeVacated = HomeVacatedByCopy(kind, met.id, home, st.st_dev, st.st_ino, takingIn);
  if (known.homeVacated) return known;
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
MACRO_KNOWN KnowOf(int kind, const MACRO_MET& met) { return KnowOf(kind, met, g_walk.takingIn, g_walk.number); }

// The walk acts on what the rule of identity (DecideMacroFile) decided the
// file `met` is (`rec` its record, named after it): the record joins its
// store or the stored macro takes what the file holds, a copy's new
// identifier is written into it, and what was done is logged. `known` and
// `identity`: what the rule was told and decided (KnowOf, DecideMacroFile).
Join ActOnIdentity(int kind, ST_MACRO* rec, const MACRO_MET& met, const MACRO_KNOWN& known, MacroIdentity identity,
                   int limit) {
  const std::string& path = met.path;
  const auto full = [&] { return limit > 0 && StoreCountOf(kind) >= limit; };
  const DWORD id = met.id;
  // The stored macro takes the file, or the record joins under `as`.
  // `absent`: the store is known not to hold `as` (no second look).
  const auto meet = [&](DWORD as, HomeBy by, bool absent = false) {
    rec->dwId = as;
    if (ST_MACRO* holder = absent ? nullptr : FindOfKind(kind, as)) {
      PutHome(kind, as, met, HomeBy::Met, !(holder->dwFlags & MACRO_FLAGS_CHANGED));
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
      if (joined != Join::Full) {
        Log(StrFormat("Macro 0x%x moved: %s is its file now (was %s)", id, path.c_str(), known.path.c_str()));
        g_walk.redecided.push_back({kind, id});
      }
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
      // Held before, and not read since (its folder was out of reach at the
      // start): held again as then.
      const DWORD held = known.givenHere != 0 && !IsMacroIdInUse(known.givenHere) ? known.givenHere : NewId();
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

// A file a store walk meets, decided by the rule of identity before it
// joins: what it is, what is known of its identifier, and the identifier
// it joins under (0: one of its own, not known yet).
struct MetFile {
  MACRO_MET met;
  MACRO_KNOWN known;
  MacroIdentity identity;
  DWORD as;
};
MetFile MeetFile(int kind, const ST_MACRO& rec, const std::string& path, const std::u16string& title,
                 const struct stat& st, const folders::ContentMark& bytes) {
  MetFile file;
  file.met.path = path;
  file.met.dev = st.st_dev;
  file.met.ino = st.st_ino;
  file.met.id = rec.dwId;
  file.met.bytes = bytes;
  file.met.titleMatched = MacroName(&rec) == title;
  file.met.idUsable = rec.dwId != 0 && !InOtherStore(kind, rec.dwId);
  file.known = KnowOf(kind, file.met);
  file.identity = DecideMacroFile(file.known, file.met, g_walk.takingIn, false);
  switch (file.identity) {
    case MacroIdentity::Given:
    case MacroIdentity::Copy:
    case MacroIdentity::Twin: file.as = file.known.givenHere; break;
    default: file.as = file.met.id; break;
  }
  return file;
}

// The record of a met file, named after it, joins by what was decided.
Join JoinMet(int kind, ST_MACRO* rec, const std::u16string& title, const MetFile& file, int limit) {
  NameAfterFile(rec, title);
  rec->BufferID = 0;
  return ActOnIdentity(kind, rec, file.met, file.known, file.identity, limit);
}

// A walk meets a macro file that read (`rec`, safe to use; `title` its
// file's title, `bytes` what was read): the record is named after its file
// and joins by the rule of identity.
Join JoinStore(int kind, ST_MACRO* rec, const std::string& path, const std::u16string& title,
               const struct stat& st, const folders::ContentMark& bytes, int limit) {
  return JoinMet(kind, rec, title, MeetFile(kind, *rec, path, title, st, bytes), limit);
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
// first: the file the rule of identity decides is a played macro joins; a
// file of another macro (a copy of a played one included) that would take
// one of the places they still need is held back (Later), or left out
// (Full) when more files are held back already than places can be left for
// them.
Join JoinPlayedFirst(int kind, ST_MACRO* rec, const std::string& path, const std::u16string& title,
                     const struct stat& st, const folders::ContentMark& bytes, int limit) {
  CPlayedFirst& played = g_playedFirst.played;
  if (!played.Waiting(kind)) return JoinStore(kind, rec, path, title, st, bytes, limit);
  const MetFile file = MeetFile(kind, *rec, path, title, st, bytes);
  if (file.as != 0 && played.WaitsFor(kind, file.as)) {
    const Join joined = JoinMet(kind, rec, title, file, limit);
    if (FindOfKind(kind, file.as)) played.Stored(kind, file.as);
    return joined;
  }
  // The file of a stored macro takes no new place, nor one decided after the walk.
  const bool newPlace = file.identity == MacroIdentity::TakesOver ||
                        (file.identity != MacroIdentity::Later && !(file.as != 0 && FindOfKind(kind, file.as)));
  if (!newPlace || played.Admits(kind, StoreCountOf(kind), limit)) return JoinMet(kind, rec, title, file, limit);
  size_t& held = g_playedFirst.heldOf[kind == MACRO_KIND_BULLET ? 1 : 0];
  if (held >= played.WaitedAtBegin(kind) || !g_playedFirst.leftOut) return Join::Full;
  ++held;
  g_playedFirst.held.push_back({kind, path, title, st, bytes, *rec, g_playedFirst.leftOut->size()});
  g_playedFirst.leftOut->push_back(path);
  return Join::Later;
}

bool SettleDeferred(DeferredFile& d, bool playedFirst, Join* joined) {
  const MACRO_KNOWN known = KnowOf(d.kind, d.met);
  const MacroIdentity identity = DecideMacroFile(known, d.met, g_walk.takingIn, true);
  CPlayedFirst& played = g_playedFirst.played;
  const bool waited = identity == MacroIdentity::Moved && played.WaitsFor(d.kind, d.met.id);
  if (playedFirst && !waited) return false;
  *joined = ActOnIdentity(d.kind, &d.rec, d.met, known, identity, StoreLimitOf(d.kind));
  if (identity == MacroIdentity::Home && !(known.dev != 0 && d.met.dev == known.dev && d.met.ino == known.ino))
    g_walk.redecided.push_back({d.kind, d.met.id});
  if (waited && FindOfKind(d.kind, d.met.id)) played.Stored(d.kind, d.met.id);
  return true;
}

void NoteChosenHomes(const std::vector<DeferredFile>* deferred) {
  std::vector<std::pair<int, DWORD>> redecided = std::move(g_walk.redecided);
  g_walk.redecided.clear();
  if (!g_walk.takingIn || redecided.empty()) return;
  // The files of each identifier and bytes: the byte copies held (met by
  // this walk) and the files left to settle, by device and inode.
  using Alike = std::tuple<int, DWORD, size_t, uint64_t>;
  std::map<Alike, std::vector<std::pair<dev_t, ino_t>>> files;
  for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET})
    ForEachMacroHome(kind, [&](DWORD, const MACRO_HOME& twin) {
      if (twin.given && twin.held && twin.met == g_walk.number)
        files[Alike{kind, twin.carried, twin.bytes.size, twin.bytes.digest}].emplace_back(twin.dev, twin.ino);
    });
  if (deferred)
    for (const DeferredFile& d : *deferred)
      files[Alike{d.kind, d.met.id, d.met.bytes.size, d.met.bytes.digest}].emplace_back(d.met.dev, d.met.ino);
  for (const auto& macro : redecided) {
    const int kind = macro.first;
    const DWORD id = macro.second;
    MACRO_HOME home;
    if (!FindMacroHome(kind, id, &home) || home.given) continue;
    const auto found = files.find(Alike{kind, id, home.bytes.size, home.bytes.digest});
    const bool alike = found != files.end() && std::any_of(found->second.begin(), found->second.end(), [&](const auto& f) {
                         return f.first != home.dev || f.second != home.ino;
                       });
    if (home.chosen != alike) {
      home.chosen = alike;
      PutMacroHome(kind, id, home);
    }
  }
}

// After a store walk and the settling of the files it left for its end: the
// files it held back join, in walk order, where places are left; the others
// are left out.
void JoinHeldBack(MACRO_LOAD_LEFT& left) {
  std::vector<bool> joinedAt(left.leftOut.size(), false);
  for (HeldBackFile& h : g_playedFirst.held) {
    // Held files not joined before a stop stay out of the stores, as the
    // files the walk did not reach.
    if (WalkStopAsked()) {
      left.bStopped = true;
      break;
    }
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

}  // namespace macrofile_internal

void SetMacroWalkStop(bool (*endAsked)()) { macrofile_internal::g_endAsked.store(endAsked); }
bool MacroWalkStopAsked() {
  const auto end = macrofile_internal::g_endAsked.load();
  return end && end();
}

bool MacroHomeTakenByCopy(int kind, DWORD id) {
  MACRO_HOME home;
  struct stat st {};
  return FindMacroHome(kind, id, &home) && lstat(home.path.c_str(), &st) == 0 &&
         macrofile_internal::HomeVacatedByCopy(kind, id, home, st.st_dev, st.st_ino, true);
}

DWORD MacroOfFile(int kind, const std::string& path) {
  using namespace macrofile_internal;
  DWORD id = 0;
  MACRO_HOME home;
  struct stat st {};
  if (MacroAtHome(kind, path, &id) && !(FindMacroHome(kind, id, &home) && lstat(path.c_str(), &st) == 0 &&
                                        HomeVacatedByCopy(kind, id, home, st.st_dev, st.st_ino, true)))
    return id;
  MACRO_MET met;
  met.path = path;
  if (ReadMacroFileMark(path, &met.bytes, &st)) {
    met.dev = st.st_dev;
    met.ino = st.st_ino;
  }
  if (!ReadMacroFileHeaderId(path, &met.id)) return 0;
  met.idUsable = met.id != 0 && !InOtherStore(kind, met.id);
  // Asked while the program runs: as a take-in of its own that meets this
  // file alone, after every other file.
  const MACRO_KNOWN known = KnowOf(kind, met, true, g_walk.number + 1);
  switch (DecideMacroFile(known, met, true, true)) {
    case MacroIdentity::New:
    case MacroIdentity::Home:
    case MacroIdentity::Moved:
    case MacroIdentity::TakesOver:
    case MacroIdentity::Later: return met.id;
    case MacroIdentity::Given:
    case MacroIdentity::Copy:
    case MacroIdentity::Twin: return known.givenHere;
  }
  return 0;
}

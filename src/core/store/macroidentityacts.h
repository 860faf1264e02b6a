// What a walk of the macro folders does once the rule of identity
// (macroidentity.h) decided which macro a file is: the record joins its store
// or the stored macro takes what the file holds, a copy's new identifier is
// written back, homes are put (macrohomes.h), and the macros that keys play
// come first at a store's limit (macrolimit.h). The walk's own state lives
// here too. Used by the folder walks (macrowalk.cpp) only.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/store/macro.h"
#include "core/store/macrohomes.h"
#include "core/store/macroidentity.h"
#include "core/store/macrowalk.h"
#include "platform/folders.h"

namespace macrofile_internal {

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
  bool starting = false;  // the start's load (LoadOrgMacros) runs
  bool changed = false;
  std::vector<DeferredFile> deferred;
  bool (*stop)() = nullptr;  // the walk's own stop (LoadOrgMacros), besides the program's end
  std::vector<std::string> outOfReach;  // folders there that did not open (no '/' at the end)
  std::vector<dev_t> outOfReachOn;      // each one's device its macros were on (0: it did not open)
  std::vector<std::pair<int, DWORD>> redecided;  // macros whose file the walk decided anew (NoteChosenHomes)
};
extern MacroWalk g_walk;
// Whether the walk is to end before its next file: its own stop, or the
// program's end asked for (SetMacroWalkStop).
bool WalkStopAsked();

// The store of a kind: look-up, add, remove.
ST_MACRO* FindOfKind(int kind, DWORD id);
ST_MACRO* AddOfKind(int kind, const ST_MACRO* rec);
void RemoveOfKind(int kind, DWORD id);

// The most records a store of that kind takes, and how many it holds.
int StoreLimitOf(int kind);
int StoreCountOf(int kind);

enum class Join {
  Joined,   // joined its store under the identifier it carries (or was given before)
  Fresh,    // joined under an identifier of its own, written back to it
  Met,      // the file of a stored macro, which took what it holds
  Full,     // not joined: the store holds its most
  Later,    // decided once the walk has ended (DeferredFile)
};

// Taking the folders in: the home of a stored macro, unchanged since a walk
// read it, is met without reading it again.
bool MetUnchanged(int kind, const std::string& path, const struct stat& st);
// The home a walk knows of the identifier: this run's, or at a start (not
// `takingIn`) the last run's.
bool FindKnownHome(int kind, DWORD id, MACRO_HOME* home, bool* thisRun, bool takingIn);
// The copy given an identifier of its own (MACRO_HOME::given: not written
// into it, or held as a twin) that the met file is, by the rule of identity:
// the home at its path given to a copy of the identifier the file carries;
// else such a home whose file known (device and inode) this is, met
// elsewhere now: the copy renamed or moved. At a start (not `takingIn`) the
// last run's homes too. Else, when such a copy not written is gone from its
// home, a file the program knew nothing of that carries what the copy
// carried and holds the bytes it held is the copy moved as copy-then-delete
// (`byBytes`), when no other copy is alike (else the one whose file had the
// file's name, when only one had) and the file cannot be the move
// of the macro whose identifier it carries: that macro's home is still
// there, or is gone and held other bytes, or that macro has no home and no
// record (with the same bytes as its gone home, the file is as good as that
// macro's move, and no copy's).
// False when the file is no such copy.
bool FindGivenHome(int kind, const MACRO_MET& met, bool takingIn, DWORD* id, MACRO_HOME* home,
                   bool* byBytes = nullptr);
// The one rule of a file standing at a macro's home that is not the file
// known there (`dev`, `ino` now at home.path): when it is the file of a copy
// given an identifier of its own (MACRO_HOME::given, a held twin included)
// other than `id`, moved there from its own place or known there, it is that
// copy and not the macro, whose home is vacated (as if its file had gone):
// a file elsewhere with the macro's identifier may be its move. On any file
// system: a file is known by its device and inode, which a rename keeps. At
// a start (not `takingIn`) the last run's copies too.
bool HomeVacatedByCopy(int kind, DWORD id, const MACRO_HOME& home, dev_t dev, ino_t ino, bool takingIn);
// Settles a file the walk left for its end, decided now that every file
// was met; with `playedFirst`, only when it is the home moved of a macro that
// keys play and its store does not hold yet (those settle before the
// others). False when it was not settled.
bool SettleDeferred(DeferredFile& d, bool playedFirst, Join* joined);
// After a walk that took the folders in: each macro whose file the walk
// decided anew (a move, a file settled at its home) was chosen among files
// alike (MACRO_HOME::chosen) when the walk met another file with its
// identifier and the bytes its home holds, held as a byte copy of it, or,
// with `deferred` (a walk that settled nothing), left to settle.
void NoteChosenHomes(const std::vector<DeferredFile>* deferred);
// A walk meets a macro file that read: named after its file, it joins by the
// rule of identity.
Join JoinStore(int kind, ST_MACRO* rec, const std::string& path, const std::u16string& title,
               const struct stat& st, const folders::ContentMark& bytes, int limit);

// The macros that keys play first: a store walk begins (BeginPlayedFirst),
// meets its files (JoinPlayedFirst) and lets those it held back join once it
// has ended (JoinHeldBack).
void NoteLeftOut(std::vector<std::string>* list, const std::string& path);
void BeginPlayedFirst(MACRO_LOAD_LEFT& left);
Join JoinPlayedFirst(int kind, ST_MACRO* rec, const std::string& path, const std::u16string& title,
                     const struct stat& st, const folders::ContentMark& bytes, int limit);
void JoinHeldBack(MACRO_LOAD_LEFT& left);

}  // namespace macrofile_internal

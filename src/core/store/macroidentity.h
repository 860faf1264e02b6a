// The one rule of which macro a macro file is. The folder walks (the start's
// load, the take-in of the folders while the program runs) meet files that
// carry a macro's identifier; what the program knows of each stored macro's
// home (macrohomes.h: the file it loaded or last wrote the macro at, that
// file's device and inode, and the length and digest of the bytes it last
// read or wrote there, kept from one run to the next) decides what a file
// is. DecideMacroFile only decides: it reads no file and changes nothing; the
// walk gathers the facts, asks, and then acts (joins the store, writes a
// copy's new identifier into it, logs).
//
// The rule, in the order it is applied:
// - A file remembered as a copy whose new identifier could not be written
//   into it (a folder the user cannot write), at the same place, or the
//   same file (device and inode) renamed or moved from there, and carrying
//   the same identifier as then, is that copy again, under the identifier
//   it was given: the same at every start. Such a copy gone from its place
//   and met nowhere, a file the program knew nothing of that carries the
//   same identifier and holds the bytes the copy held is the copy moved as
//   copy-then-delete, unless another such copy is gone alike (then the one
//   whose file had the file's name, when only one had), or the home of
//   the identifier is gone too and held those bytes (the file may then be
//   that macro's move as well); it is settled once the walk has ended, in
//   the order below. (A twin, below, is remembered the same way but decided
//   by the rest of the rule.) The device and inode follow the copy whatever
//   it holds now; the bytes only while it holds them: a copy edited and then
//   moved as copy-then-delete is not recognised, its macro leaves the store
//   with its file, and a key that plays it shows it missing.
// - An identifier of 0, or the other store's, is a copy's.
// - No home known: a file of an identifier no stored macro has is new and
//   joins under it; one of a stored macro that was never written is a copy.
// - The home itself is the macro's own file. Another file there than the one
//   known (a sync tool's replace, or a copy moved where the macro's file
//   was) is its own only once the walk has ended: the file known may be met
//   elsewhere, moved, and then this one is decided against it. A file there
//   that the program knows as a copy given an identifier of its own (its
//   device and inode, while the copy's own place no longer holds it) is
//   that copy moved, never the macro: the home is vacated as if its file had
//   gone, for this file and every other one of the identifier.
// - At a start that knew no home of the macro (the first run after an
//   upgrade), of two files of the identifier the one whose title is the name
//   stored in it is the original, also when it comes second (a file
//   manager's copy keeps its original's name under a title of its own);
//   otherwise the first met.
// - The same file (device and inode) elsewhere while the home path no longer
//   holds that file is the home moved.
// - While the home is there and carries the identifier, another file is a
//   copy, except while the program runs a byte-for-byte copy of it: a twin,
//   as it may be the first half of a move made as copy-then-delete (a sync
//   tool, mv across disks). A twin joins its store under an identifier of
//   its own that is not written into it (the file is left as it is) and is
//   decided again at every take-in: once the home goes it is the move
//   (unless a file the program knew nothing of is, below): it keeps the
//   macro's identifier and keys, and the identifier it held goes;
//   once either file changes it is a copy, and the identifier it held is
//   written into it; at the next start, the home known from the last run
//   decides: a copy likewise.
// - A home chosen among files alike (a move made as copy-then-delete beside
//   byte copies of the macro, which nothing the program knows tells apart)
//   that no longer holds the bytes the macro took, while the program runs:
//   the file there was changed in place, and it could as well be a copy
//   changed as the macro's own file. A file of the identifier that still
//   holds those bytes is the macro (the key plays what it played; the
//   changed file is then a copy of it), decided once the walk has ended;
//   the file at the home is its own only when no such file is met.
// - The home gone (or holding another macro now): the same file elsewhere
//   is the home moved (above); any other file is decided once the walk has
//   ended, when no other file can turn up: then the first such file is the
//   macro, moved, and the others are decided as above against its new home
//   (twins or copies). The walk settles them in this order, never the order
//   met: a chosen home changed (above) last; a file with the home's bytes
//   (a move made as copy-then-delete, within a take-in or across a start)
//   before one with other bytes; then a file the program knew nothing of
//   before a file already known as another macro's copy (a twin held: the
//   new file is the move's other half), and of two such copies the one held
//   since the later walk; then a file whose title is the stored name, then
//   their paths in byte order. A home met earlier in the same walk and
//   gone since is no exception: the file may be it, moved as
//   copy-then-delete meanwhile. A walk taking the folders in while they
//   changed settles none of these (macrowalk.h): the next walk meets them
//   again.
// A copy gets an identifier of its own only while its original is still
// there.
#pragma once
#include <sys/types.h>

#include <string>

#include "base/types.h"
#include "platform/folders.h"

// What the program knows of the macro whose identifier a met file carries,
// and of its home as it is now.
struct MACRO_KNOWN {
  bool stored = false;  // its store holds a record of the identifier
  bool homed = false;   // a home is known (this run's, or the last run's at a start)
  std::string path;     // the home
  dev_t dev = 0;        // the file as last seen at the home (0: not known)
  ino_t ino = 0;
  folders::ContentMark bytes;  // the bytes last read or written there (size 0: not known)
  // A file of the identifier was met earlier in this walk; with `guessed`,
  // the macro joined in this walk by the first file met, no home being
  // known, from a file whose title was (titleMatched) the name stored in it.
  bool metThisWalk = false;
  bool guessed = false;
  bool titleMatched = true;
  // The home as it is now, looked at when the met file is not at it: a
  // regular file is there, it is the file known (device and inode), it
  // carries the identifier, and it holds the bytes known.
  // The home was chosen among files alike (MACRO_HOME::chosen), this run.
  bool homeChosen = false;
  // A copy the program knows by its file (given an identifier of its own)
  // stands at the home now, moved there: the home is vacated.
  bool homeVacated = false;
  bool homeThere = false;
  bool homeIsKnownFile = false;
  bool homeCarriesId = false;
  bool homeHoldsBytes = false;
  // The identifier given to the met file as a copy that could not be
  // written into it, or held as a twin (givenHeld), when its path and the
  // identifier it carries are as then, or its file (device and inode) met
  // elsewhere, moved (0: none).
  DWORD givenHere = 0;
  bool givenHeld = false;
  // Not that file but one the program knew nothing of, with the bytes and
  // identifier that copy had, while the copy is gone: its move, settled at
  // the walk's end in the walk's order of moves.
  bool givenByBytes = false;
};

// A file the walk meets: where it is, the identifier it carries, its bytes.
struct MACRO_MET {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  DWORD id = 0;
  folders::ContentMark bytes;
  bool titleMatched = true;  // its title is the name stored in it
  bool idUsable = true;      // not 0 and not an identifier of the other store
};

enum class MacroIdentity {
  Given,      // a copy seen before whose identifier could not be written: joins under that one
            // (a Copy, Twin or Moved with givenHere keeps or drops the identifier held)
  New,        // no stored macro has its identifier: joins under it
  Home,       // the macro's own file: joins, or the stored macro takes what it holds
  Moved,      // the home moved here: the macro, under this file's name
  Copy,       // a copy while its original is there: joins under an identifier of its own
  TakesOver,  // a start's tie with no home known: this file is the original, the file
              // joined first a copy
  Twin,       // a byte-for-byte copy of the home while the home is there: joins under an
              // identifier of its own held, not written
  Later,      // the home is gone: decided once the walk has ended
};

// `takingIn`: the walk takes the folders in while the program runs (false:
// a start); `walkEnded`: the walk has met every file and settles those it
// left for later. Pure: reads nothing, changes nothing.
MacroIdentity DecideMacroFile(const MACRO_KNOWN& known, const MACRO_MET& met, bool takingIn, bool walkEnded = false);

// The macro a file is by the rule, as the folders are now, for the doors
// that ask of one file while the program runs (an import replacing a file,
// the editors before they delete or move one): the stored macro whose home
// it is; otherwise what a take-in meeting it would decide: the identifier it
// carries when it is a new macro's or the home moved, 0 when it is a copy
// (a take-in gives it one of its own) or does not read. Reads the file, and
// the home of the identifier it carries when that is elsewhere; changes
// nothing. User-interface thread, as the walks.
DWORD MacroOfFile(int kind, const std::string& path);

// Whether the file now at the home of the stored macro `id` is a copy the
// program knows by its file (given an identifier of its own, a held byte
// copy included) moved there, so that the macro's file left its home (the
// rule above), for the doors that write a macro at its home. Reads the
// file's status; changes nothing.
bool MacroHomeTakenByCopy(int kind, DWORD id);

// The name of a decision, for log lines and test messages.
const char* MacroIdentityName(MacroIdentity identity);

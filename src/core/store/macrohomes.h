// Where each macro and recoil macro of the stores lives while the program
// runs: its home, the file the program loaded it from or last wrote it to
// under its identifier, and what it knew of that file (device, inode, the
// bytes last read or written there). A file that carries the identifier of a
// stored macro and is not its home is the macro only when it is the home
// moved; otherwise it is a copy (macroidentity.h). Every write of a macro
// goes to its home, so an edit follows the file wherever the user moved it.
//
// The folder walks (macrofile.h) set and meet the homes, by the rule of
// macroidentity.h; a macro made in an editor has none until it is first
// written. Any thread, under a lock of its own; the walks run on the
// user-interface thread.
//
// What the homes are is kept from one run to the next in a record of the
// program's own about this machine's files: state, not the user's data, so
// it lives in the state folder (g_szStateDir, XDG_STATE_HOME), one record
// per data folder named from a digest of the data folder's path, out of
// the folder users sync and back up. It is written when the homes changed,
// at the end of a walk and at each SetMacroHome, by a plain atomic write
// (never through a link); a start reads it as the last run's homes
// (LoadLastRunMacroHomes), which decide which of two files sharing an
// identifier is the macro's. Earlier versions kept it in the data folder as
// kMacroHomesFileName: the first start moves it (read once, written to the
// state folder, removed when still the file read). The record is read as
// outside input (a regular file of at most kMacroHomesMaxBytes, never
// through a link, never waiting on a FIFO) line by line: a damaged line, or
// one that repeats an identifier or a path read before, costs only itself.
// A record that is missing, replaced or does not read is logged and made
// anew; it is never kept aside nor told as a file of the user's.
// Its form, one home a line after the first line kMacroHomesHeader:
//   <kind> <identifier> <identifier the file carries> <held> <device> <inode> <size> <digest> <path>
// numbers in hexadecimal, the path below the user data folder with every
// byte up to the blank, '%' and DEL written as %XX.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/types.h"
#include "platform/folders.h"

struct MACRO_HOME {
  std::string path;
  dev_t dev = 0;             // the file as last seen there
  ino_t ino = 0;
  folders::ContentMark bytes;  // the bytes last read or written there (size 0: not known)
  // A copy given this identifier, which could not be written into it (a
  // folder the user cannot write), or is not yet (`held`: a twin,
  // macroidentity.h): the file carries `carried` instead.
  bool given = false;
  bool held = false;
  DWORD carried = 0;
  // This run only: the walk that settled the file as the macro's (a move
  // made as copy-then-delete, not known by its file) met other files alike
  // (the identifier and these bytes), held as byte copies of it: which of
  // them the macro's is was chosen (macroidentity.h).
  bool chosen = false;
  bool titleMatched = true;  // its title was the name stored in it when it joined
  bool guessed = false;      // it joined as the first file met of an identifier no home was known of
  unsigned joined = 0;       // the walk that joined the macro to its store
  unsigned met = 0;          // the last walk that met the file
};

// The name of the record in the data folder of earlier versions.
inline constexpr char kMacroHomesFileName[] = "macrohomes.txt";
inline constexpr char kMacroHomesHeader[] = "morvak macro homes 1";
inline constexpr size_t kMacroHomesMaxBytes = size_t(4) << 20;

// The home of the stored record `id` of the kind (MACRO_KIND_MACRO,
// MACRO_KIND_BULLET), or empty when it has none.
std::string MacroHomeOf(int kind, DWORD id);
// Sets the home after a write or a move made by the program: `path` and the
// file there now (its device, inode and bytes), and keeps the homes for the
// next start. Every door that writes a macro file calls it once the file is
// in place, before the folders are taken in again.
void SetMacroHome(int kind, DWORD id, const std::string& path);
// A record that leaves its store leaves its home (macro.h's removals).
void ForgetMacroHome(int kind, DWORD id);
// Forgets every home of a kind, or of both (and the last run's), as a start
// knows none. The homes kept for the next start stay as they are.
void ForgetMacroHomes(int kind);
void ForgetMacroHomes();
// The stored macro whose home is `path`, as the stores last took the
// folders in: false when it is no home.
bool MacroAtHome(int kind, const std::string& path, DWORD* id);

// For the walks: a copy of the home (false when none), a home to put, and
// every home of a kind.
bool FindMacroHome(int kind, DWORD id, MACRO_HOME* home);
void PutMacroHome(int kind, DWORD id, const MACRO_HOME& home);
void ForEachMacroHome(int kind, const std::function<void(DWORD id, const MACRO_HOME& home)>& fn);

// The homes kept for the next start: writes the record when they changed
// since it was last read or written; false when it could not be written
// (logged). Nothing is written while the user data folder or the state
// folder is not known, nor through a link or over something that is not a
// regular file. While a batch is open
// (an import writing many macro files, the program changing the folders
// under a CMacroFolderHold) the write waits for the end of the last batch.
bool SaveMacroHomes();
// The program's end save: the homes are written now, whatever batch is open
// (an import the end stops), and nothing is written after it in this run.
bool SaveMacroHomesAtEnd();
void BeginMacroHomesBatch();
void EndMacroHomesBatch();
// The last run's homes, read from the record (see above) into a table apart
// from this run's, for a start's walk; a record that is not there is no
// knowledge. False when one was there and did not read at all (logged).
bool LoadLastRunMacroHomes();
// The record's path in the state folder, empty while a folder is not known.
std::string MacroHomesRecordPath();
// A home of the last run: by identifier, or by path (its identifier in `id`).
bool FindLastRunHome(int kind, DWORD id, MACRO_HOME* home);
bool FindLastRunHomeAt(int kind, const std::string& path, DWORD* id, MACRO_HOME* home);
void ForgetLastRunHomes();
void ForEachLastRunHome(int kind, const std::function<void(DWORD id, const MACRO_HOME& home)>& fn);
// The home given to a copy (MACRO_HOME::given) whose file, as last seen
// there, is this device and inode: this run's, or with `lastRun` the last
// run's. The walks follow such a copy when it is renamed or moved.
bool FindGivenHomeOfFile(int kind, dev_t dev, ino_t ino, bool lastRun, DWORD* id, MACRO_HOME* home);
// The homes given to copies not written (MACRO_HOME::given, not held twins)
// whose file carried `carried` and held `bytes`: this run's, or with
// `lastRun` the last run's; appended to `found`.
void FindGivenHomesOfBytes(int kind, DWORD carried, const folders::ContentMark& bytes, bool lastRun,
                           std::vector<std::pair<DWORD, MACRO_HOME>>* found);

// The bytes of the file at `path` (never through a link) and its status:
// false when it is no regular file of a macro's length that reads.
bool ReadMacroFileMark(const std::string& path, folders::ContentMark* mark, struct stat* st);

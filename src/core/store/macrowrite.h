// Macro file writers: a whole file written through a temporary file, copies
// between macro folders, one record written as a macro file, the one write
// that makes a file a macro's home (SaveMacroAtHome) and the write of a tree
// leaf's changed record (WriteChangedMacro).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/store/macro.h"
#include "core/store/macrocodec.h"
#include "core/store/macrotree.h"

// Writes a whole file through a temporary file renamed into place, creating
// missing folders of its directory. 1 on success, 0 with errno set.
int MyWriteFile(const std::string& path, const void* data, size_t size);

// The longest file a copy between macro folders takes (a folder's picture,
// a note beside the macros); a macro file is 1,480 bytes.
constexpr size_t MACRO_COPY_MAX_BYTES = size_t(8) << 20;

// Copies a file (never through a symbolic link, never longer than
// MACRO_COPY_MAX_BYTES, a piece at a time), creating missing folders; with
// failIfExists an existing target is kept (errno EEXIST); with reEncode the
// copy goes through CopyMacroFile. 1 on success, 0 with errno.
int MyCopyFile(const std::string& source, const std::string& dest, BOOL failIfExists, BOOL reEncode);

// Reads a macro file and writes it to dest, locked. 1 on success.
int CopyMacroFile(const std::string& source, const std::string& dest, BOOL failIfExists);

// Writes one record as a file in the current form: change bits cleared, and
// locked when `lock` is non-zero; the caller's record is unchanged. Non-zero
// on success; a failed write keeps the old file. A file at the path that does
// not read as a macro is kept under another name first (keepfile.h).
int save_macro_to_file_mcb(const ST_MACRO* rec, const std::string& path, int lock);

// What writing a macro's record to its file did.
enum class MacroWrite {
  Written,    // the file holds the record; its change bits are cleared
  Unchanged,  // nothing to write: a folder, a record without change bits, or none in the store
  NoPath,     // the item's path cannot be built; the change bits stay
  Failed,     // the file could not be written (err says why; ENOMEDIUM: its folder cannot be reached now,
              // MacroPlaceOutOfReach); the change bits and the old file stay
  Gone,       // the macro's file left its home (the user moved or removed it) and no file took its
              // place that the program knows: nothing written, the change bits stay
  Taken,      // another macro's file stands at the place now (a file a sync tool brought there,
              // taken in as that macro): it stays, nothing written, the change bits stay
};
struct MACRO_WRITE_RESULT {
  MacroWrite status = MacroWrite::Unchanged;
  int err = 0;       // with Failed: the system error of the write
  std::string path;  // the item's file, once it could be built
  // False when the write left a waiting macro (MACRO_PENDING) waiting for
  // the same reason as before: its user was told then, and is not again.
  bool news = true;
  // True when the record is still marked changed after the write.
  bool Unwritten() const {
    return status == MacroWrite::NoPath || status == MacroWrite::Failed || status == MacroWrite::Gone ||
           status == MacroWrite::Taken;
  }
};

// The one write of a macro file by every door that makes, imports, changes
// or moves a macro (the profile and key-settings imports, the editors, the
// recorder): writes `rec`, which the store of `kind` holds or is about to
// take under its identifier, to `path` as save_macro_to_file_mcb does (locked
// when `lock` is non-zero) and, in the same step, makes that file the
// macro's home (macrohomes.h), so that no take-in of the folders (macrowatch.h,
// user-interface thread, as this) meets the file before it is the macro's
// and takes it for a copy; a caller whose record joins its store only after
// the write holds the watch (CMacroFolderHold) until it has joined. A write
// never makes a file again at a place the user emptied: when `path` is the
// macro's home, the save takes the place of the file there only, in one step
// with its look at the place (SaveOwnFile's onlyOverAFile), and when nothing
// is there any more (moved or removed at any moment before), nothing is
// written (Gone). What the program knows at the home is the bytes the record
// took (macrohomes.h): a file there that holds others (a newer version a
// sync tool brought, a file of another macro) is kept aside under the kept
// name and told before the save takes its place; a file that the stores took
// in as another macro's stays, and nothing is written (Taken). Written or
// Failed (err) otherwise; a failed write keeps the old file and the home.
// Nothing is written while the place's folder cannot be reached (its disk
// away, MacroPlaceOutOfReach): Failed with ENOMEDIUM, written once it is back.
// The caller keeps the record's change bits.
MACRO_WRITE_RESULT SaveMacroAtHome(int kind, const ST_MACRO* rec, const std::string& path, int lock);
// Called by SaveMacroAtHome right before it looks at the macro's home and
// writes (null: none): a test makes the user's move or delete land between a
// save's take-in of the folders and its write (SetBeforeSavePlacesHook,
// keepfile.h, lands it later, between the write and the placing).
void SetBeforeMacroWriteHook(void (*hook)(void* user), void* user);

// Writes the record of a leaf of the macro tree (nKind MACRO_KIND_MACRO: Mac,
// .mcf, macro store) or of the recoil-macro tree (MACRO_KIND_BULLET: BMac,
// .mcb, recoil-macro store) to its file when it is marked changed, clearing
// its change bits only once the file holds it. The record goes to its home
// (SaveMacroAtHome), as the changes the system told leave it: a home emptied
// since is looked for once more after what the system told meanwhile, and
// written where the file is now, or Gone when it is nowhere the program
// knows. The caller holds the profile lock.
MACRO_WRITE_RESULT WriteChangedMacro(int nKind, IMacroTree* tree, HTREEITEM item);

// Why a record was not written, in the user's words (the line of a message
// naming its file): no path, its file gone, another macro's file at its
// place, or the system error of the write.
std::string MacroUnwrittenReason(const MACRO_WRITE_RESULT& result);

// What becomes of a macro a write left unwritten, by what that write did:
// the one rule the writes of waiting macros (WritePendingMacros) follow and
// every message about them tells (MacroUnwrittenFate).
enum class UnwrittenFate {
  Retried,      // Failed: written at the next write, when its editor opens, at the latest at the end
  PlaceFreed,   // Taken: written at its place once no other macro's file stands there
  NewPlace,     // Gone, NoPath: never written at the place noted; written once renamed in an editor
};
UnwrittenFate UnwrittenFateOf(MacroWrite status);
// What becomes of a macro left unwritten for this reason, in the user's
// words (told after the lines that name the macros and why): that it stays
// in the editor marked unsaved, when it is written, and that otherwise its
// changes are lost when the program ends.
std::string MacroUnwrittenFate(MacroWrite status);

// A macro an editor's write could not write (Failed: a full disk, a folder
// that cannot be written; Taken: another macro's file stands where its file
// goes; Gone: its file was moved or removed where the program does not
// follow it; NoPath: no path can be built for it) stays in its store marked
// changed, and is noted with the place its file goes (with NoPath, where
// the tree shows it) and what its last write did: the editors mark it
// unsaved and show it again, at that place, when they open; it is written
// as its fate says (UnwrittenFateOf); until then every end of the program
// names it. A write of it that succeeds, or its record leaving the store,
// ends the note.
struct MACRO_PENDING {
  int kind = MACRO_KIND_MACRO;
  DWORD id = 0;
  std::string path;
  MacroWrite status = MacroWrite::Failed;
};
std::vector<MACRO_PENDING> PendingMacroWrites(int kind);
// Whether the macro `id` of the kind is noted as waiting to be written.
bool MacroWriteWaits(int kind, DWORD id);
// Writes every noted macro of the kind (-1: both) still stored and marked
// changed as its fate says: each to its home or, with none, the place
// noted; never over another macro's file (Taken), never again where the
// user removed its file (Gone), never where no path can be built (NoPath).
// What still could not be written stays noted and is returned (its
// record's name, where it goes and what the write did, its `news` false
// when that is what its last write did, so an editor tells each change
// once), for the caller to tell once it is done. The caller holds the
// profile lock.
struct MACRO_PENDING_RESULT {
  std::u16string name;
  std::string place;  // its file; where the tree showed it when no path could be built
  MACRO_WRITE_RESULT result;
  bool hadFile = false;  // the macro has a home (a file the program read or wrote) at its place
};
std::vector<MACRO_PENDING_RESULT> WritePendingMacros(int kind = -1);
// The file of a macro left unwritten, named with what becomes of it
// (NotSavedFile).
struct NOT_SAVED;
NOT_SAVED MacroNotSaved(const MACRO_PENDING_RESULT& left);
// A folder that is in an editor's tree only (nothing written into it yet)
// was renamed or moved from `from` to `to`: the noted places of the kind's
// macros below it follow, so they are written where the tree shows them.
void MovePendingMacroPlaces(int kind, const std::string& from, const std::string& to);
// Forgets every note (a test's fresh start).
void ForgetPendingMacroWrites();

// Whether the stored macro `id` of the kind lives in the store and the
// editors alone, no file of its own holding it: made and not written yet,
// its place another macro's file's now (it has no home), or its file moved
// or removed while an edit of it waited (the walks keep such a record with
// its edit and its home, macrowalk.cpp; not one whose folder's disk is away,
// MacroPlaceOutOfReach). Its item is the editor's alone: a rename writes it
// under the new name and a delete touches no file.
bool MacroWithoutFile(int kind, DWORD id);

// Walk callbacks that write through WriteChangedMacro (the macro tree and the
// recoil-macro tree); `tree` is the IMacroTree. They return 0 so a walk goes on.
int Flush_Dirty_Macro(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree);
int Flush_Dirty_Macro_MCB(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree);

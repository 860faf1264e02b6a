// The file side of the macro editors' commands, without a window: reading a
// macro file the user chose for import, importing a folder of macro files,
// copying folders out of the macro folders, and moving a renamed macro or
// folder on disk. The macro editor and the recoil-macro editor import through
// the same functions here, so they refuse and report the same things in the
// same words.
//
// Every move refuses to replace an existing file or folder; every copy keeps
// files that are already at the target; nothing follows a symbolic link
// (only the folder the user chose may be one); a folder is never copied into
// itself or into a folder inside it; no file is read whole before its size is
// known to fit. Failures come back as errno values or counts for the editor
// to report.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/types.h"
#include "core/store/bulletrules.h"  // PathTaken, MoveNoReplace
#include "core/store/macro.h"
#include "core/store/macrofile.h"  // MACRO_KIND_MACRO, MACRO_KIND_BULLET

// ---- Texts both editors show ----

// In the language of the loaded text file: a file or folder chosen for an
// import whose name no item can have (ImportedItemName), named; a folder
// copied into itself.
std::u16string ImportInvalidNameMessage(const std::string& path);
std::u16string FolderIntoItselfMessage();

// ---- Import of one macro file ----

// The name an imported file (a file title cut to 39 characters) or folder
// (its whole last name, at most 39 characters) gives its new item. Empty, to
// be refused with ImportInvalidNameMessage, when it is no safe file name or
// begins with '.' (the program's temporary files do), a folder's also when
// it begins with '$' (the walks skip such folders) or is not UTF-8 (the
// copy would keep bytes its item cannot name).
std::u16string ImportedItemName(const std::string& path, bool folder);

enum class MacroImport {
  Ok,
  CannotOpen,   // not there, not permitted, a link, not a regular file
  CannotRead,   // wrong size or short
  NotMacro,     // no macro record (another macro key, or damaged)
  Unsupported,  // a mouse event outside the mask
};

// Reads a file the user chose (a regular file, not a symbolic link, of
// exactly 1,480 bytes, in any of the macro file forms) and tests it against
// the mouse-event mask (~0 for recoil macros). `err` gets the errno of a
// failed open or read, EINVAL for a file of the wrong size or one that ended
// early, never a code left over from an earlier call; `reason` (when given)
// why the file was refused, in words of the text file (core/text/filereason.h).
// The record is made safe by `kind` (SafeReadRecord, macrofile.h): a macro
// longer than its record holds is cut, `leftOut` (when given) the events lost.
MacroImport ReadImportedMacro(const std::string& path, DWORD mouseMask, ST_MACRO* rec, int* err,
                              std::string* reason = nullptr, int kind = MACRO_KIND_MACRO, int* leftOut = nullptr);
// The message of a refused import of the file at `path`, in the language of
// the loaded text file, with the reason ReadImportedMacro gave.
std::u16string MacroImportMessage(MacroImport result, const std::string& path, const std::string& reason);
// Makes a read record a new macro of the store: a fresh identifier, the
// given name, no device buffer, both change bits.
void PrepareImportedMacro(ST_MACRO* rec, std::u16string_view name);

// ---- Import of a folder ----

// What the editor that imports allows.
struct MACRO_IMPORT_RULES {
  int nKind = MACRO_KIND_MACRO;  // which files are macro files: .mcf or .mcb
  DWORD dwMouseMask = ~0u;       // mouse events a macro may hold
  int nStoreCount = 0;           // records the store holds now
  int nStoreLimit = 2000;        // the most records the store takes
  int nFolderLevels = 5;         // sub-folder levels below the new folder that the tree holds
                                 // (negative: the new folder itself is too deep)
};

// What a folder import did, and what it left out and why.
// The message that names the imported macros cut to what their record holds
// (FitMacroToRecord), each ending with every key it still held released.
std::u16string MacrosCutOnImportMessage(const std::vector<std::u16string>& names);
// The message that names the imported macros holding more events than the
// macro editor keeps for the device (`most`, MacroEventMaximum): imported
// whole, the editor keeps their first `most` events once one is edited.
std::u16string MacrosLongerThanEditorMessage(int most, const std::vector<std::u16string>& names);

// The message that tells the names an import cut, each with its new name
// (empty when none), in the language of the loaded text file.
std::u16string NamesCutOnImportMessage(const std::vector<CUT_NAME>& names);

struct FOLDER_IMPORT {
  std::string dest;      // the new folder: destParent/<name>
  int nMacros = 0;       // macro files found
  int nCopied = 0;       // files copied
  int nUnreadable = 0;   // macro files of a wrong size, damaged, or unreadable
  int nUnsupported = 0;  // macros with mouse events the mouse does not have
  int nNames = 0;        // files and folders whose names an item cannot have
  int nLinks = 0;        // symbolic links inside the folder
  int nDeep = 0;         // folders deeper than the tree holds, or too long a path
  int nSpecial = 0;      // FIFOs, devices, sockets
  int nTooLarge = 0;     // folder pictures longer than MACRO_COPY_MAX_BYTES
  int nNotWritten = 0;   // files that could not be written (or read as they were copied)
  int nUnused = 0;       // files the tree does not use: neither macro files nor the picture of a folder made
  int nPicturesOver = 0; // folder pictures past MACRO_IMPORT_PICTURES_MAX_BYTES together
  std::vector<std::u16string> cut;  // macros cut to what their record holds, as folder/name
  // Each entry left out: the count it is in, and its path below the chosen folder.
  std::vector<std::pair<int FOLDER_IMPORT::*, std::string>> left;
  std::vector<int> notWrittenErr;  // why each file counted in nNotWritten was not written (errno), in order
  std::string failed;    // NoName, CannotOpen: the folder that has no name, or could not be opened or made
  int err = 0;           // CannotOpen: its errno
  int Left() const {
    return nUnreadable + nUnsupported + nNames + nLinks + nDeep + nSpecial + nTooLarge + nNotWritten + nUnused +
           nPicturesOver;
  }
};
enum class FolderImport {
  Ok,          // see the counts
  CannotOpen,  // the chosen folder cannot be opened
  NoName,      // the chosen path has no last name
  IntoItself,  // the destination is the chosen folder or lies inside it
  TooMany,     // the store would hold more than its limit: nothing copied
  TooDeep,     // the new folder itself would lie deeper than the tree holds
  Nothing,     // no macro file could be brought in: no folder made, see the counts
};

// The folder the user chose, as the folder it names when it is a symbolic
// link (the user chose it): the path with links resolved.
std::string ResolveImportFolder(const std::string& chosen);

// The most bytes the folder pictures of one import take together.
constexpr size_t MACRO_IMPORT_PICTURES_MAX_BYTES = size_t(8) << 20;

// Imports the folder `source` into destParent/<source's last name>: first
// checks everything below it (the store limit, the depth the tree holds,
// names, links, sizes, and that every macro file reads as a macro), then
// copies only what passed, a macro file as the bytes that were checked.
// The new folder is made, and of the folders below it only those that a
// macro file is copied into, itself or below it: an empty folder, or one of
// other files only, is no macro data and never becomes a tree item. When no
// macro file passes (or none could be written), nothing stays: the folders
// the import made are removed again, and Nothing tells it.
// Besides the macro files only what the tree shows is copied: the picture of
// each folder made (<folder>/<folder>.png), at most MACRO_COPY_MAX_BYTES each
// and MACRO_IMPORT_PICTURES_MAX_BYTES together. Links, hidden folders ('.' or
// '$'), names that are not UTF-8, other files and anything else that did not
// pass are left out and counted. Nothing is copied when the macros would be
// too many.
FolderImport ImportMacroFolderInto(const std::string& source, const std::string& destParent,
                                   const MACRO_IMPORT_RULES& rules, FOLDER_IMPORT* result);
// The one message that tells what a folder import did not import and why,
// naming the files and folders left out (each as <chosen folder>/<path>, the
// first ten of a kind and how many more) (empty when it imported
// everything), or why it imported nothing: no macro file that could be
// brought in (with what was left out), past the
// store's limit the limit message of the editors (MacroStoreFullText,
// BulletStoreFullText); a folder that could not be opened or made with its
// path and the reason. In the language of the loaded text file.
std::u16string FolderImportMessage(FolderImport status, const FOLDER_IMPORT& result, const MACRO_IMPORT_RULES& rules);

// ---- Folders ----

// The last component of a path (trailing '/' ignored); empty for "/" or "".
std::string LastPathName(const std::string& path);
// True when `path` is `folder` or lies inside it, symbolic links resolved
// (a path that does not exist yet is judged by its existing ancestors).
bool IsSameOrInside(const std::string& path, const std::string& folder);

struct FOLDER_COPY {
  int nCopied = 0;
  int nFailed = 0;  // files not copied: the target existed or a read or write failed
  std::string dest;  // the folder copied into: destParent/<source's last name>
  std::vector<std::pair<std::string, int>> failures;  // each file not copied, as its target, and the errno
};
enum class MacroFolderCopy {
  Ok,          // see the counts
  NoName,      // the source has no last name
  IntoItself,  // the destination is the source or lies inside it
};
// Copies the folder `source` with its files and sub-folders (names not
// beginning with '.' or '$') into destParent/<source's last name>/..., never
// over an existing file, creating missing folders; files are copied as they
// are. Symbolic links are skipped. Each failed file is logged and counted.
MacroFolderCopy CopyMacroFolderInto(const std::string& source, const std::string& destParent, FOLDER_COPY* result);
// The message of a folder export that left files out: empty when none. It
// names the folder copied into and, by reason, the files (the first ten and
// how many more). In the language of the loaded text file.
std::u16string FolderCopyMessage(const FOLDER_COPY& result);
// The message of a folder export that failed: the folder, where it went and
// why (errno `err`).
std::u16string FolderExportFailedMessage(const std::string& source, const std::string& destParent, int err);

// Copies one macro file unchanged to `dest` (replacing it through a temporary
// file). 0 on success, else the errno.
int ExportMacroFileTo(const std::string& source, const std::string& dest);
// The message of an export that failed with errno `err`, in the language of
// the loaded text file: both files (only `dest` when `source` is empty: the
// record was written from the store) and the reason.
std::u16string MacroExportMessage(const std::string& source, const std::string& dest, int err);

// ---- Moves ----

// Which move of a folder rename failed.
enum class FolderRenameStep {
  None,    // both moved (or the folder had no icon)
  Icon,    // the icon could not take the new name: nothing moved
  Folder,  // the folder could not move: the icon has only its old name again
};
// Renames the folder parent/oldName to parent/newName with its icon
// (oldName/oldName.png becomes newName/newName.png), so that the folder holds
// the icon of its own name at every moment, whenever the program stops: the
// icon gets its new name beside the old one (a hard link, a copy where the
// file system has none), the folder moves, then the old name is removed.
// A note in the state folder (WriteFolderRenameNote) tells the next start
// which second name a stop left (ClearFolderPictureLeftovers); what earlier
// stopped renames left is ended first. `parent` lies in a macro root (Mac or
// BMac of the data folder): a folder with an icon elsewhere is not renamed
// (EINVAL, the icon's step). An icon's new name
// already there as the same file is taken (and stays); another file of that
// name stops the rename. A failed step leaves folder and icon as they were.
// 0 or the errno; `failed` (when given) tells which step failed.
int RenameMacroFolder(const std::string& parent, const std::string& oldName, const std::string& newName,
                      FolderRenameStep* failed = nullptr);
// The messages of a failed rename in the language of the loaded text file:
// what could not take which name, and why (errno `err`). A folder's names
// the step that failed: the folder `oldName` in `parent` itself, or its
// picture.
std::u16string RenameFailedMessage(const std::string& from, const std::string& to, int err);
std::u16string FolderRenameMessage(FolderRenameStep failed, int err, const std::string& parent,
                                   const std::string& oldName, const std::string& newName);

// The file side of the macro editor's commands, without a window: reading a
// macro file the user chose for import, copying folders of macro files in and
// out of the macro folder, and moving a renamed macro or folder on disk.
//
// Every move refuses to replace an existing file or folder; every copy keeps
// files that are already at the target; nothing follows a symbolic link; a
// folder is never copied into itself or into a folder inside it. Failures
// come back as errno values or counts for the editor to report.
#pragma once
#include <string>
#include <string_view>

#include "core/base/types.h"
#include "core/store/bulletrules.h"  // PathTaken, MoveNoReplace
#include "core/store/macro.h"

// ---- Import of one macro file ----

enum class MacroImport {
  Ok,
  CannotOpen,   // "Open macro file failed. error=0x%x"
  CannotRead,   // wrong size or short: "Read macro file failed. error=0x%x"
  NotMacro,     // "This is not a valid macro file."
  Unsupported,  // a mouse event outside the mask: "This macro contains unsupported key."
};

// Reads a file the user chose (a regular file, not a symbolic link, of
// exactly 1,480 bytes, in any of the macro file forms) and tests it against
// the mouse-event mask. `err` gets the errno of a failed open or read.
MacroImport ReadImportedMacro(const std::string& path, DWORD mouseMask, ST_MACRO* rec, int* err);
// The message of a refused import.
std::u16string MacroImportMessage(MacroImport result, int err);
// Makes a read record a new macro of the store: a fresh identifier, the
// given name, no device buffer, both change bits.
void PrepareImportedMacro(ST_MACRO* rec, std::u16string_view name);

// ---- Folders ----

// The last component of a path (trailing '/' ignored); empty for "/" or "".
std::string LastPathName(const std::string& path);
// True when `path` is `folder` or lies inside it, symbolic links resolved
// (a path that does not exist yet is judged by its existing ancestors).
bool IsSameOrInside(const std::string& path, const std::string& folder);

struct FOLDER_COPY {
  int nCopied = 0;
  int nFailed = 0;  // files not copied: the target existed or a read or write failed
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
// The message for files a folder copy left out: empty when none.
std::u16string FolderCopyMessage(const FOLDER_COPY& result);

// Copies one macro file unchanged to `dest` (replacing it through a temporary
// file). 0 on success, else the errno.
int ExportMacroFileTo(const std::string& source, const std::string& dest);

// ---- Moves ----

// Renames the folder parent/oldName to parent/newName with its icon
// (oldName/oldName.png becomes newName/newName.png): the icon first, then the
// folder, the icon back when the folder cannot move. 0 or the errno.
int RenameMacroFolder(const std::string& parent, const std::string& oldName, const std::string& newName);

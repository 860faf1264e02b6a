// Macro files' names and folders: which names a file or folder may have, the
// paths of the macro folders (Mac, BMac, OrgMac) and of a file in them, how
// far a walk reaches, making and deleting folders, and the notes a folder
// rename leaves (written and cleared by macroexchange.cpp).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// A name that may become one file or folder name: not empty, at most 39
// characters, no '/' or '\', no control characters, not "." or "..". Every
// name the program makes (new, rename, import) keeps to it.
bool IsSafeFileName(std::u16string_view name);

// A name of a file or folder that is already there, which the folder walks
// and the tree items built from them hold as it is: not empty, at most 39
// characters, no '/' and no NUL, not "." or "..". A tab, a backslash or
// another control character in it is the user's and kept.
bool IsHeldFileName(std::u16string_view name);

// The n-th name of a series made from `name`: `name` itself for n = 1, else
// "<name>_<n>" with `name` cut (never inside a surrogate pair) so that the
// whole keeps to 39 characters.
std::u16string NumberedName(const std::u16string& name, int n);

// "<user data folder>Mac", "<user data folder>BMac", "<user data folder>OrgMac"
// (no trailing '/').
std::string GetMacroFolder();
std::string GetBulletDir();
std::string GetOrgMacroFolder();

// "<folder>/<name><ext>" when the name is safe; empty otherwise.
std::string MacroFilePath(const std::string& folder, std::u16string_view name, const char* ext);

// The folder walks (the start-up load, the editors' trees) open no folder
// whose path is longer than this many characters; a sub-folder's path is
// counted with the '/' the walk appends to it.
constexpr size_t MACRO_WALK_MAX_PATH = 256;
// Whether the folder walks read the macro files of `base` (Mac or BMac) when
// `sub` is empty, or of its sub-folder `sub` (one path component, which the
// walks enter with [OPT] MacroDir; that its name does not begin with '.' or
// '$' is the caller's to see to). A walk enters no sub-folder that is a
// symbolic link. Nothing needs to exist yet.
enum class MacroWalkReach {
  Read,
  Link,     // the sub-folder is a symbolic link
  TooLong,  // the path passes MACRO_WALK_MAX_PATH
};
MacroWalkReach MacroFolderWalkReach(const std::string& base, const std::string& sub);

// Creates every missing folder of the path's directory part (the last
// component is a file name and ignored). 1 on success.
int MakeSureFolderExist(const std::string& path);

// Deletes a folder with its files and sub-folders; symbolic links are removed,
// never followed. 1 on success.
int DeleteFolderTree(const std::string& folder);

// A folder rename (RenameMacroFolder) gives the folder's picture
// (<folder>/<folder>.png) its new name beside the old one, moves the folder,
// then removes the old name; before it begins it writes a note of its own
// into the state folder ("folder-rename-<n>-<digest>.txt" of the data
// folder, DataFolderStatePath, never over another file): it is this
// machine's record of a half-done operation, so a data folder synced to
// another machine or restored from a backup carries none. The note holds
// the folder's parent as a path below the data folder in a macro root (Mac
// or BMac), the two names and whether the picture's new name was there
// already or is a copy (a file system without hard links); it removes the
// note once it has ended. A rename stopped before its
// end leaves the note and, at most, one of those two names as a second name
// of the picture. WriteFolderRenameNote: 0 or the errno (EINVAL when the
// parent lies in no macro root or a name is not one name inside a folder);
// `notePath` gets the note's path.
int WriteFolderRenameNote(const std::string& parent, const std::string& oldName, const std::string& newName,
                          bool newPictureThere, std::string* notePath = nullptr);
void RemoveFolderRenameNote(const std::string& notePath);
// At the start, ends what stopped renames left, by the notes of the data
// folder in the state folder and those an earlier version left in the data
// folder itself (".morvak-rename-<n>"): removes the one name of the picture
// a note says its rename could have left, when it is the same file as the
// picture of the folder's present name, then the note, only while it is
// still the file read (acting on a note again does no harm, so a stop in
// between only repeats it). A note is outside input: only a regular file of
// this user of at most a few kilobytes is read, never a link, never waiting
// on a FIFO; its folder must lie in a macro root, reached without following
// a link below it, and its names must be single names inside that folder. A
// note that fails any of that is left as it is and touches nothing, as does
// a note file that an earlier version left in a macro folder itself
// (".morvak-rename"); a note whose folder is gone goes without touching
// anything. Any other name, also a second name of the picture that the user
// made, stays; without a note nothing is touched. A rename ends the state
// folder's notes first, never the data folder's.
void ClearFolderPictureLeftovers();

// Rules of the recoil-macro editor and its new-recoil-macro dialog that need
// no window: the names the user enters, the dialog's fields and their
// corrections, the repeat count, and the file operations of creating,
// renaming, importing and exporting recoil macros and their folders.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/types.h"
#include "core/store/macro.h"

// The store holds at most this many recoil macros; new ones, imports and the
// start-up load stop there (the macro store's limit is MACRO_STORE_LIMIT).
constexpr int BULLET_STORE_LIMIT = 2000;
inline constexpr const char16_t* BULLET_MSG_STORE_FULL = u"The number of bullet is up to the maximum";

// ---- Names ----

enum class NameCheck {
  Ok,       // the name (cut as below) may be used
  Empty,    // nothing left: refused without a message
  Invalid,  // refused with "Invalid name."
};
inline constexpr const char* kInvalidNameText = "Invalid name.";

// A name entered for a recoil macro or a folder: cut to 39 characters,
// refused when it holds one of / \ ? + = - * & % ! #, then cut at its last
// '.'; an empty result or one of blanks alone (IsBlankName) is refused
// silently, blanks around a name stay, and what is not one safe file
// name is refused. A folder name may not begin with '$' (walks skip such
// folders). `name` is cut in place.
NameCheck CheckEntryName(std::u16string& name, bool folder);

// An imported folder keeps its name when it is one safe path component of at
// most 39 characters that does not begin with '.' or '$'.
bool IsImportableFolderName(std::u16string_view name);

// A file title (name without its extension) cut to 39 characters, never
// between the halves of a surrogate pair.
std::u16string CutTitle(std::u16string_view title);

// ---- New recoil-macro dialog ----

struct NEW_BULLET_VALUES {
  std::u16string name;
  int nCount = 0;
  int nHold = 0;
  int nDelay = 0;
  int nPull = 0;
  int bSingleFire = 0;
};

inline constexpr const char16_t* kNewBulletName = u"Bullet";
// The name a new recoil macro is offered, in the language of the loaded text
// file (kNewBulletName when it has none).
std::u16string NewBulletName();
constexpr int NEW_BULLET_COUNT = 5, NEW_BULLET_HOLD = 20, NEW_BULLET_DELAY = 20, NEW_BULLET_PULL = 10;
constexpr int NEW_BULLET_MAX_COUNT = 56;
constexpr int NEW_BULLET_MAX_HOLD = 65535;
constexpr int NEW_BULLET_MAX_PULL = 127;
constexpr int NEW_BULLET_NAME_READ = 49;
// The longest delay the dialog takes: the configured devices' limit.
int NewBulletMaxDelay();

// Typing in the name edit: the first 49 characters are searched for the
// first of the 29 characters a name may not hold; the text is cut before it.
// True when it was cut (the dialog shows the tip).
bool FilterNewBulletName(std::u16string& text);
// Typing in a number edit: a number above `max` becomes `max`. True when the
// text was rewritten.
bool CapTypedNumber(std::u16string& text, int max);
// The values at OK: false for an empty name. Hold and delay of 0 or less
// become 10, a pull below 0 becomes 10; count, hold, delay and pull are held
// at their maxima.
bool ReadNewBulletValues(std::u16string_view name, std::u16string_view count, std::u16string_view hold,
                         std::u16string_view delay, std::u16string_view pull, int singleFire,
                         NEW_BULLET_VALUES* out);
// The recoil macro the values make: NewBulletRecord with the fire key 240,
// the pull as the move's Y and the given (already checked) name.
int BuildNewBullet(const NEW_BULLET_VALUES& values, std::u16string_view name, ST_MACRO* rec);

// ---- Repeat count ----
// The count box holds 1 .. g_nMacroMaxLoop by the box rule (valuebox.h) with
// LoopCountRange (macrorules.h), as the macro editor's does.

// ---- Files ----

// Whether anything (a file, folder or link) is at the path.
bool PathTaken(const std::string& path);
// Moves a file or folder without replacing what is at the target. 0 on
// success, else the error number.
int MoveNoReplace(const std::string& from, const std::string& to);
// Removes the empty folders of the tree at `path`, the deepest first, and
// `path` itself when it ends empty: what a copy that wrote nothing made.
// Folders holding anything stay; links are not followed.
void RemoveEmptyFolders(const std::string& path);

// Copies the folder `source` with everything below it into `destParent`
// under the source's own name; existing files are kept, links are not
// followed. With `lock` every recoil-macro file (.mcb that reads as one) is
// written locked, other files are copied as they are.
enum class FolderCopy { Ok, NoName, IntoItself, Failed };
struct FOLDER_COPY_RESULT {
  FolderCopy result = FolderCopy::Ok;
  int nCopied = 0;
  int nFailed = 0;
  std::string dest;  // destParent/<name>
  int err = 0;       // Failed with nothing copied: the errno of the folder that could not be made
  std::vector<std::pair<std::string, int>> failures;  // each file not copied, as its target, and the errno
};
FOLDER_COPY_RESULT CopyBulletFolder(const std::string& source, const std::string& destParent, bool lock);

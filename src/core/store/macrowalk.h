// Macro folder walks: the start-up load of every macro folder into the stores,
// the editors' and pickers' trees, the take-in of the folders while the
// program runs (TakeInMacroFolders), the start-up prefetch, and what a walk
// did not load and why. Which macro a file is decides macroidentity.h; what a
// walk then does is macroidentityacts.cpp's.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/store/macro.h"
#include "core/store/macrocodec.h"
#include "core/store/macrotree.h"

// Whether a file name is that of a macro file (MACRO_KIND_MACRO: ".mcf") or a
// recoil-macro file (MACRO_KIND_BULLET: ".mcb"): the text after its last '.'
// is exactly that extension, in lower case as the program writes it. A longer
// extension ("x.mcf~", "x.mcfold") names another file, whose title would name
// the item of x.mcf. Every walk, load, import and copy decides by this.
bool IsMacroFileName(std::string_view name, int nKind);

// Why a macro file (or a folder of them) that the start-up load found was
// not loaded. It stays on disk as it is; keys naming its macro keep it.
enum class MacroNotLoaded {
  CannotOpen,     // the file cannot be opened
  NotRegular,     // not a regular file
  WrongSize,      // not 1,480 bytes long
  NotWhole,       // it could not be read whole
  OtherKey,       // it does not decode with the macro key ([OPT] MacroKey)
  NameNotUtf8,    // its name is not UTF-8
  NameNotHeld,    // its title (or folder name) cannot be an item: empty, "." or ".."
  TitleNotMoved,  // its title is longer than 39 characters and no shorter name could be given
  Link,           // a symbolic link, which the walks never follow
  MouseKeys,      // mouse events that [OPT] MacroHasMsKey does not allow
  FolderUnreadable,  // a folder that is there but cannot be opened (a link to a folder not mounted)
  PathTooLong,       // a folder whose path passes MACRO_WALK_MAX_PATH
};
struct MACRO_NOT_LOADED {
  std::string path;
  MacroNotLoaded why;
};
// The reason `why` in the words of the loaded text file, a clause that
// follows the file's name.
std::string MacroNotLoadedText(MacroNotLoaded why);

// A file title a walk or an import cut to the 39 characters a name holds:
// the title it had and the name the macro has now.
struct CUT_NAME {
  std::u16string from, to;
};

struct ST_MACRO_SCAN {
  IMacroTree* pTree;      // null: no tree
  HTREEITEM hParent;      // item the entries are added under (TVI_ROOT for the top)
  BOOL bNewId;            // give every record a fresh identifier (and mark it changed)
  BOOL bFolder;           // descend into sub-folders
  BOOL bStore;            // add the records to the store
  BOOL bRename;           // name each record after its file (NameAfterFile), as bStore does
  int nKind = MACRO_KIND_MACRO;
  BOOL bStoredOnly = FALSE;  // tree only: leaves only for records its store holds
  // With bStore: no record joins the store once it holds this many (0: no
  // limit); bLimitHit tells that files were left out for it, nLimitLeft how
  // many (they stay on disk as they are).
  int nStoreLimit = 0;
  BOOL bLimitHit = FALSE;
  int nLimitLeft = 0;
  // When given: the paths of the files left out for the limit.
  std::vector<std::string>* pLeftOut = nullptr;
  // Called before each file is read (a long import keeps its window painted).
  void (*pfnEachFile)(void* user) = nullptr;
  void* pEachFileUser = nullptr;
  // When given: the files and folders the walk found and did not load.
  std::vector<MACRO_NOT_LOADED>* pNotLoaded = nullptr;
  // When given: the files the walk moved to a shorter name, as title pairs.
  std::vector<CUT_NAME>* pCutNames = nullptr;
  // When given and true before an entry, the walk ends there (bStopped set).
  bool (*pfnStop)() = nullptr;
  BOOL bStopped = FALSE;
};

// Loads a folder into a tree and a store (Mac and BMac, by nKind): the macro
// files of that kind (IsMacroFileName), sub-folders when both descend and the
// scan's folder flag are set. A record joining a store whose identifier is 0,
// in the other store, or another file's (a copy, by the rule of identity
// below) gets a fresh one, written back to its file at once so that file and
// store agree (it stays marked changed when that write fails, and its home
// remembers the identifier given, macrohomes.h).
// A file or folder whose name is not well-formed UTF-8 is skipped with a log
// line and left as it is, as is one whose title (a folder: its name) is not
// held (IsHeldFileName): its item could only name another file, beside it.
// A file whose title is longer than 39 characters is renamed to its cut
// title first, or to the first free of its numbered names when another file
// has that, so that item, record and file name one file. Symbolic links are
// not followed. A record joins a store by the one rule of identity
// (macroidentity.h, TakeInMacroFolders) and is named after its file
// (NameAfterFile); a walk that fills a tree alone changes no record: the
// stores follow the folders while the program runs (macrowatch.h), so a tree
// of stored records (bStoredOnly) shows each leaf by its record's name
// (MacroName). With a store limit, the files past it are left out and
// counted (nLimitLeft). Every file and folder the walk would have loaded and
// did not goes to pNotLoaded with the reason. A walk that only fills a tree
// (no store, no new identifiers, no renaming) takes the identifier and mouse
// events of a file an earlier walk read, and that has not changed since, from
// what that walk noted instead of reading the file again. 0 when a
// sub-folder's walk failed; 1 otherwise.
int EnumMacroFolder(const std::string& folder, BOOL descend, ST_MACRO_SCAN* scan);
// The same walk over recoil-macro files (.mcb) into the recoil-macro store.
int EnumBulletFolder(const std::string& folder, BOOL descend, ST_MACRO_SCAN* scan);

// One entry of a recoil-macro folder, as a folder walk hands it over: a
// folder becomes a folder item (with its icon, the PNG named after it inside
// it) under scan->hParent; a recoil-macro file (IsMacroFileName) that is
// exactly one record in plain form (the magic at its start, no deciphering)
// joins the recoil-macro store, with the rules of the store's walk (a new
// identifier written back when its own is 0 or taken, no buffer number, a
// title longer than 39 characters moved to its cut name), and becomes a leaf
// that, like its record, is named after its title. Symbolic links are not followed; every entry is
// logged ("Enum: <path>"). 1 when an item or a record was added, else 0.
int EnumBulletEntry(const std::string& folder, const std::string& name, ST_MACRO_SCAN* scan);

// Macro and recoil-macro files a load left on disk because their store held
// its limit (MACRO_STORE_LIMIT, BULLET_STORE_LIMIT), how many and which;
// the files and folders it could not load, and why; whether it stopped when
// asked.
struct MACRO_LOAD_LEFT {
  int nMacros = 0;
  int nBullets = 0;
  std::vector<std::string> leftOut;  // both kinds, told by their extension
  std::vector<MACRO_NOT_LOADED> notLoaded;
  bool bStopped = false;
};

// The flat folder OrgMac: every recoil-macro and macro file (IsMacroFileName;
// sub-folders not searched) into the recoil-macro or macro store, each store
// up to its limit, each record named after its file (NameAfterFile); the
// files past it are counted in `left`, and those that
// did not load listed there. The walk ends before the next file once `stop`
// (when given) is true. Returns the number of records added.
int LoadMacroFolder(const std::string& folder, BOOL registerFlag, MACRO_LOAD_LEFT* left = nullptr,
                    bool (*stop)() = nullptr);

// Mac (.mcf) and BMac (.mcb) into a tree (or none) and, with registerFlag,
// into their stores up to their limits (the files past a limit are neither
// stored nor shown); sub-folders when subFolders is non-zero ([OPT] MacroDir).
int LoadMacroTree(IMacroTree* tree, BOOL subFolders, BOOL registerFlag);
int LoadBulletTree(IMacroTree* tree, BOOL subFolders, BOOL registerFlag);
// The pickers' trees: only the files whose record the store holds (as the
// start-up walk read them), so that a pick always names a stored record.
int LoadStoredMacroTree(IMacroTree* tree, BOOL subFolders);
int LoadStoredBulletTree(IMacroTree* tree, BOOL subFolders);

// What the main window loads at start: OrgMac, then Mac and BMac with
// [OPT] MacroDir, each store up to its limit, the macros that keys play
// first whatever the folder order (macrolimit.h); first the pictures' second
// names that stopped folder renames left go (ClearFolderPictureLeftovers).
// The homes the last run kept (macrohomes.h) decide which of two files
// sharing an identifier is the macro's; the homes found are kept for the
// next start once the load has ended (not when it was stopped). A folder it
// cannot reach (MacroFoldersOutOfReach) keeps the homes the last run knew
// in it, though their macros cannot be read until it is back; it is
// followed and told once (FollowMacroFoldersOutOfReach, macrowatch.h).
// The files left on disk for the limits and those that did not load, with
// why, which start-up tells the user about; none is deleted. Once `stop`
// (when given) is true, no further file is read: the load ends with
// bStopped (the program is ending).
MACRO_LOAD_LEFT LoadOrgMacros(bool (*stop)() = nullptr);

// Takes the macro folders as they are now into the stores while the program
// runs, through the walk of LoadOrgMacros and its one rule of identity
// (macroidentity.h): a file that is the home of a stored macro gives it its
// name (its title) and, unless the record holds a change not yet written,
// what it holds; the home moved (the same file elsewhere, or, its home gone,
// a file with its bytes, else the one file left with the identifier, a file
// of its title's name first) is the macro under its new name; a byte copy of
// a home that is still there is held, joining nothing, until one of them
// changes or goes; another copy gets an identifier of its own, written back
// to it; a new file joins its store up to its limit; a stored macro whose
// file is gone and that no file carries leaves its store (keys keep its
// identifier and show it missing). The homes are then kept for the next
// start (macrohomes.h). The macros that keys play come first at a limit as
// at start; the files a limit newly left out are kept to be told
// (macrolimit.h). Holds the profile lock. True when a store changed. Once
// the program's end is asked for (SetMacroWalkStop) it reads no further
// file and changes nothing more: what it did not reach stays as it was.
// A walk is no snapshot: `changedWhileWalking`, when given, is asked once the
// walk met every file; when the folders changed meanwhile, a file may have
// moved into a folder the walk had passed, so nothing leaves a store and the
// files left to decide at the end wait for the next walk. A folder that is
// there but cannot be reached (folders::CannotReachFolder: a linked folder
// whose disk went away) is no folder the user emptied: the macros whose homes
// are in it stay (MacroFoldersOutOfReach).
bool TakeInMacroFolders(bool (*changedWhileWalking)() = nullptr);
// The folders the last walk (a take-in, or the start's load) could not
// reach, each once; a macro folder, or a folder below one, there but off the
// device its macros' homes were on counts (a disk's bare mount point).
const std::vector<std::string>& MacroFoldersOutOfReach();
// For each of those, the device its macros were on (0: it did not open).
const std::vector<dev_t>& MacroFoldersOutOfReachOn();
// Whether `path` (a macro file's place) is in a folder the last walk could
// not reach (MacroFoldersOutOfReach) that still cannot be reached now: its
// disk is away, the user did not empty it. Nothing is written there then: a
// file put into a bare mount point would be hidden once the disk is back.
// Callers take in what the system told first (TakeInPendingMacroChanges),
// so that the last walk knows the folders as they are.
bool MacroPlaceOutOfReach(const std::string& path);
// MacroPlaceOutOfReach for the writes that tell by errno (every door that
// makes, copies, moves or removes something in the macro folders): true,
// with errno ENOMEDIUM, where nothing may be written now.
bool MacroPlaceRefused(const std::string& path);

// The program's end asked for (a signal), any thread: every walk of the
// macro folders (the start's, a take-in) looks at it between files, and the
// writes of the copies' new identifiers with them, so a start of thousands
// of files ends at once. Null: none.
void SetMacroWalkStop(bool (*endAsked)());
bool MacroWalkStopAsked();

// Start-up's macro-file prefetch: while one lives, the files LoadOrgMacros
// reads are read and decoded on worker threads in the order it reads them,
// and the folder loads take a file's record from there when the file is still
// the one that was read (folders::FilePrefetch); any other file, or one that
// did not read, is read as without it. One at a time, made and ended on one
// thread.
class CMacroFilePrefetch {
 public:
  CMacroFilePrefetch();
  ~CMacroFilePrefetch();
  CMacroFilePrefetch(const CMacroFilePrefetch&) = delete;
  CMacroFilePrefetch& operator=(const CMacroFilePrefetch&) = delete;
};

// Macro files the folder loads above skipped because they did not read (each
// logged with its path) since the last reset; start-up tells the user.
void ResetSkippedMacroFiles();
int SkippedMacroFiles();

// 1 when the macro has a mouse event (codes 240-246, bit code - 240) that the
// allowed mask ([OPT] MacroHasMsKey) does not allow.
int HasUnsupportedMouseKey(const ST_MACRO* rec, DWORD allowed);

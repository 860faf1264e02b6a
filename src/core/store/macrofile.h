// Macro files: every macro lives in a file of its own (.mcf for a macro, .mcb
// for a recoil macro) holding one enciphered 1,480-byte record, organised in
// folders under the user data folder: Mac (macro tree), BMac (recoil-macro
// tree) and OrgMac (the main window's flat folder).
//
// Three forms are read: the current one (enciphered block by block), the legacy
// one (every byte rotated right by 2 bits) and the plain record. Files are
// always written in the current form with both change bits clear.
//
// Paths are UTF-8 with '/' separators. A name that becomes part of a path is
// one safe component (see IsSafeFileName); walks, copies and deletes never
// follow symbolic links; files are written through a temporary file renamed
// into place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/macro.h"
#include "core/store/macrotree.h"

constexpr int MACRO_KIND_MACRO = 0;   // .mcf files, macro store
constexpr int MACRO_KIND_BULLET = 1;  // .mcb files, recoil-macro store

// ---- Codec ----

// The cipher of macro files, key configurations and exported profiles, in
// place, block by block, with the macro key; a length that is not a multiple
// of 8 leaves the buffer untouched.
void TeaEncrypt(void* buffer, size_t length);
void TeaDecrypt(void* buffer, size_t length);

// The macro key: [OPT] MacroKey of cfg.ini, 32 hexadecimal digits (the first
// eight are word 0, most significant digit first); without it the built-in
// key, which every file written so far was enciphered with.
constexpr uint32_t MACRO_FILE_DEFAULT_KEY[4] = {0x3A61F05C, 0x9D27B4E8, 0x51C8063F, 0xE7B29A14};
// Null sets the built-in key. Called at start-up before any thread uses the cipher.
void SetMacroFileKey(const uint32_t key[4]);
// False (key untouched) unless the text is exactly 32 hexadecimal digits.
bool ParseMacroFileKey(std::u16string_view text, uint32_t key[4]);
// The same cipher with another key (four words), as published test vectors use.
void TeaEncipher(void* buffer, size_t length, const uint32_t key[4]);
void TeaDecipher(void* buffer, size_t length, const uint32_t key[4]);

// The legacy form: every byte rotated right (writer) or left (reader) by 2.
void RotateBytesRight2(const void* src, void* dst, size_t length);
void RotateBytesLeft2(const void* src, void* dst, size_t length);

// First four bytes of a legacy-form image (the rotated magic).
constexpr DWORD MACRO_LEGACY_MAGIC = 0xBEFE2228;

// Copies the record into the 1,480-byte image and enciphers it.
void EncodeMacroFile(const ST_MACRO* rec, void* image);
// Legacy image (rotated magic first) whose rotation gives the magic and a
// non-zero identifier: rotated; otherwise deciphered. The caller checks the
// magic of the result.
void DecodeMacroFile(const void* image, ST_MACRO* rec);

// Turns a file image of exactly MACRO_RECORD_SIZE bytes in any of the three
// forms into a record: plain form as it is, otherwise decoded. False when the
// size or the magic is wrong. The record is not yet safe to use (SafeReadRecord).
bool DecodeMacroImage(const void* image, size_t size, ST_MACRO* rec);
// Makes a record read from outside safe to use by its kind (MACRO_KIND_MACRO
// or MACRO_KIND_BULLET): a macro is fitted to its record (FitMacroToRecord),
// a recoil macro, whose clicks carry a hold time, terminated
// (TerminateMacroRecord). Returns the events a macro's list lost.
int SafeReadRecord(ST_MACRO* rec, int kind);
// DecodeMacroImage, then SafeReadRecord by `kind`; `leftOut`, when given, gets
// what that returned.
bool MacroFromImage(const void* image, size_t size, ST_MACRO* rec, int kind = MACRO_KIND_MACRO, int* leftOut = nullptr);

// Reads one macro file (a regular file, not a symbolic link, of exactly 1,480
// bytes) into a record through MacroFromImage.
bool ReadMacroFile(const std::string& path, ST_MACRO* rec);

// The identifier a macro file carries when its first 8 bytes read as the
// start of a record in one of the three forms (the cipher works on 8-byte
// blocks): also of a file cut short or too long, which ReadMacroFile refuses.
// A regular file, not a symbolic link. False when they do not read.
bool ReadMacroFileHeaderId(const std::string& path, DWORD* id);

// ---- Names and folders ----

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

// Deletes a folder with its files and sub-folders; symbolic links are removed,
// never followed. 1 on success.
int DeleteFolderTree(const std::string& folder);

// ---- Loading folders into the stores and trees ----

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

// A folder rename (RenameMacroFolder) gives the folder's picture
// (<folder>/<folder>.png) its new name beside the old one, moves the folder,
// then removes the old name; before it begins it writes a note of its own
// into the data folder (".morvak-rename-<n>", never over another file): the
// folder's parent as a path below the data folder in a macro root (Mac or
// BMac), the two names and whether the picture's new name was there
// already or is a copy (a file system without hard links); it removes the
// note once it has ended. A rename stopped before its
// end leaves the note and, at most, one of those two names as a second name
// of the picture. WriteFolderRenameNote: 0 or the errno (EINVAL when the
// parent lies in no macro root or a name is not one name inside a folder);
// `notePath` gets the note's path.
int WriteFolderRenameNote(const std::string& parent, const std::string& oldName, const std::string& newName,
                          bool newPictureThere, std::string* notePath = nullptr);
void RemoveFolderRenameNote(const std::string& notePath);
// Ends what stopped renames left, by the notes in the data folder: removes
// the one name of the picture a note says its rename could have left, when
// it is the same file as the picture of the folder's present name, then the
// note. A note is outside input: only a regular file of this user of at most
// a few kilobytes is read, never a link, never waiting on a FIFO; its folder
// must lie in a macro root, reached without following a link below it, and
// its names must be single names inside that folder. A note that fails any
// of that is left as it is and touches nothing, as does a note file that an
// earlier version left in a macro folder itself (".morvak-rename"); a note
// whose folder is gone goes without touching anything. Any other
// name, also a second name of the picture that the user made, stays; without
// a note nothing is touched.
void ClearFolderPictureLeftovers();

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
// next start once the load has ended (not when it was stopped).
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
// (macrolimit.h). Holds the profile lock. True when a store changed.
bool TakeInMacroFolders();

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

// ---- Tree helpers for the macro editors ----

// The file or folder path of a tree item under the base folder: each item's
// text is one path component (folders as they are, leaves with ext). 0 when an
// item text is not a held name (IsHeldFileName), the item chain is deeper than 20 or the path
// would exceed 259 characters.
int TreeItem_To_FilePath(IMacroTree* tree, HTREEITEM item, std::string& path);
int TreeItemToPath(IMacroTree* tree, HTREEITEM item, const std::string& baseFolder, const char* ext,
                   std::string& path);

// What writing a macro's record to its file did.
enum class MacroWrite {
  Written,    // the file holds the record; its change bits are cleared
  Unchanged,  // nothing to write: a folder, a record without change bits, or none in the store
  NoPath,     // the item's path cannot be built; the change bits stay
  Failed,     // the file could not be written (err says why); the change bits and the old file stay
  Gone,       // the macro's file left its home (the user moved or removed it) and no file took its
              // place that the program knows: nothing written, the change bits stay
};
struct MACRO_WRITE_RESULT {
  MacroWrite status = MacroWrite::Unchanged;
  int err = 0;       // with Failed: the system error of the write
  std::string path;  // the item's file, once it could be built
  // True when the record is still marked changed after the write.
  bool Unwritten() const {
    return status == MacroWrite::NoPath || status == MacroWrite::Failed || status == MacroWrite::Gone;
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
// never makes a file again at a place the user
// emptied: when `path` is the macro's home and nothing is there any more
// (moved or removed since the folders were last taken in), nothing is
// written (Gone). Written or Failed (err) otherwise; a failed write keeps the
// old file and the home. The caller keeps the record's change bits.
MACRO_WRITE_RESULT SaveMacroAtHome(int kind, const ST_MACRO* rec, const std::string& path, int lock);
// Called by SaveMacroAtHome right before it looks at the macro's home and
// writes (null: none): a test makes the user's move or delete land between a
// save's take-in of the folders and its write.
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

// Walk callbacks; `user` is the IMacroTree (or the found flag for
// ReferenceImage_Callback). All return 0 so a walk goes on, except
// ReferenceImage_Callback at an item with an image. The flush callbacks
// write through WriteChangedMacro.
int Flush_Dirty_Macro(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree);
int DeleteItem(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree);
int ReferenceImage_Callback(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* found);

int DeleteTreeItems(IMacroTree* tree, HTREEITEM item, BOOL includeItem);

// After a delete of the file or folder of `item` (nKind MACRO_KIND_MACRO: Mac
// and the macro store; MACRO_KIND_BULLET: BMac and the recoil-macro store):
// removes `item` and the items below it whose file or folder is no longer
// there, a leaf's record leaving its store with it. What is still there (a
// delete that failed, or failed part of the way), or whose path cannot be
// built, keeps its item and record, so a failed delete changes nothing. True
// when `item` itself is gone. The caller holds the profile lock.
bool DropGoneItems(int nKind, IMacroTree* tree, HTREEITEM item);
int HasReferenceImage(IMacroTree* tree, HTREEITEM item);

// The same for the recoil-macro tree: paths under BMac with ".mcb", records
// of the recoil-macro store.
int TreeItem_To_FilePath_MCB_MCB(IMacroTree* tree, HTREEITEM item, std::string& path);
int Flush_Dirty_Macro_MCB(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree);
int DeleteItem_MCB(HTREEITEM item, const TREE_ITEM_DATA* record, const std::u16string& text, void* tree);
int DeleteTreeItems_MCB(IMacroTree* tree, HTREEITEM item, BOOL includeItem);
int HasReferenceImage_MCB(IMacroTree* tree, HTREEITEM item);

// 1 when the macro has a mouse event (codes 240-246, bit code - 240) that the
// allowed mask ([OPT] MacroHasMsKey) does not allow.
int HasUnsupportedMouseKey(const ST_MACRO* rec, DWORD allowed);

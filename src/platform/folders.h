// Folders of the program: where it is installed, where it keeps user data,
// and the desktop that receives the log file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace folders {

// A digest of bytes, fed piece by piece from `basis` (kDigestBasis first;
// ContentDigest below).
constexpr uint64_t kDigestBasis = 14695981039346656037ull;
// A file's content as the program knows it: its length and digest.
struct ContentMark {
  size_t size = 0;
  uint64_t digest = kDigestBasis;
  friend bool operator==(const ContentMark&, const ContentMark&) = default;
};

// Folder of the running executable, from /proc/self/exe, with a trailing '/'.
// Empty when it cannot be read.
std::string ModuleDir();

// Base of per-user application data: $MORVAK_DATA_HOME, else $XDG_DATA_HOME,
// else ~/.local/share. No trailing '/'. Always an absolute path: a variable
// of the environment that names a folder counts only when it holds one, as
// XDG has it; a relative one is passed over as unset (IgnoredEnvironment).
// The home folder is $HOME when that is an absolute path, else the
// account's own from the system's user database (HomeOfAccount), never a
// folder other accounts share; without either the result is empty.
std::string LocalAppDataDir();
// Base of per-user state, what the program records about this machine's
// files (not the user's data, which is synced and backed up):
// $MORVAK_STATE_HOME, else $XDG_STATE_HOME, else ~/.local/state, as
// LocalAppDataDir.
std::string StateDir();
// The home folder the system's user database gives the account `uid`, no
// trailing '/'; empty when it has none that is an absolute path.
std::string HomeOfAccount(uid_t uid);

// The desktop folder: $MORVAK_DESKTOP_DIR, else $XDG_DESKTOP_DIR, else the
// XDG user-dirs entry, else ~/Desktop. No trailing '/'. Its variables count
// as LocalAppDataDir's do; empty without a home folder.
std::string DesktopDir();

// The variables those folders passed over (not an absolute path) since the
// last call, each as `NAME="value" is not an absolute path: ignored`, for
// the log.
std::vector<std::string> TakeIgnoredEnvironment();

// The desktop folder a user-dirs file (~/.config/user-dirs.dirs) names: the
// value of its first XDG_DESKTOP_DIR line, quotes removed, a leading "$HOME"
// replaced by `home`; empty when it names none, or no absolute path.
std::string DesktopFromUserDirs(std::string_view text, const std::string& home);
// A user-dirs file longer than this is not read.
constexpr size_t kMaxUserDirsBytes = 64 * 1024;

// Creates a folder with its parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Whether the folder at `path` is there but cannot be reached now: a link
// whose target is gone (a disk unplugged, a share not mounted), a file system
// that does not answer, a folder this user may not open. A path where nothing
// is, or something that is no folder, is not: that folder is gone. With
// `wasOn` (a device its files were on), a folder that opens on another device
// cannot be reached either: the disk mounted there went away and its bare
// mount point shows (an unplugged disk, a share with a fixed mount point).
// Errno as the folder's open left it.
bool CannotReachFolder(const std::string& path, dev_t wasOn = 0);

// Turns configured Windows-style separators into '/' ("skins\black").
std::string ToNativeSeparators(std::string path);

// Finds a file in `dir` whose name matches `name` without regard to case;
// returns the full path, or `dir + name` when no file matches.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// Writes `data` to a temporary file in the same folder as `path` and renames it
// into place; the file is flushed to the disk before the rename and its folder
// after it. On failure the old file stays and false is returned (errno set).
// A file that is replaced keeps its permission bits, with read and write for
// its owner; a new one is 0644. When
// `path` is a symbolic link (or a chain of up to 40, as the system's own path
// walk follows; ELOOP past them), the file it names is written, through a
// temporary file in that file's folder, and the link stays; a link to nothing
// makes the file it names. Only a regular file is replaced: a folder (errno
// EISDIR), a device node, FIFO or socket (EINVAL), or a link to one, is left
// as it is and the write fails. With `noReplace` an existing entry at `path`
// (a link too) is kept and the write fails with EEXIST.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool noReplace = false);
// Whether `path` is a symbolic link (or a chain of them) whose file cannot be
// reached: the folder the file it names would be in is not there (a synced
// or network folder not mounted yet), or the chain cannot be walked (a loop,
// a part that is no folder, too long a name). A link to a file not there yet
// in a folder that is there is not such a link: a write makes the file. When
// true, `target` gets the path the chain ends at (as far as it could be
// followed) and `err` why it cannot be reached (ENOENT, ENOTDIR, ELOOP,
// ENAMETOOLONG).
bool LinkOutOfReach(const std::string& path, std::string* target = nullptr, int* err = nullptr);
// The same writer fed piece by piece: `source` fills up to `size` bytes of
// `buffer` and returns how many, 0 at the end, -1 on an error (errno set).
using WriteSource = std::function<ssize_t(void* buffer, size_t size)>;
bool WriteFileAtomicFrom(const std::string& path, const WriteSource& source, bool noReplace = false);
// A source that gives the `size` bytes at `data` (which must outlive it).
WriteSource BytesSource(const void* data, size_t size);
// Copies a regular file (never a FIFO or a device; through a symbolic link
// only with `followLink`, else ELOOP) through WriteFileAtomicFrom, a piece at
// a time: a file longer than `maxBytes` (also one that grows past it while
// copied) is not copied and errno is EFBIG. False with errno on any failure;
// the target stays as it was.
bool CopyFileAtomic(const std::string& source, const std::string& dest, size_t maxBytes, bool noReplace,
                    bool followLink = false);

// The parts of WriteFileAtomicFrom for a writer that puts the file in place
// itself (the save rule, core/store/keepfile.h). The file a write of `path`
// lands in: `path`, or the file its chain of links ends at (ELOOP past 40).
bool ResolveWriteTarget(const std::string& path, std::string& target);
// Writes `source` to a new temporary file beside `target`, on the disk,
// with the permission bits of the file there (0644 for a new one); its name
// in `tmp` and its status in `written`. The bytes are noted under `path`
// (NoteKnownContent) once the caller has put the file in place.
struct TempFile {
  std::string tmp;
  struct stat written {};
  size_t size = 0;
  uint64_t digest = kDigestBasis;
};
bool WriteTempFile(const std::string& target, const WriteSource& source, TempFile* out);
// Notes a temporary file put in place under `path` as the program's own, and
// flushes the rename in `folder` to the disk; false (errno) when the disk
// reports that the folder could not be flushed (a folder that cannot be
// opened for it, or a file system that has no such flush, reports nothing).
bool NoteWritten(const std::string& path, const TempFile& file, const std::string& folder);

// What a file system may refuse. Network (NFS, SMB), FUSE and FAT/exFAT
// file systems refuse the exchanging rename or the rename that replaces
// nothing (EINVAL), or hard links (EPERM); every step that uses one of them
// goes through the calls below, which are the only place that asks the
// system for them. A test, or the environment variable MORVAK_FS_REFUSES
// ("exchange,noreplace,links", read at the first call), makes them refuse
// as such a file system does, on any disk.
enum Refusal : unsigned { kRefuseExchange = 1, kRefuseNoReplace = 2, kRefuseLinks = 4 };
void RefuseAsFileSystemsDo(unsigned refusals);
unsigned RefusedOperations();
// The refusals MORVAK_FS_REFUSES asks for (0 when unset).
unsigned RefusalsOfEnvironment();
// Whether `err` is a file system's word for an operation it does not have
// (EINVAL, ENOSYS, EOPNOTSUPP/ENOTSUP; for a hard link also EPERM, EMLINK).
bool IsUnsupported(int err);
bool IsLinkUnsupported(int err);
// Swaps the files at `a` and `b` in one step; false (errno; EINVAL where the
// file system has no such rename) when it cannot.
bool ExchangeNames(const std::string& a, const std::string& b);
// A second name `to` for the file `from` (a hard link, never over anything);
// false with errno (EEXIST; EPERM where the file system has none).
bool AddHardLink(int fromDir, const std::string& from, int toDir, const std::string& to);
// Renames `from` to `to`, never over anything at `to` (EEXIST): the
// no-replace rename; where it is refused, a second name and the first
// removed; where that is refused too, an empty file of the program's own
// made at `to`, which the plain rename then replaces. A folder where the
// no-replace rename is refused: the plain rename when nothing is at `to`
// (it can replace no more than an empty folder that came meanwhile). False
// with the errno of the step that failed. By paths, the bytes known under
// `from` (or under the files of a folder `from`) are then known under `to`.
bool RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);
bool RenameNoReplace(const std::string& from, const std::string& to);
// Puts the file `from` at `to`, never over anything at `to` (EEXIST), and
// with no instant in which a file that arrives at `to` can be replaced: the
// no-replace rename, or a second name and the first removed; where the file
// system has neither, `to` is made anew (O_EXCL) and the bytes of `from`
// written into it and flushed to the disk before `from` goes. A stop in the
// middle of the copy leaves at `to` a prefix of what `from` holds. `copied`
// is then what stands at `to` (a rename leaves the file as it was). False
// with the errno of the step that failed; an unfinished copy is removed.
bool PlaceFileNoReplace(const std::string& from, const std::string& to, struct stat* copied);
// Removes `path` only while it is the program's own file `own` (the same
// device and inode); anything that took its name stays. True when removed.
bool RemoveIfOwn(const std::string& path, const struct stat& own);
// Removes `path` only while it is still the file `read` as it was read (the
// same device, inode, size and modification time); a file that took its
// name, or was written meanwhile, stays. True when removed.
bool RemoveIfUnchanged(const std::string& path, const struct stat& read);
// Puts the file `from` back at `to` as PlaceFileNoReplace does, first
// removing from `to` the program's own file `own` (when given and still
// there). Where the no-replace forms fail (a full disk takes no copy) and
// nothing stands at `to`, a plain rename, which needs no room. Whatever else
// stands at `to` stays (EEXIST), and so does `from`, under its name, when it
// cannot be put back. False with errno.
bool PutBackNoReplace(const std::string& from, const std::string& to, const struct stat* own);

// The temporary file of a save that swaps or moves files in place
// (core/store/keepfile.h) can hold, after a hard kill, the new bytes, the
// file the save displaced, or nothing (a name the save reserved); its name
// carries the marks of the bytes written and of the bytes the program knew
// at the file's place: ".<name>.morvak-save.<written>.<known>.XXXXXX", each
// mark "<length>-<digest>" in hex, "-" for none, <name> cut to fit as
// NamePartThatFits cuts it. A start judges such a file by them (SaveLeftover).
std::string SaveFileTemplate(const std::string& target, const ContentMark& written, const ContentMark* known);
// The length of the random end (XXXXXX) of every temporary name.
inline constexpr size_t kTempRandomChars = 6;
struct SaveLeftover {
  std::string name;      // the leftover's own name in its folder
  std::string original;  // the name of the file the save wrote ("pro.dct")
  // The name was cut to fit, and no file of the folder (nor of the names the
  // walk knew to be there) matches it: `original` is the cut name.
  bool nameCut = false;
  ContentMark written;
  bool hasKnown = false;
  ContentMark known;
};
// Reads a save's temporary name; false for any other name.
bool ParseSaveFileName(const std::string& name, SaveLeftover* out);

// Names the program makes from a file's name (its temporary and kept names)
// fit wherever the file's own name fits: NameMaxAt is the longest name the
// folder takes (255 where the system does not say); NamePartThatFits gives
// `name` itself when `extra` more bytes still fit in `limit`, else its first
// bytes (never part of a character) and "~" with the digest of the whole
// name in 16 hex digits; NamePartOf tells whether a part stands for `name`.
size_t NameMaxAt(const std::string& folder);
std::string NamePartThatFits(const std::string& name, size_t extra, size_t limit);
bool NamePartOf(const std::string& part, const std::string& name);

// Temporary files of WriteFileAtomic are named ".<name>.morvak-tmp.XXXXXX"
// beside the file they replace (<name> cut to fit), XXXXXX six letters or
// digits. No file the
// program writes under a name of its own or of the user has that pattern:
// macro files end in their extension, and imported names may not begin with
// '.'. The template for a path, and whether a file name has that pattern.
std::string TempFileTemplate(const std::string& path);
bool IsTempFileName(const std::string& name);
// Whether a name is one of the program's own files on their way to their
// place: a temporary file of WriteFileAtomic or of a save (SaveFileTemplate).
bool IsOwnPassingName(const std::string& name);
// Removes the temporary files that an earlier run left behind (a hard kill
// between write and rename) in a folder and its sub-folders; the number
// removed. The folder may be a symbolic link; links below it are never
// followed. Files of any other name are untouched. A temporary file whose
// file's name holds an empty file made after it was written (the name a
// write that replaces nothing held for it, RenameNoReplace, where a stop
// came before the rename) takes that name instead of going.
// The temporary files of a save found on the way (SaveFileTemplate) are not
// removed: each folder's are handed to `onSaveLeftovers` (the folder open as
// `dirfd`, its path with a trailing '/').
// A save through a symbolic link writes beside the file the link names: for
// each link met, the folder of that file (when outside the walk) is cleared
// the same way, of the temporary files and saves' leftovers of the files the
// links name there and of nothing else.
using SaveLeftoverSink =
    std::function<void(int dirfd, const std::string& folder, const std::vector<SaveLeftover>& found)>;
int RemoveStaleTempFiles(const std::string& folder, const SaveLeftoverSink& onSaveLeftovers = nullptr);
// The names in the open folder `dirfd` (without "." and ".."), in the order
// the folder lists them; the folder stays open, its read position as it was,
// so that every listing of it lists it whole. `types`, when given, gets the
// type of each entry (d_type, DT_UNKNOWN where the file system does not tell).
std::vector<std::string> FolderEntries(int dirfd, std::vector<unsigned char>* types = nullptr);
// What an entry of a listing is (a link is a link, whatever it names): from
// the listing's type where the file system tells it (no call to the system
// for each of thousands of files), else from lstat of the entry.
enum class EntryType { File, Folder, Link, Other, Gone };
EntryType TypeOfEntry(int dirfd, const std::string& name, unsigned char listed);

// The one reader of stored files. Only a regular file is read (a folder,
// FIFO, socket or device is refused, also one that cannot be opened, and the
// open never blocks); with `noFollow` a
// symbolic link is refused too. Short reads and EINTR are retried; errno is
// kept from a failed open or read.
enum class ReadResult {
  Ok,
  CannotOpen,  // missing, not permitted, or a refused symbolic link (errno)
  NotRegular,  // not a regular file
  WrongSize,   // the file's size does not fit the size rule
  Empty,       // the file ended (or failed) before its first byte
  Short,       // the file ended (or failed) before `size` bytes
};
// Which file sizes ReadFileExact takes: exactly `size` bytes; at least `size`
// (the first `size` are read); or up to `size` (what there is is read, the
// rest of `out` is left as it was).
enum class SizeRule { Exact, AtLeast, UpTo };
// What a read found, for messages: the file's size once it was opened, and
// the bytes read into `out`.
struct ReadInfo {
  size_t fileSize = 0;
  size_t got = 0;
  bool complete = false;  // the read got all its size rule asks for
  // The file was read to its end and is exactly the size asked for: a file
  // longer or shorter than its record is not read whole, whatever the size
  // rule let through.
  bool whole = false;
  uint64_t digest = 0;  // of the bytes read (ContentDigest)
  struct stat st {};    // the file read, as it was opened
};
ReadResult ReadFileExact(const std::string& path, void* out, size_t size, SizeRule rule = SizeRule::Exact,
                         bool noFollow = false, ReadInfo* info = nullptr);
// The same for `name` inside an open folder (a folder walk), exact size,
// never following a symbolic link.
ReadResult ReadFileExactAt(int dirfd, const std::string& name, void* out, size_t size);

// The files this run of the program took in or wrote itself, each by
// its device, inode, size and time of last change: a file changed since, or
// put in its place by someone else (a folder mounted over the one read, a
// link turned to another file, a synced file replaced), is none of them,
// unless it holds the same bytes (below). The atomic writer notes every file
// it wrote; the loads of the program's own files note what they took in; a
// save asks before it takes the place of a file. Safe on any thread.
void NoteKnownFile(const struct stat& st);
// Notes the file of a read that took it in whole (ReadInfo::whole), under
// `path`, the name it was read by: its status and its bytes.
void NoteKnownRead(const std::string& path, const ReadInfo& info);
bool IsKnownFile(const struct stat& st);
// The bytes the program last read whole or wrote under `path` (by their
// length and digest): a file holding the same bytes is the same file to a
// save, whoever touched or rewrote it. The atomic writer notes every write.
void NoteKnownContent(const std::string& path, size_t size, uint64_t digest);
// The bytes last noted under `path`; false when none are.
bool KnownContentOf(const std::string& path, ContentMark* mark);
// The length and digest of the open file `fd`, read from its start; false
// (errno set, EFBIG past `maxBytes`) when it cannot be read.
bool DigestOpenFile(int fd, size_t maxBytes, ContentMark* mark);
// Whether the open regular file `fd` (read from its start; `st` its status)
// holds the bytes last noted under `path`.
bool HoldsKnownContent(const std::string& path, int fd, const struct stat& st);
// Notes the bytes the file `from` holds now (never through a link) as those
// known under `path`; false when it cannot be read.
bool NoteKnownBytesOf(const std::string& path, const std::string& from);
// Whether the file open as `fd` is one the program read whole or wrote
// under `path`: where bytes are known under `path`, HoldsKnownContent (a
// file known under another name, moved over this one, is not known here);
// else IsKnownFile. The program's renames (RenameNoReplace) take the bytes
// known under a file, or under the files of a folder, to the new name.
bool IsKnownAt(const std::string& path, int fd, const struct stat& st);
uint64_t ContentDigest(uint64_t basis, const void* data, size_t size);
// Forgets every file noted, as a fresh start knows none.
void ForgetKnownFiles();

// The longest file ReadFileAll reads unless told otherwise: more than any
// configuration, text or INI file of the program holds.
constexpr size_t kMaxReadAllBytes = size_t(16) << 20;
// Reads a whole regular file into `out`. False (errno set; EFBIG when it is
// longer than `maxBytes`) when it cannot be read. The file's size is checked
// against `maxBytes` before anything is read or reserved.
bool ReadFileAll(const std::string& path, std::string& out, size_t maxBytes = kMaxReadAllBytes,
                 bool noFollow = false);

}  // namespace folders

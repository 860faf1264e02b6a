// Files of the user that cannot be read as they stand (cut short, too long, of
// another key) are never written over: before the program writes a new one in
// their place they are renamed once to "<name>.damaged-<date>-<time>" in the
// same folder, the rename is logged, and the user is told in one message
// which file was kept and where. Every message here is queued
// (TellWhenDone, platform/msgbox.h) and told once the command is done: a
// save never waits for the user. A file that reads well but is not the
// program's own (it appeared or was replaced while the program ran) is kept
// as "<name>.replaced-<date>-<time>" when a save takes its place.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

// Renames `path` to the kept name, logs it with `reason` and tells the user.
// A `path` that is a symbolic link is not renamed: the file it names is
// copied to the kept name (KeepCopyAside) and the link stays. Returns the
// kept path, or empty (errno set) when nothing could be kept (also logged;
// the caller then must not write over the file either).
std::string KeepDamagedFile(const std::string& path, const std::string& reason);
// Tells the user that `path`, which could not be read (`reason`), was kept as
// it is as `kept`, and that the program goes on without it.
void TellKeptAside(const std::string& path, const std::string& kept, const std::string& reason);
// Renames `path` to the kept name without telling the user, for a caller
// that says more in its own message; empty (errno set) when that failed.
std::string KeepFileAside(const std::string& path, const std::string& reason);
// Keeps a copy under the kept name and leaves `path` where it is, for a
// caller that writes what still reads over it at once; logged, without
// telling the user. A link is followed: the copy is of the file it names.
// The kept path, or empty (errno set) when no copy could be made (no room,
// a file that cannot be read or of more than 64 MiB): the caller then leaves
// the file as it is.
std::string KeepCopyAside(const std::string& path, const std::string& reason);

// The one save of every file the program keeps of its own (pro.dct,
// curid.dct, keycfg.kyg, macro and recoil files). The new file is written
// beside the file at `path` (through a link, beside the file it names, the
// link staying) and swapped into place in one step (a rename that exchanges
// the two, or, where nothing is there, one that replaces nothing). What was
// swapped out is removed when it is the file the program read whole or last
// wrote there, or holds the same bytes (folders::IsKnownAt); anything else
// (a file that appeared or was replaced, one read short or long, one that
// could not be read) is kept as it is under the kept name beside it
// (DamagedFileName) and the user is told which file went where, in one
// warning; a caller that gives `tell` knows the file there is to be kept
// (one it could not read): it is kept whatever it is, and `tell` tells. With nobody there to be told (the
// program ending on a signal, the display gone) the save saves all the same,
// the message goes to the log, and the next start tells (TellKeptAtLastEnd).
// A save that cannot finish puts back what it took out of the file's place
// before it returns (never over a file that arrived there); where it cannot,
// the user is told by name where that file is now. A save whose folder the
// disk could not flush fails (errno), the new file in place.
enum class SaveResult {
  Saved,
  Held,      // a link that could not be reached when read (linkhold.h); nothing written
  NotAFile,  // a folder, FIFO, device or socket stands there (errno); nothing written
  NotKept,   // what is there could not be kept (the user told, errno); nothing written
  Failed,    // the new file could not be written (errno); nothing changed
  Gone,      // with `onlyOverAFile`: nothing stands at the file's place (ENOENT); nothing written
};
// With `onlyOverAFile` the save takes the place of a file that is there and
// never makes one where nothing is (a file the user moved or removed): where
// the file system has the exchanging rename, the look at the place is the
// exchange itself, which fails on an empty place; elsewhere the move aside
// of what stands there, one rename, which fails so too.
SaveResult SaveOwnFile(const std::string& path, const void* data, size_t size,
                       const std::function<void(const std::string& kept)>& tell = nullptr,
                       bool onlyOverAFile = false);
// Whether writing `data` to `path` would change the file: false only where
// a regular file there already holds exactly these bytes. A save that could
// not write such a file lost nothing, and no message names it as not saved.
bool HoldsUnsavedChange(const std::string& path, const void* data, size_t size);
// Called by SaveOwnFile right before it puts its new file in place of what
// stands at the file's place (null: none): a test makes the user's move or
// delete land between a save's look at the place and its placing.
void SetBeforeSavePlacesHook(void (*hook)(const std::string& target, void* user), void* user);
// At start: tells the user once of the files an end with nobody to tell
// kept, of those it could not save, and of those the start kept from what
// a save a stop cut short left (each told in words of its own), and the
// notices it could not tell (NoteUntoldNotice, in the words they had), then
// removes the note that lists them (KeptNotePath). The note is the
// program's record of this machine's files, read line by line: a damaged
// line costs only itself, and a note that does not read (too long) is
// logged and made anew; something else at its name (a folder, a link) is
// kept aside under the kept name and told. The note an earlier version
// left in the data folder (kKeptNoteName) moves to the state folder at the
// first start: its lines join the note there, and it is removed while it
// is still the file read; a file of that name that holds no line of a note
// stays.
void TellKeptAtLastEnd();
// Where a note for the next start goes when the note's file cannot be
// written (a full disk): `write` is handed the whole note and returns
// whether it kept it (the lock file's room, platform/instance.h); null for
// none. The next start hands what it found there to CarryNoteOfLastEnd,
// and TellKeptAtLastEnd tells it with the note's file.
void SetNoteFallback(std::function<bool(const std::string& note)> write);
void CarryNoteOfLastEnd(const std::string& note);
// The note's path: "<kKeptNoteStem>-<digest>.txt" in the state folder, one
// per data folder (DataFolderStatePath); empty while a folder is not known.
inline constexpr char kKeptNoteStem[] = "kept-untold";
std::string KeptNotePath();
// The note's name in the data folder of earlier versions.
inline constexpr char kKeptNoteName[] = "kept-untold.txt";

// The name a kept file gets at the given local time ("pro.dct" ->
// "pro.dct.damaged-20240611-221530" for a file that could not be read,
// "pro.dct.replaced-20240611-221530" for one that was not the program's own);
// when that name is taken, "-2", "-3" ... is added. A name too long for that
// is cut to fit (folders::NamePartThatFits).
enum class KeptWhy { Damaged, NotOwn };
inline constexpr char kDamagedMark[] = ".damaged-";
inline constexpr char kReplacedMark[] = ".replaced-";
std::string KeptFileName(const std::string& path, long long unixTime, KeptWhy why);
std::string DamagedFileName(const std::string& path, long long unixTime);

// Notes for the next start that `path` could not be saved (errno `err`) at an
// end with nobody there to be told; TellKeptAtLastEnd tells it.
void NoteUnsavedAtEnd(const std::string& path, int err);
// Notes for the next start a notice the program had queued and could not
// tell at an end with nobody there to be told; TellKeptAtLastEnd tells it
// in the words it had.
void NoteUntoldNotice(const std::string& text);
// At start, before anything is read: removes the temporary files earlier
// runs left in `folder` and below (folders::RemoveStaleTempFiles), and
// judges what a save cut short by a hard kill left under a name of its own
// (folders::SaveFileTemplate): the save's new bytes take the file's place
// when a kill left it empty, the program's own bytes go, and anything else
// is kept under the kept name and noted for TellKeptAtLastEnd. So also
// beside the file each symbolic link in `folder` names, where a save
// through the link writes, and in the macro folders of `folder` that are
// links to folders elsewhere (Mac, BMac, OrgMac), where their saves write.
// The number of files removed.
int SettleSaveLeftovers(const std::string& folder);

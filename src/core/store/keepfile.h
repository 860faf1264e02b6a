// Files of the user that cannot be read as they stand (cut short, too long, of
// another key) are never written over: before the program writes a new one in
// their place they are renamed once to "<name>.damaged-<date>-<time>" in the
// same folder, the rename is logged, and the user is told in one message
// which file was kept and where.
#pragma once
#include <string>

// Renames `path` to the kept name, logs it with `reason` and tells the user.
// A `path` that is a symbolic link is not renamed: the file it names is
// copied to the kept name (KeepCopyAside) and the link stays. Returns the
// kept path, or empty (errno set) when nothing could be kept (also logged;
// the caller then must not write over the file either).
std::string KeepDamagedFile(const std::string& path, const std::string& reason);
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

// Before a save takes the place of the file at `path` (through a link, of the
// file it names): true when it may. It may when nothing is there, or when
// what is there is a file the program took in (loaded) or wrote itself,
// unchanged since (folders::IsKnownFile). Anything else (a file that appeared there, a
// folder mounted over the one read, a link turned to another file, a file
// changed by someone else) is kept first as a copy under the kept name
// beside `path` (KeepCopyAside; it stays in place until the save replaces
// it), and the user is told which file and where it went. False (errno
// set, the user told) when it could not be kept, or when the program is
// ending with nobody there to be told: the file then stays as it is and the
// caller writes nothing. What is there but no regular file is left to the
// caller's own checks.
bool MayReplaceFile(const std::string& path);
// The user's message that `path` was not saved because the program is ending
// and what is there was not read: no copy is kept with nobody to be told.
std::string UnreadAtEndMessage(const std::string& path);

// The name a kept file gets at the given local time ("pro.dct" ->
// "pro.dct.damaged-20240611-221530"); when that name is taken, "-2", "-3" ...
// is added.
std::string DamagedFileName(const std::string& path, long long unixTime);

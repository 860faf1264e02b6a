// Files the program keeps in the user data folder (pro.dct, curid.dct,
// keycfg.kyg) that are symbolic links whose file could not be reached when
// the program went to read them: a link into a synced or network folder not
// mounted yet (folders::LinkOutOfReach). That is not "nothing saved yet":
// nothing was read from such a file, and the folder may appear while the
// program runs, holding the user's file. So the file is held: for the rest of
// the run nothing is written through the link, unless a later read of it gets
// through. The user is told once, at start. Called on the user-interface
// thread; the holds are guarded all the same.
#pragma once
#include <string>

namespace linkhold {

// Before a read of `path`: when it is such a link, logs it, holds it (to be
// told) and returns true, and the caller reads nothing. Otherwise releases a
// hold of `path` and returns false: the caller reads what is there.
bool HoldIfOutOfReach(const std::string& path);
// Before a write of `path`: true (logged) while it is held and something still
// stands there; a hold whose link the user removed is released.
bool Refuses(const std::string& path);
// The user's message that `path`, held, was not written.
std::string RefusedMessage(const std::string& path);
// Tells the user, in one box, of the held files not told of yet.
void TellUntold();
// Forgets every hold, as a fresh start finds none.
void Reset();

}  // namespace linkhold

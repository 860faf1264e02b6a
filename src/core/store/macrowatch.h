// The macro folders followed while the program runs: the user's file manager
// renames, copies, moves and removes macro files and folders, and each change
// it makes is taken into the stores at once through the walk that loads them
// at start (TakeInMacroFolders): a renamed file names its macro by its new
// name, a copy gets an identifier of its own, a removed file's macro leaves
// its store. Every door that shows a macro (the trees, the pickers, the key
// captions, Apply, the exports) reads the stores, and the windows that hold
// what they showed are told through the hook.
//
// User-interface thread only. Without the system's notices (or on a network
// file system, for changes made on another machine) the stores follow the
// folders at the next change notice or start.
#pragma once
#include <functional>
#include <set>
#include <string>

#include "platform/msgbox.h"

// Follows Mac, BMac and OrgMac of the user data folder from now on (a
// folder that is a link where it leads, as the walks read it); false when
// the system gives no notices.
bool StartMacroFolderWatch();
void StopMacroFolderWatch();
// Readable when notices wait, when a take-in left changes for the next turn
// of the event loop, or when a macro folder that could not be reached is to
// be looked at again; -1 when not following.
int MacroFolderWatchFd();
// Reads the notices that wait, always, also while held or while a walk runs;
// when one told a change and nothing holds, takes the folders in, again for
// what was told while that ran, and calls the hook when that changed a store
// or what the trees show of the folders (a folder made, renamed, moved or
// removed, a macro file moved into another folder). A few take-ins at most
// in one call: changes that keep coming are taken in at the event loop's
// next turns, until none is left. A macro folder that cannot be reached
// keeps its macros (and the trees their folders) until it is back, and is
// read again then. The user is told, once the take-in returned, of the files
// a store's limit newly left out (TellMacroFilesLeftOut) and once of each
// macro folder that cannot be reached. True when a store changed. Every
// write of a macro asks this first, so it goes where the file is now.
bool TakeInPendingMacroChanges();
// What the last walk of the folders (a start's load, or a take-in) could not
// reach (MacroFoldersOutOfReach) is looked for until it is back, and then
// read; the user is told once of each such folder (TellWhenDone), not again
// while it stays away. The start's load calls it, and a watch started
// after that load.
void FollowMacroFoldersOutOfReach();
// Called after the stores took in a change or the folders changed (null: none).
void SetMacroFoldersChangedHook(std::function<void()> hook);
// Where the folder that a tree showed at `place` below Mac
// (MACRO_KIND_MACRO) or BMac (MACRO_KIND_BULLET), a path of names such as
// "Games/FPS", is now, by what the watch saw of the folders: `place` while a
// folder is there, its place now when the user renamed or moved it, empty
// when it is gone (or was never on disk). Without the watch: `place`.
std::string MacroFolderPlaceNow(int kind, const std::string& place);
// Whether the folders and the macro files below Mac or BMac, as the watch
// last read them, are these: places as above, a file's with its extension
// ("Games/Fire.mcf"). False without the watch.
bool MacroFoldersAre(int kind, const std::set<std::string>& folders, const std::set<std::string>& files);

// While one lives, the program changes the folders itself (an import, a
// rename, a delete of the editors), and what it told is not taken in
// half-done: the notices are read and kept, and taken in once the last
// hold ends. What is queued to tell the user waits too (CHoldNotices), so
// that no box is up while the change is half made.
class CMacroFolderHold {
 public:
  CMacroFolderHold();
  ~CMacroFolderHold();
  CMacroFolderHold(const CMacroFolderHold&) = delete;
  CMacroFolderHold& operator=(const CMacroFolderHold&) = delete;

 private:
  CHoldNotices m_notices;  // ends after the take-in the hold's end runs
};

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

// Follows Mac, BMac and OrgMac of the user data folder from now on; false
// when the system gives no notices.
bool StartMacroFolderWatch();
void StopMacroFolderWatch();
// Readable when notices wait; -1 when not following.
int MacroFolderWatchFd();
// Reads the notices that wait; when one told a change, takes the folders in,
// tells the user of the files a store's limit newly left out
// (TellMacroFilesLeftOut) and, when that changed a store, calls the hook.
// True when a store changed.
// Every write of a macro asks this first, so it goes where the file is now.
bool TakeInPendingMacroChanges();
// Called after the stores took in a change (null: none).
void SetMacroFoldersChangedHook(std::function<void()> hook);

// While one lives, the program changes the folders itself (an import, a
// rename, a delete of the editors), and what it told is not taken in
// half-done: the notices are read and kept, and taken in once the last
// hold ends.
class CMacroFolderHold {
 public:
  CMacroFolderHold();
  ~CMacroFolderHold();
  CMacroFolderHold(const CMacroFolderHold&) = delete;
  CMacroFolderHold& operator=(const CMacroFolderHold&) = delete;
};

// Where Qt's open and save dialogs and the folder picker start: in the folder
// last used for the same kind of file during this run, else in the user's
// home; never in the program's working directory, which is wherever it was
// started from. What was last used is kept in memory only.
#pragma once
#include <QString>

namespace filedialogdir {

// A kind is the files' extension with its dot (".bkm", ".wav"), or kFolders
// for the folder picker.
inline constexpr const char* kFolders = "/";

// The folder a dialog for `kind` starts in: the one last used for it while
// it still exists, else the user's home.
QString StartFolder(const char* kind);

// `chosen` was picked in a dialog for `kind`: a file, whose folder is kept,
// or with kFolders a folder, which is kept itself.
void Remember(const char* kind, const QString& chosen);

// Forgets every folder kept (tests).
void ForgetAll();

}  // namespace filedialogdir

// The folder picker the macro editors use to import and export folders.
#pragma once
#include <string>

class QWidget;

// Lets the user choose a folder; on 1 `path` holds it (UTF-8, at most 259
// characters as the callers' buffers hold). 0 when cancelled or when the
// chosen path is longer than that.
int BrowseForFolder(QWidget* owner, std::string& path);

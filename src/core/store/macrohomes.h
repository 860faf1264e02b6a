// Where each macro and recoil macro of the stores lives while the program
// runs: its home, the file the program loaded it from or last wrote it to
// under its identifier. A file that carries the identifier of a stored macro
// and is not its home is the macro only when it is the home moved (the same
// file, or, the home being gone, the one file left of it); otherwise it is a
// copy, which gets an identifier of its own. Every write of a macro goes to
// its home, so an edit follows the file wherever the user moved it.
//
// The folder walks (macrofile.h) set and meet the homes; a macro made in an
// editor has none until it is first written. Any thread, under a lock of its
// own; the walks run on the user-interface thread.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

#include "base/types.h"

struct MACRO_HOME {
  std::string path;
  dev_t dev = 0;             // the file as last seen there
  ino_t ino = 0;
  bool titleMatched = true;  // its title was the name stored in it when it joined
  unsigned joined = 0;       // the walk that joined the macro to its store
  unsigned met = 0;          // the last walk that met the file
};

// The home of the stored record `id` of the kind (MACRO_KIND_MACRO,
// MACRO_KIND_BULLET), or empty when it has none.
std::string MacroHomeOf(int kind, DWORD id);
// Sets the home after a write or a move made by the program: `path` and the
// file there now.
void SetMacroHome(int kind, DWORD id, const std::string& path);
// A record that leaves its store leaves its home (macro.h's removals).
void ForgetMacroHome(int kind, DWORD id);
// Forgets every home of a kind, or of both, as a start knows none.
void ForgetMacroHomes(int kind);
void ForgetMacroHomes();
// The stored macro whose home is `path`, as the stores last took the
// folders in: false when it is no home.
bool MacroAtHome(int kind, const std::string& path, DWORD* id);

// For the walks: a copy of the home (false when none), a home to put, and
// every home of a kind.
bool FindMacroHome(int kind, DWORD id, MACRO_HOME* home);
void PutMacroHome(int kind, DWORD id, const MACRO_HOME& home);
void ForEachMacroHome(int kind, const std::function<void(DWORD id, const MACRO_HOME& home)>& fn);

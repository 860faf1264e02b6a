// What the stores' limits (MACRO_STORE_LIMIT, BULLET_STORE_LIMIT) leave out
// when the macro folders hold more files than a store takes.
//
// The macros that keys play come first, whatever the folder order: those
// that a key of any profile or a default key names (IdsNamedByKeys: the
// mouse keys of every mode and key set, the keyboard and gesture keys, the
// recoil-macro keys). A store walk (macrofile.h) keeps the places they still
// need: a file of another macro that would take a new place joins only while
// the store holds fewer than its limit less the played macros it does not
// hold yet; a file past that is held back, and joins after the walk, in walk
// order, in the places left where a played macro's file was not there. The
// stores then hold what a walk of the played macros' files first and the
// others next would have given, while every file is still read once and in
// folder order, the order the start-up's prefetch reads them ahead in.
//
// The files a limit left out are named to the user: start-up tells those of
// its load, and a take-in while the program runs (TakeInMacroFolders) tells
// those it newly left out, in one message, once. User-interface thread, as
// the walks.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "core/store/macrofile.h"  // MACRO_KIND_MACRO, MACRO_KIND_BULLET

struct KEY_NAMED_IDS;

// The played macros a store walk waits for, per kind (MACRO_KIND_MACRO,
// MACRO_KIND_BULLET).
class CPlayedFirst {
 public:
  // Starts a walk: `named` the identifiers keys play; `stored` the
  // identifiers each store holds now (any order).
  void Begin(const KEY_NAMED_IDS& named, const std::vector<DWORD>& storedMacros,
             const std::vector<DWORD>& storedBullets);
  // Ends the walk: nothing is waited for.
  void End();
  // True while a played macro of the kind is not in its store.
  bool Waiting(int kind) const { return !Of(kind).empty(); }
  // True when keys play `id` and its store does not hold it yet.
  bool WaitsFor(int kind, DWORD id) const;
  // Whether a file of a macro that is not waited for may take a new place
  // in a store that holds `count` of its `limit`: false while the places
  // left are those the waited-for macros need.
  bool Admits(int kind, int count, int limit) const;
  // A waited-for macro joined its store.
  void Stored(int kind, DWORD id);
  // How many macros of the kind were waited for when the walk began.
  size_t WaitedAtBegin(int kind) const { return kind == MACRO_KIND_BULLET ? m_beganBullets : m_beganMacros; }

 private:
  const std::vector<DWORD>& Of(int kind) const { return kind == MACRO_KIND_BULLET ? m_bullets : m_macros; }
  std::vector<DWORD>& Of(int kind) { return kind == MACRO_KIND_BULLET ? m_bullets : m_macros; }

  std::vector<DWORD> m_macros, m_bullets;  // sorted
  size_t m_beganMacros = 0, m_beganBullets = 0;
};

// The files a store's limit left out of the start-up's load: told by
// start-up, so a take-in does not tell them again.
void NoteLeftOutAtStart(const std::vector<std::string>& paths);
// The files a store's limit left out of a take-in, all of them: those not
// told before are logged and kept for TellMacroFilesLeftOut. A file no
// longer left out is forgotten, so it is told again when a later take-in
// leaves it out.
void NoteLeftOutAtTakeIn(const std::vector<std::string>& paths);
// Tells the user in one message of the files take-ins left out since the
// last call (MacroFilesLeftText), when there are any. Called with no lock
// held.
void TellMacroFilesLeftOut();

// The message for files a limit left out: how many macro and recoil-macro
// files (told by their extension), that the files stay where they are, and
// the files by their paths under the user data folder, at most
// MACRO_FILES_LEFT_SHOWN of each kind and how many more. Empty when `paths`
// is.
constexpr size_t MACRO_FILES_LEFT_SHOWN = 8;
std::string MacroFilesLeftText(const std::vector<std::string>& paths);

// A macro file's path as messages show it: under the user data folder
// without that folder, made visible (VisibleName).
std::string ShownMacroPath(const std::string& path);

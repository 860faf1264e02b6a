// What profile and key-configuration exports and imports share: the questions
// they put to the user, the file-name rules for names read from a file, and
// the checks that make a record read from outside safe to use.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "core/config/dpirules.h"
#include "core/keys/keyinfo.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/profile.h"
#include "core/store/prolist.h"

// The kinds an exported macro slot carries in its BufferID byte.
constexpr BYTE EXPORT_KIND_MACRO = 5;   // FUN_TYPE_MACRO
constexpr BYTE EXPORT_KIND_BULLET = 12; // FUN_TYPE_BULLET

// What an export or import asks of the user. The main window answers with its
// file dialogs and its skinned message dialog; tests answer from a script.
class IExchangeUi {
 public:
  virtual ~IExchangeUi() = default;
  // The file to write, chosen in a save dialog that starts on `defaultName`
  // and asks before replacing a file; empty when cancelled. `ext` is the
  // extension with its dot (".bkm").
  virtual std::string ChooseSaveFile(const std::u16string& defaultName, const char* ext) = 0;
  // The file to read, chosen in an open dialog; empty when cancelled.
  virtual std::string ChooseOpenFile(const char* ext) = 0;
  // The message dialog with an OK button.
  virtual void MsgBox(const std::u16string& text) = 0;
  // A message of a failure; shown as any other message where the user
  // interface has no picture for a failure.
  virtual void ErrorBox(const std::u16string& text) { MsgBox(text); }
  // The confirmation dialog: true for OK.
  virtual bool AskYesNo(const std::u16string& text) = 0;
  // True once the program ends (a signal, the session's end) while a question
  // or message was open: it was ended, not answered, the end save has run, and
  // the caller writes nothing more.
  virtual bool Ending() { return false; }
};

// One file-name component made from a name read from a file: separators and
// control characters become '_', the name is cut to 39 characters, and "."
// and ".." become "_" and "__". An empty name gives `fallback`.
std::u16string SafeFileComponent(std::u16string_view name, std::u16string_view fallback);

// True when anything is at the path; a symbolic link is not followed.
bool PathExists(const std::string& path);


// A path in `folder` for a record named `name` that nothing there has and
// that this import has not given out yet (`taken`, which gets it):
// "<name><ext>", else "<name>_2<ext>", "<name>_3<ext>", ... Empty when none
// is found.
std::string UniqueMacroPath(const std::string& folder, const std::u16string& name, const char* ext,
                            std::vector<std::string>& taken);

// True when the stores take `macros` more macros and `bullets` more recoil
// macros within their limits (MACRO_STORE_LIMIT, BULLET_STORE_LIMIT);
// otherwise shows the full store's limit message and returns false.
bool StoresTake(int macros, int bullets, IExchangeUi& ui);

// The message that names the macros an import could not write (each name
// once, in order), in the language of the loaded text file.
std::u16string UnsavedMacrosMessage(const std::vector<std::u16string>& names);

// A key whose macro or recoil macro an export left out because its file
// holds no more: mouse key `key` (0-20) of key set `set` (0-4) of mode `mode`
// (0-2), keyboard key `key` (a slot of layer 0) when `mode` is -1, or the
// keyboard's gesture `key` (0-6) when `mode` is LEFT_OUT_KB_GESTURE.
constexpr int LEFT_OUT_KB_GESTURE = -2;
struct LEFT_OUT_KEY {
  int mode;
  int set;
  int key;
};

// A stored macro of the record's kind that holds what `rec` holds
// (SameMacro) and that its file carries as it is: the file at its home is
// its own by the rule of identity and no edit of it waits to be written. For
// a record an import could not write: its keys play that macro instead of
// losing theirs. 0 when there is none. Takes the profile lock.
DWORD SameMacroOnFile(const ST_MACRO& rec, bool bullet);

// The one rule of a key that loses the macro or recoil macro it named (its
// record could not be written, the user kept the file that was at its place,
// its slot in the file does not decode, or neither the file nor this
// installation holds it): the key gets its default function, and the one
// message of the command names it with that function. Every branch of every
// door that takes a key's macro away calls Lose.
class CKeysLosingMacros {
 public:
  // `key`, at `at`, gets its default function: a mouse key its mode's, a
  // keyboard key its slot's, a gesture the configuration's at its own place.
  // A key lost twice is named once, with what it has last.
  void Lose(KeyInfo& key, const LEFT_OUT_KEY& at);
  bool Empty() const { return m_keys.empty(); }
  // The message naming the keys in key order (mouse keys, keyboard keys,
  // gestures; LeftOutKeysList), a mouse key or gesture with the function it
  // has now; empty when no key lost its macro.
  std::u16string Message() const;

 private:
  struct LOST {
    LEFT_OUT_KEY at;
    KeyInfo now;
  };
  std::vector<LOST> m_keys;
};

// A macro an import could not write whose keys play the same macro that a
// file already carries, and that macro's name.
struct KEPT_MACRO {
  std::u16string imported;
  std::u16string played;
};
std::u16string SameMacrosKeptMessage(const std::vector<KEPT_MACRO>& macros);

// The message of an export that wrote its file without the macros of `keys`,
// in the language of the loaded text file: `textKey` and `english` are the
// message with "%1" for the most macros the file holds and "%2" for the keys
// (LeftOutKeysList).
std::u16string LeftOutKeysMessage(const std::vector<LEFT_OUT_KEY>& keys, int limit, const char16_t* textKey,
                                  const char* english);
// The keys of `keys` named for a message, "; " between them, as every
// message of exports and applies names a key: a mouse key by its mode as the
// mode buttons name it, its key set (1-5) and its number (1-21), as the key
// panel numbers it; a keyboard key by the caption of its default function; a
// gesture by its number ("gesture 2").
std::u16string LeftOutKeysList(const std::vector<LEFT_OUT_KEY>& keys);
// Keyboard keys (slots 0-131) and gestures (KB_MATRIX_KEYS + gesture) named
// for a message, "; " between them: the keys as LeftOutKeysList names them,
// then the gestures ("gesture 2").
std::u16string KbRecordsList(const std::vector<int>& records);

// What a refusal names as refused and left as it was: the text of `key` in
// the loaded text file (`english` when the file lacks it) with "%1" to "%9"
// replaced by `args` (names as ShownName shows them, paths as VisibleName).
struct REFUSED {
  const char16_t* key;
  const char* english;
  std::vector<std::string> args;
};
// The one form of every refusal that names what it refused: `why`, the
// message that says why, then what was refused.
std::u16string RefusalMessage(const std::u16string& why, const REFUSED& what);

// The files a save did not write, each on its own line (the text starts
// with a line break): its name, folder and why, and what stands there now.
std::string NotSavedFileLines(const std::vector<NOT_SAVED>& notSaved);
// After what the profile files were not written: the message says what took
// effect all the same.
enum class NotWrittenAfter { Change, Apply, ProfileImport, KeysImport };
// The one message of a command whose save of the profile files left
// `notSaved` (not empty): what took effect, the files not written, and that
// the change stays in the program and is written at the next save, at the
// latest when the program is closed (which asks if even then not).
std::u16string ProfilesNotWrittenMessage(const std::vector<NOT_SAVED>& notSaved, NotWrittenAfter after);

// The refusals of a new profile whose name `entry` (typed, or the title of
// the profile file `path`) is the name of another profile (`holder`): that
// no profile was added, whose name it is and the name refused, as the
// profile selector shows each.
std::u16string ProfileNotAddedMessage(std::u16string_view entry, const PROFILE& holder);
std::u16string ProfileNotImportedMessage(const std::string& path, std::u16string_view entry, const PROFILE& holder);

// The refusal to give a key a macro past the macros its device plays:
// `limit`, the message that names the limit, then the key refused (a name of
// LeftOutKeysList or KbRecordsList) as not changed.
std::u16string MacroLimitRefusal(const std::u16string& limit, const std::u16string& key);

// The message of an apply that sent `keys` (a list, LeftOutKeysList) without
// function because the macro or recoil macro each plays is missing: its file
// was removed while the program ran, or did not load when it started.
std::u16string MissingMacrosMessage(const std::u16string& keys);

// The message of an export that wrote its file without the macros of `keys`
// since their stores do not hold them (their files were removed while the
// program ran or did not load when it started: the keys show them as
// missing), in the language of the loaded text file.
std::u16string MissingMacrosMessage(const std::vector<LEFT_OUT_KEY>& keys);

// The title of a path: its last component without the extension.
std::string FileTitle(const std::string& path);

// Makes a profile read from an exported file safe to use: texts terminated,
// and every index out of its range (mouse mode, key sets, the mouse modes'
// selected effects, the keyboard's layer, lighting entry and colour group,
// the pad's lighting entry) set to 0.
void RepairImportedProfile(PROFILE* profile);

// The message that tells what MsValuesAsMouseCan changed in the profile
// `name`, one line a value ("Mode 1, DPI level 2: 1100 became 1000"), in the
// language of the loaded text file; empty when nothing changed.
std::u16string MsValuesChangedMessage(const std::u16string& name, const std::vector<MS_VALUE_CHANGE>& changes);
// The refusal of an import (`name` from `path`) whose mouse values have no
// sensible value here (MS_VALUE_CHANGE::senseless): each such value and why.
std::u16string MsValuesRefusedMessage(const std::u16string& name, const std::string& path,
                                      const std::vector<MS_VALUE_CHANGE>& changes);

// True when the store of the key type (5 macros, 12 recoil macros) holds a
// record with the identifier. No trace line when it does not.
bool StoreHasRecord(DWORD type, DWORD id);

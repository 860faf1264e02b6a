// Key-configuration export and import (.kyg, the layout of keycfg.kyg): the
// mouse's key set 0 of each mode with the macros and recoil macros its keys
// run. Importing one makes its key tables the installation's default mouse
// keys and resets the current profile's mouse to them.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"
#include "core/exchange/exchange.h"
#include "core/keys/keycfg.h"
#include "core/store/profile.h"
#include "core/store/prolist.h"

// The image of a profile: key set 0 of modes 0-2; each key of modes 0-2 that
// names a stored macro or recoil macro gets a slot of its own (at most 15)
// holding a copy with a fresh identifier, which the copied key names; the
// keys past the 15th keep their identifiers and go to `leftOut` (when given),
// in key order, and so do the keys whose record their store does not hold
// (it did not load: the key shows it as missing) to `missing`. The profile is
// not changed. Returns the slots used.
int BuildKeyCfgImage(const PROFILE& profile, ST_KEYCFG* out, std::vector<LEFT_OUT_KEY>* leftOut = nullptr,
                     std::vector<LEFT_OUT_KEY>* missing = nullptr);

// The current profile's mouse keys to a file the user chooses. 1 when
// written; a file that cannot be written gives KygExportFailedMessage. A
// written file that left keys' macros out (they did not load, or found no
// slot) is followed by one message naming those keys.
int ExportKeyCfg(IExchangeUi& ui);
int ExportKeyCfgTo(const PROFILE& profile, const std::string& path, IExchangeUi& ui);

// The steps of an import that need no files.
//
// Checks an image read from a file: size and magic. Returns why it is no key
// configuration (for KygOpenFailedMessage when the size is wrong, else
// KygInvalidMessage), empty when the image is good.
std::string CheckKeyCfgImage(const void* data, size_t size, ST_KEYCFG* out);

// One record of a slot that decodes with a known kind (5 macro, 12 recoil
// macro), BufferID and change bits cleared, and the one safe file-name
// component its name gives (the record's name is set to it too).
struct KYG_RECORD {
  int slot;
  BYTE kind;
  ST_MACRO rec;
  std::u16string fileName;
  int leftOut = 0;  // events a macro lost to fit its record (FitMacroToRecord)
};
std::vector<KYG_RECORD> DecodeKeyCfgSlots(const ST_KEYCFG& img);

// The question an import asks before it changes anything: what the current
// profile loses when its mouse block is rebuilt from the defaults with the
// file's keys (InitProfile of the mouse), in the language of the loaded text
// file.
std::u16string KeyCfgImportQuestion(const PROFILE& current);

// A file the user chooses into keycfg.kyg, the default mouse key tables and
// the current profile's mouse block (through `mouse`, the mouse device's
// defaults); pro.dct is written. 1 when imported; the caller then refreshes
// the window (InitUiLayout). The caller checks that the mouse page is shown.
//
// The file must be exactly 27,748 bytes with the magic. A file whose macros
// would take a store past its limit is refused with that store's limit message.
// Then the user is asked (KeyCfgImportQuestion); "no" ends the import with
// nothing changed. Its macros go to the top of the macro folder Mac and its
// recoil macros to that of BMac, where the pickers and the editors list
// them, each under a file name no other file there has and named after it;
// a record whose identifier is already in use here gets a fresh one and the
// keys follow it, unless the same record is already stored. A key that names
// a record which could not be written (or that neither the file nor this
// installation holds) keeps its default (CKeysLosingMacros); those keys, with
// their defaults, and the macros that could not be written are named in one
// message.
int ImportKeyCfg(IExchangeUi& ui, IProfileDefaults* mouse);
int ImportKeyCfgFrom(const std::string& path, IExchangeUi& ui, IProfileDefaults* mouse);

// The messages of an export or import, in the language of the loaded text
// file: the file's path and the reason (core/text/filereason.h).
// The import of `file` that could not write `keycfg`: the keys keep their
// settings; the macros it wrote (`macrosWritten`) stay.
std::u16string KygNotImportedMessage(const std::string& file, const std::string& keycfg, const std::string& reason,
                                     bool macrosWritten);
std::u16string KygExportFailedMessage(const std::string& path, const std::string& reason);
std::u16string KygOpenFailedMessage(const std::string& path, const std::string& reason);
std::u16string KygInvalidMessage(const std::string& path, const std::string& reason);

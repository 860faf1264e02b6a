// Exported profiles (.bkm): one profile with the macros and recoil macros its
// keys use, 85,856 bytes, little-endian, no header. Importing one adds it as
// a new profile and writes its macros into the macro folders and stores.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"
#include "core/exchange/exchange.h"
#include "core/store/macro.h"
#include "core/store/profile.h"

constexpr size_t BKM_FILE_SIZE = 85856;
constexpr int BKM_SLOTS = 20;

// Slot i holds one macro-file image (EncodeMacroFile) whose BufferID byte
// carries the kind (EXPORT_KIND_*), or zeros when unused. Used slots come
// first.
struct ST_BKM {
  PROFILE Profile;
  BYTE Slot[BKM_SLOTS][MACRO_RECORD_SIZE];
};
static_assert(sizeof(ST_BKM) == BKM_FILE_SIZE);
static_assert(offsetof(ST_BKM, Profile) == 0);
static_assert(offsetof(ST_BKM, Slot) == 56256);
static_assert(offsetof(ST_BKM, Slot[1]) == 56256 + 1480);
static_assert(offsetof(ST_BKM, Slot[19]) == 56256 + 1480 * 19);

// The image of a profile: the record as it is, then one slot per distinct
// record that its keys name, in key order (mouse modes 0-2, key sets 0-4,
// keys 0-20 with macros and recoil macros, then keyboard layer 0 and the
// keyboard's gestures with macros only), at most 20; records missing from their store get no slot. Change
// bits are cleared and BufferID holds the kind. The keys whose stored record
// found every slot taken go to `leftOut` (when given), in key order, and the
// keys whose record their store does not hold (it did not load: the key shows
// it as missing) to `missing` (when given). Returns the slots used.
int BuildBkmImage(const PROFILE& profile, ST_BKM* out, std::vector<LEFT_OUT_KEY>* leftOut = nullptr,
                  std::vector<LEFT_OUT_KEY>* missing = nullptr);

// The default file name the save dialog offers: "<name>.bkm", at most 19
// characters, the name made one safe file-name component that ends in no
// blank ("profile" when nothing else is left).
std::u16string BkmDefaultFileName(const PROFILE& profile);

// The current profile to a file the user chooses. 1 when written; a file that
// cannot be written gives BkmExportFailedMessage and keeps any old file. A
// written file without some of the macros its keys name (BuildBkmImage: they
// did not load, or found no slot) is followed by one message naming those
// keys, each under its cause.
int ExportProfileBkm(IExchangeUi& ui);
// The same to a known file, without the save dialog.
int ExportProfileBkmTo(const PROFILE& profile, const std::string& path, IExchangeUi& ui);

// The steps of an import that need no files, in the order the import takes
// them.
//
// Checks an image read from a file (size, magic, identifier) and makes its
// profile safe to use (RepairImportedProfile). Returns why it is no profile
// (for BkmOpenFailedMessage when the size is wrong, else BkmInvalidMessage),
// empty when the image is good.
std::string CheckBkmImage(const void* data, size_t size, ST_BKM* out);

// With [OPT] MacroDir, the folder below Mac and BMac that takes the macros of
// a file with the title `title`: one safe file-name component, whose first
// character becomes '_' when it is '.' or '$' (the start-up walk passes over
// such folders).
std::u16string BkmMacroFolderName(std::u16string_view title);

// The file in a folder below Mac or BMac that holds the title of the .bkm file
// whose import made the folder, when the folder's name is not that title
// itself (".Game" gives "_Game"). The walks pass over it: it is no macro file.
constexpr const char* BKM_TITLE_MARKER = ".bkm-title";

// With [OPT] MacroDir, the folder below Mac and BMac that the import of the
// file titled `title` writes into: the first of BkmMacroFolderName(title) and
// its numbered names ("_Game_2", "_Game_3", ..., NumberedName) that neither
// Mac nor BMac holds as a folder of another file's import, so that imports
// of titles that give the same name (".Game", "$Game", "_Game") never touch
// each other's macros, while a file imported again finds its folder. A
// folder is the title's when its BKM_TITLE_MARKER names the title or, without
// one, when its name is the title itself (so are the folders of imports
// before the marker, and one the user made of that name). Empty when none of
// the first 999 names is free.
std::u16string ChooseBkmMacroFolder(const std::u16string& title);

// One record of a slot that decodes: kind, and the one safe file-name
// component its name becomes (the record's name is set to it too). BufferID
// and the change bits are cleared.
struct BKM_RECORD {
  int slot;
  bool bullet;
  ST_MACRO rec;
  std::u16string fileName;
  int leftOut = 0;  // events a macro lost to fit its record (FitMacroToRecord)
};
// The records of the slots whose first word is not 0 and that decode, each
// made safe by its kind (SafeReadRecord).
std::vector<BKM_RECORD> DecodeBkmSlots(const ST_BKM& img);

// The keys of an imported profile that name records: mouse keys with
// macros and recoil macros, keyboard keys of layer 0 and gestures with
// macros. Each key is handled for the first record that names it only. A key
// that loses its record goes by the one rule of such keys (Lost).
class CBkmKeyMapper {
 public:
  explicit CBkmKeyMapper(PROFILE& profile) : m_p(profile) {}
  // The keys that named `oldId` name `newId`.
  void Remap(DWORD oldId, DWORD newId, bool bullet);
  // The keys that named `oldId` lose it.
  void Reset(DWORD oldId, bool bullet);
  // Keys naming a record their store does not hold lose it; the others are
  // given their macros (GiveMacroToKey).
  void ResetDangling();
  // The keys that lost their records, for the import's one message.
  const CKeysLosingMacros& Lost() const { return m_lost; }

 private:
  template <typename Fn>
  void ForKeysOf(DWORD id, bool bullet, Fn fn);
  PROFILE& m_p;
  CKeysLosingMacros m_lost;
  bool m_msDone[MS_MODE_COUNT * MS_KEYSET_COUNT * MS_KEY_COUNT] = {};
  bool m_kbDone[KB_KEY_SLOTS] = {};
  bool m_gestDone[KB_GESTURE_KEYS] = {};
};

// A file the user chooses, as a new current profile; pro.dct and curid.dct are
// written. Returns the new profile's identifier, which the caller selects
// (SelectProfileById), or 0 when nothing was imported.
//
// A file from outside is handled with care: the list is never given a 13th
// profile; the size and magic must be exact; a slot that does not decode is
// skipped; a file whose macros would take a store past its limit is refused
// with that store's limit message; a macro name becomes one safe file name in
// the folders the start-up walk reads: with [OPT] MacroDir inside the folder
// named after the file (ChooseBkmMacroFolder, which gets BKM_TITLE_MARKER when
// its name is not the title), without it in Mac and BMac themselves; a file
// whose macros would go into a folder the start-up walk does not read (a
// symbolic link, a path past its length, MacroFolderWalkReach) is refused with
// the reason before anything is written; a macro whose file was there before
// the import is replaced only after "yes" and is skipped after "no"; a replace
// keeps the identifier of the record the file held when its store holds it
// (that stored record takes the imported one's contents), so every profile
// naming it still has it, and gives a new one otherwise; a second record of a
// name this import has written gets a file of its own ("<name>_2"), without a
// question; the profile gets the default sound; indexes out of range are set to
// 0; mouse and keyboard keys that name an imported record get the identifier it
// is stored under, and keys that name a record which is neither imported nor
// known here, one that could not be written, or one whose file the user kept,
// get their default function (CKeysLosingMacros). Those keys, with their
// defaults, and the macros that could not be written are named in one message
// after the profile was added. A question that the program's end closes
// (IExchangeUi::Ending) stops the import there: nothing more is written, no
// profile is added.
DWORD ImportProfileBkm(IExchangeUi& ui);
// The same from a known file, without the open dialog.
DWORD ImportProfileBkmFrom(const std::string& path, IExchangeUi& ui);

// The messages of an export or import (shown through IExchangeUi::MsgBox), in
// the language of the loaded text file: the file's path and the reason
// (core/text/filereason.h).
std::u16string BkmCreateFailedMessage(const std::string& path, const std::string& reason);
std::u16string BkmExportFailedMessage(const std::string& path, const std::string& reason);
std::u16string BkmOpenFailedMessage(const std::string& path, const std::string& reason);
std::u16string BkmInvalidMessage(const std::string& path, const std::string& reason);
// The refusal of a profile past the list's limit (MAX_PROFILES), naming it.
std::u16string ProfilesFullMessage();

// The profile list: up to twelve profiles in memory with the current one, and
// their files pro.dct (twelve records back to back) and curid.dct (the current
// profile's identifier) in the user data folder.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/types.h"
#include "core/app/mylist.h"
#include "core/config/dpirules.h"
#include "core/store/profile.h"

constexpr unsigned MAX_PROFILES = 12;
constexpr size_t PRO_DCT_SIZE = PROFILE_SIZE * MAX_PROFILES;  // 675,072 bytes

// What becomes of a file a save could not write, as the program ends.
enum class NotSavedFate {
  Stays,       // a file stands at its place (or on its folder's disk that is away): it stays as it was
  NotCreated,  // none stood there, nor did the program ever read or write one there: none is made
  LeftAsGone,  // the user moved or removed the file the program knew there: it is not made again
};
// What the program knows of the place of a file it could not write.
struct NOT_SAVED_PLACE {
  bool fileThere = false;     // a file stands there, or the place could not be looked at
  bool away = false;          // its folder's disk is away: what shows there now tells nothing of the file
  bool programsFile = false;  // the program read or wrote the file there (a macro's home)
  bool userTookIt = false;    // the write found the file the program knew there moved or removed
};
// The one rule that says what becomes of a file not written, for every
// message that names one.
NotSavedFate NotSavedFateOf(const NOT_SAVED_PLACE& place);

// A file a save could not write: its path, why (a clause of
// core/text/filereason.h, in the language of the loaded texts) and what
// becomes of it.
struct NOT_SAVED {
  std::string path;
  std::string reason;
  NotSavedFate fate = NotSavedFate::Stays;
};
// What a save that could not write `path` leaves, from what the caller knows
// of the place and, unless its disk is away, a look at the disk right after
// the failed write: every door that names a file not saved makes it here.
NOT_SAVED NotSavedFile(const std::string& path, std::string reason, NOT_SAVED_PLACE known = {});

// What the profile list asks of a device object: the defaults of its block in
// a new profile. The device objects implement it.
class IProfileDefaults {
 public:
  virtual ~IProfileDefaults() = default;
  virtual void InitProfile(PROFILE* profile) = 0;
};

// The list and the current record are changed only on the user-interface
// thread and always under the profile lock (core/store/profilelock.h), which
// an apply worker holds while it copies the current profile; reads on the
// user-interface thread need no lock.
class CProList {
 public:
  CProList();
  virtual ~CProList();
  CProList(const CProList&) = delete;
  CProList& operator=(const CProList&) = delete;

  PROFILE* GetCur() const { return m_pCur; }
  // Makes a record of the list current; null clears it, other records are ignored.
  void SetCur(PROFILE* profile);

  // Builds a new record into dest: zeros, magic, a fresh identifier, the
  // devices' defaults (mouse, keyboard, pad), the name cut to 19 characters.
  void NewProfile(const char16_t* name, PROFILE* dest);
  // Appends a copy; null for a null record, a full list (twelve records) or a
  // failed allocation.
  PROFILE* AddProfile(const PROFILE* profile);
  void RemoveAll();
  PROFILE* GetAt(unsigned index) const;
  PROFILE* FindById(DWORD id) const;
  void RemoveById(DWORD id);
  int IndexOf(const PROFILE* profile) const;
  unsigned GetCount() const { return m_List.GetCount(); }
  void ForEach(const std::function<void(PROFILE*)>& fn) const;
  // The rule of a profile's name at every door (adding, renaming, importing):
  // whether `name`, as a profile would keep it (cut to 19 characters), is
  // the name of a profile of the list other than the one of `exceptId`,
  // without regard to case in any script (SameTextAnyCase). Such a name is
  // refused.
  bool NameTaken(std::u16string_view name, DWORD exceptId = 0) const;
  // The profile other than the one of `exceptId` whose name `name` is by
  // that rule (the first in list order), or null: a refusal names it.
  const PROFILE* NameHolder(std::u16string_view name, DWORD exceptId = 0) const;

  // Reads pro.dct; the number of records loaded. A missing file empties the
  // list; one that cannot be read whole leaves the list as it was. Of a file
  // of another size, the whole records within the first twelve load. A file
  // that is there but cannot be read, or holds no profile and is not all
  // zeros, is kept under another name (keepfile.h; a link stays, and what is
  // kept is a copy of the file it names) and the user told. One with profiles
  // that load beside records that do not, or of another size, is kept as a
  // copy, pro.dct is written at once with the profiles that loaded, and the
  // user is told of the rest. When no copy can be kept (a link to a file
  // this user may not read, a full disk, a file of more than 64 MiB) the
  // user is told, and the next save keeps the file as it is under the kept
  // name before it writes (SaveOwnFile), telling where it went. A pro.dct that is not a file (a folder, a FIFO, a
  // socket) is told and left where it is. A link whose file cannot be
  // reached (its folder not mounted yet) loads nothing and is held
  // (linkhold.h): no save of this run writes through it. A gesture the
  // keyboard would play as a key, or together with another gesture, is
  // moved off that place; the user is told once.
  int LoadProfiles();
  // A slot of pro.dct that holds something but no profile (not all zeros,
  // yet its identifier is 0, its magic is wrong, or the file ends inside it):
  // its place, 0 to 11, and its name when the name field reads as one (else
  // empty).
  struct LostRecord {
    unsigned slot;
    std::u16string name;
  };
  // The same from a pro.dct image already in memory, of any size: the whole
  // records among its first twelve load; the slots that did not load go to
  // `lost` when given.
  int LoadProfilesFromImage(const void* data, size_t size, std::vector<LostRecord>* lost = nullptr);
  // The mouse values the last load changed to what this mouse can take
  // (MsValuesAsMouseCan), profile by profile, for the window to tell once the
  // start is done; taking them empties the list. A profile laid out for
  // another sensor of the configuration is left for that mouse while [MS]
  // AutoSw takes the sensor the mouse reports.
  struct MsValuesChanged {
    std::u16string name;
    std::vector<MS_VALUE_CHANGE> changes;
  };
  std::vector<MsValuesChanged> TakeMsValuesChanged() { return std::exchange(m_msChanged, {}); }
  // Writes pro.dct by the save rule (SaveOwnFile, keepfile.h); 1 on success,
  // 0 (the old file kept, the failure logged and shown) otherwise. A pro.dct
  // that is not a file is never replaced: the save is refused and the user
  // told. One that the load could not keep is kept now (the user told
  // where). A held link is not written through: the save is refused and the
  // user told. Given `notSaved`, a pro.dct not saved is added there, with
  // why, for the caller's one message, instead of told on its own.
  int SaveProfiles(std::vector<NOT_SAVED>* notSaved = nullptr);
  // The identifier in curid.dct; 0 when the file is missing. Missing bytes
  // count as 0, and a file shorter than 4 bytes is kept under another name;
  // a longer one gives its first 4 bytes but is not read whole: the next
  // save keeps it (keepfile.h).
  // A link whose file cannot be reached reads as 0 and is held (linkhold.h).
  DWORD ReadCurId();
  // Writes the current record's identifier to curid.dct by the save rule
  // (SaveOwnFile); 1 on success or when there is no current record. A curid.dct that is not a file is never
  // replaced: the user is told. A held link is not written through (0,
  // logged). `notSaved` as for SaveProfiles.
  int WriteCurId(std::vector<NOT_SAVED>* notSaved = nullptr);

  static std::string ProDctPath();
  static std::string CurIdPath();

  // The device objects that give new profiles their defaults; null when that
  // device is not configured.
  IProfileDefaults* m_pMsDev = nullptr;
  IProfileDefaults* m_pKbDev = nullptr;
  IProfileDefaults* m_pPadDev = nullptr;

 private:
  // pro.dct could not be kept at the load: the next save keeps it (it is
  // not the file the program read, keepfile.h) and `tell` tells the user
  // where it went.
  void HoldUntilKept(std::function<void(const std::string& kept)> tell);
  // Keeps a pro.dct from which no profile loaded (KeepDamagedFile), or
  // holds it and tells the user when that fails.
  void KeepWhenUnread(const std::string& path, const std::string& reason);
  // Moves the loaded profiles' gestures that the keyboard would play as a
  // key or as another gesture (MoveKbGesturesOffKeys), and tells the user
  // once.
  void MoveGesturesOffKeys();

  PROFILE* m_pCur = nullptr;
  CMyList m_List;
  std::function<void(const std::string& kept)> m_tellKept;
  std::vector<MsValuesChanged> m_msChanged;
};

extern CProList g_ProList;
// The current profile of g_ProList, possibly null.
PROFILE* GetCurProfile();

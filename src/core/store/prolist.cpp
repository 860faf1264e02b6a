#include "core/store/prolist.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/keys/gun.h"
#include "core/keys/kbgest.h"
#include "core/store/keepfile.h"
#include "core/store/linkhold.h"
#include "core/store/macro.h"
#include "core/store/profilelock.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

CProList g_ProList;

namespace {

void TraceRemove(void* element) {
  const auto* p = static_cast<const PROFILE*>(element);
  OutputDebugString(StrFormat("Remove profile(0x%08x) from list, ID= 0x%08x",
                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)), p->dwId)
                        .c_str());
}

void ReportWriteFailure(const std::string& path, int err) {
  TellWhenDone(ToUtf8(FileFailureMessage(u"tc_cannot_write", "Cannot write %1: %2", path, FileErrorReason(err))),
                "Error", MB_OK | MB_ICONERROR);
}

// Why a save of `path` that gave `saved` (errno `err`) did not write it.
std::string NotSavedReason(SaveResult saved, const std::string& path, int err) {
  switch (saved) {
    case SaveResult::Held:
      return MessageText(u"tc_reason_link_away",
                         "it is a symbolic link to a place that could not be reached when the program started");
    case SaveResult::NotAFile:
      return NotAFileReason(path);
    case SaveResult::NotKept:
      return MessageText(u"tc_reason_not_read", "it is not the file the program read or last wrote there");
    case SaveResult::Saved:
    case SaveResult::Failed:
      break;
  }
  return FileErrorReason(err);
}

}  // namespace

CProList::CProList() {
  m_List.Init(sizeof(PROFILE), TraceRemove);
  // The game-mode option lives in the current profile.
  if (this == &g_ProList) SetCurrentProfileSource(GetCurProfile);
}

PROFILE* GetCurProfile() { return g_ProList.GetCur(); }

CProList::~CProList() { RemoveAll(); }

std::string CProList::ProDctPath() { return g_szAppDataDir + "pro.dct"; }
std::string CProList::CurIdPath() { return g_szAppDataDir + "curid.dct"; }

void CProList::SetCur(PROFILE* profile) {
  CProfileLock lock;
  if (!profile || IndexOf(profile) >= 0) m_pCur = profile;
}

bool CProList::NameTaken(std::u16string_view name, DWORD exceptId) const {
  return NameHolder(name, exceptId) != nullptr;
}

const PROFILE* CProList::NameHolder(std::u16string_view name, DWORD exceptId) const {
  const std::u16string_view kept = name.substr(0, PROFILE_NAME_CHARS - 1);
  const PROFILE* holder = nullptr;
  ForEach([&](PROFILE* p) {
    if (!holder && p->dwId != exceptId && SameTextAnyCase(U16View(p->szName, PROFILE_NAME_CHARS), kept)) holder = p;
  });
  return holder;
}

void CProList::NewProfile(const char16_t* name, PROFILE* dest) {
  if (!name || !dest) return;
  std::memset(dest, 0, sizeof *dest);
  dest->dwMagic = PROFILE_MAGIC;
  DWORD id;
  do {
    id = NewId();
  } while (FindById(id));
  dest->dwId = id;
  if (m_pMsDev) m_pMsDev->InitProfile(dest);
  if (m_pKbDev) m_pKbDev->InitProfile(dest);
  if (m_pPadDev) m_pPadDev->InitProfile(dest);
  U16Copy(dest->szName, std::u16string_view(name, U16Len(name, PROFILE_NAME_CHARS)));
}

PROFILE* CProList::AddProfile(const PROFILE* profile) {
  if (!profile || m_List.GetCount() >= MAX_PROFILES) return nullptr;
  auto* copy = static_cast<PROFILE*>(CMyList::AllocElement(sizeof(PROFILE)));
  if (!copy) return nullptr;
  std::memcpy(copy, profile, sizeof(PROFILE));
  CProfileLock lock;
  if (!m_List.AddTail(copy)) {
    std::free(copy);
    return nullptr;
  }
  return copy;
}

void CProList::RemoveAll() {
  CProfileLock lock;
  m_pCur = nullptr;
  m_List.RemoveAll();
}

PROFILE* CProList::GetAt(unsigned index) const { return static_cast<PROFILE*>(m_List.GetAt(index)); }

PROFILE* CProList::FindById(DWORD id) const {
  for (MYLIST_NODE* n = m_List.GetHead(); n; n = n->pNext) {
    auto* p = static_cast<PROFILE*>(n->pData);
    if (p && p->dwId == id) return p;
  }
  return nullptr;
}

void CProList::RemoveById(DWORD id) {
  CProfileLock lock;
  for (MYLIST_NODE* n = m_List.GetHead(); n; n = n->pNext) {
    auto* p = static_cast<PROFILE*>(n->pData);
    if (p && p->dwId == id) {
      if (p == m_pCur) m_pCur = nullptr;
      m_List.RemoveNode(n);
      return;
    }
  }
}

int CProList::IndexOf(const PROFILE* profile) const {
  if (!profile) return -1;
  int i = 0;
  for (MYLIST_NODE* n = m_List.GetHead(); n; n = n->pNext, ++i)
    if (n->pData == profile) return i;
  return -1;
}

void CProList::ForEach(const std::function<void(PROFILE*)>& fn) const {
  for (MYLIST_NODE* n = m_List.GetHead(); n; n = n->pNext)
    if (n->pData) fn(static_cast<PROFILE*>(n->pData));
}

namespace {

// A file that is there (a regular file, not a link) and so is the user's,
// though it could not be read.
bool IsUsersFile(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An open that failed because nothing is there to read: no file, a link to
// nothing or a loop of links. Any other failure (no permission, an error of
// the disk, no file handles left) leaves a file there that is the user's.
bool NothingThere(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG; }

bool AllZero(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// The name of a record that did not load, when its field holds a terminated,
// non-empty text of printable characters; else empty.
std::u16string ReadableName(const PROFILE& p) {
  const size_t len = U16Len(p.szName, PROFILE_NAME_CHARS);
  if (len == 0 || len == PROFILE_NAME_CHARS) return {};
  for (size_t i = 0; i < len; ++i) {
    const char16_t c = p.szName[i];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFE || c == 0xFFFF) return {};
    const bool high = c >= 0xD800 && c < 0xDC00, low = c >= 0xDC00 && c < 0xE000;
    if (low) return {};
    if (high) {
      if (i + 1 >= len || p.szName[i + 1] < 0xDC00 || p.szName[i + 1] >= 0xE000) return {};
      ++i;
    }
  }
  return std::u16string(p.szName, len);
}

// The name and the folder (with its trailing '/') of a kept file, as the
// messages give them: beside pro.dct, or beside the file a link names.
std::string KeptName(const std::string& kept) { return kept.substr(kept.rfind('/') + 1); }
std::string KeptFolder(const std::string& kept) { return kept.substr(0, kept.rfind('/') + 1); }

// The records of pro.dct that did not load, by place and name, for the user.
std::string PlacesText(const std::vector<CProList::LostRecord>& lost) {
  std::string list;
  for (const CProList::LostRecord& r : lost) {
    if (!list.empty()) list += "; ";
    const std::string place = std::to_string(r.slot + 1);
    list += r.name.empty() ? MessageText(u"tc_prodct_place", "place %1 of 12, its name cannot be read", {place})
                           : MessageText(u"tc_prodct_place_named", "place %1 of 12, named \"%2\"",
                                         {place, ToUtf8(r.name)});
  }
  return list;
}

// The user's message for a pro.dct whose records did not all load, kept as
// `kept` in the user data folder.
std::string LostRecordsMessage(const std::vector<CProList::LostRecord>& lost, const std::string& kept) {
  return MessageText(u"tc_prodct_lost",
                     "These profiles in %1 could not be loaded: %2. The file was kept as it is under the name %3 in "
                     "the folder %4, and the program goes on with the other profiles.",
                     {"pro.dct", PlacesText(lost), KeptName(kept), KeptFolder(kept)});
}

// The user's message for a pro.dct of another size than twelve records,
// kept as `kept`: its size, the records in it that did not load, and that the
// program goes on with those that did.
std::string WrongSizeMessage(size_t fileSize, const std::vector<CProList::LostRecord>& lost,
                             const std::string& kept) {
  std::string text = MessageText(u"tc_prodct_size",
                                 "The file %1 holds %2 bytes instead of %3, the size of twelve profiles. It was kept "
                                 "as it is under the name %4 in the folder %5, and the program goes on with the "
                                 "profiles that could be read from it.",
                                 {"pro.dct", std::to_string(fileSize), std::to_string(PRO_DCT_SIZE),
                                  KeptName(kept), KeptFolder(kept)});
  if (!lost.empty())
    text += "\n" + MessageText(u"tc_prodct_size_lost", "These profiles in it could not be loaded: %1.",
                               {PlacesText(lost)});
  return text;
}

// The user's message for a pro.dct that is kept as it is, since no copy of
// it could be made (`err`) before the profiles are saved over it: whether
// some profiles loaded, and those that did not.
std::string NoCopyMessage(bool someLoaded, const std::vector<CProList::LostRecord>& lost, int err) {
  std::string text =
      someLoaded
          ? MessageText(u"tc_prodct_nocopy",
                        "%1 in the folder %2 could not be loaded whole, and no copy of the file could be kept there "
                        "(%3). The program goes on with the profiles that loaded, but does not save them over the "
                        "file while no copy of it is kept: make room on the disk or move the file away, and the "
                        "next save keeps the copy and writes the profiles.",
                        {"pro.dct", g_szAppDataDir, FileErrorReason(err)})
          : MessageText(u"tc_prodct_unread",
                        "No profile could be loaded from %1 in the folder %2, and no copy of the file could be kept "
                        "there (%3). The program goes on without them, but does not save its profiles over the "
                        "file while no copy of it is kept: make the file readable, make room on the disk or move "
                        "the file away, and the next save keeps the copy and writes the profiles.",
                        {"pro.dct", g_szAppDataDir, FileErrorReason(err)});
  if (!lost.empty())
    text += "\n" + MessageText(u"tc_prodct_size_lost", "These profiles in it could not be loaded: %1.",
                               {PlacesText(lost)});
  return text;
}

}  // namespace

void CProList::HoldUntilKept(std::function<void(const std::string& kept)> tell) {
  m_tellKept = std::move(tell);
  g_pfnLog("Save pro: %s is kept aside by the next save", ProDctPath().c_str());
}

void CProList::KeepWhenUnread(const std::string& path, const std::string& reason) {
  if (!KeepDamagedFile(path, reason).empty()) return;
  // Neither renamed nor copied (a link to a file this user may not read, a
  // full disk): the file stays, and the next save keeps it.
  const int err = errno;
  HoldUntilKept([path, reason](const std::string& kept) { TellKeptAside(path, kept, reason); });
  TellWhenDone(NoCopyMessage(false, {}, err), "Warning", MB_OK | MB_ICONWARNING);
}

int CProList::LoadProfiles() {
  const std::string path = ProDctPath();
  // Each load finds out anew whether pro.dct must be kept before a save.
  m_tellKept = nullptr;
  std::unique_ptr<unsigned char[]> image(new (std::nothrow) unsigned char[PRO_DCT_SIZE]);
  if (!image) return 0;
  // A link into a folder not there (not mounted yet) is not "no profiles
  // saved yet": nothing is read, and no save of this run writes through it.
  if (linkhold::HoldIfOutOfReach(path)) {
    RemoveAll();
    return 0;
  }
  using folders::ReadResult;
  folders::ReadInfo info;
  // A file of another size is read up to its twelve records: those of them
  // that are whole load.
  switch (folders::ReadFileExact(path, image.get(), PRO_DCT_SIZE, folders::SizeRule::UpTo, false, &info)) {
    case ReadResult::Ok:
      break;
    case ReadResult::CannotOpen: {
      const int err = errno;
      g_pfnLog("Open pro file err=%d", err);
      RemoveAll();
      // Only a missing file is no profiles; one that cannot be opened (also
      // through a link) is kept before the next save replaces it.
      if (!NothingThere(err)) KeepWhenUnread(path, FileErrorReason(err));
      return 0;
    }
    case ReadResult::NotRegular:
      g_pfnLog("Profile has wrong size");
      TellWhenDone(
                    MessageText(u"tc_prodct_notfile",
                                "%1 in the folder %2 is not a file (it is a folder or another special entry), so no "
                                "profile could be loaded from it. The program goes on, but does not save its "
                                "profiles over it: move or rename it, and the next save writes the profiles.",
                                {"pro.dct", g_szAppDataDir}),
                    "Warning", MB_OK | MB_ICONWARNING);
      return 0;
    case ReadResult::Empty:
      if (info.fileSize == 0) break;  // a file of no bytes: of the wrong size
      [[fallthrough]];
    case ReadResult::WrongSize:
    case ReadResult::Short:
      KeepWhenUnread(path, MessageText(u"tc_reason_not_whole", "it cannot be read whole"));
      return 0;
  }
  const bool wrongSize = info.fileSize != PRO_DCT_SIZE;
  if (wrongSize) g_pfnLog("Profile has wrong size");
  const std::string sizeReason = MessageText(u"tc_reason_size", "it is %1 bytes long, not %2",
                                             {std::to_string(info.fileSize), std::to_string(PRO_DCT_SIZE)});
  std::vector<LostRecord> lost;
  const int loaded = LoadProfilesFromImage(image.get(), info.got, &lost);
  MoveGesturesOffKeys();
  // What loaded whole is the program's: a save may take its place. A file of
  // which something did not load is not: a save keeps it first.
  const bool allLoaded = !wrongSize && lost.empty() && (loaded > 0 || AllZero(image.get(), PRO_DCT_SIZE));
  if (allLoaded) folders::NoteKnownRead(path, info);
  if (loaded == 0) {
    // No profile at all, yet not the empty list the program writes: the file
    // is set aside whole, as nothing of it has to stay in pro.dct.
    if (wrongSize)
      KeepWhenUnread(path, sizeReason);
    else if (!allLoaded)
      KeepWhenUnread(path, MessageText(u"tc_reason_no_profile", "it holds no profile"));
    return loaded;
  }
  if (allLoaded) return loaded;
  // The user's file is kept as it is, and pro.dct holds the profiles that
  // loaded from this moment on, not only from the next save: an end without
  // that save (a crash, a kill) must not leave the next start without them.
  const std::string reason = wrongSize ? sizeReason : StrFormat("%zu of its records do not load", lost.size());
  // Tells the user what was left out and where the copy is.
  auto tell = [wrongSize, fileSize = info.fileSize, lost](const std::string& kept) {
    TellWhenDone(wrongSize ? WrongSizeMessage(fileSize, lost, kept) : LostRecordsMessage(lost, kept),
                  "Warning", MB_OK | MB_ICONWARNING);
  };
  const std::string kept = KeepCopyAside(path, reason);
  if (kept.empty()) {
    // Without the copy the file stays as it is, the profiles that loaded in
    // it, and no save writes over it until a copy is kept.
    const int err = errno;
    HoldUntilKept(tell);
    TellWhenDone(NoCopyMessage(true, lost, err), "Warning", MB_OK | MB_ICONWARNING);
    return loaded;
  }
  if (SaveProfiles()) g_pfnLog("Save pro: wrote the %d profiles that loaded", loaded);
  tell(kept);
  return loaded;
}

int CProList::LoadProfilesFromImage(const void* data, size_t size, std::vector<LostRecord>* lost) {
  if (!data) return 0;
  CProfileLock lock;
  RemoveAll();
  m_msChanged.clear();
  const MOUSE_CAN can = MouseCanNow();
  int loaded = 0;
  auto* slot = static_cast<PROFILE*>(CMyList::AllocElement(sizeof(PROFILE)));
  if (!slot) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (unsigned i = 0; i < MAX_PROFILES && size_t(i) * sizeof(PROFILE) < size; ++i) {
    const size_t at = size_t(i) * sizeof(PROFILE);
    const size_t have = std::min(sizeof(PROFILE), size - at);
    std::memset(slot, 0, sizeof(PROFILE));
    std::memcpy(slot, bytes + at, have);
    if (AllZero(reinterpret_cast<const unsigned char*>(slot), sizeof(PROFILE))) continue;
    // The end of a record cut short is gone: it does not load, whatever its
    // first bytes say.
    if (have < sizeof(PROFILE) || !IsProfileInUse(*slot)) {
      if (have < sizeof(PROFILE))
        g_pfnLog("Profile slot %u: cut short at %zu of %zu bytes", i, have, sizeof(PROFILE));
      else
        g_pfnLog("Profile slot %u: not a profile (ID 0x%08x, magic 0x%08x)", i, slot->dwId, slot->dwMagic);
      if (lost)
        lost->push_back({i, have >= offsetof(PROFILE, dwReserved1) ? ReadableName(*slot) : std::u16string()});
      continue;
    }
    RepairProfile(slot);
    // A file a sync tool put here may hold another mouse's values.
    const DWORD laidOut = slot->Ms.nSensor;
    if (!gVar.Ms.AutoSw || laidOut == can.sensor || !FindSensorCfg(laidOut)) {
      std::vector<MS_VALUE_CHANGE> changed = MsValuesAsMouseCan(slot, can);
      if (!changed.empty()) m_msChanged.push_back({U16Str(slot->szName), std::move(changed)});
    }
    // A repeated identifier would make the second record unreachable by id
    // (and deleting it would delete the first): it gets a fresh one.
    if (FindById(slot->dwId)) {
      DWORD id;
      do {
        id = NewId();
      } while (FindById(id));
      g_pfnLog("Profile slot %u: repeated ID 0x%08x, new ID 0x%08x", i, slot->dwId, id);
      slot->dwId = id;
    }
    if (AddProfile(slot)) ++loaded;
  }
  std::free(slot);
  return loaded;
}

void CProList::MoveGesturesOffKeys() {
  std::vector<KB_GESTURES_MOVED> moved;
  {
    CProfileLock lock;
    ForEach([&moved](PROFILE* p) {
      std::vector<KB_GESTURE_MOVE> m = MoveKbGesturesOffKeys(p);
      if (!m.empty()) moved.push_back({U16Str(p->szName), std::move(m)});
    });
  }
  if (!moved.empty()) TellWhenDone(ToUtf8(KbGesturesMovedMessage(moved)), "Warning", MB_OK | MB_ICONWARNING);
}

NotSavedFate NotSavedFateOf(const NOT_SAVED_PLACE& place) {
  // On a disk that is away the file is as the program last knew it.
  if (place.away) return place.programsFile ? NotSavedFate::Stays : NotSavedFate::NotCreated;
  if (place.fileThere) return NotSavedFate::Stays;
  return place.programsFile || place.userTookIt ? NotSavedFate::LeftAsGone : NotSavedFate::NotCreated;
}

NOT_SAVED NotSavedFile(const std::string& path, std::string reason, NOT_SAVED_PLACE known) {
  struct stat st{};
  // A file that cannot be looked at is taken as there: it is not said to be missing.
  if (!known.away)
    known.fileThere = !path.empty() && (lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR));
  return {path, std::move(reason), NotSavedFateOf(known)};
}

int CProList::SaveProfiles(std::vector<NOT_SAVED>* notSaved) {
  std::unique_ptr<PROFILE[]> slots(new (std::nothrow) PROFILE[MAX_PROFILES]);
  if (!slots) {
    if (notSaved) notSaved->push_back(NotSavedFile(ProDctPath(), FileErrorReason(ENOMEM)));
    return 0;
  }
  std::memset(static_cast<void*>(slots.get()), 0, PRO_DCT_SIZE);
  unsigned used = 0;
  for (MYLIST_NODE* n = m_List.GetHead(); n && used < MAX_PROFILES; n = n->pNext) {
    auto* p = static_cast<const PROFILE*>(n->pData);
    if (p && p->dwId != 0) std::memcpy(&slots[used++], p, sizeof(PROFILE));
  }
  const std::string path = ProDctPath();
  // Taken out while the save runs: a save the box telling of the kept file
  // lets in (a signal ending the program) finds the file written.
  std::function<void(const std::string&)> tell = std::move(m_tellKept);
  m_tellKept = nullptr;
  SaveResult saved = SaveOwnFile(path, slots.get(), PRO_DCT_SIZE, tell);
  const int err = errno;
  if (saved != SaveResult::Saved && !HoldsUnsavedChange(path, slots.get(), PRO_DCT_SIZE)) {
    g_pfnLog("Save %s: not written (err=%d), but it holds these profiles already", path.c_str(), err);
    saved = SaveResult::Saved;
  }
  if (saved != SaveResult::Saved && !m_tellKept) m_tellKept = std::move(tell);
  if (saved != SaveResult::Saved && notSaved) {
    g_pfnLog("Save %s: not saved, err=%d", path.c_str(), err);
    notSaved->push_back(NotSavedFile(path, NotSavedReason(saved, path, err)));
    return 0;
  }
  switch (saved) {
    case SaveResult::Saved:
      return 1;
    case SaveResult::Held:
      TellWhenDone(linkhold::RefusedMessage(path), "Error", MB_OK | MB_ICONERROR);
      return 0;
    case SaveResult::NotAFile:
      TellWhenDone(
                    MessageText(u"tc_prodct_nosave",
                                "The profiles were not saved: %1 in the folder %2 is not a file, and the program "
                                "does not write over it. Move or rename it, and the next save writes the profiles.",
                                {"pro.dct", g_szAppDataDir}),
                    "Error", MB_OK | MB_ICONERROR);
      return 0;
    case SaveResult::NotKept:
      return 0;
    case SaveResult::Failed:
    case SaveResult::Gone:  // not asked for: only a macro's save is
      break;
  }
  g_pfnLog("Save pro: WriteFile err=%d", err);
  ReportWriteFailure(path, err);
  return 0;
}

DWORD CProList::ReadCurId() {
  const std::string path = CurIdPath();
  if (linkhold::HoldIfOutOfReach(path)) return 0;
  // Bytes the file does not hold count as 0.
  unsigned char b[4] = {0, 0, 0, 0};
  folders::ReadInfo info;
  const folders::ReadResult r = folders::ReadFileExact(path, b, sizeof b, folders::SizeRule::UpTo, false, &info);
  // Only a file of exactly 4 bytes is read whole: a longer one gives its
  // first 4, and the next save keeps it before writing.
  folders::NoteKnownRead(path, info);
  if (r == folders::ReadResult::CannotOpen) {
    const int err = errno;
    if (err != ENOENT && IsUsersFile(path))
      KeepDamagedFile(path, FileErrorReason(err));
    return 0;
  }
  // The short file itself is kept, not written over.
  if (info.got < sizeof b && IsUsersFile(path))
    KeepDamagedFile(path, MessageText(u"tc_reason_short", "it ended after %1 of %2 bytes",
                                      {std::to_string(info.got), std::to_string(sizeof b)}));
  return DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
}

int CProList::WriteCurId(std::vector<NOT_SAVED>* notSaved) {
  if (!m_pCur) return 1;
  const DWORD id = m_pCur->dwId;
  const unsigned char b[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                              static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
  const std::string path = CurIdPath();
  // A held link: the user was told at start; a box at every save would only
  // repeat it.
  SaveResult saved = SaveOwnFile(path, b, sizeof b);
  const int err = errno;
  if (saved != SaveResult::Saved && !HoldsUnsavedChange(path, b, sizeof b)) {
    g_pfnLog("Save %s: not written (err=%d), but it holds this identifier already", path.c_str(), err);
    saved = SaveResult::Saved;
  }
  if (saved != SaveResult::Saved && notSaved) {
    g_pfnLog("Save %s: not saved, err=%d", path.c_str(), err);
    notSaved->push_back(NotSavedFile(path, NotSavedReason(saved, path, err)));
    return 0;
  }
  switch (saved) {
    case SaveResult::Saved:
      return 1;
    case SaveResult::Held:
    case SaveResult::NotKept:
      return 0;
    case SaveResult::NotAFile:
      TellWhenDone(
                    MessageText(u"tc_curid_nosave",
                                "The current profile was not saved: %1 in the folder %2 is not a file, and the "
                                "program does not write over it. Move or rename it, and the next save writes it.",
                                {"curid.dct", g_szAppDataDir}),
                    "Error", MB_OK | MB_ICONERROR);
      return 0;
    case SaveResult::Failed:
    case SaveResult::Gone:  // not asked for: only a macro's save is
      break;
  }
  g_pfnLog("Save curid: WriteFile err=%d", err);
  ReportWriteFailure(path, err);
  return 0;
}

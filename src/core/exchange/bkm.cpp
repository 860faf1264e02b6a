#include "core/exchange/bkm.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "base/blankname.h"
#include "base/shownname.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/defkeys.h"
#include "core/keys/kbgest.h"
#include "core/store/bulletrules.h"
#include "core/store/macroexchange.h"  // LastPathName
#include "core/store/macrofile.h"
#include "core/store/macroidentity.h"
#include "core/store/macroids.h"
#include "core/store/macrowatch.h"
#include "platform/msgbox.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/folders.h"

namespace {

bool IsRecordKey(DWORD type) { return type == FUN_TYPE_MACRO || type == FUN_TYPE_BULLET; }

// Copies a stored record into the next free slot unless the image already
// holds it or is full; a key whose stored record finds the image full is
// noted in `leftOut`, one whose record the store lacks in `missing`.
struct SlotFiller {
  ST_BKM* img;
  std::vector<LEFT_OUT_KEY>* leftOut;
  std::vector<LEFT_OUT_KEY>* missing;
  int used = 0;
  std::array<DWORD, BKM_SLOTS> ids{};

  void Add(DWORD type, DWORD id, const LEFT_OUT_KEY& key) {
    const ST_MACRO* rec = type == FUN_TYPE_BULLET ? FindBullet(id) : FindMacro(id);
    if (!rec) {
      if (missing) missing->push_back(key);
      return;
    }
    for (int i = 0; i < used; ++i)
      if (ids[i] == rec->dwId) return;
    if (used >= BKM_SLOTS) {
      if (leftOut) leftOut->push_back(key);
      return;
    }
    ST_MACRO copy = *rec;
    copy.dwFlags &= ~MACRO_FLAGS_CHANGED;
    copy.BufferID = static_cast<BYTE>(type);
    EncodeMacroFile(&copy, img->Slot[used]);
    ids[used++] = rec->dwId;
  }
};

// A fresh identifier that no profile of the list carries either.
DWORD NewProfileId() {
  for (;;) {
    const DWORD id = NewId();
    if (!g_ProList.FindById(id)) return id;
  }
}

// The identifier a record replacing the macro file at `path` keeps, so that
// every key naming the file's macro finds the new record: the macro the
// file is by the rule of identity (MacroOfFile; recoil-macro store for
// `bullet`): a stored one, or, when the file did not load, the identifier it
// carries (also one whose first bytes alone read) unless a record of either
// store holds it. 0 when there is none (a copy of another macro included).
DWORD ReplacedIdOfFile(const std::string& path, bool bullet) {
  CProfileLock lock;
  const DWORD id = MacroOfFile(bullet ? MACRO_KIND_BULLET : MACRO_KIND_MACRO, path);
  if (id != 0 && (bullet ? FindBullet(id) : FindMacro(id))) return id;
  return id != 0 && !IsMacroIdInUse(id) ? id : 0;
}

// Whose import a folder below Mac or BMac holds, for ChooseBkmMacroFolder.
enum class FolderOwner { Nobody, Title, Other };
FolderOwner OwnerOf(const std::string& folder, const std::u16string& name, const std::u16string& title) {
  if (!PathExists(folder)) return FolderOwner::Nobody;
  std::string marked;
  if (folders::ReadFileAll(folder + "/" + BKM_TITLE_MARKER, marked, 4096, true))
    return FromUtf8(marked) == title ? FolderOwner::Title : FolderOwner::Other;
  return name == title ? FolderOwner::Title : FolderOwner::Other;
}

// The message that refuses an import whose macros would go into `base` (Mac
// or BMac) or its sub-folder `sub` where the start-up walk does not read
// them; empty when it reads them there. The folder is named below the user
// data folder, whose path may be longer than the message box is wide.
std::u16string WalkRefusal(const std::string& base, const std::string& sub) {
  const std::string folder = sub.empty() ? LastPathName(base) : LastPathName(base) + "/" + sub;
  const MacroWalkReach reach = MacroFolderWalkReach(base, sub);
  if (reach == MacroWalkReach::Read) return {};
  const bool link = reach == MacroWalkReach::Link;
  g_pfnLog("ImportProfileBkm: %s/%s %s, nothing imported", base.c_str(), sub.c_str(),
           link ? "is a symbolic link" : "has too long a path");
  if (link)
    return FromUtf8(MessageText(u"tc_import_link",
                                "The profile was not imported: the folder %1 in the data folder, where its macros "
                                "would go, is a symbolic link, and the program reads no macros through a link when "
                                "it starts.",
                                {folder}));
  return FromUtf8(MessageText(u"tc_import_too_long",
                              "The profile was not imported: the path of the data folder is so long that its macro "
                              "folder %1 would pass the %2 characters up to which the program reads macro folders "
                              "when it starts.",
                              {folder, std::to_string(MACRO_WALK_MAX_PATH)}));
}

}  // namespace

std::u16string ChooseBkmMacroFolder(const std::u16string& title) {
  const std::u16string first = BkmMacroFolderName(title);
  for (int n = 1; n < 1000; ++n) {
    const std::u16string name = NumberedName(first, n);
    const std::string sub = "/" + ToUtf8(name);
    if (OwnerOf(GetMacroFolder() + sub, name, title) != FolderOwner::Other &&
        OwnerOf(GetBulletDir() + sub, name, title) != FolderOwner::Other)
      return name;
  }
  return {};
}

namespace {

// The sub-folder of `bases` (Mac, BMac or both) that the macros of the file
// titled `title` go into: ChooseBkmMacroFolder's with [OPT] MacroDir, with
// its title marker, and none without it (the start-up walk reads only Mac
// and BMac themselves then). False, with the message shown and nothing
// written, when there is none or the walk would not read it.
bool PrepareMacroFolders(const std::u16string& title, const std::vector<std::string>& bases, IExchangeUi& ui,
                         std::string* sub) {
  std::u16string name;
  if (gVar.Opt.MacroDir) {
    name = ChooseBkmMacroFolder(title);
    if (name.empty()) {
      g_pfnLog("ImportProfileBkm: no free macro folder for %s", ToUtf8(title).c_str());
      ui.ErrorBox(BkmCreateFailedMessage(GetMacroFolder() + "/" + ToUtf8(BkmMacroFolderName(title)),
                                       MessageText(u"tc_reason_no_folder", "no free folder name is left")));
      return false;
    }
  }
  *sub = ToUtf8(name);
  for (const std::string& base : bases) {
    const std::u16string refusal = WalkRefusal(base, *sub);
    if (!refusal.empty()) {
      ui.MsgBox(refusal);
      return false;
    }
  }
  // A folder whose name is not the title keeps the title for the next import.
  if (sub->empty() || name == title) return true;
  const std::string text = ToUtf8(title);
  for (const std::string& base : bases) {
    const std::string marker = base + "/" + *sub + "/" + BKM_TITLE_MARKER;
    if (!PathExists(marker) && !MyWriteFile(marker, text.data(), text.size()))
      g_pfnLog("ImportProfileBkm: cannot write %s", marker.c_str());
  }
  return true;
}

}  // namespace

template <typename Fn>
void CBkmKeyMapper::ForKeysOf(DWORD id, bool bullet, Fn fn) {
  int i = 0;
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    for (int s = 0; s < MS_KEYSET_COUNT; ++s)
      for (int k = 0; k < MS_KEY_COUNT; ++k, ++i) {
        KeyInfo& key = m_p.Ms.Mode[m].Keys[s][k];
        if (!m_msDone[i] && IsRecordKey(FuncType(key)) && key.dwMacroId == id) {
          fn(key, LEFT_OUT_KEY{m, s, k});
          m_msDone[i] = true;
        }
      }
  if (bullet) return;
  for (int s = 0; s < KB_KEY_SLOTS; ++s) {
    KeyInfo& key = m_p.Kb.Keys[s];
    if (!m_kbDone[s] && FuncType(key) == FUN_TYPE_MACRO && key.dwMacroId == id) {
      fn(key, LEFT_OUT_KEY{-1, 0, s});
      m_kbDone[s] = true;
    }
  }
  for (int g = 0; g < KB_GESTURE_KEYS; ++g) {
    KeyInfo& key = m_p.Kb.GestKeys[g];
    if (!m_gestDone[g] && FuncType(key) == FUN_TYPE_MACRO && key.dwMacroId == id) {
      fn(key, LEFT_OUT_KEY{LEFT_OUT_KB_GESTURE, 0, g});
      m_gestDone[g] = true;
    }
  }
}

void CBkmKeyMapper::Remap(DWORD oldId, DWORD newId, bool bullet) {
  ForKeysOf(oldId, bullet, [&](KeyInfo& k, const LEFT_OUT_KEY&) { k.dwMacroId = newId; });
}

void CBkmKeyMapper::Reset(DWORD oldId, bool bullet) {
  ForKeysOf(oldId, bullet, [&](KeyInfo& k, const LEFT_OUT_KEY& at) { m_lost.Lose(k, at); });
}

void CBkmKeyMapper::ResetDangling() {
  const auto check = [this](KeyInfo& key, const LEFT_OUT_KEY& at, bool bullets) {
    const DWORD type = FuncType(key);
    const bool names = type == FUN_TYPE_MACRO || (bullets && type == FUN_TYPE_BULLET);
    if (!names || StoreHasRecord(type, key.dwMacroId)) {
      GiveMacroToKey(key);
      return;
    }
    g_pfnLog("ImportProfileBkm: key %d/%d/%d names no record (0x%x), default set", at.mode, at.set, at.key,
             key.dwMacroId);
    m_lost.Lose(key, at);
  };
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    for (int s = 0; s < MS_KEYSET_COUNT; ++s)
      for (int k = 0; k < MS_KEY_COUNT; ++k) check(m_p.Ms.Mode[m].Keys[s][k], {m, s, k}, true);
  for (int s = 0; s < KB_KEY_SLOTS; ++s) check(m_p.Kb.Keys[s], {-1, 0, s}, false);
  for (int g = 0; g < KB_GESTURE_KEYS; ++g) check(m_p.Kb.GestKeys[g], {LEFT_OUT_KB_GESTURE, 0, g}, false);
}

std::string CheckBkmImage(const void* data, size_t size, ST_BKM* out) {
  if (!data || size != sizeof(ST_BKM)) {
    folders::ReadInfo info;
    info.fileSize = data ? size : 0;
    return ReadFailureReason(folders::ReadResult::WrongSize, 0, info, sizeof(ST_BKM));
  }
  if (data != out) std::memcpy(out, data, sizeof *out);
  if (out->Profile.dwMagic != PROFILE_MAGIC)
    return MessageText(u"tc_reason_not_profile", "it holds no exported profile");
  if (out->Profile.dwId == 0) return MessageText(u"tc_reason_profile_id", "its profile has no identifier");
  RepairImportedProfile(&out->Profile);
  return {};
}

std::u16string BkmCreateFailedMessage(const std::string& path, const std::string& reason) {
  return FileFailureMessage(u"tc_bkm_create_failed", "Create profile failed: %1 cannot be written (%2).", path,
                            reason);
}

std::u16string BkmExportFailedMessage(const std::string& path, const std::string& reason) {
  return FileFailureMessage(u"tc_bkm_export_failed", "Export profile failed: %1 cannot be written (%2).", path,
                            reason);
}

std::u16string BkmOpenFailedMessage(const std::string& path, const std::string& reason) {
  return FileFailureMessage(u"tc_bkm_open_failed", "Open profile failed: %1 cannot be read (%2).", path, reason);
}

std::u16string BkmInvalidMessage(const std::string& path, const std::string& reason) {
  return FileFailureMessage(u"tc_bkm_invalid", "This is not a valid profile: %1 (%2).", path, reason);
}

std::u16string ProfilesFullMessage() {
  return FromUtf8(MessageText(u"tc_profiles_full",
                              "The number of profiles has reached its maximum: at most %1 profiles.",
                              {std::to_string(MAX_PROFILES)}));
}

std::u16string BkmMacroFolderName(std::u16string_view title) {
  std::u16string name = SafeFileComponent(title, u"import");
  if (!IsImportableFolderName(name)) name[0] = u'_';
  return name;
}

std::vector<BKM_RECORD> DecodeBkmSlots(const ST_BKM& img) {
  std::vector<BKM_RECORD> out;
  for (int i = 0; i < BKM_SLOTS; ++i) {
    DWORD first;
    std::memcpy(&first, img.Slot[i], sizeof first);
    if (first == 0) continue;
    BKM_RECORD r{i, false, {}, {}, 0};
    if (!DecodeMacroImage(img.Slot[i], MACRO_RECORD_SIZE, &r.rec)) {
      g_pfnLog("ImportProfileBkm: slot %d does not decode, skipped", i);
      continue;
    }
    r.bullet = r.rec.BufferID == EXPORT_KIND_BULLET;
    r.leftOut = SafeReadRecord(&r.rec, r.bullet ? MACRO_KIND_BULLET : MACRO_KIND_MACRO);
    r.rec.BufferID = 0;
    r.rec.dwFlags &= ~MACRO_FLAGS_CHANGED;
    r.fileName = SafeFileComponent(U16Str(r.rec.szName), u"macro");
    U16Copy(r.rec.szName, r.fileName);
    out.push_back(r);
  }
  return out;
}

int BuildBkmImage(const PROFILE& profile, ST_BKM* out, std::vector<LEFT_OUT_KEY>* leftOut,
                  std::vector<LEFT_OUT_KEY>* missing) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  std::memcpy(&out->Profile, &profile, sizeof profile);
  SlotFiller f{out, leftOut, missing};
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    for (int s = 0; s < MS_KEYSET_COUNT; ++s)
      for (int k = 0; k < MS_KEY_COUNT; ++k) {
        const KeyInfo& key = profile.Ms.Mode[m].Keys[s][k];
        if (IsRecordKey(FuncType(key))) f.Add(FuncType(key), key.dwMacroId, {m, s, k});
      }
  for (int k = 0; k < KB_KEY_SLOTS; ++k)
    if (FuncType(profile.Kb.Keys[k]) == FUN_TYPE_MACRO) f.Add(FUN_TYPE_MACRO, profile.Kb.Keys[k].dwMacroId, {-1, 0, k});
  for (int g = 0; g < KB_GESTURE_KEYS; ++g)
    if (FuncType(profile.Kb.GestKeys[g]) == FUN_TYPE_MACRO)
      f.Add(FUN_TYPE_MACRO, profile.Kb.GestKeys[g].dwMacroId, {LEFT_OUT_KB_GESTURE, 0, g});
  return f.used;
}

std::u16string BkmDefaultFileName(const PROFILE& profile) {
  constexpr size_t kMax = 19;
  const std::u16string ext = u".bkm";
  std::u16string name = SafeFileComponent(U16Str(profile.szName), u"profile");
  name.resize(std::min(name.size(), kMax - ext.size()));
  // A cut that ends in blanks would offer a name ending in a space.
  while (!name.empty() && IsBlankName(name.substr(name.size() - 1))) name.pop_back();
  if (name.empty()) name = u"profile";
  return name + ext;
}

int ExportProfileBkm(IExchangeUi& ui) {
  const PROFILE* cur = g_ProList.GetCur();
  if (!cur) return 0;
  const std::string path = ui.ChooseSaveFile(BkmDefaultFileName(*cur), ".bkm");
  if (path.empty()) return 0;
  return ExportProfileBkmTo(*cur, path, ui);
}

int ExportProfileBkmTo(const PROFILE& profile, const std::string& path, IExchangeUi& ui) {
  auto img = std::make_unique<ST_BKM>();
  std::vector<LEFT_OUT_KEY> leftOut, missing;
  {
    CProfileLock lock;
    BuildBkmImage(profile, img.get(), &leftOut, &missing);
  }
  if (!folders::WriteFileAtomic(path, img.get(), sizeof *img)) {
    const int err = errno;
    g_pfnLog("ExportProfileBkm: cannot write %s, errno %d", VisibleName(path).c_str(), err);
    ui.ErrorBox(BkmExportFailedMessage(path, FileErrorReason(err)));
    return 0;
  }
  std::u16string told;
  if (!missing.empty())
    told = MissingMacrosMessage(missing);
  if (!leftOut.empty())
    told += (told.empty() ? u"" : u"\n\n") +
            LeftOutKeysMessage(leftOut, BKM_SLOTS, u"tc_bkm_left_out",
                               "The file holds at most %1 macros; the macros of these keys were left out, and "
                               "imported elsewhere the keys get their default functions: %2");
  if (!told.empty()) ui.MsgBox(told);
  return 1;
}

DWORD ImportProfileBkm(IExchangeUi& ui) {
  if (g_ProList.GetCount() >= MAX_PROFILES) {
    ui.ErrorBox(ProfilesFullMessage());
    return 0;
  }
  const std::string path = ui.ChooseOpenFile(".bkm");
  if (path.empty()) return 0;
  return ImportProfileBkmFrom(path, ui);
}

DWORD ImportProfileBkmFrom(const std::string& path, IExchangeUi& ui) {
  // What it tells, and what its saves queue, waits until it is done: its
  // questions run the event loop with the change half made.
  CHoldNotices notices;
  if (g_ProList.GetCount() >= MAX_PROFILES) {
    ui.ErrorBox(ProfilesFullMessage());
    return 0;
  }
  const std::u16string title = FromUtf8(FileTitle(path));
  const std::u16string name = title.substr(0, PROFILE_NAME_CHARS - 1);
  if (const PROFILE* holder = g_ProList.NameHolder(name)) {
    ui.ErrorBox(ProfileNotImportedMessage(path, name, *holder));
    return 0;
  }

  auto img = std::make_unique<ST_BKM>();
  folders::ReadInfo info;
  errno = 0;
  const folders::ReadResult read = folders::ReadFileExact(path, img.get(), sizeof *img, folders::SizeRule::Exact,
                                                          false, &info);
  if (read != folders::ReadResult::Ok) {
    ui.ErrorBox(BkmOpenFailedMessage(path, ReadFailureReason(read, errno, info, sizeof *img)));
    return 0;
  }
  if (const std::string bad = CheckBkmImage(img.get(), sizeof *img, img.get()); !bad.empty()) {
    ui.ErrorBox(BkmInvalidMessage(path, bad));
    return 0;
  }
  PROFILE& p = img->Profile;
  // Its mouse values become what this mouse can take; values no mouse has
  // refuse the file before anything is written.
  const std::vector<MS_VALUE_CHANGE> changed = MsValuesAsMouseCan(&p, MouseCanNow());
  if (AnySenseless(changed)) {
    ui.ErrorBox(MsValuesRefusedMessage(name, path, changed));
    return 0;
  }
  std::vector<BKM_RECORD> records = DecodeBkmSlots(*img);
  const auto bullets = std::count_if(records.begin(), records.end(), [](const BKM_RECORD& r) { return r.bullet; });
  if (!StoresTake(int(records.size() - size_t(bullets)), int(bullets), ui)) return 0;

  std::vector<std::string> bases;  // the folders that get files
  if (size_t(bullets) < records.size()) bases.push_back(GetMacroFolder());
  if (bullets > 0) bases.push_back(GetBulletDir());
  std::string sub;
  if (!PrepareMacroFolders(title, bases, ui, &sub)) return 0;
  const std::string folder = sub.empty() ? std::string() : "/" + sub;
  // A take-in of the folders while a question is open meets each file this
  // import wrote as its macro's, in its store.
  std::optional<CMacroFolderHold> hold(std::in_place);
  CBkmKeyMapper keys(p);
  std::vector<std::string> taken;       // the files this import writes
  std::vector<std::u16string> unsaved;  // the names of records it could not write
  std::vector<KEPT_MACRO> kept;         // records it could not write whose keys play the same macro
  std::vector<std::u16string> cut;      // the names of macros cut to their record
  for (BKM_RECORD& r : records) {
    const char* ext = r.bullet ? ".mcb" : ".mcf";
    const std::string base = (r.bullet ? GetBulletDir() : GetMacroFolder()) + folder;
    std::string target = MacroFilePath(base, r.fileName, ext);
    DWORD id = 0;
    if (std::find(taken.begin(), taken.end(), target) != taken.end()) {
      // Another record of this file has the name: this one gets a file of its own.
      target = UniqueMacroPath(base, r.fileName, ext, taken);
    } else {
      if (PathExists(target)) {
        const std::u16string ask = g_Text.tc_macro_msg8() + u"  " + r.fileName + u",  " + g_Text.tc_macro_msg35();
        if (!ui.AskYesNo(ask)) {
          // Ended by the program's end rather than answered: its end save
          // has run, and nothing more is written.
          if (ui.Ending()) {
            g_pfnLog("ImportProfileBkm: the program ends, the import stops at %s", target.c_str());
            return 0;
          }
          keys.Reset(r.rec.dwId, r.bullet);
          continue;
        }
        // The user agreed to replace the file that is there: the save may take its place.
        if (struct stat there{}; stat(target.c_str(), &there) == 0) {
          folders::NoteKnownFile(there);
          folders::NoteKnownBytesOf(target, target);
        }
        // The replaced macro keeps its identifier, loaded or not, so that every profile naming it finds it.
        id = ReplacedIdOfFile(target, r.bullet);
      }
      taken.push_back(target);
    }
    const bool replace = id != 0;
    if (!replace) id = NewId();
    const DWORD oldId = r.rec.dwId;
    r.rec.dwId = id;
    // A record written under a numbered name is named after its file.
    if (!target.empty()) NameAfterFile(&r.rec, FromUtf8(FileTitle(target)));
    const int kind = r.bullet ? MACRO_KIND_BULLET : MACRO_KIND_MACRO;
    if (target.empty() || SaveMacroAtHome(kind, &r.rec, target, IsMacroLocked(&r.rec)).status != MacroWrite::Written) {
      g_pfnLog("ImportProfileBkm: cannot write %s", target.c_str());
      // A key never names what only memory holds: it plays the same macro
      // that a file carries, or gets its default function, told.
      if (const DWORD same = SameMacroOnFile(r.rec, r.bullet)) {
        g_pfnLog("ImportProfileBkm: its keys play 0x%x, the same macro", same);
        CProfileLock lock;
        const ST_MACRO* have = r.bullet ? FindBullet(same) : FindMacro(same);
        kept.push_back({r.fileName, have ? MacroName(have) : r.fileName});
        keys.Remap(oldId, same, r.bullet);
        continue;
      }
      unsaved.push_back(r.fileName);
      keys.Reset(oldId, r.bullet);
      continue;
    }
    keys.Remap(oldId, id, r.bullet);
    if (r.leftOut > 0) cut.push_back(MacroName(&r.rec));
    CProfileLock lock;
    ST_MACRO* stored = replace ? (r.bullet ? FindBullet(id) : FindMacro(id)) : nullptr;
    if (stored) {
      // Updated in place; a device buffer it holds during an apply stays its own.
      const BYTE buffer = stored->BufferID;
      *stored = r.rec;
      stored->BufferID = buffer;
    } else if (r.bullet) {
      AddBullet(&r.rec);
    } else {
      AddMacro(&r.rec);
    }
  }
  keys.ResetDangling();
  // The records have joined: the folders are taken in and the homes kept
  // now, before anything is told.
  hold.reset();

  p.dwId = NewProfileId();
  U16Copy(p.szName, name);
  U16Copy(p.szSound, FromUtf8(g_szModuleDir + "DrvSound.wav"));
  // Gestures the keyboard would play as a key, or with another gesture.
  const std::vector<KB_GESTURE_MOVE> moved = MoveKbGesturesOffKeys(&p);
  PROFILE* added;
  {
    CProfileLock lock;
    added = g_ProList.AddProfile(&p);
    if (added) g_ProList.SetCur(added);
  }
  if (!added) {
    ui.ErrorBox(ProfilesFullMessage());
    return 0;
  }
  std::vector<NOT_SAVED> notSaved;
  g_ProList.SaveProfiles(&notSaved);
  g_ProList.WriteCurId(&notSaved);
  if (!notSaved.empty()) ui.ErrorBox(ProfilesNotWrittenMessage(notSaved, NotWrittenAfter::ProfileImport));
  // What became of the profile and its macros, told at once.
  std::u16string told;
  const auto tell = [&told](const std::u16string& text) { told += (told.empty() ? u"" : u"\n\n") + text; };
  if (!changed.empty()) tell(MsValuesChangedMessage(name, changed));
  if (!moved.empty()) tell(KbGesturesMovedMessage({{name, moved}}));
  if (!unsaved.empty()) tell(UnsavedMacrosMessage(unsaved));
  if (!keys.Lost().Empty()) tell(keys.Lost().Message());
  if (!kept.empty()) tell(SameMacrosKeptMessage(kept));
  if (!cut.empty()) tell(MacrosCutOnImportMessage(cut));
  if (!told.empty()) ui.MsgBox(told);
  return added->dwId;
}

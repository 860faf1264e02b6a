#include "core/exchange/kyg.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/defkeys.h"
#include "core/keys/keycfg.h"
#include "core/store/linkhold.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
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

ST_MACRO* FindInStore(DWORD type, DWORD id) { return LookUpStored(type == FUN_TYPE_BULLET ? 1 : 0, id); }

}  // namespace

int BuildKeyCfgImage(const PROFILE& profile, ST_KEYCFG* out, std::vector<LEFT_OUT_KEY>* leftOut,
                     std::vector<LEFT_OUT_KEY>* missing) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  out->dwMagic = KEYCFG_MAGIC;
  for (int m = 0; m < MS_MODE_COUNT; ++m) std::memcpy(out->Keys[m], profile.Ms.Mode[m].Keys[0], sizeof out->Keys[m]);
  int used = 0;
  std::array<DWORD, KEYCFG_MACRO_SLOTS> given{};
  for (int m = 0; m < MS_MODE_COUNT; ++m) {
    for (int k = 0; k < MS_KEY_COUNT; ++k) {
      KeyInfo& key = out->Keys[m][k];
      const DWORD type = FuncType(key);
      if (!IsRecordKey(type)) continue;
      const ST_MACRO* rec = type == FUN_TYPE_BULLET ? FindBullet(key.dwMacroId) : FindMacro(key.dwMacroId);
      if (!rec) {
        if (missing) missing->push_back({m, 0, k});
        continue;
      }
      if (used >= KEYCFG_MACRO_SLOTS) {
        if (leftOut) leftOut->push_back({m, 0, k});
        continue;
      }
      ST_MACRO copy = *rec;
      // Identifiers a few hundred milliseconds apart can repeat; every slot
      // needs its own.
      DWORD id;
      do id = NewId();
      while (std::find(given.begin(), given.begin() + used, id) != given.begin() + used);
      copy.dwId = id;
      copy.dwFlags &= ~MACRO_FLAGS_CHANGED;
      copy.BufferID = static_cast<BYTE>(type);
      key.dwMacroId = id;
      EncodeMacroFile(&copy, out->Macro[used]);
      given[used++] = id;
    }
  }
  return used;
}

int ExportKeyCfg(IExchangeUi& ui) {
  const PROFILE* cur = g_ProList.GetCur();
  if (!cur) return 0;
  const std::string path = ui.ChooseSaveFile(u"keycfg.kyg", ".kyg");
  if (path.empty()) return 0;
  return ExportKeyCfgTo(*cur, path, ui);
}

int ExportKeyCfgTo(const PROFILE& profile, const std::string& path, IExchangeUi& ui) {
  auto img = std::make_unique<ST_KEYCFG>();
  std::vector<LEFT_OUT_KEY> leftOut, missing;
  {
    CProfileLock lock;
    BuildKeyCfgImage(profile, img.get(), &leftOut, &missing);
  }
  if (!folders::WriteFileAtomic(path, img.get(), sizeof *img)) {
    const int err = errno;
    g_pfnLog("ExportKeyCfg: cannot write %s, errno %d", VisibleName(path).c_str(), err);
    ui.ErrorBox(KygExportFailedMessage(path, FileErrorReason(err)));
    return 0;
  }
  std::u16string told;
  if (!missing.empty()) told = MissingMacrosMessage(missing);
  if (!leftOut.empty())
    told += (told.empty() ? u"" : u"\n\n") +
            LeftOutKeysMessage(leftOut, KEYCFG_MACRO_SLOTS, u"tc_kyg_left_out",
                               "The file holds the macros of at most %1 keys; the macros of these keys were left "
                               "out, and imported elsewhere the keys get their default functions: %2");
  if (!told.empty()) ui.MsgBox(told);
  return 1;
}

std::string CheckKeyCfgImage(const void* data, size_t size, ST_KEYCFG* out) {
  if (!data || size != sizeof(ST_KEYCFG)) {
    folders::ReadInfo info;
    info.fileSize = data ? size : 0;
    return ReadFailureReason(folders::ReadResult::WrongSize, 0, info, sizeof(ST_KEYCFG));
  }
  if (data != out) std::memcpy(out, data, sizeof *out);
  if (out->dwMagic != KEYCFG_MAGIC)
    return MessageText(u"tc_reason_not_keycfg", "it holds no exported key configuration");
  return {};
}

std::u16string KygExportFailedMessage(const std::string& path, const std::string& reason) {
  return FileFailureMessage(u"tc_kyg_export_failed", "Export key configuration failed: %1 cannot be written (%2).",
                            path, reason);
}

std::u16string KygNotImportedMessage(const std::string& file, const std::string& keycfg, const std::string& reason,
                                     bool macrosWritten) {
  std::string text = MessageText(u"tc_kyg_not_imported",
                                 "The key settings of %1 were not imported, as %2 cannot be written (%3). The keys "
                                 "keep the settings they had, in the program and on the device.",
                                 {VisibleName(file), VisibleName(keycfg), reason});
  if (macrosWritten)
    text += " " + MessageText(u"tc_kyg_macros_stay",
                              "The macros of the file that were written stay in the macro folders.");
  return FromUtf8(text);
}

std::u16string KygOpenFailedMessage(const std::string& path, const std::string& reason) {
  return FileFailureMessage(u"tc_kyg_open_failed", "Open keycfg failed: %1 cannot be read (%2).", path, reason);
}

std::u16string KygInvalidMessage(const std::string& path, const std::string& reason) {
  return FileFailureMessage(u"tc_kyg_invalid", "This is not a valid keycfg: %1 (%2).", path, reason);
}

std::vector<KYG_RECORD> DecodeKeyCfgSlots(const ST_KEYCFG& img) {
  std::vector<KYG_RECORD> out;
  for (int i = 0; i < KEYCFG_MACRO_SLOTS; ++i) {
    KYG_RECORD r{i, 0, {}, {}, 0};
    if (!DecodeMacroImage(img.Macro[i], KEYCFG_MACRO_SIZE, &r.rec)) {
      // An unused slot is zeros; anything else was written with another key or is damaged.
      if (std::any_of(std::begin(img.Macro[i]), std::end(img.Macro[i]), [](BYTE b) { return b != 0; }))
        g_pfnLog("ImportKeyCfg: slot %d does not decode, skipped", i);
      continue;
    }
    r.kind = r.rec.BufferID;
    r.rec.BufferID = 0;
    r.rec.dwFlags &= ~MACRO_FLAGS_CHANGED;
    if (r.kind != EXPORT_KIND_MACRO && r.kind != EXPORT_KIND_BULLET) continue;
    r.leftOut = SafeReadRecord(&r.rec, r.kind == EXPORT_KIND_BULLET ? MACRO_KIND_BULLET : MACRO_KIND_MACRO);
    r.fileName = SafeFileComponent(U16Str(r.rec.szName), u"macro");
    U16Copy(r.rec.szName, r.fileName);
    out.push_back(r);
  }
  return out;
}

std::u16string KeyCfgImportQuestion(const PROFILE& current) {
  return FromUtf8(MessageText(u"tc_kyg_replaces",
                              "Import? The mouse of the profile \"%1\" is reset to the defaults with the file's keys: "
                              "in all modes it loses its keys of every key set, DPI levels, report rate, pointer "
                              "settings, lighting and game mode option.",
                              {U8Str(current.szName)}));
}

int ImportKeyCfg(IExchangeUi& ui, IProfileDefaults* mouse) {
  if (!g_ProList.GetCur()) return 0;
  const std::string path = ui.ChooseOpenFile(".kyg");
  if (path.empty()) return 0;
  return ImportKeyCfgFrom(path, ui, mouse);
}

int ImportKeyCfgFrom(const std::string& path, IExchangeUi& ui, IProfileDefaults* mouse) {
  // What it tells, and what its saves queue, waits until it is done: its
  // questions run the event loop with the change half made.
  CHoldNotices notices;
  PROFILE* cur = g_ProList.GetCur();
  if (!cur) return 0;
  // keycfg.kyg a link that could not be reached at start: the import would
  // write through it over a file the program never read. Refused before
  // anything is written.
  if (linkhold::Refuses(KeyCfgPath())) {
    ui.MsgBox(FromUtf8(linkhold::RefusedMessage(KeyCfgPath())));
    return 0;
  }
  auto img = std::make_unique<ST_KEYCFG>();
  folders::ReadInfo info;
  errno = 0;
  const folders::ReadResult read = folders::ReadFileExact(path, img.get(), sizeof *img, folders::SizeRule::Exact,
                                                          false, &info);
  if (read != folders::ReadResult::Ok) {
    ui.ErrorBox(KygOpenFailedMessage(path, ReadFailureReason(read, errno, info, sizeof *img)));
    return 0;
  }
  if (const std::string bad = CheckKeyCfgImage(img.get(), sizeof *img, img.get()); !bad.empty()) {
    ui.ErrorBox(KygInvalidMessage(path, bad));
    return 0;
  }

  const std::vector<KYG_RECORD> records = DecodeKeyCfgSlots(*img);
  // A file the stores cannot take is refused before anything is written.
  {
    int macros = 0, bullets = 0;
    std::vector<DWORD> seen;
    for (const KYG_RECORD& r : records) {
      const DWORD id = r.rec.dwId;
      const bool repeated = std::find(seen.begin(), seen.end(), id) != seen.end();
      seen.push_back(id);
      const ST_MACRO* have = id != 0 && !repeated ? FindInStore(r.kind, id) : nullptr;
      if (have && SameMacro(*have, r.rec)) continue;  // imported before: nothing to add
      ++(r.kind == EXPORT_KIND_BULLET ? bullets : macros);
    }
    if (!StoresTake(macros, bullets, ui)) return 0;
  }
  if (!ui.AskYesNo(KeyCfgImportQuestion(*cur))) return 0;

  // The macros go to the top of the folders the pickers and the editors
  // list: what a key plays is a macro the user sees and edits under the
  // name the key shows. A take-in of the folders meets each file this
  // import wrote as its macro's, in its store.
  std::optional<CMacroFolderHold> hold(std::in_place);
  std::vector<DWORD> seen;
  std::vector<std::string> taken;
  std::vector<std::u16string> unsaved;
  std::vector<KEPT_MACRO> kept;     // records not written whose keys play the same macro
  int written = 0;  // the macros written into the folders
  std::vector<std::u16string> cut;  // the names of macros cut to their record
  std::array<std::array<bool, MS_KEY_COUNT>, MS_MODE_COUNT> moved{};
  for (KYG_RECORD r : records) {
    ST_MACRO& rec = r.rec;
    const DWORD oldId = rec.dwId;
    const bool repeated = std::find(seen.begin(), seen.end(), oldId) != seen.end();
    if (oldId == 0 || repeated) {
      rec.dwId = NewId();  // its keys stay with the first record of that identifier
    } else if (IsMacroIdInUse(oldId) || IsMacroIdNamedByKeys(oldId)) {
      // Held by a record, or named by a key whose macro did not load: the
      // file's record and keys take a fresh identifier.
      const ST_MACRO* have = FindInStore(r.kind, oldId);
      if (have && SameMacro(*have, rec)) {  // imported before: nothing to add
        seen.push_back(oldId);
        continue;
      }
      rec.dwId = NewId();
      for (int m = 0; m < MS_MODE_COUNT; ++m)
        for (int k = 0; k < MS_KEY_COUNT; ++k) {
          KeyInfo& key = img->Keys[m][k];
          if (!moved[m][k] && FuncType(key) == r.kind && key.dwMacroId == oldId) {
            key.dwMacroId = rec.dwId;
            moved[m][k] = true;
          }
        }
    }
    seen.push_back(oldId);
    if (rec.dwId != oldId) {
      ST_MACRO slot = rec;
      slot.BufferID = r.kind;
      EncodeMacroFile(&slot, img->Macro[r.slot]);
    }

    const bool bullet = r.kind == EXPORT_KIND_BULLET;
    const std::string target =
        UniqueMacroPath(bullet ? GetBulletDir() : GetMacroFolder(), r.fileName, bullet ? ".mcb" : ".mcf", taken);
    // A record written under a numbered name is named after its file.
    if (!target.empty()) NameAfterFile(&rec, FromUtf8(FileTitle(target)));
    const int kind = bullet ? MACRO_KIND_BULLET : MACRO_KIND_MACRO;
    if (target.empty() || SaveMacroAtHome(kind, &rec, target, IsMacroLocked(&rec)).status != MacroWrite::Written) {
      g_pfnLog("ImportKeyCfg: slot %d not written", r.slot);
      // A key never names what only memory holds: it plays the same macro
      // that a file carries, or gets its default function below, told.
      if (const DWORD same = SameMacroOnFile(rec, bullet)) {
        g_pfnLog("ImportKeyCfg: its keys play 0x%x, the same macro", same);
        for (int m = 0; m < MS_MODE_COUNT; ++m)
          for (int k = 0; k < MS_KEY_COUNT; ++k) {
            KeyInfo& key = img->Keys[m][k];
            if (FuncType(key) == r.kind && key.dwMacroId == rec.dwId) {
              key.dwMacroId = same;
              moved[m][k] = true;
            }
          }
        CProfileLock lock;
        const ST_MACRO* have = FindInStore(r.kind, same);
        kept.push_back({r.fileName, have ? MacroName(have) : r.fileName});
        continue;
      }
      unsaved.push_back(r.fileName);
      continue;
    }
    if (r.leftOut > 0) cut.push_back(MacroName(&rec));
    ++written;
    CProfileLock lock;
    if (bullet)
      AddBullet(&rec);
    else
      AddMacro(&rec);
  }
  // A key naming a record that neither joined a store nor was there (it
  // could not be written, its slot does not decode or has no known kind, the
  // file carries none) loses it: it keeps the default it had, so that no
  // table names a missing record, and is named. The others are given their
  // macros.
  CKeysLosingMacros lost;
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    for (int k = 0; k < MS_KEY_COUNT; ++k) {
      KeyInfo& key = img->Keys[m][k];
      const DWORD type = FuncType(key);
      if (IsRecordKey(type) && !StoreHasRecord(type, key.dwMacroId)) {
        g_pfnLog("ImportKeyCfg: mode %d key %d names no record (0x%x), default kept", m, k, key.dwMacroId);
        lost.Lose(key, {m, 0, k});
      } else {
        GiveMacroToKey(key);
      }
    }

  // The records have joined: the folders are taken in and the homes kept
  // now, before anything is told.
  hold.reset();
  errno = 0;
  if (!WriteKeyCfgFile(img.get(), sizeof *img)) {
    const int err = errno ? errno : EIO;
    ui.ErrorBox(KygNotImportedMessage(path, KeyCfgPath(), FileErrorReason(err), written > 0));
    return 0;
  }
  // The functions come from the file; the rows and matrix indexes stay those
  // of the sensor configuration, as when keycfg.kyg is read at start-up.
  {
    CProfileLock lock;
    for (int m = 0; m < MS_MODE_COUNT; ++m)
      for (int k = 0; k < MS_KEY_COUNT; ++k) {
        KeyInfo key = img->Keys[m][k];
        key.rcRow = g_defMsKEY[m][k].rcRow;
        key.dwMatrixInx = g_defMsKEY[m][k].dwMatrixInx;
        g_defMsKEY[m][k] = key;
      }
    if (mouse) mouse->InitProfile(cur);
  }
  std::vector<NOT_SAVED> notSaved;
  g_ProList.SaveProfiles(&notSaved);
  if (!notSaved.empty()) ui.ErrorBox(ProfilesNotWrittenMessage(notSaved, NotWrittenAfter::KeysImport));
  // What became of the macros, told at once.
  std::u16string told;
  const auto tell = [&told](const std::u16string& text) { told += (told.empty() ? u"" : u"\n\n") + text; };
  if (!unsaved.empty()) tell(UnsavedMacrosMessage(unsaved));
  if (!lost.Empty()) tell(lost.Message());
  if (!kept.empty()) tell(SameMacrosKeptMessage(kept));
  if (!cut.empty()) tell(MacrosCutOnImportMessage(cut));
  if (!told.empty()) ui.MsgBox(told);
  return 1;
}

#include "core/store/macroids.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macroidentity.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "platform/fileprefetch.h"
#include "platform/folders.h"

namespace {

void Note(KEY_NAMED_IDS& ids, const KeyInfo& key) {
  const DWORD type = FuncType(key);
  if (type == FUN_TYPE_MACRO) ids.macros.push_back(key.dwMacroId);
  else if (type == FUN_TYPE_BULLET) ids.bullets.push_back(key.dwMacroId);
}

// Every key of a profile: the mouse's key sets of all modes, the keyboard's
// keys and gesture keys.
void NoteProfile(KEY_NAMED_IDS& ids, const PROFILE& p) {
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    for (int s = 0; s < MS_KEYSET_COUNT; ++s)
      for (int k = 0; k < MS_KEY_COUNT; ++k) Note(ids, p.Ms.Mode[m].Keys[s][k]);
  for (const KeyInfo& k : p.Kb.Keys) Note(ids, k);
  for (const KeyInfo& k : p.Kb.GestKeys) Note(ids, k);
}

void SortUnique(std::vector<DWORD>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The keys of the profiles in pro.dct, read once for each state of the file:
// NewId asks before the list is loaded only while the start-up load
// renumbers copied files, which may be many.
KEY_NAMED_IDS ProDctIds() {
  static std::mutex lock;
  static bool cached = false;
  static folders::FileStamp stamp;
  static KEY_NAMED_IDS ids;
  std::lock_guard<std::mutex> hold(lock);
  const std::string path = CProList::ProDctPath();
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (cached && stamp == folders::FileStamp::Of(st)) return ids;
  std::unique_ptr<unsigned char[]> image(new (std::nothrow) unsigned char[PRO_DCT_SIZE]);
  if (!image) return {};
  folders::ReadInfo info;
  const folders::ReadResult read =
      folders::ReadFileExact(path, image.get(), PRO_DCT_SIZE, folders::SizeRule::UpTo, false, &info);
  if (read != folders::ReadResult::Ok) return {};
  ids = {};
  auto profile = std::make_unique<PROFILE>();
  for (size_t at = 0; at + sizeof(PROFILE) <= info.got; at += sizeof(PROFILE)) {
    std::memcpy(profile.get(), image.get() + at, sizeof(PROFILE));
    if (IsProfileInUse(*profile)) NoteProfile(ids, *profile);
  }
  SortUnique(ids.macros);
  SortUnique(ids.bullets);
  cached = true;
  stamp = folders::FileStamp::Of(st);
  return ids;
}

bool StoreHolds(DWORD id, int kind) {
  return (kind == MACRO_KIND_BULLET ? FindBullet(id) : FindMacro(id)) != nullptr;
}

// What HoldsNamedUnloadedMacro asks of every macro file below its path.
struct UnloadedCheck {
  int kind;
  KEY_NAMED_IDS named;
  bool anyMissing;  // a key of the kind names a record the store does not hold

  bool File(const std::string& path) const {
    DWORD id = 0;
    if (!ReadMacroFileHeaderId(path, &id)) return anyMissing;  // whose it is cannot be told
    id = MacroOfFile(kind, path);
    return id != 0 && !StoreHolds(id, kind) && named.Names(id, kind);
  }

  // The folder's files and sub-folders as a folder delete removes them.
  bool Folder(const std::string& folder) const {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
      close(fd);
      return false;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      struct stat st{};
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode) ? Folder(path) : S_ISREG(st.st_mode) && IsMacroFileName(name, kind) && File(path))
        return true;
    }
    return false;
  }
};

}  // namespace

bool KEY_NAMED_IDS::Names(DWORD id) const { return Names(id, MACRO_KIND_MACRO) || Names(id, MACRO_KIND_BULLET); }

bool KEY_NAMED_IDS::Names(DWORD id, int kind) const {
  const std::vector<DWORD>& v = kind == MACRO_KIND_BULLET ? bullets : macros;
  return std::binary_search(v.begin(), v.end(), id);
}

KEY_NAMED_IDS IdsNamedByKeys() {
  KEY_NAMED_IDS ids;
  if (g_ProList.GetCount() == 0) ids = ProDctIds();
  else g_ProList.ForEach([&](PROFILE* p) { NoteProfile(ids, *p); });
  for (const auto& mode : g_defMsKEY)
    for (const KeyInfo& k : mode) Note(ids, k);
  for (const KeyInfo& k : g_defKEY) Note(ids, k);
  SortUnique(ids.macros);
  SortUnique(ids.bullets);
  return ids;
}

bool IsMacroIdNamedByKeys(DWORD id) { return IdsNamedByKeys().Names(id); }

bool HoldsNamedUnloadedMacro(const std::string& pathIn, int kind) {
  UnloadedCheck check{kind, IdsNamedByKeys(), false};
  const std::vector<DWORD>& named = kind == MACRO_KIND_BULLET ? check.named.bullets : check.named.macros;
  if (named.empty()) return false;
  check.anyMissing = std::any_of(named.begin(), named.end(), [&](DWORD id) { return !StoreHolds(id, kind); });
  std::string path = pathIn;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return check.Folder(path);
  return S_ISREG(st.st_mode) && IsMacroFileName(path, kind) && check.File(path);
}

void GiveMacroToKey(const KeyInfo& key) {
  const DWORD type = FuncType(key);
  if (type != FUN_TYPE_MACRO && type != FUN_TYPE_BULLET) return;
  const int kind = type == FUN_TYPE_BULLET ? MACRO_KIND_BULLET : MACRO_KIND_MACRO;
  const DWORD id = key.dwMacroId;
  CProfileLock lock;
  MACRO_HOME home;
  const ST_MACRO* stored = kind == MACRO_KIND_BULLET ? FindBullet(id) : FindMacro(id);
  if (!stored || !FindMacroHome(kind, id, &home) || !home.given) return;
  // What the file holds now, under the identifier the key names and the
  // name the store shows it by; an edit the store holds stays the editor's.
  ST_MACRO rec;
  if (ReadMacroFile(home.path, &rec)) {
    rec.dwId = id;
    rec.BufferID = 0;
    NameAfterFile(&rec, MacroName(stored));
    if (SaveMacroAtHome(kind, &rec, home.path, IsMacroLocked(&rec)).status == MacroWrite::Written) {
      if (g_pfnLog) g_pfnLog("Macro file %s given to a key: a copy, it carries 0x%x now", home.path.c_str(), id);
      return;
    }
  }
  // Not written: the copy keeps the identifier given to it at every start.
  if (home.held) {
    home.held = false;
    PutMacroHome(kind, id, home);
    SaveMacroHomes();
  }
  if (g_pfnLog)
    g_pfnLog("Macro file %s given to a key as 0x%x: the identifier cannot be written into it", home.path.c_str(), id);
}

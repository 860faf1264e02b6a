#include "core/store/macrowatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/app/log.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrolimit.h"
#include "core/store/macrowrite.h"
#include "core/store/profilelock.h"
#include "core/text/texttable.h"
#include "platform/folderwatch.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

namespace {

// The most take-ins one call makes: each takes in what was told while the
// one before it ran (its own writes, or the user's meanwhile); a walk's own
// writes end after the first. What is told still after the last is taken in
// at the event loop's next turn.
constexpr int kMostTakeIns = 4;
// Deeper than any tree the editors hold, as the watch.
constexpr int kMostFolderDepth = 24;

// A folder as the system knows it whatever its name.
using FolderKey = std::pair<dev_t, ino_t>;

// What the trees of one macro root (Mac or BMac) show of its folders: each
// folder by its place below the root ("Games/FPS") with what it is, and the
// places of the macro files.
struct FolderShape {
  std::map<std::string, FolderKey> folders;
  std::set<std::string> files;
  bool operator==(const FolderShape&) const = default;
};

std::unique_ptr<folders::FolderWatch> g_watch;
std::function<void()> g_hook;
bool g_takingIn = false;
int g_holds = 0;
bool g_heldChange = false;  // a change told while held or while a walk ran
FolderShape g_shapes[2];    // by MACRO_KIND_MACRO, MACRO_KIND_BULLET
// Each folder place seen since the watch started, with the folder seen
// there last, while that folder is still there (at that place or another).
std::map<std::string, FolderKey> g_seen[2];

int Index(int kind) { return kind == MACRO_KIND_BULLET ? 1 : 0; }

std::string RootOf(int kind) { return kind == MACRO_KIND_BULLET ? GetBulletDir() : GetMacroFolder(); }

// Reads the folder open as `dfd` (closed here) into the shape, as the walks
// read a tree: no link below the root followed, no name beginning with '.'
// or '$' entered.
void ReadShape(int dfd, int kind, const std::string& place, int depth, FolderShape& shape) {
  std::vector<unsigned char> types;
  const std::vector<std::string> names = folders::FolderEntries(dfd, &types);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // The listing tells most entries' type; a folder is opened to be known.
    const folders::EntryType type = folders::TypeOfEntry(dfd, name, types[i]);
    const std::string at = place.empty() ? name : place + "/" + name;
    if (type == folders::EntryType::File && IsMacroFileName(name, kind)) {
      shape.files.insert(at);
    } else if (type == folders::EntryType::Folder && name[0] != '.' && name[0] != '$' && depth < kMostFolderDepth) {
      // A folder that does not open (no right to read it) is still shown.
      const int sub = openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat st {};
      if (sub >= 0 ? fstat(sub, &st) != 0 : fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (sub >= 0) close(sub);
        continue;
      }
      shape.folders[at] = {st.st_dev, st.st_ino};
      if (sub >= 0) ReadShape(sub, kind, at, depth + 1, shape);
    }
  }
  close(dfd);
}

// The folders as they are now; true when what a tree shows of them changed.
bool ReadShapes() {
  bool moved = false;
  for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET}) {
    FolderShape shape;
    // The root as the walks open it: through a link, as a folder.
    const int dfd = open((RootOf(kind) + "/").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A root that cannot be reached keeps its folders until it is back, as
    // does one the last walk found off its macros' device.
    const std::vector<std::string>& away = MacroFoldersOutOfReach();
    const bool movedOff = std::find(away.begin(), away.end(), RootOf(kind)) != away.end();
    if (dfd >= 0 && movedOff) close(dfd);
    if (movedOff || (dfd < 0 && folders::CannotReachFolder(RootOf(kind)))) continue;
    if (dfd >= 0) ReadShape(dfd, kind, std::string(), 0, shape);
    FolderShape& last = g_shapes[Index(kind)];
    if (shape == last) continue;
    moved = true;
    last = std::move(shape);
    std::map<std::string, FolderKey>& seen = g_seen[Index(kind)];
    std::set<FolderKey> there;
    for (const auto& [place, key] : last.folders) there.insert(key);
    std::erase_if(seen, [&](const auto& s) { return !there.count(s.second); });
    for (const auto& [place, key] : last.folders) seen[place] = key;
  }
  return moved;
}

// The folders that could not be reached that the user was told of, until
// they are back.
std::set<std::string> g_toldAway;

// Tells once of each macro folder that cannot be reached now, whose macros
// stay as they are until it is back.
void TellFoldersAway(const std::vector<std::string>& away) {
  std::string names;
  for (const std::string& folder : away)
    if (!g_toldAway.count(folder)) names += "\n" + ShownMacroPath(folder);
  g_toldAway = std::set<std::string>(away.begin(), away.end());
  if (names.empty()) return;
  TellWhenDone(MessageText(u"tc_macro_folder_away",
                           "These macro folders cannot be reached now; their macros stay as they are, and the "
                           "folders are read again once they are back:%1",
                           {names}),
               "Warning", MB_OK | MB_ICONWARNING);
}

// A folder the last walk found off its device: a mount over a bare mount
// point gives no notice, so it is looked for on a timer.
void LookForFoldersBack() {
  if (!g_watch) return;
  const std::vector<std::string>& away = MacroFoldersOutOfReach();
  std::vector<std::pair<std::string, dev_t>> movedOff;
  for (size_t i = 0; i < away.size(); ++i)
    if (MacroFoldersOutOfReachOn()[i] != 0) movedOff.emplace_back(away[i], MacroFoldersOutOfReachOn()[i]);
  g_watch->LookForMovedOff(std::move(movedOff));
}

}  // namespace

void FollowMacroFoldersOutOfReach() {
  LookForFoldersBack();
  TellFoldersAway(MacroFoldersOutOfReach());
}

bool StartMacroFolderWatch() {
  auto watch = std::make_unique<folders::FolderWatch>();
  // Only what a walk reads counts: other files (a folder's picture, a sync
  // tool's notes) start no walk.
  const auto read = [](const char* name) {
    return IsMacroFileName(name, MACRO_KIND_MACRO) || IsMacroFileName(name, MACRO_KIND_BULLET);
  };
  if (!watch->Start({GetMacroFolder(), GetBulletDir(), GetOrgMacroFolder()}, read)) return false;
  g_watch = std::move(watch);
  ReadShapes();
  FollowMacroFoldersOutOfReach();  // a start's load made before the watch
  return true;
}

void StopMacroFolderWatch() {
  g_watch.reset();
  g_toldAway.clear();
  for (int i : {0, 1}) {
    g_shapes[i] = {};
    g_seen[i].clear();
  }
}

int MacroFolderWatchFd() { return g_watch ? g_watch->Fd() : -1; }

namespace {

// What came while a walk ran, its own writes too: kept for the next round.
bool ChangedWhileWalking() {
  if (g_watch && g_watch->Drain()) g_heldChange = true;
  return g_heldChange;
}

// A folder that could not be reached before the take-in is back: the
// macros whose writes waited for it are written now, not only at the next
// save, editor or end. What still cannot be written stays noted, as its
// editor told, and is named at the end.
void WriteWhatWaitedForFoldersBack(const std::vector<std::string>& awayBefore) {
  static bool writing = false;  // the writes take the folders in first, this among them
  const std::vector<std::string>& away = MacroFoldersOutOfReach();
  if (writing || std::all_of(awayBefore.begin(), awayBefore.end(), [&](const std::string& f) {
        return std::find(away.begin(), away.end(), f) != away.end();
      }))
    return;
  if (PendingMacroWrites(MACRO_KIND_MACRO).empty() && PendingMacroWrites(MACRO_KIND_BULLET).empty()) return;
  writing = true;
  CProfileLock lock;
  for (const MACRO_PENDING_RESULT& left : WritePendingMacros())
    if (g_pfnLog) g_pfnLog("Macro not written once its folder was back: %s", left.result.path.c_str());
  writing = false;
}

}  // namespace

bool TakeInPendingMacroChanges() {
  if (!g_watch) return false;
  // The notices are read whenever they come, also while held or while a
  // walk runs (an event loop of the user interface would otherwise find
  // them waiting again and again), and what they told is kept.
  if (g_watch->Drain()) g_heldChange = true;
  // Once the program's end is asked for, nothing more is taken in.
  if (!g_heldChange || g_holds > 0 || g_takingIn || MacroWalkStopAsked()) return false;
  bool changed = false, moved = false;
  const std::vector<std::string> awayBefore = MacroFoldersOutOfReach();
  BeginMacroHomesBatch();  // the homes kept once for all rounds
  for (int round = 0; round < kMostTakeIns && g_heldChange && g_watch; ++round) {
    g_heldChange = false;
    g_takingIn = true;
    changed |= TakeInMacroFolders(ChangedWhileWalking);
    LookForFoldersBack();
    moved |= ReadShapes();
    g_takingIn = false;
    // The walk's own writes (a copy given its identifier) and what came
    // while it ran.
    if (g_watch && g_watch->Drain()) g_heldChange = true;
  }
  EndMacroHomesBatch();
  WriteWhatWaitedForFoldersBack(awayBefore);
  // Changes keep coming (a sync tool at work): the rest is taken in at the
  // event loop's next turn, after what else waits there.
  if (g_heldChange && g_watch) g_watch->Wake();
  TellMacroFilesLeftOut();  // what a store's limit left out, once
  TellFoldersAway(MacroFoldersOutOfReach());
  if ((changed || moved) && g_hook) g_hook();
  return changed;
}

std::string MacroFolderPlaceNow(int kind, const std::string& place) {
  if (!g_watch) return place;  // nothing seen: taken as it stands
  const FolderShape& now = g_shapes[Index(kind)];
  if (now.folders.count(place)) return place;
  const auto seen = g_seen[Index(kind)].find(place);
  if (seen == g_seen[Index(kind)].end()) return {};
  for (const auto& [at, key] : now.folders)
    if (key == seen->second) return at;
  return {};
}

bool MacroFoldersAre(int kind, const std::set<std::string>& folders, const std::set<std::string>& files) {
  if (!g_watch) return false;
  const FolderShape& now = g_shapes[Index(kind)];
  return now.files == files && now.folders.size() == folders.size() &&
         std::equal(folders.begin(), folders.end(), now.folders.begin(),
                    [](const std::string& place, const auto& f) { return place == f.first; });
}

void SetMacroFoldersChangedHook(std::function<void()> hook) { g_hook = std::move(hook); }

// The homes the program sets while it changes the folders are kept for the
// next start once, at the end.
CMacroFolderHold::CMacroFolderHold() {
  ++g_holds;
  BeginMacroHomesBatch();
}

CMacroFolderHold::~CMacroFolderHold() {
  if (--g_holds == 0 && g_heldChange) TakeInPendingMacroChanges();
  EndMacroHomesBatch();
}

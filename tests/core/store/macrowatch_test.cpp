// The folder watch's take-in under what sync tools and file managers do
// while the program runs: storms of moves, files that keep arriving, a
// linked macro folder whose disk goes away for a moment, folders made at any
// depth, and the program's own saves. Real file operations on the test's data
// folder (and on bindfs, a FUSE file system); the watch is driven as the
// program's event loop drives it: a take-in only when its descriptor is
// readable.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/store/bulletrules.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowalk.h"
#include "core/store/macrowatch.h"
#include "core/store/macrowrite.h"
#include "core/store/prolist.h"
#include "core/text/filereason.h"
#include "memtree.h"
#include "platform/folders.h"
#include "store_fixture.h"
#include "support/fusemount.h"
#include "support/waituntil.h"

namespace {

namespace fs = std::filesystem;

// A small generator of its own, so that a run makes the same operations on
// every machine.
class Dice {
 public:
  explicit Dice(uint64_t start) : m_state(start * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return uint32_t(m_state >> 11);
  }
  size_t Below(size_t n) { return n ? Next() % n : 0; }
  bool OneIn(unsigned n) { return Below(n) == 0; }

 private:
  uint64_t m_state;
};

class MacroWatchTest : public MacroFollowedTest {
 protected:
  using MacroFollowedTest::Put;
  // The file `rel` below Mac of a macro that presses and releases `key`.
  void Put(const std::string& rel, const char16_t* stored, DWORD id, char key) {
    Put(rel, stored, id, {MakeMacroEvent(key, 1, 10), MakeMacroEvent(key, 0, 10)});
  }

  // The event loop's turn: the watch takes the folders in when its
  // descriptor is readable, never otherwise. True when it was.
  static bool EventLoopTurn() {
    pollfd p{MacroFolderWatchFd(), POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return false;
    TakeInPendingMacroChanges();
    return true;
  }
  // Turns the event loop until nothing waits any more.
  static ::testing::AssertionResult Quiet() {
    return testsupport::WaitUntil([] { return !EventLoopTurn(); }, "the watch to have nothing waiting");
  }
  // Turns the event loop until `done` holds.
  static ::testing::AssertionResult Until(const std::function<bool()>& done, std::string_view what) {
    return testsupport::WaitUntil([&] {
      EventLoopTurn();
      return done();
    }, what);
  }
};

// ---- Files that keep arriving ----

std::function<void()> g_eachWalk;
void RunAtEachWalk(const char* line) {
  CaptureLine(line);
  if (g_eachWalk && std::string_view(line).find("skipped file") != std::string_view::npos) g_eachWalk();
}

// A sync tool brings a file while each take-in runs, eight in a row: every
// one of them is in the store once they stop coming, without any other
// change to wake the program.
TEST_F(MacroWatchTest, FilesThatKeepArrivingWhileTakeInsRunAreAllTakenIn) {
  fs::create_directories(Mac());
  std::ofstream(Mac(".mcf")) << "x";  // no walk loads it; each walk of Mac tells it
  StartProgram();
  int arrived = 0;
  g_eachWalk = [&] {
    if (arrived == 8) return;
    ++arrived;
    Put("Arrival " + std::to_string(arrived) + ".mcf", u"Arrival", 0x7000 + DWORD(arrived), 'A');
  };
  SetDebugSink(RunAtEachWalk);
  Put("First.mcf", u"First", 0x6fff, 'A');
  const bool allIn = Until([&] { return arrived == 8 && GetMacroCount() == 9; }, "every arrival in the store").operator bool();
  g_eachWalk = nullptr;
  SetDebugSink(CaptureLine);
  EXPECT_TRUE(allIn);
  for (DWORD id = 0x7001; id <= 0x7008; ++id) EXPECT_NE(FindMacro(id), nullptr) << std::hex << id;
}

// ---- A linked macro folder whose disk goes away for a moment ----

// The macro folder is a link to a folder elsewhere: on a disk that goes away
// (its target moved off, as an unplugged disk's mount point empties) or on
// a FUSE mount that is unmounted and mounted again; or the link leads to the
// mount point itself, or the macro folder is the mount point (a share or USB
// disk with a fixed mount point): unmounted, the bare mount point shows, an
// empty folder on another device; or a sub-folder of the macro folder is a
// mount point of its own. Meanwhile its macros stay in the store (told
// once), and once it is back, what it holds then is taken in without any
// other change.
enum class MountAt { BelowLinkTarget, LinkTarget, MacroFolder, SubFolder };
struct AwayCase {
  const char* name;
  bool fuse;
  MountAt at = MountAt::BelowLinkTarget;
};
void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

dev_t DeviceOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

class MacroFolderAwayTest : public MacroWatchTest, public ::testing::WithParamInterface<AwayCase> {
 protected:
  void SetUp() override {
    MacroWatchTest::SetUp();
    if (GetParam().fuse) {
      if (access("/dev/fuse", R_OK | W_OK) != 0 || std::system("command -v bindfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bindfs cannot be mounted here";
      fs::create_directories(m_disk.dir() + "source/" + Below());
      if (GetParam().at == MountAt::SubFolder) fs::create_directories(Mac());
      fs::create_directories(MountPoint());
      ASSERT_TRUE(Back());
    } else {
      fs::create_directories(m_disk.dir() + "mount/share/Macros");
    }
    if (GetParam().at != MountAt::MacroFolder && GetParam().at != MountAt::SubFolder)
      fs::create_directory_symlink(m_disk.dir() + "mount/" + Below(), Mac());
  }
  void TearDown() override {
    StopMacroFolderWatch();
    if (m_mounted) Away();
    MacroWatchTest::TearDown();
  }
  // The macro folder's place below the mount point.
  std::string Below() const { return GetParam().at == MountAt::BelowLinkTarget ? "share/Macros" : ""; }
  std::string MountPoint() const {
    switch (GetParam().at) {
      case MountAt::MacroFolder: return Mac();
      case MountAt::SubFolder: return Mac("Games");
      default: return m_disk.dir() + "mount";
    }
  }
  // The place below the macro folder of what goes away with it ("Games/"
  // when only that sub-folder does).
  std::string Gone() const { return GetParam().at == MountAt::SubFolder ? "Games/" : ""; }
  // Where a file of the folder is while it is away (a change made on the
  // share from another machine, or on the disk elsewhere); `rel` below
  // what goes away.
  std::string WhileAway(const std::string& rel) const {
    if (!GetParam().fuse) return m_disk.dir() + "away/" + rel;
    return m_disk.dir() + "source/" + (Below().empty() ? "" : Below() + "/") + rel;
  }
  bool Away() {
    if (!GetParam().fuse) {
      fs::rename(m_disk.dir() + "mount/share/Macros", m_disk.dir() + "away");
      return true;
    }
    m_mounted = false;
    return std::system(("fusermount -u '" + MountPoint() + "'").c_str()) == 0;
  }
  bool Back() {
    if (!GetParam().fuse) {
      fs::rename(m_disk.dir() + "away", m_disk.dir() + "mount/share/Macros");
      return true;
    }
    m_mounted =
        std::system(("bindfs --no-allow-other '" + m_disk.dir() + "source' '" + MountPoint() + "'").c_str()) == 0;
    return m_mounted;
  }
  TempDir m_disk;
  bool m_mounted = false;
};

TEST_P(MacroFolderAwayTest, ItsMacrosStayWhileItIsAwayAndItIsReadAgainOnceBack) {
  Put("Alpha.mcf", u"Alpha", 0x4001, 'A');
  Put("Games/Beta.mcf", u"Beta", 0x4002, 'B');
  StartProgram();
  ASSERT_NE(FindMacro(0x4001), nullptr);
  ASSERT_NE(FindMacro(0x4002), nullptr);
  m_box.Clear();

  ASSERT_TRUE(Away());
  // What the program does while away: every notice taken in, and the
  // folder looked at again as it is not back.
  ASSERT_TRUE(Quiet());
  TakeInPendingMacroChanges();
  EXPECT_NE(FindMacro(0x4001), nullptr) << "a macro of the folder away left the store";
  EXPECT_NE(FindMacro(0x4002), nullptr) << "a macro of the folder away left the store";
  EXPECT_EQ(m_box.Texts().size(), 1u) << "told once that the folder cannot be reached";

  {
    ST_MACRO m = MakeMacro(u"Gamma", 0x4003, {MakeMacroEvent('C', 1, 10)});
    ASSERT_EQ(save_macro_to_file_mcb(&m, WhileAway("Gamma.mcf"), 0), 1);
  }
  ASSERT_TRUE(Back());
  EXPECT_TRUE(Until([] { return FindMacro(0x4003) != nullptr; }, "the folder back read again"));
  EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, 0x4003), Mac(Gone() + "Gamma.mcf"));
  EXPECT_NE(FindMacro(0x4001), nullptr);
  EXPECT_NE(FindMacro(0x4002), nullptr);
  EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, 0x4002), Mac("Games/Beta.mcf"));
  EXPECT_EQ(m_box.Texts().size(), 1u) << "nothing more told once it is back";

  // Away again: told again, once.
  ASSERT_TRUE(Away());
  ASSERT_TRUE(Quiet());
  EXPECT_NE(FindMacro(0x4003), nullptr);
  EXPECT_EQ(m_box.Texts().size(), 2u);
}

// The folder emptied by the user on its own disk, mounted all along: its
// macros leave the store, and nothing is told.
TEST_P(MacroFolderAwayTest, EmptiedOnItsOwnDiskItsMacrosLeave) {
  Put("Alpha.mcf", u"Alpha", 0x4001, 'A');
  Put("Games/Beta.mcf", u"Beta", 0x4002, 'B');
  StartProgram();
  ASSERT_NE(FindMacro(0x4001), nullptr);
  m_box.Clear();
  fs::remove(Mac("Alpha.mcf"));
  for (const auto& e : fs::directory_iterator(Mac("Games"))) fs::remove_all(e.path());
  std::error_code mountPoint;  // a folder that is a mount point stays
  fs::remove(Mac("Games"), mountPoint);
  EXPECT_TRUE(Until([] { return FindMacro(0x4001) == nullptr && FindMacro(0x4002) == nullptr; },
                    "the macros of the emptied folder gone"));
  EXPECT_TRUE(Quiet());
  EXPECT_TRUE(m_box.Texts().empty());
}

// A start made while the folder is away tells once that it cannot be
// reached (no more at the take-ins that follow while it is still away);
// once it is back its macros are read, without any other change, under the
// identifiers the keys name, and nothing more is told, also at the next
// start. A byte copy of a macro in the folder stays a copy: which file is
// the macro the last run's homes decide, not the order the walk meets them.
TEST_P(MacroFolderAwayTest, AStartWhileItIsAwayTellsItOnceAndReadsItOnceBack) {
  Put("Alpha.mcf", u"Alpha", 0x4001, 'A');
  Put("Games/Beta.mcf", u"Beta", 0x4002, 'B');
  fs::create_directories(m_dir.dir() + "OrgMac");
  StartProgram();
  fs::copy_file(Mac("Games/Beta.mcf"), Mac("Games/Another.mcf"));  // met before Beta
  ASSERT_TRUE(Quiet());
  DWORD copy = 0;
  ASSERT_TRUE(MacroAtHome(MACRO_KIND_MACRO, Mac("Games/Another.mcf"), &copy));
  ASSERT_NE(copy, 0x4002u);
  ASSERT_TRUE(Away());
  m_box.Clear();

  StartProgram();
  EXPECT_EQ(m_box.Texts().size(), 1u) << "told once at the start that the folder cannot be reached";
  {
    // A change the watch takes in while the folder is away.
    ST_MACRO m = MakeMacro(u"Delta", 0x4004, {MakeMacroEvent('D', 1, 10)});
    ASSERT_EQ(save_macro_to_file_mcb(&m, m_dir.dir() + "OrgMac/Delta.mcf", 0), 1);
  }
  EXPECT_TRUE(Until([] { return FindMacro(0x4004) != nullptr; }, "a change made while it is away taken in"));
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(m_box.Texts().size(), 1u) << "told again while it is still away";

  ASSERT_TRUE(Back());
  EXPECT_TRUE(Until([] { return FindMacro(0x4002) != nullptr; }, "the folder back read"));
  ASSERT_TRUE(Quiet());
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start ? "after a start" : "once back");
    EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, 0x4002), Mac("Games/Beta.mcf"));
    EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, copy), Mac("Games/Another.mcf")) << "the copy took the macro's place";
    EXPECT_NE(FindMacro(0x4001), nullptr);
    EXPECT_EQ(m_box.Texts().size(), 1u) << "told again once it is back";
    StartProgram();
  }
}

// A start after the disk came back, mounted again under another device
// number (a FUSE or network mount gets a new one each time), where the user
// removed the only macro file of a sub-folder while the program was closed:
// that folder is on the disk the other files show, not out of reach; its
// macro is gone and nothing is told.
TEST_P(MacroFolderAwayTest, AFileRemovedWhileClosedFromADiskMountedAgainIsGoneAndNothingIsTold) {
  Put("Alpha.mcf", u"Alpha", 0x4001, 'A');
  Put("Games/Beta.mcf", u"Beta", 0x4002, 'B');
  StartProgram();
  StopMacroFolderWatch();
  const dev_t before = DeviceOf(Mac("Games"));
  ASSERT_TRUE(Away());
  {
    // Other mounts meanwhile take the number the disk had. A number is the
    // lowest one free, and mounts of tests running beside this one free and
    // take numbers too: mounts are added until one holds the disk's number.
    std::vector<std::unique_ptr<TempDir>> places;
    std::vector<std::unique_ptr<testsupport::FuseMount>> others;
    while (GetParam().fuse && others.size() < 32) {
      places.push_back(std::make_unique<TempDir>());
      others.push_back(std::make_unique<testsupport::FuseMount>(testsupport::FuseKind::Bindfs, places.back()->path()));
      if (DeviceOf(places.back()->path()) == before) break;
    }
    ASSERT_TRUE(Back());
    others.clear();
  }
  if (GetParam().fuse) ASSERT_NE(DeviceOf(Mac("Games")), before) << "mounted again under the same number";
  fs::remove(Mac("Games/Beta.mcf"));
  m_box.Clear();
  StartProgram();
  ASSERT_TRUE(Quiet());
  EXPECT_NE(FindMacro(0x4001), nullptr);
  EXPECT_EQ(FindMacro(0x4002), nullptr);
  EXPECT_TRUE(m_box.Texts().empty());
  EXPECT_TRUE(MacroFoldersOutOfReach().empty());
}

// The files below `folder` (none where it does not open).
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto e = fs::recursive_directory_iterator(folder, ec); !ec && e != fs::recursive_directory_iterator(); e.increment(ec))
    files.push_back(e->path().string());
  return files;
}

// An edit saved while the folder is away (a share reconnecting, a USB disk)
// waits: the save says its folder cannot be reached, not that the user took
// its file away, and writes nothing into what shows meanwhile (a file in a
// bare mount point would be hidden once the disk is back), nor does a macro
// that has no file yet. Once the folder is back, whichever comes first of
// the next save, an editor opening and the program's end writes the edit
// into the file at its home, as does the watch once it sees the folder
// back, and a start then reads it; still away at the end, the macro is
// named there, for the same reason, as a file that stays as it was.
TEST_P(MacroFolderAwayTest, AnEditSavedWhileItIsAwayWaitsAndIsWrittenOnceBack) {
  enum class Then { SavedAgain, AnEditorOpens, TheEnd, TheWatchSeesItBack, TheEndStillAway };
  for (const bool sub : {false, true})
    for (const Then then :
         {Then::SavedAgain, Then::AnEditorOpens, Then::TheEnd, Then::TheWatchSeesItBack, Then::TheEndStillAway}) {
      SCOPED_TRACE(std::string(sub ? "in Games, " : "at the top, ") + "then " + std::to_string(int(then)));
      for (const auto& e : fs::directory_iterator(Mac())) {
        std::error_code mountPoint;  // a folder that is a mount point stays, emptied
        fs::remove_all(e.path(), mountPoint);
      }
      ForgetPendingMacroWrites();
      Put("Alpha.mcf", u"Alpha", 0x4001, 'A');
      Put("Games/Beta.mcf", u"Beta", 0x4002, 'B');
      StartProgram();
      CMemTree tree;
      ASSERT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
      const DWORD id = sub ? 0x4002 : 0x4001;
      const std::string rel = sub ? "Games/Beta.mcf" : "Alpha.mcf";
      const HTREEITEM item = tree.Find(sub ? u"Beta" : u"Alpha");
      ASSERT_NE(item, nullptr);
      // Only Games goes away where it alone is a mount point.
      const bool away = sub || GetParam().at != MountAt::SubFolder;

      ASSERT_TRUE(Away());
      ASSERT_TRUE(Quiet());
      PutEvents(FindMacro(id), {MakeMacroEvent('E', 1, 25), MakeMacroEvent('E', 0, 25)});
      FindMacro(id)->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
      const MACRO_WRITE_RESULT saved = WriteChangedMacro(MACRO_KIND_MACRO, &tree, item);
      if (!away) {
        EXPECT_EQ(saved.status, MacroWrite::Written);
        ASSERT_TRUE(Back());
        continue;
      }
      EXPECT_EQ(saved.status, MacroWrite::Failed);
      EXPECT_EQ(saved.err, ENOMEDIUM);
      EXPECT_EQ(MacroUnwrittenReason(saved), FileErrorReason(ENOMEDIUM));
      EXPECT_TRUE(MacroWriteWaits(MACRO_KIND_MACRO, id));
      {
        const ST_MACRO made = MakeMacro(u"New", 0x4005, {MakeMacroEvent('N', 1, 10)});
        const MACRO_WRITE_RESULT r = SaveMacroAtHome(MACRO_KIND_MACRO, &made, Mac(Gone() + "New.mcf"), 0);
        EXPECT_EQ(r.status, MacroWrite::Failed);
        EXPECT_EQ(r.err, ENOMEDIUM);
      }
      EXPECT_EQ(FilesIn(Mac(Gone())), std::vector<std::string>{}) << "written into what shows while it is away";

      if (then == Then::TheEndStillAway) {
        const std::vector<MACRO_PENDING_RESULT> left = WritePendingMacros();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].name, sub ? u"Beta" : u"Alpha");
        EXPECT_EQ(left[0].result.path, Mac(rel));
        EXPECT_EQ(left[0].result.err, ENOMEDIUM);
        // Named as the file that stays as it was on the disk that is away.
        EXPECT_TRUE(left[0].hadFile);
        EXPECT_EQ(MacroNotSaved(left[0]).fate, NotSavedFate::Stays);
        EXPECT_EQ(FilesIn(Mac(Gone())), std::vector<std::string>{});
        ASSERT_TRUE(Back());
        continue;
      }
      ASSERT_TRUE(Back());
      // Whichever comes first writes it; the watch may have.
      switch (then) {
        case Then::SavedAgain:
          EXPECT_FALSE(WriteChangedMacro(MACRO_KIND_MACRO, &tree, item).Unwritten());
          break;
        case Then::AnEditorOpens:
          EXPECT_TRUE(WritePendingMacros(MACRO_KIND_MACRO).empty());
          break;
        case Then::TheEnd:
          EXPECT_TRUE(WritePendingMacros().empty());
          break;
        default:
          EXPECT_TRUE(Until([&] { return !MacroWriteWaits(MACRO_KIND_MACRO, id); }, "the edit written once back"));
          break;
      }
      EXPECT_FALSE(MacroWriteWaits(MACRO_KIND_MACRO, id));
      EXPECT_FALSE(FindMacro(id)->dwFlags & MACRO_FLAGS_CHANGED);
      ST_MACRO onDisk;
      ASSERT_TRUE(ReadMacroFile(Mac(rel), &onDisk));
      EXPECT_EQ(onDisk.Events[0].wCode, 'E');
      ForgetPendingMacroWrites();
      StartProgram();
      ASSERT_NE(FindMacro(id), nullptr);
      EXPECT_EQ(FindMacro(id)->Events[0].wCode, 'E');
      EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, id), Mac(rel));
      EXPECT_EQ(GetMacroCount(), 2) << "another file made";
    }
}

// The recoil macros' folder is a link whose disk goes away: an edit saved
// meanwhile waits for it as a macro's does, and is written at its home
// once it is back.
TEST_F(MacroWatchTest, ARecoilMacroSavedWhileItsFolderIsAwayIsWrittenOnceBack) {
  TempDir disk;
  const std::string bmac = m_dir.dir() + "BMac";
  fs::remove_all(bmac);
  fs::create_directories(disk.dir() + "BMac");
  fs::create_directory_symlink(disk.dir() + "BMac", bmac);
  fs::create_directories(Mac());
  {
    ST_MACRO m = MakeMacro(u"Spray", 0x4101, {MakeMacroEvent('A', 1, 10), MakeMacroEvent('A', 0, 10)});
    ASSERT_EQ(save_macro_to_file_mcb(&m, bmac + "/Spray.mcb", 0), 1);
  }
  StartProgram();
  CMemTree tree;
  ASSERT_EQ(LoadBulletTree(&tree, TRUE, FALSE), 1);
  const HTREEITEM item = tree.Find(u"Spray");
  ASSERT_NE(item, nullptr);
  ASSERT_NE(FindBullet(0x4101), nullptr);

  fs::rename(disk.dir() + "BMac", disk.dir() + "away");
  ASSERT_TRUE(Quiet());
  PutEvents(FindBullet(0x4101), {MakeMacroEvent('E', 1, 25), MakeMacroEvent('E', 0, 25)});
  FindBullet(0x4101)->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
  const MACRO_WRITE_RESULT saved = WriteChangedMacro(MACRO_KIND_BULLET, &tree, item);
  EXPECT_EQ(saved.status, MacroWrite::Failed);
  EXPECT_EQ(saved.err, ENOMEDIUM);
  EXPECT_TRUE(MacroWriteWaits(MACRO_KIND_BULLET, 0x4101));

  fs::rename(disk.dir() + "away", disk.dir() + "BMac");
  EXPECT_TRUE(WritePendingMacros().empty());
  ST_MACRO onDisk;
  ASSERT_TRUE(ReadMacroFile(bmac + "/Spray.mcb", &onDisk));
  EXPECT_EQ(onDisk.Events[0].wCode, 'E');
}

// Every door that makes, copies, moves or removes something in the macro
// folders, used while what goes away is away: nothing goes into what shows
// meanwhile (a file in a bare mount point keeps the disk from mounting
// again, or is hidden once it is), and each says why with the same reason.
// What the user made in the editor (a new macro, one in a new folder, as a
// file import or a recording is) waits in the store and is written once the
// disk is back, at the latest at the end, and a start then reads it; nothing
// the doors were refused happened to the files on the disk.
TEST_P(MacroFolderAwayTest, NoDoorWritesIntoTheFolderWhileItIsAway) {
  Put("Alpha.mcf", u"Alpha", 0x4001, 'A');
  Put("Games/Beta.mcf", u"Beta", 0x4002, 'B');
  StartProgram();
  CMemTree tree;
  ASSERT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
  TempDir src;
  fs::create_directories(src.dir() + "Pack");
  {
    ST_MACRO m = MakeMacro(u"P", 0x4010, {MakeMacroEvent('P', 1, 10), MakeMacroEvent('P', 0, 10)});
    ASSERT_EQ(save_macro_to_file_mcb(&m, src.dir() + "Pack/P.mcf", 0), 1);
  }
  const bool sub = GetParam().at == MountAt::SubFolder;
  const HTREEITEM parent = sub ? tree.Find(u"Games") : TVI_ROOT;
  ASSERT_NE(parent, nullptr);
  const std::string at = Mac(Gone()) + (sub ? "" : "/"), into = sub ? Mac("Games") : Mac();
  // Where a write would land while it is away: the bare mount point, or
  // what the link leads to.
  const std::string bare = GetParam().fuse ? MountPoint() : m_disk.dir() + "mount/share";

  // A macro made in the editor: into the store and the tree, then saved.
  const auto newMacro = [&](HTREEITEM in, const char16_t* name, DWORD id) {
    ST_MACRO m = MakeMacro(name, id, {MakeMacroEvent('W', 1, 10), MakeMacroEvent('W', 0, 10)});
    m.dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
    if (!AddMacro(&m)) return EINVAL;
    const MACRO_WRITE_RESULT r = WriteChangedMacro(MACRO_KIND_MACRO, &tree, tree.AddLeaf(in, name, id));
    EXPECT_EQ(MacroUnwrittenReason(r), FileErrorReason(ENOMEDIUM)) << "told as its folder out of reach";
    EXPECT_TRUE(MacroWriteWaits(MACRO_KIND_MACRO, id));
    return r.status == MacroWrite::Written ? 0 : r.err;
  };
  const auto byErrno = [](bool done) { return done ? 0 : errno; };
  struct Door {
    const char* name;
    std::function<int()> use;
  };
  const Door doors[] = {
      {"a new macro saved", [&] { return newMacro(parent, u"Work", 0x4009); }},
      {"a new macro saved in a new folder",
       [&] { return newMacro(tree.AddFolder(parent, u"Fresh"), u"Fresh work", 0x400a); }},
      {"a folder imported",
       [&] {
         FOLDER_IMPORT r;
         const MACRO_IMPORT_RULES rules{MACRO_KIND_MACRO, ~0u, GetMacroCount(), 100, 5};
         const FolderImport status = ImportMacroFolderInto(src.dir() + "Pack", into, rules, &r);
         EXPECT_NE(ToUtf8(FolderImportMessage(status, r, rules)).find(FileErrorReason(ENOMEDIUM)), std::string::npos);
         return status == FolderImport::Ok ? 0 : r.err;
       }},
      {"a macro folder copied in",
       [&] {
         FOLDER_COPY r;
         CopyMacroFolderInto(src.dir() + "Pack", into, &r);
         return r.failures.empty() ? 0 : r.failures[0].second;
       }},
      {"a recoil macro folder copied in",
       [&] { return CopyBulletFolder(src.dir() + "Pack", into, true).err; }},
      {"a macro file exported into it", [&] { return ExportMacroFileTo(src.dir() + "Pack/P.mcf", at + "P.mcf"); }},
      {"a macro file written", [&] {
         ST_MACRO m = MakeMacro(u"Q", 0x4011, {MakeMacroEvent('Q', 1, 10)});
         return byErrno(save_macro_to_file_mcb(&m, at + "Q.mcf", 0) == 1);
       }},
      {"a note written beside the macros", [&] { return byErrno(MyWriteFile(at + "Pack/.title", "Pack", 4) == 1); }},
      {"a macro renamed", [&] { return MoveNoReplace(Mac(sub ? "Games/Beta.mcf" : "Alpha.mcf"), at + "Renamed.mcf"); }},
      {"a folder renamed", [&] { return RenameMacroFolder(Mac(), "Games", "Played", nullptr); }},
      {"a folder removed", [&] { return byErrno(DeleteFolderTree(Mac("Games")) == 1); }},
      {"a folder made", [&] { return byErrno(MakeSureFolderExist(at + "Made/x.mcf") == 1); }},
  };

  ASSERT_TRUE(Away());
  ASSERT_TRUE(Quiet());
  for (const Door& door : doors) {
    SCOPED_TRACE(door.name);
    errno = 0;
    EXPECT_EQ(door.use(), ENOMEDIUM);
    EXPECT_EQ(FilesIn(bare), std::vector<std::string>{}) << "written into what shows while it is away";
  }
  EXPECT_TRUE(fs::is_directory(src.dir() + "Pack")) << "the imported folder is the user's still";
  EXPECT_TRUE(fs::exists(src.dir() + "Pack/P.mcf"));

  ASSERT_TRUE(Back());
  ASSERT_TRUE(Until([] { return FindMacro(0x4001) && FindMacro(0x4002); }, "the folder back read"));
  ASSERT_TRUE(Quiet());
  EXPECT_TRUE(WritePendingMacros().empty()) << "the new macros written at the end once back";
  ForgetPendingMacroWrites();
  StartProgram();
  for (const auto& [id, rel] : {std::pair<DWORD, std::string>{0x4001, "Alpha.mcf"}, {0x4002, "Games/Beta.mcf"},
                                {0x4009, Gone() + "Work.mcf"}, {0x400a, Gone() + "Fresh/Fresh work.mcf"}}) {
    SCOPED_TRACE(rel);
    EXPECT_NE(FindMacro(id), nullptr);
    EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, id), Mac(rel));
  }
  EXPECT_EQ(GetMacroCount(), 4) << "a refused door made a file after all";
}

const AwayCase kAwayCases[] = {{"TargetMovedOff", false},
                               {"FuseUnmounted", true},
                               {"FuseMountPointLinked", true, MountAt::LinkTarget},
                               {"FuseMountPointIsTheFolder", true, MountAt::MacroFolder},
                               {"FuseSubFolderIsAMountPoint", true, MountAt::SubFolder}};
INSTANTIATE_TEST_SUITE_P(Disks, MacroFolderAwayTest, ::testing::ValuesIn(kAwayCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Folders made while running, and the program's own saves ----

// Whether a file put at `path` starts a walk of the macro folders: each
// walk tells the file Mac holds that no walk loads.
size_t Walks() {
  std::lock_guard<std::mutex> g(g_capLock);
  return size_t(std::count_if(g_captured.begin(), g_captured.end(),
                              [](const std::string& l) { return l.find("skipped file") != std::string::npos; }));
}
bool Walked(const std::string& path) {
  const size_t before = Walks();
  std::ofstream(path) << "x";
  TakeInPendingMacroChanges();
  const bool walked = Walks() > before;
  fs::remove(path);
  TakeInPendingMacroChanges();
  return walked;
}

// Folders made while the program runs, deep below the macro folder, are
// watched exactly as deep as the same folders are from a start.
TEST_F(MacroWatchTest, AFolderMadeWhileRunningIsWatchedAsDeepAsAtAStart) {
  std::string chain;
  for (int d = 1; d <= 28; ++d) chain += (chain.empty() ? "" : "/") + std::string("d") + std::to_string(d);
  const auto folderAt = [&](int depth) {
    std::string f;
    for (int d = 1; d <= depth; ++d) f += "/d" + std::to_string(d);
    return Mac() + f;
  };
  fs::create_directories(folderAt(10));
  std::ofstream(Mac(".mcf")) << "x";
  StartProgram();
  fs::create_directories(Mac(chain));  // the folders below the tenth made while running
  ASSERT_TRUE(Quiet());
  std::vector<bool> whileRunning, atStart;
  for (int depth : {1, 2, 12, 23, 24, 25, 26, 28}) whileRunning.push_back(Walked(folderAt(depth) + "/x.mcf"));
  StartProgram();
  for (int depth : {1, 2, 12, 23, 24, 25, 26, 28}) atStart.push_back(Walked(folderAt(depth) + "/x.mcf"));
  EXPECT_EQ(whileRunning, atStart);
  EXPECT_TRUE(atStart.front());
}

// The program's own saves pass through temporary names beside the file;
// they start no take-in, the save's placing alone is a change. Nor does a
// file no walk reads (a folder's picture, a sync tool's notes), which would
// otherwise keep every take-in from settling while it is written again and
// again.
TEST_F(MacroWatchTest, TheProgramsOwnTemporaryNamesAndFilesNoWalkReadsStartNoTakeIn) {
  fs::create_directories(Mac());
  fs::create_directories(m_dir.dir() + "BMac");
  std::ofstream(Mac(".mcf")) << "x";
  StartProgram();
  const folders::ContentMark mark{12, 0x1234};
  for (const std::string& name : {fs::path(folders::SaveFileTemplate(Mac("Alpha.mcf"), mark, nullptr)).filename().string(),
                                  fs::path(folders::SaveFileTemplate(Mac("Alpha.mcf"), mark, &mark)).filename().string(),
                                  fs::path(folders::TempFileTemplate(Mac("Alpha.mcf"))).filename().string()}) {
    std::string made = name;
    std::replace(made.end() - 6, made.end(), 'X', 'q');
    SCOPED_TRACE(made);
    EXPECT_FALSE(Walked(Mac(made)));
  }
  EXPECT_FALSE(Walked(Mac("notes.txt")));
  fs::create_directories(Mac("Games"));
  TakeInPendingMacroChanges();
  EXPECT_FALSE(Walked(Mac("Games/Games.png")));
  EXPECT_TRUE(Walked(Mac("Games/Alpha.mcf")));
  EXPECT_TRUE(Walked(Mac("Alpha.mcf")));
  EXPECT_TRUE(Walked(m_dir.dir() + "BMac/Spray.mcb"));
}

// ---- A storm of moves ----

// What a storm knows of the folders: where each keyed macro's file is, and
// where the copies are (paths below Mac).
struct StormFolders {
  std::vector<std::pair<DWORD, std::string>> keyed;
  std::vector<std::string> copies;
  std::vector<std::string> folders;
  std::vector<std::string> vacated;  // places a keyed file left, a copy's favourite target
  unsigned names = 0;
};

struct StormCase {
  const char* name;
  int fuse;  // -1: the local disk, else a testsupport::FuseKind
  unsigned run;
};
void PrintTo(const StormCase& c, std::ostream* os) { *os << c.name; }

constexpr int kKeyed = 7;
constexpr DWORD kKeyedId = 0x510000;
constexpr int kStormOperations = 2000;

std::function<void()> g_duringWalk;
void OperateDuringWalk(const char* line) {
  CaptureLine(line);
  if (g_duringWalk && std::string_view(line).find("skipped file") != std::string_view::npos) g_duringWalk();
}

class MacroStormTest : public MacroWatchTest, public ::testing::WithParamInterface<StormCase> {
 protected:
  void SetUp() override {
    MacroWatchTest::SetUp();
    fs::create_directories(Mac());
    if (GetParam().fuse >= 0) {
      m_mount = std::make_unique<testsupport::FuseMount>(testsupport::FuseKind(GetParam().fuse), Mac());
      if (!m_mount->Unavailable().empty()) GTEST_SKIP() << m_mount->Unavailable();
    }
  }
  void TearDown() override {
    StopMacroFolderWatch();
    m_mount.reset();
    MacroWatchTest::TearDown();
  }

  static std::string In(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
  }
  std::string FreeName(StormFolders& s, Dice& dice) {
    return In(s.folders[dice.Below(s.folders.size())], "n" + std::to_string(++s.names) + ".mcf");
  }
  static void MoveFile(const std::string& from, const std::string& to) { fs::rename(from, to); }
  static void CopyFile(const std::string& from, const std::string& to) { fs::copy_file(from, to); }

  // One operation of a sync tool or a file manager; keyed files are only
  // moved (renamed, alone or with their folder) and touched.
  void Operate(StormFolders& s, Dice& dice) {
    const size_t what = dice.Below(16);
    if (what < 5) {  // a keyed file moved
      auto& [id, path] = s.keyed[dice.Below(s.keyed.size())];
      const std::string to = FreeName(s, dice);
      MoveFile(Mac(path), Mac(to));
      s.vacated.push_back(path);
      path = to;
    } else if (what < 7 && s.copies.size() < 40) {  // a keyed file copied (a twin, byte for byte)
      const std::string to = FreeName(s, dice);
      CopyFile(Mac(s.keyed[dice.Below(s.keyed.size())].second), Mac(to));
      s.copies.push_back(to);
    } else if (what < 11 && !s.copies.empty()) {  // a copy moved, often to where a keyed file was
      std::string& copy = s.copies[dice.Below(s.copies.size())];
      std::string to = FreeName(s, dice);
      if (!s.vacated.empty() && dice.OneIn(2)) {
        const size_t v = dice.Below(s.vacated.size());
        if (!fs::exists(Mac(s.vacated[v]))) to = s.vacated[v];
        s.vacated.erase(s.vacated.begin() + ptrdiff_t(v));
      }
      if (dice.OneIn(3)) {  // copy-then-delete
        CopyFile(Mac(copy), Mac(to));
        fs::remove(Mac(copy));
      } else {
        MoveFile(Mac(copy), Mac(to));
      }
      copy = to;
    } else if (what < 12 && !s.copies.empty()) {  // a copy removed
      const size_t c = dice.Below(s.copies.size());
      fs::remove(Mac(s.copies[c]));
      s.copies.erase(s.copies.begin() + ptrdiff_t(c));
    } else if (what < 13 && !s.copies.empty()) {  // a copy changed, written in place as a sync tool does
      const std::string& copy = s.copies[dice.Below(s.copies.size())];
      ST_MACRO m;
      ASSERT_TRUE(ReadMacroFile(Mac(copy), &m));
      m.Events[0] = MakeMacroEvent('Z', 1, 5 + int(dice.Below(50)));
      std::string image(MACRO_RECORD_SIZE, '\0');
      EncodeMacroFile(&m, image.data());
      std::ofstream(Mac(copy), std::ios::binary | std::ios::trunc) << image;
    } else if (what < 14) {  // a folder renamed, with what it holds
      const size_t f = 1 + dice.Below(s.folders.size() - 1);  // never the macro folder itself
      const std::string from = s.folders[f];
      const size_t slash = from.rfind('/');
      const std::string to = (slash == std::string::npos ? "" : from.substr(0, slash + 1)) + "d" + std::to_string(++s.names);
      MoveFile(Mac(from), Mac(to));
      FolderMoved(s, from, to);
    } else {  // a file touched
      const std::string& path = dice.OneIn(2) || s.copies.empty() ? s.keyed[dice.Below(s.keyed.size())].second
                                                                 : s.copies[dice.Below(s.copies.size())];
      const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
      ASSERT_EQ(utimensat(AT_FDCWD, Mac(path).c_str(), times, 0), 0);
    }
  }

  // The paths below a folder moved, with it.
  static void FolderMoved(StormFolders& s, const std::string& from, const std::string& to) {
    const auto follow = [&](std::string& p) {
      if (p == from || p.rfind(from + "/", 0) == 0) p = to + p.substr(from.size());
    };
    for (auto& k : s.keyed) follow(k.second);
    for (auto& c : s.copies) follow(c);
    for (auto& d : s.folders) follow(d);
    for (auto& v : s.vacated) follow(v);
  }

  // One operation of a sync tool that also moves the keyed files as
  // copy-then-delete (a plain copy, one keeping the file's time, a copy to a
  // hidden temporary name renamed into place) and whole folders so; the
  // event loop may get its turn between the halves (`turns`), a walk then
  // running without operations of its own.
  void OperateMovingByCopy(StormFolders& s, Dice& dice, bool turns) {
    const auto turn = [&] {
      const auto during = std::exchange(g_duringWalk, nullptr);
      EventLoopTurn();
      g_duringWalk = during;
    };
    const size_t what = dice.Below(20);
    if (what < 4) {  // a keyed file moved as copy-then-delete
      auto& keyed = s.keyed[dice.Below(s.keyed.size())];
      const std::string to = FreeName(s, dice);
      const size_t how = dice.Below(3);
      if (how == 2) {
        const std::string hidden = Mac(fs::path(to).parent_path().string()) + "/." + fs::path(to).filename().string() + ".part";
        CopyFile(Mac(keyed.second), hidden);
        MoveFile(hidden, Mac(to));
      } else {
        CopyFile(Mac(keyed.second), Mac(to));
        if (how == 1) fs::last_write_time(Mac(to), fs::last_write_time(Mac(keyed.second)));
      }
      if (turns && dice.OneIn(3)) turn();
      fs::remove(Mac(keyed.second));
      s.vacated.push_back(keyed.second);
      keyed.second = to;
    } else if (what < 5) {  // a folder moved as copy-then-delete, with what it holds
      const size_t f = 1 + dice.Below(s.folders.size() - 1);
      const std::string from = s.folders[f];
      const size_t slash = from.rfind('/');
      const std::string to = (slash == std::string::npos ? "" : from.substr(0, slash + 1)) + "c" + std::to_string(++s.names);
      fs::copy(Mac(from), Mac(to), fs::copy_options::recursive);
      if (turns && dice.OneIn(3)) turn();
      fs::remove_all(Mac(from));
      FolderMoved(s, from, to);
    } else {
      Operate(s, dice);
    }
  }

  // The keyed macros, each named after its file, beside a copy of each made
  // while the program was closed; then the program starts.
  void PutKeyedFiles(StormFolders& s) {
    s.folders = {"", "F0", "F1", "F2", "F0/G0", "F1/G1/H1"};
    for (const std::string& f : s.folders) fs::create_directories(Mac(f));
    for (int i = 0; i < kKeyed; ++i) {
      const std::string name = "K" + std::to_string(i);
      const std::string path = In(s.folders[size_t(i) % s.folders.size()], name + ".mcf");
      const std::u16string stored(name.begin(), name.end());
      Put(path, stored.c_str(), kKeyedId + DWORD(i), char('A' + i));
      s.keyed.push_back({kKeyedId + DWORD(i), path});
      const std::string copy = In(s.folders[size_t(i + 1) % s.folders.size()], name + " (copy).mcf");
      CopyFile(Mac(path), Mac(copy));
      s.copies.push_back(copy);
    }
    StartProgram();
  }

  // Every keyed macro is in its store playing its own events, and its home
  // is a file that carries its identifier and holds those events: its own
  // file, or a byte copy of it where nothing the program can know told the
  // two apart. Its own file still holds those events, and while the program
  // runs (`running`) still carries its identifier: none was written into it.
  // After a start each keyed identifier is carried by its home alone.
  void ExpectEveryKeyPlaysItsEvents(const StormFolders& s, const char* when, bool running) {
    std::map<DWORD, int> carriers;
    if (!running)
      for (const auto& e : fs::recursive_directory_iterator(Mac())) {
        DWORD carried = 0;
        if (e.is_regular_file() && IsMacroFileName(e.path().filename().string(), MACRO_KIND_MACRO) &&
            ReadMacroFileHeaderId(e.path().string(), &carried))
          ++carriers[carried];
      }
    for (int i = 0; i < kKeyed; ++i) {
      const auto& [id, path] = s.keyed[size_t(i)];
      SCOPED_TRACE(std::string(when) + ": key " + std::to_string(i) + " at " + path);
      const ST_MACRO* stored = FindMacro(id);
      ASSERT_NE(stored, nullptr) << "the keyed macro left its store";
      EXPECT_EQ(stored->Events[0].wCode, WORD('A' + i)) << "the key plays another file's events";
      const std::string home = MacroHomeOf(MACRO_KIND_MACRO, id);
      ST_MACRO there, own;
      ASSERT_TRUE(ReadMacroFile(home, &there)) << "the key's home is no macro file: " << home;
      EXPECT_EQ(there.dwId, id) << home;
      EXPECT_EQ(there.Events[0].wCode, WORD('A' + i)) << home;
      ASSERT_TRUE(ReadMacroFile(Mac(path), &own));
      EXPECT_EQ(own.Events[0].wCode, WORD('A' + i));
      if (running) EXPECT_EQ(own.dwId, id) << "an identifier was written into the keyed macro's file";
      if (!running) EXPECT_EQ(carriers[id], 1) << "more files than its home carry the key's identifier";
    }
  }

  // Every keyed macro is in its store, named after its own file, holding its
  // own events, and its home is that file, which still carries its
  // identifier (none written into it).
  void ExpectEveryKeyOnItsOwnFile(const StormFolders& s, const char* when) {
    for (int i = 0; i < kKeyed; ++i) {
      const auto& [id, path] = s.keyed[size_t(i)];
      SCOPED_TRACE(std::string(when) + ": key " + std::to_string(i) + " at " + path);
      const ST_MACRO* stored = FindMacro(id);
      ASSERT_NE(stored, nullptr) << "the keyed macro left its store";
      EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, id), Mac(path)) << "the key is on another file";
      EXPECT_EQ(stored->Events[0].wCode, WORD('A' + i));
      DWORD carried = 0;
      EXPECT_TRUE(ReadMacroFileHeaderId(Mac(path), &carried));
      EXPECT_EQ(carried, id) << "an identifier was written into the keyed macro's file";
    }
  }

  std::unique_ptr<testsupport::FuseMount> m_mount;  // unmounted before m_dir goes
};

TEST_P(MacroStormTest, AStormOfMovesLeavesEveryKeyOnItsOwnFile) {
  StormFolders s;
  PutKeyedFiles(s);
  ExpectEveryKeyOnItsOwnFile(s, "before the storm");

  // The storm goes on while the program walks the folders: a file each
  // folder holds that no walk loads is told as the walk meets it, first in
  // the folder, and there operations come between the folders of a walk.
  for (const std::string& f : s.folders) std::ofstream(Mac(In(f, ".mcf"))) << "x";
  Dice dice(GetParam().run);
  int done = 0;
  g_duringWalk = [&] {
    for (size_t n = dice.Below(4); n > 0 && done < kStormOperations; --n, ++done) Operate(s, dice);
  };
  SetDebugSink(OperateDuringWalk);
  while (done < kStormOperations && !HasFatalFailure()) {
    Operate(s, dice);
    ++done;
    // The event loop gets its turn now and then, many operations apart or
    // one.
    if (dice.OneIn(12)) EventLoopTurn();
  }
  g_duringWalk = nullptr;
  SetDebugSink(CaptureLine);
  ASSERT_TRUE(Quiet());
  ExpectEveryKeyOnItsOwnFile(s, "after the storm");
  StartProgram();
  ExpectEveryKeyOnItsOwnFile(s, "after a start");
}

// The storm with the keyed files also moved as copy-then-delete, alone or
// with their folder, the event loop's turn also between the two halves, and
// operations also while a walk runs. Where a take-in meets the first half of
// a move and a copy of it made in the same window (or a copy that took the
// deleted file's inode number), no file tells which one the macro is: the
// key may then stay on the byte copy. It never ends missing, never plays a
// copy's changed events, and no identifier is written into a keyed file
// while the program runs.
TEST_P(MacroStormTest, CopyThenDeleteMovesOfKeyedFilesKeepEveryKeyPlayingItsEvents) {
  StormFolders s;
  PutKeyedFiles(s);
  for (const std::string& f : s.folders) std::ofstream(Mac(In(f, ".mcf"))) << "x";
  Dice dice(GetParam().run + 100);
  int done = 0;
  g_duringWalk = [&] {
    for (size_t n = dice.Below(4); n > 0 && done < kStormOperations; --n, ++done) OperateMovingByCopy(s, dice, false);
  };
  SetDebugSink(OperateDuringWalk);
  while (done < kStormOperations && !HasFatalFailure()) {
    OperateMovingByCopy(s, dice, true);
    ++done;
    if (dice.OneIn(12)) EventLoopTurn();
  }
  g_duringWalk = nullptr;
  SetDebugSink(CaptureLine);
  ASSERT_TRUE(Quiet());
  ExpectEveryKeyPlaysItsEvents(s, "after the storm", true);
  StartProgram();
  ExpectEveryKeyPlaysItsEvents(s, "after a start", false);
}

const StormCase kStormCases[] = {
    {"LocalDisk1", -1, 1}, {"LocalDisk2", -1, 2}, {"LocalDisk3", -1, 3},
    {"Bindfs1", int(testsupport::FuseKind::Bindfs), 1},
    {"Bindfs2", int(testsupport::FuseKind::Bindfs), 2},
    {"Bindfs3", int(testsupport::FuseKind::Bindfs), 3},
};
INSTANTIATE_TEST_SUITE_P(Runs, MacroStormTest, ::testing::ValuesIn(kStormCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

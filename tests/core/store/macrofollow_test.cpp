// The macro folders as the user's file manager leaves them while the program
// runs: files copied, renamed, moved, removed and touched from outside (real
// file operations on the test's data folder) are taken in through the
// program's own walk once the system tells the change, and a start of the
// program (the stores emptied and loaded again) finds what the keys' macro
// holds.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>
#include <utility>
#include <fstream>
#include <string>
#include <vector>

#include "core/keys/keyinfo.h"
#include "core/keys/keynames.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowatch.h"
#include "core/text/texttable.h"
#include "memtree.h"
#include "platform/folders.h"
#include "store_fixture.h"
#include "support/waituntil.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kId = 0x345678;

const std::vector<MACRO_EVENT> kOriginal = {MakeMacroEvent('A', 1, 10), MakeMacroEvent('A', 0, 10)};
const std::vector<MACRO_EVENT> kVariant = {MakeMacroEvent('B', 1, 20), MakeMacroEvent('B', 0, 20)};

class MacroFollowTest : public MacroFollowedTest {
 protected:
  // Waits until the program has taken in the folders' change and `done` holds.
  ::testing::AssertionResult TakenIn(const std::function<bool()>& done, std::string_view what) {
    return testsupport::WaitUntil([&] {
      TakeInPendingMacroChanges();
      return done();
    }, what);
  }

  // What the keys' macro holds: the stored record of kId.
  std::u16string KeysMacroName() { return FindMacro(kId) ? MacroName(FindMacro(kId)) : u"(none)"; }
  std::vector<std::tuple<WORD, WORD, DWORD>> KeysMacroEvents() {
    return FindMacro(kId) ? SlotsOf(*FindMacro(kId)) : SlotsOf(std::vector<MACRO_EVENT>{});
  }
  // The caption of a key that plays the macro kId, after the word for a
  // macro ("Macro - Zeta": "Zeta").
  static std::u16string Caption() {
    KeyInfo key{};
    key.dwFuncCode = FUN_TYPE_MACRO << 24;
    key.dwMacroId = kId;
    const std::u16string text = GetKeyFunctionText(key);
    const size_t dash = text.find(u" - ");
    return dash == std::u16string::npos ? text : text.substr(dash + 3);
  }
  ST_MACRO* ByName(const std::u16string& name) {
    ST_MACRO* found = nullptr;
    ForEachMacro(g_MacroList, [&](ST_MACRO* m) {
      if (MacroName(m) == name) found = m;
    });
    return found;
  }
  // Writes a file over `path` with the bytes it holds, through a file of
  // its own renamed into place, as a sync tool does.
  static void RewriteSameBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string other = path + ".part";
    std::ofstream(other, std::ios::binary) << bytes;
    ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
  }
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Item 1: a copy made with a file manager while the program runs, which
// sorts before its original, gets an identifier of its own and its own
// name; while it is byte for byte the original (it may be the first half of
// a move) that identifier is not written into it, and once the user makes a
// variant in it, it is. The variant never reaches the keys, also after a
// start. A copy made while the program was closed is told from its original
// by the name stored in it.
TEST_F(MacroFollowTest, ACopyMadeWhileTheProgramRunsNeverTakesTheKeysMacro) {
  Put("Zeta.mcf", u"Zeta", kId, kOriginal);
  StartProgram();
  ASSERT_EQ(KeysMacroName(), u"Zeta");

  fs::copy_file(Mac("Zeta.mcf"), Mac("Zeta (copy).mcf"));
  ASSERT_TRUE(TakenIn([&] { return GetMacroCount() == 2; }, "the copy joins the store"));
  EXPECT_EQ(KeysMacroName(), u"Zeta");
  const ST_MACRO* copy = ByName(u"Zeta (copy)");
  ASSERT_NE(copy, nullptr);
  const DWORD copyId = copy->dwId;
  EXPECT_NE(copyId, kId);
  EXPECT_EQ(SlotsOf(*copy), SlotsOf(kOriginal));
  EXPECT_EQ(Caption(), u"Zeta");
  DWORD inCopy = 0;
  ASSERT_TRUE(ReadMacroFileHeaderId(Mac("Zeta (copy).mcf"), &inCopy));
  EXPECT_EQ(inCopy, kId) << "not written while byte for byte the original";

  // The user makes a variant in the copy, then the program starts again.
  ST_MACRO variant;
  ASSERT_TRUE(ReadMacroFile(Mac("Zeta (copy).mcf"), &variant));
  PutEvents(&variant, kVariant);
  ASSERT_EQ(save_macro_to_file_mcb(&variant, Mac("Zeta (copy).mcf"), 0), 1);
  ASSERT_TRUE(TakenIn([&] {
    DWORD id = 0;
    return ReadMacroFileHeaderId(Mac("Zeta (copy).mcf"), &id) && id == copyId;
  }, "the copy's identifier is written into it"));
  EXPECT_EQ(KeysMacroEvents(), SlotsOf(kOriginal));
  StartProgram();
  EXPECT_EQ(KeysMacroName(), u"Zeta");
  EXPECT_EQ(KeysMacroEvents(), SlotsOf(kOriginal));
  ASSERT_NE(ByName(u"Zeta (copy)"), nullptr);
  EXPECT_EQ(ByName(u"Zeta (copy)")->dwId, copyId);
  EXPECT_EQ(SlotsOf(*ByName(u"Zeta (copy)")), SlotsOf(kVariant));
}

TEST_F(MacroFollowTest, ACopyMadeWhileTheProgramWasClosedIsToldByTheNameStoredInIt) {
  Put("Zeta.mcf", u"Zeta", kId, kOriginal);
  ST_MACRO variant = MakeMacro(u"Zeta", kId);
  PutEvents(&variant, kVariant);
  ASSERT_EQ(save_macro_to_file_mcb(&variant, Mac("Zeta (copy).mcf"), 0), 1);  // sorts first
  StartProgram();
  EXPECT_EQ(KeysMacroName(), u"Zeta");
  EXPECT_EQ(KeysMacroEvents(), SlotsOf(kOriginal));
  const ST_MACRO* copy = ByName(u"Zeta (copy)");
  ASSERT_NE(copy, nullptr);
  const DWORD copyId = copy->dwId;
  EXPECT_NE(copyId, kId);
  // The copy keeps its own identifier from then on: it was written back.
  StartProgram();
  EXPECT_EQ(KeysMacroEvents(), SlotsOf(kOriginal));
  ASSERT_NE(ByName(u"Zeta (copy)"), nullptr);
  EXPECT_EQ(ByName(u"Zeta (copy)")->dwId, copyId);
}

// Item 2: the user renames the macro's file on disk, and the program writes
// the macro again at once (a recording): the write goes to the renamed file,
// no file comes back under the old name, and the next start plays the new
// recording on the keys.
TEST_F(MacroFollowTest, AWriteAfterARenameOnDiskGoesToTheRenamedFile) {
  Put("M11.mcf", u"M11", kId, kOriginal);
  StartProgram();
  CMemTree tree;
  ASSERT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
  const HTREEITEM item = tree.Find(u"M11");
  ASSERT_NE(item, nullptr);

  ASSERT_EQ(rename(Mac("M11.mcf").c_str(), Mac("Able.mcf").c_str()), 0);
  // Recorded in the editor whose tree still shows M11.
  {
    ST_MACRO* rec = FindMacro(kId);
    ASSERT_NE(rec, nullptr);
    PutEvents(rec, kVariant);
    rec->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
  }
  const MACRO_WRITE_RESULT written = WriteChangedMacro(MACRO_KIND_MACRO, &tree, item);
  EXPECT_EQ(written.status, MacroWrite::Written);
  EXPECT_EQ(written.path, Mac("Able.mcf"));
  EXPECT_EQ(FilesIn(Mac()), std::vector<std::string>{"Able.mcf"});

  StartProgram();
  EXPECT_EQ(GetMacroCount(), 1);
  EXPECT_EQ(KeysMacroName(), u"Able");
  EXPECT_EQ(KeysMacroEvents(), SlotsOf(kVariant));
}

// Item 3: a rename, a move to another folder, a folder renamed, a removal
// and the file put back, each made outside while the program runs, show in
// the key's caption at once; the macro keeps its identifier throughout.
TEST_F(MacroFollowTest, TheKeysCaptionFollowsTheFileAsTheUserMovesIt) {
  Put("Sub/Zeta.mcf", u"Zeta", kId, kOriginal);
  StartProgram();
  ASSERT_EQ(Caption(), u"Zeta");
  struct Step {
    const char* what;
    std::string from, to;
    std::u16string caption;
    std::string home;  // where the macro then lives, when not `to`
  };
  const Step steps[] = {
      {"a rename", Mac("Sub/Zeta.mcf"), Mac("Sub/Able.mcf"), u"Able", ""},
      {"a move to the top", Mac("Sub/Able.mcf"), Mac("Able.mcf"), u"Able", ""},
      {"a move into a new folder under another name", Mac("Able.mcf"), Mac("New/Baker.mcf"), u"Baker", ""},
      {"the folder renamed", Mac("New"), Mac("Newer"), u"Baker", Mac("Newer/Baker.mcf")},
      {"the file moved out of the folders", Mac("Newer/Baker.mcf"), m_dir.dir() + "Baker.mcf", u"missing", ""},
      {"the file moved back", m_dir.dir() + "Baker.mcf", Mac("Charlie.mcf"), u"Charlie", ""},
  };
  for (const Step& s : steps) {
    fs::create_directories(fs::path(s.to).parent_path());
    ASSERT_EQ(rename(s.from.c_str(), s.to.c_str()), 0) << s.what;
    EXPECT_TRUE(TakenIn([&] { return Caption() == s.caption; }, s.what)) << ToUtf8(Caption());
    EXPECT_EQ(GetMacroCount(), s.caption == u"missing" ? 0 : 1) << s.what;
    if (GetMacroCount() == 1) {
      EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, kId), s.home.empty() ? s.to : s.home) << s.what;
    }
  }
}

// Item 4: a macro file touched, or written again with the same bytes by a
// backup or sync tool, is the file the program read: the next save writes
// over it without keeping it aside or telling anything, whether the system
// told the change (the folders taken in read the file again) or not (a tool
// on another machine writing to a network folder).
TEST_F(MacroFollowTest, AMacroFileTouchedOrRewrittenWithTheSameBytesIsNotKeptAsideAtTheNextSave) {
  for (const bool rewrite : {false, true}) {
    for (const bool told : {false, true}) {
      SCOPED_TRACE(std::string(rewrite ? "written again" : "touched") + (told ? ", told" : ", not told"));
      fs::remove_all(Mac());
      Put("Zeta.mcf", u"Zeta", kId, kOriginal);
      StartProgram();
      if (!told) StopMacroFolderWatch();
      // The editor is open on the macro when the tool comes by.
      CMemTree tree;
      ASSERT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
      m_box.Clear();
      if (rewrite) {
        RewriteSameBytes(Mac("Zeta.mcf"));
      } else {
        const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
        ASSERT_EQ(utimensat(AT_FDCWD, Mac("Zeta.mcf").c_str(), times, 0), 0);
        ASSERT_EQ(chmod(Mac("Zeta.mcf").c_str(), 0600), 0);
      }
      PutEvents(FindMacro(kId), kVariant);
      FindMacro(kId)->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
      EXPECT_EQ(WriteChangedMacro(MACRO_KIND_MACRO, &tree, tree.Find(u"Zeta")).status, MacroWrite::Written);
      EXPECT_EQ(FilesIn(Mac()), std::vector<std::string>{"Zeta.mcf"});
      EXPECT_TRUE(m_box.Texts().empty()) << (m_box.Texts().empty() ? "" : m_box.Texts().front());
      ST_MACRO back;
      ASSERT_TRUE(ReadMacroFile(Mac("Zeta.mcf"), &back));
      EXPECT_EQ(SlotsOf(back), SlotsOf(kVariant));
    }
  }
}

// A macro folder that is a link to a folder elsewhere (a synced folder), as
// the start reads it through the link: a rename in the folder it leads to
// is taken in, for each of the three folders and a real sub-folder of the
// linked one. The link pointed elsewhere is followed there.
TEST_F(MacroFollowTest, AMacroFolderThatIsALinkIsFollowedWhereItLeads) {
  struct Root {
    const char* folder;
    const char* sub;  // where the file lies below it
    bool recoil;
  };
  for (const Root& r : {Root{"Mac", "", false}, Root{"Mac", "Games/", false}, Root{"OrgMac", "", false},
                        Root{"BMac", "", true}}) {
    SCOPED_TRACE(std::string(r.folder) + "/" + r.sub);
    for (const char* f : {"Mac", "BMac", "OrgMac", "Synced", "Elsewhere"}) fs::remove_all(m_dir.dir() + f);
    const std::string synced = m_dir.dir() + "Synced/", ext = r.recoil ? ".mcb" : ".mcf";
    fs::create_directories(synced + r.sub);
    fs::create_directory_symlink(synced, m_dir.dir() + r.folder);
    ST_MACRO m = MakeMacro(u"Zeta", kId);
    if (r.recoil) {
      NewBulletRecord(u"Zeta", &m, 2, 20, 30, 240, 0x0300, 0);
      m.dwId = kId;
    } else {
      PutEvents(&m, kOriginal);
    }
    ASSERT_EQ(save_macro_to_file_mcb(&m, synced + r.sub + "Zeta" + ext, 0), 1);
    StartProgram();
    const auto name = [&] {
      const ST_MACRO* rec = r.recoil ? FindBullet(kId) : FindMacro(kId);
      return rec ? MacroName(rec) : u"(none)";
    };
    ASSERT_EQ(name(), u"Zeta") << "the start reads through the link";
    fs::rename(synced + r.sub + "Zeta" + ext, synced + r.sub + "Able" + ext);
    EXPECT_TRUE(TakenIn([&] { return name() == u"Able"; }, "the rename in the linked folder"));

    // The link made again to lead elsewhere: that folder is followed.
    const std::string elsewhere = m_dir.dir() + "Elsewhere/";
    fs::create_directories(elsewhere + r.sub);
    fs::rename(synced + r.sub + "Able" + ext, elsewhere + r.sub + "Baker" + ext);
    fs::remove(m_dir.dir() + r.folder);
    fs::create_directory_symlink(elsewhere, m_dir.dir() + r.folder);
    EXPECT_TRUE(TakenIn([&] { return name() == u"Baker"; }, "the folder the link leads to now"));
    fs::rename(elsewhere + r.sub + "Baker" + ext, elsewhere + r.sub + "Charlie" + ext);
    EXPECT_TRUE(TakenIn([&] { return name() == u"Charlie"; }, "a rename where the link leads now"));
  }
}

// What runs the event loop while a walk takes the folders in (a box it
// opens) reads the folders' notices: one that comes meanwhile is read at
// once, so the loop does not find it waiting again and again, and taken in
// as soon as that walk has ended.
std::function<void()> g_duringWalk;
void RunDuringWalk(const char* line) {
  CaptureLine(line);
  if (g_duringWalk && std::string_view(line).find("skipped file") != std::string_view::npos)
    std::exchange(g_duringWalk, {})();
}

TEST_F(MacroFollowTest, ANoticeThatComesWhileAWalkRunsIsReadAtOnceAndTakenInAfterIt) {
  Put("Zeta.mcf", u"Zeta", kId, kOriginal);
  ST_MACRO b{};
  NewBulletRecord(u"Spray", &b, 2, 20, 30, 240, 0x0300, 0);
  b.dwId = 0x0202;
  fs::create_directories(m_dir.dir() + "BMac");
  ASSERT_EQ(save_macro_to_file_mcb(&b, m_dir.dir() + "BMac/Spray.mcb", 0), 1);
  // A file no walk loads, which each walk of the recoil folder tells: there
  // the event loop runs.
  ASSERT_EQ(save_macro_to_file_mcb(&b, m_dir.dir() + "BMac/.mcb", 0), 1);
  StartProgram();
  fs::rename(m_dir.dir() + "BMac/Spray.mcb", m_dir.dir() + "BMac/Spray again.mcb");
  bool waiting = true;
  g_duringWalk = [&] {
    fs::rename(Mac("Zeta.mcf"), Mac("Able.mcf"));
    TakeInPendingMacroChanges();  // the event loop, the descriptor readable
    pollfd p{MacroFolderWatchFd(), POLLIN, 0};
    waiting = poll(&p, 1, 0) == 1;
  };
  SetDebugSink(RunDuringWalk);
  ASSERT_TRUE(TakenIn([&] { return FindBullet(0x0202) && MacroName(FindBullet(0x0202)) == u"Spray again"; },
                      "the walk"));
  SetDebugSink(CaptureLine);
  ASSERT_FALSE(g_duringWalk) << "the walk ran nothing";
  EXPECT_FALSE(waiting) << "the notice is left waiting while the walk runs";
  EXPECT_EQ(KeysMacroName(), u"Able") << "what came while the walk ran is taken in after it";
}

}  // namespace

// What a save of a macro's edit may put its file in place of. The bytes the
// program knows at a macro's home are those its record took: a save writes
// over the file there only when it is this macro's (its identifier, the
// bytes the record took); a file a sync tool brought there meanwhile is kept
// aside and told, or, when it is another macro's file now, stays, and the
// save says so and keeps the edit. The look at the place and the placing are
// one step where the file system has the exchanging rename, and a look just
// before it where it has not: a file moved or removed at any moment of the
// save is never made again at its old place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/store/keepfile.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "memtree.h"
#include "platform/folders.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kAlpha = 0x51A7F0;
constexpr DWORD kOther = 0x62B801;
const std::vector<MACRO_EVENT> kOriginal = {MakeMacroEvent('A', 1, 10), MakeMacroEvent('A', 0, 10)};
const std::vector<MACRO_EVENT> kEdit = {MakeMacroEvent('E', 1, 25), MakeMacroEvent('E', 0, 25)};
const std::vector<MACRO_EVENT> kNewer = {MakeMacroEvent('N', 1, 40), MakeMacroEvent('N', 0, 40)};

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The bytes of a macro file as the program writes it.
std::string FileBytes(const char16_t* name, DWORD id, const std::vector<MACRO_EVENT>& events) {
  ST_MACRO m = MakeMacro(name, id);
  PutEvents(&m, events);
  std::string image(MACRO_RECORD_SIZE, '\0');
  EncodeMacroFile(&m, image.data());
  return image;
}

// A sync tool puts a file in place: written beside, renamed over.
void SyncToolBrings(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".synctmp";
  std::ofstream(tmp, std::ios::binary) << bytes;
  ASSERT_EQ(rename(tmp.c_str(), path.c_str()), 0);
}

class MacroSavePlaceTest : public MacroFoldersTest {
 protected:
  void TearDown() override {
    SetBeforeSavePlacesHook(nullptr, nullptr);
    folders::RefuseAsFileSystemsDo(0);
    StoreTest::TearDown();
  }
  // Alpha in Mac, loaded as at start, in an editor's tree, with an edit
  // waiting (AutoSaveMacro off).
  HTREEITEM AlphaWithEditWaiting(CMemTree& tree, const std::string& rel = "Alpha.mcf") {
    for (const auto& e : fs::directory_iterator(m_dir.path())) fs::remove_all(e.path());
    FreeMacroList();
    FreeBulletList();
    ForgetMacroHomes();
    folders::ForgetKnownFiles();
    m_box.Clear();
    fs::create_directories(fs::path(Mac(rel)).parent_path());
    std::ofstream(Mac(rel), std::ios::binary) << FileBytes(u"Alpha", kAlpha, kOriginal);
    LoadOrgMacros();
    EXPECT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
    const HTREEITEM item = tree.Find(u"Alpha");
    EXPECT_NE(item, nullptr);
    PutEvents(FindMacro(kAlpha), kEdit);
    FindMacro(kAlpha)->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
    return item;
  }
  // The files below Mac by their names, with what each holds.
  std::map<std::string, std::string> FilesBelowMac() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(Mac()))
      if (e.is_regular_file()) out[fs::relative(e.path(), Mac()).string()] = Read(e.path().string());
    return out;
  }
  // Every path the homes name, once each, as the homes file must hold them.
  static bool HomesNameEachPathOnce() {
    std::map<std::string, int> paths;
    for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET})
      ForEachMacroHome(kind, [&](DWORD, const MACRO_HOME& home) { ++paths[home.path]; });
    return std::all_of(paths.begin(), paths.end(), [](const auto& p) { return p.second == 1; });
  }
};

// The doors that write an edit waiting: the Save button, and closing the
// editor (every leaf of the tree).
enum class Door { Save, Close };
MACRO_WRITE_RESULT WriteBy(Door door, CMemTree& tree, HTREEITEM item) {
  if (door == Door::Save) return WriteChangedMacro(MACRO_KIND_MACRO, &tree, item);
  tree.EnumChildren(TVI_ROOT, Flush_Dirty_Macro, &tree, TRUE);
  MACRO_WRITE_RESULT r;
  r.status = FindMacro(kAlpha) && (FindMacro(kAlpha)->dwFlags & MACRO_FLAGS_CHANGED) ? MacroWrite::Failed
                                                                                       : MacroWrite::Written;
  return r;
}

}  // namespace

// A sync tool brings a file to Alpha.mcf while an edit of Alpha waits, and
// the folders are taken in (the watch) before the user saves or closes the
// editor.
TEST_F(MacroSavePlaceTest, ASaveWritesOverTheFileAtItsHomeOnlyWhenItIsTheBytesItsRecordTook) {
  // What the tool brings, each through either door: a newer Alpha, which
  // the edit is written over (and which is kept under a kept name and
  // told), or another macro's file, which stays as it is.
  for (const bool newerAlpha : {true, false}) {
    for (const Door door : {Door::Close, Door::Save}) {
      const struct {
        Door door;
        bool written;    // the edit is in Alpha.mcf
        bool keptAside;  // what the tool brought is kept under a kept name and told
      } c{door, newerAlpha, newerAlpha};
      SCOPED_TRACE(std::string(newerAlpha ? "a newer Alpha" : "another macro's file") +
                   (door == Door::Save ? ", Save" : ", closing the editor"));
      CMemTree tree;
      const HTREEITEM item = AlphaWithEditWaiting(tree);
      const std::string brought = newerAlpha ? FileBytes(u"Alpha", kAlpha, kNewer)
                                             : FileBytes(u"Alpha", kOther, kOriginal);
      SyncToolBrings(Mac("Alpha.mcf"), brought);
      TakeInMacroFolders();

      const MACRO_WRITE_RESULT r = WriteBy(c.door, tree, item);

      const auto files = FilesBelowMac();
      EXPECT_TRUE(files.count("Alpha.mcf") &&
                  files.at("Alpha.mcf") == (c.written ? FileBytes(u"Alpha", kAlpha, kEdit) : brought));
      EXPECT_EQ(r.Unwritten(), !c.written);
      if (c.door == Door::Save) {
        EXPECT_EQ(r.status, c.written ? MacroWrite::Written : MacroWrite::Taken);
      }
      // The edit stays with its record until a file holds it.
      const ST_MACRO* alpha = FindMacro(kAlpha);
      EXPECT_NE(alpha, nullptr);
      if (alpha) {
        EXPECT_EQ(SlotsOf(*alpha), SlotsOf(kEdit));
        EXPECT_EQ((alpha->dwFlags & MACRO_FLAGS_CHANGED) != 0, !c.written);
      }
      std::vector<std::string> kept;
      for (const auto& [name, bytes] : files)
        if (name.find(".replaced-") != std::string::npos || name.find(".damaged-") != std::string::npos) {
          kept.push_back(name);
          EXPECT_TRUE(bytes == brought) << name;
        }
      EXPECT_EQ(kept.size(), c.keptAside ? 1u : 0u);
      EXPECT_EQ(files.size(), c.keptAside ? 2u : 1u);
      if (c.keptAside) {
        EXPECT_EQ(m_box.Texts().size(), 1u);
        if (!kept.empty() && m_box.Texts().size() == 1) {
          EXPECT_NE(m_box.Texts()[0].find(kept[0]), std::string::npos) << m_box.Texts()[0];
        }
      }
      // The homes kept for the next start name each file once, and read.
      EXPECT_TRUE(HomesNameEachPathOnce());
      SaveMacroHomes();
      EXPECT_TRUE(LoadLastRunMacroHomes());
      ForgetLastRunHomes();
    }
  }
}

// The user moves or removes Alpha's file at the last moment of a save, after
// the save looked at the place and wrote its new file, before it put the
// file in place: with the exchanging rename, and on a disk that refuses
// rename flags (exFAT, FAT, many network shares), where the file is moved
// aside in one rename, the look and the placing are one step. The file is
// never made again at the old place; the save says it is gone and the edit
// stays, marked unsaved.
TEST_F(MacroSavePlaceTest, AFileMovedOrRemovedAtTheLastMomentOfASaveIsNeverMadeAgain) {
  enum class UserDoes { Move, Delete };
  const unsigned none = folders::kRefuseExchange | folders::kRefuseNoReplace | folders::kRefuseLinks;
  // Each of the user's acts, with the exchange and with no rename flags.
  for (const unsigned refusals : {0u, none}) {
    for (const UserDoes does : {UserDoes::Move, UserDoes::Delete}) {
      const struct {
        UserDoes does;
        std::vector<std::string> files;  // what stands below Mac afterwards
      } c{does, does == UserDoes::Move ? std::vector<std::string>{"Other/Moved.mcf"} : std::vector<std::string>{}};
      SCOPED_TRACE(std::string(does == UserDoes::Move ? "moved" : "removed") +
                   (refusals ? ", no rename flags" : ", exchange"));
      folders::RefuseAsFileSystemsDo(refusals);
      CMemTree tree;
      const HTREEITEM item = AlphaWithEditWaiting(tree, "Sub/Alpha.mcf");
      fs::create_directories(Mac("Other"));
      struct Act {
        UserDoes does;
        std::string from, to;
        int times = 0;
      } act{c.does, Mac("Sub/Alpha.mcf"), Mac("Other/Moved.mcf")};
      SetBeforeSavePlacesHook(
          [](const std::string& target, void* user) {
            auto* a = static_cast<Act*>(user);
            if (target != a->from || a->times++ != 0) return;
            if (a->does == UserDoes::Move)
              ASSERT_EQ(rename(a->from.c_str(), a->to.c_str()), 0);
            else
              ASSERT_EQ(unlink(a->from.c_str()), 0);
          },
          &act);
      const MACRO_WRITE_RESULT r = WriteChangedMacro(MACRO_KIND_MACRO, &tree, item);
      SetBeforeSavePlacesHook(nullptr, nullptr);
      EXPECT_EQ(act.times, 1);

      EXPECT_EQ(r.status, MacroWrite::Gone);
      std::vector<std::string> names;
      for (const auto& [name, bytes] : FilesBelowMac()) names.push_back(name);
      EXPECT_EQ(names, c.files);
      const ST_MACRO* alpha = FindMacro(kAlpha);
      EXPECT_NE(alpha, nullptr);
      if (alpha) {
        EXPECT_TRUE(alpha->dwFlags & MACRO_FLAG_EVENTS_CHANGED);
        EXPECT_EQ(SlotsOf(*alpha), SlotsOf(kEdit));
      }
      if (c.does == UserDoes::Move) {
        EXPECT_TRUE(Read(Mac("Other/Moved.mcf")) == FileBytes(u"Alpha", kAlpha, kOriginal));
      }
    }
  }
}

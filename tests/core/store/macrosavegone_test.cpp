// An edit of a macro saved while the user moves or removes its file (after
// the save took in what the system told, before it writes): the save never
// makes the file again at the place the user emptied. It writes where the
// file is now when the system told the move, and otherwise tells that the
// file is gone and keeps the edit marked unsaved in the store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowatch.h"
#include "memtree.h"
#include "platform/folders.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kId = 0x2A6B1C;
const std::vector<MACRO_EVENT> kOriginal = {MakeMacroEvent('A', 1, 10), MakeMacroEvent('A', 0, 10)};
const std::vector<MACRO_EVENT> kEdit = {MakeMacroEvent('E', 1, 25), MakeMacroEvent('E', 0, 25)};

class MacroSaveGoneTest : public MacroFoldersTest {
 protected:
  void TearDown() override {
    SetBeforeMacroWriteHook(nullptr, nullptr);
    StopMacroFolderWatch();
    StoreTest::TearDown();
  }
  std::vector<std::string> FilesBelowMac() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(Mac()))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), Mac()).string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// What the user does to the file between the save's take-in and its write.
enum class UserDoes { Move, Delete };
struct GoneCase {
  const char* what;
  UserDoes does;
  bool told;                 // the system tells the change (no notices: a network folder)
  MacroWrite status;         // what the save did
  std::vector<std::string> files;  // the files below Mac after the save
  bool editKept;             // the store holds the edit, marked unsaved
};

}  // namespace

TEST_F(MacroSaveGoneTest, AnEditSavedWhileItsFileIsMovedOrRemovedNeverMakesTheFileAgain) {
  const GoneCase cases[] = {
      {"moved, told", UserDoes::Move, true, MacroWrite::Written, {"Other/Moved.mcf"}, false},
      {"moved, not told", UserDoes::Move, false, MacroWrite::Gone, {"Other/Moved.mcf"}, true},
      {"removed, told", UserDoes::Delete, true, MacroWrite::Gone, {}, true},
      {"removed, not told", UserDoes::Delete, false, MacroWrite::Gone, {}, true},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.what);
    StopMacroFolderWatch();
    fs::remove_all(Mac());
    FreeMacroList();
    FreeBulletList();
    ForgetMacroHomes();
    folders::ForgetKnownFiles();
    fs::create_directories(Mac("Sub"));
    fs::create_directories(Mac("Other"));
    ST_MACRO m = MakeMacro(u"Zeta", kId);
    PutEvents(&m, kOriginal);
    ASSERT_EQ(save_macro_to_file_mcb(&m, Mac("Sub/Zeta.mcf"), 0), 1);
    LoadOrgMacros();
    if (c.told) ASSERT_TRUE(StartMacroFolderWatch());
    CMemTree tree;
    ASSERT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
    const HTREEITEM item = tree.Find(u"Zeta");
    ASSERT_NE(item, nullptr);
    PutEvents(FindMacro(kId), kEdit);
    FindMacro(kId)->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;

    // The user's file manager acts once the save has taken the folders in.
    struct Act {
      UserDoes does;
      std::string from, to;
      bool done = false;
    } act{c.does, Mac("Sub/Zeta.mcf"), Mac("Other/Moved.mcf")};
    SetBeforeMacroWriteHook(
        [](void* user) {
          auto* a = static_cast<Act*>(user);
          if (a->done) return;
          a->done = true;
          if (a->does == UserDoes::Move)
            ASSERT_EQ(rename(a->from.c_str(), a->to.c_str()), 0);
          else
            ASSERT_EQ(unlink(a->from.c_str()), 0);
        },
        &act);
    const MACRO_WRITE_RESULT written = WriteChangedMacro(MACRO_KIND_MACRO, &tree, item);
    SetBeforeMacroWriteHook(nullptr, nullptr);
    ASSERT_TRUE(act.done);

    EXPECT_EQ(written.status, c.status);
    EXPECT_EQ(written.Unwritten(), c.status != MacroWrite::Written);
    EXPECT_EQ(FilesBelowMac(), c.files);
    const ST_MACRO* stored = FindMacro(kId);
    EXPECT_EQ(stored != nullptr && (stored->dwFlags & MACRO_FLAG_EVENTS_CHANGED) != 0, c.editKept);
    if (stored) {
      EXPECT_EQ(SlotsOf(*stored), SlotsOf(kEdit));
    }
    if (c.status == MacroWrite::Written) {
      ST_MACRO back{};
      ASSERT_TRUE(ReadMacroFile(Mac("Other/Moved.mcf"), &back));
      EXPECT_EQ(back.dwId, kId);
      EXPECT_EQ(SlotsOf(back), SlotsOf(kEdit));
      EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, kId), Mac("Other/Moved.mcf"));
    }
    // A move the system did not tell is found by the next take-in of the
    // folders; the edit kept is then written to the moved file.
    if (c.does == UserDoes::Move && !c.told) {
      TakeInMacroFolders();
      EXPECT_EQ(WriteChangedMacro(MACRO_KIND_MACRO, &tree, item).status, MacroWrite::Written);
      EXPECT_EQ(FilesBelowMac(), c.files);
      ST_MACRO back{};
      ASSERT_TRUE(ReadMacroFile(Mac("Other/Moved.mcf"), &back));
      EXPECT_EQ(back.dwId, kId);
      EXPECT_EQ(SlotsOf(back), SlotsOf(kEdit));
    }
  }
}

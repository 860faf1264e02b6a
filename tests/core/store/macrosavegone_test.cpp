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

namespace {

// Where a macro's edit cannot go: its file removed, or moved out of the
// macro folders (the take-in sees either as a file gone), or a tree place
// whose path cannot be built (five folders and a name as long as names go).
enum class NoPlace { Removed, MovedOut, NoPath };
struct NoPlaceCase {
  const char* what;
  NoPlace why;
  MacroWrite status;
};

}  // namespace

// A macro left unwritten for want of a place is noted as waiting like one
// the disk refused, at the place its file was (or where the tree shows it):
// the editors mark it and show it again there, and the close names it. No
// later write makes a file at that place, and the edit stays in the store
// until its record leaves it, which ends the note.
TEST_F(MacroSaveGoneTest, AMacroWithoutAPlaceWaitsNotedAndIsNeverWrittenWhereItWas) {
  const NoPlaceCase cases[] = {
      {"file removed", NoPlace::Removed, MacroWrite::Gone},
      {"file moved out of the macro folders", NoPlace::MovedOut, MacroWrite::Gone},
      {"no path", NoPlace::NoPath, MacroWrite::NoPath},
  };
  const std::u16string longName(MACRO_NAME_CHARS - 1, u'N');
  for (const NoPlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetPendingMacroWrites();
    fs::remove_all(Mac());
    fs::remove_all(m_dir.dir() + "Elsewhere");
    FreeMacroList();
    ForgetMacroHomes();
    folders::ForgetKnownFiles();
    fs::create_directories(Mac("Sub"));
    fs::create_directories(m_dir.dir() + "Elsewhere");
    CMemTree tree;
    HTREEITEM item = nullptr;
    std::string place;
    if (c.why == NoPlace::NoPath) {
      // Folders of the tree alone, nothing written into them yet.
      HTREEITEM folder = TVI_ROOT;
      place = Mac();
      for (int level = 0; level < 5; ++level) {
        const std::u16string name(MACRO_NAME_CHARS - 1, char16_t(u'A' + level));
        folder = tree.InsertItemFromFile(folder, FALSE, TRUE, "", name, 0, 0, 5);
        ASSERT_NE(folder, nullptr);
        place += "/" + ToUtf8(name);
      }
      ST_MACRO m = MakeMacro(longName.c_str(), kId);
      PutEvents(&m, kEdit);
      m.dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
      ASSERT_NE(AddMacro(&m), nullptr);
      item = tree.InsertItemFromFile(folder, FALSE, FALSE, "", longName, kId, 0, 5);
      place += "/" + ToUtf8(longName) + ".mcf";
    } else {
      ST_MACRO m = MakeMacro(u"Zeta", kId);
      PutEvents(&m, kOriginal);
      ASSERT_EQ(save_macro_to_file_mcb(&m, Mac("Sub/Zeta.mcf"), 0), 1);
      LoadOrgMacros();
      ASSERT_EQ(LoadMacroTree(&tree, TRUE, FALSE), 1);
      item = tree.Find(u"Zeta");
      PutEvents(FindMacro(kId), kEdit);
      FindMacro(kId)->dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
      place = Mac("Sub/Zeta.mcf");
      if (c.why == NoPlace::Removed)
        ASSERT_EQ(unlink(place.c_str()), 0);
      else
        ASSERT_EQ(rename(place.c_str(), (m_dir.dir() + "Elsewhere/Zeta.mcf").c_str()), 0);
      TakeInMacroFolders();
    }
    ASSERT_NE(item, nullptr);
    const std::vector<std::string> files = FilesBelowMac();

    const MACRO_WRITE_RESULT written = WriteChangedMacro(MACRO_KIND_MACRO, &tree, item);
    EXPECT_EQ(written.status, c.status);
    EXPECT_TRUE(written.news);
    EXPECT_TRUE(MacroWriteWaits(MACRO_KIND_MACRO, kId));
    EXPECT_TRUE(MacroWithoutFile(MACRO_KIND_MACRO, kId));
    const std::vector<MACRO_PENDING> noted = PendingMacroWrites(MACRO_KIND_MACRO);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].id, kId);
    EXPECT_EQ(noted[0].path, place);
    EXPECT_EQ(noted[0].status, c.status);

    // Every later write leaves it waiting for the same reason, told no more.
    EXPECT_FALSE(WriteChangedMacro(MACRO_KIND_MACRO, &tree, item).news);
    const std::vector<MACRO_PENDING_RESULT> left = WritePendingMacros();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].place, place);
    EXPECT_EQ(left[0].result.status, c.status);
    EXPECT_FALSE(left[0].result.news);
    EXPECT_FALSE(fs::exists(place));
    EXPECT_EQ(FilesBelowMac(), files);
    ASSERT_NE(FindMacro(kId), nullptr);
    EXPECT_TRUE(FindMacro(kId)->dwFlags & MACRO_FLAG_EVENTS_CHANGED);
    EXPECT_EQ(SlotsOf(*FindMacro(kId)), SlotsOf(kEdit));

    // Its record leaving the store ends the note.
    RemoveMacro(kId);
    EXPECT_TRUE(WritePendingMacros().empty());
    EXPECT_FALSE(MacroWriteWaits(MACRO_KIND_MACRO, kId));
  }
}

// A macro made in the editor and recorded while the disk is full: every
// write of it fails, and it stays in its store, marked unsaved, noted with
// the place its file goes. It is written once there is room (the editor's
// next write or opening, or the end of the program); an end that still
// cannot write it says so, also at the next start when nobody was there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/store/keepfile.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/text/texttable.h"
#include "memtree.h"
#include "platform/msgbox.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kId = 0x4D2E61;
const std::vector<MACRO_EVENT> kRecorded = {MakeMacroEvent('K', 1, 20), MakeMacroEvent('K', 0, 20),
                                            MakeMacroEvent('L', 1, 20), MakeMacroEvent('L', 0, 20),
                                            MakeMacroEvent('M', 1, 20), MakeMacroEvent('M', 0, 20)};

class MacroSaveFullTest : public MacroFoldersTest {
 protected:
  // The editor's new macro "Work" in `folder`, recorded while the disk is
  // full: its save fails. The macro's leaf.
  HTREEITEM RecordWorkOnAFullDisk(CMemTree& tree, const char16_t* folder) {
    const HTREEITEM parent = tree.AddFolder(TVI_ROOT, folder);
    ST_MACRO m = MakeMacro(u"Work", kId);
    PutEvents(&m, kRecorded);
    m.dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
    EXPECT_NE(AddMacro(&m), nullptr);
    const HTREEITEM item = tree.AddLeaf(parent, u"Work", kId);
    DiskFull full(1000);
    const MACRO_WRITE_RESULT first = WriteChangedMacro(MACRO_KIND_MACRO, &tree, item);
    EXPECT_EQ(first.status, MacroWrite::Failed);
    EXPECT_TRUE(first.news) << "the first failure is told";
    return item;
  }
};

}  // namespace

TEST_F(MacroSaveFullTest, AMacroThatCannotBeWrittenStaysUnsavedAndIsWrittenOnceThereIsRoom) {
  enum class Then { RoomBeforeTheEditorOpens, NoRoomAtTheEnd };
  struct Case {
    const char* what;
    Then then;
  };
  const Case cases[] = {
      {"room is made, the editor opens again", Then::RoomBeforeTheEditorOpens},
      {"no room at the end, nobody there", Then::NoRoomAtTheEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Mac());
    FreeMacroList();
    ForgetMacroHomes();
    ForgetPendingMacroWrites();
    m_box.Clear();
    fs::create_directories(Mac("Sub"));
    LoadOrgMacros();
    // The editor's new macro in Sub, recorded: each write on the full disk
    // fails, the save button's and the closing editor's.
    CMemTree tree;
    const HTREEITEM item = RecordWorkOnAFullDisk(tree, u"Sub");
    {
      DiskFull full(1000);
      tree.EnumChildren(TVI_ROOT, Flush_Dirty_Macro, &tree, TRUE);
      const MACRO_WRITE_RESULT again = WriteChangedMacro(MACRO_KIND_MACRO, &tree, item);
      EXPECT_EQ(again.status, MacroWrite::Failed);
      EXPECT_FALSE(again.news) << "waiting for the same reason is told once";
    }
    EXPECT_FALSE(fs::exists(Mac("Sub/Work.mcf")));
    // Kept, marked unsaved, with the place its file goes.
    ASSERT_NE(FindMacro(kId), nullptr);
    EXPECT_TRUE(FindMacro(kId)->dwFlags & MACRO_FLAG_EVENTS_CHANGED);
    const std::vector<MACRO_PENDING> pending = PendingMacroWrites(MACRO_KIND_MACRO);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, kId);
    EXPECT_EQ(pending[0].path, Mac("Sub/Work.mcf"));
    // A take-in of the folders keeps it: it has no file yet.
    TakeInMacroFolders();
    ASSERT_NE(FindMacro(kId), nullptr);

    if (c.then == Then::RoomBeforeTheEditorOpens) {
      EXPECT_TRUE(WritePendingMacros().empty());
      EXPECT_TRUE(PendingMacroWrites(MACRO_KIND_MACRO).empty());
      EXPECT_FALSE(FindMacro(kId)->dwFlags & MACRO_FLAGS_CHANGED);
      EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, kId), Mac("Sub/Work.mcf"));
    } else {
      SuppressBoxes([](const std::string&) {});
      std::vector<MACRO_PENDING_RESULT> left;
      {
        DiskFull full(1000);
        left = WritePendingMacros();
      }
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].name, u"Work");
      EXPECT_EQ(left[0].result.status, MacroWrite::Failed);
      EXPECT_EQ(left[0].result.path, Mac("Sub/Work.mcf"));
      EXPECT_FALSE(fs::exists(Mac("Sub/Work.mcf")));
    }

    // The next start.
    SaveMacroHomesAtEnd();
    FreeMacroList();
    ForgetMacroHomes();
    ForgetPendingMacroWrites();
    SuppressBoxes(nullptr);
    m_box.Clear();
    TellKeptAtLastEnd();
    LoadOrgMacros();
    if (c.then == Then::RoomBeforeTheEditorOpens) {
      ASSERT_NE(FindMacro(kId), nullptr);
      EXPECT_EQ(SlotsOf(*FindMacro(kId)), SlotsOf(kRecorded));
      EXPECT_TRUE(m_box.Texts().empty());
    } else {
      EXPECT_EQ(FindMacro(kId), nullptr);
      ASSERT_EQ(m_box.Texts().size(), 1u);
      EXPECT_NE(m_box.Texts()[0].find("Work.mcf"), std::string::npos) << m_box.Texts()[0];
    }
  }
}

// While a new macro waits for room, a sync tool puts another macro's file
// where its file goes and the watch takes it in: the other file stays as it
// is, and the waiting macro stays in its store marked unsaved and noted, so
// the editor keeps showing it and every end names it with the right reason.
TEST_F(MacroSaveFullTest, AMacroWhosePlaceAnotherMacrosFileTookStaysUnsavedNotedAndNamedWithThatReason) {
  constexpr DWORD kOther = 0x5E3F72;
  ForgetPendingMacroWrites();
  fs::create_directories(Mac("Sub"));
  LoadOrgMacros();
  CMemTree tree;
  RecordWorkOnAFullDisk(tree, u"Sub");
  ST_MACRO other = MakeMacro(u"Work", kOther, {MakeMacroEvent('Z', 1, 20), MakeMacroEvent('Z', 0, 20)});
  ASSERT_TRUE(save_macro_to_file_mcb(&other, Mac("Sub/Work.mcf"), 0));
  TakeInMacroFolders();
  ASSERT_NE(FindMacro(kOther), nullptr);

  // Room is made; the editor opens again: told once, as Taken.
  std::vector<MACRO_PENDING_RESULT> left = WritePendingMacros(MACRO_KIND_MACRO);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, u"Work");
  EXPECT_EQ(left[0].result.status, MacroWrite::Taken);
  EXPECT_TRUE(left[0].result.news);
  EXPECT_EQ(MacroUnwrittenReason(left[0].result),
            MessageText(u"tc_reason_file_taken", "another macro's file took its place, and is not written over"));
  const std::vector<MACRO_PENDING> pending = PendingMacroWrites(MACRO_KIND_MACRO);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].id, kId);
  EXPECT_EQ(pending[0].path, Mac("Sub/Work.mcf"));
  EXPECT_EQ(pending[0].status, MacroWrite::Taken);
  ASSERT_NE(FindMacro(kId), nullptr);
  EXPECT_TRUE(FindMacro(kId)->dwFlags & MACRO_FLAGS_CHANGED);
  EXPECT_EQ(SlotsOf(*FindMacro(kId)), SlotsOf(kRecorded));
  ST_MACRO onDisk;
  ASSERT_TRUE(ReadMacroFile(Mac("Sub/Work.mcf"), &onDisk));
  EXPECT_EQ(onDisk.dwId, kOther) << "the other macro's file is not written over";

  // A later write (the editor's next save) finds nothing new to tell; every
  // end (a close answered "stay open", then the last) still names it.
  left = WritePendingMacros(MACRO_KIND_MACRO);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0].result.news);
  for (int end = 0; end < 2; ++end) {
    left = WritePendingMacros();
    ASSERT_EQ(left.size(), 1u) << "end " << end;
    EXPECT_EQ(left[0].result.status, MacroWrite::Taken);
  }
  ASSERT_TRUE(ReadMacroFile(Mac("Sub/Work.mcf"), &onDisk));
  EXPECT_EQ(onDisk.dwId, kOther);
}

// A macro waiting for room in a folder the editor made: a rename of that
// folder takes the noted place along, and the macro is written where the
// tree shows it once there is room.
TEST_F(MacroSaveFullTest, ThePlaceNotedForAWaitingMacroFollowsARenameOfItsFolder) {
  ForgetPendingMacroWrites();
  fs::create_directories(Mac());
  LoadOrgMacros();
  CMemTree tree;
  RecordWorkOnAFullDisk(tree, u"Games");
  ASSERT_EQ(PendingMacroWrites(MACRO_KIND_MACRO).size(), 1u);
  ASSERT_FALSE(fs::exists(Mac("Games/Work.mcf")));
  // A folder whose name only starts the same stays.
  MovePendingMacroPlaces(MACRO_KIND_MACRO, Mac("Gam"), Mac("Other"));
  MovePendingMacroPlaces(MACRO_KIND_BULLET, Mac("Games"), Mac("Other"));
  EXPECT_EQ(PendingMacroWrites(MACRO_KIND_MACRO)[0].path, Mac("Games/Work.mcf"));
  MovePendingMacroPlaces(MACRO_KIND_MACRO, Mac("Games"), Mac("Shooters"));
  EXPECT_EQ(PendingMacroWrites(MACRO_KIND_MACRO)[0].path, Mac("Shooters/Work.mcf"));
  EXPECT_TRUE(WritePendingMacros().empty());
  EXPECT_FALSE(fs::exists(Mac("Games/Work.mcf")));
  EXPECT_EQ(MacroHomeOf(MACRO_KIND_MACRO, kId), Mac("Shooters/Work.mcf"));
  EXPECT_FALSE(FindMacro(kId)->dwFlags & MACRO_FLAGS_CHANGED);
}

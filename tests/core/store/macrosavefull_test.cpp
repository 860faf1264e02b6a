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
#include "memtree.h"
#include "platform/msgbox.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kId = 0x4D2E61;
const std::vector<MACRO_EVENT> kRecorded = {MakeMacroEvent('K', 1, 20), MakeMacroEvent('K', 0, 20),
                                            MakeMacroEvent('L', 1, 20), MakeMacroEvent('L', 0, 20),
                                            MakeMacroEvent('M', 1, 20), MakeMacroEvent('M', 0, 20)};

class MacroSaveFullTest : public MacroFoldersTest {};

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
    const HTREEITEM sub = tree.AddFolder(TVI_ROOT, u"Sub");
    ST_MACRO m = MakeMacro(u"Work", kId);
    PutEvents(&m, kRecorded);
    m.dwFlags |= MACRO_FLAG_EVENTS_CHANGED;
    ASSERT_NE(AddMacro(&m), nullptr);
    const HTREEITEM item = tree.AddLeaf(sub, u"Work", kId);
    {
      DiskFull full(1000);
      EXPECT_EQ(WriteChangedMacro(MACRO_KIND_MACRO, &tree, item).status, MacroWrite::Failed);
      tree.EnumChildren(TVI_ROOT, Flush_Dirty_Macro, &tree, TRUE);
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

// A profile whose keys play many macros, exported through the profile menu,
// deleted with its macro files and imported again through the menu, in the
// running main window on the demo mouse: once the folder watch has taken in
// what the import wrote, and again after a new start on the same data
// folder, every key names its macro, which one file of the folders carries.
#include <poll.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/exchange/exchange.h"
#include "core/keys/keynames.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrowatch.h"
#include "core/store/profilelock.h"
#include "platform/folders.h"
#include "support/macrofiles.h"
#include "ui/keys/keyfixture.h"

namespace keytest {
namespace {

namespace fs = std::filesystem;

// A key of the profile: a mouse key (mode, key) of key set 0, or with mode
// -1 a keyboard key slot; and the name of the macro it plays.
struct PlayedBy {
  int mode, key;
  std::u16string name;
};

constexpr int kBoardSlot1 = 31;  // keyboard key 1; 0 is slot 40

class ProfileRoundTrip : public KeyPanelTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The folders and macro files below Mac or BMac as they are on disk, in
  // the places the watch reads them.
  static std::pair<std::set<std::string>, std::set<std::string>> OnDisk(int kind) {
    std::set<std::string> dirs, files;
    const fs::path root = kind == MACRO_KIND_BULLET ? GetBulletDir() : GetMacroFolder();
    if (fs::exists(root))
      for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string place = e.path().lexically_relative(root).string();
        if (e.is_directory()) dirs.insert(place);
        else if (e.is_regular_file() && IsMacroFileName(e.path().filename().string(), kind)) files.insert(place);
      }
    return {dirs, files};
  }

  // Runs the event loop until the watch has read every notice and taken in
  // the folders as they are on disk.
  static ::testing::AssertionResult WatchTookIn() {
    return PumpUntil(
        [] {
          pollfd p{MacroFolderWatchFd(), POLLIN, 0};
          if (p.fd < 0 || poll(&p, 1, 0) != 0) return false;
          for (int kind : {MACRO_KIND_MACRO, MACRO_KIND_BULLET}) {
            const auto [dirs, files] = OnDisk(kind);
            if (!MacroFoldersAre(kind, dirs, files)) return false;
          }
          return true;
        },
        0, "the folder watch took in the folders as they are");
  }

  // Each key's caption ends in its macro's name (the shown mouse keys as
  // their buttons show it), the store holds the key's identifier and one
  // file carries it.
  void ExpectKeysName(const std::vector<PlayedBy>& keys, const std::string& when) {
    const PROFILE* p = GetCurProfile();
    ASSERT_NE(p, nullptr) << when;
    ASSERT_EQ(U16Str(p->szName), u"Game") << when;
    panel->LoadFromProfile(nullptr);
    for (const PlayedBy& at : keys) {
      const KeyInfo k = at.mode < 0 ? p->Kb.Keys[at.key] : p->Ms.Mode[at.mode].Keys[0][at.key];
      const std::string where = (at.mode < 0 ? "keyboard slot " : "mouse " + std::to_string(at.mode) + "/") +
                                std::to_string(at.key) + " " + when;
      const std::u16string caption = at.mode == 0 && panel->ShownMode() == 0 ? panel->KeyButton(at.key).GetText()
                                                                              : GetKeyFunctionText(k);
      const std::u16string tail = u" - " + at.name;
      EXPECT_TRUE(caption.size() > tail.size() && caption.compare(caption.size() - tail.size(), tail.size(), tail) == 0)
          << where << ": " << ToUtf8(caption);
      const bool bullet = FuncType(k) == FUN_TYPE_BULLET;
      EXPECT_TRUE(StoreHasRecord(FuncType(k), k.dwMacroId)) << where;
      EXPECT_EQ(testsupport::FilesCarryingMacro(bullet, k.dwMacroId), 1)
          << where << ": files carrying 0x" << std::hex << k.dwMacroId;
    }
  }

  // The program ends (its end saves) and starts again on the same data
  // folder, knowing only what it kept there.
  void StartAgain() {
    dlg->EndProgram(true);
    Pump();
    dlg.reset();
    panel = nullptr;
    ForgetMacroHomes();
    ForgetLastRunHomes();
    folders::ForgetKnownFiles();
    ResetSkippedMacroFiles();
    OpenMainWindow(dlg);
    for (CDevPanel* p : dlg->PagePanels(DEV_MOUSE))
      if (auto* k = dynamic_cast<CKeyMsDlg*>(p)) panel = k;
    ASSERT_NE(panel, nullptr);
  }

  void Menu(WPARAM command, const std::string& file) {
    QTimer files;
    OnNextFileDialog(file, files);
    SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, command, 2);
    Pump();
  }
};

TEST_P(ProfileRoundTrip, EveryKeyNamesItsMacroAfterTheImportAndAfterANewStart) {
  const std::string language = GetParam();
  std::vector<DWORD> mouse, board;
  DWORD recoil = 0;
  Start("", [&] {
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/" + language + "/text.xml");
    for (int i = 1; i <= 7; ++i) {
      const std::string name = "Mouse" + std::to_string(i);
      const std::string file = GetMacroFolder() + "/" + name + ".mcf";
      mouse.push_back(testsupport::PutEditorMacroFile(file, FromUtf8(name).c_str(), false));
    }
    for (int i = 1; i <= 10; ++i) {
      const std::string name = "Key" + std::to_string(i % 10);
      const std::string file = GetMacroFolder() + "/Keys/" + name + ".mcf";
      board.push_back(i == 2 ? 0 : testsupport::PutEditorMacroFile(file, FromUtf8(name).c_str(), false));
    }
    recoil = testsupport::PutEditorMacroFile(GetBulletDir() + "/Spray.mcb", u"Spray", true);
  });
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(GetMacroCount(), 16);
  ASSERT_EQ(GetBulletCount(), 1);
  ASSERT_GE(g_ProList.GetCount(), 2u);

  std::vector<PlayedBy> keys;
  DWORD gameId = 0;
  {
    CProfileLock lock;
    PROFILE* p = GetCurProfile();
    gameId = p->dwId;
    U16Copy(p->szName, u"Game");
    for (int i = 1; i <= 7; ++i) {
      KeyInfo& k = p->Ms.Mode[0].Keys[0][i];
      k.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
      k.dwMacroId = mouse[size_t(i - 1)];
      keys.push_back({0, i, u"Mouse" + FromUtf8(std::to_string(i))});
    }
    // Keyboard keys 1 to 0; key 2 plays the macro of mouse key 4.
    for (int i = 1; i <= 10; ++i) {
      const int slot = kBoardSlot1 + i - 1;
      KeyInfo k = g_defKEY[slot];
      k.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
      k.dwMacroId = i == 2 ? mouse[3] : board[size_t(i - 1)];
      p->Kb.Keys[slot] = k;
      keys.push_back({-1, slot, i == 2 ? u"Mouse4" : u"Key" + FromUtf8(std::to_string(i % 10))});
    }
    KeyInfo& r = p->Ms.Mode[1].Keys[0][2];
    r.dwFuncCode = MakeFuncCode(FUN_TYPE_BULLET, 0);
    r.dwMacroId = recoil;
    keys.push_back({1, 2, u"Spray"});
  }
  ExpectKeysName(keys, "before the export");

  CMsgDlgWatch msgs;
  msgs.Otherwise([](CMsgDlg* d) { Click(d->OkButton()); });
  const std::string bkm = data.file("Game.bkm");
  Menu(3, bkm);
  ASSERT_TRUE(fs::exists(bkm)) << "the export wrote no file";

  // The profile gone (taken from the list, as the delete command does once
  // answered) and its macro files with it; the watch empties the stores.
  DWORD other = 0;
  {
    CProfileLock lock;
    g_ProList.RemoveById(gameId);
    other = g_ProList.GetAt(0)->dwId;
  }
  dlg->SelectProfileById(other);
  fs::remove_all(GetMacroFolder());
  fs::remove_all(GetBulletDir());
  fs::create_directories(GetMacroFolder());
  fs::create_directories(GetBulletDir());
  ASSERT_TRUE(PumpUntil([] { return GetMacroCount() + GetBulletCount() == 0; }, 0, "the stores follow the removal"));

  Menu(4, bkm);
  ASSERT_TRUE(WatchTookIn());
  EXPECT_EQ(msgs.Texts(), std::vector<std::u16string>{});
  ExpectKeysName(keys, "after the import");

  StartAgain();
  ASSERT_FALSE(HasFatalFailure());
  ExpectKeysName(keys, "after a new start");
  ASSERT_TRUE(WatchTookIn());
  ExpectKeysName(keys, "after a new start and a take-in");
}

INSTANTIATE_TEST_SUITE_P(Languages, ProfileRoundTrip, ::testing::Values("English", "German"));

}  // namespace
}  // namespace keytest

// A macro file the user renamed on disk (the file's name differs from the
// name kept inside it), on the real program: the program runs from a program
// folder of its own (the simulator as its device library) on an X server of
// the test's own with a window manager. One click opens a mouse key's menu;
// the keys pick "Macro" from it and the macro from the picker, as a user's
// keyboard does. Where the program's windows are is read from the X server;
// where the key lies in the main window and what its menu holds, from the
// same window built in the test program on the same configuration.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/exchange/bkm.h"
#include "platform/instance.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/keys/realprogram.h"
#include "ui/support/xinput.h"

namespace keytest {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kDeadline = kRealProgramDeadline;

// The bundled texts name the instance's lock and its window.
constexpr const char* kLock = "MorvakGamingCenterInstance";
constexpr const char16_t* kTitle = u"Morvak Gaming Center";

constexpr DWORD kMacroId = 0x345678;
constexpr int kKey = 3;

// Where the key lies, what its menu is, measured on the test program's own
// window.
struct Places {
  QSize main;
  QPoint key;                      // the key's button, in the main window
  QSize menu;                      // its menu
  std::vector<const char*> pick;   // the menu keys that pick "Macro" in it
};

class MacroNameOnTheRealProgram : public RealProgramTest {
 protected:
  // Renamed.mcf, whose record keeps the name it was saved with, Original.
  static void PutRenamed(const std::string& macroFolder) {
    PutMacroFile(macroFolder, u"Renamed", u"Original", kMacroId);
  }

  // The demo mouse, keys applied as they are picked, built here to measure.
  Places Measure() {
    StartToMeasure("ApplyNow=1", [] { PutRenamed(GetMacroFolder()); });
    Places at;
    at.main = dlg->size();
    CPngBtn& button = panel->KeyButton(kKey);
    at.key = button.mapTo(dlg.get(), QPoint(button.width() / 2, button.height() / 2));
    QTest::mouseClick(&button, Qt::LeftButton);
    if (QWidget* popup = OnlyPopup("MenuExPopup")) at.menu = popup->size();
    DestroyMenuEx();
    // Down from no row highlights the first; Right opens a head's submenu
    // with its first row highlighted.
    const std::vector<MsMenuRow> rows = BuildMsKeyMenu(GetMsMenuInputs(GetCurProfile()));
    auto isHead = [&](int i) {
      for (const MsMenuRow& r : rows)
        if (r.parent == i) return true;
      return false;
    };
    auto rowOf = [&](int index) {  // its place among its siblings
      int n = 0;
      for (int i = 0; i < index; ++i) n += rows[i].parent == rows[index].parent;
      return n;
    };
    for (int i = 0; i < int(rows.size()); ++i) {
      if (GetMsPickStep(rows[i].value) != MsPickStep::Macro || isHead(i)) continue;
      if (rows[i].parent == MS_MENU_TOP) {
        at.pick.assign(rowOf(i) + 1, "Down");
      } else {
        at.pick.assign(rowOf(rows[i].parent) + 1, "Down");
        at.pick.push_back("Right");
        at.pick.insert(at.pick.end(), rowOf(i), "Down");
      }
      at.pick.push_back("Return");
      break;
    }
    return at;
  }
};

// Renamed.mcf holds the macro Original. Picked on a mouse key through its
// menu and the picker, the macro is the file's: the apply of the pick names
// it Renamed, as do the key's caption and the picker (one name), and so
// does the profile exported with it, whose macro an import elsewhere files
// under that name. The file stays as it was.
TEST_F(MacroNameOnTheRealProgram, AMacroFileRenamedOnDiskIsPickedAndExportedByItsFilesName) {
  const Places at = Measure();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(at.menu.isEmpty()) << "key " << kKey << " opened no menu";
  ASSERT_FALSE(at.pick.empty()) << "the key's menu has no macro row";
  const std::string appdir = U8Str(gVar.Opt.appdir);
  dlg.reset();

  TempDir folder;
  MakeProgramFolder(folder);
  RealProgramRun program;
  testsupport::XScreen& x = program.x;
  const std::string macros = program.home.file(appdir + "/Mac");
  PutRenamed(macros);
  ASSERT_FALSE(HasFatalFailure());
  const std::string kept = ReadAll(macros + "/Renamed.mcf");
  ASSERT_TRUE(program.Start(folder));
  auto log = [&] { return program.Log(); };
  auto tail = [&] { return program.LogTail(); };
  std::optional<QRect> main = program.WaitMainWindow(at.main);
  ASSERT_TRUE(main);
  // Closed before the X server goes, which would end the test program at
  // the closing of a broken connection.
  auto in = std::make_unique<testsupport::XInput>(x.Name());
  testsupport::XInput& input = *in;
  ASSERT_TRUE(input.Ready());
  // A new window of the program once the window manager gives it the
  // keyboard; 0 when none shows within `limit`.
  std::vector<unsigned long> known;
  auto nextFocused = [&](std::chrono::milliseconds limit) {
    unsigned long found = 0;
    testsupport::WaitUntil([&] {
      const unsigned long focus = x.Focus();
      for (const auto& [window, place] : x.Clients())
        if (window == focus && std::find(known.begin(), known.end(), window) == known.end()) found = window;
      return found != 0;
    }, "a new window shows and has the keyboard", limit);
    if (found) known.push_back(found);
    return found;
  };
  ASSERT_NE(nextFocused(kDeadline), 0u) << "the main window takes the keyboard";

  // The key's menu: a click on the key, the pointer then off the key panel;
  // a click the window did not take yet is tried again.
  auto menuShown = [&] {
    for (const QRect& r : x.Popups())
      if (r.size() == at.menu) return true;
    return false;
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    if (!(main = x.ClientOfSize(at.main))) return false;
    input.MoveTo(main->topLeft() + at.key);
    input.Click();
    input.MoveTo(main->topLeft() + QPoint(8, main->height() - 8));
    return static_cast<bool>(testsupport::WaitUntil(menuShown, "the key's menu shows", 3s));
  }, "a click on the key opens its menu", kDeadline)) << tail();
  // "Macro" picked by the menu's keys; the picker shows with the keys on
  // its list of macros, where Down takes the first, the only one, and Enter
  // picks it.
  for (const char* key : at.pick) input.Key(key);
  ASSERT_NE(nextFocused(kDeadline), 0u) << "the macro picker shows\n" << tail();
  input.Key("Down");
  input.Key("Return");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return log().find("Macro Name= ") != std::string::npos; },
                                     "the pick is applied", kDeadline))
      << tail();
  std::string all = log();
  EXPECT_NE(all.find(StrFormat("Set To Macro 0x%08x", kMacroId)), std::string::npos) << tail();
  const size_t named = all.find("Macro Name= ");
  EXPECT_EQ(all.substr(named, all.find('\n', named) - named), "Macro Name= Renamed");

  // The profile exported (the profile menu's "Export"): the file dialog
  // offers the profile's name in the home folder, Enter writes it there.
  const std::string socket = instance::SocketPathFor(program.home.file(appdir), kLock);
  instance::WakeRequest exportPick;
  exportPick.msg = WM_MENU_PICK;
  exportPick.wParam = 3;
  exportPick.lParam = 2;
  exportPick.title = kTitle;
  ASSERT_NE(instance::SendWakeUp(socket, exportPick, int(std::chrono::milliseconds(kDeadline).count())), 0u);
  ASSERT_NE(nextFocused(kDeadline), 0u) << "the file dialog shows\n" << tail();
  input.Key("Return");
  std::string exported;
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    for (const auto& e : std::filesystem::directory_iterator(program.home.path()))
      if (e.path().extension() == ".bkm" && std::filesystem::file_size(e.path()) == BKM_FILE_SIZE)
        exported = e.path();
    return !exported.empty();
  }, "the profile is exported", kDeadline)) << tail();
  const std::string bytes = ReadAll(exported);
  ASSERT_EQ(bytes.size(), BKM_FILE_SIZE);
  ST_MACRO slot{};
  DecodeMacroFile(bytes.data() + offsetof(ST_BKM, Slot), &slot);
  EXPECT_EQ(slot.dwId, kMacroId);
  EXPECT_EQ(U16Str(slot.szName), u"Renamed");

  in.reset();
  ASSERT_EQ(kill(program.pid, SIGTERM), 0);
  EXPECT_EQ(program.WaitEnd(), 0) << tail();
  EXPECT_TRUE(ReadAll(macros + "/Renamed.mcf") == kept) << "the file is not written";
}

}  // namespace
}  // namespace keytest

// What the core has to tell while it works (a save, a walk, a take-in, an
// import) is told once the command is done, outside every lock: the box, as the
// program's, runs the event loop while it is up, with the folder watch's
// notices waiting and the record of the macro homes replaced, and the watch's
// take-in runs inside it. No command waits for a box, none deadlocks, and
// each thing is told once.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/exchange/bkm.h"
#include "core/exchange/kyg.h"
#include "core/store/linkhold.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/macrohomes.h"
#include "core/store/macrorules.h"
#include "core/store/macrowatch.h"
#include "core/store/prolist.h"
#include "core/store/store_fixture.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"
#include "platform/qt/msgwindow.h"
#include "support/globals.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/common/exchangeui.h"
#include "ui/common/macrofollow.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/popupdlg.h"
#include "ui/controls/treectrlex.h"
#include "ui/macros/macrotreeeditor.h"
#include "ui/support/filedialogs.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kZeta = 0x5A0001;

// A modal box as the program's: while it is up the event loop runs, until
// the folder watch took in what the test made wait (or a deadline).
class CLoopingBox : public IMessageBox {
 public:
  int Show(HWND, const std::string& text, const std::string&, UINT) override {
    texts.push_back(text);
    ++depth;
    deepest = std::max(deepest, depth);
    takenInWhileUp |= testsupport::WaitUntil([this] { return takenIn(); }, "the take-in while the box is up");
    --depth;
    return IDOK;
  }
  std::vector<std::string> texts;
  int depth = 0, deepest = 0;
  bool takenInWhileUp = false;
  std::function<bool()> takenIn = [] { return true; };
};

class NoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    g_szAppDataDir = m_dir.dir();
    g_szModuleDir = MORVAK_BINARY_DIR "/bin/";  // the message dialog's pictures
    InstallQtPlatform();
    SetMessageBoxImpl(&m_box);
    WatchMessageDialogs();
    InitMacroList();
    InitBulletList();
    gVar.Opt.MacroDir = 1;
    for (const char* folder : {"Mac", "BMac", "OrgMac"}) fs::create_directories(m_dir.file(folder));
    ST_MACRO zeta = MakeMacro(u"Zeta", kZeta, {MakeMacroEvent('A', 1, 10), MakeMacroEvent('A', 0, 10)});
    ASSERT_EQ(save_macro_to_file_mcb(&zeta, Mac("Zeta"), 0), 1);
    LoadOrgMacros();
    ASSERT_TRUE(fs::exists(MacroHomesRecordPath())) << "the homes are recorded";
    MacroFolderFollow().Start();
    ASSERT_GE(MacroFolderWatchFd(), 0);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(g_ProList.ProDctPath(), ec);  // a link a case left
    MacroFolderFollow().Stop();
    testsupport::RunPendingEvents();
    SetMessageBoxImpl(nullptr);
    testsupport::ResetGlobalState();
  }
  std::string Mac(const std::string& name) const { return m_dir.file("Mac/" + name + ".mcf"); }

  // The program's own message dialog, which the user interface shows for
  // what it tells: seen as the box above is (the event loop runs while it
  // is up), then closed with OK.
  void WatchMessageDialogs() {
    QObject::connect(&m_dialogs, &QTimer::timeout, [this] {
      const HWND h = msghub::FindWindow(MSG_WINDOW_TITLE);
      auto* d = dynamic_cast<CMsgDlg*>(WidgetOf(h));
      if (!d || !d->isVisible() || h == m_lastDialog) return;
      m_lastDialog = h;
      m_box.Show(h, ToUtf8(d->m_strText), "", MB_OK);
      d->OkButton().click();
    });
    m_dialogs.start(10);
  }

  // The record of the homes replaced (another machine's, a backup put back)
  // and a new macro file the watch has yet to take in: its notices wait.
  void ReplaceRecordAndMakeNoticesWait(const std::string& name) {
    const std::string record = MacroHomesRecordPath();
    fs::remove(record);
    std::ofstream(record, std::ios::binary) << kMacroHomesHeader << "\n0 77 77 0 1 2 5c8 0 Mac/Elsewhere.mcf\n";
    fs::copy_file(Mac("Zeta"), Mac(name));
    m_box.takenIn = [this, name] { return MacroAtHome(MACRO_KIND_MACRO, Mac(name), nullptr); };
  }

  TempDir m_dir;
  CLoopingBox m_box;
  QTimer m_dialogs;
  HWND m_lastDialog = nullptr;  // dialogs live on the stack: told apart by handle
};

// Each door that tells from inside the core, with notices waiting and the
// record replaced: the command returns without a box; the box comes once
// the event loop runs, once, not inside another; the take-in ran while it
// was up; the record was written anew and told to nobody.
TEST_F(NoticesTest, EachTellFromInsideTheCoreComesOnceTheCommandIsDoneAndNeverDeadlocks) {
  PROFILE game;
  g_ProList.NewProfile(u"Game", &game);
  g_ProList.SetCur(g_ProList.AddProfile(&game));
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  // The macro editor's tree, as the editor has it, for the folder import.
  CPopupDlg editor(nullptr, u"Macro");
  CTreeCtrlEx tree(&editor);
  CMacroTreeEditor macros(MACRO_KIND_MACRO, tree, editor, {[] {}, [] {}});
  macros.Load();
  TempDir outside;
  outside.write("Pack/Good.mcf", m_dir.read("Mac/Zeta.mcf"));
  outside.write("Pack/Short.mcf", m_dir.read("Mac/Zeta.mcf").substr(0, 100));
  CQtExchangeUi ui(&editor);
  const struct Case {
    const char* what;
    std::function<void()> command;
    const char* told;  // in the one box's text; null: no box
    // The command is a take-in of the folders: the new file the box's take-in
    // meets comes after it.
    bool takesIn = false;
  } cases[] = {
      {"the profiles' save over a pro.dct that replaced the program's",
       [&] {
         fs::remove(m_dir.file("pro.dct"));
         m_dir.write("pro.dct", "a pro.dct of another machine");
         EXPECT_EQ(g_ProList.SaveProfiles(), 1);
       },
       "pro.dct"},
      {"a macro's save over its file that was replaced",
       [&] {
         const std::string bytes = m_dir.read("Mac/Zeta.mcf");
         fs::remove(Mac("Zeta"));
         std::ofstream(Mac("Zeta"), std::ios::binary) << bytes.substr(0, 100);
         ST_MACRO zeta = *FindMacro(kZeta);
         zeta.dwFlags |= MACRO_FLAGS_CHANGED;
         SaveMacroAtHome(MACRO_KIND_MACRO, &zeta, Mac("Zeta"), 1);
       },
       "Zeta.mcf"},
      {"a macro given its home (the edit's write of the homes)",
       [&] { SetMacroHome(MACRO_KIND_MACRO, kZeta, Mac("Zeta")); }, nullptr},
      {"an import of a profile (.bkm) that is refused",
       [&] { EXPECT_EQ(ImportProfileBkmFrom(m_dir.file("Game.bkm"), ui), 0u); }, "Game.bkm"},
      {"an import of key settings (.kyg) that cannot be read",
       [&] { EXPECT_EQ(ImportKeyCfgFrom(m_dir.file("keys.kyg"), ui, nullptr), 0); }, "keys.kyg"},
      {"an import of a macro folder that leaves a file out",
       [&] {
         testsupport::AnswerFileDialog(outside.file("Pack"));
         macros.ImportFolder(~DWORD(0));
         EXPECT_TRUE(fs::exists(Mac("Pack/Good")));
       },
       "Pack/Short.mcf"},
      {"a save refused through a link that could not be reached",
       [&] {
         fs::remove(g_ProList.ProDctPath());
         fs::create_symlink(m_dir.file("media/usb/pro.dct"), g_ProList.ProDctPath());
         EXPECT_EQ(g_ProList.LoadProfiles(), 0);
         EXPECT_EQ(g_ProList.SaveProfiles(), 0);
       },
       "pro.dct"},
      {"a take-in that the store's limit leaves files out of",
       [&] {
         for (int i = 0; i < MACRO_STORE_LIMIT; ++i) {
           ST_MACRO m = MakeMacro(u"m", 0x700000 + DWORD(i));
           std::string image(MACRO_RECORD_SIZE, '\0');
           EncodeMacroFile(&m, image.data());
           m_dir.write(StrFormat("Mac/Many/m%04d.mcf", i), image);
         }
         TakeInPendingMacroChanges();
         EXPECT_EQ(GetMacroCount(), MACRO_STORE_LIMIT);
         // Room again for what comes while the box is up, as the editor's
         // delete makes it.
         for (int i = 0; i < 20; ++i) {
           fs::remove(m_dir.file(StrFormat("Mac/Many/m%04d.mcf", i)));
           RemoveMacro(0x700000 + DWORD(i));
         }
       },
       "Macro files not loaded", true},
      {"a take-in that finds a macro folder out of reach",
       [&] {
         fs::remove_all(m_dir.file("BMac"));
         fs::create_symlink(m_dir.file("media/usb/BMac"), m_dir.file("BMac"));
         TakeInPendingMacroChanges();
       },
       "BMac", true},
      {"the homes' end save (last: nothing is written after it)", [&] { SaveMacroHomesAtEnd(); }, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_box.texts.clear();
    m_box.deepest = 0;
    m_box.takenInWhileUp = false;
    const std::string fresh = "Fresh" + std::to_string(++n);
    if (!c.takesIn) ReplaceRecordAndMakeNoticesWait(fresh);
    c.command();
    if (c.takesIn) ReplaceRecordAndMakeNoticesWait(fresh);
    EXPECT_EQ(m_box.texts, std::vector<std::string>{}) << "nothing told while the command ran";
    if (c.told) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_box.texts.empty(); }, "the box"));
      EXPECT_TRUE(m_box.takenInWhileUp) << "the take-in ran while the box was up";
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return MacroAtHome(MACRO_KIND_MACRO, Mac(fresh), nullptr); },
                                       "the take-in of the new file"));
    testsupport::RunPendingEvents();
    if (c.told) {
      ASSERT_EQ(m_box.texts.size(), 1u) << "told once: " << testing::PrintToString(m_box.texts);
      EXPECT_NE(m_box.texts[0].find(c.told), std::string::npos) << m_box.texts[0];
      EXPECT_EQ(m_box.deepest, 1) << "no box inside another";
    } else {
      EXPECT_EQ(m_box.texts, std::vector<std::string>{}) << "the record is nothing of the user's";
    }
    std::ifstream in(MacroHomesRecordPath(), std::ios::binary);
    const std::string record((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(record.find("Elsewhere"), std::string::npos) << "the record written anew";
    // What the take-in found is recorded, but after the end save, which is
    // the run's last write.
    if (&c != &cases[std::size(cases) - 1]) {
      EXPECT_NE(record.find("Mac/" + fresh), std::string::npos) << record;
    }
  }
  for (const auto& e : fs::directory_iterator(g_szStateDir))
    EXPECT_EQ(e.path().filename().string().find(".replaced-"), std::string::npos) << e.path();
}

}  // namespace

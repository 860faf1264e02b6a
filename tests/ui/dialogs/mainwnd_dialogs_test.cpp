// The options dialog, the system settings panel and the profile menu's
// exports and imports in the running main window, against the simulated
// mouse of the demo configuration.
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <filesystem>

#include "base/messages.h"
#include "core/exchange/bkm.h"
#include "core/store/macro.h"
#include "core/store/prolist.h"
#include "platform/ini.h"
#include "ui/controls/menuex.h"
#include "ui/controls/skin.h"
#include "ui/main/drvcfgdlg.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/mwfixture.h"
#include "ui/panels/sysdlg.h"

namespace mwtest {
namespace {

class MainWndDialogs : public MainWndTest {
 protected:
  void Start(const std::string& extra = "") {
    Configure(extra);
    OpenMainWindow(dlg);
    ASSERT_FALSE(dlg->IsClosed());
  }
  void TearDown() override {
    dlg.reset();
    MainWndTest::TearDown();
  }
  void Press(CPngBtn& b) {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(b.GetSafeHwnd()));
  }
  void MenuPick(int item) { SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, WPARAM(item), 2); }
  // The program folder's texts and a second skin, "Light": the default one
  // with a red main background; then the main window.
  void StartWithTwoSkins() {
    std::filesystem::create_directories(prog.file("skins2"));
    for (const auto& e : std::filesystem::directory_iterator(MORVAK_BINARY_DIR "/bin/skins"))
      if (e.is_regular_file())
        std::filesystem::copy_file(e.path(), prog.file("skins2/" + e.path().filename().string()));
    const std::string texts = prog.file("Text");
    std::filesystem::create_directories(texts);
    std::filesystem::copy(MORVAK_SOURCE_DIR "/data/Text", texts, std::filesystem::copy_options::recursive);
    Start("Skins2=Light,skins2");
    ASSERT_EQ(gVar.Skins.SkinsNum, 2);
    QImage light = LoadImageFile(prog.file("skins2/main_nr.png"));
    light.fill(kLightRed);
    ASSERT_TRUE(light.save(QString::fromStdString(prog.file("skins2/main_nr.png"))));
    ASSERT_EQ(dlg->Button("apply").GetText(), u"Apply");
  }
  static constexpr QRgb kLightRed = 0xFFC82828;  // (200, 40, 40)
  QRgb MainPixel(int x, int y) { return dlg->grab().toImage().pixel(x, y) & 0xFFFFFF; }

  std::unique_ptr<CMorvakDlg> dlg;
  QTimer modal;
  CMsgDlgWatch watch;
};

}  // namespace

// A language re-texts and a skin re-skins the open main window at once; OK
// keeps both in lang.ini, where the next start finds them.
TEST_F(MainWndDialogs, OptionsActAtOnceAndSurviveARestart) {
  StartWithTwoSkins();
  const QRgb before = MainPixel(3, dlg->height() / 2);

  OnNextModal<CDrvcfgDlg>(
      [&](CDrvcfgDlg* d) {
        PostMessage(d->LangDropDown().GetSafeHwnd(), WM_MENU_PICK, 1, 0);
        Pump();
        EXPECT_EQ(dlg->Button("apply").GetText(), u"Anwenden");
        PostMessage(d->SkinDropDown().GetSafeHwnd(), WM_MENU_PICK, 1, 0);
        Pump();
        EXPECT_EQ(MainPixel(3, dlg->height() / 2), kLightRed & 0xFFFFFF);
        EXPECT_NE(MainPixel(3, dlg->height() / 2), before);
        Click(d->OkButton());
      },
      modal);
  Press(dlg->Button("options"));
  EXPECT_EQ(gVar.Lang.LangIndex, 1);
  EXPECT_EQ(gVar.Skins.SkinsIndex, 1);

  // The next start reads lang.ini.
  dlg.reset();
  gVar.Lang.LangIndex = gVar.Skins.SkinsIndex = 0;
  ini::ClearCache();
  Start("Skins2=Light,skins2");
  EXPECT_EQ(gVar.Lang.LangIndex, 1);
  EXPECT_EQ(gVar.Skins.SkinsIndex, 1);
  EXPECT_EQ(GetSkinFolder(), prog.file("skins2") + "/");
}

// The drop-downs' lists open inside the modal options dialog and take the
// user's clicks, delivered through the window system as real ones are (a
// modal dialog blocks clicks on windows that do not belong to it): the
// language and the skin picked with the mouse act on the main window at once.
TEST_F(MainWndDialogs, OptionsListsTakeClicksInsideTheModalDialog) {
  ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/libmenuex.so", prog.file("libmenuex.so").c_str()), 0);
  StartWithTwoSkins();
  ASSERT_NE(LoadMenuExDll(), nullptr);
  struct Unload {
    ~Unload() {
      DestroyMenuEx();
      g_pfnCreateMenuEx = nullptr;
      g_pfnDestroyMenuEx = nullptr;
      g_pfnSetGdiInit = nullptr;
      g_pfnDllPreTranslateMessage = nullptr;
    }
  } unload;
  // A click on the drop-down, then on row `row` of the list it opens.
  auto pick = [](CComboBtn& combo, int row) {
    QWidget* top = combo.window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, combo.mapTo(top, QPoint(10, combo.height() / 2)));
    QWidget* list = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MenuExPopup") && w->isVisible() && w->windowHandle()->isExposed())
          list = w;
      return list != nullptr;
    }));
    QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {}, QPoint(20, 25 * row + 12));
  };
  bool seen = false;
  OnNextModal<CDrvcfgDlg>(
      [&](CDrvcfgDlg* d) {
        seen = true;
        pick(d->LangDropDown(), 1);
        EXPECT_TRUE(PumpUntil([&] { return dlg->Button("apply").GetText() == u"Anwenden"; }, 3000));
        pick(d->SkinDropDown(), 1);
        EXPECT_TRUE(PumpUntil([&] { return MainPixel(3, dlg->height() / 2) == (kLightRed & 0xFFFFFF); }, 3000));
        Click(d->OkButton());
      },
      modal);
  Press(dlg->Button("options"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(gVar.Lang.LangIndex, 1);
  EXPECT_EQ(gVar.Skins.SkinsIndex, 1);
}

// The system section shows the current mode's settings and stores the
// controls per mode.
TEST_F(MainWndDialogs, SystemSectionFollowsTheMode) {
  Start();
  auto* sys = dynamic_cast<CSysDlg*>(dlg->SectionPanel(2));
  ASSERT_NE(sys, nullptr);
  PROFILE* p = GetCurProfile();
  ASSERT_NE(p, nullptr);
  p->Ms.Mode[1].SysSet.nSpeed = 16;
  Press(dlg->Button("section2"));
  EXPECT_TRUE(sys->isVisible());
  EXPECT_EQ(sys->SpeedBar().GetPos(), p->Ms.Mode[0].SysSet.nSpeed);
  Press(dlg->Button("mode2"));
  EXPECT_EQ(sys->SpeedBar().GetPos(), 16);
  int scale[11];
  CPngSlider::average_scale_on_bar(18, 185, 11, scale);
  QTest::mouseClick(&sys->SpeedBar(), Qt::LeftButton, {}, QPoint(scale[2], 9));
  Pump();
  EXPECT_EQ(p->Ms.Mode[1].SysSet.nSpeed, 4);
  EXPECT_NE(p->Ms.Mode[0].SysSet.nSpeed, 4);
}

// A profile name typed key by key keeps its spaces, for a new profile and a
// renamed one; Space on the entry dialog's buttons still presses none.
TEST_F(MainWndDialogs, ProfileNamesTypedWithASpaceKeepIt) {
  Start();
  const struct {
    const char* what;
    std::function<void()> open;
    const char* typed;
  } cases[] = {
      {"new profile", [this] { Press(dlg->Button("add")); }, "Folder A"},
      {"rename", [this] { MenuPick(7); }, "Folder A 2"},
  };
  for (const auto& c : cases) {
    bool seen = false;
    watch.Next([&](CMsgDlg* d) {
      seen = true;
      ASSERT_NE(d->Edit(), nullptr);
      QTest::keyClicks(d->Edit(), c.typed);
      EXPECT_EQ(d->Edit()->text(), c.typed) << c.what;
      for (CPngBtn* b : {&d->OkButton(), &d->CancelButton(), &d->CloseButton()}) QTest::keyClick(b, Qt::Key_Space);
      Pump();
      EXPECT_TRUE(d->isVisible()) << c.what << ": Space pressed a button";
      Click(d->OkButton());
    });
    c.open();
    EXPECT_TRUE(seen) << c.what;
    EXPECT_EQ(U16Str(GetCurProfile()->szName), FromUtf8(c.typed)) << c.what;
    EXPECT_EQ(dlg->Button("profile").GetText(), FromUtf8(c.typed)) << c.what;
  }
}

// Exported from the profile menu and imported again: a new profile named
// after the file, selected, with its macro under a new identifier.
TEST_F(MainWndDialogs, ProfileMenuExportAndImport) {
  Start();
  PROFILE* p = GetCurProfile();
  ST_MACRO m;
  NewMacroRecord(u"Burst", &m);
  m.Events[0] = MakeMacroEvent('Q', 1, 20);
  const DWORD id = AddMacro(&m)->dwId;
  p->Ms.Mode[0].Keys[0][3].dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
  p->Ms.Mode[0].Keys[0][3].dwMacroId = id;
  const std::string file = data.file("Shared.bkm");

  OnNextFileDialog(file, modal);
  MenuPick(3);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), BKM_FILE_SIZE);

  const unsigned count = g_ProList.GetCount();
  OnNextFileDialog(file, modal);
  MenuPick(4);
  ASSERT_EQ(g_ProList.GetCount(), count + 1);
  PROFILE* imported = GetCurProfile();
  EXPECT_EQ(U16Str(imported->szName), u"Shared");
  EXPECT_EQ(dlg->Button("profile").GetText(), u"Shared");
  const DWORD newId = imported->Ms.Mode[0].Keys[0][3].dwMacroId;
  EXPECT_NE(newId, id);
  ASSERT_NE(FindMacro(newId), nullptr);
  EXPECT_TRUE(std::filesystem::exists(AppData("Mac/Shared/Burst.mcf")));
  EXPECT_TRUE(watch.m_texts.empty());
}

}  // namespace mwtest

namespace mwtest {
namespace {

// Runs in the user's home `home` and started from the folder `cwd`.
class AtHomeStartedFrom {
 public:
  AtHomeStartedFrom(const std::string& home, const std::string& cwd) {
    if (const char* h = std::getenv("HOME")) m_home = h;
    m_cwd = std::filesystem::current_path();
    setenv("HOME", home.c_str(), 1);
    std::filesystem::current_path(cwd);
  }
  ~AtHomeStartedFrom() {
    setenv("HOME", m_home.c_str(), 1);
    std::filesystem::current_path(m_cwd);
  }

 private:
  std::string m_home;
  std::filesystem::path m_cwd;
};

// Qt's open and save dialogs start in the user's home, not in the folder the
// program was started from; then in the folder last used for the same kind of
// file (an export's folder is where the import of that kind starts), while
// another kind still starts at home; a folder since removed sends the next
// dialog home again.
TEST_F(MainWndDialogs, FileDialogsStartInTheFolderLastUsedForTheirKindElseAtHome) {
  TempDir home, startedFrom, places;
  AtHomeStartedFrom at(home.path(), startedFrom.path());
  const std::string profiles = places.file("Profiles"), keys = places.file("Keys"), sounds = places.file("Sounds");
  for (const std::string& f : {profiles, keys}) std::filesystem::create_directories(f);
  const std::string ding = places.write("Sounds/ding.wav", "RIFF");
  Start();
  const QString homeDir = QString::fromStdString(home.path());
  auto folder = [](const std::string& f) { return QString::fromStdString(f); };

  // Each step: what the user does, the file typed into the dialog, and the
  // folder the dialog must have opened in.
  auto options = [&] {
    OnNextModal<CDrvcfgDlg>(
        [&](CDrvcfgDlg* d) {
          Click(d->BrowseButton());
          Click(d->CloseButton());
        },
        modal);
    Press(dlg->Button("options"));
  };
  QTimer fileDialog;
  const struct {
    const char* what;
    std::function<void()> act;
    std::string file;
    QString startsIn;
  } steps[] = {
      {"the first profile export", [&] { MenuPick(3); }, profiles + "/A.bkm", homeDir},
      {"the first key configuration export", [&] { MenuPick(5); }, keys + "/K.kyg", homeDir},
      {"the first sound", options, ding, homeDir},
      {"a second profile export", [&] { MenuPick(3); }, profiles + "/B.bkm", folder(profiles)},
      {"a profile import", [&] { MenuPick(4); }, profiles + "/A.bkm", folder(profiles)},
      {"a second key configuration export", [&] { MenuPick(5); }, keys + "/K2.kyg", folder(keys)},
      {"a second sound", options, ding, folder(sounds)},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    QString startedIn;
    OnNextFileDialog(step.file, fileDialog, &startedIn);
    step.act();
    EXPECT_TRUE(PumpUntil([&] { return !startedIn.isEmpty(); })) << "no file dialog opened";
    EXPECT_EQ(startedIn.toStdString(), step.startsIn.toStdString());
    ASSERT_TRUE(std::filesystem::exists(step.file));
    fileDialog.stop();
    fileDialog.disconnect();
  }
  std::filesystem::remove_all(keys);
  QString startedIn;
  OnNextFileDialog(profiles + "/K3.kyg", fileDialog, &startedIn);
  MenuPick(5);
  EXPECT_EQ(startedIn.toStdString(), homeDir.toStdString()) << "the folder last used is gone";
  EXPECT_TRUE(watch.m_texts.empty());
}

}  // namespace
}  // namespace mwtest

// The options dialog, the system settings panel and the profile menu's
// exports and imports in the running main window, against the simulated
// mouse of the demo configuration.
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/messages.h"
#include "core/exchange/bkm.h"
#include "core/store/macro.h"
#include "core/store/prolist.h"
#include "platform/ini.h"
#include "platform/virtualfs.h"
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
  EXPECT_TRUE(watch.Texts().empty());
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
  EXPECT_TRUE(watch.Texts().empty());
}

// What Qt keeps of its file dialogs between runs (QtProject.conf), kept in
// `folder` while it lives.
class QtDialogKeepsIn {
 public:
  explicit QtDialogKeepsIn(const std::string& folder) {
    m_old = QFileInfo(Kept()->fileName()).absolutePath();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder));
  }
  ~QtDialogKeepsIn() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_old); }
  // What is kept of the file dialogs now.
  static std::unique_ptr<QSettings> Kept() {
    auto kept = std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("QtProject"));
    kept->beginGroup(QStringLiteral("FileDialog"));
    return kept;
  }

 private:
  QString m_old;
};

QString Url(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)).toString(); }

// The places of `urls` (url texts or plain paths) in a virtual file system.
std::vector<std::string> VirtualAmong(const QStringList& urls) {
  std::vector<std::string> found;
  for (const QString& u : urls) {
    const QUrl url(u);
    const std::string path = (url.isLocalFile() ? url.toLocalFile() : u).toStdString();
    if (virtualfs::IsVirtualFileSystem(path)) found.push_back(path);
  }
  return found;
}

// What the next file dialog showed as it opened: its folder and the virtual
// places among its recent places and side bar.
struct DialogSeen {
  QString folder;
  std::vector<std::string> virtualPlaces;
};

// At the next file dialog: notes what it shows in `seen`, then types `name`
// into its name box and accepts it, or cancels it when `name` is empty.
void AnswerNextFileDialog(const std::string& name, QTimer& timer, DialogSeen& seen) {
  seen = {};
  QObject::connect(&timer, &QTimer::timeout, [&timer, name, &seen] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* fd = qobject_cast<QFileDialog*>(top);
      if (!fd || !fd->isVisible()) continue;
      if (seen.folder.isEmpty()) {
        seen.folder = fd->directory().absolutePath();
        seen.virtualPlaces = VirtualAmong(fd->history());
        for (const QUrl& u : fd->sidebarUrls())
          if (virtualfs::IsVirtualFileSystem(u.toLocalFile().toStdString()))
            seen.virtualPlaces.push_back(u.toLocalFile().toStdString());
      }
      if (name.empty()) {
        fd->reject();
      } else if (auto* box = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        box->setText(QString::fromStdString(name));
        static_cast<QDialog*>(fd)->accept();
      }
      if (!fd->isVisible()) {
        timer.stop();
        timer.disconnect();
      }
      return;
    }
  });
  timer.start(10);
}

// A file dialog pointed into the kernel's process folder (a path typed into
// Export profile) opens the next dialogs at home, not there, and leaves no
// such folder for a later run; one kept by an earlier run (Qt's last
// folder, recent places and side bar) is neither shown nor kept.
TEST_F(MainWndDialogs, FileDialogsNeitherOpenInNorKeepAFolderOfTheSystemsVirtualFileSystems) {
  TempDir home, startedFrom, config, places;
  AtHomeStartedFrom at(home.path(), startedFrom.path());
  QtDialogKeepsIn keeps(config.path());
  {
    const auto kept = QtDialogKeepsIn::Kept();
    kept->setValue("lastVisited", Url("/proc/self/task"));
    kept->setValue("history", QStringList{Url("/proc/self"), Url(places.path())});
    kept->setValue("shortcuts", QStringList{Url("/sys/kernel"), Url(home.path())});
    kept->setValue("sidebarWidth", 90);  // as Qt keeps it: without it Qt takes no history
  }
  Start();
  // The exports into those folders fail, and say so.
  watch.Otherwise([](CMsgDlg* d) { Click(d->CloseButton()); });
  const std::string homeDir = home.path();
  QTimer fileDialog;
  DialogSeen seen;
  const struct {
    const char* what;
    int menuItem;
    std::string typed;
  } steps[] = {
      {"a profile export typed into the process folder", 3, "/proc/self/Typed.bkm"},
      {"the profile import after it", 4, ""},
      {"a key configuration export into the kernel's folder", 5, "/sys/kernel/K.kyg"},
      {"a profile export after it", 3, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    AnswerNextFileDialog(step.typed, fileDialog, seen);
    MenuPick(step.menuItem);
    EXPECT_TRUE(PumpUntil([&] { return !seen.folder.isEmpty(); })) << "no file dialog opened";
    EXPECT_EQ(seen.folder.toStdString(), homeDir);
    EXPECT_EQ(seen.virtualPlaces, std::vector<std::string>{});
    fileDialog.stop();
    fileDialog.disconnect();
  }
  const auto kept = QtDialogKeepsIn::Kept();
  EXPECT_EQ(VirtualAmong({kept->value("lastVisited").toString()}), std::vector<std::string>{});
  EXPECT_EQ(VirtualAmong(kept->value("history").toStringList()), std::vector<std::string>{});
  EXPECT_EQ(VirtualAmong(kept->value("shortcuts").toStringList()), std::vector<std::string>{});
  EXPECT_TRUE(kept->value("history").toStringList().contains(Url(places.path())))
      << "the user's places stay: " << kept->value("history").toStringList().join(' ').toStdString();
}

// A file dialog lists a folder by the names and kinds of its entries, and
// opens none of its files: no file's first bytes are read to guess its type
// (the kernel's log would block that read for good, and the window thread
// with it). A pipe named as a profile, which would block a reader, is left
// out of the list and holds nothing up.
TEST_F(MainWndDialogs, AFileDialogOpensNoFileOfTheFolderItLists) {
  TempDir home, startedFrom, config;
  AtHomeStartedFrom at(home.path(), startedFrom.path());
  QtDialogKeepsIn keeps(config.path());
  const std::vector<std::string> names = {"Shared.bkm", "Old.bkm", "notes.bkm"};
  for (const std::string& name : names) home.write(name, std::string(64, 'x'));
  ASSERT_EQ(mkfifo(home.file("pipe.bkm").c_str(), 0600), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, home.path().c_str(), IN_OPEN | IN_ACCESS), 0);
  Start();

  // The import dialog opens at home; it is closed once it lists every file,
  // or when the deadline has passed.
  QTimer fileDialog;
  int listed = -1;
  QElapsedTimer since;
  since.start();
  QObject::connect(&fileDialog, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* fd = qobject_cast<QFileDialog*>(top);
      if (!fd || !fd->isVisible()) continue;
      auto* model = fd->findChild<QFileSystemModel*>();
      if (!model) return;
      const int rows = model->rowCount(model->index(QString::fromStdString(home.path())));
      if (rows < static_cast<int>(names.size()) && since.elapsed() < testsupport::kWaitDeadline.count()) return;
      listed = rows;
      fileDialog.stop();
      fd->reject();
      return;
    }
  });
  fileDialog.start(10);
  MenuPick(4);
  fileDialog.stop();
  EXPECT_EQ(listed, static_cast<int>(names.size())) << "the dialog lists its folder";

  std::vector<std::string> opened;
  alignas(inotify_event) char buf[4096];
  for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
    for (char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (!(e->mask & IN_ISDIR) && e->len > 0) opened.emplace_back(e->name);
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(watch);
  EXPECT_EQ(opened, std::vector<std::string>{}) << "files opened or read by the dialog";
}

}  // namespace
}  // namespace mwtest

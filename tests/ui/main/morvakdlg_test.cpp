// The main window against the simulated mouse: start, pages and sections,
// profiles, Apply with its progress window, unplugging and replugging, and
// the mouse's behaviour reports.
#include <QCloseEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <QWindow>

#include "core/text/texttable.h"
#include "base/messages.h"
#include "ui/controls/colorbtndlg.h"

#include "core/device/dev.h"
#include "core/device/udevrules.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/prolist.h"
#include "core/store/store_fixture.h"
#include "core/text/filereason.h"
#include "mwfixture.h"
#include "support/profilenames.h"
#include "ui/controls/skin.h"
#include "ui/keys/keymsdlg.h"
#include "ui/lighting/ledbase.h"
#include "ui/main/mainrules.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/notifydlg.h"
#include "ui/main/progressdlg.h"
#include "ui/panels/dpidlg.h"
#include "ui/panels/ratedlg.h"
#include "ui/panels/sysdlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/support/shot.h"
#include "ui/support/windowwait.h"

namespace mwtest {
namespace {

class MainWnd : public MainWndTest {
 protected:
  void Start(const std::string& extra = "") {
    Configure(extra);
    OpenMainWindow(dlg);
  }
  void TearDown() override {
    dlg.reset();
    unsetenv("MORVAK_DESKTOP_DIR");
    MainWndTest::TearDown();
  }
  void Press(const char* button) {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button(button).GetSafeHwnd()));
  }
  std::unique_ptr<CMorvakDlg> dlg;
  CMsgDlgWatch watch;
};

class DeviceAccess : public testsupport::FreshGlobalsTest {};

TEST_F(DeviceAccess, DeniedDeviceMessageNamesEveryNodeAndTheCommand) {
  g_szModuleDir = "/opt/morvak/";
  EXPECT_EQ(UdevInstallCommand(), "sudo /opt/morvak/install-udev-rules");
  EXPECT_EQ(DeniedDeviceMessage({"/dev/hidraw3"}),
            "This user may not open the device at /dev/hidraw3, so the program cannot reach it. To give the "
            "logged-in user access, run once in a terminal:\n\nsudo /opt/morvak/install-udev-rules\n\nthen unplug "
            "the device and plug it in again.");
  EXPECT_NE(DeniedDeviceMessage({"/dev/hidraw3", "/dev/hidraw4", "/dev/hidraw9"})
                .find("the devices at /dev/hidraw3, /dev/hidraw4 and /dev/hidraw9, so the program cannot reach them"),
            std::string::npos);
}

TEST_F(DeviceAccess, TheDeniedDeviceMessageComesInTheUsersLanguage) {
  g_szModuleDir = "/opt/morvak/";
  ASSERT_TRUE(OpenTextXml(MORVAK_SOURCE_DIR "/data/Text/German/text.xml"));
  EXPECT_EQ(DeniedDeviceMessage({"/dev/hidraw3", "/dev/hidraw4"}),
            "Dieser Benutzer darf die Geräte unter /dev/hidraw3 und /dev/hidraw4 nicht öffnen, daher erreicht das "
            "Programm sie nicht. Um dem angemeldeten Benutzer Zugriff zu geben, einmal in einem Terminal "
            "ausführen:\n\nsudo /opt/morvak/install-udev-rules\n\nDanach das Gerät abziehen und wieder anstecken.");
}

// The program folder holds the udev rule made from cfg.ini at build time,
// and the command that installs it.
TEST_F(DeviceAccess, TheProgramFolderHoldsTheRuleOfItsConfiguration) {
  std::ifstream f(MORVAK_BINARY_DIR "/bin/70-morvak.rules");
  const std::string rules((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(rules, UdevRulesText(ConfiguredUsbIds(MORVAK_SOURCE_DIR "/data/cfg.ini")));
  for (const char* id : {"\"258a\", ATTRS{idProduct}==\"0028\"", "\"258a\", ATTRS{idProduct}==\"1007\"",
                         "\"258a\", ATTRS{idProduct}==\"0049\"", "\"258a\", ATTRS{idProduct}==\"0061\""})
    EXPECT_NE(rules.find(std::string("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==") + id + ", TAG+=\"uaccess\"\n"),
              std::string::npos)
        << id << "\n" << rules;
  struct stat st{};
  ASSERT_EQ(stat(MORVAK_BINARY_DIR "/bin/install-udev-rules", &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "the command can be run";
}

TEST_F(MainWnd, StartsWithTheMousePageAndItsSections) {
  Start();
  ASSERT_FALSE(dlg->IsClosed());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(msghub::FindWindow(gVar.Opt.Title), dlg->GetSafeHwnd());
  EXPECT_EQ(g_hMainWnd, dlg->GetSafeHwnd());
  QImage back = LoadSkinImage("main_nr.png");
  EXPECT_EQ(dlg->size(), back.size());
  // One item for the mouse, selected; the DPI section open.
  EXPECT_EQ(dlg->DevList().GetCount(), 1u);
  int kind = 0;
  EXPECT_EQ(dlg->GetSelectedDevice(&kind), dlg->Device(DEV_MOUSE));
  EXPECT_EQ(kind, DEV_MOUSE);
  EXPECT_EQ(dlg->OpenSectionIndex(), 0);
  EXPECT_TRUE(dlg->SectionPanel(0)->isVisible());
  // Profiles loaded by the first showing: ProfileNum of them, the first current.
  EXPECT_EQ(g_ProList.GetCount(), static_cast<unsigned>(gVar.Opt.ProfileNum));
  ASSERT_NE(GetCurProfile(), nullptr);
  EXPECT_EQ(dlg->Button("profile").GetText(), U16Str(GetCurProfile()->szName));
  EXPECT_NE(dlg->NotifyDlg(), nullptr);
  EXPECT_FALSE(dlg->NotifyDlg()->isVisible());

  // Each section button opens its section and closes the one before.
  for (int n : {2, 3, 1, 0}) {
    Press(("section" + std::to_string(n)).c_str());
    EXPECT_EQ(dlg->OpenSectionIndex(), n);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg->SectionPanel(i)->isVisible(), i == n) << n << " " << i;
    // Buttons below the open one sit under its panel.
    if (n < 3) {
      EXPECT_EQ(dlg->Button(("section" + std::to_string(n + 1)).c_str()).y(),
                dlg->SectionPanel(n)->geometry().bottom() + 1 + 5);
    }
  }
}

TEST_F(MainWnd, TheMousePageHoldsItsPanelsInSavingOrderWithTheSectionsOnTheirButtons) {
  Start();
  const std::vector<CDevPanel*>& panels = dlg->PagePanels(DEV_MOUSE);
  ASSERT_EQ(panels.size(), 6u);
  EXPECT_NE(dynamic_cast<CKeyMarkDlg*>(panels[0]), nullptr);
  EXPECT_EQ(panels[0], dlg->PagePicture(DEV_MOUSE));
  EXPECT_NE(dynamic_cast<CDpiDlg*>(panels[1]), nullptr);
  EXPECT_NE(dynamic_cast<CSysDlg*>(panels[2]), nullptr);
  EXPECT_NE(dynamic_cast<CLedDlg*>(panels[3]), nullptr);
  EXPECT_NE(dynamic_cast<CRateDlg*>(panels[4]), nullptr);
  EXPECT_NE(dynamic_cast<CKeyMsDlg*>(panels[5]), nullptr);
  const int sectionOf[4] = {1, 3, 2, 4};  // section n's panel in the list
  for (int n = 0; n < 4; ++n) EXPECT_EQ(dlg->SectionPanel(n), panels[sectionOf[n]]) << n;
  for (CDevPanel* p : panels) EXPECT_EQ(p->parentWidget(), dlg.get());
  // Pages without their device have no panels.
  EXPECT_TRUE(dlg->PagePanels(DEV_KEYBOARD).empty());
  EXPECT_TRUE(dlg->PagePanels(DEV_PAD).empty());
}

TEST_F(MainWnd, NoDeviceConnectedShowsTheMessageAndCloses) {
  sim.SimUnplug("mouse");
  QPoint at, centred;
  QString listedAs;
  watch.Next([&](CMsgDlg* d) {
    // No main window is shown yet: the message sits in the middle of the
    // screen, listed under the program's name.
    at = d->pos();
    const QRect screen = d->screen()->geometry();
    centred = QPoint((screen.width() - d->width()) / 2, (screen.height() - d->height()) / 2);
    listedAs = d->windowTitle();
    Click(d->OkButton());
  });
  Start("Suwnd=0");
  EXPECT_EQ(at, centred);
  EXPECT_EQ(listedAs, QString::fromUtf16(gVar.Opt.pszTitle));
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  ASSERT_EQ(watch.Texts().size(), 1u);
  EXPECT_EQ(watch.Texts()[0], g_Text.tc_msg(13));
  EXPECT_FALSE(std::filesystem::exists(AppData("pro.dct"))) << "a failed start saves nothing";
}

// The hand cursor shows over the configured link rectangles only; the home
// link made from its caption keeps the arrow.
TEST_F(MainWnd, HandCursorOnlyOverConfiguredLinks) {
  Start("rcWebFacebook=10,10,40,30");
  ASSERT_EQ(gVar.Opt.rcHomePageBtn.right, gVar.Opt.rcHomePageBtn.left) << "no home rectangle in the demo";
  ASSERT_TRUE(dlg->Button("home").isVisible()) << "the home link from its caption";
  EXPECT_NE(dlg->Button("home").cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(dlg->Button("social1").cursor().shape(), Qt::PointingHandCursor);
  dlg.reset();
  Start("rcHomePageBtn=50,10,90,30");
  EXPECT_EQ(dlg->Button("home").cursor().shape(), Qt::PointingHandCursor);
}

// The name box of adding and of renaming takes no more characters than a
// profile name holds, so what the user sees is what is kept.
TEST_F(MainWnd, ProfileNameBoxTakesWhatTheNameHolds) {
  Start();
  const QString typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::u16string kept = u"ABCDEFGHIJKLMNOPQRS";  // 19 characters
  for (const char* how : {"add", "rename"}) {
    SCOPED_TRACE(how);
    QString shown;
    watch.Next([&](CMsgDlg* d) {
      QTest::keyClicks(d->Edit(), typed);
      shown = d->Edit()->text();
      Click(d->OkButton());
    });
    if (std::string(how) == "add") {
      Press("add");
    } else {
      GetCurProfile()->szName[0] = u'x';
      SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, 7, 2);
    }
    EXPECT_EQ(shown, QString::fromStdU16String(kept));
    EXPECT_EQ(U16Str(GetCurProfile()->szName), kept);
    EXPECT_EQ(dlg->Button("profile").GetText(), kept);
  }
}

// Spaces typed alone are refused as an empty name is, when adding and when
// renaming: no profile is added, none renamed, nothing written; a name with
// spaces around it is kept as typed.
TEST_F(MainWnd, ANameOfSpacesOnlyNeitherAddsNorRenamesAProfile) {
  Start("ProfileNum=2");
  const std::u16string before = U16Str(GetCurProfile()->szName);
  for (const char* how : {"add", "rename"}) {
    SCOPED_TRACE(how);
    watch.Next([](CMsgDlg* d) {
      QTest::keyClicks(d->Edit(), "   ");
      Click(d->OkButton());
    });
    if (std::string(how) == "add")
      Press("add");
    else
      SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, 7, 2);
    EXPECT_EQ(g_ProList.GetCount(), 2u);
    EXPECT_EQ(U16Str(GetCurProfile()->szName), before);
    EXPECT_EQ(dlg->Button("profile").GetText(), before);
    EXPECT_FALSE(std::filesystem::exists(AppData("pro.dct")));
  }
  watch.Next([](CMsgDlg* d) {
    QTest::keyClicks(d->Edit(), " Night ");
    Click(d->OkButton());
  });
  Press("add");
  ASSERT_EQ(g_ProList.GetCount(), 3u);
  EXPECT_EQ(U16Str(GetCurProfile()->szName), u" Night ");
}

// Adding and renaming refuse a name another profile has by the one rule of
// a profile's name (any script, any case), each with its refusal under the
// error picture; a profile renamed to its own name in another case keeps it.
TEST_F(MainWnd, AProfileNameInUseIsRefusedAlikeWhenAddingAndRenaming) {
  Start("ProfileNum=2");
  ASSERT_EQ(g_ProList.GetCount(), 2u);
  PROFILE* first = g_ProList.GetAt(0);
  PROFILE* second = g_ProList.GetAt(1);
  const auto type = [this](const std::u16string& entry) {
    watch.Next([entry](CMsgDlg* d) {
      d->Edit()->setText(QString::fromStdU16String(entry));
      Click(d->OkButton());
    });
  };
  for (const ProfileNameCase& c : kProfileNameCases) {
    for (const char* how : {"add", "rename"}) {
      SCOPED_TRACE(std::string(how) + " " + ToUtf8(c.existing) + " / " + ToUtf8(c.entry));
      while (g_ProList.GetCount() > 2) g_ProList.RemoveById(g_ProList.GetAt(2)->dwId);
      U16Copy(first->szName, c.existing);
      U16Copy(second->szName, u"Other");
      SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, second->dwId, 1);
      const size_t boxes = watch.Texts().size();
      type(c.entry);
      if (c.taken) watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
      const bool add = std::string(how) == "add";
      if (add)
        Press("add");
      else
        SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, 7, 2);
      EXPECT_EQ(g_ProList.GetCount(), add && !c.taken ? 3u : 2u);
      EXPECT_EQ(U16Str(first->szName), c.existing);
      if (!add) {
        EXPECT_EQ(U16Str(second->szName), c.taken ? u"Other" : std::u16string(c.entry));
      }
      if (c.taken) {
        ASSERT_EQ(watch.Texts().size(), boxes + 2) << "the entry, then the refusal";
        // A refusal names the profile whose name it is and the name refused;
        // a rename's also the profile that keeps its name.
        EXPECT_EQ(watch.Texts().back(),
                  add ? std::u16string(u"No profile was added: another profile, \"") + c.existing +
                            u"\", already has the name \"" + c.entry + u"\"."
                      : u"The profile \"Other\" was not renamed to \"" + std::u16string(c.entry) +
                            u"\": another profile, \"" + c.existing + u"\", already has that name.");
        EXPECT_TRUE(watch.Errors().back());
      } else {
        EXPECT_EQ(watch.Texts().size(), boxes + 1) << "the entry alone";
      }
    }
  }
  // Its own name in another case.
  SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, first->dwId, 1);
  U16Copy(first->szName, u"Racing");
  type(u"RACING");
  SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, 7, 2);
  EXPECT_EQ(U16Str(first->szName), u"RACING");
}

TEST_F(MainWnd, ProfilesAddRenameDeleteAndChoose) {
  Start("ProfileNum=2");
  ASSERT_EQ(g_ProList.GetCount(), 2u);
  const DWORD first = g_ProList.GetAt(0)->dwId, second = g_ProList.GetAt(1)->dwId;

  // Choosing from the menu writes nothing.
  SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, second, 1);
  EXPECT_EQ(GetCurProfile()->dwId, second);
  EXPECT_EQ(dlg->Button("profile").GetText(), U16Str(GetCurProfile()->szName));
  EXPECT_FALSE(std::filesystem::exists(AppData("pro.dct")));
  SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, 0xDEAD, 1);
  EXPECT_EQ(GetCurProfile()->dwId, second) << "an unknown identifier changes nothing";

  // Adding writes both files and selects the new profile.
  watch.Next([](CMsgDlg* d) {
    d->Edit()->setText("Racing");
    Click(d->OkButton());
  });
  Press("add");
  ASSERT_EQ(g_ProList.GetCount(), 3u);
  EXPECT_EQ(U16Str(GetCurProfile()->szName), u"Racing");
  EXPECT_TRUE(std::filesystem::exists(AppData("pro.dct")));
  EXPECT_TRUE(std::filesystem::exists(AppData("curid.dct")));

  // A name that differs only in case is refused.
  watch.Next([](CMsgDlg* d) {
    d->Edit()->setText("RACING");
    Click(d->OkButton());
  });
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Press("add");
  EXPECT_EQ(g_ProList.GetCount(), 3u);
  // Refused by name, under the error picture.
  EXPECT_EQ(watch.Texts().back(),
            u"No profile was added: another profile, \"Racing\", already has the name \"RACING\".");
  EXPECT_TRUE(watch.Errors().back());

  // Renaming changes the record and the selector; nothing is written. The
  // box starts with the current name, selected whole, so typing replaces it.
  const auto stamp = std::filesystem::last_write_time(AppData("pro.dct"));
  QString started, selected;
  watch.Next([&](CMsgDlg* d) {
    started = d->Edit()->text();
    selected = d->Edit()->selectedText();
    QTest::keyClicks(d->Edit(), "Night");
    Click(d->OkButton());
  });
  SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, 7, 2);
  EXPECT_EQ(started, "Racing");
  EXPECT_EQ(selected, "Racing");
  EXPECT_EQ(U16Str(GetCurProfile()->szName), u"Night");
  EXPECT_EQ(dlg->Button("profile").GetText(), u"Night");
  EXPECT_EQ(std::filesystem::last_write_time(AppData("pro.dct")), stamp);

  // Up to twelve, then the maximum message without an entry dialog.
  while (g_ProList.GetCount() < MAX_PROFILES) {
    PROFILE rec;
    g_ProList.NewProfile(u"x", &rec);
    g_ProList.AddProfile(&rec);
  }
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Press("add");
  EXPECT_EQ(watch.Texts().back(), u"The number of profiles has reached its maximum: at most 12 profiles.");
  EXPECT_TRUE(watch.Errors().back()) << "under the error picture";
  EXPECT_EQ(g_ProList.GetCount(), MAX_PROFILES);

  // Deleting asks, naming the profile, removes the current one, selects the
  // first and saves.
  const DWORD victim = GetCurProfile()->dwId;
  const std::u16string name = U16Str(GetCurProfile()->szName);
  ASSERT_FALSE(name.empty());
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Press("del");
  EXPECT_EQ(watch.Texts().back(), u"Delete the profile \"" + name + u"\"?");
  EXPECT_EQ(g_ProList.FindById(victim), nullptr);
  EXPECT_EQ(GetCurProfile()->dwId, first);
  CProList reread;
  EXPECT_EQ(reread.LoadProfiles(), static_cast<int>(MAX_PROFILES) - 1);
  EXPECT_EQ(reread.ReadCurId(), first);

  // Cancel keeps it; with one profile left the last-profile message.
  watch.Next([](CMsgDlg* d) { Click(d->CancelButton()); });
  Press("del");
  EXPECT_EQ(g_ProList.GetCount(), MAX_PROFILES - 1);
  while (g_ProList.GetCount() > 1) g_ProList.RemoveById(g_ProList.GetAt(1)->dwId);
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Press("del");
  EXPECT_EQ(watch.Texts().back(), g_Text.tc_msg(8));
  EXPECT_EQ(g_ProList.GetCount(), 1u);
}

// Dialogs opened without a parent while the main window is shown belong to
// it (transient for it: no taskbar entry of their own) and are still found by
// their titles; the notification popup is left alone by the window manager.
TEST_F(MainWnd, DialogsBelongToTheShownMainWindow) {
  Start();
  ASSERT_TRUE(dlg->isVisible());
  QWindow* owner = nullptr;
  HWND found = nullptr, self = nullptr;
  watch.Next([&](CMsgDlg* d) {
    owner = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
    found = msghub::FindWindow(MSG_WINDOW_TITLE);
    self = d->GetSafeHwnd();
    Click(d->OkButton());
  });
  MsgBox(nullptr, u"Owned");
  EXPECT_EQ(owner, dlg->windowHandle());
  EXPECT_EQ(found, self);
  ASSERT_NE(dlg->NotifyDlg(), nullptr);
  EXPECT_TRUE(dlg->NotifyDlg()->windowFlags() & Qt::X11BypassWindowManagerHint);
}

TEST_F(MainWnd, ApplyRunsTheProgressWindowToTheEnd) {
  Start();
  std::vector<int> positions;
  QWindow* progressOwner = nullptr;
  QTimer spy;
  QObject::connect(&spy, &QTimer::timeout, [&] {
    auto* p = dynamic_cast<CProgressDlg*>(WidgetOf(msghub::FindWindow(PROGRESS_TITLE)));
    if (p && p->windowHandle() && !progressOwner) progressOwner = p->windowHandle()->transientParent();
    if (p && (positions.empty() || positions.back() != p->GetPos())) positions.push_back(p->GetPos());
  });
  spy.start(1);
  sim.SimClearTranscript();
  Press("apply");
  spy.stop();
  EXPECT_EQ(msghub::FindWindow(PROGRESS_TITLE), nullptr) << "the worker closed it";
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), 100);
  EXPECT_EQ(progressOwner, dlg->windowHandle());
  EXPECT_GT(sim.SimTranscriptCount(), 0) << "the profile went to the simulated mouse";
  EXPECT_TRUE(std::filesystem::exists(AppData("pro.dct")));
  EXPECT_TRUE(std::filesystem::exists(AppData("curid.dct")));
  EXPECT_TRUE(boxes.Texts().empty()) << (boxes.Texts().empty() ? std::string() : boxes.Texts().front());
}

// An Apply on a full disk sends the settings and tells once, when it is
// done, which profile files were not written and that the change stays in the
// program; a file that already holds what would be written is not named, and
// with none left nothing is told.
TEST_F(MainWnd, AnApplyOnAFullDiskTellsOnceWhichFilesWereNotWritten) {
  struct Case {
    const char* what;
    bool written;  // an Apply with room first wrote both files
    bool changed;  // the profile changed since
  };
  const Case cases[] = {
      {"nothing written yet", false, true},
      {"both there, the profile changed", true, true},
      {"both there, nothing changed", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg.reset();
    std::filesystem::remove_all(data.file("Morvak"));
    Start();
    if (c.written) {
      Press("apply");
      ASSERT_TRUE(std::filesystem::exists(AppData("pro.dct")));
      ASSERT_TRUE(std::filesystem::exists(AppData("curid.dct")));
    }
    if (c.changed) U16Copy(GetCurProfile()->szName, u"Changed");  // nothing a panel holds
    std::vector<NOT_SAVED> named;
    if (c.changed)
      named.push_back(
          {AppData("pro.dct"), FileErrorReason(EFBIG), c.written ? NotSavedFate::Stays : NotSavedFate::NotCreated});
    if (!c.written) named.push_back({AppData("curid.dct"), FileErrorReason(EFBIG), NotSavedFate::NotCreated});
    boxes.Clear();
    const size_t before = watch.Texts().size();
    sim.SimClearTranscript();
    {
      DiskFull full(0);
      if (!named.empty()) watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
      Press("apply");
      if (!named.empty()) {
        ASSERT_TRUE(PumpUntil([&] { return watch.Texts().size() > before; }));
      }
      Pump();
    }
    EXPECT_GT(sim.SimTranscriptCount(), 0) << "the settings went to the device all the same";
    EXPECT_TRUE(boxes.Texts().empty()) << (boxes.Texts().empty() ? std::string() : boxes.Texts().front());
    ASSERT_EQ(watch.Texts().size(), before + (named.empty() ? 0 : 1));
    if (named.empty()) continue;
    EXPECT_EQ(watch.Texts().back(), ProfilesNotWrittenMessage(named, NotWrittenAfter::Apply));
    EXPECT_TRUE(watch.Errors().back());
  }
}

TEST_F(MainWnd, ApplyWithoutTheDeviceRefuses) {
  Start();
  sim.SimUnplug("mouse");
  ASSERT_TRUE(PumpUntil([&] { return Logged("Device MS OUT"); }));
  EXPECT_EQ(dlg->Device(DEV_MOUSE)->m_pDrv->GetHandle(), nullptr);
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  sim.SimClearTranscript();
  Press("apply");
  ASSERT_FALSE(watch.Texts().empty());
  EXPECT_EQ(watch.Texts().back(), g_Text.tc_msg(13));
  EXPECT_EQ(sim.SimTranscriptCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(AppData("pro.dct")));

  // Reset without the device and without ApplyNow: reset in memory only.
  PROFILE* p = GetCurProfile();
  p->Ms.Mode[0].Dpi[0].dwX = 12345;
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Press("reset");
  EXPECT_NE(p->Ms.Mode[0].Dpi[0].dwX, 12345u);
  EXPECT_EQ(U16Str(p->szSound), DefaultSoundPath());
  EXPECT_FALSE(std::filesystem::exists(AppData("pro.dct")));

  // Replugged, the mouse is found again.
  sim.SimPlug("mouse");
  EXPECT_TRUE(PumpUntil([&] { return dlg->Device(DEV_MOUSE)->m_pDrv->GetHandle() != nullptr; }, 3000));
}

TEST_F(MainWnd, LastRemovalClosesWithTheMessageAndSaves) {
  Start("ExitOnPlugOut=1");
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  sim.SimUnplug("mouse");
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  ASSERT_FALSE(watch.Texts().empty());
  EXPECT_EQ(watch.Texts().back(), g_Text.tc_msg(13));
  EXPECT_TRUE(std::filesystem::exists(AppData("pro.dct"))) << "closing keeps what the user changed";
}

TEST_F(MainWnd, LastRemovalWithATrayHidesTheWindow) {
  CMorvakDlg::SetTrayAvailable(1);
  Start("TrayIcon=3");
  ASSERT_TRUE(dlg->HasTrayIcon());
  ASSERT_TRUE(dlg->isVisible());
  // TrayIcon 3 starts visible but only 1 hides on the last removal.
  sim.SimUnplug("mouse");
  ASSERT_TRUE(PumpUntil([&] { return Logged("Device MS OUT"); }));
  EXPECT_TRUE(dlg->isVisible());
  // The close button hides while a tray icon exists; a double click shows.
  Press("close");
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->IsClosed());
  PostMessage(dlg->GetSafeHwnd(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(PumpUntil([&] { return dlg->isVisible(); }));
}

TEST_F(MainWnd, TrayStartsHiddenAndShowsOnDoubleClick) {
  CMorvakDlg::SetTrayAvailable(1);
  Start("TrayIcon=1");
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(g_ProList.GetCount(), 0u) << "profiles are loaded by the first showing";
  PostMessage(dlg->GetSafeHwnd(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(PumpUntil([&] { return dlg->isVisible(); }));
  EXPECT_GT(g_ProList.GetCount(), 0u);
  // Exit saves the profiles and closes.
  dlg->ExitApp();
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  EXPECT_TRUE(std::filesystem::exists(AppData("pro.dct")));
}

TEST_F(MainWnd, NoTrayStartsVisible) {
  CMorvakDlg::SetTrayAvailable(0);
  Start("TrayIcon=1");
  EXPECT_FALSE(dlg->HasTrayIcon());
  EXPECT_TRUE(dlg->isVisible()) << "without a tray the window must be reachable";
  // Exit before a save of a never-loaded list never empties pro.dct.
}

TEST_F(MainWnd, ExitWithoutShowingKeepsTheSavedProfiles) {
  data.write("Morvak/pro.dct", std::string(PRO_DCT_SIZE, '\x5A'));
  CMorvakDlg::SetTrayAvailable(1);
  Start("TrayIcon=1");
  dlg->ExitApp();
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  EXPECT_EQ(data.read("Morvak/pro.dct"), std::string(PRO_DCT_SIZE, '\x5A'));
}

TEST_F(MainWnd, BehaviourReportShowsThePopupAndSwitchesTheMode) {
  Start("");
  PROFILE* p = GetCurProfile();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Ms.nMode, 0u);
  gVar.Ms.Pop = 1;
  // Mode 2, first enabled DPI level, report-rate code 0.
  const uint8_t report[8] = {7, 2, 1, 0, 0, 0, 0, 0};
  sim.SimClearTranscript();
  ASSERT_EQ(sim.SimRaiseInputReport("mouse", 3, report, sizeof report), 1);
  ASSERT_TRUE(PumpUntil([&] { return dlg->NotifyDlg()->isVisible(); }));
  EXPECT_EQ(dlg->NotifyDlg()->Line(0), u"DPI-1");
  EXPECT_EQ(p->Ms.nMode, 1u);
  EXPECT_TRUE(dlg->Button("mode2").GetChecked());
  EXPECT_FALSE(dlg->Button("mode1").GetChecked());
  EXPECT_EQ(g_nCurDpiLevel[1].load(), 0);
  // A report in the profile's mode does not switch; b1 = 0 only logs.
  const uint8_t same[8] = {7, 2, 0, 0, 0, 0, 0, 0};
  sim.SimRaiseInputReport("mouse", 3, same, sizeof same);
  EXPECT_TRUE(PumpUntil([&] { return Logged("OnDeviceBehavior  Buffer= 2 0 0 0"); }));
  EXPECT_EQ(p->Ms.nMode, 1u);
  // The popup fades away by itself.
  EXPECT_TRUE(PumpUntil([&] { return !dlg->NotifyDlg()->isVisible(); }, 3000));
}

// The mode button checked, -1 when none is; and that button is one the
// mouse page shows.
int CheckedModeButton(CMorvakDlg& dlg) {
  for (int i = 0; i < 3; ++i)
    if (dlg.Button(("mode" + std::to_string(i + 1)).c_str()).GetChecked()) return i;
  return -1;
}

CKeyMsDlg* MouseKeyPanel(CMorvakDlg& dlg) {
  for (CDevPanel* p : dlg.PagePanels(DEV_MOUSE))
    if (auto* k = dynamic_cast<CKeyMsDlg*>(p)) return k;
  return nullptr;
}

// The bundled simulated mouse has the two modes of the bundled cfg.ini: its
// own mode button goes 1, 2, 1, and every mode it reaches has its lit tab.
TEST_F(MainWnd, TheBundledMousesModeButtonReachesOnlyTheConfiguredModesEachWithItsTab) {
  sim.SimReset();
  ASSERT_GE(sim.SimLoadDevices(MORVAK_SOURCE_DIR "/lib/hidlane/sim/simdevices.ini"), 1);
  Start();
  PickDevicePage(*dlg, DEV_MOUSE);
  PROFILE* p = GetCurProfile();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(pSensorCfg->MDNUM, 2u);
  for (int press = 1; press <= 4; ++press) {
    SCOPED_TRACE(press);
    ClearLog();
    ASSERT_EQ(sim.SimDeviceCommand("mouse", "press mode"), 1);
    ASSERT_TRUE(PumpUntil([&] { return Logged("OnDeviceBehavior"); }));
    Pump();
    char mode[16] = {};
    sim.SimDeviceQuery("mouse", "mode", mode, sizeof mode);
    EXPECT_EQ(std::string(mode), press % 2 ? "2" : "1");
    const int tab = CheckedModeButton(*dlg);
    EXPECT_EQ(tab, std::atoi(mode) - 1);
    ASSERT_GE(tab, 0);
    EXPECT_FALSE(dlg->Button(("mode" + std::to_string(tab + 1)).c_str()).isHidden());
    EXPECT_EQ(p->Ms.nMode, DWORD(tab));
  }
}

// A mouse with more modes than the configuration gives is shown, in a mode
// past them, as the last configured mode: its tab lit, its keys in the key
// panel, its line on the card; at start and on the mouse's own report alike.
TEST_F(MainWnd, AMouseInAModePastTheConfiguredOnesIsShownAsTheLastConfiguredMode) {
  sim.SimReset();
  ASSERT_EQ(sim.SimAddDevice("mouse", "mouse", 0x258A, 0x0028, "modes=3;mode=3"), 1);
  Start("");
  gVar.Ms.Pop = 1;
  gVar.Ms.PopByte1 = 1;  // the card's mode line
  ASSERT_EQ(pSensorCfg->MDNUM, 2u);
  PickDevicePage(*dlg, DEV_MOUSE);
  dlg->show();
  PROFILE* p = GetCurProfile();
  ASSERT_NE(p, nullptr);
  CKeyMsDlg* keys = MouseKeyPanel(*dlg);
  ASSERT_NE(keys, nullptr);
  auto expectModeTwo = [&] {
    EXPECT_EQ(p->Ms.nMode, 1u);
    EXPECT_EQ(CheckedModeButton(*dlg), 1);
    EXPECT_FALSE(dlg->Button("mode2").isHidden());
    EXPECT_EQ(keys->ShownMode(), 1);
  };
  // At start the mouse says it is in mode 3.
  expectModeTwo();

  // Back to mode 1 by the tab, then the mouse reports mode 3 again.
  Press("mode1");
  ASSERT_EQ(p->Ms.nMode, 0u);
  ASSERT_EQ(keys->ShownMode(), 0);
  const uint8_t report[8] = {7, 3, 2, 0, 0, 0, 0, 0};
  ASSERT_EQ(sim.SimRaiseInputReport("mouse", 3, report, sizeof report), 1);
  ASSERT_TRUE(PumpUntil([&] { return dlg->NotifyDlg()->isVisible(); }));
  expectModeTwo();
  EXPECT_EQ(dlg->NotifyDlg()->Line(3), g_Text.tc_chiji(19)) << "the second mode's line";
  EXPECT_EQ(dlg->NotifyDlg()->Line(0), u"DPI-2");
  EXPECT_EQ(g_nCurDpiLevel[1].load(), 1);
  EXPECT_TRUE(Logged("mode 3 is not configured, shown as mode 2"));
  ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
  testsupport::KeepScreenShot("mouse-mode-3-shown-as-2-en");

  // In German the same, the card's line in German.
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  dlg->RetextMainWindow();
  Press("mode1");
  ASSERT_EQ(p->Ms.nMode, 0u);
  ASSERT_EQ(sim.SimRaiseInputReport("mouse", 3, report, sizeof report), 1);
  ASSERT_TRUE(PumpUntil([&] { return dlg->NotifyDlg()->Line(3) == g_Text.tc_chiji(19); }));
  ASSERT_TRUE(PumpUntil([&] { return dlg->NotifyDlg()->isVisible(); }));
  expectModeTwo();
  testsupport::KeepScreenShot("mouse-mode-3-shown-as-2-de");
}

TEST_F(MainWnd, ModeButtonsSwitchAndWriteTheMode) {
  Start();
  PROFILE* p = GetCurProfile();
  Press("mode3");
  EXPECT_EQ(p->Ms.nMode, 2u);
  EXPECT_TRUE(dlg->Button("mode3").GetChecked());
  EXPECT_TRUE(Logged("SwitchMode to 2"));
  gVar.Ms.ShowOnlyModeString = 1;
  Press("mode1");
  EXPECT_EQ(p->Ms.nMode, 2u) << "ShowOnlyModeString: the buttons do nothing";
}

TEST_F(MainWnd, KeysThatWouldCloseADialogDoNothing) {
  Start();
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space, Qt::Key_F1})
    QTest::keyClick(dlg.get(), static_cast<Qt::Key>(key));
  Pump();
  EXPECT_FALSE(dlg->IsClosed());
  EXPECT_TRUE(dlg->isVisible());
}

// A mouse whose device node this user may not open is told as such, with the
// command that grants access, once, instead of "no device".
TEST_F(MainWnd, ADeviceThisUserMayNotOpenIsToldWithTheCommandOnce) {
  sim.SimDenyOpen("mouse", EACCES);
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Start("Suwnd=0");
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  ASSERT_EQ(watch.Texts().size(), 1u);
  const std::u16string told = watch.Texts()[0];
  EXPECT_EQ(told, FromUtf8(DeniedDeviceMessage({"sim:mouse"})));
  EXPECT_NE(told.find(FromUtf8("sim:mouse")), std::u16string::npos);
  EXPECT_NE(told.find(FromUtf8("sudo " + prog.dir() + "install-udev-rules")), std::u16string::npos) << ToUtf8(told);
  EXPECT_TRUE(Logged("OpenHidDevice: sim:mouse cannot be opened: Permission denied (errno 13)"));
  dlg.reset();

  // Kept open without a device: told once at the start, then Apply says no device.
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Start("Suwnd=1");
  ASSERT_EQ(watch.Texts().size(), 2u);
  EXPECT_EQ(watch.Texts()[1], told);
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Press("apply");
  ASSERT_EQ(watch.Texts().size(), 3u);
  EXPECT_EQ(watch.Texts()[2], g_Text.tc_msg(13));
}

// The window manager's close (its close button, Alt+F4, the taskbar) ends the
// program as the session's end does: the profiles and the current one saved.
TEST_F(MainWnd, WindowManagerCloseSavesAndEnds) {
  Start("ProfileNum=2");
  SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, g_ProList.GetAt(1)->dwId, 1);
  const DWORD chosen = GetCurProfile()->dwId;
  GetCurProfile()->Ms.Mode[0].Dpi[0].dwX = GetCurProfile()->Ms.Mode[0].Dpi[0].dwY = 3500;  // a step of the sensor
  ASSERT_FALSE(std::filesystem::exists(AppData("pro.dct")));
  QCloseEvent close;
  QApplication::sendEvent(dlg.get(), &close);
  EXPECT_FALSE(close.isAccepted()) << "the window ends through the program's own path";
  EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
  EXPECT_FALSE(dlg->isVisible());
  CProList reread;
  ASSERT_EQ(reread.LoadProfiles(), 2);
  EXPECT_EQ(reread.ReadCurId(), chosen);
  EXPECT_EQ(reread.FindById(chosen)->Ms.Mode[0].Dpi[0].dwX, 3500u);
}

// A notice queued while a command holds the notices (an import's question
// is open) when the program is closed is told at the program's end, once,
// though the hold is still open: at a close by the user, on the screen; at
// an end by a signal or the session's end, with nobody there to answer a
// box, it is logged and told once at the next start.
TEST_F(MainWnd, ANoticeHeldByAnOpenImportAtTheCloseIsToldAtTheEndOrAtTheNextStart) {
  const struct {
    const char* how;
    void (*close)(CMorvakDlg&);
    bool toldAtTheEnd;
  } cases[] = {
      {"close", [](CMorvakDlg& d) { d.ExitApp(); }, true},
      {"signal", [](CMorvakDlg& d) { d.EndProgram(true); }, false},
      {"session end", [](CMorvakDlg& d) { d.EndProgram(false); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Start();
    boxes.Clear();
    const std::string text = std::string("Held by the import at the ") + c.how + ":\nits second line \\ a backslash";
    {
      CHoldNotices import;  // the import's question is up
      TellWhenDone(text, "Warning", MB_OK | MB_ICONWARNING);
      c.close(*dlg);
      Pump();
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{}) << "held while the import runs";
      dlg->DestroyWindow();  // the program's end, the import's hold still open
      EXPECT_EQ(boxes.Texts(), c.toldAtTheEnd ? std::vector<std::string>{text} : std::vector<std::string>{});
    }
    Pump();
    EXPECT_EQ(boxes.Texts(), c.toldAtTheEnd ? std::vector<std::string>{text} : std::vector<std::string>{})
        << "told once";
    EXPECT_EQ(Logged("Not told at the end, kept for the next start: " + text), !c.toldAtTheEnd);
    // The next start, and the one after it.
    for (const bool first : {true, false}) {
      dlg.reset();
      SuppressBoxes(nullptr);  // a new program shows its boxes
      boxes.Clear();
      Start();
      Pump();
      EXPECT_EQ(boxes.Texts(), c.toldAtTheEnd || !first ? std::vector<std::string>{} : std::vector<std::string>{text})
          << (first ? "the next start" : "the start after it");
    }
    dlg->ExitApp();
    dlg.reset();
  }
}

// Closed where no file can be written (a full disk), the program tries every
// file and names each it could not save, with why and what becomes of it, in
// one question and nothing else: a file there before stays as it was, one
// not there yet is not made. A file that already holds what would be
// written holds nothing unsaved and is not named; with no other, nothing is
// asked. Cancel keeps it open as it was, the same on every click, and once
// there is room again a click saves everything and ends it. OK ends it there
// and then, writing nothing. The window manager's close does the same.
TEST_F(MainWnd, ACloseThatCannotSaveNamesEveryFileInOneQuestionAndDoesWhatTheAnswerSays) {
  struct Case {
    const char* what;
    bool end;
    bool windowManager;
    std::vector<std::string> there;  // the files written before the close
    bool sameProfiles = false;        // no profile changed since pro.dct was written
    bool sameCurrent = false;         // the current profile is the one curid.dct names
  };
  const Case cases[] = {
      {"Cancel, new files", false, false, {}},
      {"Cancel, new files, the window manager's close", false, true, {}},
      {"OK, new files", true, false, {}},
      {"OK, new files, the window manager's close", true, true, {}},
      {"OK, both files there", true, false, {"pro.dct", "curid.dct"}},
      {"Cancel, only pro.dct there", false, false, {"pro.dct"}},
      {"OK, both there, pro.dct unchanged", true, false, {"pro.dct", "curid.dct"}, true},
      {"Cancel, both there, curid.dct unchanged", false, false, {"pro.dct", "curid.dct"}, false, true},
      {"both there, neither changed: nothing asked", true, false, {"pro.dct", "curid.dct"}, true, true},
  };
  const auto bytes = [this](const char* name) {
    std::ifstream in(AppData(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto isThere = [&](const char* name) {
      return std::find(c.there.begin(), c.there.end(), name) != c.there.end();
    };
    dlg.reset();
    std::filesystem::remove_all(data.file("Morvak"));
    Start("ProfileNum=2");
    if (isThere("pro.dct")) {
      ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    }
    if (isThere("curid.dct")) {
      ASSERT_EQ(g_ProList.WriteCurId(), 1);
    }
    const std::string proBefore = bytes("pro.dct"), curIdBefore = bytes("curid.dct");
    if (!c.sameCurrent) SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, g_ProList.GetAt(1)->dwId, 1);
    const DWORD chosen = GetCurProfile()->dwId;
    if (!c.sameProfiles)
      GetCurProfile()->Ms.Mode[0].Dpi[0].dwX = GetCurProfile()->Ms.Mode[0].Dpi[0].dwY = 3500;  // a step of the sensor
    boxes.Clear();
    const auto close = [&] {
      if (!c.windowManager) return Press("close");
      QCloseEvent e;
      QApplication::sendEvent(dlg.get(), &e);
    };
    std::vector<NOT_SAVED> named;
    const auto fate = [&](const char* name) { return isThere(name) ? NotSavedFate::Stays : NotSavedFate::NotCreated; };
    if (!c.sameProfiles) named.push_back({AppData("pro.dct"), FileErrorReason(EFBIG), fate("pro.dct")});
    if (!c.sameCurrent) named.push_back({AppData("curid.dct"), FileErrorReason(EFBIG), fate("curid.dct")});
    const std::u16string question = CloseNotSavedQuestion(named);
    {
      DiskFull full(0);
      if (named.empty()) {
        const size_t before = watch.Texts().size();
        close();
        EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
        EXPECT_EQ(watch.Texts().size(), before) << "nothing to ask";
      }
      for (int click = 0; click < (c.end ? 1 : 2) && !named.empty(); ++click) {
        const size_t before = watch.Texts().size();
        watch.Next([end = c.end](CMsgDlg* d) { Click(end ? d->OkButton() : d->CancelButton()); });
        close();
        Pump();
        ASSERT_EQ(watch.Texts().size(), before + 1) << "one message, click " << click;
        const std::u16string& asked = watch.Texts().back();
        EXPECT_EQ(asked, question);
        // Each file that holds a change on its own line, with what becomes
        // of it; one that holds none is not named.
        for (const char* name : {"pro.dct", "curid.dct"}) {
          const std::u16string line = FromUtf8("\n" + std::string(name) + " in the folder " + AppData("") + " (" +
                                               FileErrorReason(EFBIG) + ") ") +
                                      (isThere(name) ? u"stays as it was" : u"did not exist yet and was not created");
          const bool unchanged = std::string(name) == "pro.dct" ? c.sameProfiles : c.sameCurrent;
          EXPECT_EQ(asked.find(line) == std::u16string::npos, unchanged) << name << ": " << ToUtf8(asked);
        }
        EXPECT_TRUE(boxes.Texts().empty()) << "nothing told apart";
        if (c.end) break;
        EXPECT_FALSE(dlg->IsClosed()) << "click " << click;
        EXPECT_TRUE(dlg->isVisible()) << "click " << click;
      }
    }
    if (c.end) {
      EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
      // What the question said: there before, as it was; not there, not made.
      EXPECT_EQ(std::filesystem::exists(AppData("pro.dct")), isThere("pro.dct"));
      EXPECT_EQ(std::filesystem::exists(AppData("curid.dct")), isThere("curid.dct"));
      EXPECT_EQ(bytes("pro.dct"), proBefore);
      EXPECT_EQ(bytes("curid.dct"), curIdBefore);
      continue;
    }
    // Room again.
    const size_t before = watch.Texts().size();
    close();
    EXPECT_TRUE(PumpUntil([&] { return dlg->IsClosed(); }));
    EXPECT_EQ(watch.Texts().size(), before) << "nothing to ask";
    CProList reread;
    ASSERT_EQ(reread.LoadProfiles(), 2);
    EXPECT_EQ(reread.ReadCurId(), chosen);
    EXPECT_EQ(reread.FindById(chosen)->Ms.Mode[0].Dpi[0].dwX, 3500u);
  }
}

// Macro files another installation enciphered with its own key are named in
// one message at start-up, with why they did not load; with that key in
// cfg.ini they load.
TEST_F(MainWnd, MacroFilesOfAnotherKeyAreToldAtStartAndLoadWithThatKey) {
  const uint32_t other[4] = {0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978};
  for (DWORD id : {0x5101u, 0x5102u}) {
    ST_MACRO m{};
    m.dwMagic = MACRO_MAGIC;
    m.dwId = id;
    U16Copy(m.szName, u"theirs");
    std::string image(reinterpret_cast<const char*>(&m), MACRO_RECORD_SIZE);
    TeaEncipher(image.data(), image.size(), other);
    data.write(id == 0x5101 ? "Morvak/OrgMac/theirs.mcf" : "Morvak/Mac/theirs.mcf", image);
  }
  setenv("MORVAK_DESKTOP_DIR", data.path().c_str(), 1);  // Log.txt goes there
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  Start("Debug=2");
  EXPECT_EQ(g_szLogPath, data.file("Log.txt"));
  EXPECT_EQ(FindMacro(0x5101), nullptr);
  EXPECT_TRUE(boxes.Texts().empty()) << "told in the program's own box";
  ASSERT_EQ(watch.Texts().size(), 1u);
  EXPECT_EQ(watch.Texts()[0],
            u"These macro files were not loaded. Keys that use them keep them and show them as missing until they "
            u"load again:\nOrgMac/theirs.mcf: written with another macro key, or damaged\n"
            u"Mac/theirs.mcf: written with another macro key, or damaged");
  EXPECT_TRUE(Logged("Macro file skipped, it does not decode with the macro key ([OPT] MacroKey): " +
                     AppData("OrgMac/theirs.mcf")));
  dlg.reset();

  watch.Clear();
  Start("Debug=2\nMacroKey=0123456789abcdef0F1E2D3C4B5A6978");
  EXPECT_NE(FindMacro(0x5101), nullptr);
  EXPECT_NE(FindMacro(0x5102), nullptr);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(watch.Texts().empty());
}

// Files whose names hold a line break, a carriage return and a right-to-left
// override did not load: the start-up box, the program's own over the main
// window once that shows, and the log show each name on its own line with
// those characters escaped, so that no name forges a line of the list or
// turns its reason; in German under no English caption.
TEST_F(MainWnd, TheListOfFilesNotLoadedShowsNamesEscapedInTheProgramsBoxOverTheWindow) {
  const uint32_t other[4] = {0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978};
  ST_MACRO m{};
  m.dwMagic = MACRO_MAGIC;
  m.dwId = 0x5103;
  U16Copy(m.szName, u"theirs");
  std::string image(reinterpret_cast<const char*>(&m), MACRO_RECORD_SIZE);
  TeaEncipher(image.data(), image.size(), other);
  data.write("Morvak/Mac/x.mcf\nMac/Alpha.mcf: written with another macro key, or damaged.mcf", image);
  data.write("Morvak/Mac/cr\rhere.mcf", image);
  data.write("Morvak/Mac/\xE2\x80\xAE" "fdp.mcf", image);
  bool ownedByTheShownWindow = false;
  QString caption;
  watch.Next([&](CMsgDlg* d) {
    ownedByTheShownWindow = dlg->isVisible() && d->windowHandle() &&
                            d->windowHandle()->transientParent() == dlg->windowHandle();
    caption = d->windowTitle();
    testsupport::KeepScreenShot("x11-German-start-up-list");
    Click(d->OkButton());
  });
  Configure("Debug=2\nTrayIcon=0");
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  OpenMainWindow(dlg);
  EXPECT_TRUE(boxes.Texts().empty()) << "told in the program's own box";
  ASSERT_EQ(watch.Texts().size(), 1u);
  EXPECT_TRUE(ownedByTheShownWindow) << "the box belongs to the main window, shown";
  EXPECT_NE(caption, QStringLiteral("Warning"));
  const std::string reason = ToUtf8(MacroNotLoadedReason(MacroNotLoaded::OtherKey));
  EXPECT_EQ(reason, "mit einem anderen Makroschlüssel geschrieben oder beschädigt");
  std::vector<std::string> lines;
  std::istringstream text(ToUtf8(watch.Texts()[0]));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << ToUtf8(watch.Texts()[0]);
  std::sort(lines.begin() + 1, lines.end());
  EXPECT_EQ(lines[1], "Mac/\\u202Efdp.mcf: " + reason);
  EXPECT_EQ(lines[2], "Mac/cr\\rhere.mcf: " + reason);
  EXPECT_EQ(lines[3], "Mac/x.mcf\\nMac/Alpha.mcf: written with another macro key, or damaged.mcf: " + reason);
  EXPECT_TRUE(Logged("Macro file not loaded, " + reason + ": " + AppData("Mac/cr\\rhere.mcf")));
  EXPECT_TRUE(Logged("Macro file not loaded, " + reason + ": " + AppData("Mac/\\u202Efdp.mcf")));
}

// Past the stores' limits of 2,000 macros and 2,000 recoil macros start-up
// loads no more, deletes nothing and says in one message how many files of
// each it left on disk, and which.
TEST_F(MainWnd, MacroFilesPastTheStoreLimitsStayOnDiskAndAreToldAtStart) {
  DWORD id = 0x200000;
  auto image = [&] {
    ST_MACRO m{};
    m.dwMagic = MACRO_MAGIC;
    m.dwId = id++;  // each its own: none is renumbered
    U16Copy(m.szName, u"m");
    std::string bytes(MACRO_RECORD_SIZE, '\0');
    EncodeMacroFile(&m, bytes.data());
    return bytes;
  };
  for (int i = 0; i < 2003; ++i) data.write(StrFormat("Morvak/Mac/m%04d.mcf", i), image());
  for (int i = 0; i < 2001; ++i) data.write(StrFormat("Morvak/BMac/b%04d.mcb", i), image());
  watch.Next([](CMsgDlg* d) {
    testsupport::KeepShot(d, "start-up-files-left-out");
    Click(d->OkButton());
  });
  Start();
  EXPECT_EQ(GetMacroCount(), 2000);
  EXPECT_EQ(GetBulletCount(), 2000);
  ASSERT_EQ(watch.Texts().size(), 1u);
  EXPECT_EQ(watch.Texts()[0],
            u"Macro files not loaded: 3. The program holds at most 2000 macros; the files stay in the macro folder.\n"
            u"Mac/m2000.mcf\nMac/m2001.mcf\nMac/m2002.mcf\n"
            u"Recoil macro files not loaded: 1. The program holds at most 2000 recoil macros; the files stay in the "
            u"recoil macro folder.\nBMac/b2000.mcb");
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(std::filesystem::exists(AppData("Mac/m2002.mcf")));
  EXPECT_TRUE(std::filesystem::exists(AppData("BMac/b2000.mcb")));
}

}  // namespace
}  // namespace mwtest

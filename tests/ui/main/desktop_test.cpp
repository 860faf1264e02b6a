// The program's windows as a user meets them on a desktop, driven by real
// pointer and key input that the X server makes (XTest) and that reaches the
// program through the window system: on X11 (scripts/with-xvfb; where a test
// needs one, with a window manager, openbox, on its X server) and on Wayland
// (scripts/with-weston --seat: weston on a virtual X server whose keyboard
// and pointer are its seat). Where a window is, and whether it shows, is read
// from the screen (the X server's root window, the compositor's screenshot),
// never from the geometry Qt reports. Elsewhere the tests are skipped.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <optional>

#include "core/device/mouse/dev7163.h"
#include "platform/desknotes.h"
#include "platform/qt/desknotesdbus.h"
#include "ui/controls/popupscreens.h"
#include "ui/controls/uidraw.h"
#include "support/tempdir.h"
#include "ui/common/msgdlg.h"
#include "ui/controls/windowsight.h"
#include "ui/controls/windrag.h"
#include "ui/keys/keyfixture.h"
#include "ui/macros/macrodlg.h"
#include "ui/main/drvcfgdlg.h"
#include "ui/main/mainrules.h"
#include "ui/main/notifydlg.h"
#include "ui/support/desktop.h"
#include "ui/support/screen.h"
#include "ui/support/sessionbus.h"
#include "ui/support/shot.h"
#include "ui/support/stderrlog.h"
#include "ui/support/windowwait.h"

namespace keytest {
namespace {

using testsupport::OnWaylandPlatform;
using testsupport::OnX11Platform;
using testsupport::kLanguages;
using testsupport::Language;
using testsupport::kScreenWaitDeadline;
using testsupport::PlaceOnScreen;

class OnTheDesktop : public KeyPanelTest, protected testsupport::DesktopHand {
 protected:
  void SetUp() override {
    if (auto why = WhyNoDesktop()) GTEST_SKIP() << *why;
    ASSERT_TRUE(input.Ready()) << "no X server with XTest to give the input";
    KeyPanelTest::SetUp();
  }

  // Runs `body` on the shown main window in each language in turn.
  void InEachLanguage(const std::function<void(const Language&)>& body) {
    for (const Language& lang : kLanguages) {
      SCOPED_TRACE(lang.folder);
      Start("", [&] { LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang.folder + "/text.xml"); });
      if (!dlg->isVisible()) dlg->show();
      ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
      body(lang);
      dlg.reset();
      panel = nullptr;
    }
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  }

  // A window manager on the test's X server, as a desktop has one (X11).
  void RunWindowManager() { ASSERT_TRUE(DesktopHand::RunWindowManager()); }
};

// ---- A second start ----

// The user left the program with a modal dialog of the main window open (the
// options, the macro editor) for another program's window, and starts the
// program again: the main window comes back with the dialog above it and
// active, so the dialog shows and the key typed next reaches it. On Wayland
// the main window is mapped again for it, and the dialog after it.
TEST_F(OnTheDesktop, ASecondStartBringsBackTheMainWindowWithItsOpenDialogAboveItAndActive) {
  InEachLanguage([&](const Language& lang) {
    auto bringBack = [&](QWidget* d, const QString& name) {
      SCOPED_TRACE(name.toStdString());
      const QRect probe(d->width() / 2 - 30, d->height() / 2 - 30, 60, 60);
      ShownAt(d, probe);
      // Another program's window over them all, active. (The dialog's own,
      // as it would be blocked by the dialog otherwise.)
      QWidget other(d, Qt::Window | Qt::FramelessWindowHint);
      other.setWindowTitle(QStringLiteral("Another program"));
      other.setAutoFillBackground(true);
      other.setPalette(QPalette(QColor(90, 90, 40)));
      other.setGeometry(QGuiApplication::primaryScreen()->geometry());
      other.show();
      ASSERT_TRUE(testsupport::WaitExposed(&other));
      other.activateWindow();
      ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &other; })) << "the other window is not active";
      ASSERT_TRUE(PumpUntil([&] { return !PlaceOnScreen(d, probe); }, kScreenWaitDeadline.count()))
          << "the other window does not cover the dialog";

      PostMessage(dlg->GetSafeHwnd(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
      EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == d; })) << "the dialog is not active";
      EXPECT_TRUE(dlg->isVisible());
      ShownAt(d, probe);
      const int keys = seen.Keys(d);
      input.Key("Shift_L");
      EXPECT_TRUE(PumpUntil([&] { return seen.Keys(d) > keys; })) << "the key typed did not reach the dialog";
      KeepSettledShot(QString("wake-%1-%2-%3").arg(name, Platform(), lang.tag));
    };
    InDialog<CDrvcfgDlg>("options", [&](CDrvcfgDlg* d) { bringBack(d, QStringLiteral("options")); });
    InDialog<CMacroDlg>("macro", [&](CMacroDlg* d) { bringBack(d, QStringLiteral("macro-editor")); });
  });
}

// ---- The notification ----

// Letters typed into another window while a notification shows all reach
// that window: the notification never takes the keyboard (on Wayland it is a
// popup of the program's window in sight, as a new window would be given the
// focus). The program never asks for a window opacity the platform has not
// (Qt's warning on standard error): on Wayland the fade is painted.
TEST_F(OnTheDesktop, LettersTypedIntoAnotherWindowWhileANotificationShowsAllReachIt) {
  InEachLanguage([&](const Language& lang) {
    QWidget writer;
    writer.setWindowTitle(QStringLiteral("Writer"));
    writer.resize(640, 480);  // room for the notification over it
    QLineEdit edit(&writer);
    edit.setGeometry(10, 40, 400, 30);
    writer.show();
    ASSERT_TRUE(testsupport::WaitExposed(&writer));
    writer.activateWindow();
    edit.setFocus();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &writer && edit.hasFocus(); }));

    testsupport::StderrLog err;
    CNotifyDlg n;
    n.m_nPresetX = 50;
    n.m_nPresetY = 50;
    ASSERT_TRUE(n.Create());
    n.m_nShowTime = 600000;  // it stays while the letters are typed
    n.m_byStartAlpha = 255;  // opaque, to be found on the screen
    ASSERT_TRUE(pSensorCfg);
    const BEHAVIOR_TEXT t = BuildBehaviorLines(1, 0, GetCurProfile()->Ms.Mode[0].Dpi[0], pSensorCfg->Sensor);
    n.ShowNotify(t.line4.c_str(), t.line3.c_str(), t.line2.c_str(), t.line1.c_str());
    ShownAt(&n, QRect(0, n.height() / 2 - 20, 24, 40));
    const QString letters = QStringLiteral("thirteenlette");
    input.Type(letters);
    EXPECT_TRUE(PumpUntil([&] { return edit.text() == letters; }))
        << "the writer got \"" << edit.text().toStdString() << "\"";
    EXPECT_TRUE(n.isVisible());
    // The main window's preview held still, which would keep the screen from
    // settling for the shot.
    dlg->PausePreview(1);
    KeepSettledShot(QString("notify-typing-%1-%2").arg(Platform(), lang.tag));
    dlg->PausePreview(0);

    // The fade, step by step: the window's opacity where the platform sets
    // one, else the alpha it paints.
    auto shown = [&] {
      if (popupplace::PlatformSetsWindowOpacity()) return int(n.windowOpacity() * 255 + 0.5);
      return qAlpha(n.grab().toImage().pixel(n.width() / 2, n.height() / 2));
    };
    n.m_byStartAlpha = 200;
    n.ShowNotify(t.line4.c_str(), t.line3.c_str(), t.line2.c_str(), t.line1.c_str());
    EXPECT_NEAR(shown(), 200, 1);
    int steps = 0;
    while (n.isVisible() && steps < 40) {
      n.FadeStep();
      ++steps;
      if (n.isVisible()) {
        EXPECT_NEAR(shown(), 200 - 10 * (steps - 1), 1) << "step " << steps;
      }
    }
    EXPECT_EQ(steps, 19);
    EXPECT_EQ(err.Text().find("window opacity"), std::string::npos) << err.Text();
    EXPECT_EQ(edit.text(), letters);
  });
}

// Another program's window with a line that takes what is typed
// (tests/programs/typingwindow.cpp), and what it tells of itself.
class OtherProgram {
 public:
  OtherProgram() {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(MORVAK_BINARY_DIR "/tests/typing_window"), {});
  }
  ~OtherProgram() { End(); }
  void End() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    m_process.waitForFinished();
  }
  bool Active() { return Read(), m_active; }
  QString Text() { return Read(), m_text; }
  unsigned long Window() { return Read(), m_window; }

 private:
  void Read() {
    m_told += m_process.readAllStandardOutput();
    for (qsizetype end; (end = m_told.indexOf('\n')) >= 0; m_told.remove(0, end + 1)) {
      const QString line = QString::fromUtf8(m_told.left(end));
      if (line == QLatin1String("active")) m_active = true;
      if (line == QLatin1String("inactive")) m_active = false;
      if (line.startsWith(QLatin1String("window "))) m_window = line.mid(7).toULong();
      if (line.startsWith(QLatin1String("text "))) m_text = line.mid(5);
    }
  }
  QProcess m_process;
  QByteArray m_told;
  bool m_active = false;
  QString m_text;
  unsigned long m_window = 0;
};

// The mouse's own DPI, mode or report-rate button pressed while the user
// types into another program: every letter reaches that program, with the
// main window shown and with it minimised. The notification never takes the
// keyboard. With the main window in sight the card shows (on Wayland a popup
// of it). With it minimised, on Wayland, where a window of its own would be
// the compositor's to activate, the desktop's notification service (the
// test's own, on a session bus of the test's own) gets the card's lines and
// no card shows; with no service answering, nothing shows; with a bus that
// never answers, the press is taken at once, every letter still reaches the
// other program and the note is dropped. On X11 the card
// shows minimised or not, and the window manager keeps the other program
// active. Once the main window is back, the card shows over it again.
TEST_F(OnTheDesktop, LettersTypedIntoAnotherProgramAllReachItWhileTheMouseRaisesTheNotification) {
  RunWindowManager();
  testsupport::SessionBus bus;
  ASSERT_TRUE(bus.Start()) << "dbus-daemon did not start (scripts/deps test installs it)";
  const QDBusConnection serviceBus = bus.Connect(QStringLiteral("service"));
  testsupport::NoteService service;
  CDBusDeskNotes notes(bus.Address().toStdString());
  testsupport::SilentBus silent;
  ASSERT_FALSE(silent.Address().isEmpty());
  CDBusDeskNotes silentNotes(silent.Address().toStdString());
  struct Uninstall {
    ~Uninstall() { SetDeskNotes(nullptr); }
  } uninstall;
  const struct {
    const char* name;
    bool minimised, service;
    CDBusDeskNotes* sender;
  } cases[] = {{"shown", false, true, &notes},
               {"minimised", true, true, &notes},
               {"minimised-without-service", true, false, &notes},
               {"minimised-on-a-bus-that-never-answers", true, false, &silentNotes}};

  InEachLanguage([&](const Language& lang) {
    CNotifyDlg* n = dlg->NotifyDlg();
    ASSERT_NE(n, nullptr);
    n->m_nShowTime = 600000;  // no fading while the letters are typed
    n->m_byStartAlpha = 255;  // opaque, to be found on the screen
    gVar.Ms.Pop = 1;
    dlg->PausePreview(1);  // a still mouse picture, so that the screen settles for its screenshots
    EXPECT_TRUE(n->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(n->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect mainProbe(0, 0, 300, 60);  // the header band's left end
    const QRect cardProbe(0, n->height() / 2 - 20, 24, 40);
    int level = 0;
    // Mode 1 at its other DPI level, as the mouse reports a press of its DPI button.
    auto pressDpi = [&] {
      level = 1 - level;
      const uint8_t report[8] = {7, 1, uint8_t(level + 1), 0, 0, 0, 0, 0};
      ASSERT_EQ(sim.SimRaiseInputReport("mouse", 3, report, sizeof report), 1);
      ASSERT_TRUE(PumpUntil([&] { return g_nCurDpiLevel[0] == level; })) << "the report was not taken";
    };

    OtherProgram other;
    ASSERT_TRUE(PumpUntil([&] { return other.Active(); })) << "the other program's line did not get the keyboard";
    QString typed;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.minimised && !windowsight::IsOutOfSight(dlg.get())) {
        Click(dlg->Button("min"));
        ASSERT_TRUE(PumpUntil([&] { return !PlaceOnScreen(dlg.get(), mainProbe); }, kScreenWaitDeadline.count()))
            << "the main window stays in sight";
      }
      if (c.service)
        ASSERT_TRUE(service.Register(serviceBus));
      else
        service.Unregister();
      const size_t notesBefore = service.Notes().size();
      SetDeskNotes(c.sender);
      QElapsedTimer took;
      took.start();
      pressDpi();
      EXPECT_LT(took.elapsed(), CDBusDeskNotes::kCallTimeoutMs) << "the press waited for the notification's bus";
      const bool card = !c.minimised || OnX11Platform();
      const bool note = c.minimised && c.service && OnWaylandPlatform();
      if (card) {
        ASSERT_TRUE(n->isVisible()) << "the program showed no card";
        if (OnX11Platform()) {
          ShownAt(n, cardProbe);
        } else {
          // The other program's window may lie over the main window.
          EXPECT_EQ(n->windowType(), Qt::ToolTip);
          EXPECT_EQ(n->windowHandle()->transientParent(), dlg->windowHandle());
        }
      } else {
        EXPECT_FALSE(n->isVisible()) << "the card shows";
      }
      const bool noted = note && PumpUntil([&] { return service.Notes().size() > notesBefore; });
      EXPECT_EQ(noted, note) << "no note reached the service";
      if (noted) {
        const testsupport::NoteCall& got = service.Notes().back();
        EXPECT_EQ(got.summary, QStr(n->Line(0)));
        QStringList below;
        for (int i = 1; i < 4; ++i)
          if (!n->Line(i).empty()) below << QStr(n->Line(i));
        EXPECT_EQ(got.body, below.join(QLatin1Char('\n')));
        EXPECT_GE(below.size(), 1);
      }

      const QString letters = QStringLiteral("packmyboxwithfivedozenjugs");
      typed += letters;
      input.Type(letters);
      EXPECT_TRUE(PumpUntil([&] { return other.Text() == typed; })) << "the other program got \""
                                                                      << other.Text().toStdString() << "\"";
      typed = other.Text();
      EXPECT_TRUE(other.Active());
      EXPECT_NE(QApplication::activeWindow(), n) << "the card is active";
      EXPECT_TRUE(PumpUntil([&] { return !QApplication::activeWindow(); })) << "a window of the program is active";
      if (OnX11Platform()) {
        EXPECT_EQ(input.ActiveWindow(), other.Window()) << "the window manager made another window active";
        EXPECT_EQ(input.FocusWindow(), other.Window()) << "the keyboard went to another window";
      }
      ASSERT_TRUE(PumpUntil([&] { return !c.sender->Busy(); })) << "the notification service's answer";
      EXPECT_EQ(service.Notes().size(), notesBefore + (note ? 1 : 0));
      EXPECT_EQ(n->isVisible(), card);
      KeepSettledShot(QString("notify-%1-%2-%3").arg(QLatin1String(c.name), Platform(), lang.tag));
      n->hide();
    }
    other.End();
    SetDeskNotes(&notes);

    // Back, as a second start brings it; the card shows over it.
    PostMessage(dlg->GetSafeHwnd(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
    ShownAt(dlg.get(), mainProbe);
    pressDpi();
    ASSERT_TRUE(n->isVisible()) << "the program showed no card";
    ShownAt(n, cardProbe);
    KeepSettledShot(QString("notify-restored-%1-%2").arg(Platform(), lang.tag));
    n->hide();
    service.Unregister();
  });
}

// The user types into another program, then minimises the main window with
// its own button, a real tap, whose press makes the main window active on
// its way. Every press of the mouse's DPI button after it reaches the user:
// on Wayland each note reaches the desktop's notification service (the
// test's own), as the window stays out of sight whatever activation the
// click brings late; on X11 the card shows on the screen each time. Once a
// second start brings the window back, the card shows over it again.
TEST_F(OnTheDesktop, EveryDpiPressReachesTheUserAfterTheMainWindowIsMinimisedWithItsButtonFromAnotherProgram) {
  RunWindowManager();
  testsupport::SessionBus bus;
  ASSERT_TRUE(bus.Start()) << "dbus-daemon did not start (scripts/deps test installs it)";
  testsupport::NoteService service;
  ASSERT_TRUE(service.Register(bus.Connect(QStringLiteral("service"))));
  CDBusDeskNotes notes(bus.Address().toStdString());
  SetDeskNotes(&notes);
  struct Uninstall {
    ~Uninstall() { SetDeskNotes(nullptr); }
  } uninstall;

  Start();
  dlg->show();
  ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
  CNotifyDlg* n = dlg->NotifyDlg();
  ASSERT_NE(n, nullptr);
  n->m_nShowTime = 600000;  // no fading while the presses come
  n->m_byStartAlpha = 255;  // opaque, to be found on the screen
  gVar.Ms.Pop = 1;
  dlg->PausePreview(1);  // a still mouse picture, so that the screen settles
  const QRect mainProbe(0, 0, 300, 60);  // the header band's left end
  const QRect cardProbe(0, n->height() / 2 - 20, 24, 40);
  int level = 0;
  auto pressDpi = [&] {
    level = 1 - level;
    const uint8_t report[8] = {7, 1, uint8_t(level + 1), 0, 0, 0, 0, 0};
    ASSERT_EQ(sim.SimRaiseInputReport("mouse", 3, report, sizeof report), 1);
    ASSERT_TRUE(PumpUntil([&] { return g_nCurDpiLevel[0] == level; })) << "the report was not taken";
  };

  OtherProgram other;
  ASSERT_TRUE(PumpUntil([&] { return other.Active(); })) << "the other program's line did not get the keyboard";
  input.Type(QStringLiteral("before"));
  ASSERT_TRUE(PumpUntil([&] { return other.Text() == QLatin1String("before"); }));
  ASSERT_TRUE(PumpUntil([&] { return !QApplication::activeWindow(); })) << "a window of the program is active";

  // A tap of the touchpad on the minimise button, where it shows on the
  // screen: press and release come together, and the program takes the
  // click before the activation the press brings.
  CPngBtn& min = dlg->Button("min");
  const QPoint at = ShownAt(dlg.get(), mainProbe);
  const int releases = seen.Releases(dlg.get());
  input.MoveTo(at + min.mapTo(dlg.get(), QPoint(min.width() / 2, min.height() / 2)));
  input.Tap();
  ASSERT_TRUE(PumpUntil([&] { return seen.Releases(dlg.get()) > releases; })) << "the tap did not reach the window";
  ASSERT_TRUE(PumpUntil([&] { return !PlaceOnScreen(dlg.get(), mainProbe); }, kScreenWaitDeadline.count()))
      << "the main window stays in sight";

  constexpr int kPresses = 10;
  int cards = 0;
  for (int i = 0; i < kPresses; ++i) {
    const size_t before = service.Notes().size();
    pressDpi();
    // Each press waits for its note (Wayland) or its card on the screen
    // (X11); the first one missing ends the presses, the counts below tell.
    const bool reached =
        OnWaylandPlatform()
            ? PumpUntil([&] { return service.Notes().size() > before; })
            : PumpUntil([&] { return PlaceOnScreen(n, cardProbe).has_value(); }, kScreenWaitDeadline.count());
    if (!reached) break;
    if (n->isVisible()) ++cards;
    n->hide();
    ASSERT_TRUE(PumpUntil([&] { return !notes.Busy(); })) << "the notification service's answer";
  }
  if (OnWaylandPlatform()) {
    EXPECT_EQ(service.Notes().size(), size_t(kPresses)) << "notes that reached the service";
    EXPECT_EQ(cards, 0) << "cards shown over the minimised window, where nobody sees them";
  } else {
    EXPECT_EQ(cards, kPresses) << "cards shown";
    EXPECT_EQ(service.Notes().size(), 0u);
  }
  EXPECT_FALSE(PlaceOnScreen(dlg.get(), mainProbe)) << "the main window came back";
  KeepSettledShot(QString("notify-minimised-by-click-%1").arg(Platform()));
  other.End();

  // Back, as a second start brings it; the card shows over it.
  PostMessage(dlg->GetSafeHwnd(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
  ShownAt(dlg.get(), mainProbe);
  const size_t before = service.Notes().size();
  pressDpi();
  ASSERT_TRUE(n->isVisible()) << "the program showed no card";
  ShownAt(n, cardProbe);
  EXPECT_EQ(service.Notes().size(), before);
  n->hide();
}

// ---- The key menus ----

// Key 8's menu, opened by a click on the key, worked with the arrow keys and
// Enter alone as a hand types them: down to the DPI head, into its submenu,
// down to its last row, which the key then holds. The main window is first
// dragged by its background until the key is near the bottom of the screen:
// on weston, which moves no popup, the menu then runs past the output's
// bottom and the rows reached are off it; under X11 the program keeps the
// menu on the screen.
TEST_F(OnTheDesktop, TheLastFunctionsOfAKeysMenuAreReachedWithTheKeysWhereverTheMenuEnds) {
  RunWindowManager();
  InEachLanguage([&](const Language& lang) {
    constexpr int kKey = 7;
    constexpr int kRowHeight = 22;  // the library's default, which the key menus use
    CPngBtn& key = panel->KeyButton(kKey);
    ASSERT_TRUE(key.isVisible()) << "key 8 is not shown";
    const std::vector<MsMenuRow> rows = BuildMsKeyMenu(GetMsMenuInputs(GetCurProfile()));
    // The DPI head's place among the top rows; its submenu's rows, the
    // last of which is the one picked.
    int head = -1, place = 0, below = 0;
    DWORD last = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (head < 0 && rows[i].parent == MS_MENU_TOP && rows[i].value == MS_MENU_DPI_HEAD) head = int(i);
      if (head < 0 && rows[i].parent == MS_MENU_TOP) ++place;
    }
    ASSERT_GE(head, 0) << "the menu has no DPI head";
    for (const MsMenuRow& r : rows)
      if (r.parent == head) ++below, last = r.value;
    ASSERT_EQ(last, 0x080000AAu) << "the DPI submenu does not end with the DPI cycle";

    // The main window dragged by a free spot of its background until the
    // key's bottom is 80 pixels above the screen's.
    const QRect probe(0, 0, 300, 60);
    QPoint grip;
    for (int y = 4; y < 60 && grip.isNull(); ++y)
      for (int x = dlg->width() / 3; x < dlg->width() * 2 / 3 && grip.isNull(); x += 4)
        if (!dlg->childAt(x, y)) grip = QPoint(x, y);
    ASSERT_FALSE(grip.isNull()) << "no free background";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPoint main = ShownAt(dlg.get(), probe);
    const int keyBottom = key.mapTo(dlg.get(), QPoint(0, key.height())).y();
    const QPoint from = main + grip, to = from + QPoint(0, screen.bottom() - 80 - (main.y() + keyBottom));
    ASSERT_TRUE(PressOn(dlg.get(), from));
    // The window system moves the window from when the program asks it to,
    // after the press: the pointer is nudged down until the window follows.
    std::optional<QPoint> now;
    auto moved = [&](int by) { return (now = PlaceOnScreen(dlg.get(), probe)) && now->y() >= main.y() + by; };
    QPoint at = from;
    for (int i = 0; i < 40 && !moved(1); ++i) {
      at += QPoint(0, 2);
      input.MoveTo(at);
      PumpUntil([&] { return moved(1); }, 200);
    }
    ASSERT_TRUE(moved(1)) << "the main window does not follow the pointer";
    const int dragged = (to - at).y() + (now->y() - main.y());
    GlideTo(at, to);
    input.Release();  // the window system's move takes it, not the window
    ASSERT_TRUE(PumpUntil([&] { return moved(dragged - 4); }))
        << "the main window was not dragged down from y " << main.y() << " (now " << (now ? now->y() : -1) << ")";
    main = *now;

    ASSERT_NE(Shown()[kKey].dwFuncCode, last);
    ASSERT_TRUE(PressOn(dlg.get(), main + key.mapTo(dlg.get(), QPoint(key.width() / 2, key.height() / 2))));
    ASSERT_TRUE(ReleaseOn(dlg.get()));
    QWidget* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = OnlyPopup("MenuExPopup")) != nullptr; })) << "no menu opened";
    if (OnWaylandPlatform()) {
      ASSERT_GT(main.y() + keyBottom + place * kRowHeight, screen.bottom())
          << "the DPI head is on the screen: the test would not show that keys reach past its edge";
    }

    for (int i = 0; i <= place; ++i) input.Key("Down");
    input.Key("Right");
    for (int i = 1; i < below; ++i) input.Key("Down");
    ASSERT_TRUE(PumpUntil([] { return OnlyPopup("MenuExSubmenu") != nullptr; })) << "Right opened no submenu";
    testsupport::KeepScreenShot(QString("keymenu-by-keys-%1-%2").arg(Platform(), lang.tag));
    input.Key("Return");
    EXPECT_TRUE(PumpUntil([&] { return Shown()[kKey].dwFuncCode == last; }))
        << "key 8 does not hold the DPI submenu's last row";
    EXPECT_EQ(OnlyPopup("MenuExPopup"), nullptr) << "the menu stayed open";
    EXPECT_EQ(OnlyPopup("MenuExSubmenu"), nullptr);
  });
}

// ---- What a long task tells ----

// A folder import in the macro editor that leaves a damaged file out: its
// progress window has gone when the message that tells so shows, and the
// message is on top and takes the user's keys: Enter typed closes it, and
// the editor takes the next key.
TEST_F(OnTheDesktop, AFolderImportsMessageShowsWithNoProgressWindowLeftAndEnterClosesIt) {
  RunWindowManager();
  TempDir outside;
  InEachLanguage([&](const Language& lang) {
    const std::string pack = std::string("Pack-") + lang.tag;
    outside.write(pack + "/Damaged.mcf", std::string(100, 'x'));
    InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
      QTimer files;
      OnNextFileDialog(outside.file(pack), files);
      bool told = false, closed = false;
      QTimer message;  // the watch's own timer does not run inside its act
      OnNextModal<CMsgDlg>([&](CMsgDlg* m) {
        told = true;
        for (QWidget* w : QApplication::allWidgets())
          EXPECT_EQ(qobject_cast<QProgressDialog*>(w), nullptr) << "the progress window is still there";
        ShownAt(m, QRect(m->width() / 2 - 40, m->height() - 40, 80, 30));
        KeepSettledShot(QString("import-left-%1-%2").arg(Platform(), lang.tag));
        EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == m; })) << "the message is not active";
        input.Key("Return");
        closed = PumpUntil([&] { return !m->isVisible(); });
        EXPECT_TRUE(closed) << "Enter did not close the message";
        if (!closed) Click(m->OkButton());
      }, message);
      ed->ImportFolder();
      // Told once the import is done, at the event loop's next turn.
      EXPECT_TRUE(PumpUntil([&] { return told; })) << "the import told nothing";
      EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == ed; })) << "the editor is not active again";
      const int keys = seen.Keys(ed);
      input.Key("Shift_L");
      EXPECT_TRUE(PumpUntil([&] { return seen.Keys(ed) > keys; })) << "the key typed did not reach the editor";
    });
  });
}

// ---- A name cut to what its record holds ----

// A profile renamed with a name of more characters than a profile name
// holds, typed as the user types it: the entry keeps the first 19 and says at
// once that the rest was cut, in the user's language; Enter renames the
// profile to what the entry shows.
TEST_F(OnTheDesktop, AProfileNameTypedPastItsLengthIsCutWhereTheUserSeesItAndTold) {
  RunWindowManager();
  const std::map<std::string, std::string> cutText = {
      {"en", "Cut to 19 characters."},
      {"de", "Auf 19 Zeichen gek\u00FCrzt."}};
  InEachLanguage([&](const Language& lang) {
    bool asked = false;
    watch.Next<CMsgDlg>([&](CMsgDlg* m) {
      asked = true;
      ASSERT_NE(m->Edit(), nullptr);
      ShownAt(m, QRect(m->width() / 2 - 40, m->height() - 40, 80, 30));
      EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == m && m->Edit()->hasFocus(); }))
          << "the entry does not have the keyboard";
      // Letters and blanks as keys (the hand types no capitals).
      auto type = [&](const QString& words) {
        const QStringList list = words.split(QLatin1Char(' '));
        for (qsizetype i = 0; i < list.size(); ++i) {
          if (i > 0) input.Key("space");
          input.Type(list[i]);
        }
      };
      type(QStringLiteral("resize sensitivity"));
      EXPECT_TRUE(PumpUntil([&] { return m->Edit()->text() == QStringLiteral("resize sensitivity"); }));
      EXPECT_EQ(m->HintLabel().GetText(), u"") << "told before anything was cut";
      input.Key("space");
      type(QStringLiteral("for aim"));
      EXPECT_TRUE(PumpUntil([&] { return m->HintLabel().GetText() == FromUtf8(cutText.at(lang.tag)); }))
          << "the hint says \"" << ToUtf8(m->HintLabel().GetText()) << "\"";
      EXPECT_EQ(m->Edit()->text(), QStringLiteral("resize sensitivity "));
      // The caret blinks: the screen as it is now, not once it is still.
      testsupport::KeepScreenShot(QString("profile-name-cut-%1-%2").arg(Platform(), lang.tag));
      input.Key("Return");
      const bool closed = PumpUntil([&] { return !m->isVisible(); });
      EXPECT_TRUE(closed) << "Enter did not close the entry";
      if (!closed) Click(m->CancelButton());
    });
    dlg->RenameProfile();
    EXPECT_TRUE(asked) << "no name was asked for";
    EXPECT_EQ(U16Str(GetCurProfile()->szName), u"resize sensitivity ");
  });
}

// ---- Dragging a window ----

// A tap (press and release back to back) on the macro editor's title or on
// its background starts no drag: the pointer moves off and back, and the
// editor stays where it was; the next click reaches the editor.
TEST_F(OnTheDesktop, ATapOnTheMacroEditorsTitleOrBackgroundLeavesItWhereItIs) {
  RunWindowManager();
  InEachLanguage([&](const Language& lang) {
    InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
      const QRect probe(8, 4, 60, 26);  // the left end of the title band
      CTreeCtrlEx& tree = ed->MacroTree();
      const QPoint inTree = tree.mapTo(ed, QPoint(tree.width() / 2, tree.height() - 12));
      QPoint background;
      for (int y = ed->height() - 8; y > ed->height() / 2 && background.isNull(); --y)
        for (int x = 8; x < ed->width() / 2 && background.isNull(); x += 4)
          if (!ed->childAt(x, y)) background = QPoint(x, y);
      ASSERT_FALSE(background.isNull()) << "no free background";
      for (const auto& [what, at] : {std::pair{"the title", QPoint(ed->width() / 3, windrag::TITLE_BAND / 2)},
                                     std::pair{"the background", background}}) {
        SCOPED_TRACE(what);
        const QPoint place = ShownAt(ed, probe);
        const int releases = seen.Releases(ed);
        input.MoveTo(place + at);
        input.Tap();
        ASSERT_TRUE(PumpUntil([&] { return seen.Releases(ed) > releases; })) << "the tap did not reach the editor";
        GlideTo(place + at, place + at + QPoint(240, 160));
        GlideTo(place + at + QPoint(240, 160), place + inTree);
        // A click of its own on the editor's tree ends whatever runs.
        EXPECT_TRUE(PressOn(ed, place + inTree));
        EXPECT_TRUE(ReleaseOn(ed));
        EXPECT_EQ(ShownAt(ed, probe), place) << "the editor moved";
      }
      KeepSettledShot(QString("tap-macro-editor-%1-%2").arg(Platform(), lang.tag));
    });
  });
}

// The macro editor dragged by its title toward a corner of the screen and
// past it keeps its title band on the screen: all of its height, and enough
// of its width to take it again. (On Wayland the compositor moves windows,
// and places them where it sees fit.)
TEST_F(OnTheDesktop, TheMacroEditorDraggedPastTheScreensEdgeKeepsItsTitleOnTheScreen) {
  if (!OnX11Platform()) GTEST_SKIP() << "the compositor moves windows on Wayland";
  RunWindowManager();
  InEachLanguage([&](const Language& lang) {
    InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
      const QRect screen = QGuiApplication::primaryScreen()->geometry();
      const QPoint grip(ed->width() - 80, windrag::TITLE_BAND / 2);  // clear of the close button
      const struct {
        const char* what;
        QPoint to;
      } corners[] = {{"top left", screen.topLeft()}, {"bottom right", screen.bottomRight()}};
      for (const auto& corner : corners) {
        SCOPED_TRACE(corner.what);
        const QPoint from = ed->frameGeometry().topLeft() + grip;
        ASSERT_TRUE(PressOn(ed, from));
        GlideTo(from, corner.to);
        EXPECT_TRUE(ReleaseOn(ed));
        const QRect frame = ed->frameGeometry();
        EXPECT_GE(frame.top(), screen.top());
        EXPECT_LE(frame.top() + windrag::TITLE_BAND, screen.bottom() + 1);
        const int titleShown = std::min(frame.right(), screen.right()) - std::max(frame.left(), screen.left()) + 1;
        EXPECT_GE(titleShown, windrag::TITLE_BAND_KEPT);
        // The screen shows the part of the title band that is on it.
        const QImage settled = testsupport::SettledScreen();
        const QRect band = QRect(0, 0, ed->width(), windrag::TITLE_BAND) & screen.translated(-frame.topLeft());
        const QImage drawn = ed->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(testsupport::FindDrawn(settled, drawn, testsupport::ShapeMap(ed), band.adjusted(4, 4, -60, -4)))
            << "the title band does not show on the screen";
        KeepSettledShot(
            QString("drag-macro-editor-%1-%2-%3").arg(Platform(), lang.tag, QString(corner.what).replace(' ', '-')));
      }
    });
  });
}

}  // namespace
}  // namespace keytest

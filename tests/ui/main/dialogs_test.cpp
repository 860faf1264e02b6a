// The message dialog and its helpers, the progress window driven from a
// worker thread, and the notification popup, on the default skin.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include "base/messages.h"
#include "mwfixture.h"
#include "platform/qt/msgwindow.h"
#include "ui/controls/skin.h"
#include "ui/main/notifydlg.h"
#include "ui/main/progressdlg.h"

namespace mwtest {
namespace {

class Dialogs : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    Configure();
  }
  CMsgDlgWatch watch;
};

TEST_F(Dialogs, MessageModeKeysAndButtons) {
  struct {
    const char* what;
    std::function<void(CMsgDlg*)> act;
    int result;
  } cases[] = {
      {"Enter acts as OK", [](CMsgDlg* d) { QTest::keyClick(d, Qt::Key_Return); }, IDOK},
      {"the close button cancels", [](CMsgDlg* d) { Click(d->CloseButton()); }, IDCANCEL},
      {"Esc cancels as the close button does", [](CMsgDlg* d) { QTest::keyClick(d, Qt::Key_Escape); }, IDCANCEL},
      {"Space and F1 do nothing, then OK",
       [](CMsgDlg* d) {
         for (auto k : {Qt::Key_Space, Qt::Key_F1}) QTest::keyClick(d, k);
         Pump();
         EXPECT_TRUE(d->isVisible());
         Click(d->OkButton());
       },
       IDOK},
      {"WM_CLOSE cancels", [](CMsgDlg* d) { PostMessage(d->GetSafeHwnd(), WM_CLOSE, 0, 0); }, IDCANCEL},
  };
  for (auto& c : cases) {
    bool seen = false;
    watch.Next([&](CMsgDlg* d) {
      seen = true;
      EXPECT_EQ(msghub::GetTitle(d->GetSafeHwnd()), u"MorvakMsgTopWindow");
      EXPECT_EQ(d->size(), LoadProgramSkinImage("msg_nr.png").size());
      EXPECT_FALSE(d->CancelButton().isVisible()) << "message mode has no Cancel";
      c.act(d);
    });
    EXPECT_EQ(MsgBox(nullptr, u"Hello"), c.result) << c.what;
    EXPECT_TRUE(seen) << c.what;
  }
  watch.Next([](CMsgDlg* d) {
    EXPECT_TRUE(d->CancelButton().isVisible());
    Click(d->CancelButton());
  });
  EXPECT_EQ(AskYesNo(nullptr, u"Sure?"), 0);
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  EXPECT_EQ(ConfirmBox(nullptr, u"Sure?"), IDOK);
}

TEST_F(Dialogs, TextEntryFilterAndEmptyText) {
  watch.Next([](CMsgDlg* d) {
    QLineEdit* e = d->Edit();
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, "ab/");
    EXPECT_EQ(e->text(), "ab");
    EXPECT_EQ(d->HintLabel().GetText(), g_Text.tc_tips2());
    QTest::keyClicks(e, "c");
    EXPECT_EQ(e->text(), "abc");
    EXPECT_EQ(d->HintLabel().GetText(), u"");
    // Pasted text with a separator in the middle keeps the part before it.
    e->selectAll();
    e->insert("left/right");
    emit e->textEdited(e->text());
    EXPECT_EQ(e->text(), "left");
    Click(d->OkButton());
  });
  char16_t out[260] = u"untouched";
  EXPECT_EQ(InputTextBox(nullptr, u"Name", out), 1);
  EXPECT_EQ(std::u16string(out), u"left");

  // The box starts with the text it is given; OK on it unchanged keeps it.
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  std::u16string s = u"same";
  EXPECT_EQ(InputTextBox(nullptr, u"Name", s), 1);
  EXPECT_EQ(s, u"same");
  watch.Next([](CMsgDlg* d) {
    d->Edit()->clear();
    Click(d->OkButton());
  });
  EXPECT_EQ(InputTextBox(nullptr, u"Name", s), 0) << "OK on an empty text cancels";
  EXPECT_EQ(s, u"same");

  // Number entry takes digits only; an empty number is 0.
  watch.Next([](CMsgDlg* d) {
    QTest::keyClicks(d->Edit(), "4x2-");
    EXPECT_EQ(d->Edit()->text(), "42");
    QTest::keyClick(d->Edit(), Qt::Key_Return);
  });
  int n = -1;
  EXPECT_EQ(InputNumberBox(nullptr, u"Number", &n), 1);
  EXPECT_EQ(n, 42);
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  EXPECT_EQ(InputNumberBox(nullptr, u"Number", &n), 1);
  EXPECT_EQ(n, 0);
}

TEST_F(Dialogs, MissingBackgroundCancelsAtOnce) {
  std::filesystem::remove(prog.file("skins"));
  std::filesystem::create_directories(prog.file("skins"));
  EXPECT_EQ(MsgBox(nullptr, u"x"), IDCANCEL);
  EXPECT_EQ(AskYesNo(nullptr, u"x"), 0);
}

TEST_F(Dialogs, HelpersFromAWorkerThreadWaitForTheUiThread) {
  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  std::atomic<int> result{0};  // written by the worker, read by this thread
  std::thread worker([&] { result = MsgBox(nullptr, u"From the worker"); });
  EXPECT_TRUE(PumpUntil([&] { return result.load() != 0; }));
  worker.join();
  EXPECT_EQ(result.load(), IDOK);
  ASSERT_EQ(watch.Texts().size(), 1u);
  EXPECT_EQ(watch.Texts()[0], u"From the worker");
}

// The progress window as the apply worker drives it: found by its title,
// moved by WM_PROGRESS_SETPOS, closed by WM_CLOSE.
TEST_F(Dialogs, ProgressWindowDrivenByAWorker) {
  CProgressDlg dlg;
  dlg.SetSkin(ProgramSkinFilePath("progress_nr.png"), ProgramSkinFilePath("progress_ov.png"));
  dlg.SetBarRect(RECT{45, 101, 486, 123});
  const RECT text{15, 12, 455, 32};
  dlg.SetText(u"Writing", &text);
  dlg.SetRange(0, 100);
  EXPECT_EQ(msghub::FindWindow(PROGRESS_TITLE), nullptr) << "no title before it is shown";
  std::vector<int> seen;
  std::atomic<int> shown{-1};
  std::thread worker([&] {
    HWND h = nullptr;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return (h = msghub::FindWindow(PROGRESS_TITLE)) != nullptr; },
                                       "the progress window is found by its title"));
    // Each position is posted once the window shows the one before, so a busy
    // machine cannot merge two steps between looks.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return shown.load() == 0; }, "the window shows position 0"));
    const std::pair<int, int> steps[] = {{30, 30}, {150, 0}, {60, 60}, {100, 100}};
    for (auto [pos, expect] : steps) {
      PostMessage(h, WM_PROGRESS_SETPOS, pos, 0);
      EXPECT_TRUE(testsupport::WaitUntil([&, expect = expect] { return shown.load() == expect; },
                                         "the window shows the position posted"));
    }
    PostMessage(h, WM_CLOSE, 0, 0);
    PostMessage(h, WM_CLOSE, 0, 0);
  });
  QTimer spy;
  QObject::connect(&spy, &QTimer::timeout, [&] {
    if (seen.empty() || seen.back() != dlg.GetPos()) seen.push_back(dlg.GetPos());
    shown = dlg.GetPos();
    // Enter and Space, which would act in other dialogs, do nothing here.
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Space);
  });
  spy.start(5);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  spy.stop();
  worker.join();
  EXPECT_EQ(seen, (std::vector<int>{0, 30, 0, 60, 100})) << "150 shows as the minimum";
  EXPECT_EQ(dlg.FillRight(), 486);
  EXPECT_EQ(dlg.size(), LoadProgramSkinImage("progress_nr.png").size());
  EXPECT_TRUE(boxes.Texts().empty());
}

// Esc closes the progress window as its close button does.
TEST_F(Dialogs, EscClosesTheProgressWindowAsItsCloseButtonDoes) {
  CProgressDlg dlg;
  dlg.SetSkin(ProgramSkinFilePath("progress_nr.png"), ProgramSkinFilePath("progress_ov.png"));
  QTimer esc;
  QObject::connect(&esc, &QTimer::timeout, [&] {
    if (dlg.isVisible()) QTest::keyClick(&dlg, Qt::Key_Escape);
  });
  esc.start(5);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  esc.stop();
}

// The box names the picture that is missing and why, in the user's
// language.
TEST_F(Dialogs, ProgressWindowWithoutItsSkinClosesItself) {
  const struct {
    const char* language;
    std::string text;
  } cases[] = {
      {"English", "ProgressDlg skin loss: " + prog.file("none.png") + " (no such file or folder)."},
      {"German", "Bild des Fortschrittsfensters fehlt: " + prog.file("none.png") +
                     " (Datei oder Ordner nicht vorhanden)."},
  };
  for (const auto& c : cases) {
    LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + c.language + "/text.xml");
    boxes.Clear();
    CProgressDlg dlg;
    dlg.SetSkin(prog.file("none.png"), ProgramSkinFilePath("progress_ov.png"));
    dlg.SetRange(0, 100);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{c.text})) << c.language;
  }
}

// The program's system messages come in its own box, on the UI thread, from
// it and from a worker, with the buttons their type asks for; only without
// the box's picture does a plain box show them.
TEST_F(Dialogs, SystemMessagesComeInTheProgramsOwnBox) {
  InstallQtPlatform();
  InstallOwnMessageBox();
  struct Restore {
    CRecordingMessageBox* boxes;
    ~Restore() {
      SetOwnMessageBox(nullptr);
      SetMessageBoxImpl(boxes);
    }
  } restore{&boxes};
  const struct {
    const char* what;
    UINT type;
    bool ok;  // OK clicked, else Cancel
    int result;
  } cases[] = {
      {"message", MB_OK | MB_ICONERROR, true, IDOK},
      {"OK or Cancel, OK", MB_OKCANCEL, true, IDOK},
      {"OK or Cancel, Cancel", MB_OKCANCEL | MB_ICONWARNING, false, IDCANCEL},
      {"yes or no, yes", MB_YESNO, true, IDYES},
      {"yes or no, no", MB_YESNO | MB_ICONQUESTION, false, IDNO},
  };
  for (const auto& c : cases) {
    bool cancelShown = false;
    watch.Next([&](CMsgDlg* d) {
      cancelShown = d->CancelButton().isVisible();
      Click(c.ok ? d->OkButton() : d->CancelButton());
    });
    EXPECT_EQ(SysMessageBox(nullptr, "Über die Maus", "Error", c.type), c.result) << c.what;
    EXPECT_EQ(cancelShown, (c.type & 0x0F) != MB_OK) << c.what;
  }
  EXPECT_EQ(watch.Texts(), std::vector<std::u16string>(std::size(cases), u"Über die Maus"));

  watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
  std::atomic<int> result{-1};
  std::thread worker([&] { result = SysMessageBox(nullptr, "From the worker", "Error", MB_OK); });
  EXPECT_TRUE(PumpUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), IDOK);
  EXPECT_EQ(watch.Texts().back(), u"From the worker");

  // Without the box's picture (the skin folder is the build's: the link to
  // it goes, not its files).
  std::filesystem::remove(prog.file("skins"));
  std::filesystem::create_directories(prog.file("skins"));
  QString plain;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible()) {
        plain = b->text();
        b->button(QMessageBox::Ok)->click();
      }
  });
  poll.start(10);
  EXPECT_EQ(SysMessageBox(nullptr, "No picture", "Error", MB_OK), IDOK);
  poll.stop();
  EXPECT_EQ(plain, "No picture");
}

TEST_F(Dialogs, NotificationShowsFadesAndRestarts) {
  CNotifyDlg n;
  n.m_nPresetX = 50;
  n.m_nPresetY = 50;
  n.Create();
  EXPECT_FALSE(n.isVisible());
  EXPECT_EQ(n.pos(), QPoint(50, 50));
  EXPECT_EQ(n.size(), LoadProgramSkinImage("notify.png").size());
  n.ShowNotify(u"DPI-2", u"X 800", nullptr, u"Mode 1");
  EXPECT_TRUE(n.isVisible());
  EXPECT_TRUE(n.ShowTimerActive());
  EXPECT_EQ(n.Line(2), u"");
  EXPECT_EQ(n.m_byAlpha, 200);
  // Keys never reach it.
  QTest::keyClick(&n, Qt::Key_Escape);
  EXPECT_TRUE(n.isVisible());
  // After the display time the fade runs at 20 ms steps.
  EXPECT_TRUE(PumpUntil([&] { return n.FadeTimerActive(); }, 1000));
  EXPECT_TRUE(PumpUntil([&] { return n.m_byAlpha < 150; }, 1000));
  // A second notification during the fade starts over at full alpha.
  n.ShowNotify(u"DPI-3", u"X 1600", u"Y 1600", u"");
  EXPECT_EQ(n.m_byAlpha, 200);
  EXPECT_FALSE(n.FadeTimerActive());
  EXPECT_TRUE(n.ShowTimerActive());
  EXPECT_EQ(n.Line(2), u"Y 1600");
  EXPECT_TRUE(PumpUntil([&] { return !n.isVisible(); }, 2000));
  EXPECT_FALSE(n.FadeTimerActive());
  EXPECT_FALSE(n.ShowTimerActive());
  // 19 steps from 200 to 20, then hidden.
  n.ShowNotify(u"a", u"b", nullptr, nullptr);
  int steps = 0;
  while (n.isVisible() && steps < 40) {
    n.FadeStep();
    ++steps;
  }
  EXPECT_EQ(steps, 19);
}

}  // namespace
}  // namespace mwtest

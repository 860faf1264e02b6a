// The macro editor's unsaved work when the real program ends with nobody to
// answer. The program runs from a program folder of its own (the simulator
// as its device library) on an X server of the test's own with a window
// manager, driven by real pointer and key input (XTest). Where its windows
// are is read from the X server; where the controls lie in them, from the
// same windows built in the test program on the same configuration.
//
// The program takes input in the order it was given. Each step therefore
// ends with a short drag of the editor's title, which the program carries out
// itself: once the X server shows the editor moved, every input before the
// drag has been handled.
#include <QLineEdit>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/macrofile.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/keys/realprogram.h"
#include "ui/macros/macrodlg.h"
#include "ui/support/xinput.h"

namespace keytest {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kDeadline = kRealProgramDeadline;

// Where the controls lie, measured on the test program's own windows.
struct Places {
  QSize main, editor;
  QPoint macroButton;           // in the main window
  QPoint firstMacro, record;    // in the editor
  QPoint loopEdit, title;       // in the editor; `title` is on no control
};

class MacroEditorEndOnTheRealProgram : public RealProgramTest {
 protected:
  static void PutWork(const std::string& macroFolder) { PutMacroFile(macroFolder, u"Work", u"Work", 0x00E2F1); }

  // The demo mouse with `options`, built here to measure.
  Places Measure(const std::string& options) {
    StartToMeasure(options, [] { PutWork(GetMacroFolder()); });
    Places at;
    at.main = dlg->size();
    CPngBtn& button = dlg->Button("macro");
    at.macroButton = button.mapTo(dlg.get(), QPoint(button.width() / 2, button.height() / 2));
    QTimer shows;
    OnNextModal<CMacroDlg>([&](CMacroDlg* ed) {
      at.editor = ed->size();
      CTreeCtrlEx& tree = ed->MacroTree();
      RECT rc{};
      if (tree.GetItemRect(tree.GetRootItem(), &rc, TRUE))
        at.firstMacro = tree.viewport()->mapTo(ed, QPoint(rc.left + 5, (rc.top + rc.bottom) / 2));
      at.record = ed->RecordButton().geometry().center();
      at.loopEdit = ed->LoopEdit()->geometry().center();
      // A place of the title band on no control, left of its middle.
      for (int x = ed->width() / 2; x > 0 && at.title.isNull(); x -= 8)
        if (!ed->childAt(x, 12)) at.title = QPoint(x, 12);
      Click(ed->CloseButton());
    }, shows);
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(button.GetSafeHwnd()));
    Pump();
    return at;
  }

  // With `homesReplaced`, the program's record of the macro homes is
  // replaced and a new macro file made (its notices wait) while the
  // recording runs, whose end saves; the end is SIGTERM alone.
  void WorkSurvivesEveryEnd(const std::string& options, bool endRecording, bool homesReplaced = false);
};

// The macro Work selected, "xy" recorded; with `endRecording` the recording
// ended and the loop count typed as 9, else the recording still running.
// Then the program ends by SIGTERM, SIGHUP, SIGINT or the display going
// away. The file holds the recording (and the count) for the next start.
void MacroEditorEndOnTheRealProgram::WorkSurvivesEveryEnd(const std::string& options, bool endRecording,
                                                          bool homesReplaced) {
  const Places at = Measure(options);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(at.editor.isEmpty()) << "the editor did not open";
  ASSERT_FALSE(at.firstMacro.isNull());
  ASSERT_FALSE(at.title.isNull());
  const std::string appdir = U8Str(gVar.Opt.appdir);
  dlg.reset();

  struct End {
    const char* what;
    int signal;  // 0: the display goes away
    int status;
  } ends[] = {{"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0}, {"SIGINT", SIGINT, 0}, {"display gone", 0, 1}};
  for (const End& end : ends) {
    if (homesReplaced && end.signal != SIGTERM) continue;
    SCOPED_TRACE(end.what);
    TempDir folder;
    MakeProgramFolder(folder);
    RealProgramRun program;
    testsupport::XScreen& x = program.x;
    const std::string macros = program.home.file(appdir + "/Mac");
    PutWork(macros);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> env;
    // Qt ends the program with exit(1) when the display goes, while its
    // event-reader thread may still hold an event it allocated: no leak check
    // at that exit (the test is about the save).
    if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && !end.signal)
      env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    ASSERT_TRUE(program.Start(folder, env));
    auto logText = [&] { return program.LogTail(); };
    std::optional<QRect> main = program.WaitMainWindow(at.main), editor;
    ASSERT_TRUE(main);
    // Closed before the X server goes, which would end the test program at
    // the closing of a broken connection.
    auto in = std::make_unique<testsupport::XInput>(x.Name());
    testsupport::XInput& input = *in;
    ASSERT_TRUE(input.Ready());
    // A click, then the pointer off the controls (onto the editor's free
    // background, or the main window's before the editor shows).
    QPoint rest = main->topLeft() + QPoint(8, main->height() - 8);
    auto click = [&](QPoint p) {
      input.MoveTo(p);
      input.Click();
      input.MoveTo(rest);
    };
    // The main window takes clicks once it is drawn; a click before that
    // is tried again (the editor, once open, blocks the main window).
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      if ((editor = x.ClientOfSize(at.editor))) return true;
      if (!(main = x.ClientOfSize(at.main))) return false;
      rest = main->topLeft() + QPoint(8, main->height() - 8);
      click(main->topLeft() + at.macroButton);
      return static_cast<bool>(testsupport::WaitUntil(
          [&] { return (editor = x.ClientOfSize(at.editor)).has_value(); }, "the editor shows", 3s));
    }, "the macro button opens the editor", kDeadline)) << [&] {
      std::string shown;
      for (const auto& [w, r] : x.Clients())
        shown += " " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                 std::to_string(r.height());
      return "shown:" + shown + "; main " + std::to_string(at.main.width()) + "x" + std::to_string(at.main.height()) +
             ", editor " + std::to_string(at.editor.width()) + "x" + std::to_string(at.editor.height()) + "\n" +
             logText();
    }();
    QPoint o = editor->topLeft();
    rest = o + QPoint(8, at.editor.height() - 8);
    // The editor dragged by its title a pixel at a time until it moves, then
    // let go; true once the X server shows it where the pointer left it, when
    // all input before is handled. It always goes right, so that no press
    // lands where an earlier one did (half of a double click).
    auto settle = [&](const char* what) {
      const QPoint from = o + at.title;
      input.MoveTo(from);
      input.Press();
      int d = 0;
      const bool moved = testsupport::WaitUntil([&] {
        input.MoveTo(from + QPoint(++d, 0));
        editor = x.ClientOfSize(at.editor);
        return editor && editor->topLeft() != o;
      }, what, kDeadline);
      input.Release();
      if (!moved) return false;
      const QPoint to = o + QPoint(d, 0);
      const bool there = testsupport::WaitUntil([&] {
        editor = x.ClientOfSize(at.editor);
        return editor && editor->topLeft() == to;
      }, what, kDeadline);
      if (!there && editor)
        ADD_FAILURE() << "the editor is at " << editor->x() << "," << editor->y() << ", not " << to.x() << "," << to.y();
      o = to;
      rest = o + QPoint(8, at.editor.height() - 8);
      input.MoveTo(rest);
      return there;
    };
    ASSERT_TRUE(settle("the editor takes input"));
    click(o + at.firstMacro);
    ASSERT_TRUE(settle("Work is selected"));
    click(o + at.record);
    ASSERT_TRUE(settle("the recording starts"));
    input.Type(QStringLiteral("xy"));
    ASSERT_TRUE(settle("the keys are recorded"));
    std::string record;
    if (homesReplaced) {
      // The record as a backup or another machine leaves it, and a file the
      // folder watch has yet to take in.
      const std::string state = program.home.file(".local/state/" + appdir);
      for (const auto& e : std::filesystem::directory_iterator(state))
        if (e.path().filename().string().rfind("macrohomes-", 0) == 0) record = e.path();
      ASSERT_FALSE(record.empty()) << "the homes are recorded in the state folder";
      std::filesystem::remove(record);
      std::ofstream(record, std::ios::binary) << "morvak macro homes 1\n0 77 77 0 1 2 5c8 0 Mac/Elsewhere.mcf\n";
      PutMacroFile(macros, u"Other", u"Other", 0x00E2F2);
    }
    if (endRecording) {
      click(o + at.record);
      ASSERT_TRUE(settle("the recording ends"));
      // The count: 1 replaced by 9.
      click(o + at.loopEdit);
      input.Key("End");
      input.Key("BackSpace");
      input.Type(QStringLiteral("9"));
      ASSERT_TRUE(settle("the count is typed"));
    }
    if (homesReplaced) {
      // Saved at the recording's end, and the program still answers: no box
      // about its own record, no wait for a lock the save holds.
      ASSERT_TRUE(testsupport::WaitUntil([&] {
        ST_MACRO now{};
        return ReadMacroFile(macros + "/Work.mcf", &now) && MacroEventCount(&now) == 4;
      }, "the recording saved", kDeadline)) << logText();
      ASSERT_TRUE(settle("the editor answers after the save"));
      EXPECT_TRUE(testsupport::WaitUntil([&] {
        std::ifstream f(record, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(f)), {});
        return text.find("Mac/Other.mcf") != std::string::npos && text.find("Elsewhere") == std::string::npos;
      }, "the record written anew with the file taken in", kDeadline)) << logText();
      in.reset();
      ASSERT_EQ(kill(program.pid, SIGTERM), 0);
      EXPECT_EQ(testsupport::WaitExit(program.pid, 1s), 0) << "ended within a second\n" << logText();
      program.pid = -1;
      EXPECT_EQ(logText().find("Kept"), std::string::npos) << "nothing kept aside";
      continue;
    }
    ST_MACRO before{};
    ASSERT_TRUE(ReadMacroFile(macros + "/Work.mcf", &before));
    EXPECT_EQ(MacroEventCount(&before), 0) << "nothing written before the end";

    in.reset();
    if (end.signal)
      ASSERT_EQ(kill(program.pid, end.signal), 0);
    else
      x.Kill();
    EXPECT_EQ(program.WaitEnd(), end.status) << logText();
    ST_MACRO m{};
    ASSERT_TRUE(ReadMacroFile(macros + "/Work.mcf", &m));
    EXPECT_EQ(m.dwId, 0x00E2F1u);
    ASSERT_EQ(MacroEventCount(&m), 4) << logText();
    const WORD codes[4][2] = {{'X', 1}, {'X', 0}, {'Y', 1}, {'Y', 0}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(m.Events[i].wCode, codes[i][0]) << i;
      EXPECT_EQ(m.Events[i].wState, codes[i][1]) << i;
    }
    EXPECT_EQ(m.LoopCount, endRecording ? 9 : 1);
    EXPECT_EQ(m.nRepeatMode, 0);
  }
}

// Without AutoSaveMacro the recording and the count wait for the save button.
TEST_F(MacroEditorEndOnTheRealProgram, ARecordingAndLoopCountWaitingForTheSaveButtonSurviveTheEnd) {
  WorkSurvivesEveryEnd("AutoSaveMacro=0", true);
}

// With AutoSaveMacro or without, a recording not yet ended is written at its
// end.
TEST_F(MacroEditorEndOnTheRealProgram, ARecordingNotYetEndedSurvivesTheEndWithAutoSave) {
  WorkSurvivesEveryEnd("AutoSaveMacro=1", false);
}

TEST_F(MacroEditorEndOnTheRealProgram, ARecordingNotYetEndedSurvivesTheEndWithoutAutoSave) {
  WorkSurvivesEveryEnd("AutoSaveMacro=0", false);
}

// The edit that froze the program for good: the record of the macro homes
// replaced while it runs (a synced or restored folder) and folder notices
// waiting when a recording's end saves. The save returns, the program goes
// on answering, tells nothing of its own record, writes it anew, and a
// SIGTERM then ends it within a second.
TEST_F(MacroEditorEndOnTheRealProgram, AnEditAfterTheHomesRecordWasReplacedSavesAndTheProgramGoesOn) {
  WorkSurvivesEveryEnd("AutoSaveMacro=1", true, true);
}

}  // namespace
}  // namespace keytest

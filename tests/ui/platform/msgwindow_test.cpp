// Window handles of Qt widgets, messages posted from worker threads, and
// message boxes shown from a worker on the UI thread.
#include "platform/qt/msgwindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "base/messages.h"
#include "platform/msgbox.h"
#include "support/globals.h"
#include "support/waituntil.h"

namespace {

class Probe : public QWidget, public CMsgWindow {
 public:
  std::vector<std::pair<UINT, WPARAM>> got;
  Qt::HANDLE thread = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM) override {
    got.push_back({msg, w});
    thread = QThread::currentThreadId();
    return 7;
  }
};

void ProcessUntil(const std::function<bool()>& done) {
  EXPECT_TRUE(testsupport::WaitUntil(done, "the posted message has been delivered"));
}

class MsgWindow : public testsupport::FreshGlobalsTest {};

TEST_F(MsgWindow, PostFromWorkerReachesWindowProcOnTheUiThread) {
  InstallQtPlatform();
  Probe w;
  HWND h = w.AttachWindow(&w, u"MyProgressDlg", true);
  EXPECT_EQ(HwndOf(&w), h);
  EXPECT_EQ(WidgetOf(h), &w);
  EXPECT_EQ(msghub::FindWindow(u"MyProgressDlg"), h);
  std::thread worker([] {
    HWND found = msghub::FindWindow(u"MyProgressDlg");
    for (int p : {30, 60, 90, 100}) PostMessage(found, WM_PROGRESS_SETPOS, WPARAM(p), 0);
  });
  worker.join();
  ProcessUntil([&] { return w.got.size() == 4; });
  ASSERT_EQ(w.got.size(), 4u);
  EXPECT_EQ(w.got[3].second, 100u);
  EXPECT_EQ(w.thread, QThread::currentThreadId());
  EXPECT_EQ(SendMessage(h, WM_COMMAND, 0, 0), 7);

  w.SetWindowTitle(u"Renamed");
  EXPECT_EQ(w.windowTitle(), "Renamed");
  EXPECT_EQ(msghub::FindWindow(u"Renamed"), h);
  w.DetachWindow();
  EXPECT_FALSE(msghub::IsWindow(h));
  EXPECT_EQ(HwndOf(&w), nullptr);
  EXPECT_EQ(WidgetOf(h), nullptr);
}

TEST_F(MsgWindow, WorkerMessageBoxBlocksUntilClosedOnTheUiThread) {
  InstallQtPlatform();
  std::atomic<int> result{-1};
  QString seenText, seenTitle;
  int resultWhileShown = 0;
  // The box runs its own loop on the UI thread; a timer inside that loop closes it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* b = qobject_cast<QMessageBox*>(top);
      if (!b || !b->isVisible()) continue;
      seenText = b->text();
      seenTitle = b->windowTitle();
      resultWhileShown = result.load();
      b->button(QMessageBox::Ok)->click();
    }
  });
  poll.start(20);
  std::thread worker([&] { result = SysMessageBox(nullptr, "   Update settings failed!      ", "Error", MB_OK); });
  ProcessUntil([&] { return result.load() != -1; });
  worker.join();
  poll.stop();
  EXPECT_EQ(seenText, "   Update settings failed!      ");
  EXPECT_EQ(seenTitle, "Error");
  EXPECT_EQ(resultWhileShown, -1);  // the worker waited while the box was open
  EXPECT_EQ(result.load(), IDOK);
}

}  // namespace

namespace {

TEST_F(MsgWindow, WorkerBoxGivesUpWhenTheProgramShutsDown) {
  InstallQtPlatform();
  std::atomic<int> result{-1};
  std::thread worker([&] { result = SysMessageBox(nullptr, "late failure", "Error", MB_OK); });
  // The UI thread does not serve the box: it is busy shutting down. The
  // worker keeps waiting over a span of time: time itself is under test, and
  // a slow machine only shortens what the check sees.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(result.load(), -1);
  SetWorkerBoxesCancelled(true);
  worker.join();
  EXPECT_EQ(result.load(), IDCANCEL);
  QCoreApplication::processEvents();  // the queued box now sees the shut-down and shows nothing
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QMessageBox*>(top) && top->isVisible());
}

}  // namespace

// The popup menus of the running main window stay inside the
// work area of the screen, wherever the window stands: the key function menu
// of mouse key 8 in game mode (24 rows, taller than the room above or below a
// key in the middle of the screen).
#include <QScreen>
#include <QTest>

#include "ui/controls/popupscreens.h"
#include "ui/keys/keyfixture.h"
#include "ui/main/mainrules.h"

namespace keytest {
namespace {

class PopupScreenTest : public KeyPanelTest {
 protected:
  void ShowWindow() {
    if (!dlg->isVisible()) dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  }

  // Moves the main window's top-left corner to `at` and waits until the
  // window system has it there.
  void MoveWindowTo(QPoint at) {
    dlg->move(at);
    ASSERT_TRUE(PumpUntil([&] { return dlg->mapToGlobal(QPoint(0, 0)) == at; })) << at.x() << "," << at.y();
  }

  static int TopLevelRows() {
    int n = 0;
    for (const MsMenuRow& r : BuildMsKeyMenu(GetMsMenuInputs(GetCurProfile()))) n += r.parent == MS_MENU_TOP;
    return n;
  }

  static QRect GlobalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

  // Clicks `control` and returns the menu it opened once shown.
  QWidget* OpenFrom(QWidget& control) {
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(10, control.height() / 2));
    QWidget* popup = nullptr;
    PumpUntil([&] {
      popup = OnlyPopup("MenuExPopup");
      return popup && popup->windowHandle() && popup->windowHandle()->isExposed();
    });
    return popup;
  }
};

TEST_F(PopupScreenTest, Key8sGameModeMenuLiesInsideTheScreenWhereverTheWindowStands) {
  Start();
  ShowMode(1);
  ShowWindow();
  CPngBtn& key8 = panel->KeyButton(7);
  ASSERT_TRUE(key8.isVisible());
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint key8InWindow = key8.mapTo(dlg.get(), QPoint(0, 0));
  const int x = work.left() + CenterCoord(work.width(), dlg->width());
  struct Case {
    const char* what;
    int top;
  } cases[] = {
      // Where the program puts the window at start-up on this screen and on
      // a 1000-pixel one (key 8's menu opened at y -81 there).
      {"the start-up place", work.top() + CenterCoord(work.height(), dlg->height())},
      {"a 1000-pixel screen's start-up place", CenterCoord(1000, dlg->height())},
      {"key 8 in the middle of the screen", work.center().y() - key8InWindow.y() - key8.height() / 2},
      {"the window at the top", work.top()},
      {"the window at the bottom", work.bottom() + 1 - dlg->height()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoveWindowTo(QPoint(x, c.top));
    QWidget* menu = OpenFrom(key8);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->height(), TopLevelRows() * 22);
    // The X server's place of the window: no window manager moves it.
    const QRect r = menu->geometry();
    EXPECT_TRUE(work.contains(r)) << "menu at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    // Below the key where it fits there; otherwise ending above it or, when
    // it fits neither, as near as the screen allows.
    const QRect key = GlobalRect(key8);
    if (key.bottom() + 1 + r.height() <= popupplace::FullScreenBottomFor(popupplace::ToRect(key)))
      EXPECT_EQ(r.top(), key.bottom() + 1);
    else if (key.top() - r.height() >= work.top())
      EXPECT_EQ(r.bottom() + 1, key.top());
    else
      EXPECT_EQ(r.top(), work.top());
    DestroyMenuEx();
    Pump();
  }
}

}  // namespace
}  // namespace keytest

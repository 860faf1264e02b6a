// The popup menus of the running main window stay inside the
// work area of the screen, wherever the window stands: the key function menu
// of mouse key 8 in game mode (24 rows, taller than the room above or below a
// key in the middle of the screen). A key's menu never covers its key when
// there is room for it on one side of the key. Nor does a drop-down's list
// cover its drop-down.
#include <QScreen>
#include <QTest>

#include "ui/controls/combobtn.h"
#include "ui/controls/popupscreens.h"
#include "ui/keys/keyfixture.h"
#include "ui/main/mainrules.h"
#include "ui/panels/ratedlg.h"
#include "ui/support/shot.h"
#include "ui/support/windowwait.h"

namespace keytest {
namespace {

class PopupScreenTest : public KeyPanelTest {
 protected:
  void ShowWindow() {
    if (!dlg->isVisible()) dlg->show();
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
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
    // Below the key where it fits there within the full-screen bottom;
    // otherwise ending above it where it fits there, else below it where it
    // fits in the work area; when it fits neither, the side with more room
    // as near as the screen allows.
    const QRect key = GlobalRect(key8);
    const int roomAbove = key.top() - work.top(), roomBelow = work.bottom() - key.bottom();
    if (key.bottom() + 1 + r.height() <= popupplace::FullScreenBottomFor(popupplace::ToRect(key)))
      EXPECT_EQ(r.top(), key.bottom() + 1);
    else if (r.height() <= roomAbove)
      EXPECT_EQ(r.bottom() + 1, key.top());
    else if (r.height() <= roomBelow)
      EXPECT_EQ(r.top(), key.bottom() + 1);
    else if (roomBelow > roomAbove)
      EXPECT_EQ(r.bottom(), work.bottom());
    else
      EXPECT_EQ(r.top(), work.top());
    DestroyMenuEx();
    Pump();
  }
}

// In both languages, whose texts can give the menus other rows.
TEST_F(PopupScreenTest, EveryKeysMenuInEitherModeLeavesItsKeyUncoveredWhenItHasRoomOnOneSide) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // Opens key `i`'s menu with the window's top at `top` and checks where it
  // lies, keeping a picture of the screen as `shot` when named; false when
  // no menu opened.
  auto check = [&](int i, int top, const QString& shot = {}) {
    SCOPED_TRACE(testing::Message() << "key " << i + 1 << ", window at y " << top);
    CPngBtn& button = panel->KeyButton(i);
    QWidget* menu = OpenFrom(button);
    if (!menu) return false;
    const QRect r = menu->geometry(), key = GlobalRect(button);
    EXPECT_TRUE(work.contains(r)) << "menu at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    const int roomAbove = key.top() - work.top(), roomBelow = work.bottom() - key.bottom();
    if (r.height() <= roomAbove || r.height() <= roomBelow) {
      EXPECT_FALSE(r.intersects(key)) << "the menu (y " << r.top() << " to " << r.bottom() + 1 << ") covers its key (y "
                                      << key.top() << " to " << key.bottom() + 1 << ")";
    }
    if (!shot.isEmpty()) testsupport::KeepScreenShot(shot);
    DestroyMenuEx();
    Pump();
    return true;
  };
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    Start("", [&] { LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml"); });
    ShowWindow();
    const int x = work.left() + CenterCoord(work.width(), dlg->width());
    const int startUp = work.top() + CenterCoord(work.height(), dlg->height());
    const int lowest = work.bottom() + 1 - dlg->height();
    for (int mode : {0, 1}) {
      SCOPED_TRACE(mode == 0 ? "normal mode" : "game mode");
      ShowMode(mode);
      std::vector<int> keys;
      for (int i = 0; i < GetMsKeyCount(); ++i)
        if (panel->KeyButton(i).isVisible()) keys.push_back(i);
      ASSERT_FALSE(keys.empty());
      // The start-up places on this screen and on a 1000-pixel one, and the
      // window from the top of the screen to its bottom in eighths.
      std::vector<int> tops = {startUp, CenterCoord(1000, dlg->height())};
      for (int k = 0; k <= 8; ++k) tops.push_back(work.top() + (lowest - work.top()) * k / 8);
      for (int top : tops) {
        MoveWindowTo(QPoint(x, top));
        for (int i : keys) {
          // Key 8 in game mode covered its key here; key 4 in normal mode for
          // a look at the other mode.
          QString shot;
          if (top == startUp && ((mode == 1 && i == 7) || (mode == 0 && i == 3)))
            shot = QString("x11-%1-key%2-%3").arg(language).arg(i + 1).arg(mode == 1 ? "game" : "normal");
          ASSERT_TRUE(check(i, top, shot)) << "no menu for key " << i + 1;
        }
      }
      // Each key with exactly as much room below it as its menu needs, and
      // one pixel less.
      const int h = TopLevelRows() * 22;
      for (int i : keys) {
        CPngBtn& key = panel->KeyButton(i);
        const int keyBottom = key.mapTo(dlg.get(), QPoint(0, key.height())).y();
        for (int less : {0, 1}) {
          const int top = work.bottom() + 1 - h + less - keyBottom;
          if (top < work.top() || top > lowest) continue;
          MoveWindowTo(QPoint(x, top));
          ASSERT_TRUE(check(i, top)) << "no menu for key " << i + 1;
        }
      }
    }
    dlg.reset();
    panel = nullptr;
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// The report-rate drop-down's list, as tall as its rows are drawn, with the
// window from the top of the screen to its bottom, and dragged partly past the
// bottom so that the drop-down has just the room its list needs below it, one
// pixel less, or none; in both languages.
TEST_F(PopupScreenTest, TheReportRateListLeavesItsDropDownUncoveredWhenItHasRoomOnOneSide) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    Start("", [&] { LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml"); });
    ShowWindow();
    dlg->OpenSection(3);
    auto* rate = dynamic_cast<CRateDlg*>(dlg->SectionPanel(3));
    ASSERT_NE(rate, nullptr);
    CComboBtn& combo = rate->Combo();
    ASSERT_TRUE(combo.isVisible());
    const int h = std::min(combo.GetCount(), COMBO_MENU_ROWS) * COMBO_ROW_HEIGHT;
    ASSERT_GT(h, 0);
    const int x = work.left() + CenterCoord(work.width(), dlg->width());
    const int lowest = work.bottom() + 1 - dlg->height();
    const int comboBottom = combo.mapTo(dlg.get(), QPoint(0, combo.height())).y();
    std::vector<int> tops;
    for (int k = 0; k <= 8; ++k) tops.push_back(work.top() + (lowest - work.top()) * k / 8);
    for (int below : {h, h - 1, 0}) tops.push_back(work.bottom() + 1 - below - comboBottom);
    const int atTheBottom = tops.back();
    for (int top : tops) {
      SCOPED_TRACE(testing::Message() << "window at y " << top);
      MoveWindowTo(QPoint(x, top));
      QWidget* list = OpenFrom(combo);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->height(), h);
      const QRect r = list->geometry(), box = GlobalRect(combo);
      EXPECT_TRUE(work.contains(r)) << "list at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
      const int roomAbove = box.top() - work.top(), roomBelow = work.bottom() - box.bottom();
      if (h <= roomAbove || h <= roomBelow) {
        EXPECT_FALSE(r.intersects(box)) << "the list (y " << r.top() << " to " << r.bottom() + 1
                                        << ") covers its drop-down (y " << box.top() << " to " << box.bottom() + 1
                                        << ")";
      }
      if (top == atTheBottom) {
        EXPECT_EQ(r.bottom() + 1, box.top()) << "at the bottom the list ends at the drop-down's top";
        testsupport::KeepScreenShot(QString("x11-%1-rate-list-above").arg(language));
      }
      DestroyMenuEx();
      Pump();
    }
    dlg.reset();
    panel = nullptr;
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

}  // namespace
}  // namespace keytest

// Popup menus: the program's side (row records, loading the library, skin
// paths) and the real libmenuex.so driven on the offscreen platform.
#include "ui/controls/menuex.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/app/gvar.h"
#include "base/messages.h"
#include "base/strutil.h"
#include "core/config/langskin.h"
#include "support/globals.h"
#include "support/queuedispatcher.h"
#include "platform/qt/msgwindow.h"
#include "ui/support/mousemove.h"
#include "ui/support/windowwait.h"

namespace {

std::vector<QWidget*> VisiblePopups(const char* name) {
  std::vector<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name) && w->isVisible()) out.push_back(w);
  return out;
}

QWidget* OnlyPopup(const char* name) {
  auto v = VisiblePopups(name);
  return v.size() == 1 ? v[0] : nullptr;
}

// Lets widgets closed by the library be deleted.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// ---------------------------------------------------------------------------
// Row records

TEST(MenuItemEx, RecordBytes) {
  MENU_ITEM_EX rows[2] = {};
  SetMenuItemEx(rows, 1, 255, 0x080000B4, u"Ab\u00e9");
  const uint8_t expected[16] = {0xFF, 0, 0, 0, 0xB4, 0, 0, 0x08, 'A', 0, 'b', 0, 0xE9, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(&rows[1], expected, sizeof expected));
  // Row 0 untouched, the rest of the text zero.
  const MENU_ITEM_EX zero = {};
  EXPECT_EQ(0, std::memcmp(&rows[0], &zero, sizeof zero));
  for (size_t i = 3; i < MENU_TEXT_UNITS; ++i) EXPECT_EQ(0, rows[1].text[i]);
}

TEST(MenuItemEx, TextCutAt39Characters) {
  struct Case {
    size_t length;
    size_t stored;
  } cases[] = {{0, 0}, {1, 1}, {38, 38}, {39, 39}, {40, 39}, {100, 39}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::u16string text;
    for (size_t i = 0; i < c.length; ++i) text += char16_t(u'a' + i % 26);
    MENU_ITEM_EX row;
    std::memset(&row, 0x7F, sizeof row);  // a reused row: old text must not show through
    SetMenuItemEx(&row, 0, 3, 7, text);
    EXPECT_EQ(3, row.parent);
    EXPECT_EQ(7, row.id);
    EXPECT_EQ(text.substr(0, c.stored), U16Str(row.text));
    EXPECT_EQ(0, row.text[MENU_TEXT_UNITS - 1]);
  }
}

TEST(MenuItemEx, NullRowsOrNegativeIndexIgnored) {
  SetMenuItemEx(nullptr, 0, 255, 1, u"x");
  MENU_ITEM_EX row = {};
  SetMenuItemEx(&row, -1, 255, 1, u"x");
  EXPECT_EQ(0, row.id);
}

// ---------------------------------------------------------------------------
// Loading the library

class MenuExLoad : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetGlobalState(); }
  void TearDown() override { testsupport::ResetGlobalState(); }
};

TEST_F(MenuExLoad, WithoutLibraryNothingOpens) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  g_szModuleDir = empty.path().toStdString() + "/";
  EXPECT_EQ(nullptr, LoadMenuExDll());
  EXPECT_EQ(nullptr, g_pfnCreateMenuEx);
  EXPECT_EQ(nullptr, g_pfnDestroyMenuEx);
  EXPECT_EQ(nullptr, g_pfnSetGdiInit);
  EXPECT_EQ(nullptr, g_pfnDllPreTranslateMessage);

  MENU_ITEM_EX rows[1] = {};
  SetMenuItemEx(rows, 0, 255, 1, u"one");
  ShowMenuEx(nullptr, 0, 100, POINT{10, 10}, 0, 0, 0, 0, rows, 1);
  DestroyMenuEx();
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
}

TEST_F(MenuExLoad, IncompleteLibraryKeepsWhatItFound) {
  g_szModuleDir = MORVAK_BINARY_DIR "/tests/menuex_partial/";
  EXPECT_EQ(nullptr, LoadMenuExDll());
  EXPECT_NE(nullptr, g_pfnCreateMenuEx);
  EXPECT_NE(nullptr, g_pfnDestroyMenuEx);
  EXPECT_EQ(nullptr, g_pfnSetGdiInit);
  EXPECT_EQ(nullptr, g_pfnDllPreTranslateMessage);
  // The skin paths are set only for a complete library.
  EXPECT_TRUE(g_szMenuBmp[0].empty());
}

TEST_F(MenuExLoad, LoadsFromProgramFolderAndSetsSkinPaths) {
  g_szModuleDir = MORVAK_BINARY_DIR "/bin/";
  EXPECT_NE(nullptr, LoadMenuExDll());
  EXPECT_NE(nullptr, g_pfnCreateMenuEx);
  EXPECT_NE(nullptr, g_pfnDestroyMenuEx);
  EXPECT_NE(nullptr, g_pfnSetGdiInit);
  EXPECT_NE(nullptr, g_pfnDllPreTranslateMessage);

  const std::u16string skin = FromUtf8(GetSkinFolder());
  const char16_t* names[MENU_BMP_COUNT] = {u"menu_nr.bmp",    u"menu_ov.bmp",    u"menu_ov.bmp",
                                           u"menu_nr.bmp",    u"menusub_nr.bmp", u"menusub_ov.bmp",
                                           u"menusub_ov.bmp", u"menusub_nr.bmp"};
  for (int i = 0; i < MENU_BMP_COUNT; ++i) EXPECT_EQ(skin + names[i], g_szMenuBmp[i]) << i;

  // A skin change refills them from the new folder.
  g_szModuleDir = "/elsewhere/";
  SetMenuSkinPaths();
  EXPECT_EQ(FromUtf8(GetSkinFolder()) + u"menusub_nr.bmp", g_szMenuBmp[7]);
}

// ---------------------------------------------------------------------------
// The library's popups

class PickReceiver : public IMsgReceiver {
 public:
  struct Pick {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    size_t popupsOpen;
  };
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    picks.push_back(
        {msg, wParam, lParam, VisiblePopups("MenuExPopup").size() + VisiblePopups("MenuExSubmenu").size()});
    return 1;
  }
  std::vector<Pick> picks;
};

class MenuExPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    g_szModuleDir = MORVAK_BINARY_DIR "/bin/";
    ASSERT_NE(nullptr, LoadMenuExDll());
    msghub::SetDispatcher(&m_dispatcher);
    m_owner = msghub::Register(&m_receiver, u"MenuExOwner", false);
  }
  void TearDown() override {
    DestroyMenuEx();
    FlushDeletes();
    m_dispatcher.Drain();
    msghub::Unregister(m_owner);
    testsupport::ResetGlobalState();
  }

  // A menu of three top-level rows; row 1 opens a submenu of rows 3 and 4,
  // row 4 a further submenu of row 5.
  void FillRows(MENU_ITEM_EX (&rows)[6]) {
    std::memset(rows, 0, sizeof rows);
    SetMenuItemEx(rows, 0, 255, 100, u"First");
    SetMenuItemEx(rows, 1, 255, 101, u"More");
    SetMenuItemEx(rows, 2, 255, 102, u"Last");
    SetMenuItemEx(rows, 3, 1, 103, u"Sub one");
    SetMenuItemEx(rows, 4, 1, 104, u"Sub more");
    SetMenuItemEx(rows, 5, 4, 105, u"Deep");
  }

  void Show(const MENU_ITEM_EX* rows, int count, POINT pt = {200, 150}, int rowHeight = 25, int width = 120,
            int kind = 2) {
    ShowMenuEx(m_owner, rowHeight, width, pt, RGB(200, 200, 200), RGB(255, 255, 255), RGB(255, 200, 0), kind,
               rows, count);
  }

  static void ClickRow(QWidget* popup, int row, int rowHeight = 25) {
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(popup->width() / 2, row * rowHeight + rowHeight / 2));
  }

  CQueueDispatcher m_dispatcher;
  PickReceiver m_receiver;
  HWND m_owner = nullptr;
};

TEST_F(MenuExPopup, OpensAtPositionWithOneRowPerTopLevelItem) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  Show(rows, 6, {200, 150}, 25, 120);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(QPoint(200, 150), popup->geometry().topLeft());
  EXPECT_EQ(QSize(120, 3 * 25), popup->size());
  EXPECT_TRUE(VisiblePopups("MenuExSubmenu").empty());
  EXPECT_FALSE(popup->isActiveWindow());
}

TEST_F(MenuExPopup, RowHeightZeroUsesLibraryDefault) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  Show(rows, 6, {0, 0}, 0, 150);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(QSize(150, 3 * 22), popup->size());
}

TEST_F(MenuExPopup, PickIsDeliveredAfterThePopupClosed) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  Show(rows, 6, {200, 150}, 25, 120, 2);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);

  ClickRow(popup, 2);
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
  EXPECT_TRUE(m_receiver.picks.empty()) << "the pick must be queued, not sent";
  EXPECT_EQ(1, m_dispatcher.Drain());
  ASSERT_EQ(1u, m_receiver.picks.size());
  EXPECT_EQ(WM_MENU_PICK, m_receiver.picks[0].msg);
  EXPECT_EQ(102u, m_receiver.picks[0].wParam);
  EXPECT_EQ(2, m_receiver.picks[0].lParam);
  EXPECT_EQ(0u, m_receiver.picks[0].popupsOpen);
}

TEST_F(MenuExPopup, SubmenuHeadOpensItsRowsAndIsNotPicked) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  Show(rows, 6, {200, 150}, 25, 120, 7);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);

  ClickRow(popup, 1);  // "More"
  QWidget* sub = OnlyPopup("MenuExSubmenu");
  ASSERT_NE(nullptr, sub);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(QSize(120, 2 * 25), sub->size());
  EXPECT_EQ(QPoint(200 + 120, 150 + 25), sub->geometry().topLeft());
  EXPECT_EQ(0, m_dispatcher.Drain());

  // "Sub more" opens the next level beside itself.
  ClickRow(sub, 1);
  auto subs = VisiblePopups("MenuExSubmenu");
  ASSERT_EQ(2u, subs.size());
  QWidget* deep = subs[0] == sub ? subs[1] : subs[0];
  EXPECT_EQ(QPoint(200 + 240, 150 + 25 + 25), deep->geometry().topLeft());
  EXPECT_EQ(QSize(120, 25), deep->size());

  ClickRow(deep, 0);
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
  EXPECT_TRUE(VisiblePopups("MenuExSubmenu").empty());
  EXPECT_EQ(1, m_dispatcher.Drain());
  ASSERT_EQ(1u, m_receiver.picks.size());
  EXPECT_EQ(105u, m_receiver.picks[0].wParam);
  EXPECT_EQ(7, m_receiver.picks[0].lParam);
}

TEST_F(MenuExPopup, HoverOpensAndClosesSubmenus) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  Show(rows, 6);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  MouseMoveTo(popup, QPoint(60, 25 + 12));
  EXPECT_NE(nullptr, OnlyPopup("MenuExSubmenu"));
  MouseMoveTo(popup, QPoint(60, 50 + 12));  // a plain row closes it
  EXPECT_TRUE(VisiblePopups("MenuExSubmenu").empty());
}

// The menu belongs to the owner's window and each submenu to the menu it opens
// from (transient for it, so no taskbar entry of their own); a menu of an
// owner without a window belongs to the modal dialog running, which then does
// not block its own menu.
TEST_F(MenuExPopup, PopupsBelongToTheOwnersWindowOrTheRunningModal) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  struct Window : QWidget, CMsgWindow {
    Window() { AttachWindow(this, u"MenuExWindow", true); }
  } window;
  QWidget child(&window);
  Window* const top = &window;
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(testsupport::WaitExposed(&window));
  struct Control : CMsgWindow {
  } control;
  control.AttachWindow(&child);  // a control inside the window owns the menu
  ShowMenuEx(control.GetSafeHwnd(), 25, 120, POINT{20, 20}, 0, 0, 0, 0, rows, 6);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(top, popup->parentWidget());
  EXPECT_TRUE(popup->isWindow());
  ASSERT_NE(nullptr, popup->windowHandle());
  EXPECT_EQ(top->windowHandle(), popup->windowHandle()->transientParent());
  MouseMoveTo(popup, QPoint(60, 25 + 12));
  QWidget* sub = OnlyPopup("MenuExSubmenu");
  ASSERT_NE(nullptr, sub);
  EXPECT_EQ(popup, sub->parentWidget()) << "a submenu belongs to the menu it opens from";
  ASSERT_NE(nullptr, sub->windowHandle());
  EXPECT_EQ(popup->windowHandle(), sub->windowHandle()->transientParent());
  // Popups of Qt's tool-tip kind: a popup surface of their parent on
  // Wayland, grabbing nothing on X11.
  EXPECT_EQ(Qt::ToolTip, popup->windowType());
  EXPECT_EQ(Qt::ToolTip, sub->windowType());

  QDialog modal;
  QTimer::singleShot(0, &modal, [&] {
    Show(rows, 6);  // m_owner has no window
    QWidget* p = OnlyPopup("MenuExPopup");
    EXPECT_NE(nullptr, p);
    if (p) { EXPECT_EQ(&modal, p->parentWidget()); }
    DestroyMenuEx();
    modal.reject();
  });
  modal.exec();
}

TEST_F(MenuExPopup, SubmenuOpensLeftAtTheScreenEdge) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  Show(rows, 6, {area.right() + 1 - 120, area.top()}, 25, 120);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  ClickRow(popup, 1);
  QWidget* sub = OnlyPopup("MenuExSubmenu");
  ASSERT_NE(nullptr, sub);
  EXPECT_EQ(QPoint(area.right() + 1 - 240, area.top() + 25), sub->geometry().topLeft());
}

// A menu and each submenu are at least as wide as asked and as wide as their
// widest row needs: its text between the margins, and beside it the arrow of
// a row that opens a submenu; a menu is never wider than its screen's work
// area, however wide it is asked to be.
TEST_F(MenuExPopup, AMenuIsAsWideAsItsWidestRowAndNoWiderThanItsScreen) {
  const std::u16string longRow = u"Tastenbelegung exportieren und sichern";
  const std::u16string longHead = u"Alle Makros aus dem Ordner importieren";
  MENU_ITEM_EX rows[4] = {};
  SetMenuItemEx(rows, 0, 255, 100, u"Kurz");
  SetMenuItemEx(rows, 1, 255, 101, longHead);
  SetMenuItemEx(rows, 2, 1, 102, longRow);
  SetMenuItemEx(rows, 3, 1, 103, u"Mehr");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int asked;
    const char* what;
  } cases[] = {{0, "no width asked"}, {60, "a narrow width asked"}, {400, "a wide width asked"}, {5000, "wider than the screen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(rows, 4, {area.left(), area.top()}, 25, c.asked);
    QWidget* popup = OnlyPopup("MenuExPopup");
    ASSERT_NE(nullptr, popup);
    const QFontMetricsF fm(popup->font());
    const int head = int(std::ceil(fm.horizontalAdvance(QString::fromStdU16String(longHead)))) + 2 * 8 + 14;
    const int plain = int(std::ceil(fm.horizontalAdvance(QString::fromStdU16String(longRow)))) + 2 * 8;
    EXPECT_EQ(std::min(std::max(c.asked, head), int(area.width())), popup->width());
    ClickRow(popup, 1);
    QWidget* sub = OnlyPopup("MenuExSubmenu");
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(std::min(std::max(c.asked, plain), int(area.width())), sub->width());
    DestroyMenuEx();
    FlushDeletes();
  }
}

// Esc closes the open menu wherever the focus is, and goes no further: the
// dialog holding the focus stays open. A press on a window of the program
// outside the menu closes it and still reaches what was pressed.
TEST_F(MenuExPopup, EscAndAPressOutsideCloseTheMenu) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  QDialog dialog;
  QLineEdit edit(&dialog);
  QPushButton button(QStringLiteral("Press"), &dialog);
  button.move(0, 40);
  int pressed = 0;
  QObject::connect(&button, &QPushButton::pressed, [&] { ++pressed; });
  dialog.resize(300, 200);
  dialog.show();
  ASSERT_TRUE(testsupport::WaitExposed(&dialog));
  edit.setFocus();

  Show(rows, 6);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  ClickRow(popup, 1);  // a submenu open as well
  ASSERT_NE(nullptr, OnlyPopup("MenuExSubmenu"));
  QTest::keyClick(&edit, Qt::Key_Escape);
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
  EXPECT_TRUE(VisiblePopups("MenuExSubmenu").empty());
  EXPECT_TRUE(dialog.isVisible()) << "the Esc that closed the menu closed the dialog too";
  // With no menu open Esc is the dialog's again.
  QTest::keyClick(&edit, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());

  dialog.show();
  ASSERT_TRUE(testsupport::WaitExposed(&dialog));
  Show(rows, 6);
  ASSERT_NE(nullptr, OnlyPopup("MenuExPopup"));
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
  EXPECT_EQ(1, pressed);
  EXPECT_EQ(0, m_dispatcher.Drain()) << "closing is not a pick";
  EXPECT_TRUE(m_receiver.picks.empty());
}

// The menu's keys, typed into the focused window of the program (the popups
// never take the focus): Down and Up move the highlight over the rows that
// can be picked, round the end; Right or Enter open a head's submenu on its
// first row; Left goes back to the head; Enter picks; Esc closes it all. A
// menu opened with a chosen row (a drop-down's present choice) opens with it
// highlighted, and the keys go on from it.
// None of these keys, nor their releases, reaches the focused window while
// the menu is open.
TEST_F(MenuExPopup, TheArrowKeysEnterAndEscWorkTheMenuFromTheFocusedWindow) {
  constexpr int kDown = Qt::Key_Down, kUp = Qt::Key_Up, kRight = Qt::Key_Right, kLeft = Qt::Key_Left,
                kReturn = Qt::Key_Return, kEnter = Qt::Key_Enter, kEsc = Qt::Key_Escape;
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::vector<int> disabled;
    WPARAM picked;    // 0: none
    size_t open;      // popups open afterwards
    int chosen = -1;  // the row the menu opens with highlighted
  } cases[] = {
      {"Down highlights the first row", {kDown, kReturn}, {}, 100, 0},
      {"Up highlights the last row", {kUp, kReturn}, {}, 102, 0},
      {"Down goes round past the last row", {kDown, kDown, kDown, kDown, kEnter}, {}, 100, 0},
      {"Up goes round past the first row", {kDown, kUp, kReturn}, {}, 102, 0},
      {"Right opens a head's submenu on its first row", {kDown, kDown, kRight, kReturn}, {}, 103, 0},
      {"Enter opens a head's submenu, level by level", {kDown, kDown, kReturn, kDown, kReturn, kReturn}, {}, 105, 0},
      {"Left closes the submenu, back on its head", {kDown, kDown, kRight, kLeft, kDown, kReturn}, {}, 102, 0},
      {"Left leaves the menu open", {kDown, kDown, kRight, kLeft}, {}, 0, 1},
      {"Esc closes the menu and its submenus", {kDown, kDown, kRight, kDown, kEsc}, {}, 0, 0},
      {"with nothing highlighted Enter, Right and Left do nothing", {kReturn, kRight, kLeft}, {}, 0, 1},
      {"rows that cannot be picked are passed over", {kUp, kDown, kReturn, kReturn}, {100, 102}, 103, 0},
      {"a menu of rows that cannot be picked highlights none", {kDown, kUp, kReturn}, {100, 101, 102}, 0, 1},
      {"the chosen row opens highlighted", {kReturn}, {}, 102, 0, 2},
      {"Down moves on from the chosen row", {kDown, kReturn}, {}, 102, 0, 1},
      {"Up moves back from the chosen row", {kUp, kUp, kReturn}, {}, 100, 0, 2},
      {"a chosen row that cannot be picked is not highlighted", {kReturn}, {100}, 0, 1, 0},
      {"a chosen row of a submenu is not highlighted", {kReturn}, {}, 0, 1, 3},
      {"a chosen row past the rows is none", {kDown, kReturn}, {}, 100, 0, 6},
  };
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  QDialog dialog;
  QLineEdit edit(&dialog);
  dialog.resize(300, 200);
  dialog.show();
  ASSERT_TRUE(testsupport::WaitExposed(&dialog));
  edit.setFocus();
  struct KeyCount : QObject {
    int keys = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      keys += e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
      return false;
    }
  } reached;
  edit.installEventFilter(&reached);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_receiver.picks.clear();
    reached.keys = 0;
    ShowMenuEx(m_owner, 25, 120, POINT{200, 150}, 0, 0, 0, 4, rows, 6, c.disabled, nullptr, c.chosen);
    ASSERT_NE(nullptr, OnlyPopup("MenuExPopup"));
    for (int key : c.keys) QTest::keyClick(&edit, Qt::Key(key));
    EXPECT_EQ(c.open, VisiblePopups("MenuExPopup").size() + VisiblePopups("MenuExSubmenu").size());
    m_dispatcher.Drain();
    if (c.picked) {
      ASSERT_EQ(1u, m_receiver.picks.size());
      EXPECT_EQ(c.picked, m_receiver.picks[0].wParam);
      EXPECT_EQ(4, m_receiver.picks[0].lParam);
      EXPECT_EQ(0u, m_receiver.picks[0].popupsOpen);
    } else {
      EXPECT_TRUE(m_receiver.picks.empty());
    }
    EXPECT_EQ(0, reached.keys) << "a key of the menu reached the focused window";
    DestroyMenuEx();
    FlushDeletes();
  }
  // With no menu open the keys are the window's again.
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(2, reached.keys);
}

TEST_F(MenuExPopup, DestroyClosesAndANewMenuReplacesTheOld) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  Show(rows, 6, {10, 10});
  ASSERT_NE(nullptr, OnlyPopup("MenuExPopup"));
  ClickRow(OnlyPopup("MenuExPopup"), 1);
  ASSERT_NE(nullptr, OnlyPopup("MenuExSubmenu"));

  Show(rows, 6, {300, 40});
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup) << "exactly one menu is open";
  EXPECT_EQ(QPoint(300, 40), popup->geometry().topLeft());
  EXPECT_TRUE(VisiblePopups("MenuExSubmenu").empty());

  DestroyMenuEx();
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
  FlushDeletes();
  DestroyMenuEx();  // nothing open: nothing happens
  EXPECT_EQ(0, m_dispatcher.Drain());
  EXPECT_TRUE(m_receiver.picks.empty());
}

TEST_F(MenuExPopup, CallersRowsAndPositionAreCopied) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  POINT pt{120, 90};
  g_pfnCreateMenuEx(m_owner, 25, 120, &pt, 0xC8C8C8, 0xFFFFFF, 0x00C8FF, g_szMenuBmp[0].c_str(),
                    g_szMenuBmp[1].c_str(), g_szMenuBmp[2].c_str(), g_szMenuBmp[3].c_str(),
                    g_szMenuBmp[4].c_str(), g_szMenuBmp[5].c_str(), g_szMenuBmp[6].c_str(),
                    g_szMenuBmp[7].c_str(), 1, nullptr, rows, 6);
  // The caller's locals go away.
  std::memset(rows, 0xEE, sizeof rows);
  pt = {0, 0};
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  popup->repaint();
  EXPECT_EQ(QPoint(120, 90), popup->geometry().topLeft());
  ClickRow(popup, 0);
  m_dispatcher.Drain();
  ASSERT_EQ(1u, m_receiver.picks.size());
  EXPECT_EQ(100u, m_receiver.picks[0].wParam);
  EXPECT_EQ(1, m_receiver.picks[0].lParam);
}

TEST_F(MenuExPopup, BadRowsOpenNothingOrAreLeftOut) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  Show(rows, 0);
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
  Show(nullptr, 3);
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
  Show(rows, -5);
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());

  // Rows whose parent is no other row's index are not shown; unterminated
  // text is read only inside its field.
  MENU_ITEM_EX odd[5];
  std::memset(odd, 0, sizeof odd);
  SetMenuItemEx(odd, 0, 255, 1, u"shown");
  SetMenuItemEx(odd, 1, 1, 2, u"own parent");
  SetMenuItemEx(odd, 2, 9, 3, u"past the end");
  SetMenuItemEx(odd, 3, -4, 4, u"negative");
  odd[4].parent = 255;
  odd[4].id = 5;
  for (char16_t& c : odd[4].text) c = u'x';
  Show(odd, 5);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(2 * 25, popup->height());
  popup->repaint();
  ClickRow(popup, 0);  // the first row is a leaf, not a head of row 1
  m_dispatcher.Drain();
  ASSERT_EQ(1u, m_receiver.picks.size());
  EXPECT_EQ(1u, m_receiver.picks[0].wParam);

  // Only rows under a parent: nothing to show at the top level.
  SetMenuItemEx(odd, 0, 3, 1, u"hidden");
  odd[4].parent = 0;
  Show(odd, 5);
  EXPECT_TRUE(VisiblePopups("MenuExPopup").empty());
}

TEST_F(MenuExPopup, NegativeIdIsReportedAsItsWord) {
  MENU_ITEM_EX rows[1] = {};
  SetMenuItemEx(rows, 0, 255, -1, u"minus one");
  Show(rows, 1, {0, 0}, 25, 100, -1);
  ClickRow(OnlyPopup("MenuExPopup"), 0);
  m_dispatcher.Drain();
  ASSERT_EQ(1u, m_receiver.picks.size());
  EXPECT_EQ(-1, int32_t(m_receiver.picks[0].wParam));
  EXPECT_EQ(0xFFFFFFFFu, uint32_t(m_receiver.picks[0].wParam));
  EXPECT_EQ(-1, m_receiver.picks[0].lParam);
}

// Drawing: the skin's menu bitmaps when they load, flat colours otherwise.
class MenuExDrawing : public MenuExPopup {
 protected:
  static QRgb At(QWidget* w, QPoint pt) { return w->grab().toImage().pixel(pt); }
  static void SaveBmp(const QString& path, QColor c) {
    QImage img(120, 25, QImage::Format_RGB32);
    img.fill(c);
    ASSERT_TRUE(img.save(path, "BMP"));
  }
};

TEST_F(MenuExDrawing, FlatColoursWithoutBitmaps) {
  MENU_ITEM_EX rows[6];
  FillRows(rows);
  for (auto& s : g_szMenuBmp) s = u"/nonexistent/menu.bmp";
  Show(rows, 6);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  // Background 0x505050 at the far right of a row, clear of text.
  EXPECT_EQ(qRgb(80, 80, 80), At(popup, QPoint(118, 2 * 25 + 12)));
}

TEST_F(MenuExDrawing, SkinBitmapsDrawTheRowsByState) {
  QTemporaryDir skin;
  ASSERT_TRUE(skin.isValid());
  const QString dir = skin.path() + "/";
  SaveBmp(dir + "menu_nr.bmp", QColor(10, 20, 30));
  SaveBmp(dir + "MENU_OV.BMP", QColor(40, 50, 60));  // names match without regard to case
  SaveBmp(dir + "menusub_nr.bmp", QColor(70, 80, 90));
  const std::u16string folder = dir.toStdU16String();
  const char16_t* names[MENU_BMP_COUNT] = {u"menu_nr.bmp",    u"menu_ov.bmp",    u"menu_ov.bmp",
                                           u"menu_nr.bmp",    u"menusub_nr.bmp", u"menusub_ov.bmp",
                                           u"menusub_ov.bmp", u"menusub_nr.bmp"};
  for (int i = 0; i < MENU_BMP_COUNT; ++i) g_szMenuBmp[i] = folder + names[i];

  MENU_ITEM_EX rows[6];
  FillRows(rows);
  Show(rows, 6);
  QWidget* popup = OnlyPopup("MenuExPopup");
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(qRgb(10, 20, 30), At(popup, QPoint(118, 2)));
  ClickRow(popup, 1);  // hovered head of an open submenu
  EXPECT_EQ(qRgb(40, 50, 60), At(popup, QPoint(118, 25 + 2)));
  QWidget* sub = OnlyPopup("MenuExSubmenu");
  ASSERT_NE(nullptr, sub);
  EXPECT_EQ(qRgb(70, 80, 90), At(sub, QPoint(118, 2)));
}

}  // namespace

// The lists of the macro windows worked with the keyboard alone, as a user
// types on a desktop: real key events that the X server makes (XTest) reach
// the program through the window system, on X11 (scripts/with-xvfb, with a
// window manager) and on Wayland (scripts/with-weston --seat). Every list
// takes the keys any tree takes, a key's move shows in its window as a click
// on that row does, and Enter in a picker picks; a drop-down's list opens on
// its choice. Each window in each language. Elsewhere the tests are skipped.
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/strutil.h"

#include "core/keys/keyinfo.h"
#include "core/store/bulletsteps.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/macrorules.h"
#include "core/store/store_fixture.h"
#include "support/childprocess.h"
#include "ui/keys/chijidlg.h"
#include "ui/keys/chijimodedlg.h"
#include "ui/keys/keyfixture.h"
#include "ui/keys/keyfunpickdlg.h"
#include "ui/macros/bulletdlg.h"
#include "ui/macros/macrodlg.h"
#include "ui/macros/newbulletdlg.h"
#include "ui/main/drvcfgdlg.h"
#include "ui/macros/macrotreeview.h"
#include "ui/macros/pickbulletdlg.h"
#include "ui/macros/pickmacrodlg.h"
#include "ui/support/desktop.h"
#include "ui/support/shot.h"
#include "ui/support/windowwait.h"

namespace keytest {
namespace {

using testsupport::kLanguages;
using testsupport::Language;

// A macro of `keys` letters typed from A, 20 ms between its events.
void PutMacro(const std::string& relative, DWORD id, int keys) {
  const std::string name = relative.substr(relative.rfind('/') + 1);
  ST_MACRO m = MakeMacro(FromUtf8(name).c_str(), id);
  for (int k = 0; k < keys; ++k) {
    m.Events[2 * k] = MakeMacroEvent(WORD('A' + k), 1, 20);
    m.Events[2 * k + 1] = MakeMacroEvent(WORD('A' + k), 0, k + 1 < keys ? 20 : 0);
  }
  BYTE image[MACRO_RECORD_SIZE];
  EncodeMacroFile(&m, image);
  std::filesystem::create_directories(std::filesystem::path(GetMacroFolder() + "/" + relative).parent_path());
  ASSERT_EQ(MyWriteFile(GetMacroFolder() + "/" + relative + ".mcf", image, sizeof image), 1);
}

// A recoil macro of `shots` shots.
void PutBullet(const std::string& relative, DWORD id, int shots) {
  const std::string name = relative.substr(relative.rfind('/') + 1);
  ST_MACRO b{};
  NewBulletRecord(FromUtf8(name).c_str(), &b, shots, 20, 30, 240, 0x0300, 0);
  b.dwId = id;
  std::filesystem::create_directories(std::filesystem::path(GetBulletDir() + "/" + relative).parent_path());
  ASSERT_EQ(save_macro_to_file_mcb(&b, GetBulletDir() + "/" + relative + ".mcb", 0), 1);
}

// Two macros at the top and a folder holding two more; recoil macros alike.
void PutStores() {
  PutMacro("Alpha", 0x00A101, 1);
  PutMacro("Beta", 0x00A102, 2);
  PutMacro("Pack/Gamma", 0x00A103, 3);
  PutMacro("Pack/Delta", 0x00A104, 4);
  PutBullet("Spray", 0x00B101, 2);
  PutBullet("Burst", 0x00B102, 3);
  PutBullet("Guns/Tap", 0x00B103, 4);
  PutBullet("Guns/Hold", 0x00B104, 5);
}

class ListsOnTheDesktop : public KeyPanelTest, protected testsupport::DesktopHand {
 protected:
  void SetUp() override {
    if (auto why = WhyNoDesktop()) GTEST_SKIP() << *why;
    ASSERT_TRUE(input.Ready()) << "no X server with XTest to give the input";
    KeyPanelTest::SetUp();
    ASSERT_TRUE(RunWindowManager());
  }

  // Runs `body` on the shown main window, its stores holding the macros of
  // PutStores with their folders, in each language in turn.
  void InEachLanguage(const std::function<void(const Language&)>& body) {
    for (const Language& lang : kLanguages) {
      SCOPED_TRACE(lang.folder);
      Start("MacroDir=1", [&] {
        PutStores();
        LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + lang.folder + "/text.xml");
      });
      if (!dlg->isVisible()) dlg->show();
      ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
      body(lang);
      dlg.reset();
      panel = nullptr;
    }
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  }

  // Types `keysym` and waits until the selection of `list` is `to` and its
  // window shows it as after a click on that row (`shows`).
  void KeyTo(CTreeCtrlEx& list, const char* keysym, HTREEITEM to, const std::function<bool(HTREEITEM)>& shows) {
    SCOPED_TRACE(std::string(keysym) + " to " + ToUtf8(list.GetItemText(to)));
    input.Key(keysym);
    EXPECT_TRUE(PumpUntil([&] { return list.GetSelectedItem() == to; })) << "the selection did not go there";
    EXPECT_TRUE(PumpUntil([&] { return shows(to); })) << "the window does not show the row the key reached";
  }
  // Types `keysym` and waits until `folder` is open (`open`) or closed,
  // still selected.
  void KeyOpens(CTreeCtrlEx& list, const char* keysym, HTREEITEM folder, bool open) {
    SCOPED_TRACE(std::string(keysym) + (open ? " opens " : " closes ") + ToUtf8(list.GetItemText(folder)));
    input.Key(keysym);
    EXPECT_TRUE(PumpUntil([&] { return list.Items().Model().IsExpanded(folder) == open; }));
    EXPECT_EQ(list.GetSelectedItem(), folder);
  }

  // Works `list`, which must have the keyboard, with the keys alone: Home,
  // Down over every row, End, Up; then to the first folder, which Right
  // opens and enters and Left leaves and closes, and Enter opens and closes.
  // Ends on the folder's first item, reached with Right twice.
  void WalkList(CTreeCtrlEx& list, const std::function<bool(HTREEITEM)>& shows) {
    ASSERT_TRUE(PumpUntil([&] { return list.window()->isActiveWindow() && list.hasFocus(); },
                          int(testsupport::kWindowShowDeadline.count())))
        << "the list does not have the keyboard: active " << list.window()->isActiveWindow() << ", focus "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << ", shown " << list.isVisible();
    const std::vector<HTREEITEM> rows = list.Items().Model().VisibleItems();
    ASSERT_EQ(rows.size(), 3u) << "two items and a closed folder";
    KeyTo(list, "Home", rows[0], shows);
    KeyTo(list, "Down", rows[1], shows);
    KeyTo(list, "Down", rows[2], shows);
    KeyTo(list, "Home", rows[0], shows);
    KeyTo(list, "End", rows[2], shows);
    KeyTo(list, "Up", rows[1], shows);
    HTREEITEM folder = nullptr;
    for (HTREEITEM h : rows)
      if (!folder && list.ItemHasChildren(h)) folder = h;
    ASSERT_NE(folder, nullptr);
    KeyTo(list, "Home", rows[0], shows);
    for (size_t i = 1; i < rows.size() && rows[i - 1] != folder; ++i) KeyTo(list, "Down", rows[i], shows);
    KeyOpens(list, "Right", folder, true);
    const HTREEITEM inside = list.GetChildItem(folder);
    KeyTo(list, "Right", inside, shows);
    KeyTo(list, "Left", folder, shows);
    KeyOpens(list, "Left", folder, false);
    KeyOpens(list, "Return", folder, true);
    KeyOpens(list, "Return", folder, false);
    KeyOpens(list, "Right", folder, true);
    KeyTo(list, "Right", inside, shows);
  }

  // The record a leaf names; null for a folder.
  static DWORD IdOf(CTreeCtrlEx& list, HTREEITEM h) {
    const TREE_ITEM_INFO* info = list.GetItemInfo(h);
    return info && info->nKind == TREE_KIND_LEAF ? LeafRecordId(info) : 0;
  }

  // Runs the picker `d` modally, acting on it with `act` once it shows;
  // returns its result.
  template <class Dlg>
  int RunPicker(Dlg& d, const std::function<void(Dlg*)>& act) {
    QTimer timer;
    bool ran = false;
    OnNextModal<Dlg>([&](Dlg* shown) {
      ran = true;
      ShownAt(shown, QRect(shown->width() / 2 - 30, shown->height() / 2 - 30, 60, 60));
      act(shown);
      // A step that failed left it open: it is closed, so the test ends.
      if (shown->isVisible()) shown->EndDialog(IDCANCEL);
    }, timer);
    const int result = d.DoModal();
    EXPECT_TRUE(ran) << "the picker did not show";
    return result;
  }
};

// The macro editor opens with its macro list taking the keys: each key
// moves the selection where a tree takes it, and the editor shows the events
// of the macro reached, as a click on it shows them (none for a folder).
TEST_F(ListsOnTheDesktop, TheMacroEditorsListTakesTheKeysAndShowsTheMacroEachReaches) {
  InEachLanguage([&](const Language& lang) {
    InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
      CTreeCtrlEx& list = ed->MacroTree();
      ShownAt(ed, QRect(8, 4, 60, 26));
      WalkList(list, [&](HTREEITEM h) {
        const DWORD id = IdOf(list, h);
        if (!id) return ed->Rows().empty();
        const ST_MACRO* m = FindMacro(id);
        return m && ed->Rows() == MacroToRows(*m, CurrentMacroLimits());
      });
      KeepSettledShot(QString("list-keys-macro-editor-%1-%2").arg(Platform(), lang.tag));
    });
  });
}

// The recoil-macro editor alike: the steps of the recoil macro each key
// reaches show, as after a click on it.
TEST_F(ListsOnTheDesktop, TheRecoilMacroEditorsListTakesTheKeysAndShowsTheStepsOfEachItReaches) {
  InEachLanguage([&](const Language& lang) {
    InDialog<CBulletDlg>("bullet", [&](CBulletDlg* ed) {
      CTreeCtrlEx& list = ed->MacroTree();
      ShownAt(ed, QRect(8, 4, 60, 26));
      WalkList(list, [&](HTREEITEM h) {
        const DWORD id = IdOf(list, h);
        if (!id) return ed->StepList().GetCount() == 0;
        const ST_MACRO* b = FindBullet(id);
        return b && !ed->ShownSteps().empty() && ed->ShownSteps() == BulletToSteps(b);
      });
      KeepSettledShot(QString("list-keys-recoil-editor-%1-%2").arg(Platform(), lang.tag));
    });
  });
}

// The pickers open with their list taking the keys; Enter on a macro picks
// it, as OK does. (Their screenshots are taken as the screen is: on weston
// it does not settle while a picker is open.)
TEST_F(ListsOnTheDesktop, EachPickersListTakesTheKeysAndEnterPicksTheMacroReached) {
  auto none = [](HTREEITEM) { return true; };
  InEachLanguage([&](const Language& lang) {
    {
      SCOPED_TRACE("macro picker");
      CPickMacroDlg d(nullptr);
      DWORD reached = 0;
      const int result = RunPicker<CPickMacroDlg>(d, [&](CPickMacroDlg* p) {
        WalkList(p->Tree(), none);
        reached = IdOf(p->Tree(), p->Tree().GetSelectedItem());
        testsupport::KeepScreenShot(QString("list-keys-macro-picker-%1-%2").arg(Platform(), lang.tag));
        input.Key("Return");
        EXPECT_TRUE(PumpUntil([&] { return !p->isVisible(); })) << "Enter did not pick";
        if (p->isVisible()) Click(p->CloseButton());
      });
      EXPECT_EQ(result, 1);
      EXPECT_NE(reached, 0u);
      EXPECT_EQ(d.m_dwResultId, reached);
    }
    {
      SCOPED_TRACE("recoil-macro picker");
      CPickBulletDlg d(nullptr);
      DWORD reached = 0;
      const int result = RunPicker<CPickBulletDlg>(d, [&](CPickBulletDlg* p) {
        WalkList(p->Tree(), none);
        reached = IdOf(p->Tree(), p->Tree().GetSelectedItem());
        testsupport::KeepScreenShot(QString("list-keys-recoil-picker-%1-%2").arg(Platform(), lang.tag));
        input.Key("Return");
        EXPECT_TRUE(PumpUntil([&] { return !p->isVisible(); })) << "Enter did not pick";
        if (p->isVisible()) Click(p->CloseButton());
      });
      EXPECT_EQ(result, 1);
      EXPECT_NE(reached, 0u);
      EXPECT_EQ(d.m_dwResultId, reached);
    }
    {
      SCOPED_TRACE("key-function picker");
      CKeyFunPickDlg d(dlg.get());
      DWORD reached = 0;
      const int result = RunPicker<CKeyFunPickDlg>(d, [&](CKeyFunPickDlg* p) {
        // The macro page, opened with a click on its tab.
        const QPoint at = ShownAt(p, QRect(30, 75, 100, 24));  // the first tab
        CPngBtn& tab = p->Tab(2);
        ASSERT_TRUE(PressOn(p, at + tab.mapTo(p, QPoint(tab.width() / 2, tab.height() / 2))));
        ASSERT_TRUE(ReleaseOn(p));
        WalkList(p->MacroTree(), none);
        reached = IdOf(p->MacroTree(), p->MacroTree().GetSelectedItem());
        testsupport::KeepScreenShot(QString("list-keys-key-function-picker-%1-%2").arg(Platform(), lang.tag));
        input.Key("Return");
        EXPECT_TRUE(PumpUntil([&] { return !p->isVisible(); })) << "Enter did not pick";
        if (p->isVisible()) Click(p->CancelButton());
      });
      EXPECT_EQ(result, 1);
      EXPECT_NE(reached, 0u);
      EXPECT_EQ(FuncType(d.m_Result), FUN_TYPE_MACRO);
      EXPECT_EQ(d.m_Result.dwMacroId, reached);
    }
  });
}

// The gun dialog's keys go to the list of the page shown, from the page's
// opening on: the guns first, where a key chooses the gun as a click does;
// the recoil macros once their page opens, and a click on the gun list there
// picks a gun and leaves them the keys, so that no key moves the gun unseen.
// Enter chooses, as OK does; Esc closes, choosing nothing.
TEST_F(ListsOnTheDesktop, TheGunDialogsKeysGoToTheListOfThePageShownEnterChoosesAndEscCloses) {
  InEachLanguage([&](const Language& lang) {
    {
      SCOPED_TRACE("recoil macro chosen with the keys");
      ChijiDlg d(panel);
      DWORD reached = 0;
      const int result = RunPicker<ChijiDlg>(d, [&](ChijiDlg* g) {
        const QPoint at = ShownAt(g, QRect(g->width() / 2 - 30, g->height() / 2 - 30, 60, 60));
        auto clickOn = [&](QWidget* w, QPoint in) {
          ASSERT_TRUE(PressOn(g, at + w->mapTo(g, in)));
          ASSERT_TRUE(ReleaseOn(g));
        };
        ASSERT_TRUE(PumpUntil([&] { return g->isActiveWindow() && g->m_listGun.hasFocus(); }))
            << "the gun list does not have the keyboard";
        EXPECT_EQ(g->GetSelectedGun(), 0);
        testsupport::KeepScreenShot(QString("gun-dialog-keys-guns-%1-%2").arg(Platform(), lang.tag));
        input.Key("Down");
        EXPECT_TRUE(PumpUntil([&] { return g->GetSelectedGun() == 1 && g->m_nCurGun == 1; })) << "Down chose no gun";
        // The recoil-macro page: its list takes the keys, the gun stays.
        CPngBtn& tab = g->m_btnPage[1];
        clickOn(&tab, QPoint(tab.width() / 2, tab.height() / 2));
        CTreeCtrlEx& list = g->m_treeBullet;
        ASSERT_TRUE(PumpUntil([&] { return g->m_nPage == 1 && list.isVisible() && list.hasFocus(); }))
            << "the recoil-macro list does not have the keyboard";
        const std::vector<HTREEITEM> rows = list.Items().Model().VisibleItems();
        ASSERT_EQ(rows.size(), 3u) << "two recoil macros and a closed folder";
        size_t leaf = 0;
        while (leaf < rows.size() && !IdOf(list, rows[leaf])) ++leaf;
        ASSERT_LT(leaf + 1, rows.size());
        for (size_t i = 0; i <= leaf; ++i) KeyTo(list, "Down", rows[i], [](HTREEITEM) { return true; });
        EXPECT_EQ(g->GetSelectedGun(), 1) << "a key moved the gun list";
        // A click on a gun picks it; the keys stay with the recoil macros.
        CTreeCtrlEx& guns = g->m_listGun;
        const HTREEITEM third = guns.GetNextSiblingItem(guns.GetNextSiblingItem(guns.GetRootItem()));
        ASSERT_NE(third, nullptr);
        RECT rc{};
        ASSERT_TRUE(guns.GetItemRect(third, &rc, FALSE));
        clickOn(guns.viewport(), QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
        EXPECT_TRUE(PumpUntil([&] { return g->GetSelectedGun() == 2 && list.hasFocus(); }))
            << "the click picked gun " << g->GetSelectedGun() << ", the recoil list has the keys: " << list.hasFocus();
        KeyTo(list, "Down", rows[leaf + 1], [](HTREEITEM) { return true; });
        KeyTo(list, "Up", rows[leaf], [](HTREEITEM) { return true; });
        EXPECT_EQ(g->GetSelectedGun(), 2) << "a key moved the gun list";
        reached = IdOf(list, list.GetSelectedItem());
        testsupport::KeepScreenShot(QString("gun-dialog-keys-recoil-%1-%2").arg(Platform(), lang.tag));
        input.Key("Return");
        EXPECT_TRUE(PumpUntil([&] { return !g->isVisible(); })) << "Enter did not choose";
        if (g->isVisible()) Click(g->CloseButton());
      });
      EXPECT_EQ(result, IDOK);
      EXPECT_NE(reached, 0u);
      EXPECT_EQ(d.m_nPage, 1);
      EXPECT_EQ(d.m_Result.nGun, 2);
      EXPECT_EQ(DWORD(d.m_Result.nBulletId), reached);
    }
    {
      SCOPED_TRACE("gun chosen with the keys");
      ChijiDlg d(panel);
      const int result = RunPicker<ChijiDlg>(d, [&](ChijiDlg* g) {
        ASSERT_TRUE(PumpUntil([&] { return g->isActiveWindow() && g->m_listGun.hasFocus(); }));
        input.Key("End");
        EXPECT_TRUE(PumpUntil([&] { return g->GetSelectedGun() == GUN_RECORDS - 1; }));
        input.Key("Return");
        EXPECT_TRUE(PumpUntil([&] { return !g->isVisible(); })) << "Enter did not choose";
        if (g->isVisible()) Click(g->CloseButton());
      });
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(d.m_nPage, 0);
      EXPECT_EQ(d.m_Result.nGun, GUN_RECORDS - 1);
    }
    {
      SCOPED_TRACE("closed with Esc");
      ChijiDlg d(panel);
      const int result = RunPicker<ChijiDlg>(d, [&](ChijiDlg* g) {
        ASSERT_TRUE(PumpUntil([&] { return g->isActiveWindow() && g->m_listGun.hasFocus(); }));
        input.Key("Down");
        input.Key("Escape");
        EXPECT_TRUE(PumpUntil([&] { return !g->isVisible(); })) << "Esc did not close";
        if (g->isVisible()) Click(g->CloseButton());
      });
      EXPECT_NE(result, IDOK);
    }
  });
}

// The game-mode dialog's slot list has the keys from its opening on: Up and
// Down move its selection and open nothing; Enter on a slot opens the gun
// dialog for it, as a click does, and a click on the slot the keys selected
// opens it too. Enter with no slot selected is the OK; Esc closes.
TEST_F(ListsOnTheDesktop, TheGameModeDialogsSlotsAreReachedWithTheKeysEnterOpensTheSlotAndEscCloses) {
  // Every gun dialog that opens: counted and handed to `onGun`, then closed
  // if still open, so that one opened by a key that should open none ends.
  int opened = 0;
  bool busy = false;
  std::function<void(ChijiDlg*)> onGun;
  QTimer gunWatch;
  QObject::connect(&gunWatch, &QTimer::timeout, [&] {
    if (busy) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* g = dynamic_cast<ChijiDlg*>(top);
      if (!g || !g->isVisible()) continue;
      busy = true;
      ++opened;
      if (onGun) onGun(g);
      if (g->isVisible()) g->EndDialog(IDCANCEL);
      busy = false;
      return;
    }
  });
  gunWatch.start(10);
  auto none = [](HTREEITEM) { return true; };
  InEachLanguage([&](const Language& lang) {
    {
      SCOPED_TRACE("a gun put into the second slot with the keys");
      opened = 0;
      ChijiModeDlg d(panel);
      const int result = RunPicker<ChijiModeDlg>(d, [&](ChijiModeDlg* m) {
        CTreeCtrlEx& list = m->m_listGun;
        ASSERT_TRUE(PumpUntil([&] { return m->isActiveWindow() && list.hasFocus(); }))
            << "the slot list does not have the keyboard";
        EXPECT_EQ(list.GetSelectedItem(), nullptr);
        const HTREEITEM first = list.GetRootItem(), second = list.GetNextSiblingItem(first);
        ASSERT_NE(second, nullptr);
        KeyTo(list, "Down", first, none);
        KeyTo(list, "Down", second, none);
        KeyTo(list, "Up", first, none);
        KeyTo(list, "Down", second, none);
        EXPECT_EQ(opened, 0) << "a key that moved the selection opened the gun dialog";
        testsupport::KeepScreenShot(QString("game-mode-slot-keys-%1-%2").arg(Platform(), lang.tag));
        // Enter opens the gun dialog for the selected slot; a gun chosen there
        // with the keys goes into that slot.
        onGun = [&](ChijiDlg* g) {
          ASSERT_TRUE(PumpUntil([&] { return g->isActiveWindow() && g->m_listGun.hasFocus(); }));
          input.Key("End");
          EXPECT_TRUE(PumpUntil([&] { return g->GetSelectedGun() == GUN_RECORDS - 1; }));
          input.Key("Return");
          EXPECT_TRUE(PumpUntil([&] { return !g->isVisible(); })) << "Enter did not choose the gun";
        };
        input.Key("Return");
        EXPECT_TRUE(PumpUntil([&] { return opened == 1 && m->m_Slots[1].nGun == GUN_RECORDS - 1; }))
            << "Enter on the slot did not open the gun dialog for it: opened " << opened;
        EXPECT_EQ(m->m_Slots[0].nGun, 0);
        EXPECT_EQ(list.GetItemText(second), GetGunScopeText(m->m_Slots[1].nScope));
        // A click on the slot the keys selected opens the gun dialog as well.
        onGun = [&](ChijiDlg* g) { Click(g->CloseButton()); };
        ASSERT_TRUE(PumpUntil([&] { return m->isActiveWindow() && list.hasFocus(); }))
            << "the slot list did not get the keyboard back";
        KeyTo(list, "Down", first, none);
        RECT rc{};
        ASSERT_TRUE(list.GetItemRect(first, &rc, FALSE));
        const QPoint at = ShownAt(m, QRect(m->width() / 2 - 30, m->height() / 2 - 30, 60, 60));
        const QPoint middle((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        ASSERT_TRUE(PressOn(m, at + list.viewport()->mapTo(m, middle)));
        ASSERT_TRUE(ReleaseOn(m));
        EXPECT_TRUE(PumpUntil([&] { return opened == 2; })) << "the click on the selected slot opened nothing";
        EXPECT_EQ(m->m_Slots[0].nGun, 0) << "the closed gun dialog filled the slot";
        onGun = nullptr;
        // No slot is selected after the gun dialog: Enter is the OK.
        ASSERT_TRUE(PumpUntil([&] { return m->isActiveWindow() && list.GetSelectedItem() == nullptr; }));
        input.Key("Return");
        EXPECT_TRUE(PumpUntil([&] { return !m->isVisible(); })) << "Enter did not end the dialog";
        if (m->isVisible()) Click(m->CloseButton());
      });
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(d.m_nResult, 1);
      EXPECT_EQ(d.m_Slots[0].nGun, GUN_RECORDS - 1) << "the lone second slot goes first";
      EXPECT_EQ(opened, 2);
    }
    {
      SCOPED_TRACE("closed with Esc");
      opened = 0;
      ChijiModeDlg d(panel);
      d.m_Slots[0].nGun = 2;
      const int result = RunPicker<ChijiModeDlg>(d, [&](ChijiModeDlg* m) {
        ASSERT_TRUE(PumpUntil([&] { return m->isActiveWindow() && m->m_listGun.hasFocus(); }));
        KeyTo(m->m_listGun, "End", m->m_listGun.GetNextSiblingItem(m->m_listGun.GetRootItem()), none);
        input.Key("Escape");
        EXPECT_TRUE(PumpUntil([&] { return !m->isVisible(); })) << "Esc did not close";
        if (m->isVisible()) Click(m->CloseButton());
      });
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(opened, 0);
    }
  });
}

// The key-function picker of a key that plays a macro opens on that macro,
// in its folder, with the list taking the keys; Esc closes it, choosing
// nothing, on every page but the one that captures a key combination, where
// Esc is a key to capture.
TEST_F(ListsOnTheDesktop, TheKeyFunctionPickerOpensOnTheKeysMacroAndEscClosesIt) {
  InEachLanguage([&](const Language& lang) {
    KeyInfo plays{};
    plays.dwFuncCode = MakeFuncCode(FUN_TYPE_MACRO, 0);
    plays.dwMacroId = 0x00A103;  // Pack/Gamma
    {
      SCOPED_TRACE("opened on the macro, closed with Esc");
      CKeyFunPickDlg d(dlg.get());
      d.m_Result = plays;
      const int result = RunPicker<CKeyFunPickDlg>(d, [&](CKeyFunPickDlg* p) {
        CTreeCtrlEx& list = p->MacroTree();
        ASSERT_TRUE(PumpUntil([&] { return p->isActiveWindow() && list.hasFocus(); }))
            << "the macro list does not have the keyboard";
        EXPECT_EQ(p->Page(), KFP_MACRO);
        EXPECT_EQ(IdOf(list, list.GetSelectedItem()), 0x00A103u);
        testsupport::KeepScreenShot(QString("key-function-picker-on-its-macro-%1-%2").arg(Platform(), lang.tag));
        input.Key("Escape");
        EXPECT_TRUE(PumpUntil([&] { return !p->isVisible(); })) << "Esc did not close";
        if (p->isVisible()) Click(p->CancelButton());
      });
      EXPECT_NE(result, IDOK);
      EXPECT_EQ(d.m_Result.dwMacroId, plays.dwMacroId) << "nothing chosen";
    }
    {
      SCOPED_TRACE("Esc captured as a key, then Esc on the media page");
      CKeyFunPickDlg d(dlg.get());
      const int result = RunPicker<CKeyFunPickDlg>(d, [&](CKeyFunPickDlg* p) {
        const QPoint at = ShownAt(p, QRect(30, 75, 100, 24));  // the first tab
        auto clickOn = [&](QWidget* w) {
          ASSERT_TRUE(PressOn(p, at + w->mapTo(p, QPoint(w->width() / 2, w->height() / 2))));
          ASSERT_TRUE(ReleaseOn(p));
        };
        clickOn(&p->Tab(1));
        ASSERT_TRUE(PumpUntil([&] { return p->Page() == KFP_COMBO; }));
        input.Key("Escape");
        EXPECT_TRUE(PumpUntil([&] { return p->Combo().byKey1 == 0x1B; })) << "Esc was not captured";
        EXPECT_TRUE(p->isVisible());
        clickOn(&p->Tab(3));
        ASSERT_TRUE(PumpUntil([&] { return p->Page() == KFP_PRESET; }));
        input.Key("Escape");
        EXPECT_TRUE(PumpUntil([&] { return !p->isVisible(); })) << "Esc did not close";
        if (p->isVisible()) Click(p->CancelButton());
      });
      EXPECT_NE(result, IDOK);
    }
  });
}

// The macro shown in the editor stays shown while the user renames its file
// and its folder in a shell: another program has the keyboard meanwhile, and
// mv, another program again, renames. The tree keeps the macro selected under
// its name now, in its folder as now named, and the events list keeps its
// events; the same through the renames back. The user goes to the shell and
// stays there, or comes back to the editor after each rename: the other
// program closed (the desktop hands the keyboard back), or a click on the
// editor's title; the macro stays shown after the editor has the keyboard
// again too.
TEST_F(ListsOnTheDesktop, TheMacroShownStaysShownWhileAShellRenamesItsFileAndFolder) {
  namespace fs = std::filesystem;
  enum class Back { Stays, OtherCloses, TitleClicked };
  const struct {
    const char* what;
    Back back;
  } ways[] = {{"the shell keeps the keyboard", Back::Stays},
              {"the shell closes after each rename", Back::OtherCloses},
              {"a click on the editor's title after each rename", Back::TitleClicked}};
  InEachLanguage([&](const Language& lang) {
    InDialog<CMacroDlg>("macro", [&](CMacroDlg* ed) {
      CTreeCtrlEx& list = ed->MacroTree();
      const QPoint at = ShownAt(ed, QRect(8, 4, 60, 26));
      const auto find = [&](const std::u16string& text, HTREEITEM under) {
        for (HTREEITEM h = under ? list.GetChildItem(under) : list.GetRootItem(); h; h = list.GetNextSiblingItem(h))
          if (list.GetItemText(h) == text) return h;
        return HTREEITEM{};
      };
      const HTREEITEM pack = find(u"Pack", nullptr);
      ASSERT_NE(pack, nullptr);
      list.Expand(pack, TVE_EXPAND);
      const HTREEITEM gamma = find(u"Gamma", pack);
      ASSERT_NE(gamma, nullptr);
      RECT rc{};
      ASSERT_TRUE(list.GetItemRect(gamma, &rc, TRUE));
      const QPoint row = list.viewport()->mapTo(ed, QPoint(rc.left + 5, (rc.top + rc.bottom) / 2));
      ASSERT_TRUE(PressOn(ed, at + row));
      ASSERT_TRUE(ReleaseOn(ed));
      ASSERT_TRUE(PumpUntil([&] { return list.GetSelectedItem() == gamma && !ed->Rows().empty(); }))
          << "the click did not show the macro";
      const MACRO_ROWS rows = ed->Rows();

      const std::string mac = GetMacroFolder() + "/";
      const struct {
        const char *from, *to;
        const char16_t *name, *folder;
      } steps[] = {{"Pack/Gamma.mcf", "Pack/Omega.mcf", u"Omega", u"Pack"},
                   {"Pack", "Bag", u"Omega", u"Bag"},
                   {"Bag/Omega.mcf", "Bag/Gamma.mcf", u"Gamma", u"Bag"},
                   {"Bag", "Pack", u"Gamma", u"Pack"}};
      for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        QProcess other;
        const auto toOther = [&] {
          other.start(QStringLiteral(MORVAK_BINARY_DIR "/tests/typing_window"), {});
          QByteArray told;
          ASSERT_TRUE(PumpUntil([&] {
            told += other.readAllStandardOutput();
            return told.contains("active\n") && !ed->isActiveWindow();
          })) << "the other program did not get the keyboard";
        };
        const auto showsIt = [&](const char16_t* name, const char16_t* folder) {
          const HTREEITEM sel = list.GetSelectedItem();
          const HTREEITEM up = sel ? list.GetParentItem(sel) : nullptr;
          return sel && IdOf(list, sel) == 0x00A103u && list.GetItemText(sel) == name && up &&
                 list.GetItemText(up) == folder;
        };
        toOther();
        for (const auto& step : steps) {
          SCOPED_TRACE(std::string(step.from) + " to " + step.to);
          if (way.back != Back::Stays && other.state() == QProcess::NotRunning) toOther();
          testsupport::ChildProgram mv;
          mv.args = {"mv", "-T", mac + step.from, mac + step.to};
          const pid_t pid = testsupport::StartChild(mv);
          ASSERT_GT(pid, 0);
          EXPECT_TRUE(PumpUntil([&] { return showsIt(step.name, step.folder); }))
              << "the macro is not selected where it is now";
          EXPECT_EQ(ed->Rows(), rows) << "the events list does not show its events";
          ASSERT_EQ(testsupport::WaitExit(pid, testsupport::kWaitDeadline), 0);
          if (way.back == Back::Stays) continue;
          if (way.back == Back::OtherCloses) {
            other.terminate();
            other.waitForFinished();
          }
          if (way.back == Back::TitleClicked || !PumpUntil([&] { return ed->isActiveWindow(); })) {
            // Over the list to a part of the title the other window leaves
            // in sight (the desktop places it where it likes).
            input.MoveTo(at + row);
            std::optional<QPoint> title;
            ASSERT_TRUE(PumpUntil([&] {
              for (int x : {8, ed->width() / 2 - 30, ed->width() - 100})
                if (testsupport::PlaceOnScreen(ed, QRect(x, 2, 60, 26)) == at)
                  return (title = at + QPoint(x + 30, 15)).has_value();
              return false;
            })) << "the other window covers the editor's title";
            GlideTo(at + row, *title);
            ASSERT_TRUE(PressOn(ed, *title));
            ASSERT_TRUE(ReleaseOn(ed));
          }
          ASSERT_TRUE(PumpUntil([&] { return ed->isActiveWindow(); })) << "the editor did not get the keyboard back";
          testsupport::RunPendingEvents();
          EXPECT_TRUE(showsIt(step.name, step.folder)) << "the macro is not selected once the editor is back";
          EXPECT_EQ(ed->Rows(), rows) << "the events list lost its events once the editor is back";
          if (way.back == Back::TitleClicked) {
            other.terminate();
            other.waitForFinished();
          }
        }
        if (way.back == Back::Stays) KeepSettledShot(QString("renamed-by-a-shell-%1-%2").arg(Platform(), lang.tag));
        other.terminate();
        other.waitForFinished();
      }
    });
  });
}

// Esc closes every dialog that has a close or Cancel button, as that button
// does, whichever control has the keys: the options, the macro editor and
// the recoil-macro editor (their lists have them), the new-recoil-macro box
// of the recoil-macro editor (its name box has them; nothing is made) and the
// mouse key's macro picker (its list has them).
TEST_F(ListsOnTheDesktop, EscClosesEveryDialogThatHasACloseOrCancelAsThatButtonDoes) {
  InEachLanguage([&](const Language& lang) {
    auto escCloses = [&](CPopupDlg* d, const char* what) {
      SCOPED_TRACE(what);
      ShownAt(d, QRect(d->width() / 2 - 30, d->height() / 2 - 30, 60, 60));
      ASSERT_TRUE(PumpUntil([&] { return d->isActiveWindow(); })) << "the dialog is not active";
      testsupport::KeepScreenShot(QString("esc-%1-%2-%3").arg(what, Platform(), lang.tag).replace(' ', '-'));
      input.Key("Escape");
      EXPECT_TRUE(PumpUntil([&] { return !d->isVisible(); })) << "Esc did not close it";
      if (d->isVisible()) d->EndDialog(IDCANCEL);
    };
    {
      QTimer timer;
      bool ran = false;
      OnNextModal<CDrvcfgDlg>([&](CDrvcfgDlg* d) { ran = true, escCloses(d, "options"); }, timer);
      Click(dlg->Button("options"));
      EXPECT_TRUE(ran) << "the options did not open";
    }
    {
      QTimer timer;
      bool ran = false;
      OnNextModal<CMacroDlg>([&](CMacroDlg* ed) {
        ran = true;
        ASSERT_TRUE(PumpUntil([&] { return ed->MacroTree().hasFocus(); }));
        escCloses(ed, "macro editor");
      }, timer);
      Click(dlg->Button("macro"));
      EXPECT_TRUE(ran) << "the macro editor did not open";
    }
    {
      QTimer timer, boxTimer;
      bool ran = false, boxRan = false;
      OnNextModal<CBulletDlg>([&](CBulletDlg* ed) {
        ran = true;
        const int before = GetBulletCount();
        OnNextModal<CNewBulletDlg>([&](CNewBulletDlg* box) {
          boxRan = true;
          ASSERT_TRUE(PumpUntil([&] { return box->Edit(0) && box->Edit(0)->hasFocus(); }));
          escCloses(box, "new recoil macro");
        }, boxTimer);
        Click(ed->NewButton());
        EXPECT_TRUE(boxRan) << "the new-recoil-macro box did not open";
        EXPECT_EQ(GetBulletCount(), before) << "Esc made a recoil macro";
        escCloses(ed, "recoil-macro editor");
      }, timer);
      Click(dlg->Button("bullet"));
      EXPECT_TRUE(ran) << "the recoil-macro editor did not open";
    }
    {
      CPickMacroDlg d(nullptr);
      const int result = RunPicker<CPickMacroDlg>(d, [&](CPickMacroDlg* p) {
        ASSERT_TRUE(PumpUntil([&] { return p->Tree().hasFocus(); }));
        escCloses(p, "macro picker");
      });
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(d.m_dwResultId, 0u) << "Esc picked a macro";
    }
  });
}

// A drop-down's list opens with the row of its choice highlighted: the
// first Down goes to the row after it, and Enter picks that. (The key-function
// picker's list of media functions.)
TEST_F(ListsOnTheDesktop, ADropDownsListOpensOnItsChoiceAndTheFirstDownGoesToTheRowAfterIt) {
  InEachLanguage([&](const Language& lang) {
    CKeyFunPickDlg d(dlg.get());
    RunPicker<CKeyFunPickDlg>(d, [&](CKeyFunPickDlg* p) {
      const QPoint at = ShownAt(p, QRect(30, 75, 100, 24));  // the first tab
      auto clickOn = [&](QWidget* w) {
        ASSERT_TRUE(PressOn(p, at + w->mapTo(p, QPoint(w->width() / 2, w->height() / 2))));
        ASSERT_TRUE(ReleaseOn(p));
      };
      clickOn(&p->Tab(3));
      CComboBtn& presets = p->PresetList();
      ASSERT_TRUE(PumpUntil([&] { return presets.isVisible(); }));
      const int count = presets.GetCount();
      ASSERT_GE(count, 3);
      for (int want : {0, 1, 2}) {
        SCOPED_TRACE(want);
        clickOn(&presets);
        ASSERT_TRUE(PumpUntil([] { return OnlyPopup("MenuExPopup") != nullptr; })) << "the list did not open";
        if (want == 2) testsupport::KeepScreenShot(QString("dropdown-opens-on-choice-%1-%2").arg(Platform(), lang.tag));
        input.Key("Down");
        input.Key("Return");
        EXPECT_TRUE(PumpUntil([&] { return OnlyPopup("MenuExPopup") == nullptr && presets.GetCurSel() == want; }))
            << "picked row " << presets.GetCurSel();
      }
      Click(p->CancelButton());
    });
  });
}

}  // namespace
}  // namespace keytest

// The gesture panel on the keyboard of the demo configuration: a gesture
// button shows its function, the function button asks for a gesture first,
// and a menu pick (a media function, a special function, a macro from the
// picker in its macro-only form) is stored at once in the profile's gesture
// table with the gesture's matrix index kept, and reaches the keyboard after
// Apply. The function menu opens beside the function button without covering
// it when it has room on one side.
#include "ui/keys/kbgestdlg.h"

#include <QScreen>
#include <QTest>
#include <filesystem>
#include <unistd.h>

#include "core/keys/kbgest.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "ui/controls/menuex.h"
#include "ui/keys/kbfixture.h"
#include "ui/macros/macrotreeview.h"
#include "ui/support/windowwait.h"

namespace mwtest {
namespace {

class KbGesture : public KbKeys {
 protected:
  void StartPanel() {
    Start();
    gest = new CGestDlg();
    gest->m_rcPanel = RECT{300, 40, 900, 400};
    gest->Create(104, dlg.get());
    gest->MoveTo(gest->m_rcPanel);
    gest->show();
    Pump();
  }
  void TearDown() override {
    delete gest;
    KbKeys::TearDown();
  }
  void ClickGesture(int i) { Press(gest, gest->GestureButton(i)); }
  void PickMenu(DWORD value) { SendMessage(gest->GetSafeHwnd(), WM_MENU_PICK, value, 0); }
  KeyInfo Gesture(int i) { return GetCurProfile()->Kb.GestKeys[i]; }
  std::string Word(int index) {
    char buffer[64] = {};
    sim.SimDeviceQuery("keyboard", ("word " + std::to_string(index)).c_str(), buffer, sizeof buffer);
    return buffer;
  }

  CGestDlg* gest = nullptr;
};

TEST_F(KbGesture, AGestureShowsItsFunctionAndTheFunctionButtonAsksForAGestureFirst) {
  StartPanel();
  ASSERT_EQ(gest->GestureCount(), 7);
  EXPECT_EQ(gest->GetSelectedGesture(), -1);
  watch.Next([](CMsgDlg* m) { Click(m->OkButton()); });
  Press(gest, gest->FunctionButton());
  ASSERT_EQ(watch.Texts().size(), 1u);
  EXPECT_EQ(watch.Texts()[0], g_Text.tc_msg(15));

  ClickGesture(0);  // [GEST] K1: volume up
  EXPECT_EQ(gest->GetSelectedGesture(), 0);
  EXPECT_EQ(gest->FunctionButton().GetText(), GetKeyFunctionText(Gesture(0)));
  EXPECT_FALSE(gest->FunctionButton().GetText().empty());
  {
    CProfileLock lock;
    GetCurProfile()->Kb.GestKeys[3] = KeyInfo{};
    GetCurProfile()->Kb.GestKeys[3].dwMatrixInx = 19;
  }
  ClickGesture(3);
  EXPECT_EQ(gest->FunctionButton().GetText(), g_Text.tc_msg(21)) << "no function: None";
  EXPECT_FALSE(gest->GestureButton(0).GetChecked());
}

TEST_F(KbGesture, MenuPicksAreStoredAtOnceKeepingTheMatrixIndexAndReachTheKeyboard) {
  macros = {Macro(0x320, u"aim"), Macro(0x321, u"burst")};
  StartPanel();
  const int matrix0 = Gesture(0).dwMatrixInx, matrix1 = Gesture(1).dwMatrixInx;
  ClickGesture(0);
  PickMenu(0x04000022);  // play
  EXPECT_EQ(Gesture(0).dwFuncCode, 0x04000022u);
  EXPECT_EQ(Gesture(0).dwMatrixInx, matrix0);
  EXPECT_EQ(gest->FunctionButton().GetText(), GetKeyFunctionText(Gesture(0)));
  ClickGesture(1);
  PickMenu(0x080000B5);  // brightness up
  EXPECT_EQ(Gesture(1).dwFuncCode, 0x080000B5u);
  EXPECT_EQ(Gesture(1).dwMatrixInx, matrix1);

  // A macro through the picker in its macro-only form.
  ClickGesture(2);
  bool onlyMacros = false;
  picker.Next([&](CKeyFunPickDlg* d) {
    onlyMacros = d->Page() == KFP_MACRO && !d->Tab(1).isVisible() && !d->CloseButton().isVisible();
    d->MacroTree().SelectByData(0x321);
    Press(d, d->OkButton());
  });
  PickMenu(0x05000000);
  EXPECT_TRUE(onlyMacros);
  EXPECT_EQ(Gesture(2).dwFuncCode, 0x05000000u);
  EXPECT_EQ(Gesture(2).dwMacroId, 0x321u);

  // Picked again, the picker opens on the macro the gesture plays.
  DWORD openedOn = 0;
  picker.Next([&](CKeyFunPickDlg* d) {
    const HTREEITEM sel = d->MacroTree().GetSelectedItem();
    openedOn = sel ? LeafRecordId(d->MacroTree().GetItemInfo(sel)) : 0;
    Press(d, d->CancelButton());
  });
  PickMenu(0x05000000);
  EXPECT_EQ(openedOn, 0x321u);
  EXPECT_EQ(Gesture(2).dwMacroId, 0x321u);

  // A key combination whose capture is cancelled changes nothing.
  const KeyInfo before = Gesture(2);
  watch.Next([](CMsgDlg* m) { Click(m->CancelButton()); });
  PickMenu(0x02000000);
  EXPECT_EQ(0, std::memcmp(&before, &GetCurProfile()->Kb.GestKeys[2], sizeof before));

  Apply();
  EXPECT_EQ(Word(matrix0), "040000CD");
  EXPECT_EQ(Word(matrix1), "0C000100");
}

// A gesture given a macro through the picker counts with the keys: one more
// distinct macro than the keyboard's ten buffers is refused with a message
// naming the limit and the gesture, and changes nothing; a macro the keyboard plays already is taken.
TEST_F(KbGesture, AMacroPastTheKeyboardsBuffersIsRefusedOnAGestureAsOnAKey) {
  for (DWORD i = 0; i < 11; ++i) macros.push_back(Macro(0x400 + i, (u"m" + std::u16string(1, u'a' + i)).c_str()));
  StartPanel();
  ASSERT_EQ(GiveKeysMacros(10, 0x400).size(), 10u);
  const auto pickMacro = [this](DWORD id) {
    picker.Next([id](CKeyFunPickDlg* d) {
      CTreeCtrlEx& tree = d->MacroTree();
      for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
        if (tree.GetItemInfo(h)->dwData == id) tree.SelectItem(h);
      Press(d, d->OkButton());
    });
    PickMenu(0x05000000);
  };
  const KeyInfo before = Gesture(2);
  ClickGesture(2);
  watch.Next([](CMsgDlg* m) { Click(m->OkButton()); });
  pickMacro(0x40A);
  ASSERT_EQ(watch.Texts().size(), 1u);
  EXPECT_EQ(watch.Texts()[0],
            u"Not enough macro memory on the keyboard: its keys and gestures can play at most 10 different macros. "
            u"Not changed: gesture 3.");
  EXPECT_TRUE(watch.Errors()[0]) << "under the error picture";
  EXPECT_EQ(0, std::memcmp(&before, &GetCurProfile()->Kb.GestKeys[2], sizeof before));
  pickMacro(0x403);
  EXPECT_EQ(watch.Texts().size(), 1u);
  EXPECT_EQ(Gesture(2).dwMacroId, 0x403u);
  EXPECT_EQ(Gesture(2).dwMatrixInx, before.dwMatrixInx);
}

// The macro of the selected gesture renamed, moved out of the folders and
// moved back under another name with the file manager while the panel is
// shown: the function button names it as the folder now holds it, without a
// click, and shows it missing while it is out.
TEST_F(KbGesture, TheFunctionButtonFollowsTheGesturesMacroFileWhileThePanelIsShown) {
  macros = {Macro(0x321, u"burst")};
  StartPanel();
  ClickGesture(2);
  picker.Next([](CKeyFunPickDlg* d) {
    d->MacroTree().SelectItem(d->MacroTree().GetRootItem());
    Press(d, d->OkButton());
  });
  PickMenu(0x05000000);
  ASSERT_EQ(Gesture(2).dwMacroId, 0x321u);
  const std::string in = GetMacroFolder() + "/", out = GetMacroFolder() + "-aside.mcf";
  const std::u16string named = g_Text.tc_mac_def() + u" - ";
  ASSERT_EQ(gest->FunctionButton().GetText(), named + u"burst");
  const struct {
    const char* what;
    std::string from, to;
    std::u16string shown;
  } steps[] = {
      {"renamed", in + "burst.mcf", in + "volley.mcf", named + u"volley"},
      {"moved out of the folders", in + "volley.mcf", out, named + u"missing"},
      {"moved back under another name", out, in + "salvo.mcf", named + u"salvo"},
  };
  for (const auto& s : steps) {
    std::filesystem::rename(s.from, s.to);
    EXPECT_TRUE(PumpUntil([&] { return gest->FunctionButton().GetText() == s.shown; }, 0, s.what))
        << ToUtf8(gest->FunctionButton().GetText());
  }
  EXPECT_EQ(gest->GetSelectedGesture(), 2);
}

// The menu the popup library shows on the X server, as tall as it draws its
// 17 top-level rows, with the window from the top of the screen to its bottom
// and where the menu has just the room it needs below the function button.
TEST_F(KbGesture, TheFunctionMenuLeavesTheFunctionButtonUncoveredWhenItHasRoomOnOneSide) {
  ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/libmenuex.so", prog.file("libmenuex.so").c_str()), 0);
  StartPanel();
  ASSERT_NE(LoadMenuExDll(), nullptr);
  dlg->show();
  ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
  ClickGesture(0);
  int topRows = 0;
  for (const GEST_MENU_ROW& r : KbGestureMenu(gVar.Opt.KbFw)) topRows += r.parent == MENU_PARENT_TOP;
  ASSERT_EQ(topRows, 17);
  const int h = topRows * 22;
  CPngBtn& button = gest->FunctionButton();
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const int lowest = work.bottom() + 1 - dlg->height();
  const int buttonBottom = button.mapTo(dlg.get(), QPoint(0, button.height())).y();
  std::vector<int> tops;
  for (int k = 0; k <= 8; ++k) tops.push_back(work.top() + (lowest - work.top()) * k / 8);
  for (int less : {0, 1}) {
    const int top = work.bottom() + 1 - h + less - buttonBottom;
    if (top >= work.top() && top <= lowest) tops.push_back(top);
  }
  auto shownMenu = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("MenuExPopup") && w->isVisible() && w->windowHandle() &&
          w->windowHandle()->isExposed())
        return w;
    return static_cast<QWidget*>(nullptr);
  };
  for (int top : tops) {
    SCOPED_TRACE(testing::Message() << "window at y " << top);
    const QPoint at(work.left(), top);
    dlg->move(at);
    ASSERT_TRUE(PumpUntil([&] { return dlg->mapToGlobal(QPoint(0, 0)) == at; }));
    Press(gest, button);
    QWidget* menu = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (menu = shownMenu()) != nullptr; })) << "no menu";
    EXPECT_EQ(menu->height(), h);
    const QRect r = menu->geometry(), box(button.mapToGlobal(QPoint(0, 0)), button.size());
    EXPECT_TRUE(work.contains(r)) << "menu at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    const int roomAbove = box.top() - work.top(), roomBelow = work.bottom() - box.bottom();
    if (h <= roomAbove || h <= roomBelow) {
      EXPECT_FALSE(r.intersects(box)) << "the menu (y " << r.top() << " to " << r.bottom() + 1
                                      << ") covers the function button (y " << box.top() << " to "
                                      << box.bottom() + 1 << ")";
    }
    DestroyMenuEx();
    ASSERT_TRUE(PumpUntil([&] { return shownMenu() == nullptr; }));
  }
}

}  // namespace
}  // namespace mwtest

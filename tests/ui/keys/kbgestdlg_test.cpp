// The gesture panel on the keyboard of the demo configuration: a gesture
// button shows its function, the function button asks for a gesture first,
// and a menu pick (a media function, a special function, a macro from the
// picker in its macro-only form) is stored at once in the profile's gesture
// table with the gesture's matrix index kept, and reaches the keyboard after
// Apply.
#include "ui/keys/kbgestdlg.h"

#include "core/keys/kbgest.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "ui/keys/kbfixture.h"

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
  ASSERT_EQ(watch.m_texts.size(), 1u);
  EXPECT_EQ(watch.m_texts[0], g_Text.tc_msg(15));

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
  macros = {Macro(0x321, u"burst")};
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
    d->MacroTree().SelectItem(d->MacroTree().GetRootItem());
    Press(d, d->OkButton());
  });
  PickMenu(0x05000000);
  EXPECT_TRUE(onlyMacros);
  EXPECT_EQ(Gesture(2).dwFuncCode, 0x05000000u);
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

}  // namespace
}  // namespace mwtest

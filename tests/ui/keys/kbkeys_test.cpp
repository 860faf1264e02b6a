// Keyboard key assignment in the running main window against the simulated
// keyboard: a click on a key of the keyboard picture in key mode opens the
// key-function picker; a captured combination, a macro, a media function and
// the default each reach the profile and, after Apply, the keyboard's key
// matrix; one macro past what the keyboard holds is refused with a message.
#include "support/hexbytes.h"
#include "ui/keys/kbfixture.h"
#include "ui/support/listghosts.h"

namespace mwtest {
namespace {

TEST_F(KbKeys, AClickInLightingModeOpensNoPickerAndKeyModeOpensItForTheKey) {
  Start();
  const int slot = pic->FindKeyByVk('A');
  const RECT& r = pic->Slot(slot).rc;
  picker.Next([](CKeyFunPickDlg* d) { Press(d, d->CancelButton()); });
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(r.left + 3, r.top + 3));
  Pump();
  EXPECT_EQ(picker.opened, 0);
  KeyMode();
  EXPECT_EQ(pic->m_nMode, 1);
  int pickedSlot = -1;
  std::u16string title;
  Pick('A', [&](CKeyFunPickDlg* d) {
    pickedSlot = d->m_nKeySlot;
    title = d->Title();
    Press(d, d->CancelButton());
  });
  EXPECT_EQ(pickedSlot, slot);
  EXPECT_EQ(title, g_Text.tc_kb(3) + GetKeyFunctionText(g_defKEY[slot]));
  EXPECT_EQ(Key('A').dwFuncCode, g_defKEY[slot].dwFuncCode) << "cancel stores nothing";
}

TEST_F(KbKeys, EachPageOfThePickerReachesTheProfileAndAfterApplyTheKeyboard) {
  macros = {Macro(0x321, u"burst")};
  Start();
  KeyMode();
  // A captured combination: Shift ticked, B pressed.
  Pick('Q', [](CKeyFunPickDlg* d) {
    Press(d, d->Tab(1));
    EXPECT_TRUE(d->ModifierCheck(1).isVisible());
    Press(d, d->ModifierCheck(1));
    QTest::keyClick(d, Qt::Key_B);
    EXPECT_EQ(d->Combo().byKey1, 'B');
    Press(d, d->OkButton());
  });
  EXPECT_EQ(Key('Q').dwFuncCode, 0x02000000u);
  EXPECT_EQ(Key('Q').byModifiers, KEYMOD_LSHIFT);
  EXPECT_EQ(Key('Q').byVk, 'B');
  EXPECT_EQ(pic->Slot(pic->FindKeyByVk('Q')).state, 1) << "marked: not the default";
  // A macro of the macro folder.
  Pick('W', [](CKeyFunPickDlg* d) {
    Press(d, d->Tab(2));
    CTreeCtrlEx& tree = d->MacroTree();
    ASSERT_EQ(tree.GetCount(), 1u);
    tree.SelectItem(tree.GetRootItem());
    Press(d, d->OkButton());
  });
  EXPECT_EQ(Key('W').dwFuncCode, 0x05000000u);
  EXPECT_EQ(Key('W').dwMacroId, 0x321u);
  // A media function.
  Pick('E', [](CKeyFunPickDlg* d) {
    Press(d, d->Tab(3));
    ASSERT_TRUE(d->PresetList().SelectByValue(0x04000026));
    Press(d, d->PresetList());
    Press(d, d->OkButton());
  });
  EXPECT_EQ(Key('E').dwFuncCode, 0x04000026u);

  sim.SimClearTranscript();
  Apply();
  EXPECT_EQ(Word('Q'), "00000205");  // left Shift, usage of B
  EXPECT_EQ(Word('W'), "10000100");  // the macro in buffer 1
  EXPECT_EQ(Word('E'), "040000E9");  // volume up
  EXPECT_EQ(Word('R'), "00000015");  // untouched: its own key

  // The default again clears the mark and the key.
  Pick('Q', [](CKeyFunPickDlg* d) {
    Press(d, d->Tab(4));
    Press(d, d->OkButton());
  });
  EXPECT_EQ(Key('Q').dwFuncCode, g_defKEY[pic->FindKeyByVk('Q')].dwFuncCode);
  EXPECT_EQ(pic->Slot(pic->FindKeyByVk('Q')).state, 0);
  Apply();
  EXPECT_EQ(Word('Q'), "00000014");
}

// On the picker's macro page the keystroke page's field and check boxes are
// hidden, and nothing of them or of its prompt shows through the macro list.
TEST_F(KbKeys, ThePickersMacroPageShowsNothingOfTheKeystrokePage) {
  macros = {Macro(0x321, u"burst")};
  Start();
  gVar.Opt.ComboRec = 1;  // the keystroke page with its check boxes
  KeyMode();
  Pick('Q', [](CKeyFunPickDlg* d) {
    Press(d, d->Tab(1));
    Pump();
    ASSERT_TRUE(d->ModifierCheck(1).isVisible());
    Press(d, d->Tab(2));
    Pump();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(d->ModifierCheck(i).isVisible()) << i;
    EXPECT_TRUE(d->MacroTree().isVisible());
    EXPECT_TRUE(testui::ListShowsNoGhosts(d->MacroTree()));
    Press(d, d->CancelButton());
  });
}

TEST_F(KbKeys, OKWithoutAChoiceAsksForOneAndTheSameCombinationChangesNothing) {
  Start();
  KeyMode();
  Pick('T', [this](CKeyFunPickDlg* d) {
    Press(d, d->Tab(1));
    watch.Next([](CMsgDlg* m) { Click(m->OkButton()); });
    Press(d, d->OkButton());  // nothing captured
    EXPECT_TRUE(d->isVisible());
    Press(d, d->Tab(3));
    watch.Next([](CMsgDlg* m) { Click(m->OkButton()); });
    Press(d, d->OkButton());  // no preset chosen
    Press(d, d->CancelButton());
  });
  ASSERT_EQ(watch.m_texts.size(), 2u);
  EXPECT_EQ(watch.m_texts[0], g_Text.tc_kb(6));
  KeyInfo k{};
  k.dwFuncCode = 0x02000000;
  k.byVk = 'Y';
  ASSERT_GE(pic->GetCurKey(), 0);
  EXPECT_EQ(dlg->SetKbKeyFunction(k), 1);
  ClearLog();
  EXPECT_EQ(dlg->SetKbKeyFunction(k), 0);
  EXPECT_FALSE(Logged("set to"));
}

TEST_F(KbKeys, OneMacroMoreThanTheKeyboardHoldsIsRefusedWithTheMessage) {
  for (DWORD i = 0; i < 11; ++i) macros.push_back(Macro(0x400 + i, (u"m" + std::u16string(1, u'a' + i)).c_str()));
  Start();
  PROFILE* p = GetCurProfile();
  for (int i = 0; i < 10; ++i) {
    p->Kb.Keys[i].dwFuncCode = 0x05000000;
    p->Kb.Keys[i].dwMacroId = 0x400 + i;
  }
  KeyMode();
  const DWORD before = Key('Z').dwFuncCode;
  Pick('Z', [this](CKeyFunPickDlg* d) {
    Press(d, d->Tab(2));
    CTreeCtrlEx& tree = d->MacroTree();
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
      if (tree.GetItemInfo(h)->dwData == 0x40A) tree.SelectItem(h);
    watch.Next([](CMsgDlg* m) { Click(m->OkButton()); });
    Press(d, d->OkButton());
  });
  ASSERT_TRUE(PumpUntil([&] { return !watch.m_texts.empty(); }));
  EXPECT_EQ(watch.m_texts.back(), g_Text.tc_msg(26));
  EXPECT_EQ(Key('Z').dwFuncCode, before);
  // A macro already on the keyboard goes on another key.
  Pick('Z', [](CKeyFunPickDlg* d) {
    Press(d, d->Tab(2));
    CTreeCtrlEx& tree = d->MacroTree();
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
      if (tree.GetItemInfo(h)->dwData == 0x403) tree.SelectItem(h);
    Press(d, d->OkButton());
  });
  EXPECT_EQ(Key('Z').dwMacroId, 0x403u);
}

// A macro longer than the keyboard's 128-byte buffer: 16 keys typed, the
// first press after 10 ms, every later event after 500 ms (six bytes each).
// The keyboard holds 21 of its 32 events; the 21st presses K, so K is
// released after it. The user is told when the macro is assigned.
TEST_F(KbKeys, AMacroLongerThanTheKeyboardHoldsIsToldAtAssignmentAndLeavesNoKeyDown) {
  ST_MACRO typed = MakeMacro(u"typed", 0x555, {});
  for (int i = 0; i < 32; ++i) typed.Events[i] = MakeMacroEvent(WORD('A' + i / 2), WORD(i % 2 == 0), i == 0 ? 10 : 500);
  macros = {typed};
  Start();
  KeyMode();
  Pick('W', [this](CKeyFunPickDlg* d) {
    Press(d, d->Tab(2));
    CTreeCtrlEx& tree = d->MacroTree();
    tree.SelectItem(tree.GetRootItem());
    watch.Next([](CMsgDlg* m) { Click(m->OkButton()); });
    Press(d, d->OkButton());
  });
  ASSERT_TRUE(PumpUntil([&] { return !watch.m_texts.empty(); }));
  const std::u16string told = watch.m_texts.back();
  EXPECT_NE(told.find(u"32"), std::u16string::npos) << ToUtf8(told);
  EXPECT_NE(told.find(u"21"), std::u16string::npos) << ToUtf8(told);
  EXPECT_EQ(Key('W').dwMacroId, 0x555u) << "the macro is assigned all the same";

  Apply();
  char buffer[4096] = {};
  ASSERT_TRUE(PumpUntil([&] {
    sim.SimDeviceQuery("keyboard", "bank CC", buffer, sizeof buffer);
    return buffer[0] != 0;
  }));
  const testhex::Bytes bank = testhex::FromHex(buffer);
  ASSERT_GE(bank.size(), 128u);
  // Loop count 1; A pressed after 10 ms (two bytes); each later event: the
  // state bit with the rest of 500 / 100 (0, sent as 3), the usage, 00 03,
  // then 5 hundreds.
  struct Part {
    size_t at;
    const char* bytes;
  } parts[] = {
      {0, "00 01 0A 04"},
      {4, "83 04 00 03 00 05 03 05 00 03 00 05"},  // A released, B pressed
      {112, "83 0D 00 03 00 05"},                   // the 20th event: J released
      {118, "03 0E 00 03 00 05"},                   // the 21st: K pressed
      {124, "83 0E 00 00"},                         // K released at once; nothing after it
  };
  for (const Part& part : parts) {
    const testhex::Bytes want = testhex::FromHex(part.bytes);
    EXPECT_EQ(testhex::Bytes(bank.begin() + long(part.at), bank.begin() + long(part.at + want.size())), want)
        << "at " << part.at;
  }
}

}  // namespace
}  // namespace mwtest

// Keyboard key assignment in the running main window against the simulated
// keyboard: a click on a key of the keyboard picture in key mode opens the
// key-function picker; a captured combination, a macro, a media function and
// the default each reach the profile and, after Apply, the keyboard's key
// matrix; one macro past what the keyboard holds is refused with a message.
#include <filesystem>

#include "support/hexbytes.h"
#include "core/store/macrorules.h"
#include "ui/keys/kbfixture.h"
#include "core/device/kb475/dev475.h"
#include "ui/support/listghosts.h"
#include "ui/support/shot.h"
#include "ui/support/windowwait.h"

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

// A key that plays a macro in a folder far down the list opens its picker on
// that macro as the user sees it: the folder open, the macro selected and
// in view, whether the folders lie before or after the macros.
TEST_F(KbKeys, APickerOpensWithTheKeysMacroInViewInsideItsFolder) {
  for (int i = 0; i < 30; ++i) {
    const std::u16string name = u"m" + FromUtf8(StrFormat("%02d", i));
    macros.push_back(Macro(0x400 + DWORD(i), name.c_str()));
  }
  macrosIn = {{"aa", Macro(0x501, u"first folder")}, {"zz", Macro(0x502, u"last folder")}};
  Start("", "MacroDir=1");
  KeyMode();
  for (const DWORD id : {DWORD(0x502), DWORD(0x501), DWORD(0x41D)}) {
    SCOPED_TRACE(StrFormat("macro 0x%x", id));
    {
      CProfileLock lock;
      KeyInfo& key = GetCurProfile()->Kb.Keys[pic->FindKeyByVk('A')];
      key.dwFuncCode = 0x05000000;
      key.dwMacroId = id;
    }
    Pick('A', [id](CKeyFunPickDlg* d) {
      CTreeCtrlEx& tree = d->MacroTree();
      ASSERT_TRUE(tree.isVisible());
      const HTREEITEM sel = tree.GetSelectedItem();
      ASSERT_NE(sel, nullptr);
      EXPECT_EQ(tree.GetItemInfo(sel)->dwData, id);
      RECT rc{};
      ASSERT_TRUE(tree.GetItemRect(sel, &rc, FALSE)) << "the folder holding it is open";
      EXPECT_GE(rc.top, 0) << "scrolled past";
      EXPECT_LE(rc.bottom, tree.viewport()->height()) << "below the list's end";
      if (id == 0x502 && testsupport::WaitExposed(d))
        testsupport::KeepScreenShot(QString("key picker on its macro in a folder ") +
                                    (QGuiApplication::platformName() == "xcb" ? "x11" : "wayland"));
      Press(d, d->CancelButton());
    });
  }
}

// Every key of the bundled keyboard reaches the keyboard at its own place:
// with no assignment as its own key, and given a letter through the key
// dialog as that letter. A key of the Fn layer keeps its Fn word at its place
// and has its code in its entry of the Fn single-key table. Every gesture's
// code lands on a place of its own, which no key's code needs.
TEST_F(KbKeys, EveryKeyOfTheBundledKeyboardReachesItsOwnPlaceAsItsOwnKeyAndAsTheLetterItIsGiven) {
  Start();
  const int keys = gVar.Kb.KeyNum;
  ASSERT_EQ(keys, 104);
  auto word = [this](int index) {
    char buffer[64] = {};
    sim.SimDeviceQuery("keyboard", ("word " + std::to_string(index)).c_str(), buffer, sizeof buffer);
    return std::string(buffer);
  };
  auto hex = [](DWORD w) { return StrFormat("%08X", w); };
  // The code of a key's own function: a modifier alone, Fn, or the usage of its key.
  auto own = [](const KeyInfo& d) -> DWORD {
    switch (d.byModifiers) {
      case KEYMOD_LCTRL: return 0x060000E0;
      case KEYMOD_LSHIFT: return 0x060000E1;
      case KEYMOD_LALT: return 0x060000E2;
      case KEYMOD_LWIN: return 0x060000E3;
      case KEYMOD_RCTRL: return 0x060000E4;
      case KEYMOD_RSHIFT: return 0x060000E5;
      case KEYMOD_RALT: return 0x060000E6;
      default: break;
    }
    return d.byVk == VK_FN ? 0x20000000 : VkToHidUsage(d.byVk);
  };
  // Checks that every key holds `code` of its slot at its place.
  auto expectEveryKey = [&](const std::function<DWORD(int)>& code, const char* what) {
    for (int slot = 0; slot < keys; ++slot) {
      const KeyInfo& d = g_defKEY[slot];
      SCOPED_TRACE(StrFormat("%s: key %s at matrix index %d", what, ToUtf8(GetKeyFunctionText(d)).c_str(),
                             d.dwMatrixInx));
      if (d.nFnInx >= 0) {
        EXPECT_EQ(word(d.dwMatrixInx), hex(KB_WORD_FN | DWORD(d.nFnInx)));
        EXPECT_EQ(word(KB_FN_SINGLE + d.nFnInx), hex(code(slot)));
      } else {
        EXPECT_EQ(word(d.dwMatrixInx), hex(code(slot)));
      }
    }
  };
  // The gestures: each on a place no key has, holding its code.
  auto expectGestures = [&] {
    for (int g = 0; g < 7; ++g) {
      const KeyInfo& gesture = GetCurProfile()->Kb.GestKeys[g];
      SCOPED_TRACE(StrFormat("gesture %d at matrix index %d", g + 1, gesture.dwMatrixInx));
      ASSERT_GE(gesture.dwMatrixInx, 0);
      for (int slot = 0; slot < keys; ++slot) EXPECT_NE(g_defKEY[slot].dwMatrixInx, gesture.dwMatrixInx);
      EXPECT_EQ(word(gesture.dwMatrixInx).substr(0, 2), "04") << "a media or application function";
    }
  };

  Apply();
  expectEveryKey([&](int slot) { return own(g_defKEY[slot]); }, "no assignment");
  expectGestures();

  // Each key gets a letter other than its own.
  KeyMode();
  std::vector<int> letter(keys);
  for (int slot = 0; slot < keys; ++slot) {
    letter[slot] = slot % 26;
    if (g_defKEY[slot].byVk == 'A' + letter[slot]) letter[slot] = (letter[slot] + 1) % 26;
    const int n = letter[slot];
    PickSlot(slot, [n](CKeyFunPickDlg* d) {
      Press(d, d->Tab(1));
      QTest::keyClick(d, Qt::Key(Qt::Key_A + n));
      Press(d, d->OkButton());
    });
    const KeyInfo k = GetKbProfileKey(GetCurProfile(), slot);
    ASSERT_EQ(k.byVk, 'A' + n) << slot;
    ASSERT_EQ(pic->Slot(slot).state, 1) << slot;
  }
  Apply();
  expectEveryKey([&](int slot) { return DWORD(0x04 + letter[slot]); }, "a letter");
  expectGestures();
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
  ASSERT_EQ(watch.Texts().size(), 2u);
  EXPECT_EQ(watch.Texts()[0], g_Text.tc_kb(6));
  KeyInfo k{};
  k.dwFuncCode = 0x02000000;
  k.byVk = 'Y';
  ASSERT_GE(pic->GetCurKey(), 0);
  EXPECT_EQ(dlg->SetKbKeyFunction(k), 1);
  ClearLog();
  EXPECT_EQ(dlg->SetKbKeyFunction(k), 0);
  EXPECT_FALSE(Logged("set to"));
}

TEST_F(KbKeys, OneMacroMoreThanTheKeyboardHoldsIsRefusedNamingTheKeyAndTheLimit) {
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
  ASSERT_TRUE(PumpUntil([&] { return !watch.Texts().empty(); }));
  // The refusal names the limit and the key, under the error picture.
  EXPECT_EQ(watch.Texts().back(),
            u"Not enough macro memory on the keyboard: its keys and gestures can play at most 10 different macros. "
            u"Not changed: keyboard key Z.");
  EXPECT_TRUE(watch.Errors().back());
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
  ASSERT_TRUE(PumpUntil([&] { return !watch.Texts().empty(); }));
  const std::u16string told = watch.Texts().back();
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

// Macros read from files whose lists hold an event of key 0 (the recorder
// never writes one): the keyboard ends the list where the editor does, at
// the first event whose key byte and delay are both 0, and leaves out a
// step of key 0 inside it, which has no key to send; so it plays the events
// the editor shows and no key is left down. Every delay is 20 ms: a press is
// 14 and the key's usage, a release 94 and the usage; the list ends with 00.
TEST_F(KbKeys, TheKeyboardPlaysAMacroFromAFileUpToWhereTheEditorEndsItsList) {
  const struct {
    const char* what;
    std::vector<MACRO_EVENT> events;
    int shown;  // events the editor shows
    const char* bank;
  } cases[] = {
      {"a step of key 0 with a delay inside the list",
       {MakeMacroEvent('A', 1, 20), MakeMacroEvent(0, 0, 50), MakeMacroEvent('A', 0, 20), MakeMacroEvent('B', 1, 20),
        MakeMacroEvent('B', 0, 20)},
       5,
       "00 01 14 04 94 04 14 05 94 05 00 00"},
      {"a key event of key 0 without a delay, then a press",
       {MakeMacroEvent('A', 1, 20), MakeMacroEvent('A', 0, 20), MakeMacroEvent(0x100, 1, 0), MakeMacroEvent('X', 1, 20)},
       2,
       "00 01 14 04 94 04 00 00"},
  };
  for (DWORD i = 0; i < std::size(cases); ++i) {
    ST_MACRO m = MakeMacro((u"file" + std::u16string(1, char16_t(u'a' + i))).c_str(), 0x600 + i, {});
    std::copy(cases[i].events.begin(), cases[i].events.end(), m.Events);
    macros.push_back(m);
  }
  Start();
  KeyMode();
  for (DWORD i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const ST_MACRO* loaded = FindMacro(0x600 + i);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(RowEventCount(MacroToRows(*loaded, CurrentMacroLimits())), c.shown);
    PickMacro('Q', 0x600 + i);
    ASSERT_EQ(Key('Q').dwMacroId, 0x600 + i);
    Apply();
    EXPECT_EQ(Word('Q'), "10000100");
    char buffer[4096] = {};
    sim.SimDeviceQuery("keyboard", "bank CC", buffer, sizeof buffer);
    const testhex::Bytes bank = testhex::FromHex(buffer), want = testhex::FromHex(c.bank);
    ASSERT_GE(bank.size(), 128u);
    EXPECT_EQ(testhex::Bytes(bank.begin(), bank.begin() + long(want.size())), want);
    EXPECT_EQ(testhex::Bytes(bank.begin() + long(want.size()), bank.begin() + 128),
              testhex::Bytes(128 - want.size(), 0))
        << "nothing after the end";
  }
}

// A stored profile whose keys and gestures play more distinct macros than
// the keyboard has buffers (ten): the first ten in key order get buffers 1
// to 10; the eleventh key and a gesture with a twelfth are sent without
// function (00000000), and the one message of the Apply names them, as it
// names keys whose macro is missing.
TEST_F(KbKeys, KeysWhoseMacroFindsNoBufferAreSentWithoutFunctionAndNamedAtApply) {
  for (DWORD i = 0; i < 12; ++i) macros.push_back(Macro(0x400 + i, (u"m" + std::u16string(1, u'a' + i)).c_str()));
  Start();
  PROFILE* p = GetCurProfile();
  const std::vector<int> keys = GiveKeysMacros(11, 0x400);
  ASSERT_EQ(keys.size(), 11u);
  const int gesture = 0;
  {
    CProfileLock lock;
    p->Kb.GestKeys[gesture].dwFuncCode = 0x05000000;
    p->Kb.GestKeys[gesture].dwMacroId = 0x40B;
  }
  const int gestureWord = Kb475GestureWords(p->Kb.GestKeys, g_defKEY, KB_KEY_SLOTS)[gesture];
  ASSERT_GE(gestureWord, 0) << "the gesture has a place of its own";
  boxes.Clear();
  Apply();
  const auto word = [this](int index) {
    char buffer[64] = {};
    sim.SimDeviceQuery("keyboard", ("word " + std::to_string(index)).c_str(), buffer, sizeof buffer);
    return std::string(buffer);
  };
  for (size_t n = 0; n < 10; ++n)
    EXPECT_EQ(word(g_defKEY[keys[n]].dwMatrixInx), StrFormat("100001%02X", unsigned(n))) << n;
  EXPECT_EQ(word(g_defKEY[keys[10]].dwMatrixInx), "00000000");
  EXPECT_EQ(word(gestureWord), "00000000");
  std::u16string text = GetXmlText(u"config", u"tc_kb_apply_left_out"), key = GetXmlText(u"config", u"tc_export_kb_key"),
                 named = GetXmlText(u"config", u"tc_gest_name");
  ASSERT_FALSE(text.empty() || key.empty() || named.empty());
  auto filled = [](std::u16string t, const char16_t* at, const std::u16string& arg) {
    return t.replace(t.find(at), 2, arg);
  };
  const std::u16string list = filled(key, u"%1", GetKeyFunctionText(g_defKEY[keys[10]])) + u"; " +
                              filled(named, u"%1", FromUtf8(std::to_string(gesture + 1)));
  const std::vector<std::string> told = boxes.Texts();
  EXPECT_EQ(std::count(told.begin(), told.end(), ToUtf8(filled(filled(text, u"%1", u"10"), u"%2", list))), 1)
      << testing::PrintToString(told);
}

// The picker open on a key that plays a macro while the user renames the
// macro's file with the file manager: its caption, the name the desktop lists
// the window under and its macro page name the file as it is now.
TEST_F(KbKeys, ThePickerOpenOnAKeyNamesItsMacroAsTheFileIsRenamed) {
  macros = {Macro(0x321, u"burst")};
  Start();
  KeyMode();
  PickMacro('W', 0x321);
  ASSERT_EQ(Key('W').dwMacroId, 0x321u);
  const std::u16string caption = g_Text.tc_kb(3) + g_Text.tc_mac_def() + u" - volley";
  Pick('W', [&](CKeyFunPickDlg* d) {
    Press(d, d->Tab(2));
    const auto listed = [d] { return ToUtf8(d->windowTitle().toStdU16String()); };
    EXPECT_EQ(listed(), ToUtf8(g_Text.tc_kb(3) + g_Text.tc_mac_def() + u" - burst"));
    std::filesystem::rename(GetMacroFolder() + "/burst.mcf", GetMacroFolder() + "/volley.mcf");
    EXPECT_TRUE(PumpUntil([&] { return d->Title() == caption; }, 0, "the caption names the file"))
        << ToUtf8(d->Title());
    EXPECT_EQ(listed(), ToUtf8(caption)) << "the window's name";
    CTreeCtrlEx& tree = d->MacroTree();
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), u"volley");
    Press(d, d->CancelButton());
  });
}

// The picker's macro page shown empty, no macro folder made yet, while the
// user moves a macro file into a new macro folder: the page offers it.
TEST_F(KbKeys, ThePickersEmptyMacroPageOffersAFileMovedIntoTheFolder) {
  Start();
  KeyMode();
  const std::string aside = GetMacroFolder() + "-drop.mcf";
  Pick('W', [&](CKeyFunPickDlg* d) {
    Press(d, d->Tab(2));
    CTreeCtrlEx& tree = d->MacroTree();
    EXPECT_EQ(tree.GetCount(), 0u);
    BYTE image[MACRO_RECORD_SIZE];
    const ST_MACRO m = Macro(0x321, u"burst");
    EncodeMacroFile(&m, image);
    EXPECT_EQ(MyWriteFile(aside, image, sizeof image), 1);
    std::filesystem::create_directories(GetMacroFolder());
    std::filesystem::rename(aside, GetMacroFolder() + "/drop.mcf");
    EXPECT_TRUE(PumpUntil([&] { return tree.GetCount() == 1; }, 0, "the page offers the file"));
    if (tree.GetRootItem()) EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), u"drop");
    Press(d, d->CancelButton());
  });
}

}  // namespace
}  // namespace mwtest

// Keyboard key assignment in the running main window against the simulated
// keyboard: a click on a key of the keyboard picture in key mode opens the
// key-function picker; a captured combination, a macro, a media function and
// the default each reach the profile and, after Apply, the keyboard's key
// matrix; one macro past what the keyboard holds is refused with a message.
#include <QApplication>
#include <QTest>

#include "core/base/messages.h"
#include "core/keys/kbkeyfun.h"
#include "core/keys/keynames.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/keyfunpickdlg.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/mwfixture.h"
#include "ui/pictures/kbcolordlg.h"

namespace mwtest {
namespace {

// The picker that opens next: `act` runs on it once it is shown.
class PickerWatch {
 public:
  using Act = std::function<void(CKeyFunPickDlg*)>;
  void Next(Act act) {
    m_act = std::move(act);
    m_seen = nullptr;
    if (!m_timer.isActive()) {
      QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
      m_timer.start(10);
    }
  }
  int opened = 0;
  ~PickerWatch() { m_timer.stop(); }

 private:
  void Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<CKeyFunPickDlg*>(w);
      if (!d || !d->isVisible() || d == m_seen) continue;
      m_seen = d;
      ++opened;
      if (Act a = std::exchange(m_act, nullptr)) a(d);
      return;
    }
  }
  QTimer m_timer;
  Act m_act;
  CKeyFunPickDlg* m_seen = nullptr;
};

void Press(CKeyFunPickDlg* d, CPngBtn& b) {
  SendMessage(d->GetSafeHwnd(), WM_COMMAND, MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(b.GetSafeHwnd()));
}

class KbKeys : public MainWndTest {
 protected:
  // The demo configuration with the keyboard alone.
  void Start() {
    std::ifstream f(MORVAK_SOURCE_DIR "/data/cfg.ini");
    std::string cfg((std::istreambuf_iterator<char>(f)), {});
    cfg = std::regex_replace(cfg, std::regex("\nMsFw=[0-9]+"), "\nMsFw=0");
    cfg = std::regex_replace(cfg, std::regex("\nPadFw=40"), "\nPadFw=0");
    prog.write("cfg.ini", cfg);
    g_szModuleDir = prog.dir();
    ASSERT_TRUE(LoadConfiguration());
    CreateAppDataFolder();
    LoadDefaultKeys();
    LoadSkinAndLangList();
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
    gVar.Opt.pszTitle = gVar.Opt.Title;
    g_pfnLog = CaptureLog;
    ASSERT_EQ(sim.SimAddDevice("keyboard", "kb475", 0x258A, 0x0049, ""), 1);
    for (const ST_MACRO& m : macros) WriteMacro(m);
    dlg = std::make_unique<CMorvakDlg>();
    dlg->OnInitDialog();
    Pump(50);
    pic = dynamic_cast<CKBColorDlg*>(dlg->PagePicture(DEV_KEYBOARD));
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(GetCurProfile(), nullptr);
  }
  void TearDown() override {
    dlg.reset();
    FreeMacroList();
    MainWndTest::TearDown();
  }
  void WriteMacro(const ST_MACRO& m) {
    MakeSureFolderExist(GetMacroFolder() + "/");
    BYTE image[MACRO_RECORD_SIZE];
    EncodeMacroFile(&m, image);
    ASSERT_EQ(MyWriteFile(MacroFilePath(GetMacroFolder(), U16Str(m.szName), ".mcf"), image, sizeof image), 1);
  }
  static ST_MACRO Macro(DWORD id, const char16_t* name) {
    ST_MACRO m{};
    m.dwMagic = MACRO_MAGIC;
    m.dwId = id;
    m.dwKey = 1;
    m.LoopCount = 1;
    U16Copy(m.szName, name);
    m.Events[0] = MakeMacroEvent('A', 1, 20);
    m.Events[1] = MakeMacroEvent('A', 0, 20);
    return m;
  }

  void KeyMode() { SendMessage(dlg->GetSafeHwnd(), WM_KB_PANEL_MODE, 0, 0); }
  // Clicks the key with the code on the picture and lets `act` run on the picker.
  void Pick(DWORD vk, PickerWatch::Act act) {
    const int slot = pic->FindKeyByVk(vk);
    ASSERT_GE(slot, 0);
    const RECT& r = pic->Slot(slot).rc;
    bool done = false;
    picker.Next([&, act](CKeyFunPickDlg* d) {
      act(d);
      done = true;
    });
    QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    Pump(20);
  }
  KeyInfo Key(DWORD vk) { return GetKbProfileKey(GetCurProfile(), pic->FindKeyByVk(vk)); }
  void Apply() {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  }
  // The keyboard's key matrix word of a key.
  std::string Word(DWORD vk) {
    const int index = g_defKEY[pic->FindKeyByVk(vk)].dwMatrixInx;
    char buffer[64] = {};
    sim.SimDeviceQuery("keyboard", ("word " + std::to_string(index)).c_str(), buffer, sizeof buffer);
    return buffer;
  }

  std::vector<ST_MACRO> macros;
  std::unique_ptr<CMorvakDlg> dlg;
  CKBColorDlg* pic = nullptr;
  PickerWatch picker;
  CMsgDlgWatch watch;
};

TEST_F(KbKeys, AClickInLightingModeOpensNoPickerAndKeyModeOpensItForTheKey) {
  Start();
  const int slot = pic->FindKeyByVk('A');
  const RECT& r = pic->Slot(slot).rc;
  picker.Next([](CKeyFunPickDlg* d) { Press(d, d->CancelButton()); });
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(r.left + 3, r.top + 3));
  Pump(100);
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

}  // namespace
}  // namespace mwtest

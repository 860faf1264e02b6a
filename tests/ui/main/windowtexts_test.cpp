// Every window of the program shows its texts whole in every language: the
// main window's pages and sections with their key panels, and each dialog,
// editor, picker and message box the program opens, each in the states that
// show other texts. The demo installation runs against the simulated mouse,
// keyboard and pad; each window is rendered onto a recording device
// (support/textfit.h) that finds texts shortened, cut, run under a control or
// into another text.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/messages.h"
#include "core/keys/keyinfo.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "core/store/store_fixture.h"
#include "core/keys/gun.h"
#include "core/keys/keynames.h"
#include "core/keys/mousefire.h"
#include "core/keys/mousegun.h"
#include "core/keys/mousekeys.h"
#include "core/keys/mouserules.h"
#include "ui/controls/popupdlg.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/chijidlg.h"
#include "ui/keys/chijimodedlg.h"
#include "ui/keys/firekeydlg.h"
#include "ui/keys/kbgestdlg.h"
#include "ui/keys/keyfunpickdlg.h"
#include "ui/keys/keymsdlg.h"
#include "ui/macros/newbulletdlg.h"
#include "ui/macros/pickbulletdlg.h"
#include "ui/macros/pickmacrodlg.h"
#include "ui/main/querydlg.h"
#include "ui/main/tempdlg.h"
#include "ui/panels/colorpaneldlg.h"
#include "ui/panels/pickclrdlg.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/mwfixture.h"
#include "ui/pictures/kbcolordlg.h"
#include "ui/support/textfit.h"

namespace mwtest {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class WindowTexts : public MainWndTest {
 protected:
  static constexpr DWORD kMacroId = 9, kBulletId = 0xC3D4;

  void TearDown() override {
    dlg.reset();
    MainWndTest::TearDown();
  }

  // The languages of the program's Text folder.
  std::vector<std::string> Languages() {
    LoadDemoConfig();
    EXPECT_GE(gVar.Lang.LangNum, 2);
    std::vector<std::string> out;
    for (int i = 0; i < gVar.Lang.LangNum; ++i) out.push_back(U8Str(gVar.Lang.List[i].folder));
    return out;
  }

  // The demo installation with all three devices, its texts in `language`.
  void Start(const std::string& language) {
    dlg.reset();
    sim.SimReset();
    LoadDemoConfig();
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/" + language + "/text.xml");
    ASSERT_EQ(sim.SimAddDevice("mouse", "mouse", 0x258A, 0x0028, ""), 1);
    ASSERT_EQ(sim.SimAddDevice("keyboard", "kb475", 0x258A, 0x0049, ""), 1);
    ASSERT_EQ(sim.SimAddDevice("pad", "pad", 0x258A, 0x0061, ""), 1);
    WriteMacro(MakeMacro(u"A", kMacroId, {MakeMacroEvent('A', 1, 20), MakeMacroEvent('A', 0, 20)}));
    MakeSureFolderExist(GetBulletDir() + "/");
    ST_MACRO b{};
    NewBulletRecord(u"A", &b, 3, 20, 30, 240, 0x0300, 0);
    b.dwId = kBulletId;
    ASSERT_EQ(save_macro_to_file_mcb(&b, GetBulletDir() + "/A.mcb", 0), 1);
    dlg = std::make_unique<CMorvakDlg>();
    dlg->OnInitDialog();
    Pump();
    where = language;
  }

  void LoadDemoConfig() {
    std::ifstream f(MORVAK_SOURCE_DIR "/data/cfg.ini");
    LoadConfig(std::string((std::istreambuf_iterator<char>(f)), {}));
  }

  void WriteMacro(const ST_MACRO& m) {
    MakeSureFolderExist(GetMacroFolder() + "/");
    BYTE image[MACRO_RECORD_SIZE];
    EncodeMacroFile(&m, image);
    ASSERT_EQ(MyWriteFile(MacroFilePath(GetMacroFolder(), U16Str(m.szName), ".mcf"), image, sizeof image), 1);
  }

  // The faults of `window` as it shows now, as `what`.
  void Look(QWidget* window, const std::string& what) {
    Pump();
    for (const std::string& f : textfit::Check(window, where + ", " + what)) faults.push_back(f);
  }

  // Runs `open`, which opens a modal window, and `body` on that window once
  // it shows; closes it after.
  static void InModal(const std::function<void()>& open, const std::function<void(QWidget*)>& body) {
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || ran) return;
      ran = true;
      Pump();
      body(w);
      if (auto* d = dynamic_cast<CPopupDlg*>(w); d && d->isVisible()) d->EndDialog(2);
    });
    poll.start(10);
    open();
    poll.stop();
    EXPECT_TRUE(ran) << "no window opened";
  }

  void Command(CPngBtn& b) {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(b.GetSafeHwnd()));
  }

  // Picks the page's device in the device list, as a click does.
  void ShowPage(int kind) {
    CTreeCtrlEx& list = dlg->DevList();
    for (HTREEITEM h = list.GetRootItem(); h; h = list.GetNextSiblingItem(h)) {
      TREE_ITEM_INFO* info = list.GetItemInfo(h);
      if (info && info->dwData == static_cast<DWORD>(kind)) {
        list.SelectItem(h);
        dlg->OnListItemClick(IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(h));
      }
    }
    Pump();
  }

  std::unique_ptr<CMorvakDlg> dlg;
  std::string where;
  std::vector<std::string> faults;
};

// The main window's three pages, each section of each page opened in turn,
// the mouse in each of its modes and the keyboard in key and lighting mode.
TEST_F(WindowTexts, TheMainWindowsPagesFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    for (int kind : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD}) {
      ShowPage(kind);
      const std::string page = kind == DEV_MOUSE ? "mouse page" : kind == DEV_KEYBOARD ? "keyboard page" : "pad page";
      for (int s = 0; s < 4; ++s) {
        CPngBtn& b = dlg->Button(("section" + std::to_string(s)).c_str());
        if (!b.isVisible()) continue;
        Command(b);
        Look(dlg.get(), page + ", section " + std::to_string(s));
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The key-function picker on each of its pages, with the modifier check boxes.
TEST_F(WindowTexts, TheKeyFunctionPickerFitsInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    for (bool checks : {false, true}) {
      CKeyFunPickDlg d(dlg.get());
      d.m_nModifierChecks = checks;
      InModal([&] { d.DoModal(); },
              [&](QWidget*) {
                for (int page = 1; page <= 4; ++page) {
                  d.SelectPage(page);
                  Look(&d, "picker page " + std::to_string(page) + (checks ? " with check boxes" : ""));
                }
              });
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The macro editor and the recoil-macro editor, each with an item selected.
TEST_F(WindowTexts, TheMacroEditorsFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    InModal([&] { Command(dlg->Button("macro")); }, [&](QWidget* w) { Look(w, "macro editor"); });
    InModal([&] { Command(dlg->Button("bullet")); }, [&](QWidget* w) { Look(w, "recoil editor"); });
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The dialogs of the mouse keys: rapid fire, the gun dialog on both pages
// and in its recoil-only form, the game-mode dialog, the key capture, the
// colour panel and swatch picker, and the macro and recoil-macro pickers.
TEST_F(WindowTexts, TheKeyDialogsFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    QWidget* owner = dlg.get();
    {
      CFirekeyDlg d(owner);
      d.m_KeyInfo = PackFireMsKey(0xF1, 10, 3);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "rapid fire"); });
    }
    for (bool recoil : {false, true}) {
      ChijiDlg d(owner);
      d.m_KeyInfo = recoil ? PackGunMsKey(ST_GUN{2, 1, 40, 30, 0x123456, 0x777777}, true) : PackFireMsKey(0xF0, 50, 0);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, recoil ? "gun dialog, recoil page" : "gun dialog"); });
    }
    {
      ChijiDlg d(owner);
      d.m_bBulletOnly = TRUE;
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "recoil-macro choice"); });
    }
    {
      ChijiModeDlg d(owner);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "game-mode dialog"); });
    }
    for (int checks : {0, 1}) {
      CMsgDlg d(owner);
      d.m_nMode = MSGDLG_KEYCOMBO;
      d.m_bModifierChecks = checks;
      d.m_strText = g_Text.tc_msg(2);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, checks ? "key capture with check boxes" : "key capture"); });
    }
    {
      CColorPanelDlg d(nullptr);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "colour panel"); });
    }
    {
      CPickClrDlg d(nullptr);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "swatch picker"); });
    }
    {
      CPickMacroDlg d(nullptr);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "macro picker"); });
    }
    {
      CPickBulletDlg d(nullptr);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "recoil-macro picker"); });
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The small dialogs of the editors: a new recoil macro, the step values, the
// wheel and movement entry.
TEST_F(WindowTexts, TheEditorsSmallDialogsFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    {
      CNewBulletDlg d(dlg.get());
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "new recoil macro"); });
    }
    const std::u16string labels[2] = {g_Text.tc_bullet(2), g_Text.tc_bullet(6)};
    for (unsigned count : {1u, 2u}) {
      int values[2] = {10, 20};
      InModal([&] { QueryValues(count, labels, values); }, [&](QWidget* w) { Look(w, "step values"); });
    }
    for (int mode : {TEMPDLG_WHEEL, TEMPDLG_MOVE}) {
      CTempDlg d(dlg.get());
      d.m_nMode = mode;
      d.m_strText = mode == TEMPDLG_WHEEL ? g_Text.tc_macro_msg23() : g_Text.tc_macro_msg24();
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "wheel or movement entry"); });
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The options dialog, and every message of the program in a message box, a
// confirmation and the text and number entries.
TEST_F(WindowTexts, TheOptionsAndMessageBoxesFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    InModal([&] { Command(dlg->Button("options")); }, [&](QWidget* w) { Look(w, "options"); });
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) {
      const std::string key = TEXT_TABLE::KeyOfSlot(slot);
      if (key.find("msg") == std::string::npos || g_Text[slot].empty()) continue;
      CMsgDlg d(dlg.get());
      d.m_nMode = MSGDLG_MESSAGE;
      d.m_strText = g_Text[slot];
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "message " + key); });
    }
    for (int mode : {MSGDLG_CONFIRM, MSGDLG_TEXT, MSGDLG_NUMBER}) {
      CMsgDlg d(dlg.get());
      d.m_nMode = mode;
      d.m_strText = g_Text.tc_msg(7);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "message box mode " + std::to_string(mode)); });
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

}  // namespace
}  // namespace mwtest

// Every window of the program shows its texts whole in every language: the
// main window's pages and sections with their key panels, and each dialog,
// editor, picker and message box the program opens, each in the states that
// show other texts. The demo installation runs against the simulated mouse,
// keyboard and pad; each window is rendered onto a recording device
// (support/textfit.h) that finds texts shortened, cut, run under a control or
// into another text.
#include <QApplication>
#include <QTest>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fstream>
#include <iterator>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "core/device/mouse/dev7163.h"
#include "core/exchange/bkm.h"
#include "core/exchange/exchange.h"
#include "core/exchange/kyg.h"
#include "core/keys/gun.h"
#include "core/keys/kbkeyfun.h"
#include "core/keys/kbmatrix.h"
#include "core/keys/kbgest.h"
#include "core/keys/keyfunpick.h"
#include "core/keys/keyinfo.h"
#include "core/keys/keynames.h"
#include "core/keys/mousefire.h"
#include "core/keys/mousegun.h"
#include "core/keys/mousekeys.h"
#include "core/keys/mouserules.h"
#include "core/store/macro.h"
#include "core/store/macroexchange.h"
#include "core/store/macrofile.h"
#include "core/store/macrorules.h"
#include "core/store/macrowrite.h"
#include "core/store/memtree.h"
#include "core/store/padblock.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/store_fixture.h"
#include "core/text/filereason.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/qt/msgwindow.h"
#include "ui/common/querydlg.h"
#include "ui/common/tempdlg.h"
#include "ui/controls/appfont.h"
#include "ui/controls/colorpaneldlg.h"
#include "ui/controls/combobtn.h"
#include "ui/controls/menuex.h"
#include "ui/controls/pickclrdlg.h"
#include "ui/controls/popupdlg.h"
#include "ui/controls/skin.h"
#include "ui/controls/uidraw.h"
#include "ui/keys/chijidlg.h"
#include "ui/keys/chijimodedlg.h"
#include "ui/keys/firekeydlg.h"
#include "ui/keys/kbgestdlg.h"
#include "ui/keys/keyfunpickdlg.h"
#include "ui/keys/keymsdlg.h"
#include "ui/lighting/ledpad.h"
#include "ui/macros/bulletdlg.h"
#include "ui/macros/macrodlg.h"
#include "ui/macros/newbulletdlg.h"
#include "ui/macros/pickbulletdlg.h"
#include "ui/macros/pickmacrodlg.h"
#include "ui/main/mainrules.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/mwfixture.h"
#include "ui/main/notifydlg.h"
#include "ui/main/progressdlg.h"
#include "ui/panels/sysdlg.h"
#include "ui/pictures/kbcolordlg.h"
#include "support/cfgtext.h"
#include "ui/support/mousemove.h"
#include "ui/support/shot.h"
#include "ui/support/textfit.h"
#include "ui/support/windowwait.h"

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

  void SetUp() override {
    MainWndTest::SetUp();
    ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/libmenuex.so", prog.file("libmenuex.so").c_str()), 0);
    ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/appfont.ttf", prog.file("appfont.ttf").c_str()), 0);
  }
  void TearDown() override {
    DestroyMenuEx();
    UnloadAppFont();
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

  // The demo installation with all three devices, its texts in `language`;
  // `configure` changes its configuration before the main window opens.
  void Start(const std::string& language, const std::function<void()>& configure = {}) {
    dlg.reset();
    sim.SimReset();
    LoadDemoConfig();
    if (configure) configure();
    // The program's font, as the program loads it from its folder.
    UnloadAppFont();
    ASSERT_TRUE(LoadAppFont());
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
    ASSERT_NE(LoadMenuExDll(), nullptr);
    OpenMainWindow(dlg);
    where = language;
  }

  void LoadDemoConfig() { LoadConfig(testsupport::BundledCfg()); }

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

  // The progress window as an Apply opens it.
  static void SetUpProgress(CProgressDlg& d) {
    d.SetSkin(ProgramSkinFilePath("progress_nr.png"), ProgramSkinFilePath("progress_ov.png"));
    d.SetBarRect(RECT{45, 101, 486, 123});
    const RECT text{15, 12, 455, 32};
    d.SetText(g_Text.tc_msg(12), &text);
    d.SetRange(0, 100);
  }

  template <class Panel>
  Panel* FindPanel(int kind) {
    for (CDevPanel* p : dlg->PagePanels(kind))
      if (auto* found = dynamic_cast<Panel*>(p)) return found;
    return nullptr;
  }

  CKeyMsDlg* MouseKeys() {
    for (CDevPanel* p : dlg->PagePanels(DEV_MOUSE))
      if (auto* k = dynamic_cast<CKeyMsDlg*>(p)) return k;
    return nullptr;
  }

  static QWidget* ShownPopup(const char* name) {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String(name) && w->isVisible()) found = w;
    return found;
  }

  // The menu shown now and each submenu it opens as the pointer rests on a
  // row, as `what`; then closes it. With `shot`, a picture of the screen
  // with the menu open is kept under that name.
  void LookAtMenu(const std::string& what, const std::string& shot = {}) {
    Pump();
    QWidget* popup = ShownPopup("MenuExPopup");
    if (!popup) {
      faults.push_back(where + ", " + what + ": no menu opened");
      return;
    }
    if (!shot.empty()) testsupport::KeepScreenShot(QString::fromStdString(where + " " + shot));
    LookAtMenuAndSubmenus(popup, what);
    DestroyMenuEx();
    Pump();
  }

  void LookAtMenuAndSubmenus(QWidget* popup, const std::string& what) {
    Look(popup, what);
    for (const textfit::DrawnText& row : textfit::Record(popup)) {
      MouseMoveTo(popup, row.ink.center().toPoint());
      Pump();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("MenuExSubmenu") && w->parentWidget() == popup)
          LookAtMenuAndSubmenus(w, what + ", submenu " + row.text.toStdString());
    }
  }

  // Each item list of every drop-down list `window` shows, opened.
  void LookAtLists(QWidget* window, const std::string& what) {
    for (CComboBtn* list : window->findChildren<CComboBtn*>()) {
      if (!list->isVisible()) continue;
      const int current = list->GetList();
      for (int l = 0; l < COMBO_LIST_COUNT; ++l) {
        list->SetList(l);
        if (list->GetCount() == 0) continue;
        list->ShowDropDown();
        LookAtMenu(what + ", list of \"" + ToUtf8(list->GetItemName(0)) + "\"");
      }
      list->SetList(current);
    }
  }

  // A right click on `item` of `list` (null: on the free space under its
  // rows), and the menu it opens.
  void LookAtContextMenu(CTreeCtrlEx& list, HTREEITEM item, const std::string& what, const std::string& shot = {}) {
    RECT rc{};
    HTREEITEM last = nullptr;
    for (HTREEITEM h = list.GetRootItem(); h; h = list.GetNextSiblingItem(h)) last = h;
    QPoint at(20, 10);
    if (item && list.GetItemRect(item, &rc, FALSE))
      at = QPoint(rc.left + 20, (rc.top + rc.bottom) / 2);
    else if (!item && last && list.GetItemRect(last, &rc, FALSE))
      at = QPoint(20, rc.bottom + 10);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
    LookAtMenu(what, shot);
  }

  static HTREEITEM FindItem(CTreeCtrlEx& list, const std::u16string& text) {
    for (HTREEITEM h = list.GetRootItem(); h; h = list.GetNextSiblingItem(h))
      if (list.GetItemText(h) == text) return h;
    return nullptr;
  }

  void Command(CPngBtn& b) {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MakeWParam(0, BN_CLICKED), reinterpret_cast<LPARAM>(b.GetSafeHwnd()));
  }

  void ShowPage(int kind) { PickDevicePage(*dlg, kind); }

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
      if (kind == DEV_KEYBOARD) {
        Look(dlg.get(), page);
        testsupport::KeepShot(dlg.get(), QString::fromStdString(language + " keyboard page"));
      }
      for (int s = 0; s < 4; ++s) {
        CPngBtn& b = dlg->Button(("section" + std::to_string(s)).c_str());
        if (!b.isVisible()) continue;
        Command(b);
        // The pointer settings with the widest of their values.
        if (CSysDlg* sys = FindPanel<CSysDlg>(DEV_MOUSE); sys && sys->isVisible()) {
          sys->DbClickBar().Thumb().SetPos(550, TRUE);
          sys->SpeedBar().Thumb().SetPos(20, TRUE);
          sys->WheelBar().Thumb().SetPos(10, TRUE);
          testsupport::KeepShot(dlg.get(), QString::fromStdString(language + " pointer settings"));
        }
        Look(dlg.get(), page + ", section " + std::to_string(s));
      }
      // Each effect of the pad, at full brightness, the widest of its captions.
      if (CLedPadDlg_Std* led = FindPanel<CLedPadDlg_Std>(DEV_PAD); led && kind == DEV_PAD) {
        for (int e = 0; e < PAD_LED_EFFECTS; ++e) {
          if (!led->EffectList().SelectByValue(e)) continue;
          SendMessage(led->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(led->EffectList().GetSafeHwnd()));
          led->BrightBar().Thumb().SetPos(0x100, TRUE);
          Look(dlg.get(), page + ", effect " + std::to_string(e));
          if (e == 0) testsupport::KeepShot(dlg.get(), QString::fromStdString(language + " pad lighting"));
        }
        // A picture of the effect list as it opens, to look at by eye.
        if (std::getenv("MORVAK_SHOT_DIR")) {
          led->EffectList().ShowDropDown();
          Pump();
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != dlg.get() && w->objectName().startsWith(QLatin1String("MenuEx")))
              testsupport::KeepShot(w, QString::fromStdString(language + " pad effect list"));
          DestroyMenuEx();
          Pump();
        }
      }
    }
    // The profile box with a name as long as a profile's name can be.
    const QString longest = QStringLiteral("Weekend Tournament2");
    ASSERT_EQ(longest.size(), PROFILE_NAME_CHARS - 1);
    {
      CProfileLock edit;
      U16Copy(GetCurProfile()->szName, longest.toStdU16String());
    }
    dlg->SelectProfileById(GetCurProfile()->dwId);
    Pump();
    ASSERT_EQ(QString::fromStdU16String(dlg->Button("profile").GetText()), longest);
    Look(dlg.get(), "profile box with a name of 19 characters");
    testsupport::KeepShot(dlg.get(), QString::fromStdString("profile box " + language));
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The DPI panel of a sensor configured with ten levels shows the eight the
// mouse receives, and the report-rate panel beside it. Eight rows fit the
// window above Reset and Apply with rows of 46 pixels (DPIH 4).
TEST_F(WindowTexts, TheDpiPanelOfATenLevelSensorFitsInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language, [this] {
      LoadConfig(testsupport::WithSectionLines(testsupport::BundledCfg(), "SENSOR_1",
                                               "DM=10\nDPIH=4\nDPI=500,750,1000,1250,1500,1750,2000,2500,3000,4000\n"
                                               "DC=255,0,0,0,0,255,0,255,0,0,255,255,255,0,255,255,255,255,"
                                               "255,128,0,128,0,255,0,128,255,255,255,128"));
    });
    ShowPage(DEV_MOUSE);
    for (int s : {0, 3}) {
      CPngBtn& b = dlg->Button(("section" + std::to_string(s)).c_str());
      ASSERT_TRUE(b.isVisible()) << s;
      Command(b);
      Look(dlg.get(), "mouse page of a ten-level sensor, section " + std::to_string(s));
      testsupport::KeepShot(dlg.get(), QString::fromStdString(language + (s == 0 ? " dpi panel" : " rate panel")));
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
    {
      // Macros waiting to be written (a full disk): each marked after its
      // name. (How a name too long for its mark gives way: the list's test.)
      constexpr DWORD kBurstId = 0x10;
      const std::u16string burst = u"Burst";
      WriteMacro(MakeMacro(burst.c_str(), kBurstId, {MakeMacroEvent('B', 1, 20), MakeMacroEvent('B', 0, 20)}));
      TakeInMacroFolders();
      CMemTree tree;
      auto full = std::make_unique<DiskFull>(1000);
      for (const auto& [name, id] : {std::pair{std::u16string(u"A"), kMacroId}, std::pair{burst, kBurstId}}) {
        {
          CProfileLock lock;
          ASSERT_NE(FindMacro(id), nullptr);
          FindMacro(id)->dwFlags |= MACRO_FLAG_SETTINGS_CHANGED;
        }
        ASSERT_EQ(WriteChangedMacro(MACRO_KIND_MACRO, &tree, tree.AddLeaf(TVI_ROOT, name, id)).status,
                  MacroWrite::Failed);
      }
      QImage shot;  // kept once there is room for the picture
      InModal([&] { Command(dlg->Button("macro")); }, [&](QWidget* w) {
        auto* ed = dynamic_cast<CMacroDlg*>(w);
        ASSERT_NE(ed, nullptr);
        const std::u16string mark = u" " + FromUtf8(MessageText(u"tc_macro_unsaved_mark", nullptr));
        for (const std::u16string& name : {std::u16string(u"A"), burst}) {
          HTREEITEM item = nullptr;
          for (HTREEITEM h = ed->MacroTree().GetRootItem(); h && !item; h = ed->MacroTree().GetNextSiblingItem(h))
            if (ed->MacroTree().GetItemText(h) == name) item = h;
          ASSERT_NE(item, nullptr) << ToUtf8(name);
          EXPECT_EQ(ed->MacroTree().ShownItemText(item), name + mark);
          if (name == burst) ed->MacroTree().SelectItem(item);  // marked and selected
        }
        Look(w, "macro editor, macros waiting to be written");
        shot = w->grab().toImage();
      });
      full.reset();
      testsupport::KeepImage(shot, QString::fromStdString(language + " macro editor unsaved mark"));
      ForgetPendingMacroWrites();
      unlink(MacroFilePath(GetMacroFolder(), burst, ".mcf").c_str());
    }
    InModal([&] { Command(dlg->Button("bullet")); }, [&](QWidget* w) {
      Look(w, "recoil editor");
      // The value box of each kind of step, each range beside its box.
      auto* ed = dynamic_cast<CBulletDlg*>(w);
      ASSERT_NE(ed, nullptr);
      const HTREEITEM leaf = ed->MacroTree().GetRootItem();
      ASSERT_NE(leaf, nullptr);
      ed->MacroTree().SelectItem(leaf);
      SendMessage(ed->GetSafeHwnd(), WM_LIST_ITEM_CLICK, IDC_BMAC_TREE, reinterpret_cast<LPARAM>(leaf));
      HTREEITEM step = ed->StepList().GetRootItem();
      for (const char* kind : {"click", "delay", "move"}) {
        ASSERT_NE(step, nullptr);
        ed->StepList().SelectItem(step);
        SendMessage(ed->GetSafeHwnd(), WM_LIST_ITEM_CLICK, IDC_BMAC_STEPS, reinterpret_cast<LPARAM>(step));
        Look(w, std::string("recoil editor, ") + kind + " step");
        testsupport::KeepShot(w, QString::fromStdString(language + " recoil editor " + kind + " step"));
        step = ed->StepList().GetNextSiblingItem(step);
      }
    });
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The loop options of both editors stand one under another, each caption
// beside its radio and taking two lines where it must: every caption keeps
// clear of the one below it, all its lines together, by more than half a
// line, more than the lines of one caption stand apart, in every language.
TEST_F(WindowTexts, TheEditorsLoopCaptionsStandClearOfEachOtherInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    const double gap = QFontMetricsF(g_AppFont).lineSpacing() * 0.6;
    const std::u16string captions[3] = {g_Text.tc_macro_loop2(), g_Text.tc_macro_loop3(), g_Text.tc_macro_loop1()};
    auto look = [&](QWidget* w, const std::string& what, int shown) {
      Pump();
      const std::vector<textfit::DrawnText> texts = textfit::Record(w);
      // The lines of one caption are drawn one after another: a run of the
      // window's own texts that together read the caption.
      std::vector<std::pair<QString, QRectF>> found;
      for (const std::u16string& c : captions) {
        const QString caption = QString::fromStdU16String(c).simplified();
        for (size_t i = 0; i < texts.size(); ++i) {
          QString read;
          QRectF ink;
          for (size_t j = i; j < texts.size() && texts[j].widget == w && read.size() < caption.size(); ++j) {
            read = (read + QLatin1Char(' ') + texts[j].text).simplified();
            ink |= texts[j].ink;
          }
          if (read == caption) {
            found.emplace_back(caption, ink);
            break;
          }
        }
      }
      if (int(found.size()) != shown) {
        faults.push_back(where + ", " + what + ": " + std::to_string(found.size()) + " loop captions drawn, not " +
                         std::to_string(shown));
        return;
      }
      std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second.top() < b.second.top(); });
      for (size_t i = 0; i + 1 < found.size(); ++i) {
        const auto& [upper, upperInk] = found[i];
        const auto& [lower, lowerInk] = found[i + 1];
        if (upperInk.bottom() + gap > lowerInk.top())
          faults.push_back(where + ", " + what + ": \"" + upper.toStdString() + "\" ends at " +
                           std::to_string(upperInk.bottom()) + ", too close over \"" + lower.toStdString() +
                           "\" from " + std::to_string(lowerInk.top()));
      }
    };
    // The macro editor offers repeating while the button is held only for a
    // mouse without a keyboard; the recoil editor never.
    const int kbFw = gVar.Opt.KbFw;
    for (bool held : {false, true}) {
      gVar.Opt.KbFw = held ? 0 : kbFw;
      InModal([&] { Command(dlg->Button("macro")); },
              [&](QWidget* w) { look(w, held ? "macro editor of a mouse alone" : "macro editor", held ? 3 : 2); });
    }
    gVar.Opt.KbFw = kbFw;
    InModal([&] { Command(dlg->Button("bullet")); }, [&](QWidget* w) { look(w, "recoil editor", 2); });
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
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        const std::string what = recoil ? "gun dialog, recoil page" : "gun dialog";
        Look(w, what);
        // The page's frame is part of the background: what is drawn on the
        // page stays inside it.
        const QRectF page(d.m_rcPageArea);
        for (const textfit::DrawnText& t : textfit::Record(w))
          if (t.ink.intersects(page) && !page.contains(t.ink))
            faults.push_back(where + ", " + what + ": \"" + t.text.toStdString() + "\" runs into the page's frame");
      });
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
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, "new recoil macro");
        // A forbidden character typed into the name: the hint over the entry.
        QTest::keyClicks(d.Edit(0), "Bu.");
        Look(w, "new recoil macro with the name hint");
        testsupport::KeepShot(w, QString::fromStdString(language + " new recoil macro name hint"));
      });
    }
    const std::u16string labels[2] = {g_Text.tc_bullet(2), g_Text.tc_bullet(6)};
    // The longest ranges the labels show.
    const VALUE_RANGE ranges[2] = {{0, 65535}, {0, 65535}};
    for (unsigned count : {1u, 2u}) {
      int values[2] = {10, 20};
      InModal([&] { QueryValues(count, labels, values, ranges); }, [&](QWidget* w) {
        Look(w, "step values");
        testsupport::KeepShot(w, QString::fromStdString(language + " step values " + std::to_string(count)));
      });
    }
    for (int mode : {TEMPDLG_WHEEL, TEMPDLG_MOVE}) {
      CTempDlg d(dlg.get());
      d.m_nMode = mode;
      d.m_strText = mode == TEMPDLG_WHEEL ? g_Text.tc_macro_msg23() : g_Text.tc_macro_msg24();
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "wheel or movement entry"); });
    }
    {
      // A save of a macro longer than the devices take, with the most left out.
      CMsgDlg d(dlg.get());
      d.m_nMode = MSGDLG_MESSAGE;
      d.m_strText = FromUtf8(MessageText(u"tc_macro_cut", nullptr, {"138"}));
      EXPECT_NE(d.m_strText.find(u' '), std::u16string::npos);  // read from the language's file
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, "macro save cut");
        testsupport::KeepShot(w, QString::fromStdString(language + " macro save cut"));
      });
    }
    {
      // The same cut releasing the modifiers, a button and a key still held.
      std::u16string held;
      for (DWORD vk : {160u, 163u, 164u, 92u, 240u, DWORD('P')}) held += (held.empty() ? u"" : u", ") + GetVkName(vk);
      CMsgDlg d(dlg.get());
      d.m_nMode = MSGDLG_MESSAGE;
      d.m_strText = FromUtf8(MessageText(u"tc_macro_cut_released", nullptr, {"138", ToUtf8(held)}));
      EXPECT_NE(d.m_strText.find(u' '), std::u16string::npos);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, "macro save cut with releases");
        testsupport::KeepShot(w, QString::fromStdString(language + " macro save cut with releases"));
      });
    }
    {
      // A recording stopped at the event maximum.
      CMsgDlg d(dlg.get());
      d.m_nMode = MSGDLG_MESSAGE;
      d.m_strText = g_Text.tc_macro_msg36();
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, "macro full");
        testsupport::KeepShot(w, QString::fromStdString(language + " macro full"));
      });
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
    {
      // A delay's entry with the longest range a configuration gives.
      CMsgDlg d(dlg.get());
      d.m_nMode = MSGDLG_NUMBER;
      d.m_range = {1, 65280};
      d.m_strText = RangeLabel(g_Text.tc_macro_msg12(), d.m_range);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, "delay entry");
        testsupport::KeepShot(w, QString::fromStdString(language + " delay entry"));
      });
    }
    for (int mode : {MSGDLG_CONFIRM, MSGDLG_TEXT, MSGDLG_NUMBER}) {
      CMsgDlg d(dlg.get());
      d.m_nMode = mode;
      d.m_strText = g_Text.tc_msg(7);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, "message box mode " + std::to_string(mode));
        if (mode == MSGDLG_CONFIRM) return;
        // A forbidden character typed into the entry: the hint under it.
        QTest::keyClicks(d.Edit(), "1/");
        Look(w, "message box mode " + std::to_string(mode) + " with the entry hint");
        if (mode == MSGDLG_TEXT) testsupport::KeepShot(w, QString::fromStdString(language + " name entry hint"));
      });
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// Every message that holds a name, with names as long as they can be: a
// profile's (19 characters), a macro's (39), a path (259), a list of them as
// long as an import can make it, in the boxes they show in (the
// key-configuration import's question with OK and Cancel). W is the widest
// letter. Also the keys an export left out, and an import refused for a
// folder the start-up walk does not read.
TEST_F(WindowTexts, TheMessagesThatHoldANameFitWithTheLongestNamesInEveryLanguage) {
  const std::u16string profileName(PROFILE_NAME_CHARS - 1, u'W'), macroName(MACRO_NAME_CHARS - 1, u'W');
  const std::string tail = "/Sounds/ding.wav";
  std::string path = "/home/";
  while (path.size() + tail.size() < 259) path += path.size() % 40 == 39 ? '/' : 'W';
  path += tail;
  for (const std::string& language : Languages()) {
    Start(language);
    PROFILE named{};
    U16Copy(named.szName, profileName);
    const std::vector<NOT_SAVED> notSaved = {
        {"/home/someone-with-a-long-name/.local/share/Morvak/pro.dct", FileErrorReason(ENOSPC)},
        {"/home/someone-with-a-long-name/.local/share/Morvak/curid.dct", FileErrorReason(ENOSPC),
         NotSavedFate::NotCreated}};
    const std::vector<LEFT_OUT_KEY> keys = {{1, 2, 4}, {2, 4, 20}, {-1, 0, 30}};
    // The folder an import's macros go to is named after the profile.
    const std::string folder = "BMac/" + ToUtf8(profileName) + "_12";
    std::vector<std::u16string> macros;
    for (int i = 0; i < BKM_SLOTS; ++i) macros.push_back(macroName.substr(2) + FromUtf8(StrFormat("%02d", i)));
    // A folder import that left out two of everything, of recoil macros (the
    // longer words), and one whose folder could not be opened.
    FOLDER_IMPORT everyLeft;
    everyLeft.nUnreadable = everyLeft.nUnsupported = everyLeft.nNames = everyLeft.nLinks = everyLeft.nDeep =
        everyLeft.nSpecial = everyLeft.nTooLarge = everyLeft.nNotWritten = everyLeft.nUnused =
            everyLeft.nPicturesOver = 1998;
    MACRO_IMPORT_RULES bulletRules;
    bulletRules.nKind = MACRO_KIND_BULLET;
    // Ten files named of each of two reasons, and more.
    FOLDER_COPY copyLeft{1, 1998, path.substr(0, 200), {}};
    for (int i = 0; i < 1998; ++i)
      copyLeft.failures.emplace_back(copyLeft.dest + "/" + ToUtf8(macroName) + std::to_string(i),
                                     i % 2 ? EACCES : EEXIST);
    std::vector<std::u16string> longMacros;
    for (int i = 0; i < 12; ++i) longMacros.push_back(macroName + FromUtf8(std::to_string(i)));
    // Keys an import left without their macros: mouse keys, keyboard keys and a gesture.
    CKeysLosingMacros lost;
    for (const LEFT_OUT_KEY& at : keys) {
      KeyInfo k{};
      lost.Lose(k, at);
    }
    KeyInfo gesture{};
    lost.Lose(gesture, {LEFT_OUT_KB_GESTURE, 0, 6});
    FOLDER_IMPORT notOpened;
    notOpened.failed = path;
    notOpened.err = EIO;
    // A folder import that brought in nothing, its folder named at its longest.
    FOLDER_IMPORT nothing = everyLeft;
    nothing.dest = "/home/someone/Mac/" + ToUtf8(macroName);
    // Names an import cut: twelve titles of 52 characters.
    std::vector<CUT_NAME> cutNames;
    for (int i = 0; i < 12; ++i) {
      const std::u16string title = macroName + FromUtf8(StrFormat("%02d", i)) + std::u16string(11, u'W');
      cutNames.push_back({title, title.substr(0, MACRO_NAME_CHARS - 1)});
    }
    const std::pair<std::string, std::u16string> messages[] = {
        {"key configuration import question", KeyCfgImportQuestion(named)},
        {"profile delete question", ProfileDeleteQuestion(named)},
        {"folder import brought in nothing", FolderImportMessage(FolderImport::Nothing, nothing, bulletRules)},
        {"names cut at an import", NamesCutOnImportMessage(cutNames)},
        {"profile export left out", LeftOutKeysMessage(keys, 20, u"tc_bkm_left_out", nullptr)},
        {"key configuration export left out", LeftOutKeysMessage(keys, 15, u"tc_kyg_left_out", nullptr)},
        {"import refused for a link", FromUtf8(MessageText(u"tc_import_link", nullptr, {folder}))},
        {"import refused for a long path", FromUtf8(MessageText(u"tc_import_too_long", nullptr, {folder, "256"}))},
        {"macros of an import not saved", UnsavedMacrosMessage(macros)},
        {"keys of an import left without their macros", lost.Message()},
        {"macro of an import replacing one",
         g_Text.tc_macro_msg8() + u"  " + macroName + u",  " + g_Text.tc_macro_msg35()},
        {"profile sound not opened",
         FileFailureMessage(u"tc_sound_open_failed", nullptr, path, FileErrorReason(ENOENT))},
        {"profile sound not a file", FileFailureMessage(u"tc_sound_bad_path", nullptr, path, FileErrorReason(EISDIR))},
        {"lang.ini not written", FileFailureMessage(u"tc_lang_save_failed", nullptr, path, FileErrorReason(EROFS))},
        {"profiles not written", FileFailureMessage(u"tc_cannot_write", nullptr, path, FileErrorReason(ENOSPC))},
        {"profile files not written after a change", ProfilesNotWrittenMessage(notSaved, NotWrittenAfter::Change)},
        {"profile files not written after Apply", ProfilesNotWrittenMessage(notSaved, NotWrittenAfter::Apply)},
        {"profile files not written after a profile import",
         ProfilesNotWrittenMessage(notSaved, NotWrittenAfter::ProfileImport)},
        {"profile files not written after a key settings import",
         ProfilesNotWrittenMessage(notSaved, NotWrittenAfter::KeysImport)},
        {"file kept aside",
         FromUtf8(MessageText(u"tc_kept_aside", nullptr,
                              {"keycfg.kyg", MessageText(u"tc_reason_short", nullptr, {"27747", "27748"}),
                               "keycfg.kyg.damaged-20261214-235959", path.substr(0, 200)}))},
        {"skin not loaded", FileFailureMessage(u"tc_skin_load_failed", nullptr, path, PictureFailureReason(path))},
        {"progress skin lost", FileFailureMessage(u"tc_progress_skin_loss", nullptr, path, FileErrorReason(ENOENT))},
        {"macro item path not built",
         FileFailureMessage(u"tc_get_path_failed", nullptr, path, MessageText(u"tc_reason_no_path", nullptr))},
        {"macro rename path not built",
         FileFailureMessage(u"tc_rename_no_path", nullptr, path, MessageText(u"tc_reason_no_path", nullptr))},
        {"macro rename failed", RenameFailedMessage(path, path, EEXIST)},
        {"folder picture rename failed",
         FolderRenameMessage(FolderRenameStep::Icon, EEXIST, path.substr(0, 170), ToUtf8(macroName),
                             ToUtf8(macroName))},
        {"macro file not deleted", FileFailureMessage(u"tc_delete_file_failed", nullptr, path, FileErrorReason(EIO))},
        {"macro folder not removed",
         FileFailureMessage(u"tc_remove_dir_failed", nullptr, path, FileErrorReason(EACCES))},
        {"macros not written",
         FileFailureMessage(u"tc_macro_unwritten", nullptr, path, FileErrorReason(ENOSPC)) + u"\n" +
             FileFailureMessage(u"tc_macro_unwritten", nullptr, path, FileErrorReason(EIO)) + u" " +
             FromUtf8(MessageText(u"tc_macro_unwritten_again", nullptr))},
        {"macros not written, their places taken or full",
         FileFailureMessage(u"tc_macro_unwritten", nullptr, path, MessageText(u"tc_reason_file_taken", nullptr)) +
             u"\n" + FileFailureMessage(u"tc_macro_unwritten", nullptr, path, FileErrorReason(ENOSPC)) + u" " +
             FromUtf8(MacroUnwrittenFate(MacroWrite::Taken)) + u" " +
             FromUtf8(MacroUnwrittenFate(MacroWrite::Failed))},
        {"macro not written, its file gone",
         FileFailureMessage(u"tc_macro_unwritten", nullptr, path, MessageText(u"tc_reason_file_gone", nullptr)) +
             u" " + FromUtf8(MacroUnwrittenFate(MacroWrite::Gone))},
        {"macro not written, no path",
         FileFailureMessage(u"tc_macro_unwritten", nullptr, ToUtf8(macroName), MessageText(u"tc_reason_no_path", nullptr)) +
             u" " + FromUtf8(MacroUnwrittenFate(MacroWrite::NoPath))},
        {"macros lost at the end",
         FileFailureMessage(u"tc_macro_lost_at_end", nullptr, path, FileErrorReason(ENOSPC)) + u"\n" +
             FileFailureMessage(u"tc_macro_lost_at_end", nullptr, path, MessageText(u"tc_reason_file_gone", nullptr)) +
             u"\n" +
             FileFailureMessage(u"tc_macro_lost_at_end", nullptr, path, MessageText(u"tc_reason_no_path", nullptr))},
        {"recoil macros not written",
         FileFailureMessage(u"tc_bullet_unwritten", nullptr, path, FileErrorReason(ENOSPC)) + u" " +
             FromUtf8(MacroUnwrittenFate(MacroWrite::Failed))},
        {"key configuration export without missing macros", MissingMacrosMessage(keys)},
        {"macro store full", MacroStoreFullText()},
        {"recoil macro store full", BulletStoreFullText()},
        {"event list full", MacroListFullText()},
        {"invalid name", InvalidNameText()},
        {"largest colour value", FromUtf8(MessageText(u"tc_max_rgb", nullptr))},
        {"invalid number", FromUtf8(MessageText(u"tc_temp_invalid", nullptr))},
        {"no mouse", FromUtf8(MessageText(u"tc_no_mouse", nullptr))},
        {"no keyboard", FromUtf8(MessageText(u"tc_no_keyboard", nullptr))},
        {"no pad", FromUtf8(MessageText(u"tc_no_pad", nullptr))},
        {"apply failed", FromUtf8(MessageText(u"tc_update_failed", nullptr))},
        {"sensor error", FromUtf8(MessageText(u"tc_sensor_error", nullptr))},
        {"sensor not supported", FromUtf8(MessageText(u"tc_sensor_unsupported", nullptr, {"9800"}))},
        {"sensor not matched", FromUtf8(SensorUnmatchText(0x9800, 0x3050))},
        {"value out of range", FromUtf8(MessageText(u"tc_value_range", nullptr, {"-2147483648", "2147483647"}))},
        {"device not opened", FromUtf8(DeniedDeviceMessage({path.substr(0, 200)}))},
        {"devices not opened", FromUtf8(DeniedDeviceMessage({"/dev/hidraw10", "/dev/hidraw11", "/dev/hidraw12"}))},
        {"profile export not written", BkmExportFailedMessage(path, FileErrorReason(EFBIG))},
        {"profile import folder not made", BkmCreateFailedMessage(path, FileErrorReason(EFBIG))},
        {"profile import not read", BkmOpenFailedMessage(path, FileErrorReason(EIO))},
        {"profile import cut", BkmOpenFailedMessage(path, ReadFailureReason(folders::ReadResult::Short, 0,
                                                                             {BKM_FILE_SIZE, BKM_FILE_SIZE - 1},
                                                                             BKM_FILE_SIZE))},
        {"profile import no profile", BkmInvalidMessage(path, MessageText(u"tc_reason_not_profile", nullptr))},
        {"profile export without missing macros",
         FromUtf8(MessageText(u"tc_bkm_missing", nullptr, {ToUtf8(LeftOutKeysList(keys))}))},
        {"profiles full", ProfilesFullMessage()},
        {"key configuration export not written", KygExportFailedMessage(path, FileErrorReason(ENOSPC))},
        {"key configuration not written", KygNotImportedMessage(path, path, FileErrorReason(ENOSPC), true)},
        {"key configuration import not read", KygOpenFailedMessage(path, FileErrorReason(EACCES))},
        {"key configuration import no key configuration", KygInvalidMessage(path, std::string(
             MessageText(u"tc_reason_not_keycfg", nullptr)))},
        {"macro import not opened", MacroImportMessage(MacroImport::CannotOpen, path, FileErrorReason(ELOOP))},
        {"macro import not read", MacroImportMessage(MacroImport::CannotRead, path, FileErrorReason(EROFS))},
        {"macro import no macro", MacroImportMessage(MacroImport::NotMacro, path, NotMacroFileReason())},
        {"macro import mouse buttons", MacroImportMessage(MacroImport::Unsupported, path, UnsupportedMouseReason())},
        {"macro export not copied", MacroExportMessage(path, path, ENOTDIR)},
        {"recoil macro export not written", MacroExportMessage({}, path, 200)},
        {"folder import left out", FolderImportMessage(FolderImport::Ok, everyLeft, bulletRules)},
        {"folder import not opened", FolderImportMessage(FolderImport::CannotOpen, notOpened, {})},
        {"folder import too deep", FolderImportMessage(FolderImport::TooDeep, notOpened, {})},
        {"folder into itself", FolderIntoItselfMessage()},
        {"folder export failed", FolderExportFailedMessage(path, path, EACCES)},
        {"folder copy left out", FolderCopyMessage(copyLeft)},
        {"macros longer than the editor keeps", MacrosLongerThanEditorMessage(168, longMacros)},
        {"import of an invalid name", ImportInvalidNameMessage(path)},
        {"name taken, not renamed",
         RefusalMessage(g_Text.tc_macro_msg8(),
                        {u"tc_refused_rename", nullptr, {ToUtf8(macroName), ToUtf8(macroName)}})},
        {"name taken, not created",
         RefusalMessage(g_Text.tc_macro_msg8(), {u"tc_refused_new", nullptr, {ToUtf8(macroName)}})},
        {"name taken, not imported", RefusalMessage(g_Text.tc_macro_msg8(), {u"tc_refused_import", nullptr, {path}})},
        {"macro in use, not deleted",
         RefusalMessage(g_Text.tc_macro_msg18(), {u"tc_refused_delete_used", nullptr,
                                                  {ToUtf8(macroName), ToUtf8(LeftOutKeysList({{2, 4, 20}})),
                                                   ToUtf8(profileName)}})},
        {"macro file kept, not deleted",
         RefusalMessage(g_Text.tc_macro_msg18(), {u"tc_refused_delete_kept", nullptr, {path}})},
        {"profile name taken, not added", ProfileNotAddedMessage(profileName, named)},
        {"profile name taken, not renamed",
         FromUtf8(MessageText(u"tc_profile_not_renamed", nullptr,
                              {ToUtf8(profileName), ToUtf8(profileName), ToUtf8(profileName)}))},
        {"profile name taken, not imported", ProfileNotImportedMessage(path, profileName, named)},
        {"close with unsaved files question",
         CloseNotSavedQuestion({{"/home/someone-with-a-long-name/.local/share/Morvak/pro.dct", FileErrorReason(ENOSPC)},
                                {"/home/someone-with-a-long-name/.local/share/Morvak/curid.dct",
                                 FileErrorReason(ENOSPC), NotSavedFate::NotCreated}})},
        {"close with unsaved macros question",
         CloseNotSavedQuestion({{path, MessageText(u"tc_reason_file_gone", nullptr), NotSavedFate::LeftAsGone},
                                {path, MessageText(u"tc_reason_no_path", nullptr), NotSavedFate::NotCreated},
                                {path, MessageText(u"tc_reason_file_taken", nullptr), NotSavedFate::Stays}})},
        // A macro file on a disk that is away, at the longest path, under the
        // advice where no disk is full.
        {"close with a macro file on a disk that is away question",
         CloseNotSavedQuestion({{path, FileErrorReason(ENOMEDIUM), NotSavedFate::Stays}})},
        {"macro delete question", FromUtf8(MessageText(u"tc_delete_macro", nullptr, {ToUtf8(macroName)}))},
        {"recoil macro delete question", FromUtf8(MessageText(u"tc_delete_bullet", nullptr, {ToUtf8(macroName)}))},
        {"folder delete question",
         FromUtf8(MessageText(u"tc_delete_folder", nullptr, {ToUtf8(macroName + u"/" + macroName)}))},
    };
    for (const auto& [what, text] : messages) {
      CMsgDlg d(dlg.get());
      const bool question = what.find("question") != std::string::npos;
      d.m_nMode = question ? MSGDLG_CONFIRM : MSGDLG_MESSAGE;
      // Failures, refusals and what an import left out show with the error
      // picture.
      d.m_bError = what.find("failed") != std::string::npos || what.find("not ") != std::string::npos ||
                   what.find("left out") != std::string::npos || what == "profiles full" ||
                   what == "folder import brought in nothing";
      d.m_strText = text;
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, what);
        testsupport::KeepShot(w, QString::fromStdString(language + " " + what));
        if (question && testsupport::WaitExposed(w))
          testsupport::KeepScreenShot(QString::fromStdString(
              "screen " + language + " " + what + (QGuiApplication::platformName() == "xcb" ? " x11" : " wayland")));
      });
    }
    {
      // A rename: the box starts with the name, selected whole. (Its fit is
      // the entry's, looked at above; the selection's band would read as a
      // cover here.)
      CMsgDlg d(dlg.get());
      d.m_nMode = MSGDLG_TEXT;
      d.m_strText = g_Text.tc_macro_msg11();
      d.m_strInput = u"Burst of three, short pause";
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        EXPECT_EQ(d.Edit()->selectedText(), "Burst of three, short pause");
        testsupport::KeepShot(w, QString::fromStdString(language + " rename entry " +
                                                        QGuiApplication::platformName().toStdString()));
      });
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The messages of what the devices' macro buffers hold: a mouse key refused
// past the buffers (each firmware's limit), the keys an Apply left without
// function (also for a missing macro), a macro the keyboard or mouse plays cut and
// imported macros cut to their record; and the keyboard gestures of stored
// profiles moved off a key's place.
TEST_F(WindowTexts, TheMacroBufferMessagesFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    for (const char16_t* key : {u"tc_ms_macro_limit_shared", u"tc_ms_macro_limit_type1", u"tc_ms_macro_limit_apart",
                                u"tc_ms_apply_left_out_shared", u"tc_ms_apply_left_out_apart", u"tc_kb_apply_left_out", u"tc_kb_macro_cut",
                                u"tc_ms_macro_cut", u"tc_apply_missing_macros", u"tc_gest_moved", u"tc_gest_moved_item", u"tc_gest_name",
                                u"tc_import_macro_cut"})
      EXPECT_FALSE(GetXmlText(u"config", key).empty()) << language << " " << ToUtf8(key);
    const std::vector<LEFT_OUT_KEY> keys = {{1, 2, 4}, {1, 2, 19}, {1, 2, 20}};
    const std::pair<std::string, std::u16string> messages[] = {
        {"macro limit shared", MacroCapacityText(MsMacroCapacity(0x113))},
        {"macro limit type 1", MacroCapacityText(MsMacroCapacity(0x111))},
        {"macro limit apart", MacroCapacityText(MsMacroCapacity(0x112))},
        {"macro limit of a key",
         MacroLimitRefusal(MacroCapacityText(MsMacroCapacity(0x111)), LeftOutKeysList({{1, 4, 20}}))},
        {"keyboard macro limit of a key", KbMacroLimitText(87)},
        {"keyboard macro limit of a gesture", KbMacroLimitText(KB_MATRIX_KEYS + 6)},
        {"apply left out shared", LeftOutKeysMessage(keys, 10, u"tc_ms_apply_left_out_shared", nullptr)},
        {"apply left out apart", LeftOutKeysMessage(keys, 10, u"tc_ms_apply_left_out_apart", nullptr)},
        {"keyboard apply left out",
         FromUtf8(MessageText(u"tc_kb_apply_left_out", nullptr,
                              {"10", ToUtf8(LeftOutKeysList({{-1, 0, 10}, {-1, 0, 44}, {-1, 0, 87}}) + u"; " +
                                            FromUtf8(MessageText(u"tc_gest_name", nullptr, {"7"})))}))},
        {"keyboard macro cut", FromUtf8(MessageText(u"tc_kb_macro_cut", nullptr, {"168", "21"}))},
        {"mouse macro cut", FromUtf8(MessageText(u"tc_ms_macro_cut", nullptr, {"170", "167"}))},
        {"imported macros cut",
         MacrosCutOnImportMessage({u"Combo", u"Sub/" + std::u16string(MACRO_NAME_CHARS - 1, u'W'), u"Sniper"})},
        {"apply left out and missing macros",
         LeftOutKeysMessage(keys, 10, u"tc_ms_apply_left_out_apart", nullptr) + u"\n" +
             MissingMacrosMessage(LeftOutKeysList({{0, 1, 1}, {1, 4, 4}, {2, 0, 19}}))},
        {"gestures moved",
         KbGesturesMovedMessage({{std::u16string(PROFILE_NAME_CHARS - 1, u'W'), {{0, 75, 13}, {6, 79, 36}}},
                                 {u"Weekend", {{5, 80, -1}}}})},
    };
    for (const auto& [what, text] : messages) {
      CMsgDlg d(dlg.get());
      d.m_nMode = MSGDLG_MESSAGE;
      d.m_bError = what.find("limit") != std::string::npos;  // refusals
      d.m_strText = text;
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, what);
        testsupport::KeepShot(w, QString::fromStdString(language + " " + what));
      });
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The boxes that tell of a pro.dct that is kept as it is, since no copy of
// it could be kept, of profile files that are not written over, of the files
// an end with nobody to tell kept, as the
// program shows them (its own message box) with a long data folder and two
// profiles left out; also those of gestures of loaded profiles moved off a
// key's place and of the keys an Apply sent without function.
TEST_F(WindowTexts, TheProfileFileMessagesFitTheirBoxInEveryLanguage) {
  const std::string folder = "/home/someone-with-a-long-name/.local/share/MorvakGamingCenter/";
  for (const std::string& language : Languages()) {
    Start(language);
    const std::string places =
        MessageText(u"tc_prodct_place_named", nullptr, {"5", "Weekend tournament"}) + "; " +
        MessageText(u"tc_prodct_place", nullptr, {"9"});
    const std::string lost = "\n" + MessageText(u"tc_prodct_size_lost", nullptr, {places});
    const struct {
      const char* what;
      std::string text;
      UINT type;
    } shown[] = {
        {"no copy of pro.dct",
         MessageText(u"tc_prodct_nocopy", nullptr, {"pro.dct", folder, FileErrorReason(ENOSPC)}) + lost,
         MB_ICONWARNING},
        {"pro.dct not read, no copy",
         MessageText(u"tc_prodct_unread", nullptr, {"pro.dct", folder, FileErrorReason(EACCES)}), MB_ICONWARNING},
        {"files kept at the last end",
         MessageText(u"tc_kept_at_end", nullptr,
                     {MessageText(u"tc_kept_at_end_item", nullptr,
                                  {"pro.dct", "/home/someone-with-a-long-name/Sync/", "pro.dct.damaged-20240611-221530"}) +
                      "; " + MessageText(u"tc_kept_at_end_item", nullptr, {"curid.dct", folder,
                                                                           "curid.dct.damaged-20240611-221530"})}),
         MB_ICONWARNING},
        {"curid.dct not a file", MessageText(u"tc_curid_nosave", nullptr, {"curid.dct", folder}), MB_ICONERROR},
        {"gestures of loaded profiles moved",
         ToUtf8(KbGesturesMovedMessage({{u"Weekend tournament", {{0, 75, 13}, {6, 79, 36}}},
                                        {u"Office", {{6, 79, 36}}}})),
         MB_ICONWARNING},
        {"keys sent without function",
         ToUtf8(LeftOutKeysMessage({{1, 2, 4}, {1, 2, 19}}, 10, u"tc_ms_apply_left_out_shared", nullptr) +
                u"\n" + MissingMacrosMessage(LeftOutKeysList({{0, 0, 1}, {1, 2, 20}}))),
         MB_ICONWARNING},
    };
    // The program's own boxes, not the tests' recorder.
    InstallQtPlatform();
    InstallOwnMessageBox();
    for (const auto& b : shown) {
      EXPECT_NE(b.text.find(' '), std::string::npos) << b.what;  // read from the language's file
      InModal([&] { SysMessageBox(dlg->GetSafeHwnd(), b.text, "Warning", MB_OK | b.type); },
              [&](QWidget* w) {
                EXPECT_NE(dynamic_cast<CMsgDlg*>(w), nullptr) << b.what << " comes in the program's own box";
                Look(w, b.what);
                testsupport::KeepShot(w, QString::fromStdString(language + " " + b.what));
              });
    }
    SetOwnMessageBox(nullptr);
    SetMessageBoxImpl(&boxes);
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// Every caption a mouse key can show fits its button: each function of the
// key menu with every entry shown, rapid fire on each mouse button, each gun
// with each sight, a macro and a recoil macro. And each keyboard function
// fits the picker's drop-down and its caption band.
TEST_F(WindowTexts, TheKeyCaptionsFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    ShowPage(DEV_MOUSE);
    CKeyMsDlg* keys = MouseKeys();
    ASSERT_NE(keys, nullptr);
    MsMenuInputs in = GetMsMenuInputs(GetCurProfile());
    in.gunEntries = in.rgbEntry = in.rgbSwEntry = in.customKeyEntry = in.keySnipeEntry = in.exEntries = true;
    std::vector<KeyInfo> functions;
    const int exKeys[6] = {1, 2, 3, 4, 5, 6};
    const std::vector<MsMenuRow> rows = BuildMsKeyMenu(in);
    for (size_t i = 0; i < rows.size(); ++i) {
      const MsMenuRow& row = rows[i];
      const bool head = std::any_of(rows.begin(), rows.end(), [&](const MsMenuRow& r) { return r.parent == int(i); });
      KeyInfo k{};
      if (!head && GetMsPickStep(row.value) == MsPickStep::Ready && PackPlainMsKey(row.value, 1, exKeys, &k) == MsRefusal::None)
        functions.push_back(k);
    }
    for (BYTE key = VK_MS_LEFT; key <= VK_MS_TILT2; ++key) functions.push_back(PackFireMsKey(key, 10, 3));
    for (int gun = 0; gun < GUN_RECORDS; ++gun)
      for (int scope = 0; scope < 3; ++scope) functions.push_back(PackGunMsKey(ST_GUN{gun, scope, 40, 30, 0, 0}, false));
    functions.push_back(PackMacroMsKey(kMacroId));
    KeyInfo bullet{};
    bullet.dwFuncCode = MS_CODE_BULLET;
    bullet.dwMacroId = kBulletId;
    functions.push_back(bullet);
    CPngBtn& button = keys->KeyButton(0);
    for (const KeyInfo& k : functions) {
      const std::u16string caption = GetKeyFunctionText(k);
      EXPECT_FALSE(caption.empty()) << std::hex << k.dwFuncCode;
      keys->ShowKeyCaption(button, caption);
      Look(&button, "mouse key " + ToUtf8(caption));
    }
    CKeyFunPickDlg d(dlg.get());
    InModal([&] { d.DoModal(); },
            [&](QWidget*) {
              d.SelectPage(3);
              const QFontMetrics band(g_AppFont);
              for (const KEYFUN_PRESET& p : KeyFunPresets()) {
                KeyInfo k{};
                k.dwFuncCode = p.dwFuncCode;
                const std::u16string caption = GetKeyFunctionText(k);
                d.PresetList().SetText(caption, 10);
                Look(&d.PresetList(), "keyboard function " + ToUtf8(caption));
                const QString title = QString::fromStdU16String(g_Text.tc_kb(3) + caption);
                if (band.horizontalAdvance(title) > d.CaptionRect().width())
                  faults.push_back(where + ": \"" + title.toStdString() + "\" is wider than the picker's caption band");
              }
            });
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// Macro files that did not load at start-up: the message that names them
// and why (a full list, each reason once, paths as deep as the walk goes),
// and the keys whose macro and recoil macro are missing, in the panel.
TEST_F(WindowTexts, TheMacroFilesNotLoadedMessageAndMissingMacroKeysFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    const std::string folder = g_szAppDataDir + "Mac/Tournament weekend/Sniper rifles/";
    std::vector<MACRO_NOT_LOADED> list;
    for (MacroNotLoaded why :
         {MacroNotLoaded::OtherKey, MacroNotLoaded::TitleNotMoved, MacroNotLoaded::MouseKeys,
          MacroNotLoaded::FolderUnreadable, MacroNotLoaded::Link, MacroNotLoaded::NameNotHeld,
          MacroNotLoaded::NameNotUtf8, MacroNotLoaded::WrongSize, MacroNotLoaded::CannotOpen}) {
      list.push_back({folder + "Quick reload and crouch " + std::to_string(list.size() + 1) + ".mcf", why});
    }
    // A name with a line break and a direction override shows escaped.
    list.insert(list.begin(), {folder + "x.mcf\nMac/Alpha.mcf: \xE2\x80\xAE" "fdp.mcf", MacroNotLoaded::OtherKey});
    // Shown in the program's own box, as start-up shows it: it grows with its
    // text, so the whole text is in it, and the box on the screen.
    auto look = [&](const std::u16string& text, const std::string& what, bool shot) {
      EXPECT_NE(text.find(u' '), std::u16string::npos);
      CMsgDlg d(dlg.get());
      d.m_nMode = MSGDLG_MESSAGE;
      d.m_strText = text;
      InModal([&] { d.DoModal(); }, [&](QWidget* w) {
        Look(w, what);
        if (!w->screen()->availableGeometry().contains(w->frameGeometry()))
          faults.push_back(where + ", " + what + ": the box leaves the screen");
        if (shot) testsupport::KeepShot(w, QString::fromStdString(language + " " + what));
      });
    };
    const std::u16string all = MacroFilesNotLoadedMessage(list);
    EXPECT_NE(all.find(MacroNotLoadedReason(MacroNotLoaded::OtherKey)), std::u16string::npos);
    look(all, "macro files not loaded", true);
    for (MacroNotLoaded why : {MacroNotLoaded::NotRegular, MacroNotLoaded::NotWhole, MacroNotLoaded::PathTooLong})
      look(MacroFilesNotLoadedMessage({{folder + "Quick reload and crouch.mcf", why}}),
           "macro file not loaded, reason " + std::to_string(int(why)), false);

    ShowPage(DEV_MOUSE);
    CKeyMsDlg* keys = MouseKeys();
    ASSERT_NE(keys, nullptr);
    KeyInfo bullet{};
    bullet.dwFuncCode = MS_CODE_BULLET;
    bullet.dwMacroId = 0x7E0001;
    {
      CProfileLock lock;
      KeyInfo* table = GetMouseKeyTable(GetCurProfile(), -1, -1);
      ASSERT_NE(table, nullptr);
      table[2] = PackMacroMsKey(0x7E0002);
      table[3] = bullet;
    }
    keys->ShowCurrentKeys();
    Look(keys, "mouse keys with missing macros");
    EXPECT_EQ(keys->KeyButton(2).GetText(), g_Text.tc_mac_def() + u" - " + FromUtf8(MessageText(u"tc_macro_missing", "")));
    testsupport::KeepScreenShot(QString::fromStdString(language + " keys with missing macros"));
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The key menu of a mouse key in each mode, with each of its submenus, the
// notification of a mode and DPI change, and the progress window.
TEST_F(WindowTexts, TheMenusNotificationAndProgressFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    ShowPage(DEV_MOUSE);
    CKeyMsDlg* keys = MouseKeys();
    ASSERT_NE(keys, nullptr);
    for (int mode : {0, 1}) {
      GetCurProfile()->Ms.nMode = static_cast<DWORD>(mode);
      keys->LoadFromProfile(nullptr);
      const std::vector<MsMenuRow> rows = BuildMsKeyMenu(GetMsMenuInputs(GetCurProfile()));
      const std::string menu = "key menu in mode " + std::to_string(mode);
      int row = 0;
      for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].parent != MS_MENU_TOP) continue;
        const bool head = std::any_of(rows.begin(), rows.end(), [&](const MsMenuRow& r) { return r.parent == int(i); });
        if (head) {
          POINT at{100, 100};
          keys->ShowKeyMenu(&at, 0);
          Pump();
          QWidget* popup = ShownPopup("MenuExPopup");
          ASSERT_NE(popup, nullptr) << menu;
          if (row == 0) Look(popup, menu);
          QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(popup->width() / 2, row * 22 + 11));
          Pump();
          QWidget* sub = ShownPopup("MenuExSubmenu");
          ASSERT_NE(sub, nullptr) << menu << ", " << ToUtf8(rows[i].text);
          Look(sub, menu + ", submenu " + ToUtf8(rows[i].text));
          DestroyMenuEx();
          Pump();
        }
        ++row;
      }
      POINT at{100, 100};
      keys->ShowKeyMenu(&at, 0);
      Pump();
      if (QWidget* popup = ShownPopup("MenuExPopup")) Look(popup, menu);
      DestroyMenuEx();
      Pump();
    }
    CNotifyDlg* notify = dlg->NotifyDlg();
    ASSERT_NE(notify, nullptr);
    for (int b0 : {1, 2, 3}) {
      ST_DPI_LEVEL level{};
      level.dwX = level.dwY = 26000;
      const BEHAVIOR_TEXT t = BuildBehaviorLines(b0, 5, level, 0x3360);
      notify->ShowNotify(t.line4.c_str(), t.line3.c_str(), t.line2.c_str(), t.line1.c_str());
      Look(notify, "notification of mode " + std::to_string(b0));
    }
    notify->hide();
    CProgressDlg d;
    SetUpProgress(d);
    InModal([&] { d.DoModal(); }, [&](QWidget* w) { Look(w, "progress"); });
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// Every popup menu and drop-down list of the main window: the profile list
// with a name as long as a profile's name can be, the profile tools, each
// list of each page and section, and the tray's menu.
TEST_F(WindowTexts, TheMainWindowsMenusAndListsFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    // With a tray icon, whose menu the program opens itself on X11.
    Start(language, [] {
      gVar.Opt.TrayIcon = 3;
      CMorvakDlg::SetTrayAvailable(1);
    });
    {
      CProfileLock edit;
      U16Copy(GetCurProfile()->szName, std::u16string_view(u"Weekend Tournament2"));
    }
    Command(dlg->Button("profile"));
    LookAtMenu("profile list");
    Command(dlg->Button("menu"));
    LookAtMenu("profile tools", "profile tools menu");
    for (int kind : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD}) {
      ShowPage(kind);
      const std::string page = kind == DEV_MOUSE ? "mouse page" : kind == DEV_KEYBOARD ? "keyboard page" : "pad page";
      LookAtLists(dlg.get(), page);
      for (int s = 0; s < 4; ++s) {
        CPngBtn& b = dlg->Button(("section" + std::to_string(s)).c_str());
        if (!b.isVisible()) continue;
        Command(b);
        LookAtLists(dlg.get(), page + ", section " + std::to_string(s));
      }
    }
    SendMessage(dlg->GetSafeHwnd(), WM_TRAYICON_NOTIFY, 0, WM_RBUTTONUP);
    Pump();
    QMenu* tray = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) tray = m;
    if (tray) {
      Look(tray, "tray menu");
      tray->close();
    } else {
      faults.push_back(where + ": the tray's menu did not open");
    }
    Pump();
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// Every popup menu and drop-down list of the dialogs: the options' lists, the
// wheel and movement entry's list, the key-function picker's list on each
// page, the rapid-fire key menu, the keyboard gesture's function menu, the
// context menus of both editors on free space, a folder, an item and a step or
// event, and the macro editor's insert list.
TEST_F(WindowTexts, TheDialogsMenusAndListsFitInEveryLanguage) {
  for (const std::string& language : Languages()) {
    Start(language);
    QWidget* owner = dlg.get();
    InModal([&] { Command(dlg->Button("options")); }, [&](QWidget* w) { LookAtLists(w, "options"); });
    for (int mode : {TEMPDLG_WHEEL, TEMPDLG_MOVE}) {
      CTempDlg d(owner);
      d.m_nMode = mode;
      d.m_strText = mode == TEMPDLG_WHEEL ? g_Text.tc_macro_msg23() : g_Text.tc_macro_msg24();
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtLists(w, "wheel or movement entry"); });
    }
    {
      CKeyFunPickDlg d(owner);
      InModal([&] { d.DoModal(); }, [&](QWidget*) {
        for (int page = 1; page <= 4; ++page) {
          d.SelectPage(page);
          LookAtLists(&d, "picker page " + std::to_string(page));
        }
      });
    }
    {
      CFirekeyDlg d(owner);
      d.m_KeyInfo = PackFireMsKey(0xF1, 10, 3);
      InModal([&] { d.DoModal(); }, [&](QWidget*) {
        QTest::mouseClick(&d.KeyButton(), Qt::LeftButton);
        LookAtMenu("rapid-fire key menu");
      });
    }
    {
      CGestDlg gest;
      gest.Create(104, owner);
      gest.show();
      Pump();
      QTest::mouseClick(&gest.GestureButton(0), Qt::LeftButton);
      Pump();
      QTest::mouseClick(&gest.FunctionButton(), Qt::LeftButton);
      LookAtMenu("gesture function menu");
    }
    // A folder beside the macro and the recoil macro at the top.
    MakeSureFolderExist(GetBulletDir() + "/Ordner/");
    MakeSureFolderExist(GetMacroFolder() + "/Ordner/");
    // The tree's menus on its free space, the folder and the item "A" (which
    // the menu selects, so that its steps or events show).
    auto lookAtTree = [&](CTreeCtrlEx& tree, const std::string& editor) {
      const HTREEITEM folder = FindItem(tree, u"Ordner"), item = FindItem(tree, u"A");
      ASSERT_NE(folder, nullptr);
      ASSERT_NE(item, nullptr);
      LookAtContextMenu(tree, nullptr, editor + ", free space");
      LookAtContextMenu(tree, folder, editor + ", folder", editor + " folder menu");
      LookAtContextMenu(tree, item, editor + ", item");
    };
    InModal([&] { Command(dlg->Button("bullet")); }, [&](QWidget* w) {
      auto* ed = dynamic_cast<CBulletDlg*>(w);
      ASSERT_NE(ed, nullptr);
      lookAtTree(ed->MacroTree(), "recoil editor");
      LookAtContextMenu(ed->StepList(), nullptr, "recoil editor, free step space");
      LookAtContextMenu(ed->StepList(), ed->StepList().GetRootItem(), "recoil editor, step");
    });
    InModal([&] { Command(dlg->Button("macro")); }, [&](QWidget* w) {
      auto* ed = dynamic_cast<CMacroDlg*>(w);
      ASSERT_NE(ed, nullptr);
      lookAtTree(ed->MacroTree(), "macro editor");
      LookAtContextMenu(ed->EventList(), ed->EventList().GetRootItem(), "macro editor, event");
      QTest::mouseClick(&ed->InsertButton(), Qt::LeftButton);
      LookAtMenu("macro editor, insert list");
    });
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// Every dialog is listed by the desktop under its name, and as the window
// manager draws no frame around it, a dialog whose background has a caption
// band shows that name in the band, and nothing else of the dialog reaches
// into the band; one without a band has none to show.
class WindowNames : public WindowTexts {
 protected:
  // Checks the dialog `w` shows now, as `what`.
  void LookAtName(QWidget* w, const std::string& what, bool band = true) {
    auto* d = dynamic_cast<CPopupDlg*>(w);
    ASSERT_NE(d, nullptr) << what;
    Pump();
    const std::string at = where + ", " + what;
    const QString name = QString::fromStdU16String(d->WindowName());
    if (name.trimmed().isEmpty() || d->windowTitle() != name)
      faults.push_back(at + ": listed as \"" + d->windowTitle().toStdString() + "\", named \"" + name.toStdString() + "\"");
    if (!d->windowFlags().testFlag(Qt::FramelessWindowHint)) faults.push_back(at + ": framed by the window manager");
    if (!band) {
      if (!d->CaptionRect().isEmpty()) faults.push_back(at + ": a caption band on a background without one");
      return;
    }
    // A glyph may reach a pixel or two to either side of where its text starts.
    const QRect band = d->CaptionRect().adjusted(-2, 0, 2, 0);
    bool shown = false;
    // Below the band's bottom line (its first row under the band) every
    // other text starts a pixel clear of that line.
    const double below = d->CaptionRect().bottom() + 1 + 2;
    for (const textfit::DrawnText& t : textfit::Record(d)) {
      const bool isName = t.text == name && band.contains(t.ink.toAlignedRect());
      shown |= isName;
      if (!isName && t.ink.top() < below)
        faults.push_back(at + ": \"" + t.text.toStdString() + "\" reaches up to y " + std::to_string(t.ink.top()) +
                         ", into the caption band that ends at " + std::to_string(below - 2));
    }
    if (!shown) faults.push_back(at + ": \"" + name.toStdString() + "\" is not shown in its caption band");
    testsupport::KeepShot(d, QString::fromStdString(where + " " + what));
  }
};

TEST_F(WindowNames, EveryDialogShowsItsNameAloneInItsCaptionBandAndIsListedUnderIt) {
  for (const std::string& language : Languages()) {
    Start(language);
    QWidget* owner = dlg.get();
    InModal([&] { Command(dlg->Button("macro")); }, [&](QWidget* w) { LookAtName(w, "macro editor"); });
    InModal([&] { Command(dlg->Button("bullet")); }, [&](QWidget* w) { LookAtName(w, "recoil editor"); });
    InModal([&] { Command(dlg->Button("options")); }, [&](QWidget* w) { LookAtName(w, "options"); });
    for (int mode : {MSGDLG_MESSAGE, MSGDLG_CONFIRM, MSGDLG_TEXT, MSGDLG_NUMBER, MSGDLG_KEYCOMBO}) {
      CMsgDlg d(owner);
      d.m_nMode = mode;
      d.m_strText = g_Text.tc_msg(7);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "message box mode " + std::to_string(mode)); });
    }
    for (bool macroOnly : {false, true}) {
      CKeyFunPickDlg d(owner);
      d.m_bMacroOnly = macroOnly;
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, macroOnly ? "macro choice" : "key-function picker"); });
    }
    {
      CFirekeyDlg d(owner);
      d.m_KeyInfo = PackFireMsKey(0xF1, 10, 3);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "rapid fire"); });
    }
    for (bool bulletOnly : {false, true}) {
      ChijiDlg d(owner);
      d.m_bBulletOnly = bulletOnly;
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, bulletOnly ? "recoil-macro choice" : "gun dialog"); });
    }
    {
      ChijiModeDlg d(owner);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "game-mode dialog"); });
    }
    {
      CColorPanelDlg d(nullptr);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "colour panel", false); });
    }
    {
      CPickClrDlg d(nullptr);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "swatch picker"); });
    }
    {
      CPickMacroDlg d(nullptr);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "macro picker"); });
    }
    {
      CPickBulletDlg d(nullptr);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "recoil-macro picker"); });
    }
    {
      CNewBulletDlg d(owner);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "new recoil macro"); });
    }
    {
      const std::u16string labels[2] = {g_Text.tc_bullet(2), g_Text.tc_bullet(6)};
      int values[2] = {10, 20};
      InModal([&] { QueryValues(2, labels, values); }, [&](QWidget* w) { LookAtName(w, "step values"); });
    }
    {
      CTempDlg d(owner);
      d.m_nMode = TEMPDLG_MOVE;
      d.m_strText = g_Text.tc_macro_msg24();
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "movement entry"); });
    }
    {
      CProgressDlg d;
      SetUpProgress(d);
      InModal([&] { d.DoModal(); }, [&](QWidget* w) { LookAtName(w, "progress"); });
    }
  }
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

}  // namespace
}  // namespace mwtest

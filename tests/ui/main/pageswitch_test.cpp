// The device pages in the running main window with the demo's mouse,
// keyboard and pad against the simulator: each page shows exactly its own
// controls whatever page came before, and a language change gives every
// visible text of every page in the new language.
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "base/messages.h"
#include "core/app/fwcodes.h"
#include "core/store/prolist.h"
#include "mwfixture.h"
#include "ui/support/screen.h"
#include "ui/controls/combobtn.h"
#include "ui/controls/uidraw.h"
#include "ui/lighting/ledmssig.h"
#include "ui/main/morvakdlg.h"
#include "ui/support/windowwait.h"

namespace mwtest {
namespace {

using WidgetSet = std::set<const QWidget*>;

class DevicePageSwitch : public MainWndTest {
 protected:
  // `extra` goes into [OPT] before the demo's keys.
  void Start(const std::string& extra = "", const char* language = "English") {
    ASSERT_EQ(sim.SimAddDevice("keyboard", "kb475", 0x258A, 0x0049, ""), 1);
    ASSERT_EQ(sim.SimAddDevice("pad", "pad", 0x258A, 0x0061, ""), 1);
    Configure("KbFw=20\nPadFw=40\n" + extra);  // the first key wins over the demo's zeros
    LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml");
    OpenMainWindow(dlg);
    for (int kind : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD}) ASSERT_FALSE(dlg->PagePanels(kind).empty()) << kind;
    // The section buttons the configuration shows on the first page, the mouse's.
    for (const char* b : {"section0", "section1", "section2", "section3"})
      if (dlg->Button(b).isVisibleTo(dlg.get())) m_sections.insert(&dlg->Button(b));
    ASSERT_FALSE(m_sections.empty());
  }
  void TearDown() override {
    dlg.reset();
    MainWndTest::TearDown();
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  }
  void Pick(int kind) { PickDevicePage(*dlg, kind); }
  // The controls that belong to one page or another: the pages' pictures and
  // panels, the mouse's section and mode buttons and the editor buttons.
  WidgetSet DeviceControls() {
    WidgetSet all;
    for (int kind : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD})
      for (CDevPanel* p : dlg->PagePanels(kind)) all.insert(p);
    for (const char* b : {"mode1", "mode2", "mode3", "bullet", "macro", "section0", "section1", "section2", "section3"})
      all.insert(&dlg->Button(b));
    return all;
  }
  // The direct children of the main window that are shown, of `among` only
  // or of everything else.
  WidgetSet Shown(const WidgetSet& among, bool inside) {
    WidgetSet shown;
    for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisibleTo(dlg.get()) && (among.count(w) != 0) == inside) shown.insert(w);
    return shown;
  }
  // The page's own list.
  WidgetSet Own(int kind) {
    WidgetSet own;
    auto isSection = [&](const CDevPanel* p) {
      for (int i = 0; i < 4; ++i)
        if (dlg->SectionPanel(i) == p) return true;
      return false;
    };
    for (CDevPanel* p : dlg->PagePanels(kind))
      if (!isSection(p)) own.insert(p);
    if (kind == DEV_MOUSE) {
      own.insert(dlg->SectionPanel(0));  // the first section opens
      own.insert(m_sections.begin(), m_sections.end());
      const int modes = static_cast<int>(pSensorCfg->MDNUM);
      for (int i = 0; i < std::min(modes, 3); ++i) own.insert(&dlg->Button(("mode" + std::to_string(i + 1)).c_str()));
      if (MsFwHasGun()) own.insert(&dlg->Button("bullet"));
    }
    if (kind != DEV_PAD) own.insert(&dlg->Button("macro"));
    return own;
  }
  static std::string Names(const WidgetSet& s) {
    std::string out;
    for (const QWidget* w : s) {
      const auto* b = dynamic_cast<const CPngBtn*>(w);
      out += std::string(w->metaObject()->className()) + (b ? "(" + ToUtf8(b->GetText()) + ")" : "") + " ";
    }
    return out;
  }

  std::unique_ptr<CMorvakDlg> dlg;
  WidgetSet m_sections;
};

// M-K-P-M-P-K-M takes every change from one page to another once.
TEST_F(DevicePageSwitch, EveryPageShowsExactlyItsOwnControlsWhateverPageCameBefore) {
  Start();
  ASSERT_TRUE(MsFwHasGun()) << "the demo mouse has the mode and recoil buttons";
  const WidgetSet device = DeviceControls();
  const WidgetSet common = Shown(device, false);
  EXPECT_EQ(Shown(device, true), Own(DEV_MOUSE)) << Names(Shown(device, true));
  const char* names[4] = {"", "mouse", "keyboard", "pad"};
  int from = DEV_MOUSE;
  for (int to : {DEV_KEYBOARD, DEV_PAD, DEV_MOUSE, DEV_PAD, DEV_KEYBOARD, DEV_MOUSE}) {
    SCOPED_TRACE(std::string(names[from]) + " to " + names[to]);
    Pick(to);
    const WidgetSet shown = Shown(device, true), own = Own(to);
    WidgetSet extra, missing;
    std::set_difference(shown.begin(), shown.end(), own.begin(), own.end(), std::inserter(extra, extra.end()));
    std::set_difference(own.begin(), own.end(), shown.begin(), shown.end(), std::inserter(missing, missing.end()));
    EXPECT_TRUE(extra.empty()) << "shown but another page's: " << Names(extra);
    EXPECT_TRUE(missing.empty()) << "the page's but hidden: " << Names(missing);
    EXPECT_EQ(Shown(device, false), common) << "the controls of every page stay";
    from = to;
  }
}

// The part `area` (window coordinates) of the main window as the screen
// shows it, once the screen shows what the window draws there now.
QImage AreaOnScreen(QWidget* window, const QRect& area) {
  const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage shape = testsupport::ShapeMap(window);
  QImage seen;
  EXPECT_TRUE(PumpUntil(
      [&] {
        const QImage screen = testsupport::ScreenNow();
        const std::optional<QPoint> at = screen.isNull() ? std::nullopt : testsupport::FindDrawn(screen, drawn, shape, area);
        if (at) seen = screen.copy(area.translated(*at));
        return at.has_value();
      },
      0, "the screen shows the main window"));
  return seen;
}

// Another profile chosen from the profile menu, or a profile imported, while
// the keyboard or the pad page shows: that page keeps exactly its own
// controls, and the screen shows none of the mouse's sections (DPI,
// lighting, pointer, report rate) where they stand on the mouse page. Back
// on the mouse page its section opens as before. In both languages, on the
// screen of X11 and of Wayland.
TEST_F(DevicePageSwitch, AnotherProfileOnTheKeyboardOrPadPageShowsNoneOfTheMousesSections) {
  if (!testsupport::OnX11Platform() && !testsupport::OnWaylandPlatform())
    GTEST_SKIP() << "reads the screen of an X server or of weston (scripts/with-xvfb, scripts/with-weston)";
  CMsgDlgWatch msgs;
  msgs.Otherwise([](CMsgDlg* d) { Click(d->OkButton()); });
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    Start("", language);
    ASSERT_TRUE(MsFwHasGun()) << "the demo mouse redraws its sections with the mode of a profile";
    if (!dlg->isVisible()) dlg->show();
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
    // Where the mouse page shows its sections: its section buttons and the open panel.
    QRect column;
    for (const QWidget* b : m_sections) column |= b->geometry();
    column |= dlg->SectionPanel(0)->geometry();
    const WidgetSet device = DeviceControls();
    // A second profile to choose, with the same settings as the first.
    ASSERT_NE(GetCurProfile(), nullptr);
    const DWORD first = GetCurProfile()->dwId;
    DWORD secondId = 0;
    {
      PROFILE rec;
      g_ProList.NewProfile(u"Second", &rec);
      const PROFILE* second = g_ProList.AddProfile(&rec);
      ASSERT_NE(second, nullptr);
      secondId = second->dwId;
    }
    // A profile file to import on each page, exported first; the imported
    // profile is named after its file.
    const char* names[4] = {"", "mouse", "keyboard", "pad"};
    QTimer fileDialog;
    std::string bkm[4];
    for (int page : {DEV_KEYBOARD, DEV_PAD}) {
      bkm[page] = data.file(std::string(names[page]) + language + ".bkm");
      OnNextFileDialog(bkm[page], fileDialog);
      SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, 3, 2);
      ASSERT_TRUE(std::filesystem::exists(bkm[page]));
    }
    int page = 0;
    const struct {
      const char* what;
      std::function<void()> change;
    } changes[] = {
        {"another profile from the menu", [&] { SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, secondId, 1); }},
        {"the first profile again", [&] { SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, first, 1); }},
        {"a profile imported", [&] {
           OnNextFileDialog(bkm[page], fileDialog);
           SendMessage(dlg->GetSafeHwnd(), WM_MENU_PICK, 4, 2);
         }},
    };
    for (int shown : {DEV_KEYBOARD, DEV_PAD}) {
      page = shown;
      for (const auto& c : changes) {
        SCOPED_TRACE(std::string(names[page]) + " page, " + c.what);
        Pick(page);
        const QImage before = AreaOnScreen(dlg.get(), column);
        const DWORD was = GetCurProfile()->dwId;
        c.change();
        Pump();
        ASSERT_NE(GetCurProfile()->dwId, was) << "the profile did not change";
        EXPECT_EQ(Shown(device, true), Own(page)) << Names(Shown(device, true));
        const QImage after = AreaOnScreen(dlg.get(), column);
        EXPECT_TRUE(after == before) << "the screen shows something else where the mouse's sections stand";
        if (const char* dir = std::getenv("MORVAK_SHOT_DIR"))
          testsupport::ScreenNow().save(QString("%1/profile-on-%2-page-%3-%4-%5.png")
                                                .arg(dir, names[page], QString(c.what).replace(' ', '-'),
                                                     testsupport::OnWaylandPlatform() ? "wayland" : "x11",
                                                     QString(std::string(language) == "English" ? "en" : "de")));
        Pick(DEV_MOUSE);
        EXPECT_EQ(Shown(device, true), Own(DEV_MOUSE)) << Names(Shown(device, true));
      }
    }
    // The next language starts afresh, with none of these profiles.
    dlg.reset();
    std::filesystem::remove_all(g_szAppDataDir);
    sim.SimReset();
    ASSERT_EQ(sim.SimAddDevice("mouse", "mouse", 0x258A, 0x0028, ""), 1);
    m_sections.clear();
  }
  EXPECT_TRUE(msgs.Texts().empty()) << "a box showed: " << ToUtf8(msgs.Texts().front());
}

// Every caption of a shown control: a button's text, a drop-down's shown
// item and the items of each of its lists.
std::vector<std::u16string> VisibleTexts(QWidget* window) {
  std::vector<std::u16string> texts;
  for (CPngBtn* b : window->findChildren<CPngBtn*>()) {
    if (!b->isVisibleTo(window)) continue;
    if (!b->GetText().empty()) texts.push_back(b->GetText());
    if (auto* list = dynamic_cast<CComboBtn*>(b)) {
      const int shown = list->GetList();
      for (int l = 0; l < 4; ++l) {
        list->SetList(l);
        for (int i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetItemName(i));
      }
      list->SetList(shown);
    }
  }
  return texts;
}

TEST_F(DevicePageSwitch, ALanguageChangeGivesEveryShownTextOfEveryPageInTheNewLanguage) {
  Start();
  std::set<std::u16string> english;
  for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) english.insert(g_Text[slot]);
  const std::u16string game = g_Text.tc_chiji(19), recoil = g_Text.tc_bullet(4);
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) english.erase(g_Text[slot]);  // the same in both
  ASSERT_NE(game, g_Text.tc_chiji(19));
  ASSERT_NE(recoil, g_Text.tc_bullet(4));
  dlg->RetextMainWindow();

  EXPECT_EQ(dlg->Button("mode2").GetText(), g_Text.tc_chiji(19));
  EXPECT_EQ(dlg->Button("bullet").GetText(), g_Text.tc_bullet(4));
  const char* names[4] = {"", "mouse", "keyboard", "pad"};
  for (int page : {DEV_MOUSE, DEV_KEYBOARD, DEV_PAD}) {
    Pick(page);
    // Every section of the mouse page in turn, the lighting one with its
    // effect list.
    for (int section : page == DEV_MOUSE ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{-1}) {
      if (section >= 0) {
        CPngBtn& b = dlg->Button(("section" + std::to_string(section)).c_str());
        if (!b.isVisibleTo(dlg.get())) continue;
        dlg->OpenSection(section);
        Pump();
      }
      SCOPED_TRACE(std::string(names[page]) + " section " + std::to_string(section));
      for (const std::u16string& t : VisibleTexts(dlg.get()))
        EXPECT_EQ(english.count(t), 0u) << "still English: " << ToUtf8(t);
    }
  }
}

// The per-mode lighting panel (a gun mouse of family 1 and type 2, MsFw
// 0x112) keeps style lists that are not shown: each speaks the new
// language too.
TEST_F(DevicePageSwitch, ALanguageChangeGivesThePerModePanelsStyleListsShownOrNotInTheNewLanguage) {
  Start("MsFw=274\n");
  std::set<std::u16string> english;
  for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) english.insert(g_Text[slot]);
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) english.erase(g_Text[slot]);  // the same in both
  dlg->RetextMainWindow();
  CLedMsDlg_7163Sig* sig = nullptr;
  for (CDevPanel* p : dlg->PagePanels(DEV_MOUSE))
    if (auto* s = dynamic_cast<CLedMsDlg_7163Sig*>(p)) sig = s;
  ASSERT_NE(sig, nullptr);
  const int shownList = sig->SubList().GetList();
  for (int l = 0; l < 2; ++l) {
    sig->SubList().SetList(l);
    ASSERT_GT(sig->SubList().GetCount(), 0);
    for (int i = 0; i < sig->SubList().GetCount(); ++i)
      EXPECT_EQ(english.count(sig->SubList().GetItemName(i)), 0u) << ToUtf8(sig->SubList().GetItemName(i));
  }
  sig->SubList().SetList(shownList);
  dlg->OpenSection(1);
  Pump();
  for (const std::u16string& t : VisibleTexts(dlg.get()))
    EXPECT_EQ(english.count(t), 0u) << "still English: " << ToUtf8(t);
}

}  // namespace
}  // namespace mwtest

// The mouse lighting panels in the running main window against the
// simulated mouse: the demo configuration, switched by [OPT] MsFw, shows
// each of the three panels; a choice is stored in the lighting block of the
// current mouse mode, the standard panel's preview follows on the mouse
// picture at once, and after Apply the simulated mouse holds the lighting
// bytes its encoder sends. With MORVAK_SCREENSHOTS naming a folder, each
// panel is also saved there as an image for checking by eye.
#include <QApplication>
#include <QTest>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>

#include "base/messages.h"
#include "core/lighting/msledrules.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "../main/mwfixture.h"
#include "support/hexbytes.h"
#include "ui/controls/menuex.h"
#include "ui/lighting/ledms2light.h"
#include "ui/lighting/ledmssig.h"
#include "ui/lighting/ledmsstd.h"
#include "ui/main/morvakdlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/support/shot.h"

using namespace mwtest;

namespace {

// MsFw codes: below 256 with type 3 (the standard panel), family 1 of type
// 2 with the gun firmware (the per-mode panel; the demo's own 275 is of type
// 3, whose mice take the standard effects' layout), family 3 of type 1 (the
// two-zone panel).
constexpr int kFwStd = 0x03;
constexpr int kFwSig = 0x112;
constexpr int kFwTwoZone = 0x301;

class MouseLighting : public MainWndTest {
 protected:
  // `tweak` changes the loaded configuration before the window is made.
  void Start(int msFw, const std::string& extra = "", const std::function<void()>& tweak = {}) {
    Configure("MsFw=" + std::to_string(msFw) + "\n" + extra);
    if (tweak) tweak();
    dlg = std::make_unique<CMorvakDlg>();
    dlg->OnInitDialog();
    Pump();
    p = GetCurProfile();
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    DestroyMenuEx();
    dlg.reset();
    MainWndTest::TearDown();
  }
  CDevPanel* Panel() const { return dlg->SectionPanel(1); }
  CKeyMarkDlg* Picture() const { return dynamic_cast<CKeyMarkDlg*>(dlg->PagePicture(DEV_MOUSE)); }
  MS_LED_BLOCK& Block() { return *GetMsLedBlock(p); }

  // Picks the item of `value` in a drop-down as the user does.
  void Pick(CDevPanel* panel, CComboBtn& list, int value) {
    ASSERT_TRUE(list.SelectByValue(value)) << "value " << value;
    SendMessage(panel->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
  }
  void ClickButton(CDevPanel* panel, CPngBtn& b) {
    SendMessage(panel->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(b.GetSafeHwnd()));
  }
  // A slider released on `value`.
  void Slide(CDevPanel* panel, CPngSliderBar& bar, int value) {
    bar.SetPos(value);
    SendMessage(panel->GetSafeHwnd(), WM_SLIDER_POS, WPARAM(value), LPARAM(bar.GetDlgCtrlID()));
  }
  void Colour(CDevPanel* panel, CColorBtnDlg* sw, COLORREF c) {
    sw->SetColor(c);
    SendMessage(panel->GetSafeHwnd(), WM_SWATCH_COLOR, WPARAM(c), LPARAM(sw->GetId()));
  }
  void Apply() {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  }
  // The simulated mouse's general data of mode m (1-3).
  std::vector<uint8_t> General(int m) {
    char buf[1024] = {};
    sim.SimDeviceQuery("mouse", ("general " + std::to_string(m)).c_str(), buf, sizeof buf);
    return testhex::FromHex(buf);
  }
  std::vector<uint8_t> ApplyAndRead() {
    const std::vector<uint8_t> before = General(1);
    Apply();
    EXPECT_TRUE(PumpUntil([&] { return General(1) != before; })) << "Apply sent the general data";
    return General(1);
  }
  // With MORVAK_SCREENSHOTS set: the main window with the lighting section open.
  void Shot(const char* name) {
    const char* dir = std::getenv("MORVAK_SCREENSHOTS");
    if (!dir) return;
    dlg->show();
    dlg->OpenSection(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    Pump();
    dlg->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
  }

  // The popup a drop-down opened (the popup library loaded).
  static QWidget* OpenPopup() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == "MenuExPopup") return w;
    return nullptr;
  }
  // Clicks a drop-down and waits for its list to open.
  QWidget* OpenList(CComboBtn& list) {
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(10, list.height() / 2));
    QWidget* popup = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (popup = OpenPopup()) != nullptr; })) << "the list did not open";
    return popup;
  }
  // Opens a drop-down and clicks the row of `value` in its list.
  void PickFromPopup(CComboBtn& list, int value) {
    int row = -1;
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetItemValue(i) == value) row = i;
    ASSERT_GE(row, 0) << "value " << value;
    QWidget* popup = OpenList(list);
    ASSERT_NE(popup, nullptr);
    const QPoint at(20, row * COMBO_ROW_HEIGHT + COMBO_ROW_HEIGHT / 2);
    QTest::mouseMove(popup, at);
    QTest::mouseClick(popup, Qt::LeftButton, {}, at);
    ASSERT_TRUE(PumpUntil([&] { return list.GetUserData() == value && OpenPopup() == nullptr; }));
    Pump();
  }
  // With MORVAK_SHOT_DIR set: the screen, popups and all.
  static void ScreenShot(const std::string& name) { testsupport::KeepScreenShot(QString::fromStdString(name)); }

  std::unique_ptr<CMorvakDlg> dlg;
  PROFILE* p = nullptr;
};

TEST_F(MouseLighting, TheFirmwareCodeOfTheDemoChoosesEachOfTheThreePanels) {
  const struct {
    int fw;
    const std::type_info* panel;
  } cases[] = {{kFwStd, &typeid(CLedMsDlg_7163Std)},
               {kFwSig, &typeid(CLedMsDlg_7163Sig)},
               {275, &typeid(CLedMsDlg_7163Sig)},
               {0x203, &typeid(CLedMsDlg_7163Sig)},
               {kFwTwoZone, &typeid(CLedMsDlg_2Light)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fw);
    Start(c.fw);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(typeid(*Panel()), *c.panel);
    EXPECT_EQ(dynamic_cast<CLedDlg&>(*Panel()).m_pPicture, Picture());
    dlg.reset();
  }
}

TEST_F(MouseLighting, EachPanelRenamesItsListAfterALanguageChangeAndTakesANewSkin) {
  const struct {
    int fw;
    const char16_t* german;  // the name of the list's item 1
  } cases[] = {{kFwStd, u"Statisch"}, {kFwSig, u"Statisch"}, {kFwTwoZone, u"Atmen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fw);
    Start(c.fw);
    CDevPanel* panel = Panel();
    CComboBtn* list = nullptr;
    if (auto* std = dynamic_cast<CLedMsDlg_7163Std*>(panel)) list = &std->EffectList();
    if (auto* sig = dynamic_cast<CLedMsDlg_7163Sig*>(panel)) list = &sig->ModeList();
    if (auto* two = dynamic_cast<CLedMsDlg_2Light*>(panel)) list = &two->Zone(0).list;
    ASSERT_NE(list, nullptr);
    Pick(panel, *list, 1);
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
    panel->UpdateTexts();
    EXPECT_EQ(list->GetText(), c.german) << "the shown item takes its new name";
    EXPECT_EQ(list->GetUserData(), 1);
    panel->UpdateSkin();
    EXPECT_TRUE(list->HasNormalImage());
    EXPECT_EQ(list->GetUserData(), 1) << "a new skin keeps the choice";
    dlg.reset();
    LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
  }
}

TEST_F(MouseLighting, TheStandardPanelStoresPreviewsAtOnceAndTheMouseGetsTheEffectOnApply) {
  Start(kFwStd);
  auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
  ASSERT_NE(led, nullptr);
  CKeyMarkDlg* pic = Picture();
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(led->HeldEffect(), int(Block().dwEffect)) << "the profile's effect is loaded";

  // Static (effect 1) in green at brightness 3.
  Pick(led, led->EffectList(), 1);
  EXPECT_EQ(Block().dwEffect, 1u);
  ASSERT_NE(pic->Effect(), nullptr);
  EXPECT_EQ(pic->Effect()->h.id, 1) << "the preview follows at once";
  EXPECT_TRUE(led->BrightBar().isVisibleTo(led));
  EXPECT_FALSE(led->SpeedBar().isVisibleTo(led));
  Colour(led, led->Swatch(0), 0x00FF00);
  Slide(led, led->BrightBar(), 4);
  EXPECT_EQ(led->BrightCaption(), u"100 %");
  EXPECT_EQ(Block().Entry[1].clr[0], 0x00FF00u);
  EXPECT_EQ(Block().Entry[1].nLevel2, 4u);
  EXPECT_EQ(Block().Entry[1].dwColorMask & 1, 1u);
  EXPECT_EQ(pic->Effect()->fx1.colour, 0x00FF00u) << "full brightness shows the colour itself";
  Shot("mouse-standard");

  std::vector<uint8_t> g = ApplyAndRead();
  ASSERT_GE(g.size(), 52u);
  EXPECT_EQ(g[45], 2) << "effect code: the effect plus 1";
  EXPECT_EQ(g[48] >> 4, 4) << "brightness";
  EXPECT_EQ(g[49], 0x00);
  EXPECT_EQ(g[50], 0xFF) << "the colour as red, green, blue";
  EXPECT_EQ(g[51], 0x00);

  // The moving rainbow (effect 0) with its speed and direction.
  Pick(led, led->EffectList(), 0);
  EXPECT_EQ(pic->Effect()->h.id, 5);
  Slide(led, led->SpeedBar(), 3);
  ClickButton(led, led->UpButton());
  EXPECT_TRUE(led->UpButton().GetChecked());
  EXPECT_FALSE(led->DownButton().GetChecked());
  EXPECT_EQ(pic->Effect()->fx5.advance, 18);
  EXPECT_EQ(Block().Entry[0].nLevel1, 3u);
  EXPECT_EQ(Block().Entry[0].nStyle, 3u);
  Shot("mouse-standard-rainbow");
  g = ApplyAndRead();
  EXPECT_EQ(g[45], 1);
  EXPECT_EQ(g[46] & 0x0F, 3) << "speed";
  EXPECT_EQ(g[47], 1) << "upwards";
}

TEST_F(MouseLighting, TheStandardPanelKeepsTheLastColourAndNeverStoresWhatItCouldNotLoad) {
  Start(kFwStd, "ApplyNow=1\n");
  auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
  ASSERT_NE(led, nullptr);
  Pick(led, led->EffectList(), 1);
  ASSERT_TRUE(led->Swatch(0)->IsSelected());
  SendMessage(led->GetSafeHwnd(), WM_SWATCH_CLICK, 0, 0);
  EXPECT_TRUE(led->Swatch(0)->IsSelected()) << "the only colour on stays on";
  EXPECT_EQ(Block().Entry[1].dwColorMask & 0x7F, 1u);
  // With ApplyNow a slider alone reaches the mouse.
  Slide(led, led->BrightBar(), 2);
  EXPECT_TRUE(PumpUntil([&] { return General(1)[48] >> 4 == 2; })) << "the new brightness reached the mouse";

  // A hostile selected effect: nothing loads, the list shows none, nothing
  // is stored over the block.
  Block().dwEffect = 0xFFFFFFFF;
  led->LoadFromProfile(nullptr);
  EXPECT_EQ(led->EffectList().GetCurSel(), -1);
  EXPECT_EQ(led->HeldEffect(), -1);
  const MS_LED_BLOCK saved = Block();
  led->SaveToProfile(nullptr);
  EXPECT_EQ(std::memcmp(&saved, &Block(), sizeof saved), 0);
}

TEST_F(MouseLighting, WithoutShowEffectTheStandardPanelPreviewsNothingButStillStores) {
  Start(kFwStd, "", [] { gVar.Ms.ShowEffect = 0; });
  auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
  ASSERT_NE(led, nullptr);
  ASSERT_NE(Picture(), nullptr);
  Pick(led, led->EffectList(), 2);
  Slide(led, led->SpeedBar(), 2);
  EXPECT_EQ(Block().dwEffect, 2u);
  EXPECT_EQ(Block().Entry[2].nLevel1, 2u);
  EXPECT_EQ(Picture()->Effect(), nullptr) << "no record reaches the picture";
}

TEST_F(MouseLighting, TheStandardPanelKeepsAStoredEffectThatTheMaskHides) {
  Start(kFwStd, "", [] { gVar.Ms.LedMask = 1 << 2; });
  auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
  ASSERT_NE(led, nullptr);
  for (int i = 0; i < led->EffectList().GetCount(); ++i) EXPECT_NE(led->EffectList().GetItemValue(i), 2);
  Block().dwEffect = 2;
  Block().Entry[2].nLevel1 = 3;
  led->LoadFromProfile(nullptr);
  EXPECT_EQ(led->HeldEffect(), 2);
  EXPECT_EQ(led->EffectList().GetCurSel(), -1);
  Slide(led, led->SpeedBar(), 1);
  EXPECT_EQ(Block().dwEffect, 2u) << "the loaded effect, not the list's leftover";
  EXPECT_EQ(Block().Entry[2].nLevel1, 1u);
}

TEST_F(MouseLighting, ThePerModePanelStoresEachModesSettingsAndTheMouseGetsThemOnApply) {
  Start(kFwSig);
  auto* led = dynamic_cast<CLedMsDlg_7163Sig*>(Panel());
  ASSERT_NE(led, nullptr);
  Pick(led, led->ModeList(), 2);
  EXPECT_EQ(Block().dwEffect, 2u);
  EXPECT_TRUE(led->SubList().isVisibleTo(led));
  EXPECT_TRUE(led->SpeedBar().isVisibleTo(led));
  Pick(led, led->SubList(), 3);
  EXPECT_TRUE(led->LevelABar().isVisibleTo(led)) << "sub-mode 3 shows both levels";
  EXPECT_TRUE(led->LevelBBar().isVisibleTo(led));
  Slide(led, led->SpeedBar(), 4);
  EXPECT_EQ(led->SpeedCaption(), u"7S");
  Slide(led, led->LevelABar(), 8);
  Slide(led, led->LevelBBar(), 2);
  EXPECT_EQ(Block().Entry[2].nLevel1, 4u);
  EXPECT_EQ(Block().Entry[2].dwPacked, 0x00020803u);
  EXPECT_EQ(Picture()->Effect(), nullptr) << "this panel previews nothing";
  Shot("mouse-per-mode");

  const std::vector<uint8_t> g = ApplyAndRead();
  ASSERT_GE(g.size(), 123u);
  EXPECT_EQ(g[45], 0x23) << "hardware mode 2, sub-mode 3";
  EXPECT_EQ(g[46], 2);
  EXPECT_EQ(g[52], 4) << "speed";
  EXPECT_EQ(g[77], 8) << "level A";
  EXPECT_EQ(g[78], 2) << "level B";
  EXPECT_EQ(g[122], 0);

  // Mode 4 runs on its own speed bar; switching back shows mode 2's values.
  Pick(led, led->ModeList(), 4);
  EXPECT_TRUE(led->Speed2Bar().isVisibleTo(led));
  EXPECT_FALSE(led->SpeedBar().isVisibleTo(led));
  Slide(led, led->Speed2Bar(), 6);
  EXPECT_EQ(led->SpeedCaption(), u"6S");
  EXPECT_EQ(Block().Entry[4].nLevel1, 6u);
  Pick(led, led->ModeList(), 2);
  EXPECT_EQ(led->SpeedBar().GetPos(), 4);
  EXPECT_EQ(led->LevelABar().GetPos(), 8);
}

TEST_F(MouseLighting, ThePerModePanelKeepsAStoredModeTheListLacks) {
  Start(kFwSig);
  auto* led = dynamic_cast<CLedMsDlg_7163Sig*>(Panel());
  ASSERT_NE(led, nullptr);
  // Mode 2 shown first leaves its speed 4 on the bar.
  Block().dwEffect = 2;
  Block().Entry[2].nLevel1 = 4;
  led->LoadFromProfile(nullptr);
  ASSERT_EQ(led->SpeedBar().GetPos(), 4);
  Block().dwEffect = 5;
  Block().Entry[5].nLevel1 = 3;
  led->LoadFromProfile(nullptr);
  EXPECT_EQ(led->HeldMode(), 5);
  EXPECT_EQ(led->ModeList().GetCurSel(), -1) << "mode 5 has no item";
  EXPECT_TRUE(led->SpeedBar().isVisibleTo(led));
  EXPECT_EQ(led->SpeedBar().GetPos(), 3) << "mode 5 shows its own speed";
  Slide(led, led->BrightBar(), 2);
  EXPECT_EQ(Block().dwEffect, 5u) << "stored as loaded, not the list's leftover";
  EXPECT_EQ(Block().Entry[5].nLevel1, 3u);
}

// The demo mouse's lighting mode 4, picked through the real popups: its
// style list offers the mode's two styles in either language and shows the
// stored one, a fresh entry's sub-mode 0 as the first; the list opens, a
// pick is stored, saved by Apply and shown again by a new window that reads
// the profiles back from disk.
TEST_F(MouseLighting, TheStyleListOfModeFourOffersItsStylesShowsTheStoredOneAndOpens) {
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    {
      CProfileLock lock;  // fresh profiles in each language
      g_ProList.RemoveAll();
    }
    std::filesystem::remove(AppData("pro.dct"));
    std::filesystem::remove(AppData("curid.dct"));
    auto withMenus = [&] {
      if (!std::filesystem::exists(prog.file("libmenuex.so"))) {
        ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/libmenuex.so", prog.file("libmenuex.so").c_str()), 0);
      }
      ASSERT_NE(LoadMenuExDll(), nullptr);
      LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml");
    };
    Start(275, "", withMenus);
    auto* led = dynamic_cast<CLedMsDlg_7163Sig*>(Panel());
    ASSERT_NE(led, nullptr);
    ASSERT_EQ(Block().Entry[4].dwPacked & 0xFF, 0u) << "a fresh entry's sub-mode";
    dlg->show();
    dlg->OpenSection(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    Pump();
    PickFromPopup(led->ModeList(), 4);
    ASSERT_EQ(led->HeldMode(), 4);
    EXPECT_EQ(led->ModeList().GetText(), g_Text.ByKey("tc_ms2_led3"));

    CComboBtn& style = led->SubList();
    ASSERT_TRUE(style.isVisibleTo(led));
    const std::u16string solid = g_Text.ByKey("tc_ms2_led1"), fade = g_Text.ByKey("tc_ms2_led6");
    ASSERT_EQ(style.GetCount(), 2);
    EXPECT_EQ(style.GetItemName(0), solid);
    EXPECT_EQ(style.GetItemName(1), fade);
    EXPECT_EQ(style.GetText(), solid) << "sub-mode 0 shows as the first style";
    EXPECT_EQ(Block().Entry[4].dwPacked & 0xFF, 2u) << "and is stored as shown";
    EXPECT_TRUE(led->LevelABar().isVisibleTo(led));

    OpenList(style);
    ScreenShot(std::string("mouse mode 4 style list ") + language);
    PickFromPopup(style, 3);
    EXPECT_EQ(style.GetText(), fade);
    EXPECT_EQ(Block().Entry[4].dwPacked & 0xFF, 3u);
    EXPECT_TRUE(led->LevelBBar().isVisibleTo(led)) << "Fade shows the dark time";
    Apply();  // saves the profiles

    // A new window over the profile list read back from disk shows the
    // stored mode and style.
    DestroyMenuEx();
    dlg.reset();
    {
      CProfileLock lock;
      g_ProList.RemoveAll();
    }
    dlg = std::make_unique<CMorvakDlg>();
    dlg->OnInitDialog();
    Pump();
    p = GetCurProfile();
    led = dynamic_cast<CLedMsDlg_7163Sig*>(Panel());
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(Block().Entry[4].dwPacked & 0xFF, 3u);
    EXPECT_EQ(led->ModeList().GetUserData(), 4);
    EXPECT_EQ(led->SubList().GetText(), fade);
    EXPECT_EQ(led->SubList().GetUserData(), 3);
    dlg->OpenSection(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    Pump();
    ScreenShot(std::string("mouse mode 4 style read back ") + language);
    dlg.reset();
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

TEST_F(MouseLighting, TheTwoZonePanelStoresBothZonesAndTheMouseGetsThemOnApply) {
  Start(kFwTwoZone);
  auto* led = dynamic_cast<CLedMsDlg_2Light*>(Panel());
  ASSERT_NE(led, nullptr);
  CLedMsDlg_2Light::ZONE& z1 = led->Zone(0);
  CLedMsDlg_2Light::ZONE& z2 = led->Zone(1);
  Pick(led, z1.list, 1);
  Pick(led, z2.list, 3);
  EXPECT_EQ(Block().dwEffect, 0x00030001u);
  Colour(led, z1.swatch[0], 0x0000FF);
  Colour(led, z1.swatch[1], 0xFF0000);
  SendMessage(led->GetSafeHwnd(), WM_SWATCH_CLICK, 0, LED_ZONE2_SWATCH_ID + 1);  // zone 2, swatch 1 off
  Slide(led, z1.speed, 3);
  EXPECT_EQ(led->SpeedCaption(), u"3 S");
  EXPECT_EQ(Block().Entry[0].nLevel1, 3u);
  EXPECT_EQ(Block().Entry[0].clr[1], 0xFF0000u);
  EXPECT_EQ(Block().Entry[1].dwColorMask & 0x82, 0x80u) << "bit 7 always set";
  Shot("mouse-two-zone");

  const std::vector<uint8_t> g = ApplyAndRead();
  ASSERT_GE(g.size(), 110u);
  EXPECT_EQ(g[79] >> 4, 2) << "zone 1: effect 1 plus 1";
  EXPECT_EQ(g[80], 1);
  EXPECT_EQ(g[85], 3) << "zone 1 speed";
  EXPECT_EQ(g[87], 0xFF) << "zone 1's first colour, red";
  EXPECT_EQ(g[45] >> 4, 4) << "zone 2: effect 3 plus 1";
  EXPECT_EQ(g[46], 2);
}

}  // namespace


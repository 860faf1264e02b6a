// The mouse lighting panels in the running main window against the
// simulated mouse: the demo configuration, switched by [OPT] MsFw, shows
// each of the three panels; a choice is stored in the lighting block of the
// current mouse mode, the standard panel's preview follows on the mouse
// picture at once, and after Apply the simulated mouse holds the lighting
// bytes its encoder sends. With MORVAK_SCREENSHOTS naming a folder, each
// panel is also saved there as an image for checking by eye.
#include <QApplication>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>

#include "base/messages.h"
#include "core/app/fwcodes.h"
#include "core/lighting/msledrules.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "core/text/texttable.h"
#include "../main/mwfixture.h"
#include "support/hexbytes.h"
#include "ui/controls/colorpaneldlg.h"
#include "ui/controls/menuex.h"
#include "ui/lighting/ledms2light.h"
#include "ui/lighting/ledmssig.h"
#include "ui/lighting/ledmsstd.h"
#include "ui/main/morvakdlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/support/screen.h"
#include "ui/support/shot.h"
#include "ui/support/xinput.h"
#include "ui/support/windowwait.h"

using namespace mwtest;

namespace {

// MsFw codes: below 256 with type 3 (the standard panel, as every type-3
// code, the demo's own 275 among them: their mice take the standard
// effects' layout), family 1 of type 2 with the gun firmware (the per-mode
// panel), family 3 of type 1 (the two-zone panel).
constexpr int kFwStd = 0x03;
constexpr int kFwSig = 0x112;
constexpr int kFwTwoZone = 0x301;

class MouseLighting : public MainWndTest {
 protected:
  // `tweak` changes the loaded configuration before the window is made.
  void Start(int msFw, const std::string& extra = "", const std::function<void()>& tweak = {}) {
    Configure("MsFw=" + std::to_string(msFw) + "\n" + extra);
    if (tweak) tweak();
    OpenMainWindow(dlg);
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
  // Reset through its button, its question answered OK.
  void ClickReset() {
    CMsgDlgWatch watch;
    watch.Next([](CMsgDlg* d) { Click(d->OkButton()); });
    sim.SimClearTranscript();
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("reset").GetSafeHwnd()));
    ASSERT_EQ(watch.Texts().size(), 1u) << "Reset asked first";
  }
  // A new window over the profile list read back from disk.
  void Reopen() {
    dlg.reset();
    {
      CProfileLock lock;
      g_ProList.RemoveAll();
    }
    OpenMainWindow(dlg);
    p = GetCurProfile();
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
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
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
               {0x202, &typeid(CLedMsDlg_7163Sig)},
               {kFwTwoZone, &typeid(CLedMsDlg_2Light)},
               // Type 3 in any family: the standard panel.
               {0x13, &typeid(CLedMsDlg_7163Std)},
               {275, &typeid(CLedMsDlg_7163Std)},
               {0x203, &typeid(CLedMsDlg_7163Std)},
               {0x303, &typeid(CLedMsDlg_7163Std)}};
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

TEST_F(MouseLighting, TheStandardPanelKeepsTheLastColourAndReadsAnEffectItCannotShowAsItsFirst) {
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

  // A selected effect the list cannot show (hostile, or another panel's
  // record) reads on this type-3 code as the list's first effect: shown,
  // held and stored as shown.
  Block().dwEffect = 0xFFFFFFFF;
  led->LoadFromProfile(nullptr);
  EXPECT_EQ(led->HeldEffect(), 0);
  EXPECT_EQ(led->EffectList().GetCurSel(), 0);
  EXPECT_EQ(led->EffectList().GetUserData(), 0);
  led->SaveToProfile(nullptr);
  EXPECT_EQ(Block().dwEffect, 0u);
}

TEST_F(MouseLighting, OnACodeOfAnotherTypeTheStandardPanelNeverStoresWhatItCouldNotLoad) {
  Start(0x12);
  auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
  ASSERT_NE(led, nullptr);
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

// The per-mode panel's lighting mode 4, picked through the real popups: its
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
    Start(kFwSig, "", withMenus);
    auto* led = dynamic_cast<CLedMsDlg_7163Sig*>(Panel());
    ASSERT_NE(led, nullptr);
    ASSERT_EQ(Block().Entry[4].dwPacked & 0xFF, 0u) << "a fresh entry's sub-mode";
    dlg->show();
    dlg->OpenSection(1);
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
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
    Reopen();
    led = dynamic_cast<CLedMsDlg_7163Sig*>(Panel());
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(Block().Entry[4].dwPacked & 0xFF, 3u);
    EXPECT_EQ(led->ModeList().GetUserData(), 4);
    EXPECT_EQ(led->SubList().GetText(), fade);
    EXPECT_EQ(led->SubList().GetUserData(), 3);
    dlg->OpenSection(1);
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
    Pump();
    ScreenShot(std::string("mouse mode 4 style read back ") + language);
    dlg.reset();
  }
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// The demo's own mouse (type 3, MsFw 275) on the screen in either language:
// the standard panel with the type-3 effect names, Breathing's speed and
// seven colours, its list opened, and the preview running on the mouse
// picture. With MORVAK_SHOT_DIR set the screen is kept for checking by eye.
TEST_F(MouseLighting, TheDemoMouseShowsTheStandardEffectsWithTheirPreviewInEitherLanguage) {
  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    auto withMenus = [&] {
      if (!std::filesystem::exists(prog.file("libmenuex.so"))) {
        ASSERT_EQ(symlink(MORVAK_BINARY_DIR "/bin/libmenuex.so", prog.file("libmenuex.so").c_str()), 0);
      }
      ASSERT_NE(LoadMenuExDll(), nullptr);
      LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml");
    };
    Start(275, "", withMenus);
    auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
    ASSERT_NE(led, nullptr);
    dlg->show();
    dlg->OpenSection(1);
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
    Pump();
    PickFromPopup(led->EffectList(), 2);
    EXPECT_EQ(led->EffectList().GetText(), g_Text.ByKey("tc_ms_led3"));
    EXPECT_TRUE(led->SpeedBar().isVisibleTo(led));
    EXPECT_TRUE(led->Swatch(6)->isVisibleTo(led));
    EXPECT_FALSE(led->Swatch(7)->isVisibleTo(led));
    ASSERT_NE(Picture()->Effect(), nullptr);
    EXPECT_EQ(Picture()->Effect()->h.id, 3) << "the picture previews Breathing";
    EXPECT_TRUE(PumpUntil([&] { return Picture()->IsPreviewRunning(); })) << "the preview runs while shown";
    ScreenShot(std::string("mouse type-3 demo lighting ") + language);
    QWidget* popup = OpenList(led->EffectList());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(led->EffectList().GetItemName(7), g_Text.ByKey("tc_ms3_led8")) << "type 3's own name of effect 7";
    ScreenShot(std::string("mouse type-3 demo lighting list ") + language);
    DestroyMenuEx();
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

// ---- Type-3 mice on the standard panel ----

// A type-3 firmware code and the [MS] ShowReaction it runs with.
struct Type3Fw {
  int fw;
  int showReaction;
};
void PrintTo(const Type3Fw& f, std::ostream* os) {
  char text[48];
  std::snprintf(text, sizeof text, "MsFw 0x%X, ShowReaction %d", f.fw, f.showReaction);
  *os << text;
}

// One pick of the user on the standard panel of a type-3 mouse, and what
// the panel shows for it (the type-3 rows of the mouse effect option table).
struct Type3Pick {
  int effect;
  // shown controls
  bool speedShown, brightShown, dirShown, colourfulShown;
  int swatches;
  int previewId;  // the record the mouse picture runs
  // what the user sets where shown
  int speed, bright;
  bool up, colourful;
  std::vector<int> off;  // swatches the user switches off
};

// The type-3 lighting bytes of the general data for what the panel holds:
// the effect code in byte 45 (the effect plus 1, 0 for Off), then per code
// its levels as brightness:speed nibbles, the style, and its colours in use
// as red, green, blue triples. A mask marks the bits a code writes; the
// other nibble of a byte keeps the mouse's value.
struct WantByte {
  size_t at;
  uint8_t value;
  uint8_t mask;
};
std::vector<WantByte> Type3Bytes(int effect, int speed, int bright, bool up, bool colourful,
                                 const std::vector<COLORREF>& inUse, int showReaction) {
  const int code = effect == 10 ? 0 : effect + 1;
  const auto l21 = static_cast<uint8_t>(bright << 4 | speed);
  std::vector<WantByte> want = {{45, static_cast<uint8_t>(code), 0xFF}};
  auto colours = [&](size_t first, size_t triples) {
    for (size_t i = 0; i < triples; ++i) {
      const COLORREF c = i < inUse.size() ? inUse[i] : 0;
      want.push_back({first + 3 * i, GetRValue(c), 0xFF});
      want.push_back({first + 3 * i + 1, GetGValue(c), 0xFF});
      want.push_back({first + 3 * i + 2, GetBValue(c), 0xFF});
    }
  };
  switch (code) {
    case 1: want.push_back({46, l21, 0xFF}), want.push_back({47, uint8_t(up ? 1 : 0), 0xFF}); break;
    case 2: want.push_back({48, uint8_t(bright << 4), 0xF0}), colours(49, 1); break;
    case 3: want.push_back({52, l21, 0xFF}), want.push_back({53, uint8_t(inUse.size()), 0xFF}), colours(54, 7); break;
    case 4: want.push_back({75, l21, 0xFF}); break;
    case 5: want.push_back({76, l21, 0xFF}); break;
    case 6: want.push_back({77, uint8_t(bright << 4), 0xF0}), colours(78, 8); break;
    case 7: want.push_back({102, l21, 0xFF}), colours(103, 2); break;
    case 8: want.push_back({109, l21, 0xFF}); break;
    case 9: want.push_back({110, l21, 0xFF}); break;
    case 10:
      want.push_back({111, uint8_t(speed), 0x0F});
      if (showReaction == 2) {
        want.push_back({112, uint8_t(inUse.size() + (colourful ? 0x80 : 0)), 0xFF});
        colours(113, inUse.size());
      }
      break;
    default: break;
  }
  return want;
}

class Type3MouseLighting : public MouseLighting, public testing::WithParamInterface<Type3Fw> {
 protected:
  // The demo configuration with the firmware code and ShowReaction of the
  // case.
  void StartType3() {
    std::string cfg = testsupport::WithIniValue(testsupport::BundledCfgWithOnly("MsFw"), "MsFw",
                                                std::to_string(GetParam().fw));
    cfg = testsupport::WithIniValue(cfg, "ShowReaction", std::to_string(GetParam().showReaction));
    LoadConfig(cfg);
    OpenMainWindow(dlg);
    p = GetCurProfile();
    ASSERT_NE(p, nullptr);
  }
};

// Every effect the panel of a type-3 mouse offers, with each speed,
// brightness, direction and colour it shows, picked and set on the panel
// and applied: the simulated mouse's general data holds the type-3 lighting
// bytes of what the panel shows. The first Apply of the fresh profile sends
// the effect the panel shows for it, and Off, picked first, sends Off.
TEST_P(Type3MouseLighting, WhatThePanelShowsIsWhatTheMouseGetsForEveryEffectItOffers) {
  StartType3();
  const int reaction = GetParam().showReaction;
  auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
  ASSERT_NE(led, nullptr);
  CKeyMarkDlg* pic = Picture();
  ASSERT_NE(pic, nullptr);
  const int mode = GetMouseMode(p);

  // The list: the standard effects under their type-3 names; Reactive (9)
  // only with ShowReaction.
  std::vector<int> offered;
  for (int i = 0; i < led->EffectList().GetCount(); ++i) {
    offered.push_back(led->EffectList().GetItemValue(i));
    EXPECT_EQ(led->EffectList().GetItemName(i), g_Text.ByKey(MsStdEffectNameKey(offered.back(), true, 0).c_str()));
  }
  std::vector<int> want = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
  if (reaction != 0) want.insert(want.begin() + 9, 9);
  ASSERT_EQ(offered, want);
  EXPECT_EQ(led->EffectList().GetText(), g_Text.ByKey("tc_ms_led1")) << "a fresh profile shows its effect, Wave";

  // The first Apply of a fresh profile sends what the panel shows.
  {
    SCOPED_TRACE("fresh profile");
    Apply();
    const std::vector<uint8_t> g = General(mode + 1);
    ASSERT_EQ(g.size(), 140u);
    EXPECT_EQ(g[45], 1) << "Wave";
    EXPECT_EQ(g[46], led->BrightBar().GetPos() << 4 | led->SpeedBar().GetPos());
  }

  // Effect, shown speed / brightness / direction / colourful / swatches,
  // preview record, then what the user sets.
  std::vector<Type3Pick> picks = {
      {10, false, false, false, false, 0, 0, 1, 1, false, false, {}},  // Off first
      {0, true, false, true, false, 0, 5, 3, 1, true, false, {}},
      {0, true, false, true, false, 0, 5, 1, 2, false, false, {}},
      {1, false, true, false, false, 1, 1, 1, 1, false, false, {}},
      {1, false, true, false, false, 1, 1, 1, 2, false, false, {}},
      {1, false, true, false, false, 1, 1, 1, 3, false, false, {}},
      {1, false, true, false, false, 1, 1, 1, 4, false, false, {}},
      {2, true, false, false, false, 7, 3, 2, 1, false, false, {3}},
      {3, true, false, false, false, 0, 8, 1, 1, false, false, {}},
      {4, true, false, false, false, 0, 2, 3, 1, false, false, {}},
      {5, false, false, false, false, 8, 0, 1, 1, false, false, {7, 2}},
      {6, false, false, false, false, 2, 4, 1, 1, false, false, {}},
      {7, true, false, false, false, 0, 5, 2, 1, false, false, {}},
      {8, true, false, false, false, 0, 9, 3, 1, false, false, {}},
      {10, false, false, false, false, 0, 0, 1, 1, false, false, {}},
  };
  if (reaction == 2) {
    picks.push_back({9, true, false, false, true, 7, 0, 2, 1, false, true, {0, 5}});
    picks.push_back({9, true, false, false, true, 7, 0, 3, 1, false, false, {}});
  }
  for (size_t n = 0; n < picks.size(); ++n) {
    const Type3Pick& c = picks[n];
    SCOPED_TRACE(testing::Message() << "pick " << n << ", effect " << c.effect);
    Pick(led, led->EffectList(), c.effect);
    EXPECT_EQ(led->EffectList().GetText(), g_Text.ByKey(MsStdEffectNameKey(c.effect, true, 0).c_str()));
    EXPECT_EQ(led->SpeedBar().isVisibleTo(led), c.speedShown);
    EXPECT_EQ(led->BrightBar().isVisibleTo(led), c.brightShown);
    EXPECT_EQ(led->UpButton().isVisibleTo(led), c.dirShown);
    EXPECT_EQ(led->DownButton().isVisibleTo(led), c.dirShown);
    int shownSwatches = 0;
    for (int i = 0; i < MS_LED_ENTRY_COLORS; ++i) shownSwatches += led->Swatch(i)->isVisibleTo(led) ? 1 : 0;
    EXPECT_EQ(shownSwatches, c.swatches);
    ASSERT_NE(pic->Effect(), nullptr);
    EXPECT_EQ(pic->Effect()->h.id, c.previewId) << "the picture previews the pick";

    if (c.speedShown) Slide(led, led->SpeedBar(), c.speed);
    if (c.brightShown) Slide(led, led->BrightBar(), c.bright);
    if (c.dirShown) ClickButton(led, c.up ? led->UpButton() : led->DownButton());
    EXPECT_EQ(led->ColourfulCheck().isVisibleTo(led), c.colourfulShown);
    if (c.colourfulShown && (led->ColourfulCheck().GetChecked() != 0) != c.colourful)
      ClickButton(led, led->ColourfulCheck());
    std::vector<COLORREF> inUse;
    for (int i = 0; i < c.swatches; ++i) {
      const COLORREF colour = RGB(0x11 * (i + 1), 0xF0 - 0x13 * i - int(n), 0x20 + 0x17 * i + int(n));
      Colour(led, led->Swatch(i), colour);
    }
    for (int i : c.off) SendMessage(led->GetSafeHwnd(), WM_SWATCH_CLICK, 0, i);
    for (int i = 0; i < c.swatches; ++i)
      if (std::find(c.off.begin(), c.off.end(), i) == c.off.end()) inUse.push_back(led->Swatch(i)->GetColor());

    // What the panel shows, which is what it stores and the mouse gets.
    const int speed = led->SpeedBar().GetPos(), bright = led->BrightBar().GetPos();
    if (c.speedShown) {
      EXPECT_EQ(speed, c.speed);
    }
    if (c.brightShown) {
      EXPECT_EQ(bright, c.bright);
    }
    Apply();
    const std::vector<uint8_t> g = General(mode + 1);
    ASSERT_EQ(g.size(), 140u);
    const bool up = led->UpButton().GetChecked() != 0, colourful = led->ColourfulCheck().GetChecked() != 0;
    for (const WantByte& w : Type3Bytes(c.effect, speed, bright, up, colourful, inUse, reaction))
      EXPECT_EQ(g[w.at] & w.mask, w.value) << "byte " << w.at;
    EXPECT_EQ(Block().dwEffect, DWORD(c.effect)) << "stored as shown";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, Type3MouseLighting,
                         testing::Values(Type3Fw{0x13, 0}, Type3Fw{0x113, 0}, Type3Fw{0x203, 0}, Type3Fw{0x303, 0},
                                         Type3Fw{0x113, 2}),
                         [](const testing::TestParamInfo<Type3Fw>& i) {
                           char name[32];
                           std::snprintf(name, sizeof name, "MsFw%03X_ShowReaction%d", i.param.fw,
                                         i.param.showReaction);
                           return std::string(name);
                         });



// ---- Reset on every panel ----

namespace resetcase {

// What a lighting panel shows: the effect (the per-mode panel's mode, the
// two-zone panel's zone 1 effect) and the speed and brightness its bars stand
// on.
struct Shown {
  int effect, speed, bright;
};
bool operator==(const Shown& a, const Shown& b) {
  return a.effect == b.effect && a.speed == b.speed && a.bright == b.bright;
}
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "effect " << s.effect << ", speed " << s.speed << ", brightness " << s.bright;
}

// A byte of the general data the mouse holds, in the bits of `mask`.
struct Byte {
  size_t at;
  uint8_t value;
  uint8_t mask = 0xFF;
};

struct Case {
  int fw;
  // [MS] LedParam: selected effect, speed, brightness, style; none when empty.
  std::vector<int> ledParam;
  Shown shown;             // what the panel shows after Reset
  int entry;               // the entry that holds it
  std::vector<Byte> sent;  // its lighting bytes in the mouse's general data
};

}  // namespace resetcase

// Reset on the lighting panel of each firmware code family, over new-profile
// defaults the panel can show and defaults it cannot (a level past its
// slider, an effect past its list: given by [MS] LedParam or, on type-3 codes
// of families 1 and 2, by their own defaults): a profile holding them reads
// as a value the panel has; after Reset the panel shows that value, the
// profile stores it, the mouse receives it, and the profile read back from
// disk shows and holds the same.
TEST_F(MouseLighting, ResetStoresAndSendsWhatEachLightingPanelShows) {
  using namespace resetcase;
  const Case cases[] = {
      // The standard panel of type-3 codes: Wave at speed 1 (a level of 0 in
      // the defaults of families 1 and 2), brightness 3.
      {0x113, {}, {0, 1, 3}, 0, {{45, 1}, {46, 0x31}}},
      {0x203, {}, {0, 1, 3}, 0, {{45, 1}, {46, 0x31}}},
      {0x213, {}, {0, 1, 3}, 0, {{45, 1}, {46, 0x31}}},
      {0x13, {}, {0, 2, 4}, 0, {{45, 1}, {46, 0x42}}},
      {0x303, {}, {0, 2, 4}, 0, {{45, 1}, {46, 0x42}}},
      // An effect the list lacks reads as its first, Wave.
      {0x113, {12, 1, 1, 0}, {0, 1, 3}, 0, {{45, 1}, {46, 0x31}}},
      // Effect 8 with speed 7 and brightness 0: both read as level 1.
      {0x203, {8, 7, 0, 0}, {8, 1, 1}, 8, {{45, 9}, {110, 0x11}}},
      // The standard panel of codes below 256.
      {0x12, {}, {0, 2, 4}, 0, {{45, 1}, {46, 0x42}}},
      {0x03, {3, 0, 9, 0}, {3, 1, 1}, 3, {{45, 4}, {75, 0x11}}},
      // The per-mode panel: mode 2 (hardware mode 2, sub-mode 3, levels 4 and
      // 3 of its defaults) with speed 9 on a bar of 5; family 2's mode 4 with
      // speed 9 on a bar of 6.
      {0x112, {2, 9, 7, 0}, {2, 1, 1}, 2, {{45, 0x23}, {46, 2}, {52, 1}, {77, 4}, {78, 3}}},
      {0x202, {4, 9, 0, 0}, {4, 1, 1}, 4, {{45, 0x30, 0xF0}, {76, 1}}},
      // The two-zone panel: zone 1 holds entry 0, speed and brightness 9 on
      // bars of 4.
      {0x301, {0, 9, 9, 0}, {0, 1, 1}, 0, {{79, 0x10, 0xF0}, {80, 1}, {81, 1}, {85, 1}, {108, 1}, {109, 1}}},
  };
  auto shown = [&]() -> Shown {
    CDevPanel* panel = Panel();
    if (auto* std = dynamic_cast<CLedMsDlg_7163Std*>(panel))
      return {std->HeldEffect(), std->SpeedBar().GetPos(), std->BrightBar().GetPos()};
    if (auto* sig = dynamic_cast<CLedMsDlg_7163Sig*>(panel)) {
      CPngSliderBar& speed = sig->HeldMode() == 4 ? sig->Speed2Bar() : sig->SpeedBar();
      return {sig->HeldMode(), speed.GetPos(), sig->BrightBar().GetPos()};
    }
    if (auto* two = dynamic_cast<CLedMsDlg_2Light*>(panel))
      return {two->Zone(0).state.effect, two->Zone(0).speed.GetPos(), two->Zone(0).bright.GetPos()};
    return {-1, -1, -1};
  };
  auto fresh = [&] {
    CProfileLock lock;
    g_ProList.RemoveAll();
    std::filesystem::remove(AppData("pro.dct"));
    std::filesystem::remove(AppData("curid.dct"));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "MsFw 0x" << std::hex << c.fw << std::dec << ", LedParam of "
                                    << c.ledParam.size() << " values");
    fresh();
    Start(c.fw, "", [&] {
      for (size_t i = 0; i < c.ledParam.size(); ++i) gVar.Ms.LedParam[i] = c.ledParam[i];
    });
    const int general = GetMouseMode(p) + 1;
    // The fresh profile holds the same defaults, as stored: it reads as what
    // the panel shows.
    EXPECT_EQ(shown(), c.shown) << "the panel over a fresh profile";
    ClickReset();
    ASSERT_GT(sim.SimTranscriptCount(), 0) << "Reset wrote the mouse";

    EXPECT_EQ(shown(), c.shown) << "the panel after Reset";
    const MS_LED_ENTRY& e = Block().Entry[c.entry];
    EXPECT_EQ(Block().dwEffect & 0xFF, DWORD(c.shown.effect)) << "stored as shown";
    EXPECT_EQ(e.nLevel1, DWORD(c.shown.speed)) << "stored as shown";
    EXPECT_EQ(e.nLevel2, DWORD(c.shown.bright)) << "stored as shown";
    const std::vector<uint8_t> g = General(general);
    ASSERT_EQ(g.size(), 140u);
    for (const Byte& b : c.sent) EXPECT_EQ(g[b.at] & b.mask, b.value) << "byte " << b.at << " the mouse received";

    // Read back from disk by a new window: shown and held the same.
    Reopen();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(shown(), c.shown) << "the panel over the profile read back";
    EXPECT_EQ(Block().Entry[c.entry].nLevel1, DWORD(c.shown.speed)) << "the profile read back";
    EXPECT_EQ(Block().Entry[c.entry].nLevel2, DWORD(c.shown.bright)) << "the profile read back";
    dlg.reset();
    std::fill(std::begin(gVar.Ms.LedParam), std::end(gVar.Ms.LedParam), 0);
  }
}

// Reset on every firmware code of type 3, in every mode the mouse has: each
// mode's tab shows the standard panel on Wave at the speed and brightness
// the profile stores and that mode's general data in the mouse holds (byte
// 45 the effect code, byte 46 brightness and speed as nibbles). Families 1
// and 2 give Wave a speed of 0, which no slider has: it is speed 1 in every
// mode. A profile stored with that 0 in every mode (as Reset once stored the
// modes not on screen) is read back as speed 1 in every mode, shown, held
// and, on Apply, sent alike.
// One firmware code of type 3 and the Wave its modes get from Reset. Each
// code is a test of its own: every one opens the main window three times.
struct Type3Reset {
  int fw;
  int speed, bright;  // Wave after Reset
};
void PrintTo(const Type3Reset& c, std::ostream* os) { *os << "MsFw 0x" << std::hex << c.fw; }

class Type3MouseReset : public MouseLighting, public testing::WithParamInterface<Type3Reset> {};

TEST_P(Type3MouseReset, ResetGivesEveryModeTheLightingItsTabShows) {
  const Type3Reset& c = GetParam();
  auto tab = [&](int m) {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0,
                reinterpret_cast<LPARAM>(dlg->Button(("mode" + std::to_string(m + 1)).c_str()).GetSafeHwnd()));
    Pump();
    ASSERT_EQ(GetMouseMode(p), m);
  };
  // What mode m's tab shows and the profile holds: Wave at speed and brightness.
  auto expectWave = [&](int m, int speed, int bright) {
    SCOPED_TRACE(testing::Message() << "mode " << m + 1);
    tab(m);
    auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->HeldEffect(), 0) << "shown";
    EXPECT_EQ(led->SpeedBar().GetPos(), speed) << "shown";
    EXPECT_EQ(led->BrightBar().GetPos(), bright) << "shown";
    EXPECT_EQ(Block().dwEffect, 0u) << "stored";
    EXPECT_EQ(Block().Entry[0].nLevel1, DWORD(speed)) << "stored";
    EXPECT_EQ(Block().Entry[0].nLevel2, DWORD(bright)) << "stored";
  };
  auto expectSent = [&](int m, int speed, int bright) {
    const std::vector<uint8_t> g = General(m + 1);
    ASSERT_EQ(g.size(), 140u);
    EXPECT_EQ(g[45], 1) << "mode " << m + 1 << ": Wave";
    EXPECT_EQ(g[46], bright << 4 | speed) << "mode " << m + 1 << ": brightness and speed";
  };
  Start(c.fw);
  const int modes = GetModeCount();
  ASSERT_GE(modes, 2) << "the demo mouse has more than one mode";
  ClickReset();
  for (int m = 0; m < modes; ++m) expectSent(m, c.speed, c.bright);
  for (int m = 0; m < modes; ++m) expectWave(m, c.speed, c.bright);
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    EXPECT_EQ(p->Ms.Mode[m].Led.Entry[0].nLevel1, DWORD(c.speed)) << "mode " << m + 1 << " stored";

  // Read back from disk: the same in every mode.
  tab(0);
  Reopen();
  ASSERT_NE(p, nullptr);
  for (int m = 0; m < modes; ++m) expectWave(m, c.speed, c.bright);

  // A stored Wave at speed 0 in every mode reads as speed 1 in every mode.
  {
    CProfileLock lock;
    for (MS_MODE_BLOCK& mode : p->Ms.Mode) mode.Led.Entry[0].nLevel1 = 0;
    p->Ms.nMode = 0;
  }
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  Reopen();
  ASSERT_NE(p, nullptr);
  for (int m = 0; m < MS_MODE_COUNT; ++m)
    EXPECT_EQ(p->Ms.Mode[m].Led.Entry[0].nLevel1, 1u) << "mode " << m + 1 << " read back";
  for (int m = 0; m < modes; ++m) {
    expectWave(m, 1, c.bright);
    Apply();
    expectSent(m, 1, c.bright);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCode, Type3MouseReset,
                         testing::Values(Type3Reset{0x03, 2, 4}, Type3Reset{0x13, 2, 4}, Type3Reset{0x103, 1, 3},
                                         Type3Reset{0x113, 1, 3}, Type3Reset{0x123, 1, 3}, Type3Reset{0x203, 1, 3},
                                         Type3Reset{0x213, 1, 3}, Type3Reset{0x303, 2, 4}, Type3Reset{0x313, 2, 4}),
                         [](const testing::TestParamInfo<Type3Reset>& i) {
                           char name[16];
                           std::snprintf(name, sizeof name, "MsFw%03X", i.param.fw);
                           return std::string(name);
                         });

// ---- A colour swatch under the user's hand ----

// A real double click through the X server on a swatch of the standard
// panel (the demo's type-3 mouse, Breathing with seven colours), one on and
// one off: it opens the colour panel with the swatch as it was, and Cancel
// (the panel's close button) leaves the swatch, the stored entry and what
// Apply sends as they were. A single click still switches a swatch.
TEST_F(MouseLighting, ADoubleClickOnASwatchOpensItsColourPanelAndCancelChangesNothing) {
  if (!testsupport::OnX11Platform()) GTEST_SKIP() << "real input runs on an X server (scripts/with-xvfb)";
  testsupport::XInput input;
  ASSERT_TRUE(input.Ready()) << "no X server with XTest to give the input";
  // The double-click time both Qt and the swatch go by: long enough that a
  // busy machine never splits the X server's pair of clicks.
  QStyleHints* hints = QGuiApplication::styleHints();
  const int interval = hints->mouseDoubleClickInterval();
  hints->setMouseDoubleClickInterval(1500);
  struct Restore {
    QStyleHints* h;
    int v;
    ~Restore() { h->setMouseDoubleClickInterval(v); }
  } restore{hints, interval};

  Start(275);
  auto* led = dynamic_cast<CLedMsDlg_7163Std*>(Panel());
  ASSERT_NE(led, nullptr);
  dlg->show();
  dlg->OpenSection(1);
  ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
  Pump();
  Pick(led, led->EffectList(), 2);
  SendMessage(led->GetSafeHwnd(), WM_SWATCH_CLICK, 0, 5);  // swatch 5 off
  ASSERT_TRUE(led->Swatch(3)->IsSelected());
  ASSERT_FALSE(led->Swatch(5)->IsSelected());
  auto centre = [](QWidget* w) { return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)); };

  for (int i : {3, 5}) {
    SCOPED_TRACE(testing::Message() << "swatch " << i);
    CColorBtnDlg* sw = led->Swatch(i);
    const bool wasOn = sw->IsSelected();
    const MS_LED_ENTRY before = Block().Entry[2];
    // The panel, once it shows: the swatch as it is then, and Cancel.
    bool opened = false, onWhileOpen = !wasOn;
    COLORREF offered = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* panel = dynamic_cast<CColorPanelDlg*>(top);
        if (!panel || !panel->isVisible()) continue;
        watch.stop();
        opened = true;
        onWhileOpen = sw->IsSelected();
        offered = panel->m_clr;
        Click(panel->CloseButton());
        return;
      }
    });
    watch.start(10);
    input.MoveTo(centre(sw));
    input.DoubleClick();
    ASSERT_TRUE(PumpUntil([&] { return opened && QApplication::activeModalWidget() == nullptr; }))
        << "the double click opened the colour panel and Cancel closed it";
    ASSERT_TRUE(PumpUntil([&] { return !sw->ClickPending(); }));
    Pump();
    EXPECT_EQ(onWhileOpen, wasOn) << "the panel opened over the swatch as it was";
    EXPECT_EQ(offered, sw->GetColor()) << "the panel offered the swatch's colour";
    EXPECT_EQ(sw->IsSelected(), wasOn) << "Cancel left the swatch as it was";
    EXPECT_EQ(std::memcmp(&before, &Block().Entry[2], sizeof before), 0) << "and its stored entry";
  }

  // Apply sends Breathing with the six colours on, swatch 5 left out.
  const std::vector<uint8_t> g = ApplyAndRead();
  ASSERT_EQ(g.size(), 140u);
  EXPECT_EQ(g[45], 3);
  EXPECT_EQ(g[53], 6) << "colours in use";
  size_t at = 54;
  for (int i : {0, 1, 2, 3, 4, 6}) {
    SCOPED_TRACE(testing::Message() << "colour of swatch " << i);
    const COLORREF c = led->Swatch(i)->GetColor();
    EXPECT_EQ(g[at], GetRValue(c));
    EXPECT_EQ(g[at + 1], GetGValue(c));
    EXPECT_EQ(g[at + 2], GetBValue(c));
    at += 3;
  }

  // A single click switches swatch 3 off once the double-click time is over.
  input.MoveTo(centre(led->Swatch(3)));
  input.Click();
  EXPECT_TRUE(PumpUntil([&] { return !led->Swatch(3)->IsSelected(); })) << "a click still switches the swatch";
  EXPECT_EQ(Block().Entry[2].dwColorMask & 0x08, 0u);
}

}  // namespace

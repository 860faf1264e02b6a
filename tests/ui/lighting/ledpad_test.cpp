// The pad lighting panel in the running main window against the simulated
// pad: an effect with its speed, brightness, direction and colours is
// previewed on the pad picture at once and stored, and after Apply the pad
// holds the general data of that effect; the last enabled swatch cannot be
// switched off; masked effects are missing; a stored effect out of range
// loads and stores nothing.
#include <QTest>

#include "base/messages.h"
#include "core/lighting/mseffect.h"
#include "core/lighting/padledrules.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "support/cfgtext.h"
#include "support/hexbytes.h"
#include "ui/controls/imageprocess.h"
#include "ui/controls/skin.h"
#include "ui/lighting/ledpad.h"
#include "ui/main/morvakdlg.h"
#include "ui/main/mwfixture.h"
#include "ui/pictures/padmarkdlg.h"
#include "ui/support/shot.h"
#include "ui/support/windowwait.h"

namespace mwtest {
namespace {

using testhex::Bytes;
using testhex::FromHex;

class PadLighting : public MainWndTest {
 protected:
  // The demo configuration with the pad alone, and `padLines` in [PAD].
  void Start(const std::string& padLines = "", bool applyNow = false) {
    std::string cfg = testsupport::WithSectionLines(testsupport::BundledCfgWithOnly("PadFw"), "PAD", padLines);
    if (applyNow) cfg = testsupport::WithIniValue(cfg, "ApplyNow", "1");
    LoadConfig(cfg);
    ASSERT_EQ(sim.SimAddDevice("pad", "pad", gVar.Pad.VID, gVar.Pad.PID, ""), 1);
    OpenMainWindow(dlg);
    pic = dynamic_cast<CPadMarkDlg*>(dlg->PagePicture(DEV_PAD));
    ASSERT_NE(pic, nullptr);
    for (CDevPanel* p : dlg->PagePanels(DEV_PAD))
      if (auto* l = dynamic_cast<CLedPadDlg_Std*>(p)) led = l;
    ASSERT_NE(led, nullptr);
    ASSERT_NE(GetCurProfile(), nullptr);
  }
  void TearDown() override {
    dlg.reset();
    MainWndTest::TearDown();
  }
  void Pick(int e) {
    ASSERT_TRUE(led->EffectList().SelectByValue(e));
    SendMessage(led->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(led->EffectList().GetSafeHwnd()));
    Pump();
  }
  void Click(CPngBtn& b) {
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(3, 3));
    Pump();
  }
  void Slide(CPngSliderBar& bar, int value) {
    bar.Thumb().SetPos(value, TRUE);
    Pump();
  }
  // A click on a swatch asks to switch it on or off, once the double-click
  // time has told it from a double click.
  void ToggleSwatch(int i) {
    QTest::mouseClick(led->Swatch(i), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(PumpUntil([&] { return !led->Swatch(i)->ClickPending(); }));
    Pump();
  }
  void PickColour(int i, COLORREF c) {
    led->Swatch(i)->SetColor(c);
    PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, c, i);
    Pump();
  }
  void Apply() {
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  }
  Bytes General() {
    char buffer[1024] = {};
    sim.SimDeviceQuery("pad", "general", buffer, sizeof buffer);
    return FromHex(buffer);
  }
  PadLedBlock& Led() { return GetCurProfile()->Pad.Led; }
  // With MORVAK_SHOT_DIR set: the screen with the main window, for checking
  // by eye.
  void Shot(const char* name) {
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
    Pump();
    testsupport::KeepScreenShot(name);
  }

  std::unique_ptr<CMorvakDlg> dlg;
  CPadMarkDlg* pic = nullptr;
  CLedPadDlg_Std* led = nullptr;
};

TEST_F(PadLighting, AnEffectsSpeedBrightnessAndDirectionArePreviewedStoredAndSentOnApply) {
  Start();
  Pick(0);
  EXPECT_EQ(Led().nSelected, 0u);
  EXPECT_EQ(Led().Entry[0].nSpeed, 2u) << "a picked effect starts at speed 2";
  EXPECT_TRUE(led->SpeedBar().isVisible());
  EXPECT_TRUE(led->BrightBar().isVisible());
  EXPECT_TRUE(led->AnticlockwiseButton().isVisible());
  EXPECT_FALSE(led->Swatch(0)->isVisible());
  ASSERT_NE(pic->Effect(), nullptr);
  EXPECT_EQ(pic->Effect()->h.id, 11);

  Slide(led->SpeedBar(), 3);
  EXPECT_EQ(led->SpeedCaption(), u"3");
  Slide(led->BrightBar(), 0x70);
  EXPECT_EQ(led->BrightCaption(), u"70 %");
  Click(led->AnticlockwiseButton());
  EXPECT_TRUE(led->AnticlockwiseButton().GetChecked());
  EXPECT_FALSE(led->ClockwiseButton().GetChecked());
  const PAD_LED_ENTRY& e = Led().Entry[0];
  EXPECT_EQ(e.nSpeed, 3u);
  EXPECT_EQ(e.nBright, 0x70u);
  EXPECT_EQ(e.nDirection, 5u);
  EXPECT_EQ(pic->Effect()->pad11.direction, 4) << "anticlockwise previews backward";
  EXPECT_TRUE(pic->IsPreviewRunning());

  Apply();
  const Bytes general = General();
  ASSERT_GE(general.size(), 5u);
  EXPECT_EQ(general[2], 1) << "effect 0 is mode 1";
  EXPECT_EQ(general[3], 0x33) << "brightness 0x70 is code 3, speed 3";
  EXPECT_EQ(general[4], 0x00) << "anticlockwise";
}

TEST_F(PadLighting, TheStaticEffectsOneSwatchStaysOnAndItsColourIsPreviewedAndSent) {
  Start();
  Pick(1);
  EXPECT_TRUE(led->Swatch(0)->isVisible());
  EXPECT_FALSE(led->Swatch(1)->isVisible());
  EXPECT_EQ(Led().Entry[1].dwColorMask, 1u);
  ToggleSwatch(0);
  EXPECT_TRUE(led->Swatch(0)->IsSelected()) << "the last enabled swatch stays on";
  EXPECT_EQ(Led().Entry[1].dwColorMask, 1u);

  const COLORREF c = RGB(0x10, 0x20, 0x30);
  PickColour(0, c);
  EXPECT_EQ(Led().Entry[1].clr[0], c);
  ASSERT_NE(pic->Effect(), nullptr);
  MsFxStaticRecord expected;
  const int level = PadPreviewArgs(PAD_LED_CONTROLS{.bright = static_cast<int>(Led().Entry[1].nBright)}).level;
  BuildMsFxStatic(&expected, c, level);
  EXPECT_EQ(pic->Effect()->h.id, 1);
  EXPECT_EQ(pic->Effect()->fx1.colour, expected.colour);

  Apply();
  const Bytes general = General();
  ASSERT_GE(general.size(), 8u);
  EXPECT_EQ(general[2], 2);
  EXPECT_EQ(general[5], 0x10);
  EXPECT_EQ(general[6], 0x20);
  EXPECT_EQ(general[7], 0x30);
}

TEST_F(PadLighting, PickingTheColourEffectEnablesAllSevenSwatchesAndASwatchCanBeSwitchedOff) {
  Start();
  Pick(3);
  const PAD_LED_ENTRY& e = Led().Entry[3];
  EXPECT_EQ(e.nSpeed, 2u);
  EXPECT_EQ(e.dwColorMask, 0x7Fu);
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(led->Swatch(i)->isVisible());
    EXPECT_EQ(e.clr[i], PAD_PICK_COLOURS[i]);
  }
  ToggleSwatch(2);
  EXPECT_FALSE(led->Swatch(2)->IsSelected());
  // A switched-off colour looks switched off, not just unframed.
  auto middle = [](CColorBtnDlg* s) { return s->grab().toImage().pixel(s->width() / 2, s->height() / 2) & 0xFFFFFF; };
  EXPECT_EQ(middle(led->Swatch(1)), SwapRedBlue(e.clr[1]));
  EXPECT_NE(middle(led->Swatch(2)), SwapRedBlue(e.clr[2])) << "drawn in full colour while off";
  EXPECT_EQ(e.dwColorMask, 0x7Bu);
  EXPECT_EQ(pic->Effect()->fx3.count, 6);
  Apply();
  const Bytes general = General();
  ASSERT_GE(general.size(), 5u);
  EXPECT_EQ(general[2], 4);
  EXPECT_EQ(general[4], 6) << "the colour effect sends its colour count";
}

TEST_F(PadLighting, WithApplyNowEveryChangeReachesThePadWithoutApply) {
  Start("", true);
  ASSERT_EQ(gVar.Opt.ApplyNow, 1);
  Pick(2);
  ASSERT_TRUE(PumpUntil([&] {
    const Bytes g = General();
    return g.size() > 3 && g[2] == 3;
  })) << "effect 2 is mode 3";
  Slide(led->SpeedBar(), 1);
  EXPECT_TRUE(PumpUntil([&] {
    const Bytes g = General();
    return g.size() > 3 && (g[3] & 0x0F) == 1;
  })) << "speed 1";
}

// How many pixels of the skin's drop-down arrow column (its right 20
// columns, clear of the rounded corners) the list does not show at its right end.
int ArrowColumnMisses(CComboBtn& list) {
  const QImage shown = list.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage face = LoadSkinImage("combo2_nr.png").convertToFormat(QImage::Format_RGB32);
  int misses = 0;
  for (int y = 4; y < face.height() - 4; ++y)
    for (int x = 1; x <= 20; ++x)
      if (shown.pixel(shown.width() - x, y) != face.pixel(face.width() - x, y)) ++misses;
  return misses;
}

// The effect list is wider than the skin's drop-down face: the face is
// widened with its arrow column whole, also after a new skin.
TEST_F(PadLighting, ALanguageChangeRenamesTheListAndANewSkinKeepsTheChoice) {
  Start();
  Pick(1);
  CComboBtn& list = led->EffectList();
  ASSERT_GT(RectWidth(led->m_rcList), LoadSkinImage("combo2_nr.png").width());
  EXPECT_EQ(list.width(), RectWidth(led->m_rcList));
  EXPECT_EQ(ArrowColumnMisses(list), 0);
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  led->UpdateTexts();
  EXPECT_EQ(led->EffectList().GetText(), u"Statisch");
  EXPECT_EQ(led->EffectList().GetUserData(), 1);
  led->UpdateSkin();
  EXPECT_TRUE(led->EffectList().HasNormalImage());
  EXPECT_EQ(list.width(), RectWidth(led->m_rcList));
  EXPECT_EQ(ArrowColumnMisses(list), 0) << "after a new skin";
  EXPECT_TRUE(led->ClockwiseButton().HasNormalImage());
  Slide(led->BrightBar(), 0x50);
  EXPECT_EQ(Led().nSelected, 1u) << "a new skin keeps the choice";
  EXPECT_EQ(Led().Entry[1].nBright, 0x50u);
  dlg.reset();
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// Each effect of the list is named for what it shows on the pad, in every
// language: the list's text of each effect beside the record its preview
// runs. The last effect switches the lighting off: it offers no control and
// leaves the picture unlit, and is named so.
TEST_F(PadLighting, EachEffectIsNamedForWhatItShowsInEveryLanguage) {
  Start();
  const struct {
    int record;  // the preview's record id
    const char16_t* english;
    const char16_t* german;
  } effects[PAD_LED_EFFECTS] = {
      {11, u"Running light", u"Lauflicht"},   {1, u"Static", u"Statisch"},
      {5, u"Rainbow wave", u"Regenbogenwelle"}, {3, u"Breathing", u"Atmen"},
      {7, u"Color rotation", u"Farbrotation"}, {2, u"Color cycle", u"Farbzyklus"},
      {10, u"Color flow", u"Farbfluss"},       {9, u"Fill", u"F\u00fcllen"},
      {8, u"Random colors", u"Zufallsfarben"}, {12, u"Blink", u"Blinken"},
      {0, u"Off", u"Aus"},
  };
  CComboBtn& list = led->EffectList();
  for (int e = 0; e < PAD_LED_EFFECTS; ++e) {
    Pick(e);
    ASSERT_NE(pic->Effect(), nullptr) << e;
    EXPECT_EQ(pic->Effect()->h.id, effects[e].record) << "effect " << e;
    for (const char* language : {"English", "German"}) {
      LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml");
      led->UpdateTexts();
      const std::u16string expected = language[0] == 'E' ? effects[e].english : effects[e].german;
      EXPECT_EQ(QString::fromStdU16String(list.GetText()).toStdString(), QString::fromStdU16String(expected).toStdString())
          << "effect " << e << " in " << language;
    }
  }
  // The Off effect: no control, the plain picture.
  EXPECT_FALSE(led->SpeedBar().isVisibleTo(led));
  EXPECT_FALSE(led->BrightBar().isVisibleTo(led));
  EXPECT_FALSE(led->ClockwiseButton().isVisibleTo(led));
  EXPECT_FALSE(led->Swatch(0)->isVisibleTo(led));
  dlg.reset();
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

TEST_F(PadLighting, AMaskedEffectIsMissingAndWithoutShowEffectNothingIsPreviewed) {
  Start("LedMask=8\nShowEffect=0");
  EXPECT_FALSE(led->EffectList().SelectByValue(3));
  for (int e : {0, 1, 2, 4, 10}) EXPECT_TRUE(led->EffectList().SelectByValue(e)) << e;
  Pick(2);
  EXPECT_EQ(Led().nSelected, 2u);
  EXPECT_EQ(pic->Effect(), nullptr);
}

// A speed and brightness the bars cannot show (7 and 0x30) in the selected
// effect: whatever the profile shown before held, the panel shows speed 1
// and full brightness (the level the pad and the preview read any other
// brightness as), Apply stores and sends them, and entries selected or not
// are read back from disk so.
TEST_F(PadLighting, LevelsTheBarsCannotShowAreShownStoredAndSentAtTheirOwnLevelWhateverWasShownBefore) {
  Start();
  auto show = [&](DWORD speed, DWORD bright) {
    {
      CProfileLock lock;
      Led().nSelected = 0;
      Led().Entry[0].nSpeed = speed;
      Led().Entry[0].nBright = bright;
    }
    led->LoadFromProfile(nullptr);
  };
  for (DWORD before : {0x100u, 0x50u, 0x20u}) {
    SCOPED_TRACE(testing::Message() << "after brightness " << std::hex << before);
    show(3, before);
    ASSERT_EQ(led->BrightBar().GetPos(), int(before));
    ASSERT_EQ(led->SpeedBar().GetPos(), 3);
    show(7, 0x30);
    EXPECT_EQ(led->BrightBar().GetPos(), 0x100);
    EXPECT_EQ(led->BrightCaption(), u"100 %");
    EXPECT_EQ(led->SpeedBar().GetPos(), 1);
    EXPECT_EQ(led->SpeedCaption(), u"1");
    Apply();
    EXPECT_EQ(Led().Entry[0].nBright, 0x100u);
    EXPECT_EQ(Led().Entry[0].nSpeed, 1u);
    const Bytes general = General();
    ASSERT_GE(general.size(), 4u);
    EXPECT_EQ(general[2], 1);
    EXPECT_EQ(general[3], 0x41) << "full brightness, speed 1";
  }
  Shot("pad brightness the bar cannot show English");

  // Read back from disk: the selected effect and one not selected.
  {
    CProfileLock lock;
    Led().nSelected = 0;
    Led().Entry[0].nSpeed = 0, Led().Entry[0].nBright = 0x30;
    Led().Entry[4].nSpeed = 9, Led().Entry[4].nBright = 0x10;
  }
  ASSERT_EQ(g_ProList.SaveProfiles(), 1);
  dlg.reset();
  {
    CProfileLock lock;
    g_ProList.RemoveAll();
  }
  // A new main window, in German, over the profile list read back from disk.
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  OpenMainWindow(dlg);
  led = nullptr;
  for (CDevPanel* p : dlg->PagePanels(DEV_PAD))
    if (auto* l = dynamic_cast<CLedPadDlg_Std*>(p)) led = l;
  ASSERT_NE(led, nullptr);
  for (int e : {0, 4}) {
    EXPECT_EQ(Led().Entry[e].nSpeed, 1u) << e;
    EXPECT_EQ(Led().Entry[e].nBright, 0x100u) << e;
  }
  EXPECT_EQ(led->BrightBar().GetPos(), 0x100);
  EXPECT_EQ(led->SpeedBar().GetPos(), 1);
  Shot("pad brightness the bar cannot show German");
  Apply();
  const Bytes general = General();
  ASSERT_GE(general.size(), 4u);
  EXPECT_EQ(general[3], 0x41);
  dlg.reset();
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

TEST_F(PadLighting, AStoredEffectOutOfRangeLoadsNothingAndNothingIsStoredUntilAPick) {
  Start();
  {
    CProfileLock lock;
    Led().nSelected = 0x80000001u;
  }
  const PadLedBlock before = Led();
  led->LoadFromProfile(nullptr);
  led->SaveToProfile(nullptr);
  EXPECT_EQ(0, std::memcmp(&before, &Led(), sizeof before));
}

}  // namespace
}  // namespace mwtest

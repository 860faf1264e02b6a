// The keyboard lighting panel in the running main window against the
// simulated keyboard: its mode checks switch the keyboard picture between
// key assignment (a click on a key opens the key-function picker) and
// lighting; an effect with its speed, brightness, direction and colour is
// previewed on the picture at once and stored, and after Apply the keyboard
// holds the lighting bytes of the entry; the per-key entry paints the keys
// of a custom group.
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/lighting/kbledrules.h"
#include "core/store/profile.h"
#include "core/store/profilelock.h"
#include "support/hexbytes.h"
#include "support/waituntil.h"
#include "ui/keys/kbfixture.h"
#include "ui/lighting/ledkb.h"
#include "ui/support/shot.h"
#include "ui/support/windowwait.h"

namespace mwtest {
namespace {

using testhex::Bytes;
using testhex::FromHex;

class KbLighting : public KbKeys {
 protected:
  void Begin(const std::string& kbLines = "") {
    Start(kbLines);
    Rebind();
    ASSERT_EQ(led->m_pPicture, pic);
  }
  void Click(CPngBtn& b) {
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(3, 3));
    Pump();
  }
  void PickEntry(int a) {
    ASSERT_TRUE(led->EffectList().SelectByValue(a));
    Press(led, led->EffectList());
    Pump();
  }
  // Moves the bar's thumb to `value`; the value reaches the panel and then
  // the profile's `stored` field through two posted messages.
  void Slide(CPngSliderBar& bar, int value, const DWORD& stored) {
    bar.Thumb().SetPos(value, TRUE);
    ASSERT_WAIT_UNTIL(stored == DWORD(value), "the slider's value has reached the profile");
  }
  // A new main window over the profile list read back from disk.
  void Restart() {
    dlg.reset();
    Pump();
    {
      CProfileLock lock;
      g_ProList.RemoveAll();
    }
    OpenMainWindow(dlg);
    Rebind();
  }
  // The picture and the panel of the main window made last.
  void Rebind() {
    pic = dynamic_cast<CKBColorDlg*>(dlg->PagePicture(DEV_KEYBOARD));
    ASSERT_NE(pic, nullptr);
    led = nullptr;
    for (CDevPanel* p : dlg->PagePanels(DEV_KEYBOARD))
      if (auto* l = dynamic_cast<CLedKbDlg_475Std*>(p)) led = l;
    ASSERT_NE(led, nullptr);
  }
  KbLedBlock& Led() { return GetCurProfile()->Kb.Led; }
  // With MORVAK_SHOT_DIR set: the screen with the main window, for checking
  // by eye.
  void Shot(const char* name) {
    ASSERT_TRUE(testsupport::WaitExposed(dlg.get()));
    Pump();
    testsupport::KeepScreenShot(name);
  }
  Bytes Query(const char* key) {
    char buffer[4096] = {};
    sim.SimDeviceQuery("keyboard", key, buffer, sizeof buffer);
    return FromHex(buffer);
  }

  CLedKbDlg_475Std* led = nullptr;
};

TEST_F(KbLighting, KeyModeCheckLetsAKeyClickOpenThePickerAndLightingModeBringsTheControlsBack) {
  Begin();
  EXPECT_EQ(pic->m_nMode, 2);
  EXPECT_TRUE(led->LightModeCheck().GetChecked());
  EXPECT_TRUE(led->EffectList().isVisible());

  Click(led->KeyModeCheck());
  EXPECT_EQ(pic->m_nMode, 1);
  EXPECT_TRUE(led->KeyModeCheck().GetChecked());
  EXPECT_FALSE(led->LightModeCheck().GetChecked());
  EXPECT_FALSE(led->EffectList().isVisible());
  EXPECT_FALSE(pic->IsTimerRunning()) << "no preview while keys are assigned";
  int pickedSlot = -1;
  Pick('A', [&](CKeyFunPickDlg* d) {
    pickedSlot = d->m_nKeySlot;
    Press(d, d->CancelButton());
  });
  EXPECT_EQ(pickedSlot, pic->FindKeyByVk('A'));
  EXPECT_EQ(picker.opened, 1);

  Click(led->LightModeCheck());
  EXPECT_EQ(pic->m_nMode, 2);
  EXPECT_TRUE(led->EffectList().isVisible());
  const RECT& r = pic->Slot(pic->FindKeyByVk('S')).rc;
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(r.left + 3, r.top + 3));
  Pump();
  EXPECT_EQ(picker.opened, 1) << "a click in lighting mode opens no picker";

  // The mode at the last store is kept in the block.
  Click(led->KeyModeCheck());
  SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  EXPECT_EQ(Led().bKeyMode, 1u);
}

TEST_F(KbLighting, AnEffectsSettingsArePreviewedAtOnceStoredAndSentOnApply) {
  // The frames effect shows its direction buttons in this configuration.
  Begin("LedOpt4=12,1,1,1,1,1");
  PickEntry(3);
  EXPECT_EQ(led->Entry(), 3);
  EXPECT_EQ(Led().nSelected, 3u);
  ASSERT_NE(pic->Engine().Effect(), nullptr);
  EXPECT_EQ(pic->Engine().Effect()->id, DWORD(KBFX_FRAMES));
  EXPECT_TRUE(led->SpeedBar().isVisible());
  EXPECT_TRUE(led->BrightBar().isVisible());
  EXPECT_TRUE(led->RightButton().isVisible());

  Slide(led->SpeedBar(), 3, Led().Entry[3].nSpeed);
  EXPECT_EQ(led->SpeedCaption(), u"3");
  EXPECT_EQ(Led().Entry[3].nSpeed, 3u);
  Slide(led->BrightBar(), 2, Led().Entry[3].nBright);
  EXPECT_EQ(Led().Entry[3].nBright, 2u);
  Click(led->RightButton());
  EXPECT_TRUE(led->RightButton().GetChecked());
  EXPECT_FALSE(led->LeftButton().GetChecked());
  EXPECT_EQ(Led().Entry[3].nDirection, 2u);
  const COLORREF colour = RGB(0x12, 0x80, 0xF0);
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, colour, 0);
  Pump();
  EXPECT_EQ(led->Swatch(0)->GetColor(), colour);
  const DWORD slot = Led().Entry[3].nColorIndex;
  ASSERT_LT(slot, 7u);
  EXPECT_EQ(Led().Entry[3].clr[slot], colour);
  EXPECT_EQ(Led().Entry[3].bColorful, 0u) << "a picked colour turns colourful off";

  // The preview follows every change: brightness 2 draws at scale 6 + 2.
  const auto* frames = reinterpret_cast<const KbFxFrames*>(pic->Engine().Effect());
  ASSERT_EQ(frames->hdr.id, DWORD(KBFX_FRAMES));
  EXPECT_EQ(frames->clr, colour);
  EXPECT_EQ(frames->nScale, 8u);
  KbEffectBuffer expected;
  BuildKbFxFrames(expected.rec(), colour, 8, 3, FALSE);
  EXPECT_EQ(frames->hdr.interval, expected.rec()->interval);
  EXPECT_TRUE(pic->IsTimerRunning());

  SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  const Bytes config = Query("config");
  ASSERT_EQ(config.size(), 136u);
  const BYTE* led8 = config.data() + 8;  // the lighting part of the block
  const ST_KB_VAR& kb = gVar.Kb;
  EXPECT_EQ(led8[kb.LedModeSelectOffset], 0) << "an effect, not per-key colours";
  EXPECT_EQ(led8[kb.LedModeSelectOffset + 1], 3 + kb.EffectBase);
  // Colour slot, plus 0x80 for the right direction; then speed and brightness.
  EXPECT_EQ(led8[kb.EffectOffset + 6], BYTE(slot | 0x80));
  EXPECT_EQ(led8[kb.EffectOffset + 7], BYTE((3 - 1) << 4 | (2 - 1)));
  const Bytes rgb = Query("rgbtab");
  ASSERT_EQ(rgb.size(), 273u);
  const size_t at = 3 * (7 * 3 + slot);
  // Red, green and blue at the places the configuration's RGBIndex gives.
  for (int k = 0; k < 3; ++k) ASSERT_LT(kb.RGBIndex[k], 3);
  EXPECT_EQ(rgb[at + kb.RGBIndex[0]], 0x12);
  EXPECT_EQ(rgb[at + kb.RGBIndex[1]], 0x80);
  EXPECT_EQ(rgb[at + kb.RGBIndex[2]], 0xF0);
}

TEST_F(KbLighting, WithApplyNowASliderMoveReachesTheKeyboardWithoutApply) {
  Begin();
  gVar.Opt.ApplyNow = 1;
  PickEntry(0);
  Slide(led->SpeedBar(), 4, Led().Entry[0].nSpeed);
  const int at = 8 + gVar.Kb.EffectOffset + 1;  // entry 0's speed and brightness byte
  EXPECT_TRUE(PumpUntil([&] {
    const Bytes config = Query("config");
    return config.size() == 136u && (config[at] >> 4) == 3;
  })) << "speed 4 is sent as 3";
}

TEST_F(KbLighting, ThePerKeyEntryPaintsTheKeysOfACustomGroupAndSendsThem) {
  Begin("CustomGp=1,2");
  const int perKey = gVar.Kb.EffectNum;
  PickEntry(perKey);
  EXPECT_TRUE(led->PerKeyMode());
  EXPECT_FALSE(led->SpeedBar().isVisible());
  EXPECT_FALSE(led->Swatch(0)->isVisible());
  EXPECT_TRUE(led->GroupList().isVisible());
  EXPECT_EQ(pic->Engine().Effect()->id, DWORD(KBFX_OFF)) << "the preview is off";
  EXPECT_FALSE(led->PaintSwatch()->isVisible()) << "group 0 is not a custom group";

  ASSERT_TRUE(led->GroupList().SelectByValue(1));
  Press(led, led->GroupList());
  Pump();
  EXPECT_EQ(Led().nCurGameGroup, 1);
  EXPECT_TRUE(led->PaintSwatch()->isVisible());
  EXPECT_TRUE(pic->m_bAllowSelect);

  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, RGB(0, 0xFF, 0), KB_SWATCH_PAINT);
  Pump();
  const int slot = pic->FindKeyByVk('D');
  const int matrix = g_defKEY[slot].dwMatrixInx;
  const RECT& r = pic->Slot(slot).rc;
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(r.left + 3, r.top + 3));
  EXPECT_TRUE(PumpUntil([&] { return Led().clrKey[1][matrix] == RGB(0, 0xFF, 0); }));
  EXPECT_EQ(pic->GetKeyColor(slot), RGB(0, 0xFF, 0));
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(r.left + 3, r.top + 3));
  EXPECT_TRUE(PumpUntil([&] { return Led().clrKey[1][matrix] == 0u; })) << "a lit key goes off";

  // Black for the other keys: every key but the lit ones off, the swatch crossed.
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, RGB(0, 0, 0xFF), KB_SWATCH_FILL);
  EXPECT_TRUE(PumpUntil([&] { return Led().clrKey[1][matrix] == RGB(0, 0, 0xFF); }));
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, 0, KB_SWATCH_FILL);
  EXPECT_TRUE(PumpUntil([&] { return Led().clrKey[1][matrix] == 0u; }));
  EXPECT_TRUE(led->FillSwatch()->m_bNoColor);
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(r.left + 3, r.top + 3));
  EXPECT_TRUE(PumpUntil([&] { return Led().clrKey[1][matrix] == RGB(0, 0xFF, 0); }));

  SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  const Bytes config = Query("config");
  ASSERT_EQ(config.size(), 136u);
  EXPECT_EQ(config[8 + gVar.Kb.LedModeSelectOffset], 1) << "per-key colours";
  EXPECT_EQ(config[8 + gVar.Kb.LedModeSelectOffset + 2], 1 + gVar.Kb.StartGp);
  // Groups 0 and 1 go in the first packet: group 1 in its second half, the
  // key's LED position in blue, green and red planes.
  char key[32];
  std::snprintf(key, sizeof key, "led %x", gVar.Kb.GaoshouAddr);
  const Bytes packet = Query(key);
  ASSERT_GE(packet.size(), 792u);  // two groups of three 132-byte planes
  const int h = GetCurProfile()->Kb.Keys[slot].dwLedInx;
  EXPECT_EQ(packet[396 + h], 0x00);        // blue
  EXPECT_EQ(packet[396 + 132 + h], 0xFF);  // green
  EXPECT_EQ(packet[396 + 264 + h], 0x00);  // red
}

// A band dragged over the picture in a custom group lights the keys it
// takes in beside the group's own keys, and after Apply the keyboard's
// per-key packet holds the key colour at exactly those keys' LED places.
TEST_F(KbLighting, ABandOverTheKeysLightsExactlyThoseKeysAndApplySendsThem) {
  Begin("CustomGp=1,2");
  PickEntry(gVar.Kb.EffectNum);
  ASSERT_TRUE(led->GroupList().SelectByValue(1));
  Press(led, led->GroupList());
  Pump();
  ASSERT_TRUE(pic->m_bAllowSelect);
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, 0, KB_SWATCH_FILL);  // every other key off
  const COLORREF colour = RGB(0x20, 0x40, 0xC0);
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, colour, KB_SWATCH_PAINT);
  Pump();

  // From W's top-left corner to just past T's bottom-right one: the band
  // holds all corners of W, E, R and T and none of their neighbours'.
  std::vector<int> band;
  for (BYTE vk : {'W', 'E', 'R', 'T'}) band.push_back(pic->FindKeyByVk(vk));
  for (int slot : band) ASSERT_GE(slot, 0);
  // Lit: the band's keys and the group's own, the arrows.
  std::vector<int> lit = band;
  for (BYTE vk : gVar.Kb.GaoshouKey[1])
    if (vk != 0) lit.push_back(pic->FindKeyByVk(vk));
  ASSERT_EQ(lit.size(), 8u);
  const RECT& w = pic->Slot(band.front()).rc;
  const RECT& t = pic->Slot(band.back()).rc;
  ASSERT_EQ(w.top, t.top);
  QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(w.left, w.top));
  QTest::mouseMove(pic, QPoint(t.right + 1, t.bottom + 1));
  QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(t.right + 1, t.bottom + 1));
  EXPECT_TRUE(PumpUntil([&] { return Led().clrKey[1][g_defKEY[band.back()].dwMatrixInx] == colour; }));
  for (int slot = 0; slot < gVar.Kb.KeyNum; ++slot) {
    const bool in = std::find(lit.begin(), lit.end(), slot) != lit.end();
    SCOPED_TRACE(slot);
    EXPECT_EQ(pic->GetKeyColor(slot), in ? colour : 0u);
    EXPECT_EQ(Led().clrKey[1][g_defKEY[slot].dwMatrixInx], in ? colour : 0u);
  }

  SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  char key[32];
  std::snprintf(key, sizeof key, "led %x", gVar.Kb.GaoshouAddr);
  const Bytes packet = Query(key);
  ASSERT_GE(packet.size(), 792u);  // groups 0 and 1, three 132-byte planes each
  std::vector<int> leds;
  for (int slot : lit) leds.push_back(static_cast<int>(GetCurProfile()->Kb.Keys[slot].dwLedInx));
  for (int h = 0; h < 132; ++h) {
    const bool on = std::find(leds.begin(), leds.end(), h) != leds.end();
    SCOPED_TRACE(h);
    EXPECT_EQ(packet[396 + h], on ? 0xC0 : 0x00);        // blue
    EXPECT_EQ(packet[396 + 132 + h], on ? 0x40 : 0x00);  // green
    EXPECT_EQ(packet[396 + 264 + h], on ? 0x20 : 0x00);  // red
  }
}

// Ticking the key-assignment check and applying there keeps the painted
// keys: back in lighting mode they are in the picture, with their group's
// paint swatch framed, in the profile, in the keyboard's per-key packet and
// after a restart.
TEST_F(KbLighting, PaintedKeysSurviveAnApplyInKeyAssignmentModeAndARestart) {
  Begin("CustomGp=1,2");
  PickEntry(gVar.Kb.EffectNum);
  ASSERT_TRUE(led->GroupList().SelectByValue(1));
  Press(led, led->GroupList());
  Pump();
  const COLORREF colour = RGB(0x10, 0xE0, 0x30);
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, colour, KB_SWATCH_PAINT);
  Pump();
  const int slot = pic->FindKeyByVk('D');
  const int matrix = g_defKEY[slot].dwMatrixInx;
  const RECT& r = pic->Slot(slot).rc;
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(r.left + 3, r.top + 3));
  ASSERT_TRUE(PumpUntil([&] { return Led().clrKey[1][matrix] == colour; }));

  Click(led->KeyModeCheck());
  ASSERT_EQ(pic->m_nMode, 1);
  SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  EXPECT_EQ(Led().clrKey[1][matrix], colour) << "the apply in key mode kept the profile's colours";
  char key[32];
  std::snprintf(key, sizeof key, "led %x", gVar.Kb.GaoshouAddr);
  const Bytes packet = Query(key);
  ASSERT_GE(packet.size(), 792u);
  const int h = GetCurProfile()->Kb.Keys[slot].dwLedInx;
  EXPECT_EQ(packet[396 + h], 0x30);        // blue
  EXPECT_EQ(packet[396 + 132 + h], 0xE0);  // green
  EXPECT_EQ(packet[396 + 264 + h], 0x10);  // red

  Click(led->LightModeCheck());
  EXPECT_EQ(pic->m_nMode, 2);
  EXPECT_EQ(pic->GetKeyColor(slot), colour);
  EXPECT_EQ(Led().clrKey[1][matrix], colour);
  EXPECT_TRUE(pic->m_bAllowSelect) << "the custom group can be painted again";
  ASSERT_TRUE(led->PaintSwatch()->isVisible());
  EXPECT_TRUE(led->PaintSwatch()->IsSelected()) << "the paint swatch keeps its frame";

  // A restart loads the stored colours into the picture.
  Restart();
  EXPECT_EQ(Led().clrKey[1][matrix], colour);
  EXPECT_EQ(pic->GetKeyColor(slot), colour);
}

// In every game group the key colour lights the group's keys and the other
// keys' colour every other key: the picture, the two swatches, the stored
// colours and the keyboard's per-key packets agree, and they still do once
// the profile list is read back from disk by a new main window.
TEST_F(KbLighting, EveryGroupShowsStoresAndSendsItsKeyColourAndOtherKeysColourAlsoAfterARestart) {
  Begin();
  const int groups = gVar.Kb.GaoshouGroupNum;
  ASSERT_EQ(groups, 5);
  auto keyColour = [](int g) { return RGB(0x20 + 0x30 * g, 0xF0 - 0x20 * g, 0x11); };
  auto otherColour = [](int g) { return RGB(0x05, 0x40 + 0x10 * g, 0xA0 + 0x08 * g); };
  // The group's keys as the configuration names them (WASD, the arrows, ...).
  auto groupSlots = [&](int g) {
    std::vector<int> found;
    for (BYTE vk : gVar.Kb.GaoshouKey[g])
      if (vk != 0) found.push_back(pic->FindKeyByVk(vk));
    return found;
  };
  auto showGroup = [&](int g) {
    ASSERT_TRUE(led->GroupList().SelectByValue(g));
    Press(led, led->GroupList());
    Pump();
    ASSERT_EQ(Led().nCurGameGroup, g);
  };
  auto expectAgree = [&](int g, const char* when) {
    SCOPED_TRACE(testing::Message() << when << ", group " << g);
    const std::vector<int> lit = groupSlots(g);
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(led->PaintSwatch()->GetColor(), keyColour(g));
    EXPECT_EQ(led->FillSwatch()->GetColor(), otherColour(g));
    EXPECT_FALSE(led->FillSwatch()->m_bNoColor);
    int wrong = 0;
    for (int slot = 0; slot < gVar.Kb.KeyNum; ++slot) {
      const bool in = std::find(lit.begin(), lit.end(), slot) != lit.end();
      const COLORREF want = in ? keyColour(g) : otherColour(g);
      if (pic->GetKeyColor(slot) != want || Led().clrKey[g][g_defKEY[slot].dwMatrixInx] != want) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "keys whose picture or stored colour is not the group's";
  };

  PickEntry(gVar.Kb.EffectNum);
  for (int g = 0; g < groups; ++g) {
    showGroup(g);
    ASSERT_TRUE(led->PaintSwatch()->isVisible());
    EXPECT_EQ(led->PaintSwatch()->GetColor(), gVar.Kb.clrGaoshou) << "the group's keys as the defaults light them";
    EXPECT_TRUE(led->FillSwatch()->m_bNoColor) << "the other keys are off";
    PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, otherColour(g), KB_SWATCH_FILL);
    PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, keyColour(g), KB_SWATCH_PAINT);
    const int w = groupSlots(g).front();
    ASSERT_TRUE(PumpUntil([&] { return Led().clrKey[g][g_defKEY[w].dwMatrixInx] == keyColour(g); }));
    expectAgree(g, "set");
    if (g == 0) Shot("keyboard custom keys shooter English");
  }
  Shot("keyboard custom keys strategy English");

  Apply();
  const Bytes config = Query("config");
  ASSERT_EQ(config.size(), 136u);
  EXPECT_EQ(config[8 + gVar.Kb.LedModeSelectOffset], 1) << "per-key colours";
  for (int g = 0; g < groups; ++g) {
    SCOPED_TRACE(g);
    char key[32];
    std::snprintf(key, sizeof key, "led %x", gVar.Kb.GaoshouAddr + 4 * (g / 2));
    const Bytes packet = Query(key);
    ASSERT_GE(packet.size(), 792u);
    const int half = 396 * (g % 2);
    const std::vector<int> lit = groupSlots(g);
    int wrong = 0;
    for (int slot = 0; slot < gVar.Kb.KeyNum; ++slot) {
      const int h = static_cast<int>(GetCurProfile()->Kb.Keys[slot].dwLedInx);
      if (h < 0 || h >= 132 || h == 35 || h == 57 || h == 100) continue;  // 35, 57 and 100 are one key
      const bool in = std::find(lit.begin(), lit.end(), slot) != lit.end();
      const COLORREF want = in ? keyColour(g) : otherColour(g);
      if (packet[half + h] != GetBValue(want) || packet[half + 132 + h] != GetGValue(want) ||
          packet[half + 264 + h] != GetRValue(want))
        ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "keys whose colour the keyboard did not get";
  }

  // A new main window, in German, over the profile list read back from disk.
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  Restart();
  ASSERT_EQ(Led().nSelected, DWORD(gVar.Kb.EffectNum));
  ASSERT_TRUE(led->PerKeyMode());
  expectAgree(groups - 1, "after a restart, the stored group");
  Shot("keyboard custom keys strategy German");
  for (int g = 0; g < groups; ++g) {
    showGroup(g);
    expectAgree(g, "after a restart");
    if (g == 0) Shot("keyboard custom keys shooter German");
  }
  dlg.reset();
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// A group whose key colour and other keys' colour are the same holds one
// colour at every key; after a restart the group's own keys are its lit
// keys: the key colour swatch shows that colour, and a new key colour
// recolours exactly them, in the picture, the profile and the keyboard's
// per-key packet, in either language and across a second restart.
TEST_F(KbLighting, AGroupOfTwoEqualColoursKeepsItsLitKeysAfterARestartAndTakesANewKeyColour) {
  Begin();
  const int g = 0;  // the shooter group: WASD and its neighbours
  std::vector<int> own;
  for (BYTE vk : gVar.Kb.GaoshouKey[g])
    if (vk != 0) own.push_back(pic->FindKeyByVk(vk));
  ASSERT_FALSE(own.empty());
  auto isOwn = [&](int slot) { return std::find(own.begin(), own.end(), slot) != own.end(); };
  auto showGroup = [&] {
    ASSERT_TRUE(led->GroupList().SelectByValue(g));
    Press(led, led->GroupList());
    Pump();
    ASSERT_TRUE(led->PaintSwatch()->isVisible());
  };
  // Every key of the group in the picture, the profile and (after Apply)
  // the keyboard: the group's own keys `key`, the others `other`.
  auto expectKeys = [&](COLORREF key, COLORREF other, bool sent) {
    Bytes packet;
    if (sent) {
      char name[32];
      std::snprintf(name, sizeof name, "led %x", gVar.Kb.GaoshouAddr);
      packet = Query(name);
      ASSERT_GE(packet.size(), 792u);
    }
    int wrong = 0, wrongSent = 0;
    for (int slot = 0; slot < gVar.Kb.KeyNum; ++slot) {
      const COLORREF want = isOwn(slot) ? key : other;
      if (pic->GetKeyColor(slot) != want || Led().clrKey[g][g_defKEY[slot].dwMatrixInx] != want) ++wrong;
      const int h = static_cast<int>(GetCurProfile()->Kb.Keys[slot].dwLedInx);
      if (!sent || h < 0 || h >= 132 || h == 35 || h == 57 || h == 100) continue;  // 35, 57 and 100 are one key
      if (packet[h] != GetBValue(want) || packet[132 + h] != GetGValue(want) || packet[264 + h] != GetRValue(want))
        ++wrongSent;
    }
    EXPECT_EQ(wrong, 0) << "keys whose picture or stored colour is not the group's";
    EXPECT_EQ(wrongSent, 0) << "keys whose colour the keyboard did not get";
  };
  auto setColour = [&](int swatch, COLORREF c) {
    PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, c, swatch);
    ASSERT_TRUE(PumpUntil([&] { return led->Group() == g && pic->GetKeyColor(own.front()) == c; }))
        << "the group's own keys took the colour";
  };
  const COLORREF blue = RGB(0x10, 0x30, 0xF0), green = RGB(0x20, 0xE0, 0x40), red = RGB(0xF0, 0x20, 0x10);

  PickEntry(gVar.Kb.EffectNum);
  showGroup();
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, blue, KB_SWATCH_FILL);
  Pump();
  setColour(KB_SWATCH_PAINT, blue);
  expectKeys(blue, blue, false);
  Apply();

  for (const char* language : {"English", "German"}) {
    SCOPED_TRACE(language);
    LoadUiTexts(std::string(MORVAK_SOURCE_DIR "/data/Text/") + language + "/text.xml");
    Restart();
    ASSERT_TRUE(led->PerKeyMode());
    showGroup();
    EXPECT_EQ(led->PaintSwatch()->GetColor(), blue) << "the key colour as the keys hold it";
    EXPECT_EQ(led->FillSwatch()->GetColor(), blue);
    expectKeys(blue, blue, true);
    Shot((std::string("keyboard custom keys equal colours after a restart ") + language).c_str());

    // A new key colour lights the group's own keys, the others stay.
    const COLORREF fresh = std::string(language) == "English" ? green : red;
    setColour(KB_SWATCH_PAINT, fresh);
    expectKeys(fresh, blue, false);
    Apply();
    expectKeys(fresh, blue, true);
    // Equal again for the next restart.
    setColour(KB_SWATCH_PAINT, blue);
    Apply();
  }
  dlg.reset();
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

// Levels and colour slots an old pro.dct or another program's export can
// hold that the panel cannot show: entry 2 at a speed and brightness past or
// below the bars of four levels, the selected entry 0 at a colour slot past
// the seven colours or at the keyboard's "all colours" code with the
// colourful check off. The panel shows the bars' lowest level and slot 0,
// and that is what the keyboard gets on Apply (entry 2 not selected
// included), what the panel stores, and what the profile holds once read
// back from disk.
TEST_F(KbLighting, LevelsAndColourSlotsThePanelCannotShowAreStoredAndSentAsItShowsThem) {
  Begin();
  const ST_KB_VAR& kb = gVar.Kb;
  ASSERT_EQ(kb.SpeedNum, 4);
  ASSERT_EQ(kb.BriNum, 4);
  // Entry a's two bytes in the keyboard's configuration block: colour slot
  // (7 for all colours, plus 0x80 for right), then speed - 1 and brightness - 1.
  auto sent = [&](int a) {
    const Bytes config = Query("config");
    const size_t at = 8 + kb.EffectOffset + 2 * a;
    return config.size() == 136u ? Bytes(config.begin() + at, config.begin() + at + 2) : Bytes{};
  };
  auto store = [&](DWORD speed, DWORD bright, DWORD slot) {
    CProfileLock lock;
    KB_LED_ENTRY& e0 = Led().Entry[0];
    KB_LED_ENTRY& e2 = Led().Entry[2];
    Led().nSelected = 0;
    e0.nSpeed = 2, e0.nBright = 3, e0.nDirection = 1, e0.bColorful = 0, e0.nColorIndex = slot;
    e2.nSpeed = speed, e2.nBright = bright, e2.nDirection = 1, e2.bColorful = 0, e2.nColorIndex = 3;
  };
  const struct {
    DWORD speed, bright, slot;
  } cases[] = {{7, 9, 9}, {0, 0, 12}, {5, 1, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", brightness " << c.bright << ", slot " << c.slot);
    // In the profile as the panel loads it.
    store(c.speed, c.bright, c.slot);
    led->LoadFromProfile(nullptr);
    ASSERT_EQ(led->Entry(), 0);
    EXPECT_EQ(led->Swatch(0)->GetColor(), Led().Entry[0].clr[0]) << "slot 0 is shown";
    EXPECT_FALSE(led->ColourfulCheck().GetChecked());
    Apply();
    EXPECT_EQ(sent(0), FromHex("00 12")) << "entry 0 in slot 0";
    EXPECT_EQ(sent(2), FromHex("03 00")) << "entry 2 at speed 1 and brightness 1";
    EXPECT_EQ(Led().Entry[0].nColorIndex, 0u) << "the panel stores the slot it shows";

    // Read back from disk.
    store(c.speed, c.bright, c.slot);
    ASSERT_EQ(g_ProList.SaveProfiles(), 1);
    Restart();
    EXPECT_EQ(Led().Entry[0].nColorIndex, 0u);
    EXPECT_EQ(Led().Entry[0].bColorful, 0u);
    EXPECT_EQ(Led().Entry[2].nSpeed, 1u);
    EXPECT_EQ(Led().Entry[2].nBright, 1u);
    PickEntry(2);
    EXPECT_EQ(led->SpeedBar().GetPos(), 1);
    EXPECT_EQ(led->BrightBar().GetPos(), 1);
    EXPECT_EQ(led->SpeedCaption(), u"1");
    EXPECT_EQ(led->BrightCaption(), u"1");
    Apply();
    EXPECT_EQ(sent(0), FromHex("00 12"));
    EXPECT_EQ(sent(2), FromHex("03 00"));
  }
}

TEST_F(KbLighting, ALanguageChangeRenamesTheListsAndANewSkinKeepsTheChoice) {
  Begin();
  PickEntry(gVar.Kb.EffectNum);
  ASSERT_TRUE(led->GroupList().SelectByValue(1));
  Press(led, led->GroupList());
  PickEntry(4);
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/German/text.xml");
  led->UpdateTexts();
  EXPECT_EQ(led->EffectList().GetText(), u"Statisch");
  EXPECT_EQ(led->EffectList().GetUserData(), 4);
  ASSERT_TRUE(led->GroupList().SelectByValue(1));
  EXPECT_EQ(led->GroupList().GetText(), u"Kampfarena");
  led->UpdateSkin();
  EXPECT_TRUE(led->EffectList().HasNormalImage());
  EXPECT_TRUE(led->KeyModeCheck().HasNormalImage());
  EXPECT_EQ(led->EffectList().GetUserData(), 4) << "a new skin keeps the choice";
  Slide(led->BrightBar(), 3, Led().Entry[4].nBright);
  EXPECT_EQ(Led().Entry[4].nBright, 3u);
  dlg.reset();
  LoadUiTexts(MORVAK_SOURCE_DIR "/data/Text/English/text.xml");
}

TEST_F(KbLighting, AMaskedEntryIsMissingFromTheListAndAStoredMaskedEntryKeepsItsPlace) {
  Begin("LedMask=4");
  EXPECT_FALSE(led->EffectList().SelectByValue(2));
  EXPECT_TRUE(led->EffectList().SelectByValue(gVar.Kb.EffectNum)) << "the per-key entry is always offered";
  {
    CProfileLock lock;
    Led().nSelected = 2;
    Led().Entry[2].nSpeed = 4;
  }
  led->LoadFromProfile(nullptr);
  EXPECT_EQ(led->EffectList().GetCurSel(), -1);
  EXPECT_EQ(led->Entry(), 2);
  Slide(led->SpeedBar(), 2, Led().Entry[2].nSpeed);
  EXPECT_EQ(Led().nSelected, 2u);
  EXPECT_EQ(Led().Entry[2].nSpeed, 2u);
}

}  // namespace
}  // namespace mwtest

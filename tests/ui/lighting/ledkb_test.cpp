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

namespace mwtest {
namespace {

using testhex::Bytes;
using testhex::FromHex;

class KbLighting : public KbKeys {
 protected:
  void Begin(const std::string& kbLines = "") {
    Start(kbLines);
    for (CDevPanel* p : dlg->PagePanels(DEV_KEYBOARD))
      if (auto* l = dynamic_cast<CLedKbDlg_475Std*>(p)) led = l;
    ASSERT_NE(led, nullptr);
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
  KbLedBlock& Led() { return GetCurProfile()->Kb.Led; }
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

  // Black fill: every key off and the fill swatch crossed.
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

// A band dragged over the picture in a custom group paints the keys it
// takes in, and after Apply the keyboard's per-key packet holds the colour
// at exactly those keys' LED places.
TEST_F(KbLighting, ABandOverTheKeysPaintsExactlyThoseKeysAndApplySendsThem) {
  Begin("CustomGp=1,2");
  PickEntry(gVar.Kb.EffectNum);
  ASSERT_TRUE(led->GroupList().SelectByValue(1));
  Press(led, led->GroupList());
  Pump();
  ASSERT_TRUE(pic->m_bAllowSelect);
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, 0, KB_SWATCH_FILL);  // every key off
  const COLORREF colour = RGB(0x20, 0x40, 0xC0);
  PostMessage(led->GetSafeHwnd(), WM_SWATCH_COLOR, colour, KB_SWATCH_PAINT);
  Pump();

  // From W's top-left corner to just past T's bottom-right one: the band
  // holds all corners of W, E, R and T and none of their neighbours'.
  std::vector<int> band;
  for (BYTE vk : {'W', 'E', 'R', 'T'}) band.push_back(pic->FindKeyByVk(vk));
  for (int slot : band) ASSERT_GE(slot, 0);
  const RECT& w = pic->Slot(band.front()).rc;
  const RECT& t = pic->Slot(band.back()).rc;
  ASSERT_EQ(w.top, t.top);
  QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(w.left, w.top));
  QTest::mouseMove(pic, QPoint(t.right + 1, t.bottom + 1));
  QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(t.right + 1, t.bottom + 1));
  EXPECT_TRUE(PumpUntil([&] { return Led().clrKey[1][g_defKEY[band.back()].dwMatrixInx] == colour; }));
  for (int slot = 0; slot < gVar.Kb.KeyNum; ++slot) {
    const bool in = std::find(band.begin(), band.end(), slot) != band.end();
    SCOPED_TRACE(slot);
    EXPECT_EQ(pic->GetKeyColor(slot), in ? colour : 0u);
    EXPECT_EQ(Led().clrKey[1][g_defKEY[slot].dwMatrixInx], in ? colour : 0u);
  }

  SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dlg->Button("apply").GetSafeHwnd()));
  char key[32];
  std::snprintf(key, sizeof key, "led %x", gVar.Kb.GaoshouAddr);
  const Bytes packet = Query(key);
  ASSERT_GE(packet.size(), 792u);  // groups 0 and 1, three 132-byte planes each
  std::vector<int> lit;
  for (int slot : band) lit.push_back(static_cast<int>(GetCurProfile()->Kb.Keys[slot].dwLedInx));
  for (int h = 0; h < 132; ++h) {
    const bool on = std::find(lit.begin(), lit.end(), h) != lit.end();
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
  dlg.reset();
  Pump();
  dlg = std::make_unique<CMorvakDlg>();
  dlg->OnInitDialog();
  Pump();
  pic = dynamic_cast<CKBColorDlg*>(dlg->PagePicture(DEV_KEYBOARD));
  ASSERT_NE(pic, nullptr);
  led = nullptr;
  for (CDevPanel* p : dlg->PagePanels(DEV_KEYBOARD))
    if (auto* l = dynamic_cast<CLedKbDlg_475Std*>(p)) led = l;
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(Led().clrKey[1][matrix], colour);
  EXPECT_EQ(pic->GetKeyColor(slot), colour);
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

// The keyboard lighting panel's rules: what each entry's controls store in
// the profile's KbLedBlock and show again on load, the per-key entry and
// its game groups, the masks of the effect list, hostile stored values, and
// the preview record each entry hands the picture.
#include "core/lighting/kbledrules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/config/kbvar.h"
#include "core/device/kb475/dev475.h"
#include "core/store/profile.h"
#include "support/globals.h"

namespace {

// The option rows of the default configuration: effect id, speed,
// brightness, direction, colourful, swatch.
constexpr DWORD kRows[13][6] = {
    {5, 1, 1, 0, 1, 1},  {7, 1, 0, 0, 0, 0},  {17, 1, 1, 0, 1, 1}, {12, 1, 1, 0, 1, 1}, {1, 0, 1, 0, 1, 1},
    {3, 1, 0, 0, 1, 1},  {2, 1, 0, 0, 0, 0},  {19, 1, 1, 0, 1, 1}, {15, 1, 1, 0, 1, 1}, {13, 1, 0, 0, 0, 0},
    {20, 1, 1, 0, 1, 1}, {16, 1, 1, 0, 0, 0}, {18, 1, 1, 0, 1, 1},
};

// Every test starts from a zeroed configuration with 13 option rows taken from kRows, four speed
// and four brightness steps, every entry's preview shown, five game groups and custom-group bounds
// 2 and 4, plus a zeroed KbLedBlock. Global state is reset before and after each test, so globals
// set by one test never reach the next.
class KbLedRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetGlobalState();
    cfg = std::make_unique<ST_KB_VAR>();
    // The whole configuration is zeroed first, so any field the fixture leaves unset reads as 0,
    // for example LedMask and MinLightEffectOFF, until a test sets it.
    std::memset(cfg.get(), 0, sizeof *cfg);
    cfg->EffectNum = 13;
    cfg->SpeedNum = 4;
    cfg->BriNum = 4;
    // Bits 0 to 15 are set, so entries 0 to 15 are all shown; the hidden-entry test clears only
    // bit 3.
    cfg->ShowEffect = 0xFFFF;
    cfg->GaoshouGroupNum = 5;
    cfg->CustomGp[0] = 2;
    cfg->CustomGp[1] = 4;
    for (int i = 0; i < 13; ++i) {
      ST_KB_LED_OPT& r = cfg->LedOpt[i];
      r.code = kRows[i][0];
      r.speed = kRows[i][1];
      r.brightness = kRows[i][2];
      r.direction = kRows[i][3];
      r.colorful = kRows[i][4];
      r.swatches = kRows[i][5];
    }
    cfg->LedOpt[1].direction = 1;  // the wave's row shows the direction buttons here
    block = std::make_unique<KbLedBlock>();
    // A zeroed block has nSelected 0, game group 0, every colour 0 and the key-mode flag 0, which
    // the round-trip and hostile-value tests build on.
    std::memset(block.get(), 0, sizeof *block);
  }
  void TearDown() override { testsupport::ResetGlobalState(); }

  // Both objects live on the heap and are zeroed in SetUp; tests copy the block whole to compare
  // bytes before and after a store.
  std::unique_ptr<ST_KB_VAR> cfg;
  std::unique_ptr<KbLedBlock> block;
};

// The raw bytes are read rather than the fields, so a change to KbLedBlock's layout fails here.
// The selected entry is the first DWORD, and entry n starts at 4 + 56n with speed, brightness,
// direction and colourful followed by seven colour slots at +16. The key-mode flag sits at 1012 (4
// + 56 × 18) and the game group WORD at 1016; for entry 12, slot 6 lands at 676 + 16 + 24 = 716.
TEST_F(KbLedRulesTest, EachEntrysControlsAreStoredInItsBytesAndShownAgainOnLoad) {
  struct Case {
    int entry, speed, bright, direction;
    bool colourful;
    COLORREF colour;
    int slot;
  } cases[] = {
      {0, 3, 2, 1, true, 0x123456, 0},
      {1, 4, 1, 2, false, 0x0000FF, 0},
      {4, 1, 4, 1, false, 0x00FF00, 3},
      {12, 2, 3, 2, true, 0xABCDEF, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The block's slot index is set to the slot the controls carry, so the colour is expected in
    // that slot.
    block->Entry[c.entry].nColorIndex = static_cast<DWORD>(c.slot);
    KB_LED_CONTROLS in;
    in.entry = c.entry;
    in.speed = c.speed;
    in.bright = c.bright;
    in.direction = c.direction;
    in.colourful = c.colourful;
    in.colour = c.colour;
    in.slot = c.slot;
    in.group = 3;
    in.lightMode = false;
    ASSERT_TRUE(KbStoreControls(*block, in, *cfg));

    const BYTE* raw = reinterpret_cast<const BYTE*>(block.get());
    DWORD word = 0;
    std::memcpy(&word, raw, 4);
    EXPECT_EQ(DWORD(c.entry), word);
    const BYTE* e = raw + 4 + 56 * c.entry;
    DWORD fields[4];
    std::memcpy(fields, e, sizeof fields);
    EXPECT_EQ(DWORD(c.speed), fields[0]);
    EXPECT_EQ(DWORD(c.bright), fields[1]);
    EXPECT_EQ(DWORD(c.direction), fields[2]);
    EXPECT_EQ(c.colourful ? 1u : 0u, fields[3]);
    COLORREF slotColour = 0;
    std::memcpy(&slotColour, e + 16 + 4 * c.slot, 4);
    EXPECT_EQ(c.colour, slotColour);
    std::memcpy(&word, raw + 1012, 4);
    EXPECT_EQ(1u, word) << "key-mode flag: the lighting check was off";
    WORD group = 0;
    std::memcpy(&group, raw + 1016, 2);
    EXPECT_EQ(3, group);

    // Loading straight after storing must give back every control. The group comes back as 3
    // because GaoshouGroupNum is 5.
    const KB_LED_CONTROLS out = KbLoadControls(*block, *cfg);
    EXPECT_EQ(c.entry, out.entry);
    EXPECT_EQ(c.speed, out.speed);
    EXPECT_EQ(c.direction, out.direction);
    EXPECT_EQ(c.colourful, out.colourful);
    EXPECT_EQ(c.colour, out.colour);
    EXPECT_EQ(c.slot, out.slot);
    EXPECT_EQ(3, out.group);
    // Brightness is shown as stored where the row shows its bar.
    if (KbEntryView(c.entry, *cfg).brightness) { EXPECT_EQ(c.bright, out.bright); }
  }
}

// Every slot of entry 2 is pre-filled with 0x111111, so any slot the store leaves alone would
// show. Slot 0 takes the given colour and slots 1 to 6 take KB_SWATCH_COLOURS[1] to [6].
TEST_F(KbLedRulesTest, StoringAnEffectEntryWritesTheOtherColoursAsTheSwatchesCreationColours) {
  for (COLORREF& c : block->Entry[2].clr) c = 0x111111;
  block->Entry[2].nColorIndex = 0;
  KB_LED_CONTROLS in;
  in.entry = 2;
  in.colour = 0x00ABCD;
  KbStoreControls(*block, in, *cfg);
  EXPECT_EQ(0x00ABCDu, block->Entry[2].clr[0]);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(KB_SWATCH_COLOURS[i], block->Entry[2].clr[i]) << i;
}

// Each case plants values in the block and in entry 3 and checks the load falls back to defaults.
// Speed 99 or 0, beyond SpeedNum 4, loads as 1. Slot 0x40000000 loads as 0. Groups 7 (past 5) and
// 400 (past 15) load as 0. A selected entry of 18, or 0x80000001, which is negative when cast to
// int, loads as entry −1 with slot 0 and speed 1.
TEST_F(KbLedRulesTest, HostileStoredValuesLoadAsDefaultsAndNeverReachBeyondTheBlock) {
  struct Case {
    const char* what;
    DWORD selected, slot, speed, bright;
    WORD group;
    int entry, wantSlot, wantSpeed, wantGroup;
  } cases[] = {
      {"colour slot past the seven colours", 3, 0x40000000, 2, 2, 0, 3, 0, 2, 0},
      {"speed above SpeedNum", 3, 1, 99, 2, 0, 3, 1, 1, 0},
      {"speed 0", 3, 1, 0, 2, 0, 3, 1, 1, 0},
      {"game group past GaoshouGroupNum", 3, 1, 2, 2, 7, 3, 1, 2, 0},
      {"game group past the block's 15", 3, 1, 2, 2, 400, 3, 1, 2, 0},
      {"selected entry past the 18 entries", 18, 1, 2, 2, 0, -1, 0, 1, 0},
      {"selected entry of 2^31 or more", 0x80000001u, 1, 2, 2, 0, -1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    block->nSelected = c.selected;
    block->nCurGameGroup = c.group;
    KB_LED_ENTRY& e = block->Entry[3];
    e.nColorIndex = c.slot;
    e.nSpeed = c.speed;
    e.nBright = c.bright;
    const KB_LED_CONTROLS out = KbLoadControls(*block, *cfg);
    EXPECT_EQ(c.entry, out.entry);
    EXPECT_EQ(c.wantSlot, out.slot);
    EXPECT_EQ(c.wantSpeed, out.speed);
    EXPECT_EQ(c.wantGroup, out.group);
  }
}

// Selected entry 40 loads as −1. Storing then returns false and leaves nSelected and every entry
// unchanged, yet the game group 2 is still written.
TEST_F(KbLedRulesTest, WithNoEntryLoadedOnlyTheFlagAndGroupAreStored) {
  block->nSelected = 40;
  const KbLedBlock before = *block;
  KB_LED_CONTROLS c = KbLoadControls(*block, *cfg);
  ASSERT_EQ(-1, c.entry);
  c.speed = 4;
  c.group = 2;
  EXPECT_FALSE(KbStoreControls(*block, c, *cfg));
  EXPECT_EQ(40u, block->nSelected);
  EXPECT_EQ(0, std::memcmp(before.Entry, block->Entry, sizeof before.Entry));
  EXPECT_EQ(2, block->nCurGameGroup);
}

// EffectNum 30 lets entry 20 through the list check, but the block holds only 18 entries. The
// store returns false, and previewing entry 20 gives the Off kind with the OFF record.
TEST_F(KbLedRulesTest, AnEntryPastTheEighteenHasNoFieldsAndPreviewsOff) {
  cfg->EffectNum = 30;  // kept as read: the list offers entries past the block
  KB_LED_CONTROLS c;
  c.entry = 20;
  c.speed = 3;
  const KbLedBlock before = *block;
  EXPECT_FALSE(KbStoreControls(*block, c, *cfg));
  // Only the bytes before bKeyMode, the selected word and the entries, must stay equal; the flag
  // and the group may still be written.
  EXPECT_EQ(0, std::memcmp(&before, block.get(), offsetof(KbLedBlock, bKeyMode)));
  KbEffectBuffer buf;
  EXPECT_EQ(KbPreviewKind::Off, BuildKbPreview(buf.rec(), 20, -1, KB_PREVIEW_INPUT{}, *cfg));
  EXPECT_EQ(DWORD(KBFX_OFF), buf.rec()->id);
}

// Entry 13, one past the 13 option rows, is the per-key entry. It shows none of the speed,
// brightness, colourful or swatch controls. Storing it selects 13 but leaves its clr[0] as it was.
TEST_F(KbLedRulesTest, ThePerKeyEntryShowsTheGroupAndStoresNoEffectColour) {
  const KB_ENTRY_VIEW v = KbEntryView(13, *cfg);
  EXPECT_TRUE(v.perKey);
  EXPECT_FALSE(v.speed || v.brightness || v.colourful || v.swatch);
  block->Entry[13].clr[0] = 0x445566;
  KB_LED_CONTROLS c;
  c.entry = 13;
  c.colour = 0x0000FF;
  c.group = 4;
  EXPECT_TRUE(KbStoreControls(*block, c, *cfg));
  EXPECT_EQ(13u, block->nSelected);
  EXPECT_EQ(0x445566u, block->Entry[13].clr[0]);
}

TEST_F(KbLedRulesTest, PerKeyColoursTravelByMatrixIndexAndSkipKeysOutsideTheMatrix) {
  int matrix[KB_LED_PICTURE_KEYS];
  // Picture key i maps to matrix index 149 − i; keys 5 and 6 are then given indices outside 0 to
  // 149, which must be skipped both ways.
  for (int i = 0; i < KB_LED_PICTURE_KEYS; ++i) matrix[i] = 149 - i;
  matrix[5] = 150;  // no such matrix index
  matrix[6] = -1;
  COLORREF in[KB_LED_PICTURE_KEYS] = {};
  // Every colour is nonzero (i × 0x010000 + 7), so a 0 read back always means nothing was stored
  // or loaded.
  for (int i = 0; i < KB_LED_PICTURE_KEYS; ++i) in[i] = 0x010000u * i + 7;
  // Only the first 104 keys are stored: key 103 reaches index 46, and index 45, which belongs to
  // key 104, stays 0.
  KbStoreGroupColours(*block, 2, matrix, 104, in);
  EXPECT_EQ(in[0], block->clrKey[2][149]);
  EXPECT_EQ(in[103], block->clrKey[2][46]);
  EXPECT_EQ(0u, block->clrKey[2][45]) << "keys past the keyboard's count are not stored";
  EXPECT_EQ(0u, block->clrKey[1][149]);
  COLORREF out[KB_LED_PICTURE_KEYS];
  KbLoadGroupColours(*block, 2, matrix, 104, out);
  EXPECT_EQ(in[0], out[0]);
  EXPECT_EQ(0u, out[5]);
  EXPECT_EQ(0u, out[6]);
  EXPECT_EQ(0u, out[104]);
  KbLoadGroupColours(*block, 15, matrix, 104, out);
  EXPECT_EQ(0u, out[0]) << "no group 15";
}

// A group of eight keys whose configured keys are slots 0 and 1 (as WASD
// are the shooter group's): the key colour, the other keys' colour and the
// lit keys read back from the colours its keys hold. Where every key holds
// one colour nothing but the configuration tells the lit keys apart.
TEST(KbGroupPaint, TheKeyColourOtherKeysColourAndLitKeysAreReadBackFromTheKeys) {
  constexpr COLORREF W = 0xFFFFFF, G = 0x00FF00, R = 0x0000FF, B = 0xFF0000, given = 0x123456;
  const std::vector<int> wasd = {0, 1};
  // In the tie case, the configured keys hold W, so the key colour is W. The other keys hold B, G,
  // G, B, 0 and 0, a three-way tie that the first slot (2, B) settles. Every key not in B is then
  // lit: 0, 1, 3, 4, 6 and 7.
  struct {
    const char* what;
    std::vector<COLORREF> colours;
    COLORREF key, other;
    std::vector<int> lit;
    std::vector<int> configured;
  } cases[] = {
      {"the defaults: configured keys lit, the rest off", {W, W, 0, 0, 0, 0, 0, 0}, W, 0, {0, 1}, wasd},
      {"the other keys green", {W, W, G, G, G, G, G, G}, W, G, {0, 1}, wasd},
      {"a configured key clicked off", {0, W, 0, 0, 0, 0, 0, 0}, W, 0, {1}, wasd},
      {"a key painted beside them", {R, R, 0, R, 0, 0, 0, 0}, R, 0, {0, 1, 3}, wasd},
      {"only a painted key lit", {G, G, G, R, G, G, G, G}, R, G, {3}, wasd},
      {"two equal colours: the configured keys lit in it", {B, B, B, B, B, B, B, B}, B, B, {0, 1}, wasd},
      {"every key off: the configured keys lit, off", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, {0, 1}, wasd},
      {"one colour, no configured key: none lit, the given key colour", {B, B, B, B, B, B, B, B}, given, B, {}, {}},
      {"a tie among the other keys: the first by slot", {W, W, B, G, G, B, 0, 0}, W, B, {0, 1, 3, 4, 6, 7}, wasd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the listed slots count as configured, and slots past the case's colours stay 0.
    bool configured[KB_LED_PICTURE_KEYS] = {};
    for (int i : c.configured) configured[i] = true;
    COLORREF colours[KB_LED_PICTURE_KEYS] = {};
    std::copy(c.colours.begin(), c.colours.end(), colours);
    // The count 8 limits the reading to the first eight slots. given becomes the key colour only
    // where no key sets it apart, as in the one-colour case with no configured key.
    const KB_GROUP_PAINT p = KbReadGroupPaint(colours, configured, 8, given);
    EXPECT_EQ(p.key, c.key);
    EXPECT_EQ(p.other, c.other);
    std::vector<int> lit;
    for (int i = 0; i < KB_LED_PICTURE_KEYS; ++i)
      if (p.lit[i]) lit.push_back(i);
    EXPECT_EQ(lit, c.lit);
  }
}

// The key colour recolours the lit keys only, the other keys' colour every
// other key; a click moves a key between them and a band lights it.
TEST(KbGroupPaint, EachSwatchRecoloursItsOwnKeysAndAClickMovesAKeyBetweenThem) {
  constexpr COLORREF W = 0xFFFFFF, G = 0x00FF00, R = 0x0000FF;
  // Slots 0 and 1 are white and configured, so the reading gives key colour W, other colour 0, and
  // lit keys 0 and 1 out of four.
  COLORREF colours[KB_LED_PICTURE_KEYS] = {W, W};
  bool configured[KB_LED_PICTURE_KEYS] = {true, true};
  KB_GROUP_PAINT p = KbReadGroupPaint(colours, configured, 4, 0);
  KbSetOtherColour(p, G, colours);
  EXPECT_EQ((std::vector<COLORREF>{W, W, G, G}), std::vector<COLORREF>(colours, colours + 4));
  KbSetKeyColour(p, R, colours);
  EXPECT_EQ((std::vector<COLORREF>{R, R, G, G}), std::vector<COLORREF>(colours, colours + 4));
  EXPECT_EQ(KbToggleKey(p, 0), G) << "a lit key becomes one of the other keys";
  EXPECT_EQ(KbToggleKey(p, 2), R) << "another key is lit";
  EXPECT_EQ(KbLightKey(p, 3), R);
  EXPECT_EQ(KbLightKey(p, 3), R) << "a band lights a lit key again";
  // After the toggles and the band, keys 1, 2 and 3 are lit and key 0 is not. The colours are then
  // changed directly to show that SetOtherColour follows the lit set, not the current colours:
  // only slot 0 turns 0, and slot 4, past the count, is untouched.
  colours[0] = G, colours[2] = colours[3] = R;
  KbSetOtherColour(p, 0, colours);
  EXPECT_EQ((std::vector<COLORREF>{0, R, R, R}), std::vector<COLORREF>(colours, colours + 4));
  EXPECT_EQ(colours[4], 0u);
  EXPECT_EQ(KbToggleKey(p, KB_LED_PICTURE_KEYS), 0u) << "no such key";
}

TEST_F(KbLedRulesTest, TheEffectListLeavesMaskedEntriesOutButAlwaysOffersThePerKeyEntry) {
  // Bits 2 and 13 are masked; entry 2 drops out of the list but entry 13, the per-key entry,
  // stays.
  cfg->LedMask = (1 << 2) | (1 << 13);
  const std::vector<int> items = KbEffectListItems(*cfg);
  EXPECT_EQ((std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), items);
}

// A stored entry that is masked out of the list still loads as itself and is written back to its
// own slot.
TEST_F(KbLedRulesTest, AMaskedStoredEntryLoadsAndIsStoredBackIntoItself) {
  cfg->LedMask = 1 << 5;
  block->nSelected = 5;
  block->Entry[5].nSpeed = 3;
  KB_LED_CONTROLS c = KbLoadControls(*block, *cfg);
  EXPECT_EQ(5, c.entry);
  c.speed = 4;
  KbStoreControls(*block, c, *cfg);
  EXPECT_EQ(5u, block->nSelected);
  EXPECT_EQ(4u, block->Entry[5].nSpeed);
}

// CustomGp bounds 2 and 4 are inclusive; the test checks both ends and one group outside each.
TEST_F(KbLedRulesTest, GroupsAreCustomOnlyWithinCustomGp) {
  EXPECT_FALSE(KbGroupIsCustom(1, *cfg));
  EXPECT_TRUE(KbGroupIsCustom(2, *cfg));
  EXPECT_TRUE(KbGroupIsCustom(4, *cfg));
  EXPECT_FALSE(KbGroupIsCustom(5, *cfg));
}

TEST_F(KbLedRulesTest, EveryEntryPreviewsTheRecordOfItsOptionRow) {
  for (int entry = 0; entry < 13; ++entry) {
    SCOPED_TRACE(entry);
    KbEffectBuffer buf;
    KB_PREVIEW_INPUT in;
    in.bright = 3;
    in.speed = 2;
    in.colour = 0x0000FF;
    // With −1 as the third argument, the record's id comes from the entry's option row, which the
    // next check compares with kRows.
    ASSERT_EQ(KbPreviewKind::Effect, BuildKbPreview(buf.rec(), entry, -1, in, *cfg));
    EXPECT_EQ(kRows[entry][0], buf.rec()->id);
    EXPECT_GT(buf.rec()->size, 0u);
  }
}

TEST_F(KbLedRulesTest, PreviewIsOffAtLowestBrightnessWithMinLightEffectOffAndForAHiddenEntry) {
  KbEffectBuffer buf;
  KB_PREVIEW_INPUT in;
  in.bright = 1;
  cfg->MinLightEffectOFF = 1;
  // At the lowest brightness with MinLightEffectOFF set, the preview is still an Effect but its
  // record is OFF. A hidden entry, by contrast, gives the Off kind itself.
  EXPECT_EQ(KbPreviewKind::Effect, BuildKbPreview(buf.rec(), 0, -1, in, *cfg));
  EXPECT_EQ(DWORD(KBFX_OFF), buf.rec()->id);
  cfg->MinLightEffectOFF = 0;
  cfg->ShowEffect = ~(1 << 3);
  EXPECT_EQ(KbPreviewKind::Off, BuildKbPreview(buf.rec(), 3, -1, in, *cfg));
  EXPECT_EQ(KbPreviewKind::Effect, BuildKbPreview(buf.rec(), 2, -1, in, *cfg));
  EXPECT_EQ(DWORD(KBFX_REACTIVE), buf.rec()->id);
  // An id without a builder hands nothing over.
  EXPECT_EQ(KbPreviewKind::None, BuildKbPreview(buf.rec(), 2, 9, in, *cfg));
}

// Each request builder is pinned to the value it returns, so a change to any of the three shows
// here.
TEST_F(KbLedRulesTest, LightingRequestsCarryTheConfigurationAndTheRightColourTables) {
  EXPECT_EQ(2u, KbLedApplySettings());
  EXPECT_EQ(6u, KbLedApplyColours());
  EXPECT_EQ(18u, KbLedApplyGroup());
}

}  // namespace

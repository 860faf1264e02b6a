// What the mouse lighting panels store: each panel's controls to the bytes
// of the lighting block and back, the effect lists under the masks, the
// packed words of the per-mode and two-zone panels, the preview records of
// the standard panel, and hostile stored values.
#include "core/lighting/msledrules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/config/msvar.h"
#include "core/lighting/ledrules.h"
#include "core/store/profile.h"

namespace {

constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// The block lives on the heap and is zeroed byte for byte, so every test starts from an all-zero
// lighting block.
std::unique_ptr<MS_LED_BLOCK> Block() {
  auto b = std::make_unique<MS_LED_BLOCK>();
  std::memset(b.get(), 0, sizeof(MS_LED_BLOCK));
  return b;
}

// Colours 0x010101 to 0x080808 and the marker words 0xAAAAAAAA and 0xBBBBBBBB show which fields a
// store overwrote and which it left alone.
MS_LED_ENTRY Entry(DWORD speed, DWORD bright, DWORD dir, DWORD option, DWORD mask) {
  MS_LED_ENTRY e{};
  e.nLevel1 = speed;
  e.nLevel2 = bright;
  e.nStyle = dir;
  e.nOption = option;
  for (int i = 0; i < 8; ++i) e.clr[i] = 0x010101u * DWORD(i + 1);
  e.dwColorMask = mask;
  e.dwExtra = 0xAAAAAAAA;
  e.dwPacked = 0xBBBBBBBB;
  return e;
}

// The option rows of a standard mouse of type 2 (MsFw below 256).
void StdRows(ST_MS_LED_OPT rows[MS_LED_OPT_COUNT]) {
  // Each row of t gives speed, brightness, direction, option and colours for effects 0 to 10;
  // later rows stay zero.
  std::memset(rows, 0, sizeof(ST_MS_LED_OPT) * MS_LED_OPT_COUNT);
  const DWORD t[11][5] = {{1, 0, 1, 0, 0}, {0, 1, 0, 0, 1}, {1, 0, 0, 0, 7}, {1, 0, 0, 0, 0},
                          {1, 0, 0, 0, 0}, {0, 0, 0, 0, 8}, {0, 0, 0, 0, 2}, {1, 0, 0, 0, 0},
                          {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
  for (int i = 0; i < 11; ++i) {
    rows[i].speed = t[i][0];
    rows[i].brightness = t[i][1];
    rows[i].direction = t[i][2];
    rows[i].option = t[i][3];
    rows[i].colors = t[i][4];
  }
}

// ---- Shared ----

TEST(MsLedRules, TheBlockIsThatOfTheProfilesCurrentModeAndAModeOutOfRangeCountsAsTheFirst) {
  // The profile is heap-allocated and zeroed; nMode picks Mode[nMode].Led, any mode past 2,
  // including one with the top bit set, falls back to Mode[0], and a null profile gives null.
  auto p = std::make_unique<PROFILE>();
  std::memset(p.get(), 0, sizeof(PROFILE));
  p->Ms.nMode = 2;
  EXPECT_EQ(GetMsLedBlock(p.get()), &p->Ms.Mode[2].Led);
  // The byte offset pins the profile layout, with the blocks of consecutive modes 10340 bytes
  // apart.
  EXPECT_EQ(reinterpret_cast<char*>(GetMsLedBlock(p.get())) - reinterpret_cast<char*>(p.get()), 33940 + 10340 * 2);
  p->Ms.nMode = 3;
  EXPECT_EQ(GetMsLedBlock(p.get()), &p->Ms.Mode[0].Led);
  p->Ms.nMode = 0x80000000u;
  EXPECT_EQ(GetMsLedBlock(p.get()), &p->Ms.Mode[0].Led);
  EXPECT_EQ(GetMsLedBlock(nullptr), nullptr);
}

TEST(MsLedRules, CaptionsShowOnlyLevelsTheSlidersHave) {
  const struct {
    int level;
    const char16_t* bright;
    const char16_t* speedA;
    const char16_t* speedB;
    const char16_t* zone;
  } cases[] = {
      {1, u"25 %", u"4S", u"1S", u"1 S"}, {2, u"50 %", u"5S", u"2S", u"2 S"},  {3, u"75 %", u"6S", u"3S", u"3 S"},
      {4, u"100 %", u"7S", u"4S", u"4 S"}, {5, u"25 %", u"8S", u"5S", u"1 S"}, {6, u"25 %", u"4S", u"6S", u"1 S"},
      {0, u"25 %", u"4S", u"1S", u"1 S"},  {-1, u"25 %", u"4S", u"1S", u"1 S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(MsBrightCaption(c.level), c.bright);
    EXPECT_EQ(MsSigSpeedCaption(false, c.level), c.speedA);
    EXPECT_EQ(MsSigSpeedCaption(true, c.level), c.speedB);
    EXPECT_EQ(Ms2LightSpeedCaption(c.level), c.zone);
  }
}

TEST(MsLedRules, EffectListsOfferTheEffectsTheMaskLeaves) {
  EXPECT_EQ(LedEffectItems(5, 0), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(LedEffectItems(5, 0x10), (std::vector<int>{0, 1, 2, 3}));
  // With arguments (0, 0) only effect 9 is left out; with (0x5, 1) effects 0 and 2 go, matching
  // bits 0 and 2 of 0x5, and effect 9 comes back.
  EXPECT_EQ(LedEffectItems(11, MsStdListMask(0, 0)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10}));
  EXPECT_EQ(LedEffectItems(11, MsStdListMask(0x5, 1)), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(LedEffectItems(5, 0xFFFFFFFF).empty());
}

TEST(MsLedRules, TheLastSwatchOnAmongTheFirstSevenStaysOnAndTheEighthNeverCounts) {
  const struct {
    bool on[8];
    int id;
    bool may;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 1}, 0, false},  // swatch 7 on does not count
      {{1, 1, 0, 0, 0, 0, 0, 0}, 0, true},
      {{1, 0, 0, 0, 0, 0, 0, 1}, 7, true},   // the eighth always goes off
      {{0, 0, 0, 0, 0, 0, 0, 1}, 7, true},
      {{0, 0, 0, 0, 0, 0, 1, 0}, 6, false},
      {{1, 1, 1, 1, 1, 1, 1, 1}, 3, true},
      {{1, 1, 1, 1, 1, 1, 1, 1}, 8, false},
      {{1, 1, 1, 1, 1, 1, 1, 1}, -1, false},
  };
  // Swatch 7 can always be switched off and never counts toward the seven; an index outside 0 to 7
  // is refused.
  for (const auto& c : cases) EXPECT_EQ(MsCanDisableSwatch(c.on, c.id), c.may) << "swatch " << c.id;
}

// ---- Standard panel ----

TEST(MsStdRules, EachEffectsControlsAreStoredInItsEntryAndLoadBack) {
  const struct {
    int effect, speed, bright;
    bool up, colourful;
    bool on[8];
    DWORD dir, mask;
  } cases[] = {
      {0, 3, 1, true, false, {1, 0, 0, 0, 0, 0, 0, 0}, 3, 0x01},
      {1, 1, 4, false, false, {1, 0, 0, 0, 0, 0, 0, 0}, 4, 0x01},
      {2, 2, 2, false, true, {1, 1, 1, 0, 1, 1, 1, 0}, 4, 0x77},
      {5, 1, 3, true, true, {1, 1, 1, 1, 1, 1, 1, 1}, 3, 0xFF},
      {7, 2, 1, false, false, {0, 0, 0, 0, 0, 0, 0, 1}, 4, 0x80},
      {10, 1, 1, true, false, {}, 3, 0x00},
  };
  // Each case stores a full panel state into an entry holding 9s and loads it back: direction
  // comes out 3 when up and 4 when down, and the mask holds bit i for each enabled swatch i, so
  // {1,1,1,0,1,1,1,0} gives 0x77.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    auto b = Block();
    b->Entry[c.effect] = Entry(9, 9, 9, 9, 0);
    MS_STD_STATE s;
    s.effect = c.effect;
    s.speed = c.speed;
    s.bright = c.bright;
    s.up = c.up;
    s.colourful = c.colourful;
    for (int i = 0; i < 8; ++i) {
      s.clr[i] = 0x102030u + DWORD(i);
      s.on[i] = c.on[i];
    }
    MsStdStore(s, b.get());
    const MS_LED_ENTRY& e = b->Entry[c.effect];
    EXPECT_EQ(b->dwEffect, DWORD(c.effect));
    EXPECT_EQ(e.nLevel1, DWORD(c.speed));
    EXPECT_EQ(e.nLevel2, DWORD(c.bright));
    EXPECT_EQ(e.nStyle, c.dir);
    EXPECT_EQ(e.nOption, c.colourful ? 1u : 0u);
    EXPECT_EQ(e.dwColorMask, c.mask);
    EXPECT_EQ(e.clr[6], 0x102036u);
    EXPECT_EQ(e.dwExtra, 0xAAAAAAAAu) << "the unused bytes stay";
    EXPECT_EQ(e.dwPacked, 0xBBBBBBBBu);

    MS_STD_STATE back;
    ASSERT_TRUE(MsStdLoad(*b, &back));
    EXPECT_EQ(back.effect, c.effect);
    EXPECT_EQ(back.speed, c.speed);
    EXPECT_EQ(back.bright, c.bright);
    EXPECT_EQ(back.up, c.up);
    EXPECT_EQ(back.colourful, c.colourful);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(back.on[i], c.on[i]) << i;
      EXPECT_EQ(back.clr[i], s.clr[i]) << i;
    }
  }
}

TEST(MsStdRules, HostileStoredValuesAreRefusedOrLoadAsTheControlsShowThem) {
  // A selected effect the panel does not offer loads nothing.
  for (DWORD sel : {11u, 13u, 14u, 0x80000000u, 0xFFFFFFFFu}) {
    auto b = Block();
    b->dwEffect = sel;
    MS_STD_STATE s;
    s.effect = 4;
    s.speed = 2;
    // A refused load leaves the whole state as it was.
    EXPECT_FALSE(MsStdLoad(*b, &s)) << sel;
    EXPECT_EQ(s.effect, 4);
    EXPECT_EQ(s.speed, 2);
  }
  // With a fallback (a type-3 mouse, whose block may hold the two-zone
  // panel's word or a per-mode speed) it loads the fallback's entry, levels
  // the sliders lack as their lowest.
  const struct {
    DWORD sel;
    int fallback, want;
  } fallbacks[] = {{0x00030001u, 0, 0}, {0x00040004u, 0, 0}, {11u, 1, 1}, {0xFFFFFFFFu, 0, 0},
                   {5u, 0, 5},  // one the panel shows: itself
                   {14u, 11, -1}, {14u, -1, -1}};
  for (const auto& c : fallbacks) {
    SCOPED_TRACE(c.sel);
    auto b = Block();
    b->dwEffect = c.sel;
    for (int e = 0; e < MS_STD_EFFECTS; ++e) b->Entry[e] = Entry(6, 3, 3, 0, 0x7F);
    MS_STD_STATE s;
    // The fallback is used only when the stored value is outside the panel's list and the fallback
    // is itself an effect the panel offers; when both fail, a default state's effect of -1 stays.
    EXPECT_EQ(MsStdLoad(*b, &s, c.fallback), c.want >= 0);
    EXPECT_EQ(s.effect, c.want);
    if (c.want < 0) continue;
    // Entry(6, 3, 3, 0, 0x7F): speed 6 is past the slider and loads as 1, direction 3 loads as up,
    // and mask 0x7F lights swatches 0 to 6.
    EXPECT_EQ(s.speed, 1) << "a per-mode speed of 6";
    EXPECT_EQ(s.bright, 3);
    EXPECT_TRUE(s.up);
    EXPECT_TRUE(s.on[6]);
    EXPECT_FALSE(s.on[7]);
  }
  // Levels the sliders lack load as their lowest level; a direction other
  // than 3 loads as down, and the store writes 3 or 4 only.
  const struct {
    DWORD speed, bright, dir;
    int wantSpeed, wantBright;
    bool up;
  } cases[] = {
      {0, 0, 0, 1, 1, false},          {4, 5, 4, 1, 1, false}, {3, 4, 3, 3, 4, true},
      {0xFFFFFFFF, 0x80000000, 7, 1, 1, false}, {2, 3, 0xFFFFFFFF, 2, 3, false},
  };
  for (const auto& c : cases) {
    auto b = Block();
    b->dwEffect = 2;
    b->Entry[2] = Entry(c.speed, c.bright, c.dir, 5, 0);
    MS_STD_STATE s;
    ASSERT_TRUE(MsStdLoad(*b, &s));
    EXPECT_EQ(s.speed, c.wantSpeed);
    EXPECT_EQ(s.bright, c.wantBright);
    EXPECT_EQ(s.up, c.up);
    EXPECT_TRUE(s.colourful) << "any non-zero flag shows checked";
    MsStdStore(s, b.get());
    EXPECT_EQ(b->Entry[2].nStyle, c.up ? 3u : 4u);
    EXPECT_EQ(b->Entry[2].nOption, 1u);
    EXPECT_EQ(b->Entry[2].nLevel1, DWORD(c.wantSpeed));
  }
}

TEST(MsStdRules, NothingIsStoredWhileNoEffectIsHeld) {
  auto b = Block();
  b->dwEffect = 0xFFFFFFFF;
  b->Entry[0] = Entry(2, 2, 3, 0, 1);
  // The whole block is compared byte for byte with a copy taken before the store.
  const auto before = *b;
  MS_STD_STATE none;  // as a panel whose load found nothing
  ASSERT_FALSE(MsStdLoad(*b, &none));
  MsStdStore(none, b.get());
  EXPECT_EQ(std::memcmp(&before, b.get(), sizeof before), 0);
  none.effect = 14;
  // Effect 14 lies outside the block's entries, so this store writes nothing either.
  MsStdStore(none, b.get());
  EXPECT_EQ(std::memcmp(&before, b.get(), sizeof before), 0);
}

TEST(MsStdRules, PickingAnEffectEnablesExactlyItsShownSwatchesAndKeepsDirectionAndColourful) {
  ST_MS_LED_OPT rows[MS_LED_OPT_COUNT];
  StdRows(rows);
  auto b = Block();
  b->Entry[2] = Entry(2, 3, 4, 0, 0x01);  // stored mask: one colour
  b->Entry[7] = Entry(3, 1, 4, 0, 0x00);
  MS_STD_STATE s;
  s.up = true;
  s.colourful = true;
  // Picking copies the entry's levels and colours and turns on exactly the swatches the view
  // shows, seven for effect 2, ignoring the stored one-colour mask, while up and colourful keep
  // their earlier values.
  MsStdPick(*b, 2, MsStdView(rows, 2), &s);
  EXPECT_EQ(s.effect, 2);
  EXPECT_EQ(s.speed, 2);
  EXPECT_EQ(s.bright, 3);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.on[i], i < 7) << i;
  EXPECT_EQ(s.clr[3], 0x040404u);
  EXPECT_TRUE(s.up);
  EXPECT_TRUE(s.colourful);

  MsStdPick(*b, 7, MsStdView(rows, 7), &s);  // no swatches shown: all eight on
  for (bool on : s.on) EXPECT_TRUE(on);
  MsStdPick(*b, 3, MsStdView(rows, 3), &s);
  for (bool on : s.on) EXPECT_FALSE(on);
  MsStdPick(*b, 14, MsStdView(rows, 14), &s);
  EXPECT_EQ(s.effect, 3) << "a value outside the block's entries is no pick";
}

TEST(MsStdRules, EffectNamesFollowTheFirmwareTypeAndTheReactiveSwitch) {
  // Keys are numbered one above the effect; the bool switches effect 7 to the tc_ms3 key, effect 9
  // moves to tc_ms2_led13 when either the bool or the int is set, and effects past 10 or below 0
  // get an empty key.
  EXPECT_EQ(MsStdEffectNameKey(0, false, 0), "tc_ms_led1");
  EXPECT_EQ(MsStdEffectNameKey(7, false, 0), "tc_ms_led8");
  EXPECT_EQ(MsStdEffectNameKey(7, true, 0), "tc_ms3_led8");
  EXPECT_EQ(MsStdEffectNameKey(9, false, 0), "tc_ms_led10");
  EXPECT_EQ(MsStdEffectNameKey(9, false, 1), "tc_ms2_led13");
  EXPECT_EQ(MsStdEffectNameKey(9, true, 0), "tc_ms2_led13");
  EXPECT_EQ(MsStdEffectNameKey(10, false, 1), "tc_ms_led10");
  EXPECT_EQ(MsStdEffectNameKey(11, true, 1), "");
  EXPECT_EQ(MsStdEffectNameKey(-1, false, 0), "");
}

TEST(MsStdRules, EachEffectPreviewsWithItsBuilder) {
  const COLORREF tail[7] = {kRed, kGreen, 0, 0, 0, 0, 0};
  MS_STD_STATE s;
  s.speed = 2;
  s.bright = 4;
  s.up = false;
  s.clr[0] = kRed, s.clr[1] = kGreen, s.clr[2] = kBlue;
  s.on[1] = s.on[2] = true;  // enabled colours: green, blue
  const struct {
    int effect;
    bool type3;
    int id;
  } cases[] = {{0, false, 5}, {1, false, 1}, {2, false, 3}, {3, false, 0}, {3, true, 8},  {4, false, 2},
               {5, false, 0}, {6, false, 4}, {7, false, 0}, {7, true, 5},  {8, false, 9}, {9, true, 0},
               {10, false, 0}, {-1, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    s.effect = c.effect;
    MsEffectRecord r{};
    MsStdPreview(s, c.type3, tail, &r);
    EXPECT_EQ(r.h.id, c.id);
    switch (c.effect) {
      case 0:
        // Effect 0 uses the whole palette whether or not a swatch is enabled, which is why it has
        // seven colours and the closing one.
        EXPECT_EQ(r.fx5.advance, 10) << "speed 2";
        EXPECT_EQ(r.fx5.count, 8) << "seven palette colours and the closing one";
        break;
      case 1: EXPECT_EQ(r.fx1.colour, kGreen) << "the first enabled colour at level 10"; break;
      case 2:
        EXPECT_EQ(r.fx3.count, 2);
        EXPECT_EQ(r.fx3.colours[0], kGreen);
        break;
      case 3:
        if (c.type3) {
          // The tail list is used here, and only its two non-zero entries count.
          EXPECT_EQ(r.fx8.count, 2) << "the non-zero tail colours";
          EXPECT_EQ(r.fx8.advance, 4);
          EXPECT_EQ(r.fx8.bounce, 1);
        }
        break;
      case 6:
        EXPECT_EQ(r.fx4.count, 2);
        EXPECT_EQ(r.fx4.colours[1], kBlue);
        break;
      case 8: EXPECT_EQ(r.fx9.direction, 1); break;
      default: break;
    }
  }
  // Static without an enabled colour shows black.
  s.effect = 1;
  std::fill(std::begin(s.on), std::end(s.on), false);
  MsEffectRecord r{};
  MsStdPreview(s, false, tail, &r);
  EXPECT_EQ(r.fx1.colour, 0u);
  // Breathing without colours is a record of no colours (black), not a read past the list.
  s.effect = 2;
  MsStdPreview(s, false, tail, &r);
  EXPECT_EQ(r.fx3.count, 0);
}

// ---- Per-mode panel ----

TEST(MsSigRules, PackedWordsUnpackWithTheirDefaultsAndPackBack) {
  const struct {
    DWORD word;
    int sub, a, b;
    DWORD repacked;
  } cases[] = {
      {0x00000000, 0, 4, 3, 0x00030400}, {0x00070A02, 2, 10, 7, 0x00070A02}, {0xFF0000FF, 0xFF, 4, 3, 0x000304FF},
      {0x00000003, 3, 4, 3, 0x00030403}, {0x00FF0100, 0, 1, 0xFF, 0x00FF0100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // Byte 0 holds the sub-mode, byte 1 level A and byte 2 level B; a zero A unpacks as 4 and a
    // zero B as 3, and the top byte is dropped, so 0xFF0000FF repacks as 0x000304FF.
    const MS_SIG_PACKED p = MsSigUnpack(c.word);
    EXPECT_EQ(p.sub, c.sub);
    EXPECT_EQ(p.levelA, c.a);
    EXPECT_EQ(p.levelB, c.b);
    EXPECT_EQ(MsSigPack(p.sub, p.levelA, p.levelB), c.repacked);
  }
  EXPECT_EQ(MsSigPack(-1, 0x1FF, 2), 0x0002FFFFu) << "each field keeps its low byte, bits 24 to 31 are 0";
}

TEST(MsSigRules, EachModeShowsItsControlsByFamilyAndSubMode) {
  const struct {
    int mode;
    bool family2;
    int sub;
    MS_SIG_VIEW v;
  } cases[] = {
      {0, false, 2, {}},
      {1, false, 0, {false, false, true, false, -1, false, false}},
      {2, false, 1, {true, false, false, false, 0, false, false}},
      {2, false, 2, {true, false, false, false, 0, true, false}},
      {3, false, 3, {true, false, false, false, 1, true, true}},
      {4, false, 3, {false, true, false, false, 1, true, true}},
      {5, false, 3, {true, false, false, false, -1, false, false}},
      {1, true, 3, {false, false, true, true, -1, false, false}},
      {2, true, 3, {true, false, false, true, -1, false, false}},
      {3, true, 3, {true, false, false, false, -1, false, false}},
      {4, true, 3, {false, true, false, false, -1, false, false}},
      {6, false, 3, {}},
      {-1, true, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " family2 " << c.family2 << " sub " << c.sub);
    // Mode 0 and modes past 5 show no control; mode 2 uses list 0 and modes 3 and 4 list 1, and
    // levels A and B appear only for sub-modes 2 and 3; family 2 hides the lists and levels and
    // shows swatches for modes 1 and 2.
    const MS_SIG_VIEW v = MsSigView(c.mode, c.family2, c.sub);
    EXPECT_EQ(v.speed, c.v.speed);
    EXPECT_EQ(v.speed2, c.v.speed2);
    EXPECT_EQ(v.bright, c.v.bright);
    EXPECT_EQ(v.swatch, c.v.swatch);
    EXPECT_EQ(v.subList, c.v.subList);
    EXPECT_EQ(v.levelA, c.v.levelA);
    EXPECT_EQ(v.levelB, c.v.levelB);
  }
}

// The style a mode shows: the stored one when its list offers it, else the
// list's first; a mode without a list keeps what is stored.
TEST(MsSigRules, AStyleTheModesListLacksShowsAsItsFirstStyle) {
  const struct {
    int mode;
    bool family2;
    int sub, shown;
  } cases[] = {
      {4, false, 0, 2},  // mode 4, a fresh entry
      {4, false, 1, 2},  {4, false, 3, 3}, {4, false, 0xFF, 2}, {3, false, 0, 2}, {3, false, 2, 2},
      {2, false, 0, 1},  {2, false, 1, 1}, {2, false, 3, 3},
      {0, false, 0, 0},  {1, false, 7, 7}, {5, false, 0, 0},   // no list
      {4, true, 0, 0},   {2, true, 9, 9},                      // family 2 has none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " family2 " << c.family2 << " sub " << c.sub);
    // List 0 starts at 1 and list 1 starts at 2, so mode 4 shows 1 or 0xFF as 2, while mode 2
    // shows 0 as 1; modes without a list, and every family 2 mode, return the stored value.
    EXPECT_EQ(MsSigShownSub(c.mode, c.family2, c.sub), c.shown);
  }
}

TEST(MsSigRules, EachModesControlsAreStoredInItsEntryAndLoadBack) {
  const struct {
    int mode;
    DWORD storedSpeed;  // what the entry's speed holds afterwards
  } cases[] = {{0, 77}, {1, 77}, {2, 5}, {3, 5}, {4, 6}, {5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto b = Block();
    b->Entry[c.mode] = Entry(77, 2, 9, 9, 0x11);
    MS_SIG_STATE s;
    s.mode = c.mode;
    s.speed = 5;
    s.speed2 = 6;
    s.bright = 4;
    s.clr = 0x00ABCDEF;
    s.sub = 3;
    s.levelA = 9;
    s.levelB = 10;
    MsSigStore(s, b.get());
    const MS_LED_ENTRY& e = b->Entry[c.mode];
    EXPECT_EQ(b->dwEffect, DWORD(c.mode));
    EXPECT_EQ(e.nLevel1, c.storedSpeed) << "modes 0 and 1 keep the entry's speed";
    EXPECT_EQ(e.nLevel2, 4u);
    EXPECT_EQ(e.clr[0], 0x00ABCDEFu);
    // Sub-mode 3, level A 9 and level B 10 pack as 0x000A0903.
    EXPECT_EQ(e.dwPacked, 0x000A0903u);
    EXPECT_EQ(e.nStyle, 9u) << "fields the panel does not use stay";
    EXPECT_EQ(e.dwColorMask, 0x11u);
    EXPECT_EQ(e.clr[1], 0x020202u);

    MS_SIG_STATE back;
    ASSERT_TRUE(MsSigLoad(*b, c.mode, &back));
    EXPECT_EQ(back.mode, c.mode);
    EXPECT_EQ(back.bright, 4);
    EXPECT_EQ(back.clr, 0x00ABCDEFu);
    EXPECT_EQ(back.sub, 3);
    EXPECT_EQ(back.levelA, 9);
    EXPECT_EQ(back.levelB, 10);
    if (c.mode == 4) {
      EXPECT_EQ(back.speed2, 6);
    }
    if (c.mode == 2 || c.mode == 3 || c.mode == 5) {
      EXPECT_EQ(back.speed, 5);
    }
  }
}

TEST(MsSigRules, HostileModesAndLevelsAreRefusedOrLoadAsTheSlidersShowThem) {
  auto b = Block();
  // Modes outside 0 to 5, including a negative one, are refused and the state keeps mode 2.
  for (int mode : {6, -1, int(0x80000000u)}) {
    MS_SIG_STATE s;
    s.mode = 2;
    EXPECT_FALSE(MsSigLoad(*b, mode, &s)) << mode;
    EXPECT_EQ(s.mode, 2);
  }
  // A fresh entry: sub-mode 0 is kept as it is, levels A 4 and B 3.
  MS_SIG_STATE s;
  // Mode 3's list lacks sub-mode 0, yet the load keeps 0 as it was stored, and the store repacks
  // it with the default levels.
  ASSERT_TRUE(MsSigLoad(*b, 3, &s));
  EXPECT_EQ(s.sub, 0);
  EXPECT_EQ(s.levelA, 4);
  EXPECT_EQ(s.levelB, 3);
  EXPECT_EQ(s.speed, 1) << "speed 0 shows as the slider's lowest level";
  MsSigStore(s, b.get());
  EXPECT_EQ(b->Entry[3].dwPacked, 0x00030400u) << "never a list's -1 as 0xFF";
  // Levels past the sliders load as their lowest level.
  b->Entry[4] = Entry(7, 9, 0, 0, 0);
  b->Entry[4].dwPacked = 0x000B0C02;
  // Packed word 0x000B0C02 gives sub-mode 2 with A 12 and B 11; together with speed 7 and
  // brightness 9, all four levels are past their sliders and load as 1.
  ASSERT_TRUE(MsSigLoad(*b, 4, &s));
  EXPECT_EQ(s.speed2, 1);
  EXPECT_EQ(s.bright, 1);
  EXPECT_EQ(s.levelA, 1);
  EXPECT_EQ(s.levelB, 1);
  EXPECT_EQ(s.sub, 2);
  // Mode 5, which only a stored profile selects, loads and stores its own speed.
  b->Entry[5] = Entry(4, 2, 0, 0, 0);
  s.speed = 2;
  ASSERT_TRUE(MsSigLoad(*b, 5, &s));
  EXPECT_EQ(s.speed, 4);
  MsSigStore(s, b.get());
  EXPECT_EQ(b->Entry[5].nLevel1, 4u);
  EXPECT_EQ(b->dwEffect, 5u);
  // Nothing held: nothing stored.
  const auto before = *b;
  // A default MS_SIG_STATE selects no mode, so its store leaves every byte as it was.
  MsSigStore(MS_SIG_STATE{}, b.get());
  EXPECT_EQ(std::memcmp(&before, b.get(), sizeof before), 0);
}

TEST(MsSigRules, ModeNamesAndSubModeItems) {
  // The mode keys are not numbered one above the mode (mode 3 is tc_ms2_led10), and mode 5, which
  // only a stored profile selects, has no name.
  EXPECT_EQ(MsSigModeNameKey(0), "tc_ms2_led4");
  EXPECT_EQ(MsSigModeNameKey(3), "tc_ms2_led10");
  EXPECT_EQ(MsSigModeNameKey(5), "");
  // List 0 offers three sub-modes from 1, list 1 offers two from 2, and there is no list 2.
  ASSERT_EQ(MsSigSubItems(0).size(), 3u);
  EXPECT_EQ(MsSigSubItems(0)[0].value, 1);
  ASSERT_EQ(MsSigSubItems(1).size(), 2u);
  EXPECT_EQ(MsSigSubItems(1)[0].value, 2);
  EXPECT_TRUE(MsSigSubItems(2).empty());
}

// ---- Two-zone panel ----

TEST(Ms2LightRules, TheSelectedEffectWordUnpacksPerZoneAndPacksBack) {
  const struct {
    DWORD word;
    int z1, z2;
    DWORD repacked;
  } cases[] = {
      {0x00030001, 1, 3, 0x00030001}, {0x00070009, 0, 0, 0x00000000}, {0xFF04FF04, 4, 4, 0x00040004},
      {0x00000005, 0, 0, 0x00000000}, {0x00020300, 0, 2, 0x00020000}, {0xFFFFFFFF, 0, 0, 0x00000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    int z1 = -1, z2 = -1;
    // Zone 1 reads bits 0 to 7 and zone 2 bits 16 to 23; a value above 4 reads as 0, so 0xFF04FF04
    // gives 4 and 4, and 0x00020300 gives 0 and 2.
    Ms2LightUnpack(c.word, &z1, &z2);
    EXPECT_EQ(z1, c.z1);
    EXPECT_EQ(z2, c.z2);
    // Packing puts zone 1 in the low word and zone 2 in the high word, dropping everything else.
    EXPECT_EQ(Ms2LightPack(z1, z2), c.repacked);
  }
}

TEST(Ms2LightRules, EachZoneIsStoredInItsEntryWithBit7OfTheMaskAlwaysSet) {
  const struct {
    bool on[7];
    DWORD mask;
  } cases[] = {
      {{1, 1, 1, 1, 1, 1, 1}, 0xFF}, {{1, 0, 0, 0, 0, 0, 0}, 0x81}, {{0, 1, 0, 1, 0, 1, 0}, 0xAA},
  };
  for (const auto& c : cases) {
    auto b = Block();
    b->dwEffect = 0x00020001;
    b->Entry[0] = Entry(1, 1, 3, 1, 0);
    b->Entry[1] = Entry(1, 1, 4, 0, 0);
    MS_2L_ZONE z1, z2;
    Ms2LightLoadZone(b->Entry[0], 1, &z1);
    Ms2LightLoadZone(b->Entry[1], 2, &z2);
    z2.speed = 4;
    z2.bright = 3;
    for (int i = 0; i < 7; ++i) {
      z2.on[i] = c.on[i];
      z2.clr[i] = 0x00F00000u + DWORD(i);
    }
    Ms2LightStore(z1, z2, b.get());
    // Both zones keep their effects, so the word is written back unchanged.
    EXPECT_EQ(b->dwEffect, 0x00020001u);
    const MS_LED_ENTRY& e = b->Entry[1];
    // Bit i is set for each lit swatch 0 to 6 and bit 7 always: one swatch gives 0x81, and
    // swatches 1, 3 and 5 give 0x2A | 0x80 = 0xAA.
    EXPECT_EQ(e.dwColorMask, c.mask);
    EXPECT_EQ(e.nLevel1, 4u);
    EXPECT_EQ(e.nLevel2, 3u);
    EXPECT_EQ(e.clr[6], 0x00F00006u);
    EXPECT_EQ(e.clr[7], 0x080808u) << "the eighth colour stays";
    EXPECT_EQ(e.nStyle, 4u) << "the direction stays";
    EXPECT_EQ(e.dwPacked, 0xBBBBBBBBu);
    EXPECT_EQ(b->Entry[0].nOption, 1u) << "the hidden colourful flag goes back unchanged";

    MS_2L_ZONE back;
    Ms2LightLoadZone(b->Entry[1], 2, &back);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(back.on[i], c.on[i]) << i;
    EXPECT_EQ(back.speed, 4);
    EXPECT_EQ(back.bright, 3);
  }
}

TEST(Ms2LightRules, LoadedZonesTakeTheSlidersLevelsAndEffectZeroLightsSwatchZero) {
  MS_LED_ENTRY e = Entry(0, 7, 0, 0, 0x00);
  MS_2L_ZONE z;
  // Speed 0 and brightness 7 load as 1, and under effect 0 swatch 0 is lit even though the mask is
  // 0.
  Ms2LightLoadZone(e, 0, &z);
  EXPECT_EQ(z.effect, 0);
  EXPECT_EQ(z.speed, 1);
  EXPECT_EQ(z.bright, 1);
  EXPECT_TRUE(z.on[0]);
  EXPECT_FALSE(z.on[1]);
  Ms2LightLoadZone(e, 5, &z);
  EXPECT_EQ(z.effect, 0) << "no effect 5";
  // A zone that holds no effect keeps its stored value and entry.
  auto b = Block();
  // Zone 2's value 9 is no effect, so storing an empty zone 2 leaves both the word and Entry[1]
  // unchanged.
  b->dwEffect = 0x00090003;
  b->Entry[1] = Entry(2, 2, 0, 0, 0x3);
  const MS_LED_ENTRY before = b->Entry[1];
  MS_2L_ZONE z1;
  Ms2LightLoadZone(b->Entry[0], 3, &z1);
  Ms2LightStore(z1, MS_2L_ZONE{}, b.get());
  EXPECT_EQ(b->dwEffect, 0x00090003u);
  EXPECT_EQ(std::memcmp(&before, &b->Entry[1], sizeof before), 0);
}

TEST(Ms2LightRules, SwatchClicksToggleExceptUnderEffectZeroOrForTheLastOne) {
  MS_2L_ZONE z;
  z.effect = 1;
  z.on[0] = z.on[3] = true;
  // The call returns true only when it toggled a swatch: the last lit one, an index past 6 and any
  // swatch under effect 0 leave the zone as it was.
  EXPECT_TRUE(Ms2LightSwatchClick(&z, 3, false));
  EXPECT_FALSE(z.on[3]);
  EXPECT_FALSE(Ms2LightSwatchClick(&z, 0, false)) << "the last one stays on";
  EXPECT_TRUE(z.on[0]);
  EXPECT_TRUE(Ms2LightSwatchClick(&z, 6, true));
  EXPECT_TRUE(z.on[6]);
  EXPECT_FALSE(Ms2LightSwatchClick(&z, 7, true)) << "the zone has seven";
  z.effect = 0;
  EXPECT_FALSE(Ms2LightSwatchClick(&z, 6, false)) << "effect 0 ignores clicks";
  EXPECT_TRUE(z.on[6]);
  EXPECT_EQ(Ms2LightEffectNameKey(3), "tc_ms2_led13");
  EXPECT_EQ(Ms2LightEffectNameKey(5), "");
}

TEST(Ms2LightRules, TheZoneViewComesFromTheFirstFiveOptionRows) {
  ST_MS_LED_OPT rows[MS_LED_OPT_COUNT] = {};
  // The fields are speed, brightness, direction, option and colours; row 0 gives no speed,
  // brightness and one swatch.
  rows[0] = {0, 1, 0, 1, 1, {}, 0};
  rows[1] = {1, 0, 0, 0, 9, {}, 0};
  const MS_2L_VIEW v0 = Ms2LightView(rows, 0);
  EXPECT_FALSE(v0.speed);
  EXPECT_TRUE(v0.bright);
  EXPECT_EQ(v0.swatches, 1);
  // A colours value of 9 is capped at seven swatches, and row 5 lies past the first five, so it
  // shows nothing.
  EXPECT_EQ(Ms2LightView(rows, 1).swatches, 7) << "seven swatches at most";
  EXPECT_EQ(Ms2LightView(rows, 5).swatches, 0);
  EXPECT_FALSE(Ms2LightView(rows, 5).bright);
}

}  // namespace

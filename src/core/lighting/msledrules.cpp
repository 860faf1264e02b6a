/*
 * Translates the mouse lighting block stored in a profile to and from the state of one of three
 * panels, chosen from the firmware code: the standard effect list, a per-mode panel with packed
 * sub-options, and a two-zone panel. Each panel has Load or Shown functions that read an entry
 * with range fallbacks, View functions that decide which controls apply, and Store functions that
 * write the state back. MsLedAsShown runs a Load and a Store together to normalise a block.
 * MsStdPreview turns standard-panel state into an MsEffectRecord built with the mseffect builders.
 */
#include "core/lighting/msledrules.h"

#include <algorithm>
#include <cstdio>

#include "base/strutil.h"
#include "core/config/msvar.h"
#include "core/config/dpirules.h"
#include "core/lighting/ledrules.h"

namespace {

// The fixed palette of the standard panel's rainbow effects.
constexpr COLORREF kPalette[7] = {0x0000FF, 0xFF0000, 0xFFFFFF, 0x00FF00, 0xFF0080, 0x6A03FA, 0x03C6FA};

// Direction words of a standard entry.
constexpr DWORD kDirUp = 3;
// Any stored direction other than kDirUp loads as down, and a store writes kDirDown explicitly.
constexpr DWORD kDirDown = 4;

// A stored slider value outside lo .. hi loads as lo.
int Level(DWORD stored, int lo, int hi) { return MsSliderLevel(static_cast<int>(stored), lo, hi); }

// The advance of the band effects by speed 1 .. 3; any other speed is its
// own advance.
int Advance(int speed, int s1, int s2, int s3) {
  // For example, Advance(2, 5, 10, 18) gives 10, while a speed of 7 gives 7.
  return speed == 1 ? s1 : speed == 2 ? s2 : speed == 3 ? s3 : speed;
}

// The preview's brightness on the builders' 1 .. 10 scale.
int PreviewLevel(int bright) {
  // Brightness 1 to 4 maps to builder levels 2, 5, 8 and 10; anything else previews at 9.
  switch (bright) {
    case 1: return 2;
    case 2: return 5;
    case 3: return 8;
    case 4: return 10;
    default: return 9;
  }
}

// Copies a built record into the output union by its header size. The result of AssignEffectRecord
// is not checked.
template <class Rec>
void Take(const Rec& rec, MsEffectRecord* out) {
  AssignEffectRecord(*out, &rec.h);
}

}  // namespace

// Null when the profile has no current mode block.
MS_LED_BLOCK* GetMsLedBlock(PROFILE* p) {
  MS_MODE_BLOCK* m = CurModeBlock(p);
  return m ? &m->Led : nullptr;
}

// Out-of-range values fall back to lo. For example, MsSliderLevel(0, 1, 5) returns 1 and
// MsSliderLevel(3, 1, 5) returns 3.
int MsSliderLevel(int v, int lo, int hi) { return v >= lo && v <= hi ? v : lo; }

std::u16string MsBrightCaption(int level) {
  return HexPercentCaption(LED_MS_BRIGHT_TABLE[MsSliderLevel(level, 1, MS_BRIGHT_LEVELS) - 1]);
}

MsLedPanel MsLedPanelOf(int fw) {
  const DWORD code = static_cast<DWORD>(fw);
  // The low-nibble test comes first, so 0x303 is Standard even though its high part would mean
  // TwoZone. 0x301 is TwoZone and 0x201 is PerMode.
  if (code < 256 || (code & 0xF) == 3) return MsLedPanel::Standard;
  if ((code >> 8) == 3) return MsLedPanel::TwoZone;
  return MsLedPanel::PerMode;
}

MS_LED_LOOK MsLedLookOf(int fw, const ST_MS_VAR& ms) {
  return {fw, static_cast<DWORD>(ms.LedMask), ms.ShowReaction};
}

// Rewrites the block as its panel would show and save it, with levels clamped and fallbacks
// applied. If loading fails for the standard or per-mode panel, the block is left as it is.
void MsLedAsShown(MS_LED_BLOCK* b, const MS_LED_LOOK& look) {
  if (!b) return;
  switch (MsLedPanelOf(look.fw)) {
    case MsLedPanel::Standard: {
      MS_STD_STATE s;
      if (MsStdShown(*b, look, &s)) MsStdStore(s, b);
      return;
    }
    case MsLedPanel::PerMode: {
      MS_SIG_STATE s;
      const bool family2 = (static_cast<DWORD>(look.fw) >> 8) == 2;
      if (b->dwEffect < static_cast<DWORD>(MS_SIG_MODES) &&
          MsSigShown(*b, static_cast<int>(b->dwEffect), family2, &s))
        MsSigStore(s, b);
      return;
    }
    case MsLedPanel::TwoZone: {
      // Ms2LightUnpack maps out-of-range effect bytes to 0, so both zones always load and are
      // stored back.
      int effect[2] = {0, 0};
      Ms2LightUnpack(b->dwEffect, &effect[0], &effect[1]);
      MS_2L_ZONE z[2];
      for (int k = 0; k < 2; ++k) Ms2LightLoadZone(b->Entry[k], effect[k], &z[k]);
      Ms2LightStore(z[0], z[1], b);
      return;
    }
  }
}

bool MsCanDisableSwatch(const bool on[8], int id) {
  // Swatch 7 can always be switched off. Ids 0 to 6 can be switched off only while more than one
  // of the first seven is on, and any other id cannot.
  if (id == 7) return true;
  return id >= 0 && id < LED_TOGGLE_SWATCHES && CanDisableSwatch(on, LED_TOGGLE_SWATCHES);
}

// ---- Standard panel ----

MS_STD_VIEW MsStdView(const ST_MS_LED_OPT* rows, int effect) {
  MS_STD_VIEW v;
  if (!rows || effect < 0 || effect >= MS_LED_OPT_COUNT) return v;
  const ST_MS_LED_OPT& r = rows[effect];
  v.speed = r.speed != 0;
  v.bright = r.brightness != 0;
  v.direction = r.direction != 0;
  v.colourful = r.option != 0;
  // The swatch count shown is capped at the entry's colour slots, however many colours the option
  // row lists.
  v.swatches = static_cast<int>(std::min<DWORD>(r.colors, MS_LED_ENTRY_COLORS));
  return v;
}

bool MsStdLoad(const MS_LED_BLOCK& b, MS_STD_STATE* s, int fallback) {
  if (!s) return false;
  int e = fallback;
  // A stored effect outside the standard list falls back to `fallback`, and loading fails if that
  // fallback is negative too.
  if (b.dwEffect < static_cast<DWORD>(MS_STD_EFFECTS)) e = static_cast<int>(b.dwEffect);
  if (e < 0 || e >= MS_STD_EFFECTS) return false;
  const MS_LED_ENTRY& en = b.Entry[e];
  s->effect = e;
  s->speed = Level(en.nLevel1, 1, MS_STD_SPEEDS);
  s->bright = Level(en.nLevel2, 1, MS_BRIGHT_LEVELS);
  s->up = en.nStyle == kDirUp;
  s->colourful = en.nOption != 0;
  for (int i = 0; i < MS_LED_ENTRY_COLORS; ++i) {
    s->clr[i] = en.clr[i];
    s->on[i] = (en.dwColorMask >> i & 1) != 0;
  }
  return true;
}

bool MsStdShown(const MS_LED_BLOCK& b, const MS_LED_LOOK& look, MS_STD_STATE* s) {
  int fallback = -1;
  // Only firmware with low nibble 3 gets a fallback, namely the first effect the list offers under
  // its mask. For other firmware an out-of-range stored effect makes loading fail.
  if ((static_cast<DWORD>(look.fw) & 0xF) == 3) {
    const std::vector<int> items = LedEffectItems(MS_STD_EFFECTS, MsStdListMask(look.ledMask, look.showReaction));
    if (!items.empty()) fallback = items.front();
  }
  return MsStdLoad(b, s, fallback);
}

// Switching effects loads that entry's levels and colours but resets which swatches are on. The
// first v.swatches slots are turned on, or all of them for effect 7 when the view shows none. The
// direction and colourful flags are kept.
void MsStdPick(const MS_LED_BLOCK& b, int effect, const MS_STD_VIEW& v, MS_STD_STATE* s) {
  if (!s || effect < 0 || effect >= MS_LED_EFFECTS) return;
  const MS_LED_ENTRY& en = b.Entry[effect];
  s->effect = effect;
  s->speed = Level(en.nLevel1, 1, MS_STD_SPEEDS);
  s->bright = Level(en.nLevel2, 1, MS_BRIGHT_LEVELS);
  for (int i = 0; i < MS_LED_ENTRY_COLORS; ++i) {
    s->clr[i] = en.clr[i];
    s->on[i] = i < v.swatches || (v.swatches == 0 && effect == 7);
  }
}

void MsStdStore(const MS_STD_STATE& s, MS_LED_BLOCK* b) {
  if (!b || s.effect < 0 || s.effect >= MS_LED_EFFECTS) return;
  b->dwEffect = static_cast<DWORD>(s.effect);
  MS_LED_ENTRY& en = b->Entry[s.effect];
  en.nLevel1 = static_cast<DWORD>(s.speed);
  en.nLevel2 = static_cast<DWORD>(s.bright);
  en.nOption = s.colourful ? 1 : 0;
  en.nStyle = s.up ? kDirUp : kDirDown;
  DWORD mask = 0;
  for (int i = 0; i < MS_LED_ENTRY_COLORS; ++i) {
    en.clr[i] = s.clr[i];
    // Bit i of the colour mask is set for each enabled swatch. For example, swatches 0 and 2 on
    // give mask 5.
    if (s.on[i]) mask |= 1u << i;
  }
  en.dwColorMask = mask;
}

std::string MsStdEffectNameKey(int i, bool fwType3, int showReaction) {
  if (i < 0 || i >= MS_STD_EFFECTS) return {};
  // Type-3 firmware uses a fixed table of keys. Other firmware formats the key from i + 1 (i = 3
  // gives "tc_ms_led4") except for the two special cases below.
  if (fwType3) {
    static const char* const kType3[MS_STD_EFFECTS] = {
        "tc_ms_led1", "tc_ms_led2",  "tc_ms_led3", "tc_ms_led4",   "tc_ms_led5", "tc_ms_led6",
        "tc_ms_led7", "tc_ms3_led8", "tc_ms_led9", "tc_ms2_led13", "tc_ms_led10"};
    return kType3[i];
  }
  if (i == 10) return "tc_ms_led10";
  if (i == 9 && showReaction != 0) return "tc_ms2_led13";
  return StrFormat("tc_ms_led%d", i + 1);
}

// Without the reaction option, bit 9 is set so that effect 9 is hidden from the list.
DWORD MsStdListMask(DWORD ledMask, int showReaction) { return showReaction == 0 ? ledMask | 1u << 9 : ledMask; }

void MsStdPreview(const MS_STD_STATE& s, bool fwType3, const COLORREF tail[7], MsEffectRecord* out) {
  if (!out) return;
  COLORREF enabled[MS_LED_ENTRY_COLORS] = {};  // zero past n
  int n = 0;
  // The enabled colours are packed to the front in slot order; the slots after n stay 0.
  for (int i = 0; i < MS_LED_ENTRY_COLORS; ++i)
    if (s.on[i]) enabled[n++] = s.clr[i];
  const int level = PreviewLevel(s.bright);
  const int speed = s.speed;
  // Up maps to direction 1 and down to direction 2 in the builders' terms.
  const int direction = s.up ? 1 : 2;
  switch (s.effect) {
    case 0: {
      MsFx5Record r;
      BuildMsFx5(&r, kPalette, 7, level, Advance(speed, 5, 10, 18), direction);
      return Take(r, out);
    }
    case 1: {
      MsFxStaticRecord r;
      BuildMsFxStatic(&r, n > 0 ? enabled[0] : 0, level);
      return Take(r, out);
    }
    case 2: {
      MsFx3Record r;
      BuildMsFx3(&r, enabled, n, speed, 0);
      return Take(r, out);
    }
    case 3:
      if (fwType3 && tail) {
        int count = 0;
        for (int i = 0; i < 7; ++i) count += tail[i] != 0 ? 1 : 0;
        MsFx8Record r;
        BuildMsFx8(&r, tail, count, level, Advance(speed, 2, 4, 6), 2, 1);
        return Take(r, out);
      }
      break;
    case 4: {
      MsFx2Record r;
      BuildMsFx2(&r, kPalette, 7, speed);
      return Take(r, out);
    }
    case 6: {
      MsFx4Record r;
      // Always takes the first two packed slots at full level 10. If fewer than two swatches are
      // enabled, the missing slots are black.
      BuildMsFx4(&r, enabled, 2, 10, speed, 1);
      return Take(r, out);
    }
    case 7:
      if (fwType3) {
        // Alternating green and black steps make blinking bands move across the gradient.
        const COLORREF steps[8] = {0x00FF00, 0, 0x00FF00, 0, 0x00FF00, 0, 0x00FF00, 0};
        MsFx5Record r;
        BuildMsFx5Step4(&r, steps, 8, level, Advance(speed, 5, 10, 18), direction);
        return Take(r, out);
      }
      break;
    case 8: {
      MsFx9Record r;
      BuildMsFx9(&r, kPalette, 7, level, speed, 1);
      return Take(r, out);
    }
    default:
      break;
  }
  // Effects with no preview here, and effects 3 and 7 without type-3 firmware (or for effect 3
  // without a tail list), show the plain picture.
  MsFxOffRecord off;
  BuildMsFxOff(&off);
  Take(off, out);
}

// ---- Per-mode panel ----

MS_SIG_PACKED MsSigUnpack(DWORD packed) {
  MS_SIG_PACKED p;
  // Byte 0 holds the sub-option, byte 1 level A and byte 2 level B. A zero level byte reads as 4
  // for A and 3 for B, so 0x000502 unpacks to sub 2, A 5, B 3.
  p.sub = static_cast<int>(packed & 0xFF);
  const int a = static_cast<int>(packed >> 8 & 0xFF);
  const int b = static_cast<int>(packed >> 16 & 0xFF);
  p.levelA = a == 0 ? 4 : a;
  p.levelB = b == 0 ? 3 : b;
  return p;
}

DWORD MsSigPack(int sub, int levelA, int levelB) {
  // Each value is cut to 8 bits. For example, MsSigPack(2, 5, 3) gives 0x030502.
  return (static_cast<DWORD>(sub) & 0xFF) | (static_cast<DWORD>(levelA) & 0xFF) << 8 |
         (static_cast<DWORD>(levelB) & 0xFF) << 16;
}

MS_SIG_VIEW MsSigView(int mode, bool family2, int sub) {
  MS_SIG_VIEW v;
  if (mode < 0 || mode >= MS_SIG_MODES) return v;
  // Family-2 firmware has no sub-option list or level bars; modes 1 and 2 show a colour swatch
  // instead.
  if (family2) {
    switch (mode) {
      case 1: v.bright = v.swatch = true; break;
      case 2: v.speed = v.swatch = true; break;
      case 3: v.speed = true; break;
      case 4: v.speed2 = true; break;
      case 5: v.speed = true; break;
      default: break;
    }
    return v;
  }
  switch (mode) {
    case 1: v.bright = true; break;
    case 2: v.subList = 0, v.speed = true; break;
    case 3: v.subList = 1, v.speed = true; break;
    case 4: v.subList = 1, v.speed2 = true; break;
    case 5: v.speed = true; break;
    default: break;
  }
  // In modes 2 to 4, sub 2 shows level A, and sub 3 shows both level A and level B.
  if (mode >= 2 && mode <= 4) {
    v.levelA = sub == 2 || sub == 3;
    v.levelB = sub == 3;
  }
  return v;
}

std::vector<MS_SIG_ITEM> MsSigSubItems(int list) {
  if (list == 0) return {{1, "tc_ms2_led5"}, {2, "tc_ms2_led1"}, {3, "tc_ms2_led6"}};
  if (list == 1) return {{2, "tc_ms2_led1"}, {3, "tc_ms2_led6"}};
  return {};
}

int MsSigShownSub(int mode, bool family2, int sub) {
  const std::vector<MS_SIG_ITEM> items = MsSigSubItems(MsSigView(mode, family2, sub).subList);
  // A sub-option not offered by the mode's list is shown as the list's first item. For example,
  // mode 3 (list 1) turns sub 1 into 2. A mode with no list keeps the stored sub.
  if (items.empty()) return sub;
  for (const MS_SIG_ITEM& item : items)
    if (item.value == sub) return sub;
  return items.front().value;
}

bool MsSigLoad(const MS_LED_BLOCK& b, int mode, MS_SIG_STATE* s) {
  if (!s || mode < 0 || mode >= MS_SIG_MODES) return false;
  const MS_LED_ENTRY& en = b.Entry[mode];
  const MS_SIG_PACKED p = MsSigUnpack(en.dwPacked);
  s->mode = mode;
  s->sub = p.sub;
  s->levelA = MsSliderLevel(p.levelA, 1, MS_SIG_LEVELS);
  s->levelB = MsSliderLevel(p.levelB, 1, MS_SIG_LEVELS);
  // Modes 2, 3 and 5 read nLevel1 as a 1-5 speed, while mode 4 reads the same field as a 1-6
  // speed.
  if (mode == 2 || mode == 3 || mode == 5) s->speed = Level(en.nLevel1, 1, 5);
  if (mode == 4) s->speed2 = Level(en.nLevel1, 1, 6);
  s->bright = Level(en.nLevel2, 1, MS_BRIGHT_LEVELS);
  s->clr = en.clr[0];
  return true;
}

bool MsSigShown(const MS_LED_BLOCK& b, int mode, bool family2, MS_SIG_STATE* s) {
  if (!MsSigLoad(b, mode, s)) return false;
  s->sub = MsSigShownSub(mode, family2, s->sub);
  return true;
}

void MsSigStore(const MS_SIG_STATE& s, MS_LED_BLOCK* b) {
  if (!b || s.mode < 0 || s.mode >= MS_SIG_MODES) return;
  b->dwEffect = static_cast<DWORD>(s.mode);
  MS_LED_ENTRY& en = b->Entry[s.mode];
  if (s.mode == 2 || s.mode == 3 || s.mode == 5) en.nLevel1 = static_cast<DWORD>(s.speed);
  if (s.mode == 4) en.nLevel1 = static_cast<DWORD>(s.speed2);
  en.nLevel2 = static_cast<DWORD>(s.bright);
  en.clr[0] = s.clr;
  // The sub-option and both levels share one packed word, so storing rewrites all three together.
  en.dwPacked = MsSigPack(s.sub, s.levelA, s.levelB);
}

std::u16string MsSigSpeedCaption(bool tableB, int v) {
  static const char16_t* const kA[] = {u"4S", u"5S", u"6S", u"7S", u"8S"};
  static const char16_t* const kB[] = {u"1S", u"2S", u"3S", u"4S", u"5S", u"6S"};
  // Table A reads speed 1 to 5 as 4S to 8S (3 gives "6S"); table B reads 1 to 6 as 1S to 6S. An
  // out-of-range value reads as the first entry.
  return tableB ? kB[MsSliderLevel(v, 1, 6) - 1] : kA[MsSliderLevel(v, 1, 5) - 1];
}

std::string MsSigModeNameKey(int i) {
  static const char* const kNames[] = {"tc_ms2_led4", "tc_ms2_led1", "tc_ms2_led2", "tc_ms2_led10", "tc_ms2_led3"};
  return i >= 0 && i < 5 ? kNames[i] : "";
}

// ---- Two-zone panel ----

void Ms2LightUnpack(DWORD word, int* zone1, int* zone2) {
  // Zone 1 is in byte 0 and zone 2 in byte 2. An effect byte outside the two-zone list loads as
  // effect 0.
  const int a = static_cast<int>(word & 0xFF);
  const int b = static_cast<int>(word >> 16 & 0xFF);
  if (zone1) *zone1 = a < MS_2L_EFFECTS ? a : 0;
  if (zone2) *zone2 = b < MS_2L_EFFECTS ? b : 0;
}

DWORD Ms2LightPack(int zone1, int zone2) {
  // For example, Ms2LightPack(1, 3) gives 0x030001.
  return (static_cast<DWORD>(zone2) & 0xFF) << 16 | (static_cast<DWORD>(zone1) & 0xFF);
}

MS_2L_VIEW Ms2LightView(const ST_MS_LED_OPT* rows, int effect) {
  MS_2L_VIEW v;
  if (!rows || effect < 0 || effect >= MS_2L_EFFECTS) return v;
  const ST_MS_LED_OPT& r = rows[effect];
  v.speed = r.speed != 0;
  v.bright = r.brightness != 0;
  v.swatches = static_cast<int>(std::min<DWORD>(r.colors, MS_2L_SWATCHES));
  return v;
}

void Ms2LightLoadZone(const MS_LED_ENTRY& entry, int effect, MS_2L_ZONE* z) {
  if (!z || effect < 0 || effect >= MS_2L_EFFECTS) return;
  z->effect = effect;
  z->speed = Level(entry.nLevel1, 1, MS_2L_SPEEDS);
  z->bright = Level(entry.nLevel2, 1, MS_BRIGHT_LEVELS);
  z->colourful = entry.nOption;
  for (int i = 0; i < MS_2L_SWATCHES; ++i) {
    z->clr[i] = entry.clr[i];
    z->on[i] = (entry.dwColorMask >> i & 1) != 0;
  }
  // Effect 0 always has its first swatch on, whatever the stored mask says.
  if (effect == 0) z->on[0] = true;
}

void Ms2LightStoreZone(const MS_2L_ZONE& z, MS_LED_ENTRY* entry) {
  if (!entry) return;
  entry->nLevel1 = static_cast<DWORD>(z.speed);
  entry->nLevel2 = static_cast<DWORD>(z.bright);
  entry->nOption = z.colourful;
  // The mask starts with the low 8 bits set and clears only the bits of disabled swatches, so bits
  // from MS_2L_SWATCHES up to bit 7 stay set.
  DWORD mask = 0xFF;
  for (int i = 0; i < MS_2L_SWATCHES; ++i) {
    entry->clr[i] = z.clr[i];
    if (!z.on[i]) mask &= ~(1u << i);
  }
  entry->dwColorMask = mask;
}

void Ms2LightStore(const MS_2L_ZONE& z1, const MS_2L_ZONE& z2, MS_LED_BLOCK* b) {
  if (!b) return;
  const DWORD word = b->dwEffect;
  // A zone with a negative effect keeps its stored effect byte, and its entry is not written.
  const int e1 = z1.effect >= 0 ? z1.effect : static_cast<int>(word & 0xFF);
  const int e2 = z2.effect >= 0 ? z2.effect : static_cast<int>(word >> 16 & 0xFF);
  b->dwEffect = Ms2LightPack(e1, e2);
  if (z1.effect >= 0) Ms2LightStoreZone(z1, &b->Entry[0]);
  if (z2.effect >= 0) Ms2LightStoreZone(z2, &b->Entry[1]);
}

bool Ms2LightSwatchClick(MS_2L_ZONE* z, int i, bool enable) {
  // Effect 0 takes no swatch clicks. Switching a swatch on is always allowed, but switching one
  // off is refused while it would leave none enabled.
  if (!z || z->effect == 0 || i < 0 || i >= MS_2L_SWATCHES) return false;
  if (!enable && !CanDisableSwatch(z->on, MS_2L_SWATCHES)) return false;
  z->on[i] = enable;
  return true;
}

std::u16string Ms2LightSpeedCaption(int v) {
  // An out-of-range speed reads as 1, for example "1 S".
  return FromUtf8(StrFormat("%d S", MsSliderLevel(v, 1, MS_2L_SPEEDS)));
}

std::string Ms2LightEffectNameKey(int i) {
  static const char* const kNames[] = {"tc_ms2_led1", "tc_ms2_led2", "tc_ms2_led3", "tc_ms2_led13", "tc_ms2_led4"};
  return i >= 0 && i < MS_2L_EFFECTS ? kNames[i] : "";
}

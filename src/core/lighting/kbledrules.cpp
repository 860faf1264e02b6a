/*
 * Maps the keyboard lighting panel's control values onto a profile's KbLedBlock and back, and
 * builds the preview record of an effect entry. Loading goes through KbControlsForEntry, storing
 * through StoreSettings, so KbEntryAsShown and KbLedAsShown reduce a stored entry to what the
 * controls can show. The per-key colour helpers move colours between the picture's key list and
 * the block by matrix index, and KB_GROUP_PAINT recovers the lit keys and their two colours from
 * those colours alone.
 */
#include "core/lighting/kbledrules.h"

#include <algorithm>
#include <vector>

#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/device/kb475/dev475.h"
#include "core/keys/defkeys.h"
#include "core/lighting/ledrules.h"

DWORD KbLedApplySettings() { return KB_APPLY_CONFIG; }
DWORD KbLedApplyColours() { return KB_APPLY_CONFIG | KB_APPLY_LED_ALL; }
DWORD KbLedApplyGroup() { return KB_APPLY_CONFIG | KB_APPLY_LED_GROUP; }

// Valid entries are 0 .. KB_LED_EFFECTS - 1; every read or write of Entry[] or LedOpt[] is guarded
// by this.
bool KbEntryHasFields(int a) { return a >= 0 && a < KB_LED_EFFECTS; }

int KbPerKeyEntry(const ST_KB_VAR& cfg) { return cfg.EffectNum; }

// The per-key entry is appended after the filtered items whatever LedMask says.
std::vector<int> KbEffectListItems(const ST_KB_VAR& cfg) {
  std::vector<int> items = LedEffectItems(cfg.EffectNum, static_cast<DWORD>(cfg.LedMask));
  items.push_back(cfg.EffectNum);
  return items;
}

// A shown flag is set when its option row field is non-zero. The per-key entry then hides speed,
// brightness, colourful and swatch and reports effect 0, but keeps its row's direction flag when
// it has fields.
KB_ENTRY_VIEW KbEntryView(int a, const ST_KB_VAR& cfg) {
  KB_ENTRY_VIEW v;
  if (KbEntryHasFields(a)) {
    const ST_KB_LED_OPT& row = cfg.LedOpt[a];
    v.effectId = static_cast<int>(row.code);
    v.speed = row.speed != 0;
    v.brightness = row.brightness != 0;
    v.direction = row.direction != 0;
    v.colourful = row.colorful != 0;
    v.swatch = row.swatches != 0;
  }
  if (a == KbPerKeyEntry(cfg)) {
    v.speed = v.brightness = v.colourful = v.swatch = false;
    v.perKey = true;
    v.effectId = 0;
  }
  return v;
}

// Levels below 1 count as 1. Example: with 4 levels, stored 3 gives 3, while stored 0 or 5 gives
// 1.
int KbBarLevel(DWORD stored, int levels) { return stored >= 1 && stored <= DWORD(std::max(levels, 1)) ? int(stored) : 1; }

// Group count is GaoshouGroupNum capped at KB_COLOR_GROUPS. With 15 groups, stored 20 gives group
// 0; with GaoshouGroupNum 0 every stored group becomes 0.
int KbShownGroup(DWORD stored, const ST_KB_VAR& cfg) {
  const DWORD groups = std::min<DWORD>(cfg.GaoshouGroupNum, KB_COLOR_GROUPS);
  return stored < groups ? static_cast<int>(stored) : 0;
}

bool KbGroupIsCustom(int g, const ST_KB_VAR& cfg) { return g >= cfg.CustomGp[0] && g <= cfg.CustomGp[1]; }

// The group is set before the early returns, so even an entry without fields carries a checked
// group. A per-key entry past the block's entries gets only its index.
KB_LED_CONTROLS KbControlsForEntry(const KbLedBlock& block, int a, const ST_KB_VAR& cfg, bool lightMode) {
  KB_LED_CONTROLS c;
  c.lightMode = lightMode;
  c.group = KbShownGroup(block.nCurGameGroup, cfg);
  const bool perKey = a == KbPerKeyEntry(cfg);
  if (!KbEntryHasFields(a) && !perKey) return c;
  c.entry = a;
  if (!KbEntryHasFields(a)) return c;
  const KB_LED_ENTRY& e = block.Entry[a];
  const KB_ENTRY_VIEW view = KbEntryView(a, cfg);
  c.speed = KbBarLevel(e.nSpeed, cfg.SpeedNum);
  c.bright = cfg.KbDrawType == 1 && !view.brightness ? std::max(cfg.BriNum, 1) : KbBarLevel(e.nBright, cfg.BriNum);
  // Any stored direction other than 1 loads as 2.
  c.direction = e.nDirection == 1 ? 1 : 2;
  c.colourful = e.bColorful != 0;
  // A slot outside 0 .. 6 loads as slot 0, and the colour is read from that slot.
  c.slot = e.nColorIndex < KB_LED_ENTRY_COLORS ? static_cast<int>(e.nColorIndex) : 0;
  c.colour = e.clr[c.slot];
  return c;
}

KB_LED_CONTROLS KbLoadControls(const KbLedBlock& block, const ST_KB_VAR& cfg) {
  const DWORD sel = block.nSelected;
  // Selections above 0xFFFF become -1, which KbControlsForEntry treats as no entry.
  const int a = sel <= 0xFFFF ? static_cast<int>(sel) : -1;
  return KbControlsForEntry(block, a, cfg, true);
}

namespace {

// The slot the controls stand on: 0 for one outside 0 .. 6.
int ShownSlot(int slot) { return slot >= 0 && slot < KB_LED_ENTRY_COLORS ? slot : 0; }

// The settings of an entry as the controls hold them: levels, direction,
// colourful flag and colour slot (its colours are the store's business).
void StoreSettings(const KB_LED_CONTROLS& c, KB_LED_ENTRY* e) {
  // The direction is normalised and the slot clamped again, so controls built by hand store the
  // same ranges that loading produces.
  e->nSpeed = static_cast<DWORD>(c.speed);
  e->nBright = static_cast<DWORD>(c.bright);
  e->bColorful = c.colourful ? 1 : 0;
  e->nDirection = c.direction == 1 ? 1 : 2;
  e->nColorIndex = static_cast<DWORD>(ShownSlot(c.slot));
}

}  // namespace

// A load followed by a store of the same entry; clr[] is left as stored. Feeding the result back
// in gives the same entry, since every level and slot is already in range.
KB_LED_ENTRY KbEntryAsShown(const KbLedBlock& block, int a, const ST_KB_VAR& cfg) {
  if (!KbEntryHasFields(a)) return KB_LED_ENTRY{};
  KB_LED_ENTRY e = block.Entry[a];
  StoreSettings(KbControlsForEntry(block, a, cfg), &e);
  return e;
}

// A negative EffectNum gives a negative count, so no entry is sent.
int KbSentEntries(const ST_KB_VAR& cfg) { return std::min<int>(cfg.EffectNum, KB_LED_EFFECTS); }

void KbLedAsShown(KbLedBlock* block, const ST_KB_VAR& cfg) {
  if (!block) return;
  const int entries = KbSentEntries(cfg);
  // Rewriting entries in place is sound because each entry's result reads only that entry, plus
  // the group, which StoreSettings ignores.
  for (int a = 0; a < entries; ++a) block->Entry[a] = KbEntryAsShown(*block, a, cfg);
  block->nCurGameGroup = static_cast<WORD>(KbShownGroup(block->nCurGameGroup, cfg));
}

bool KbStoreControls(KbLedBlock& block, const KB_LED_CONTROLS& c, const ST_KB_VAR& cfg) {
  // The per-key entry counts as stored even when it has no fields; only nSelected then changes.
  const bool perKey = c.entry >= 0 && c.entry == KbPerKeyEntry(cfg);
  const bool stored = KbEntryHasFields(c.entry) || perKey;
  if (stored) block.nSelected = static_cast<DWORD>(c.entry);
  if (KbEntryHasFields(c.entry)) {
    KB_LED_ENTRY& e = block.Entry[c.entry];
    StoreSettings(c, &e);
    // Slots 1 .. 6 go back to the creation colours on every store. An effect entry then writes
    // swatch 0 over its own slot, so slot 0 keeps its old colour unless slot 0 is selected.
    for (int i = 1; i < KB_LED_ENTRY_COLORS; ++i) e.clr[i] = KB_SWATCH_COLOURS[i];
    if (!perKey) e.clr[ShownSlot(c.slot)] = c.colour;
  }
  // The mode flag and group are written even when no entry was stored.
  block.bKeyMode = c.lightMode ? 0 : 1;
  int g = c.group;
  // This bound is KB_COLOR_GROUPS, not GaoshouGroupNum.
  if (g < 0 || g >= KB_COLOR_GROUPS) {
    g_pfnLog("Get wrong nCurGameGroup value");
    g = 0;
  }
  block.nCurGameGroup = static_cast<WORD>(g);
  return stored;
}

void KbLoadGroupColours(const KbLedBlock& block, int g, const int* matrix, int keys,
                        COLORREF (&out)[KB_LED_PICTURE_KEYS]) {
  // Cleared first, so an invalid group or null matrix yields all zeros. `matrix` must hold at
  // least the clamped key count.
  std::fill(std::begin(out), std::end(out), COLORREF(0));
  if (g < 0 || g >= KB_COLOR_GROUPS || !matrix) return;
  const int n = std::clamp(keys, 0, KB_LED_PICTURE_KEYS);
  for (int i = 0; i < n; ++i)
    if (matrix[i] >= 0 && matrix[i] < KB_KEY_SLOTS) out[i] = block.clrKey[g][matrix[i]];
}

void KbStoreGroupColours(KbLedBlock& block, int g, const int* matrix, int keys,
                         const COLORREF (&in)[KB_LED_PICTURE_KEYS]) {
  // Keys with an out-of-range matrix index leave the block's colour untouched.
  if (g < 0 || g >= KB_COLOR_GROUPS || !matrix) return;
  const int n = std::clamp(keys, 0, KB_LED_PICTURE_KEYS);
  for (int i = 0; i < n; ++i)
    if (matrix[i] >= 0 && matrix[i] < KB_KEY_SLOTS) block.clrKey[g][matrix[i]] = in[i];
}

void KbGroupKeySlots(const ST_KB_VAR& cfg, int g, const int* matrix, int keys, bool (&out)[KB_LED_PICTURE_KEYS]) {
  std::fill(std::begin(out), std::end(out), false);
  // The group bound here is GaoshouGroupNum capped at KB_GAOSHOU_GROUPS.
  if (g < 0 || g >= std::min<int>(cfg.GaoshouGroupNum, KB_GAOSHOU_GROUPS) || !matrix) return;
  bool inGroup[KB_KEY_SLOTS] = {};
  // The key positions the keyboard's profile defaults light (CDev475::InitProfile).
  for (int l = 0; l < KB_MATRIX_KEYS; ++l) {
    const BYTE vk = cfg.GaoshouKey[g][l];
    // Key code 0 marks an unused position and is skipped.
    const int m = vk != 0 ? VkToMatrixIndex(vk) : -1;
    if (m >= 0 && m < KB_KEY_SLOTS) inGroup[m] = true;
  }
  const int n = std::clamp(keys, 0, KB_LED_PICTURE_KEYS);
  for (int i = 0; i < n; ++i) out[i] = matrix[i] >= 0 && matrix[i] < KB_KEY_SLOTS && inGroup[matrix[i]];
}

KB_GROUP_PAINT KbReadGroupPaint(const COLORREF (&colours)[KB_LED_PICTURE_KEYS],
                                const bool (&configured)[KB_LED_PICTURE_KEYS], int keys, COLORREF key) {
  KB_GROUP_PAINT p;
  p.key = key;
  const int n = std::clamp(keys, 0, KB_LED_PICTURE_KEYS);
  // Example: configured {T,F,F,F} with colours {R,B,B,G}. Keys 1 to 3 are outside; B is held
  // twice, so other = B. Keys 0 (R) and 3 (G) are lit, and key is R because key 0 is configured
  // and searched first.
  const bool anyOutside = std::find(configured, configured + n, false) != configured + n;
  // The colour most keys outside the configured ones hold (all keys when
  // every key is configured).
  int best = 0;
  for (int i = 0; i < n; ++i) {
    if (anyOutside && configured[i]) continue;
    int count = 0;
    for (int j = 0; j < n; ++j) count += (!anyOutside || !configured[j]) && colours[j] == colours[i];
    // Strictly greater, so the lowest slot wins a tie. With no keys, other stays 0.
    if (count > best) {
      best = count;
      p.other = colours[i];
    }
  }
  bool anyLit = false;
  for (int i = 0; i < n; ++i) {
    p.lit[i] = colours[i] != p.other;
    anyLit = anyLit || p.lit[i];
  }
  // Every key of one colour: the key colour equals the other keys'. Nothing
  // in the colours tells the lit keys apart, so the group's configured keys
  // are its lit keys, in that colour.
  if (!anyLit)
    for (int i = 0; i < n; ++i) p.lit[i] = configured[i];
  // The first pass searches configured lit keys, the second the rest. If nothing is lit, the given
  // key colour is kept.
  for (bool configuredFirst : {true, false})
    for (int i = 0; i < n; ++i)
      if (p.lit[i] && configured[i] == configuredFirst) {
        p.key = colours[i];
        return p;
      }
  return p;
}

void KbSetKeyColour(KB_GROUP_PAINT& paint, COLORREF key, COLORREF (&colours)[KB_LED_PICTURE_KEYS]) {
  paint.key = key;
  // All KB_LED_PICTURE_KEYS slots are repainted, including those past the group's key count.
  for (int i = 0; i < KB_LED_PICTURE_KEYS; ++i)
    if (paint.lit[i]) colours[i] = key;
}

void KbSetOtherColour(KB_GROUP_PAINT& paint, COLORREF other, COLORREF (&colours)[KB_LED_PICTURE_KEYS]) {
  paint.other = other;
  for (int i = 0; i < KB_LED_PICTURE_KEYS; ++i)
    if (!paint.lit[i]) colours[i] = other;
}

COLORREF KbToggleKey(KB_GROUP_PAINT& paint, int slot) {
  // The paint is unchanged for an out-of-range slot. The caller writes the returned colour into
  // its own list.
  if (slot < 0 || slot >= KB_LED_PICTURE_KEYS) return 0;
  paint.lit[slot] = !paint.lit[slot];
  return paint.lit[slot] ? paint.key : paint.other;
}

COLORREF KbLightKey(KB_GROUP_PAINT& paint, int slot) {
  if (slot < 0 || slot >= KB_LED_PICTURE_KEYS) return 0;
  paint.lit[slot] = true;
  return paint.key;
}

bool KbColourfulIsFirstLabel(int selected, const ST_KB_VAR& cfg) {
  // ColorfulEffect holds 1-based entry numbers.
  for (BYTE b : cfg.ColorfulEffect)
    if (static_cast<int>(b) == selected + 1) return true;
  return false;
}

KbPreviewKind BuildKbPreview(KbEffectRecord* rec, int entry, int effectId, const KB_PREVIEW_INPUT& in,
                         const ST_KB_VAR& cfg) {
  // The ShowEffect bit for the entry gates the preview; entries stay below 18, so the shift fits a
  // DWORD.
  if (!KbEntryHasFields(entry) || ((static_cast<DWORD>(cfg.ShowEffect) >> entry) & 1u) == 0) {
    BuildKbFxOff(rec);
    return KbPreviewKind::Off;
  }
  if (effectId == -1) effectId = static_cast<int>(cfg.LedOpt[entry].code);
  const int b = in.bright, s = in.speed;
  // When MinLightEffectOFF is set, brightness 0 or 1 previews Off.
  if (b <= 1 && cfg.MinLightEffectOFF != 0) effectId = KBFX_OFF;
  // Brightness maps 1 to 4, 2 to 6, 3 to 7, and anything else, including 0, to 8. Paoma and Frames
  // add 2 to this, Group Run turns 8 into 10, and several effects take the raw brightness instead.
  const int l = b == 1 ? 4 : b == 2 ? 6 : b == 3 ? 7 : 8;
  const COLORREF c = in.colour;
  const BOOL f = in.colourful ? TRUE : FALSE;
  static const COLORREF kNeon[5] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0x0080FF};
  static const COLORREF kCycle[5] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0xFFFFFF};
  switch (effectId) {
    case KBFX_OFF: BuildKbFxOff(rec); break;
    case KBFX_STATIC: BuildKbFxStatic(rec, c, l, f); break;
    case KBFX_NEON: BuildKbFxNeon(rec, kNeon, 5, b, s); break;
    case KBFX_RESPIRE: BuildKbFxRespire(rec, &c, 1, s, f); break;
    case KBFX_PAOMA: BuildKbFxPaoma(rec, c, l + 2, s, f, cfg.PaomaType); break;
    case KBFX_WAVE: BuildKbFxWave(rec, b, s, in.direction); break;
    case KBFX_FRAMES: BuildKbFxFrames(rec, c, l + 2, s, f); break;
    case KBFX_GROUP_CYCLE: {
      // Speeds 1 to 4 map to 1, 2, 4 and 6; other speeds pass through unchanged.
      const int factor = s == 1 ? 1 : s == 2 ? 2 : s == 3 ? 4 : s == 4 ? 6 : s;
      // With the right button hidden, direction 2 is forced.
      BuildKbFxGroupCycle(rec, b, factor, in.rightVisible ? in.direction : 2);
      break;
    }
    case KBFX_GROUP_RUN: BuildKbFxGroupRun(rec, c, l == 8 ? 10 : l, s, f); break;
    case KBFX_RANDOM_COLORS: BuildKbFxRandomColors(rec, l, s); break;
    case KBFX_REACTIVE: BuildKbFxReactive(rec, c, l, s, f); break;
    case KBFX_REACTIVE_FADE: BuildKbFxReactiveFade(rec, c, b, s, f); break;
    case KBFX_RIPPLE: BuildKbFxRipple(rec, c, b, s, f); break;
    case KBFX_CROSS: BuildKbFxCross(rec, c, b, s, f); break;
    case KBFX_RANDOM_KEYS: BuildKbFxRandomKeys(rec, c, b, s, f); break;
    case KBFX_RANDOM_CYCLE: BuildKbFxRandomCycle(rec, kCycle, 5, b, s); break;
    case KBFX_RAINBOW_COLUMNS: BuildKbFxRainbowColumns(rec, c, b, f); break;
    case KBFX_REACTIVE_ROWS: BuildKbFxReactiveRows(rec, c, b, s, f); break;
    // An unknown id leaves `rec` as it was.
    default: return KbPreviewKind::None;
  }
  return KbPreviewKind::Effect;
}

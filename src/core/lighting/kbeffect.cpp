/*
 * Fills a caller's KbEffectRecord buffer with the layout of one keyboard lighting effect. Every
 * builder and layout helper returns at once on a null record. Otherwise Begin value-initialises
 * the layout in place and writes its header: layout size, id and interval. The builder then maps
 * speed and brightness through ByLevel tables and copies colours and key codes in.
 * LayoutWaveColumns and LayoutCycleGroups derive phases from hold, fade and colour count, so those
 * fields must be set first. KeyFrameWriter writes frames that GetKeyFrame walks, and random draws
 * share the one generator from KbBuilderRandom.
 */
#include "core/lighting/kbeffect.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "core/app/gvar.h"
#include "core/lighting/fxlist.h"
#include "core/lighting/kbkeytables.h"

namespace {

// A level table: the value for levels 1 to 4, `otherwise` for any other.
DWORD ByLevel(int level, DWORD l1, DWORD l2, DWORD l3, DWORD l4, DWORD otherwise) {
  // Level 0, level 5 and negatives all fall to `otherwise`; for example, BuildKbFxWave's speed 5
  // gives factor 8, the same as speed 4.
  switch (level) {
    case 1: return l1;
    case 2: return l2;
    case 3: return l3;
    case 4: return l4;
    default: return otherwise;
  }
}

// Zeroes the caller's buffer for the layout and writes the header.
template <class Layout>
Layout* Begin(KbEffectRecord* rec, KbFxId id, DWORD interval) {
  // Value-initialisation zeroes every member, so any field a builder leaves unset reads 0; the
  // buffer must hold at least sizeof(Layout) bytes.
  auto* r = ::new (static_cast<void*>(rec)) Layout{};
  // The header's size is the whole layout's, not the header's alone.
  r->hdr = KbEffectRecord{static_cast<DWORD>(sizeof(Layout)), id, interval};
  return r;
}

// Copies key codes into a block's leading dwords, at most `room`, ended by 0.
void FillBlockKeys(KbFxBlock& b, std::span<const BYTE> keys, int room) {
  // Codes past `room` are dropped; the ending 0 comes only from Begin's zeroing, so a shorter
  // second fill of the same block would leave older codes after it.
  const int n = std::min(static_cast<int>(keys.size()), room);
  for (int i = 0; i < n; ++i) b.dw[i] = keys[i];
}

// Hands out the running phase: each block in turn (first to last when
// `forward`, else last to first) gets v; v += step, back to 0 at or past total.
void HandOutPhases(KbFxBlock* blocks, int count, DWORD step, DWORD total, bool forward) {
  // Worked example: 6 blocks, step 25, total 100 give phases 0, 25, 50, 75, 0, 25; backwards, the
  // last block gets 0.
  DWORD v = 0;
  for (int k = 0; k < count; ++k) {
    const int i = forward ? k : count - 1 - k;
    blocks[i].dw[KBFX_BLOCK_PHASE] = v;
    v += step;
    if (v >= total) v = 0;
  }
}

}  // namespace

// A function-local static made on first use; every random keyboard builder draws from it, so their
// draws continue one sequence.
FxRandom& KbBuilderRandom() {
  static FxRandom rng;
  return rng;
}

void BuildKbFxOff(KbEffectRecord* rec) {
  // Off has no body, so it writes only a bare header with interval 0 and skips Begin.
  if (rec) *rec = KbEffectRecord{sizeof(KbEffectRecord), KBFX_OFF, 0};
}

void BuildKbFx4(KbEffectRecord* rec) {
  // The body stays all zero with interval 0.
  if (rec) Begin<KbFx4>(rec, KBFX_4, 0);
}

void BuildKbFxStatic(KbEffectRecord* rec, COLORREF colour, int scale, BOOL random) {
  if (!rec) return;
  auto* r = Begin<KbFxStatic>(rec, KBFX_STATIC, 300);
  static constexpr COLORREF kSix[6] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                       RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};
  // The clock restart makes two builds within the same second give the same pattern. Each key
  // differs from the previous key's unscaled pick, and the first key compares against 0, which
  // kSix does not hold.
  if (random) {
    FxRandom& rng = KbBuilderRandom();
    rng.RestartFromClock();
    COLORREF prev = 0;
    for (COLORREF& c : r->clrKey) {
      prev = PickRandomOther(rng, kSix, 6, prev);
      c = ScaleColor10(prev, scale);
    }
  } else {
    // Without random, every key gets the same colour scaled by `scale` tenths.
    std::fill(std::begin(r->clrKey), std::end(r->clrKey), ScaleColor10(colour, scale));
  }
}

void BuildKbFxNeon(KbEffectRecord* rec, const COLORREF* colours, int count, int brightness, int speed) {
  if (!rec) return;
  const BYTE* ns = gVar.Kb.NeonSpeed;
  // Speeds 1 to 4 read entries 0 to 3 of NeonSpeed and any other speed reads entry 4, so the table
  // is read up to index 4.
  const DWORD interval = speed >= 1 && speed <= 4 ? ns[speed - 1] : ns[4];
  auto* r = Begin<KbFxNeon>(rec, KBFX_NEON, interval);
  // With a room of 7, up to six colours plus the first again are stored; three colours give 4
  // stops, and null or none give 0.
  r->nStops = static_cast<DWORD>(fxlist::ClosedRamp(colours, count, r->clrStop, 7));
  r->nLength = 200;
  r->nLevel = ByLevel(brightness, 50, 100, 150, 200, 220);
}

void BuildKbFxRespire(KbEffectRecord* rec, const COLORREF* colours, int count, int speed, BOOL random) {
  if (!rec) return;
  auto* r = Begin<KbFxRespire>(rec, KBFX_RESPIRE, ByLevel(speed, 25, 16, 10, 3, 3));
  // Take clamps the count to 0 to 7 and returns 0 for null colours, so the copy below is empty
  // then.
  count = fxlist::Take(colours, count, 7);
  std::copy(colours, colours + count, r->clr);
  r->nColors = static_cast<DWORD>(count);
  r->nLow = 5;
  r->nHigh = 180;
  r->bRandom = random ? 1 : 0;
}

void BuildKbFxPaoma(KbEffectRecord* rec, COLORREF colour, int scale, int speed, BOOL random, int pathType) {
  if (!rec) return;
  auto* r = Begin<KbFxPaoma>(rec, KBFX_PAOMA, ByLevel(speed, 28, 24, 18, 10, 10));
  const std::span<const BYTE> path = KbPaomaPath(pathType, gVar.Kb.KbLayout);
  DWORD n = 0;
  // Copying stops at the first 0 code or when the path array is full; nLength is the number
  // copied.
  for (BYTE vk : path) {
    if (vk == 0 || n >= std::size(r->path)) break;
    r->path[n++] = vk;
  }
  r->nLength = n;
  r->clr = colour;
  r->nScale = static_cast<DWORD>(scale);
  r->bRandom = random ? 1 : 0;
}

// Worked example, BuildKbFxWave at speed 1: hold 600, fade 600, period 1200, total 4 × 1200 =
// 4800, step 1200 / 9 = 133, so the columns get phases 0, 133, 266 and so on, wrapping at 4800.
void LayoutWaveColumns(KbFxWave* rec, int divisor, int direction) {
  if (!rec) return;
  const int layout = gVar.Kb.KbLayout;
  for (int c = 0; c < KB_FX_COLUMNS; ++c) FillBlockKeys(rec->block[c], KbWaveColumn(c, layout), 51);
  const DWORD period = rec->nHold + rec->nFade;
  const DWORD total = rec->nColors * period;
  // A divisor of 0 or less gives step 0, which puts every column at phase 0.
  const DWORD step = divisor > 0 ? period / static_cast<DWORD>(divisor) : 0;
  // Direction 1 starts at the first column; any other direction starts at the last.
  HandOutPhases(rec->block, KB_FX_COLUMNS, step, total, direction == 1);
}

namespace {

constexpr COLORREF kWaveColours[4] = {RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
constexpr COLORREF kWaveRowColours[6] = {RGB(255, 0, 255), RGB(255, 128, 0), RGB(255, 255, 0),
                                         RGB(0, 255, 0),   RGB(0, 128, 128), RGB(0, 0, 255)};
// The Wave's key level for a brightness outside 1 to 4: the scaled builders
// take no brightness, their colours carry it.
constexpr DWORD kWaveLevelOtherwise = 160;

// Brightness 1 to 4 give levels 30, 60, 100 and 150.
DWORD WaveLevel(int brightness) { return ByLevel(brightness, 30, 60, 100, 150, kWaveLevelOtherwise); }

// A Wave record with its colours scaled by `scale` tenths (10 keeps them),
// hold and fade times, and the fade steps of its 20 ms interval.
template <size_t N>
KbFxWave* BeginWave(KbEffectRecord* rec, const COLORREF (&colours)[N], int scale, DWORD hold, DWORD fade) {
  // The colour table must fit the record's colour array at compile time.
  static_assert(N <= sizeof(KbFxWave::clr) / sizeof(COLORREF));
  auto* r = Begin<KbFxWave>(rec, KBFX_WAVE, 20);
  for (size_t i = 0; i < N; ++i) r->clr[i] = ScaleColor10(colours[i], scale);
  r->nColors = static_cast<DWORD>(N);
  r->nHold = hold;
  r->nFade = fade;
  // Integer fade steps of the 20 ms interval: fade 600 gives 30, and 600 / 8 = 75 gives 3.
  r->nFadeSteps = fade / r->hdr.interval;
  return r;
}

// The time divisor of the scaled Wave builders; below 1 it counts as 1.
DWORD WaveDivisor(int divisor) { return static_cast<DWORD>(std::max(divisor, 1)); }

}  // namespace

void BuildKbFxWave(KbEffectRecord* rec, int brightness, int speed, int direction) {
  if (!rec) return;
  // Speed 3 gives factor 4, so hold and fade are each 150.
  const DWORD f = ByLevel(speed, 1, 2, 4, 8, 8);
  auto* r = BeginWave(rec, kWaveColours, 10, 600 / f, 600 / f);
  LayoutWaveColumns(r, 9, direction);
  r->nLevel = WaveLevel(brightness);
}

void BuildKbFxWaveScaled(KbEffectRecord* rec, int scale, int divisor, int direction) {
  if (!rec) return;
  const DWORD d = WaveDivisor(divisor);
  // Worked example, divisor 2: hold 3000, fade 300, period 3300, total 4 × 3300 = 13200, step 3300
  // / 24 = 137.
  auto* r = BeginWave(rec, kWaveColours, scale, 6000 / d, 600 / d);
  LayoutWaveColumns(r, 24, direction);
  r->nLevel = kWaveLevelOtherwise;
}

void BuildKbFxWaveRows(KbEffectRecord* rec, int scale, int divisor, int direction) {
  if (!rec) return;
  const DWORD d = WaveDivisor(divisor);
  // With divisor 1, the period is 840 and the total 6 × 840 = 5040; any divisor above 40 makes the
  // hold 0.
  auto* r = BeginWave(rec, kWaveRowColours, scale, 40 / d, 800 / d);
  // The rows come from KbKeyRow, which takes no layout, unlike the columns.
  for (int row = 0; row < KB_FX_ROWS; ++row) FillBlockKeys(r->block[row], KbKeyRow(row), 51);
  const DWORD period = r->nHold + r->nFade;
  // Here direction 3, not 1, runs first to last; the step is 840 / 24 = 35 at divisor 1.
  HandOutPhases(r->block, KB_FX_ROWS, period / 24, r->nColors * period, direction == 3);
  r->nLevel = kWaveLevelOtherwise;
}

void BuildKbFxFrames(KbEffectRecord* rec, COLORREF colour, int scale, int speed, BOOL random) {
  if (!rec) return;
  auto* r = Begin<KbFxFrames>(rec, KBFX_FRAMES, ByLevel(speed, 65, 50, 40, 35, 35));
  KeyFrameWriter w;
  w.BeginKeyFrames(r->list);
  for (int f = 0; f < KB_FX_KEY_FRAMES; ++f) {
    w.BeginKeyFrame();
    // The level is 0, so each entry's second dword is the colour alone, unscaled; scale and random
    // are only stored below.
    for (BYTE vk : KbKeyFrame(f)) w.AddKeyToFrame(vk, colour, 0);
    const int count = w.EndKeyFrame(0);
    // EndKeyFrame returns the frames written so far, so nLoopFrame is set only if KB_FX_LOOP_FRAME
    // is reached, and nFrames ends at the last count.
    if (count == KB_FX_LOOP_FRAME) r->nLoopFrame = static_cast<DWORD>(count);
    r->nFrames = static_cast<DWORD>(count);
  }
  r->clr = colour;
  r->nScale = static_cast<DWORD>(scale);
  r->bRandom = random ? 1 : 0;
}

void LayoutCycleGroups(KbFxGroupCycle* rec, int direction) {
  if (!rec) return;
  const int layout = gVar.Kb.KbLayout;
  for (int g = 0; g < KB_FX_CYCLE_GROUPS; ++g) FillBlockKeys(rec->block[g], KbCycleGroup(g, layout), 51);
  const DWORD total = (rec->nHold + rec->nFade) * rec->nColors;
  // The step is the total divided by the group count, which spreads the phases evenly over one
  // whole cycle.
  HandOutPhases(rec->block, KB_FX_CYCLE_GROUPS, total / KB_FX_CYCLE_GROUPS, total, direction == 1);
}

void BuildKbFxGroupCycle(KbEffectRecord* rec, int brightness, int speedFactor, int direction) {
  if (!rec) return;
  auto* r = Begin<KbFxGroupCycle>(rec, KBFX_GROUP_CYCLE, 10);
  static constexpr COLORREF kFive[5] = {RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 255), RGB(255, 0, 0),
                                        RGB(255, 255, 0)};
  std::copy(std::begin(kFive), std::end(kFive), r->clr);
  r->nColors = 5;
  r->nHold = 50;
  // A factor below 1 counts as 1, giving fade 1000; factor 2 gives 500.
  r->nFade = 1000 / static_cast<DWORD>(std::max(speedFactor, 1));
  // Fade 1000 over the 10 ms interval gives 100 steps.
  r->nFadeSteps = r->nFade / r->hdr.interval;
  // This call must follow hold, fade and colour count, since the phases derive from them.
  LayoutCycleGroups(r, direction);
  r->nLevel = ByLevel(brightness, 50, 100, 120, 150, 160);
}

void LayoutRingGroups(KbFx14* rec) {
  if (!rec) return;
  for (int g = 0; g < KB_FX_RING_GROUPS; ++g) FillBlockKeys(rec->block[g], KbRingGroup(g), 55);
  rec->nGroups = KB_FX_RING_GROUPS;
}

void BuildKbFx14(KbEffectRecord* rec, int scale) {
  if (!rec) return;
  auto* r = Begin<KbFx14>(rec, KBFX_14, 40);
  static constexpr COLORREF kThree[3] = {RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 0)};
  // i / 4 repeats each of the three colours four times: 0,0,0,0,1,1,1,1,2,2,2,2.
  for (int i = 0; i < 12; ++i) r->clr[i] = ScaleColor10(kThree[i / 4], scale);
  r->nColors = 12;
  LayoutRingGroups(r);
}

void LayoutRunGroups(KbFxGroupRun* rec) {
  if (!rec) return;
  for (int g = 0; g < KB_FX_RUN_GROUPS; ++g) {
    const std::span<const BYTE> keys = KbRunGroup(g);
    FillBlockKeys(rec->block[g], keys, 50);
    // The key count is kept apart from the codes and capped at 50 like them; the run position
    // starts with all bits set rather than 0.
    rec->block[g].dw[KBFX_BLOCK_KEY_COUNT] = static_cast<DWORD>(std::min<size_t>(keys.size(), 50));
    rec->block[g].dw[KBFX_BLOCK_RUN_POS] = static_cast<DWORD>(-1);
  }
  rec->nGroups = KB_FX_RUN_GROUPS;
}

void BuildKbFxGroupRun(KbEffectRecord* rec, COLORREF colour, int scale, int speed, BOOL random) {
  if (!rec) return;
  auto* r = Begin<KbFxGroupRun>(rec, KBFX_GROUP_RUN, ByLevel(speed, 60, 50, 45, 40, 40));
  r->clr[0] = colour;
  r->nColors = 1;
  LayoutRunGroups(r);
  r->nScale = static_cast<DWORD>(scale);
  r->bRandom = random ? 1 : 0;
}

void BuildKbFxRandomColors(KbEffectRecord* rec, int scale, int speed) {
  if (!rec) return;
  // A speed outside 1 to 4 gives interval 0.
  auto* r = Begin<KbFxRandomColors>(rec, KBFX_RANDOM_COLORS, ByLevel(speed, 280, 180, 110, 80, 0));
  r->nScale = static_cast<DWORD>(scale);
}

namespace {

KbFxReactive* BeginReactive(KbEffectRecord* rec, KbFxId id, COLORREF colour, BOOL random, int maxLevel, int step) {
  // Every reactive record steps on a 50 ms interval.
  auto* r = Begin<KbFxReactive>(rec, id, 50);
  r->clr = colour;
  r->bRandom = random ? 1 : 0;
  r->nMaxLevel = maxLevel;
  r->nStep = step;
  return r;
}

}  // namespace

// Scale is ignored here; the max level is fixed at 220.
void BuildKbFxReactive(KbEffectRecord* rec, COLORREF colour, int /*scale*/, int speed, BOOL random) {
  if (!rec) return;
  BeginReactive(rec, KBFX_REACTIVE, colour, random, 220, static_cast<int>(ByLevel(speed, 10, 20, 30, 40, 40)));
}

void BuildKbFxReactiveFade(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random) {
  if (!rec) return;
  auto* r = BeginReactive(rec, KBFX_REACTIVE_FADE, colour, random,
                          static_cast<int>(ByLevel(brightness, 100, 120, 150, 180, 200)),
                          static_cast<int>(ByLevel(speed, 5, 10, 15, 20, 45)));
  // Every entry starts at the max level.
  for (KbFxKeyEntry& e : r->entry) e.nLevel = r->nMaxLevel;
}

void BuildKbFxReactiveRows(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random) {
  if (!rec) return;
  // bRandom is always 0 here; `random` instead chooses the per-row colours below.
  auto* r = BeginReactive(rec, KBFX_REACTIVE_ROWS, colour, FALSE,
                          static_cast<int>(ByLevel(brightness, 80, 120, 150, 200, 220)),
                          static_cast<int>(ByLevel(speed, 10, 20, 30, 40, 40)));
  static constexpr COLORREF kRowColours[KB_FX_ROWS] = {RGB(255, 0, 0), RGB(255, 125, 0), RGB(0, 0, 255),
                                                       RGB(0, 255, 0), RGB(255, 0, 255), RGB(255, 255, 0)};
  int e = 0;
  for (int row = 0; row < KB_FX_ROWS; ++row) {
    for (BYTE vk : KbKeyRow(row)) {
      // Once KB_FX_KEYS entries are filled, later keys and rows are dropped.
      if (e >= KB_FX_KEYS) break;
      r->entry[e].vk = vk;
      r->entry[e].clr = random ? kRowColours[row] : colour;
      ++e;
    }
  }
  // This loop covers unfilled entries too: they get the max level, and the colour when not random;
  // under random they keep colour 0.
  for (KbFxKeyEntry& en : r->entry) {
    if (!random) en.clr = colour;
    en.nLevel = r->nMaxLevel;
  }
}

void BuildKbFxRipple(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random) {
  if (!rec) return;
  auto* r = Begin<KbFxRipple>(rec, KBFX_RIPPLE, 30);
  for (int row = 0; row < KB_FX_ROWS; ++row) {
    const std::span<const BYTE> keys = KbKeyRow(row);
    // Each row keeps at most KB_FX_KEYS codes.
    const int n = std::min(static_cast<int>(keys.size()), KB_FX_KEYS);
    for (int i = 0; i < n; ++i) r->row[row].vk[i] = keys[i];
    r->row[row].nKeys = static_cast<DWORD>(n);
  }
  // Both ends of every run start at -1 rather than the 0 Begin leaves.
  for (KbFxRippleRun& run : r->ripple) run.nLeft = run.nRight = -1;
  r->clr = colour;
  r->bRandom = random ? 1 : 0;
  r->nLevel = static_cast<int>(ByLevel(brightness, 160, 180, 200, 220, 240));
  r->nFade = static_cast<int>(ByLevel(speed, 20, 30, 35, 45, 50));
}

void BuildKbFxCross(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random) {
  if (!rec) return;
  auto* r = Begin<KbFxCross>(rec, KBFX_CROSS, ByLevel(speed, 25, 20, 15, 15, 14));
  std::copy(std::begin(kKbFxSixColours), std::end(kKbFxSixColours), r->clrRandom);
  r->clr = colour;
  // Growth is 20 only at speed 4; speeds 3 and 4 share interval 15, and any speed outside 1 to 4
  // gets 14.
  r->nGrowth = speed == 4 ? 20 : 15;
  r->nPendingSlot = -1;
  r->nTenths = ByLevel(brightness, 4, 6, 8, 10, 10);
  r->bRandom = random ? 1 : 0;
  // Brightness 4 or any out-of-range value gives 10 tenths and no scaling. Brightness 1 gives 4
  // tenths, turning RGB(255,0,0) into RGB(102,0,0).
  if (r->nTenths < 10) {
    for (COLORREF& c : r->clrRandom) c = ScaleColor10(c, static_cast<int>(r->nTenths));
    r->clr = ScaleColor10(r->clr, static_cast<int>(r->nTenths));
  }
}

void BuildKbFxRandomKeys(KbEffectRecord* rec, COLORREF colour, int brightness, int speed, BOOL random) {
  if (!rec) return;
  auto* r = Begin<KbFxRandomKeys>(rec, KBFX_RANDOM_KEYS, 20);
  r->clr = colour;
  r->bRandom = random ? 1 : 0;
  r->nMaxLevel = static_cast<int>(ByLevel(brightness, 40, 100, 150, 220, 240));
  r->nCycle = ByLevel(speed, 1200, 1000, 800, 600, 500);
  // Worked examples: brightness 2 at speed 1 gives 100 / (1200 / 20 + 1) = 100 / 61 = 1;
  // brightness 5 at speed 5 gives 240 / 26 = 9.
  r->nStep = r->nMaxLevel / static_cast<int>(r->nCycle / r->hdr.interval + 1);
  r->nPerFrame = 1;
}

void BuildKbFxRandomCycle(KbEffectRecord* rec, const COLORREF* colours, int count, int brightness, int speed) {
  if (!rec) return;
  auto* r = Begin<KbFxRandomCycle>(rec, KBFX_RANDOM_CYCLE, ByLevel(speed, 120, 100, 80, 60, 40));
  r->nStops = static_cast<DWORD>(fxlist::ClosedRamp(colours, count, r->clrStop, 7));
  r->nLength = 200;
  r->nLevel = ByLevel(brightness, 50, 100, 150, 200, 220);
  FxRandom& rng = KbBuilderRandom();
  // No clock restart here, so the positions, each 0 to 150, continue the shared generator's
  // sequence.
  for (DWORD& p : r->nPosition) p = static_cast<DWORD>(rng.Next() % 151);
}

void BuildKbFxRainbowColumns(KbEffectRecord* rec, COLORREF colour, int brightness, BOOL random) {
  if (!rec) return;
  auto* r = Begin<KbFxRainbowColumns>(rec, KBFX_RAINBOW_COLUMNS, 0);
  static constexpr COLORREF kRainbow[9] = {RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 255, 0),
                                           RGB(0, 255, 255), RGB(0, 0, 255), RGB(0, 255, 255),
                                           RGB(0, 255, 0), RGB(255, 255, 0), RGB(255, 0, 0)};
  r->bRandom = random ? 1 : 0;
  r->nLevel = ByLevel(brightness, 100, 120, 150, 180, 200);
  // Column c sits at position c of a gradient over KB_FX_COLUMNS - 1 positions, so the last column
  // lands at the end and gets the last stop. Without random, only clr is set and the blocks stay
  // zero.
  if (random) {
    for (int c = 0; c < KB_FX_COLUMNS; ++c) {
      FillBlockKeys(r->block[c], KbRainbowColumn(c), 54);
      r->block[c].dw[KBFX_BLOCK_COLOR] = GradientColorAt(kRainbow, 9, KB_FX_COLUMNS - 1, c);
    }
  } else {
    r->clr = colour;
  }
}

// ---- Key-frame lists ----

void KeyFrameWriter::BeginKeyFrames(DWORD* list) {
  m_list = list;
  // The caller owns the list and must size it; the writer checks no bounds.
  m_pos = m_frameStart = m_frames = 0;
}

int KeyFrameWriter::BeginKeyFrame() {
  // Reserves two header dwords, length and parameter, and returns where the first key pair goes.
  m_frameStart = m_pos;
  m_pos += 2;
  return m_pos;
}

int KeyFrameWriter::AddKeyToFrame(DWORD keyCode, COLORREF colour, DWORD level) {
  m_list[m_pos] = keyCode;
  // The level goes in the colour dword's top byte, OR'd onto the colour: colour 0xFF with level
  // 0x80 gives 0x800000FF.
  m_list[m_pos + 1] = colour | level << 24;
  m_pos += 2;
  return m_pos;
}

int KeyFrameWriter::EndKeyFrame(DWORD parameter) {
  // The length counts dwords including the header: three keys give 2 + 6 = 8.
  m_list[m_frameStart] = static_cast<DWORD>(m_pos - m_frameStart);
  m_list[m_frameStart + 1] = parameter;
  return ++m_frames;
}

const DWORD* GetKeyFrame(const DWORD* list, int index) {
  const DWORD* f = list;
  // Steps by each frame's length and stops at a length below 2, such as a zeroed tail. For frames
  // of 8 and 4 dwords, index 2 gives list + 12, and any higher index gives that same point.
  for (int i = 0; i < index && f[0] >= 2; ++i) f += f[0];
  return f;
}

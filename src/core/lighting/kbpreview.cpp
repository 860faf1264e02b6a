/*
 * Drives the keyboard preview: SetEffect copies an effect record into a buffer sized for the
 * largest layout, resets every slot and usually computes the first frame. StepEffect dispatches by
 * the record's id to one Step function, which writes colour and level into m_KeySlots and advances
 * counters kept inside the copied record. OnEffectKey edits those same record fields, so the next
 * step shows the key press. Slots are reached by index below EffectKeys() or by key code through
 * FindKeyByVk and Light. The randomised effects share m_rng, restarted from the clock before they
 * pick colours.
 */
#include "core/lighting/kbpreview.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// The ids for which SetEffect sets m_bReactive; OnEffectKey has a case for each of them.
bool IsReactive(DWORD id) {
  return id == KBFX_REACTIVE || id == KBFX_REACTIVE_FADE || id == KBFX_RIPPLE || id == KBFX_CROSS ||
         id == KBFX_REACTIVE_ROWS;
}

// The key codes of a block, up to its 0 or `room` dwords.
std::span<const DWORD> BlockKeys(const KbFxBlock& b, int room) {
  // A block whose first dwords are 65, 66, 0 yields two codes; with no 0 in the first `room`
  // dwords it yields all `room` of them, never reading past them.
  int n = 0;
  while (n < room && b.dw[n] != 0) ++n;
  return {b.dw, static_cast<size_t>(n)};
}

}  // namespace

// Even-odd ray cast to the right: each edge straddling the line through y toggles `in` when its
// crossing lies right of the point. The straddle test skips horizontal edges, so the division
// never divides by zero. Example: square (0,0),(10,0),(10,10),(0,10) and point (5,5): only the
// vertical edges straddle, crossing at x 10 and x 0; only 10 > 5, so one toggle and the point is
// inside.
bool PointInPolygon(const POINT* pts, int n, int x, int y) {
  if (!pts || n < 3) return false;
  bool in = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const POINT& a = pts[i];
    const POINT& b = pts[j];
    if ((a.y > y) != (b.y > y)) {
      const double xc = b.x + static_cast<double>(y - b.y) * (a.x - b.x) / static_cast<double>(a.y - b.y);
      if (x < xc) in = !in;
    }
  }
  return in;
}

// Sums the bools as 0 or 1. The corners tested include right and bottom themselves, one past the
// exclusive edges the hit test uses.
int CountCornersInPolygon(const POINT* pts, int n, const RECT& rc) {
  return PointInPolygon(pts, n, rc.left, rc.top) + PointInPolygon(pts, n, rc.right, rc.top) +
         PointInPolygon(pts, n, rc.left, rc.bottom) + PointInPolygon(pts, n, rc.right, rc.bottom);
}

// Zeroes every slot (dark, code 0, empty rectangle), then starts each at level 200, the same level
// SetEffect uses when m_nDrawType is not 1.
KbPreview::KbPreview() {
  std::memset(m_KeySlots, 0, sizeof m_KeySlots);
  for (KB_KEY_SLOT& s : m_KeySlots) s.level = 200;
}

// m_nEffectKeys is public; clamping to 0..KB_FX_KEYS keeps every per-key array index of the frame
// loops in range.
int KbPreview::EffectKeys() const { return std::clamp(m_nEffectKeys, 0, KB_FX_KEYS); }

// Scans all KB_SLOTS slots, not only the effect keys, so Light reaches keys past n. Code 0 is
// refused first because empty slots carry code 0.
int KbPreview::FindKeyByVk(DWORD code) const {
  if (code == 0) return -1;
  for (int i = 0; i < KB_SLOTS; ++i)
    if (m_KeySlots[i].vk == code) return i;
  return -1;
}

void KbPreview::DarkenAll() {
  for (KB_KEY_SLOT& s : m_KeySlots) s.clr = 0;
}

// A code with no slot is ignored; this overload leaves the slot's level as it is.
void KbPreview::Light(DWORD vk, COLORREF clr) {
  const int i = FindKeyByVk(vk);
  if (i >= 0) m_KeySlots[i].clr = clr;
}

void KbPreview::Light(DWORD vk, COLORREF clr, int level) {
  const int i = FindKeyByVk(vk);
  if (i < 0) return;
  m_KeySlots[i].clr = clr;
  m_KeySlots[i].level = level;
}

// Interval 0 means one frame and no timer. Otherwise an interval of 4 gives 10 and 50 stays 50;
// the upper bound keeps the value within int for the cast.
int KbPreview::TimerPeriod() const {
  const KbEffectRecord* r = Effect();
  if (!r || r->interval == 0) return 0;
  return static_cast<int>(std::clamp<DWORD>(r->interval, KB_MIN_TIMER_MS, 0x7FFFFFFF));
}

bool KbPreview::SetEffect(const KbEffectRecord* record, bool showFirstFrame) {
  // Refused before anything changes, so the old effect and the slots stay as they were.
  if (!record || m_nEffectKeys > KB_FX_KEYS) return false;
  // The copy always has room for the largest layout, so a frame never reads
  // past it whatever the size field says.
  auto copy = std::make_unique<KbEffectBuffer>();
  std::memset(copy->bytes, 0, sizeof copy->bytes);
  // A size field of 0 copies sizeof(KbEffectRecord); one above KB_FX_MAX_BYTES copies
  // KB_FX_MAX_BYTES. Bytes past the copy stay zero from the memset.
  const size_t size = std::min<size_t>(std::max<DWORD>(record->size, sizeof(KbEffectRecord)), KB_FX_MAX_BYTES);
  std::memcpy(copy->bytes, record, size);
  m_pEffect = std::move(copy);
  KbEffectRecord* r = Effect();
  // The stored size becomes the count actually copied.
  r->size = static_cast<DWORD>(size);
  // Start level: 255 for draw type 1, 200 otherwise, and Respire starts at its nHigh bound.
  int level = m_nDrawType == 1 ? 255 : 200;
  if (r->id == KBFX_RESPIRE) level = static_cast<int>(KbFxAs<KbFxRespire>(r)->nHigh);
  for (KB_KEY_SLOT& s : m_KeySlots) {
    s.level = level;
    s.clr = 0;
  }
  m_bReactive = IsReactive(r->id) ? 1 : 0;
  // SetEffect returns true whether or not the first step drew anything.
  m_bFramePending = !showFirstFrame;
  if (showFirstFrame) StepEffect(r);
  return true;
}

bool KbPreview::ShowPendingFrame() {
  // The flag is cleared before stepping, so while paused the pending frame is dropped and false
  // comes back.
  if (!m_bFramePending || !Effect()) return false;
  m_bFramePending = false;
  return StepEffect(Effect());
}

// Entries at level 0 are skipped, leaving their slots as other steps set them. Example: level 5,
// step 8 gives -3, clamped to 0 and shown once at 0. Entry i drives slot i, so n must not exceed
// the entry array.
void KbPreview::FadeOut(KbFxKeyEntry* entries, int n, int step) {
  for (int i = 0; i < n; ++i) {
    KbFxKeyEntry& e = entries[i];
    if (e.nLevel == 0) continue;
    e.nLevel -= step;
    if (e.nLevel < 1) e.nLevel = 0;
    m_KeySlots[i].clr = e.clr;
    m_KeySlots[i].level = e.nLevel;
  }
}

// Each block cycles its keys through nColors colours, each held `hold` ms and then blended into
// the next over `fade` ms; the block's phase and fade-step dwords keep its place between steps.
// Example: hold 300, fade 200, interval 100, fadeSteps 10, three colours: period 500, total 1500,
// inc 5. At phase 700, k is 1 and 200 < hold, so colour 1 shows and the counter resets; at 800 the
// blend toward colour 2 begins at counter 0, then 5.
void KbPreview::StepBlocks(KbFxBlock* blocks, const COLORREF* clr, DWORD nColors, DWORD hold, DWORD fade,
                           DWORD fadeSteps, DWORD interval, DWORD level) {
  const DWORD period = hold + fade;
  const DWORD total = nColors * period;
  // Either zero would make a division below divide by zero; total 0 also covers nColors 0.
  if (period == 0 || total == 0) return;
  const DWORD perInterval = interval ? fade / interval : 0;
  // When the fade holds no whole interval, the counter moves by 1 per step.
  const DWORD inc = perInterval ? fadeSteps / perInterval : 1;
  // Blocks end at the first one whose first key code is 0.
  for (int b = 0; b < KB_FX_BLOCKS && blocks[b].dw[0] != 0; ++b) {
    DWORD* dw = blocks[b].dw;
    DWORD& phase = dw[KBFX_BLOCK_PHASE];
    DWORD& counter = dw[KBFX_BLOCK_FADE_STEP];
    // A phase at or past the cycle restarts at 0 rather than wrapping by remainder: with total
    // 1500, phase 1600 becomes 0.
    if (phase >= total) phase = 0;
    const DWORD k = phase / period;
    COLORREF c;
    if (phase - k * period < hold) {
      c = clr[k];
      counter = 0;
    } else {
      // The last colour blends back into the first, so the cycle loops.
      const COLORREF next = k + 1 >= nColors ? clr[0] : clr[k + 1];
      c = BlendColor(clr[k], next, static_cast<int>(fadeSteps), static_cast<int>(counter));
      counter += inc;
    }
    phase += interval;
    // Only the dwords before the fade-step index are read as key codes.
    for (DWORD vk : BlockKeys(blocks[b], KBFX_BLOCK_FADE_STEP)) Light(vk, c, static_cast<int>(level));
  }
}

// A frame is a length dword, then dword pairs from index 2: key code, then colour in the low 24
// bits; length 6 gives pairs (2,3) and (4,5). A frame shorter than 2 or ending past the list is
// skipped.
void KbPreview::DrawKeyFrame(const KbFxFrames* r, int frame, int scale) {
  const DWORD* f = GetKeyFrame(r->list, frame);
  const size_t at = static_cast<size_t>(f - r->list);
  const DWORD len = f[0];
  if (len < 2 || at + len > std::size(r->list)) return;
  for (DWORD e = 2; e + 1 < len; e += 2) {
    const COLORREF col = r->bRandom ? PickRandomOther(m_rng, kKbFxFourColours, 4, 0) : (f[e + 1] & 0xFFFFFF);
    Light(f[e], ScaleColor10(col, scale));
  }
}

// An out-of-range frame index wraps to nLoopFrame, or to 0 when that too is out of range. The
// current frame is drawn, then the previous one 4 scale steps lower, which wins on any key both
// light.
void KbPreview::StepFrames(KbFxFrames* r) {
  DarkenAll();
  const DWORD frames = std::min<DWORD>(r->nFrames, 26);
  if (r->nFrame >= frames) r->nFrame = r->nLoopFrame < frames ? r->nLoopFrame : 0;
  // Checked after the wrap, so an empty list leaves nFrame at 0 and every key dark.
  if (frames == 0) return;
  m_rng.RestartFromClock();
  const int scale = static_cast<int>(r->nScale);
  DrawKeyFrame(r, static_cast<int>(r->nFrame), scale);
  if (r->nFrame >= 1) DrawKeyFrame(r, static_cast<int>(r->nFrame) - 1, scale - 4);
  r->nFrame += 1;
}

// Each group's run-position dword walks a light along its keys: in range it lights that key and
// darkens the one before; past the end it darkens the last key and parks at -1. Then m idle groups
// get m - 2 random restarts at position 0, e.g. 5 idle groups get 3 draws, possibly the same group
// twice.
void KbPreview::StepGroupRun(KbFxGroupRun* r) {
  m_rng.RestartFromClock();
  int idle[KB_FX_BLOCKS];
  int m = 0;
  COLORREF prev = 0;
  const int groups = static_cast<int>(std::min<DWORD>(r->nGroups, KB_FX_BLOCKS));
  const int scale = static_cast<int>(r->nScale);
  for (int g = 0; g < groups; ++g) {
    DWORD* dw = r->block[g].dw;
    int p = static_cast<int32_t>(dw[KBFX_BLOCK_RUN_POS]);
    // Capped at the count's own index, so key codes are only read from the dwords before it.
    const int count = static_cast<int>(std::min<DWORD>(dw[KBFX_BLOCK_KEY_COUNT], KBFX_BLOCK_KEY_COUNT));
    if (p < 0) {
      idle[m++] = g;
    } else if (p >= count) {
      if (p - 1 < KBFX_BLOCK_KEY_COUNT) Light(dw[p - 1], 0);
      p = -1;
    } else {
      COLORREF col = r->clr[0];
      // prev carries the last random pick from one group to the next within this step.
      if (r->bRandom) col = prev = PickRandomOther(m_rng, kKbFxFourColours, 4, prev);
      Light(dw[p], ScaleColor10(col, scale));
      if (p >= 1) Light(dw[p - 1], 0);
      p += 1;
    }
    dw[KBFX_BLOCK_RUN_POS] = static_cast<DWORD>(p);
  }
  for (int k = 0; k < m - 2; ++k) {
    const int j = m_rng.Next() % m;
    r->block[idle[j]].dw[KBFX_BLOCK_RUN_POS] = 0;
  }
}

// Each run spreads from a pressed key along one of six rows: nLeft moves toward position 0 until
// negative, nRight toward the row's end and becomes -1 on reaching nKeys. A run with both sides
// negative is free for OnEffectKey. Then every lit slot below n loses nFade of level.
void KbPreview::StepRipple(KbFxRipple* r) {
  m_rng.RestartFromClock();
  COLORREF shared = 0;
  for (KbFxRippleRun& run : r->ripple) {
    // Only rows 0 to 5 exist; a run on any other row is skipped.
    if (run.nRow >= 6) continue;
    const KbFxRippleRow& row = r->row[run.nRow];
    const int keys = static_cast<int>(std::min<DWORD>(row.nKeys, KB_FX_KEYS));
    if (run.nLeft >= 0) {
      COLORREF c = r->clr;
      if (r->bRandom) c = shared = r->clrLastRandom = PickRandomOther(m_rng, kKbFxSixColours, 6, r->clrLastRandom);
      if (run.nLeft < KB_FX_KEYS) Light(row.vk[run.nLeft], c, r->nLevel);
      run.nLeft -= 1;
    }
    if (run.nRight >= 0) {
      COLORREF c = r->clr;
      if (r->bRandom) {
        // The right side reuses the colour picked for a left side earlier in this step, so both
        // ends of a ripple match.
        if (shared != 0) c = shared;
        else c = r->clrLastRandom = PickRandomOther(m_rng, kKbFxSixColours, 6, r->clrLastRandom);
      }
      if (run.nRight < KB_FX_KEYS) Light(row.vk[run.nRight], c, r->nLevel);
      run.nRight += 1;
      if (run.nRight >= keys) run.nRight = -1;
    }
  }
  const int n = EffectKeys();
  for (int i = 0; i < n; ++i) {
    KB_KEY_SLOT& s = m_KeySlots[i];
    if (s.clr == 0 || s.level == 0) continue;
    s.level -= r->nFade;
    // Example: level 10, nFade 25 gives -15, so the slot goes dark at level 0.
    if (s.level < 0) s.clr = 0, s.level = 0;
  }
}

// The four corners form a diamond around the pressed key, set by OnEffectKey, growing by nGrowth
// per step. Keys with one to three corners inside, on the diamond's edge, are lit; keys fully in
// or out are dark. Once all four client corners are inside, the cross stops, darkens the keys and
// returns true once more; an inactive cross returns false so nothing repaints.
bool KbPreview::StepCross(KbFxCross* r) {
  if (!r->bActive) return false;
  const int d = r->nGrowth;
  r->corner[0].y -= d;  // top
  r->corner[1].x -= d;  // left
  r->corner[2].y += d;  // bottom
  r->corner[3].x += d;  // right
  const int n = EffectKeys();
  if (CountCornersInPolygon(r->corner, 4, m_rcClient) == 4) {
    r->bActive = 0;
    for (int i = 0; i < n; ++i) m_KeySlots[i].clr = 0;
    return true;
  }
  m_rng.RestartFromClock();
  for (int i = 0; i < n; ++i) {
    const int corners = CountCornersInPolygon(r->corner, 4, m_KeySlots[i].rc);
    if (corners == 0 || corners == 4) {
      m_KeySlots[i].clr = 0;
    } else {
      COLORREF c = r->clr;
      if (r->bRandom) c = r->clrLastRandom = PickRandomOther(m_rng, r->clrRandom, 6, r->clrLastRandom);
      m_KeySlots[i].clr = c;
    }
  }
  // The pressed key, red since OnEffectKey, shows the record colour for this step and is then
  // forgotten.
  if (r->nPendingSlot >= 0 && r->nPendingSlot < KB_SLOTS) m_KeySlots[r->nPendingSlot].clr = r->clr;
  r->nPendingSlot = -1;
  return true;
}

void KbPreview::StepStatic(KbFxStatic* r) {
  const int n = EffectKeys();
  for (int i = 0; i < n; ++i) m_KeySlots[i].clr = r->clrKey[i];
}

// Every key shares one colour from a 200-step gradient over up to 7 stops; the position advances
// by 1 and wraps at 200.
void KbPreview::StepNeon(KbFxNeon* r) {
  const int n = EffectKeys();
  const COLORREF c = GradientColorAt(r->clrStop, static_cast<int>(std::min<DWORD>(r->nStops, 7)), 200,
                                     static_cast<int>(r->nPosition));
  for (int i = 0; i < n; ++i) m_KeySlots[i].clr = c, m_KeySlots[i].level = static_cast<int>(r->nLevel);
  if (++r->nPosition >= 200) r->nPosition = 0;
}

// Each key keeps its own gradient position, advancing by 4 and reset to 0 at or past 200: 196 and
// 198 both become 0.
void KbPreview::StepRandomCycle(KbFxRandomCycle* r) {
  const int n = EffectKeys();
  const int stops = static_cast<int>(std::min<DWORD>(r->nStops, 7));
  for (int i = 0; i < n; ++i) {
    m_KeySlots[i].clr = GradientColorAt(r->clrStop, stops, 200, static_cast<int>(r->nPosition[i]));
    m_KeySlots[i].level = static_cast<int>(r->nLevel);
    r->nPosition[i] += 4;
    if (r->nPosition[i] >= 200) r->nPosition[i] = 0;
  }
}

// All keys move 2 levels per step, up or down by nRising, and slot 0's level decides the turns:
// below nLow it rises and moves to the next colour (0 after nColors, always 0 in random mode),
// above nHigh it falls. Random colours are picked once, guarded by bAssigned. An index of 7 or
// more shows dark.
void KbPreview::StepRespire(KbFxRespire* r) {
  const int n = EffectKeys();
  if (!r->bRandom) {
    const COLORREF c = r->nIndex < 7 ? r->clr[r->nIndex] : 0;
    for (int i = 0; i < n; ++i) m_KeySlots[i].clr = c;
  } else if (!r->bAssigned) {
    m_rng.RestartFromClock();
    COLORREF prev = 0;
    for (int i = 0; i < n; ++i) m_KeySlots[i].clr = prev = PickRandomOther(m_rng, kKbFxFourColours, 4, prev);
    r->bAssigned = 1;
  }
  for (int i = 0; i < n; ++i) m_KeySlots[i].level += r->nRising ? 2 : -2;
  if (n > 0) {
    if (m_KeySlots[0].level < static_cast<int>(r->nLow)) {
      r->nIndex = r->bRandom || r->nIndex + 1 >= r->nColors ? 0 : r->nIndex + 1;
      r->nRising = 1;
    }
    if (m_KeySlots[0].level > static_cast<int>(r->nHigh)) r->nRising = 0;
  }
}

// One colour for every key per step, cycling through nColors; an index of 7 or more shows dark.
void KbPreview::StepColourCycle(KbFx4* r) {
  const int n = EffectKeys();
  const COLORREF c = r->nIndex < 7 ? r->clr[r->nIndex] : 0;
  for (int i = 0; i < n; ++i) m_KeySlots[i].clr = c;
  if (++r->nIndex >= r->nColors) r->nIndex = 0;
}

// A trail of 12 keys ending at nHead along the path; positions below 0 are skipped and positions
// past 255 light nothing. The head advances one step and wraps to 0 at nLength.
void KbPreview::StepPaoma(KbFxPaoma* r) {
  DarkenAll();
  m_rng.RestartFromClock();
  COLORREF prev = 0;
  const int head = static_cast<int>(r->nHead);
  for (int k = 0; k < 12; ++k) {
    const int at = head - k;
    if (at < 0) continue;
    COLORREF c = r->clr;
    if (r->bRandom) c = prev = PickRandomOther(m_rng, kKbFxFourColours, 4, prev);
    if (at < 256) Light(r->path[at], ScaleColor10(c, static_cast<int>(r->nScale)));
  }
  if (++r->nHead >= r->nLength) r->nHead = 0;
}

// Colours shift one group per step: from the last group down, each takes the colour on the first
// key of the group before it, then group 0 takes the next list colour. Ascending order would copy
// one colour into every group in a single step.
void KbPreview::StepGroupShift(KbFx14* r) {
  const int groups = static_cast<int>(std::min<DWORD>(r->nGroups, KB_FX_BLOCKS));
  for (int g = groups - 1; g >= 1; --g) {
    const int from = FindKeyByVk(r->block[g - 1].dw[0]);
    const COLORREF c = from >= 0 ? m_KeySlots[from].clr : 0;
    for (DWORD vk : BlockKeys(r->block[g], 56)) Light(vk, c);
  }
  const COLORREF c = r->nIndex < 40 ? r->clr[r->nIndex] : 0;
  if (groups > 0)
    for (DWORD vk : BlockKeys(r->block[0], 56)) Light(vk, c);
  if (++r->nIndex >= r->nColors) r->nIndex = 0;
}

// Each key's colour, with its previous pick passed in, is stored in the record for the next step
// and shown scaled by nScale.
void KbPreview::StepRandomColors(KbFxRandomColors* r) {
  const int n = EffectKeys();
  m_rng.RestartFromClock();
  for (int i = 0; i < n; ++i) {
    r->clr[i] = PickRandomOther(m_rng, kKbFxSevenColours, 7, r->clr[i]);
    m_KeySlots[i].clr = ScaleColor10(r->clr[i], static_cast<int>(r->nScale));
  }
}

// The first step gives every key a colour and shows it at its entry level; later steps raise each
// level by nStep up to nMaxLevel. A press sets -50, so the key shows at level 0 until the level
// passes 0: with nStep 20, -30, -10, then 10.
void KbPreview::StepReactiveFade(KbFxReactive* r) {
  const int n = EffectKeys();
  if (!r->bStarted) {
    m_rng.RestartFromClock();
    for (int i = 0; i < n; ++i) {
      KbFxKeyEntry& e = r->entry[i];
      e.clr = r->clr;
      if (r->bRandom) e.clr = r->clrLastRandom = PickRandomOther(m_rng, kKbFxSixColours, 6, r->clrLastRandom);
      m_KeySlots[i].clr = e.clr;
      m_KeySlots[i].level = std::max(e.nLevel, 0);
    }
    r->bStarted = 1;
  }
  for (int i = 0; i < n; ++i) {
    KbFxKeyEntry& e = r->entry[i];
    if (e.nLevel >= r->nMaxLevel) continue;
    e.nLevel = std::min(e.nLevel + r->nStep, r->nMaxLevel);
    m_KeySlots[i].clr = e.clr;
    m_KeySlots[i].level = std::max(e.nLevel, 0);
  }
}

// Entries carry their own key code, so each is shown on the slot found by code, not by index.
void KbPreview::StepReactiveRows(KbFxReactive* r) {
  const int n = EffectKeys();
  for (int i = 0; i < n; ++i) {
    KbFxKeyEntry& e = r->entry[i];
    if (e.nLevel < r->nMaxLevel) e.nLevel = std::min(e.nLevel + r->nStep, r->nMaxLevel);
    if (e.vk != 0) Light(e.vk, e.clr, std::max(e.nLevel, 0));
  }
}

// nPerFrame random entries below n are lit at full level each step, the same entry possibly twice,
// then FadeOut lowers every lit entry.
void KbPreview::StepRandomKeys(KbFxRandomKeys* r) {
  const int n = EffectKeys();
  for (DWORD k = 0; k < r->nPerFrame && n > 0; ++k) {
    KbFxKeyEntry& e = r->entry[m_rng.Next() % n];
    e.nLevel = r->nMaxLevel;
    e.clr = r->clr;
    if (r->bRandom) e.clr = r->clrLastRandom = PickRandomOther(m_rng, kKbFxSixColours, 6, r->clrLastRandom);
  }
  FadeOut(r->entry, n, r->nStep);
}

// In random mode each block's codes, the dwords before KBFX_BLOCK_COLOR, take the colour stored at
// that index.
void KbPreview::StepRainbowColumns(KbFxRainbowColumns* r) {
  const int n = EffectKeys();
  const int level = static_cast<int>(r->nLevel);
  if (!r->bRandom) {
    for (int i = 0; i < n; ++i) m_KeySlots[i].clr = r->clr, m_KeySlots[i].level = level;
  } else {
    for (int b = 0; b < KB_FX_BLOCKS && r->block[b].dw[0] != 0; ++b)
      for (DWORD vk : BlockKeys(r->block[b], KBFX_BLOCK_COLOR)) Light(vk, r->block[b].dw[KBFX_BLOCK_COLOR], level);
  }
}

bool KbPreview::StepEffect(KbEffectRecord* record) {
  if (m_bPausePreview || !record) return false;
  switch (record->id) {
    case KBFX_STATIC: StepStatic(KbFxAs<KbFxStatic>(record)); return true;
    case KBFX_NEON: StepNeon(KbFxAs<KbFxNeon>(record)); return true;
    case KBFX_RANDOM_CYCLE: StepRandomCycle(KbFxAs<KbFxRandomCycle>(record)); return true;
    case KBFX_RESPIRE: StepRespire(KbFxAs<KbFxRespire>(record)); return true;
    case KBFX_4: StepColourCycle(KbFxAs<KbFx4>(record)); return true;
    case KBFX_PAOMA: StepPaoma(KbFxAs<KbFxPaoma>(record)); return true;
    case KBFX_WAVE: {
      auto* r = KbFxAs<KbFxWave>(record);
      // Wave and Group cycle share StepBlocks, their colour counts capped at 10 and 30.
      StepBlocks(r->block, r->clr, std::min<DWORD>(r->nColors, 10), r->nHold, r->nFade, r->nFadeSteps,
                 r->hdr.interval, r->nLevel);
      return true;
    }
    case KBFX_GROUP_CYCLE: {
      auto* r = KbFxAs<KbFxGroupCycle>(record);
      StepBlocks(r->block, r->clr, std::min<DWORD>(r->nColors, 30), r->nHold, r->nFade, r->nFadeSteps,
                 r->hdr.interval, r->nLevel);
      return true;
    }
    case KBFX_FRAMES: StepFrames(KbFxAs<KbFxFrames>(record)); return true;
    case KBFX_14: StepGroupShift(KbFxAs<KbFx14>(record)); return true;
    case KBFX_GROUP_RUN: StepGroupRun(KbFxAs<KbFxGroupRun>(record)); return true;
    case KBFX_RANDOM_COLORS: StepRandomColors(KbFxAs<KbFxRandomColors>(record)); return true;
    case KBFX_REACTIVE: {
      auto* r = KbFxAs<KbFxReactive>(record);
      // Plain Reactive only fades here; its keys light when OnEffectKey raises an entry to
      // nMaxLevel.
      FadeOut(r->entry, EffectKeys(), r->nStep);
      return true;
    }
    case KBFX_REACTIVE_FADE: StepReactiveFade(KbFxAs<KbFxReactive>(record)); return true;
    case KBFX_REACTIVE_ROWS: StepReactiveRows(KbFxAs<KbFxReactive>(record)); return true;
    case KBFX_RIPPLE: StepRipple(KbFxAs<KbFxRipple>(record)); return true;
    case KBFX_CROSS: return StepCross(KbFxAs<KbFxCross>(record));
    case KBFX_RANDOM_KEYS: StepRandomKeys(KbFxAs<KbFxRandomKeys>(record)); return true;
    case KBFX_RAINBOW_COLUMNS: StepRainbowColumns(KbFxAs<KbFxRainbowColumns>(record)); return true;
    default: return false;  // Off and the ids without a frame: nothing is drawn
  }
}

BOOL KbPreview::OnEffectKey(int keyCode, int flags) {
  KbEffectRecord* rec = Effect();
  // Always returns TRUE; releases, no effect or a code with no slot end here.
  if (flags != 0 || !rec) return TRUE;
  // The generic modifier codes count as the left-hand keys.
  if (keyCode == 16) keyCode = 160;
  else if (keyCode == 17) keyCode = 162;
  else if (keyCode == 18) keyCode = 164;
  const DWORD vk = static_cast<DWORD>(keyCode);
  const int slot = FindKeyByVk(vk);
  if (slot < 0) return TRUE;
  const int n = EffectKeys();
  switch (rec->id) {
    case KBFX_REACTIVE: {
      auto* r = KbFxAs<KbFxReactive>(rec);
      // Entries are indexed by slot, so keys at or past n are ignored.
      if (slot >= n) break;
      KbFxKeyEntry& e = r->entry[slot];
      e.nLevel = r->nMaxLevel;
      e.clr = r->clr;
      if (r->bRandom) {
        m_rng.RestartFromClock();
        e.clr = r->clrLastRandom = PickRandomOther(m_rng, kKbFxSixColours, 6, r->clrLastRandom);
      }
      break;
    }
    case KBFX_REACTIVE_ROWS: {
      auto* r = KbFxAs<KbFxReactive>(rec);
      for (int i = 0; i < n; ++i) {
        // Only the first entry with the code restarts at level 0.
        if (r->entry[i].vk == vk) {
          r->entry[i].nLevel = 0;
          break;
        }
      }
      break;
    }
    case KBFX_REACTIVE_FADE:
      if (slot < n) KbFxAs<KbFxReactive>(rec)->entry[slot].nLevel = -50;
      break;
    case KBFX_RIPPLE: {
      auto* r = KbFxAs<KbFxRipple>(rec);
      int row = -1, pos = -1;
      // The first row and position holding the code win; the outer loop stops once a row is found.
      for (int rw = 0; rw < 6 && row < 0; ++rw) {
        for (int p = 0; p < KB_FX_KEYS; ++p) {
          if (r->row[rw].vk[p] == vk) {
            row = rw;
            pos = p;
            break;
          }
        }
      }
      if (row < 0) break;
      // The press takes the first idle run; with every run busy it is dropped.
      for (KbFxRippleRun& run : r->ripple) {
        if (run.nLeft < 0 && run.nRight < 0) {
          run.nRow = static_cast<DWORD>(row);
          run.nLeft = run.nRight = pos;
          break;
        }
      }
      break;
    }
    case KBFX_CROSS: {
      auto* r = KbFxAs<KbFxCross>(rec);
      const RECT& rc = m_KeySlots[slot].rc;
      // The corners are the midpoints of the key's top, left, bottom and right edges, matching the
      // order StepCross grows them in.
      const int dx = (rc.right - rc.left) / 2, dy = (rc.bottom - rc.top) / 2;
      r->corner[0] = POINT{rc.left + dx, rc.top};
      r->corner[1] = POINT{rc.left, rc.top + dy};
      r->corner[2] = POINT{rc.left + dx, rc.bottom};
      r->corner[3] = POINT{rc.right, rc.top + dy};
      m_KeySlots[slot].clr = kRed;
      r->bActive = 1;
      r->nPendingSlot = slot;
      break;
    }
    default:
      break;
  }
  return TRUE;
}

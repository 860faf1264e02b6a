/*
 * Builds the mouse-preview effect records and advances them one timer tick at a time. A panel
 * calls a Build function to fill a typed record, copies it with AssignEffectRecord into an
 * MsEffectRecord union, and each tick calls StepMsEffect, which dispatches on the header id and
 * writes colours into a band array while updating the record's own state fields. MsRowColours then
 * turns that band array into one tint per pixel row. Ids 1 to 3 are stepped by StepWholeEffect,
 * which the pad picture shares, and the band ids 5, 6, 8 and 9 use the file-local StepFx helpers.
 */
#include "core/lighting/mseffect.h"

#include <algorithm>
#include <cstring>

#include "core/lighting/colormath.h"
#include "core/lighting/fxlist.h"
#include "core/lighting/fxrandom.h"

namespace {

using fxlist::ClearRecord;
using fxlist::ClosedRamp;
using fxlist::Take;

// Scales each of the first n colours in place by a brightness level, using ScaleColor10.
void ScaleAll(COLORREF* colours, int n, int level) {
  for (int i = 0; i < n; ++i) colours[i] = ScaleColor10(colours[i], level);
}

// Picks a builder's period in ms from speed 1, 2 or 3; any other speed gets `other`. For example,
// id 2 at speed 2 gets 100 ms, and at speed 0 gets 0 (one frame, no timer).
int BySpeed(int speed, int s1, int s2, int s3, int other) {
  return speed == 1 ? s1 : speed == 2 ? s2 : speed == 3 ? s3 : other;
}

// The starting phases of ids 5 and 6: a sawtooth across the bands, from the
// last band for direction 2, from the first for direction 1, all 0 else.
void PhaseRamp(int32_t* phase, int bands, int step, int limit, int direction) {
  // Any direction other than 1 or 2 leaves the phases as the builder zeroed them.
  if (direction != 1 && direction != 2) return;
  int k = 0;
  for (int i = 0; i < bands; ++i) {
    const int b = direction == 2 ? bands - 1 - i : i;
    int v = step * k;
    ++k;
    // Once the ramp would pass the limit, it restarts at 0 from that band. With step 2, limit 1000
    // and 146 bands it never wraps: the phases run 0, 2, ..., 290.
    if (v > limit) {
      v = 0;
      k = 0;
    }
    phase[b] = v;
  }
}

using fxlist::At;
using fxlist::Count;
constexpr auto NextIndex = fxlist::Next;

// Keeps the band count inside the 400-entry phase and index tables, whatever value the record
// holds.
int Bands(int32_t bands) { return std::clamp(bands, 0, MS_FX_BANDS_MAX); }

// Each band samples the gradient at its own phase, so the ramp that PhaseRamp set up shifts the
// colours from band to band.
void StepFx5(MsFx5Record& r, COLORREF* band) {
  const int n = Count(r.count, 20);
  for (int b = 0; b < Bands(r.bands); ++b) {
    band[b] = GradientColorAt(r.stops, n, r.span, r.phase[b]);
    r.phase[b] += r.advance;
    // Wraps the phase by whole spans; a phase equal to span is kept. For example, phase 995 with
    // advance 10 becomes 1005 and then 5. A span of 0 or less skips the wrap.
    if (r.span > 0)
      while (r.phase[b] > r.span) r.phase[b] -= r.span;
  }
}

// Each band fades from its colour to black over `fade` steps, then stays dark until fade + dark
// (220 + 250 = 470 as built). After that it wraps and takes the next colour in the list.
void StepFx6(MsFx6Record& r, COLORREF* band) {
  const int total = r.fade + r.dark;
  const int bands = Bands(r.bands);
  for (int b = 0; b < bands; ++b) {
    const COLORREF c = At(r.colours, r.count, 20, r.index[b]);
    band[b] = r.phase[b] > r.fade ? 0 : BlendColor(c, 0, r.fade, r.phase[b]);
    // Bands past `revealed` stay black. Because revealed grows by one per step up to the band
    // count, the lit area widens one band per tick.
    if (b > r.revealed) band[b] = 0;
    r.phase[b] += r.advance;
    if (total > 0 && r.phase[b] > total) {
      r.phase[b] -= total;
      r.index[b] = NextIndex(r.index[b], r.count);
    }
  }
  if (r.revealed < bands) ++r.revealed;
}

// Draws a comet: the head band has offset `drain`, and each band behind it adds 5, so as built
// (tail 420) the offsets 0, 5, ..., 420 light 85 bands. Bands whose offset is past the fade length
// are black.
void StepFx8(MsFx8Record& r, COLORREF* band) {
  constexpr int kSpacing = 5;
  const int fade = r.tail + r.tailExtra;
  const int bands = Bands(r.bands);
  const COLORREF c = At(r.colours, r.count, 20, r.index);
  int offset = r.drain;
  auto paint = [&](int b) {
    // Writes are bounded by the 500-entry band buffer rather than by the band count, so a head
    // that has run past the last band still paints safely.
    if (b >= 0 && b < MS_FX_BAND_COLOURS) band[b] = offset > fade ? 0 : BlendColor(c, 0, fade, offset);
    offset += kSpacing;
  };
  // With direction 2 the trail runs from the head down towards band 0; otherwise it runs from the
  // head up towards the last band.
  if (r.direction == 2) {
    for (int b = r.head; b >= 0; --b) paint(b);
  } else {
    for (int b = r.head; b < bands; ++b) paint(b);
  }
  if (r.direction == 2) {
    // The head first moves through the bands. Once it leaves them, `drain` grows by 5 per unit of
    // advance, so the tail empties out. When drain passes the fade length the comet restarts with
    // the next colour, and with bounce set it reverses direction.
    if (r.head < bands) {
      r.head += r.advance;
    } else {
      r.drain += kSpacing * r.advance;
      if (r.drain > fade) {
        r.head = 0;
        r.drain = 0;
        r.index = NextIndex(r.index, r.count);
        if (r.bounce) {
          r.direction = 1;
          r.head = bands - 1;
        }
      }
    }
  } else {
    if (r.head > r.advance) {
      r.head -= r.advance;
    } else {
      r.drain += kSpacing * r.advance;
      if (r.drain > fade) {
        r.head = bands - 1;
        r.drain = 0;
        r.index = NextIndex(r.index, r.count);
        if (r.bounce) {
          r.direction = 2;
          r.head = 0;
        }
      }
    }
  }
}

// Rotates the colour list so that it starts at `rotation` (stepping backwards for direction 2),
// then samples the gradient of that list at band × rows-per-band. As built with 7 colours, the
// span is 420 and band b samples position 3b.
void StepFx9(MsFx9Record& r, COLORREF* band) {
  const int n = Count(r.count, 20);
  const int bands = Bands(r.bands);
  // An empty colour list paints every band black and leaves rotation unchanged.
  if (n == 0) {
    std::fill(band, band + bands, 0);
    return;
  }
  COLORREF list[20];
  // The clamp keeps the starting index inside the list even if rotation holds a value from a
  // larger list.
  const int start = std::clamp(r.rotation, 0, n - 1);
  for (int k = 0; k < n; ++k) list[k] = r.colours[r.direction == 2 ? (start - k + n) % n : (start + k) % n];
  for (int b = 0; b < bands; ++b) band[b] = GradientColorAt(list, n, r.span, b * r.rowsPerBand);
  // Moves the start colour by one each tick, which makes the gradient appear to rotate.
  r.rotation = NextIndex(r.rotation, n);
}

}  // namespace

// The size is checked against both the header and the union before copying, so memcpy never reads
// less than a header or writes past `out`.
bool AssignEffectRecord(MsEffectRecord& out, const MsFxHeader* record) {
  if (!record || record->size < static_cast<int32_t>(sizeof(MsFxHeader)) ||
      record->size > static_cast<int32_t>(sizeof(MsEffectRecord)))
    return false;
  // Zeroing first makes every field past `size` read as 0, so a smaller record copied into the
  // union leaves no state from the previous one.
  std::memset(&out, 0, sizeof(out));
  std::memcpy(&out, record, static_cast<size_t>(record->size));
  return true;
}

// ---- Builders ----

void BuildMsFxOff(MsFxOffRecord* rec) {
  if (rec) ClearRecord(rec, 0, 0);
}

void BuildMsFxStatic(MsFxStaticRecord* rec, COLORREF colour, int level) {
  if (!rec) return;
  ClearRecord(rec, 1, 0);
  rec->colour = ScaleColor10(colour, level);
}

void BuildMsFx2(MsFx2Record* rec, const COLORREF* colours, int count, int speed) {
  if (!rec) return;
  ClearRecord(rec, 2, BySpeed(speed, 200, 100, 30, 0));
  // ClosedRamp appends the first colour again, so the gradient loops; at most 9 given colours fit
  // in the 10 stops.
  rec->count = ClosedRamp(colours, count, rec->stops, 10);
  rec->span = 200;
}

void BuildMsFx3(MsFx3Record* rec, const COLORREF* colours, int count, int speed, int random) {
  if (!rec) return;
  // Speed 1 to 3 gives a breathing tick of 70, 50 or 30 ms. The level starts at 255 and falls
  // first, because rising is zeroed.
  ClearRecord(rec, 3, BySpeed(speed, 70, 50, 30, 0));
  rec->count = Take(colours, count, 10);
  std::copy(colours, colours + rec->count, rec->colours);
  rec->lowest = 20;
  rec->highest = 255;
  rec->level = 255;
  rec->random = random;
}

void BuildMsFx4(MsFx4Record* rec, const COLORREF* colours, int count, int level, int speed, int extra) {
  if (!rec) return;
  // The stored colours are scaled by the level once at build time, so stepping only has to cycle
  // through them.
  ClearRecord(rec, 4, BySpeed(speed, 350, 250, 150, 0));
  rec->count = Take(colours, count, 10);
  std::copy(colours, colours + rec->count, rec->colours);
  ScaleAll(rec->colours, rec->count, level);
  rec->extra = extra;
}

namespace {

void BuildFx5WithRamp(MsFx5Record* rec, const COLORREF* colours, int count, int level, int advance, int direction,
                      int rampStep) {
  if (!rec) return;
  // Ids 5 and 6 have fixed periods (20 and 15 ms); their speed comes from `advance`.
  ClearRecord(rec, 5, 20);
  rec->count = ClosedRamp(colours, count, rec->stops, 20);
  ScaleAll(rec->stops, rec->count, level);
  rec->rowsPerBand = MS_FX_ROWS_PER_BAND;
  rec->bands = MS_FX_BAND_COUNT;
  rec->span = 1000;
  rec->advance = advance;
  // The phase ramp offsets each band along the 1000-step span, so neighbouring bands show
  // neighbouring gradient colours.
  PhaseRamp(rec->phase, rec->bands, rampStep, rec->span, direction);
}

}  // namespace

void BuildMsFx5(MsFx5Record* rec, const COLORREF* colours, int count, int level, int advance, int direction) {
  // Ramp step 2; BuildMsFx5Step4 uses step 4, which spreads the same gradient over half as many
  // bands.
  BuildFx5WithRamp(rec, colours, count, level, advance, direction, 2);
}

void BuildMsFx5Step4(MsFx5Record* rec, const COLORREF* colours, int count, int level, int advance, int direction) {
  BuildFx5WithRamp(rec, colours, count, level, advance, direction, 4);
}

void BuildMsFx6(MsFx6Record* rec, const COLORREF* colours, int count, int level, int advance, int direction) {
  if (!rec) return;
  ClearRecord(rec, 6, 15);
  rec->count = Take(colours, count, 20);
  std::copy(colours, colours + rec->count, rec->colours);
  ScaleAll(rec->colours, rec->count, level);
  rec->rowsPerBand = MS_FX_ROWS_PER_BAND;
  rec->bands = MS_FX_BAND_COUNT;
  rec->fade = 220;
  rec->dark = 250;
  rec->advance = advance;
  // 81 bands (0 to 80) are lit from the first step; StepFx6 then reveals one more band per tick.
  rec->revealed = 80;
  PhaseRamp(rec->phase, rec->bands, 3, rec->fade + rec->dark, direction);
}

void BuildMsFx8(MsFx8Record* rec, const COLORREF* colours, int count, int level, int advance, int direction,
                int bounce) {
  if (!rec) return;
  ClearRecord(rec, 8, 18);
  rec->count = Take(colours, count, 20);
  std::copy(colours, colours + rec->count, rec->colours);
  ScaleAll(rec->colours, rec->count, level);
  rec->rowsPerBand = MS_FX_ROWS_PER_BAND;
  rec->bands = MS_FX_BAND_COUNT;
  rec->tail = 420;
  rec->direction = direction;
  rec->bounce = bounce;
  rec->advance = advance;
  // The head starts at the end the comet leaves from: band 0 when it runs towards higher bands,
  // and the last band otherwise.
  rec->head = direction == 2 ? 0 : rec->bands - 1;
}

void BuildMsFx9(MsFx9Record* rec, const COLORREF* colours, int count, int level, int speed, int direction) {
  if (!rec) return;
  // Speeds outside 1 to 3 get 500 ms rather than 0, so id 9 always runs on a timer.
  ClearRecord(rec, 9, BySpeed(speed, 600, 400, 150, 500));
  rec->count = Take(colours, count, 20);
  std::copy(colours, colours + rec->count, rec->colours);
  ScaleAll(rec->colours, rec->count, level);
  // Direction 2 starts from the last colour because StepFx9 walks the list backwards; an empty
  // list keeps rotation at 0.
  rec->rotation = direction == 2 && rec->count > 0 ? rec->count - 1 : 0;
  rec->rowsPerBand = MS_FX_ROWS_PER_BAND;
  rec->bands = MS_FX_BAND_COUNT;
  // The span grows with the colour count (60 steps per colour), so an empty list gives span 0.
  rec->span = 60 * rec->count;
  rec->spacing = 60;
  rec->direction = direction;
}

// ---- Stepping ----

void StepWholeEffect(MsEffectRecord& rec, COLORREF& whole, FxRandom& rng) {
  switch (rec.h.id) {
    case 1:
      whole = rec.fx1.colour;
      break;
    case 2: {
      MsFx2Record& r = rec.fx2;
      whole = GradientColorAt(r.stops, Count(r.count, 10), r.span, r.position);
      ++r.position;
      // The position wraps to 0 once it reaches span, and also if it was negative, so it stays in
      // 0 .. span - 1.
      if (r.position >= r.span || r.position < 0) r.position = 0;
      break;
    }
    case 3: {
      MsFx3Record& r = rec.fx3;
      const int n = Count(r.count, 10);
      // In random mode the generator is reseeded from the clock on every step. The pick passes the
      // previous colour to PickRandomOther, and the result is stored back for the next step.
      if (r.random) {
        rng.RestartFromClock();
        whole = PickRandomOther(rng, r.colours, n, r.previousRandom);
        r.previousRandom = whole;
      } else {
        whole = At(r.colours, n, 10, r.index);
      }
      // Breathing moves the level 5 per step. From 255 it reaches 20 after 47 steps, then turns
      // upward and advances to the next list colour at that low point.
      r.level += r.rising ? 5 : -5;
      if (r.level <= r.lowest) {
        r.rising = 1;
        r.index = NextIndex(r.index, n);
      }
      if (r.level >= r.highest) r.rising = 0;
      break;
    }
    default:
      break;
  }
}

void StepMsEffect(MsEffectRecord& rec, COLORREF* bands, FxRandom& rng) {
  switch (rec.h.id) {
    case 1:
    case 2:
    case 3:
      // These ids have a single colour for the whole device, which goes into band 0.
      StepWholeEffect(rec, bands[0], rng);
      break;
    case 4: {
      MsFx4Record& r = rec.fx4;
      // Id 4 shows the current colour, then advances the index, wrapping over the colour count.
      bands[0] = At(r.colours, r.count, 10, r.index);
      r.index = NextIndex(r.index, Count(r.count, 10));
      break;
    }
    case 5:
      StepFx5(rec.fx5, bands);
      break;
    case 6:
      StepFx6(rec.fx6, bands);
      break;
    case 8:
      StepFx8(rec.fx8, bands);
      break;
    case 9:
      StepFx9(rec.fx9, bands);
      break;
    default:
      break;
  }
}

bool MsRowColours(const MsEffectRecord& rec, const COLORREF* bands, int rows, COLORREF* out) {
  switch (rec.h.id) {
    case 1:
    case 2:
    case 4:
      std::fill(out, out + rows, bands[0]);
      return true;
    case 3:
      std::fill(out, out + rows, ScaleColor255(bands[0], rec.fx3.level));
      return true;
    case 5:
    case 6:
    case 8:
    case 9: {
      // The band layout fields sit at different offsets per id.
      const int32_t per = rec.h.id == 5 ? rec.fx5.rowsPerBand
                          : rec.h.id == 6 ? rec.fx6.rowsPerBand
                          : rec.h.id == 8 ? rec.fx8.rowsPerBand
                                          : rec.fx9.rowsPerBand;
      const int32_t count = rec.h.id == 5 ? rec.fx5.bands
                            : rec.h.id == 6 ? rec.fx6.bands
                            : rec.h.id == 8 ? rec.fx8.bands
                                            : rec.fx9.bands;
      const int n = Bands(count);
      // A zero band count or rows-per-band would otherwise divide by zero in the loop below.
      if (per < 1 || n < 1) return false;
      // With 3 rows per band and 146 bands, row 440 maps to band (440 / 3) % 146 = 0, so the bands
      // repeat down the picture.
      for (int y = 0; y < rows; ++y) out[y] = bands[(y / per) % n];
      return true;
    }
    default:
      return false;
  }
}

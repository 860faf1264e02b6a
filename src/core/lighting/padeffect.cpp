/*
 * Lays a ring of cells round the pad picture, builds the pad-only effect records and advances them
 * one step at a time. The constructor cuts four strips into cells once, and the cell count then
 * stays fixed. Each builder clears its record and prepares the cell index, colour or level tables.
 * Step then changes those tables and the record's state by the record's id. TintKind and CellTint
 * read the same tables to tell the paint what each lit pixel takes, so a build must come before
 * the steps of its record.
 */
#include "core/lighting/padeffect.h"

#include <algorithm>
#include <cstring>

#include "core/lighting/colormath.h"
#include "core/lighting/fxlist.h"
#include "core/lighting/fxrandom.h"

using fxlist::At;
using fxlist::ClearRecord;
using fxlist::ClosedRamp;
using fxlist::Count;
using fxlist::Take;

namespace {

// Speed 1 gives s1 and 3 gives s3; any other value, 2 or out of range, gives s2: BySpeed(0, 1000,
// 500, 300) is 500.
int BySpeed(int speed, int s1, int s2, int s3) { return speed == 1 ? s1 : speed == 3 ? s3 : s2; }

// Red, red, red, magenta, green, magenta, green, magenta, red: the fixed
// ramp of the running fill.
constexpr COLORREF kFillRamp[9] = {0x0000FF, 0x0000FF, 0x0000FF, 0xFF00FF, 0x00FF00,
                                   0xFF00FF, 0x00FF00, 0xFF00FF, 0x0000FF};

}  // namespace

// Integer half width: W = 5 gives h = 2, so the top and bottom strips reach 2 pixels past each
// corner. The strips are cut in TOP, LEFT, BOTTOM, RIGHT order so cell numbers run once round the
// frame.
PadFrame::PadFrame(POINT p1, POINT p2, int w) {
  const int h = w / 2;
  m_rcStrip[TOP] = {p1.x - h, p1.y - w, p2.x + h, p1.y};
  m_rcStrip[LEFT] = {p1.x - w, p1.y, p1.x, p2.y};
  m_rcStrip[BOTTOM] = {p1.x - h, p2.y, p2.x + h, p2.y + w};
  m_rcStrip[RIGHT] = {p2.x, p1.y, p2.x + w, p2.y};
  for (int s = TOP; s <= RIGHT; ++s) MakeStrip(s);
}

void PadFrame::MakeStrip(int strip) {
  const RECT& r = m_rcStrip[strip];
  const bool across = strip == TOP || strip == BOTTOM;
  const int length = across ? r.right - r.left : r.bottom - r.top;
  if (length <= 0) return;
  // Rounds up: length 10 gives 4 cells, spanning 0-3, 3-6, 6-9 and the short 9-10.
  const int cells = length / 3 + (length % 3 != 0 ? 1 : 0);
  for (int k = 0; k < cells; ++k) {
    // Once the table is full, this strip and every later one stops at its first cell.
    // m_nStripCells counts only cells that were made.
    if (m_nGridNum >= PAD_CELLS_MAX) {
      m_bOverflow = true;
      return;
    }
    // Distance of the cell's near and far edge from the strip's starting end.
    const int from = 3 * k, to = std::min(3 * k + 3, length);
    RECT c = r;
    switch (strip) {
      // The top strip is cut from its right end and the right strip from its bottom, so numbering
      // goes anticlockwise.
      case TOP: c.right = r.right - from, c.left = r.right - to; break;
      case LEFT: c.top = r.top + from, c.bottom = r.top + to; break;
      case BOTTOM: c.left = r.left + from, c.right = r.left + to; break;
      default: c.bottom = r.bottom - from, c.top = r.bottom - to; break;
    }
    m_cells[m_nGridNum++] = Cell{c, 0, 0};
    ++m_nStripCells[strip];
  }
}

int PadFrame::Mod(int x) const { return fxlist::Wrap(x, m_nGridNum); }

// Spreads the stops over all cells, each scaled by the 1-10 level. Resetting indexes to the
// identity makes cell i show colour i.
void PadFrame::PaintRamp(const COLORREF* stops, int count, int level) {
  for (int i = 0; i < m_nGridNum; ++i) {
    m_cellColours[i] = ScaleColor10(GradientColorAt(stops, count, m_nGridNum, i), level);
    m_cells[i].index = i;
  }
}

// ---- Builders ----

void PadFrame::BuildFx5(PadFx5Record* rec, const COLORREF* colours, int count, int level, int speed, int direction) {
  if (!rec) return;
  // Speeds other than 1 and 2 take speed 3's values here, unlike BySpeed, which gives them speed
  // 2's.
  ClearRecord(rec, 5, speed == 1 ? 70 : speed == 2 ? 50 : 40);
  rec->shift = speed == 1 ? 8 : speed == 2 ? 10 : 16;
  rec->direction = direction;
  COLORREF ramp[21];
  // ClosedRamp writes at most 21 stops into ramp, and its result is how many are painted.
  PaintRamp(ramp, ClosedRamp(colours, count, ramp, 21), level);
}

void PadFrame::BuildFx6(PadFx6Record* rec, COLORREF colour, int level, int step, int value) {
  if (!rec) return;
  ClearRecord(rec, 6, 25);
  rec->pulse = 150;
  rec->step = step;
  rec->value = value;
  const COLORREF pulse[3] = {0, colour, 0};
  // 150 colours fade from black up to `colour` and back; the cells are then pointed at the first
  // 150 of them.
  for (int k = 0; k < rec->pulse; ++k) m_cellColours[k] = ScaleColor10(GradientColorAt(pulse, 3, 150, k), level);
  // Cells past the pulse show its last colour.
  for (int i = 0; i < m_nGridNum; ++i) m_cells[i].index = i < rec->pulse ? i : rec->pulse - 1;
}

void PadFrame::BuildFx7(PadFx7Record* rec, const COLORREF* colours, int count, int level, int speed) {
  if (!rec) return;
  ClearRecord(rec, 7, BySpeed(speed, 1000, 500, 300));
  // The stops stay in the record, and Step paints them. No colours are written here.
  rec->count = ClosedRamp(colours, count, rec->stops, 20);
  rec->direction = 3;
  rec->level = level;
  for (int i = 0; i < m_nGridNum; ++i) m_cells[i].index = i;
}

void PadFrame::BuildFx8(PadFx8Record* rec, const COLORREF* colours, int count, int level, int speed) {
  if (!rec) return;
  ClearRecord(rec, 8, BySpeed(speed, 1000, 500, 200));
  rec->count = Take(colours, count, 20);
  std::copy(colours, colours + rec->count, rec->colours);
  rec->level = level;
  for (int i = 0; i < m_nGridNum; ++i) m_cells[i].index = i;
}

void PadFrame::BuildFx9(PadFx9Record* rec, int level, int speed) {
  if (!rec) return;
  ClearRecord(rec, 9, 70);
  rec->step = BySpeed(speed, 10, 18, 24);
  rec->level = level;
  const int n = m_nGridNum;
  // The runs start at the middle of the top strip and end at the middle of
  // the bottom strip: A down the left side, B down the right. Only cells
  // that were made are listed.
  const int start = m_nStripCells[TOP] / 2;
  // Example: 10 top, 8 left, 10 bottom and 8 right cells give start 5 and end 23. Run A is cells
  // 5..23 (19 cells). Run B is 5 down to 0, then 35 down to 24 (18 cells). Cell 5 starts both
  // runs.
  const int end = m_nStripCells[TOP] + m_nStripCells[LEFT] + m_nStripCells[BOTTOM] / 2;
  if (n > 0) {
    for (int c = start; c <= end && c < n && rec->lengthA < PAD_CELLS_MAX; ++c) rec->runA[rec->lengthA++] = c;
    for (int c = start; c >= 0 && rec->lengthB < PAD_CELLS_MAX; --c) rec->runB[rec->lengthB++] = c;
    for (int c = n - 1; c > end && rec->lengthB < PAD_CELLS_MAX; --c) rec->runB[rec->lengthB++] = c;
  }
  for (int i = 0; i < n; ++i) {
    m_cells[i].index = i;
    m_cells[i].level = 0;
    m_cellColours[i] = ScaleColor10(GradientColorAt(kFillRamp, 9, n, i), level);
  }
}

void PadFrame::BuildFx10(PadFx10Record* rec, const COLORREF* colours, int count, int level, int speed) {
  if (!rec) return;
  ClearRecord(rec, 10, 80);
  rec->step = BySpeed(speed, 2, 4, 7);
  rec->count = ClosedRamp(colours, count, rec->stops, 20);
  rec->level = level;
  // With 36 cells, fifth is 7 and the positions are 0, 7, 14, 21, 0.
  const int fifth = m_nGridNum / 5;
  for (int p = 0; p < 4; ++p) rec->position[p] = p * fifth;
  rec->position[4] = 0;
  for (int i = 0; i < m_nGridNum; ++i) m_cells[i].index = i;
}

void PadFrame::BuildFx11(PadFx11Record* rec, const COLORREF* colours, int count, int level, int speed,
                         int direction) {
  if (!rec) return;
  ClearRecord(rec, 11, 70);
  rec->step = BySpeed(speed, 22, 28, 42);
  rec->count = Take(colours, count, 20);
  std::copy(colours, colours + rec->count, rec->colours);
  rec->direction = direction;
  // Direction 3 starts at cell 0, any other at the last cell.
  rec->position = direction == 3 || m_nGridNum == 0 ? 0 : m_nGridNum - 1;
  COLORREF ramp[21];
  PaintRamp(ramp, ClosedRamp(colours, count, ramp, 21), level);
}

void PadFrame::BuildFx12(PadFx12Record* rec, const COLORREF* colours, int count, int speed) {
  if (!rec) return;
  ClearRecord(rec, 12, BySpeed(speed, 800, 400, 300));
  const int n = Take(colours, count, 10);
  for (int i = 0; i < n; ++i) {
    // Each colour is followed by black, so up to 10 colours give count 20. Step sets the cell
    // indexes.
    rec->list[2 * i] = colours[i];
    rec->list[2 * i + 1] = 0;
  }
  rec->count = 2 * n;
}

// ---- Stepping ----

void PadFrame::Step(MsEffectRecord& rec, FxRandom& rng) {
  const int n = m_nGridNum;
  switch (rec.h.id) {
    case 1:
    case 2:
    case 3:
      StepWholeEffect(rec, m_clrWhole, rng);
      break;
    case 5: {
      // Direction 3 rotates indexes forward, others back. With 36 cells and shift 8, index 30
      // becomes 2.
      const int shift = rec.pad5.direction == 3 ? rec.pad5.shift : -rec.pad5.shift;
      for (int i = 0; i < n; ++i) m_cells[i].index = Mod(m_cells[i].index + shift);
      break;
    }
    case 6: {
      PadFx6Record& r = rec.pad6;
      if (n == 0) break;
      const int pulse = std::clamp(r.pulse, 0, PAD_CELLS_MAX);
      // Every cell first gets the pulse's last colour, then the pulse is laid from start. A pulse
      // longer than the ring wraps, and later entries overwrite earlier ones.
      for (int i = 0; i < n; ++i) m_cells[i].index = pulse - 1;
      for (int k = 0; k < pulse; ++k) m_cells[Mod(r.start + k)].index = k;
      // The pulse moves backward by step. Each wrap below 0 counts one revolution.
      r.start -= r.step;
      if (r.start < 0) {
        r.start = Mod(r.start);
        ++r.revolutions;
      }
      break;
    }
    case 7: {
      PadFx7Record& r = rec.pad7;
      const int m = Count(r.count, 20);
      if (m < 2) {
        std::fill(m_cellColours.begin(), m_cellColours.begin() + n, 0);
        break;
      }
      COLORREF list[20];
      // The last stop repeats the first, so only m - 1 stops rotate. With m = 4 and rotation 1,
      // list is s1, s2, s0, s1.
      const int cyc = m - 1;
      for (int k = 0; k < cyc; ++k) list[k] = r.stops[fxlist::Wrap(int64_t{r.rotation} + k, cyc)];
      list[cyc] = list[0];
      if (r.direction == 3) {
        r.rotation = r.rotation + 1 >= cyc ? 0 : r.rotation + 1;
      } else {
        r.rotation = r.rotation - 1 < 0 ? cyc - 1 : r.rotation - 1;
      }
      for (int i = 0; i < n; ++i) m_cellColours[i] = ScaleColor10(GradientColorAt(list, m, n, i), r.level);
      break;
    }
    case 8: {
      PadFx8Record& r = rec.pad8;
      const int count = Count(r.count, 20);
      // The generator restarts every step. Each of the four stops is chosen against the one before
      // it, and the first against the previous step's first; stop 5 closes the ramp.
      rng.RestartFromClock();
      COLORREF stops[5];
      stops[0] = PickRandomOther(rng, r.colours, count, r.previous[0]);
      for (int k = 1; k < 4; ++k) stops[k] = PickRandomOther(rng, r.colours, count, stops[k - 1]);
      stops[4] = stops[0];
      std::copy(stops, stops + 5, r.previous);
      for (int i = 0; i < n; ++i) m_cellColours[i] = ScaleColor10(GradientColorAt(stops, 5, n, i), r.level);
      break;
    }
    case 9: {
      PadFx9Record& r = rec.pad9;
      if (r.hold) {
        for (int i = 0; i < n; ++i) m_cells[i].level = 255;
        // At period 70 the frame stays full for 8 steps: 7 steps reach 490, and the 8th reaches
        // 560, which is above 499.
        r.holdTime += r.h.period;
        if (r.holdTime > 499) {
          r.holdTime = 0;
          r.hold = 0;
        }
        break;
      }
      if (!r.backward) {
        r.positionA += r.step;
        r.positionB += r.step;
        // Reaching the end of run A starts a hold and reverses both runs. This step still walks
        // the runs below. The runs go forward again once A falls below 0.
        if (r.positionA >= r.lengthA) {
          r.hold = 1;
          r.backward = 1;
        }
      } else {
        r.positionA -= r.step;
        r.positionB -= r.step;
        if (r.positionA < 0) r.backward = 0;
      }
      for (int i = 0; i < n; ++i) m_cells[i].level = 0;
      // From the position back to the run's start: the first 21 cells rise
      // 0, 12, .., 240, the rest are full. Entries past the run's end are
      // counted but name no cell.
      auto walk = [&](const int32_t* run, int32_t length, int32_t position) {
        const int len = std::clamp(length, 0, PAD_CELLS_MAX);
        // Position 25 on a run of 19 walks j = 18 down to 0. visited runs 7..25, so levels are 84,
        // 96, .., 240, then 255. A negative position lights nothing.
        for (int j = std::min(position, len - 1); j >= 0; --j) {
          const int64_t visited = int64_t{position} - j;
          const int c = run[j];
          if (c >= 0 && c < n) m_cells[c].level = visited < 21 ? static_cast<int>(visited) * 12 : 255;
        }
      };
      walk(r.runA, r.lengthA, r.positionA);
      walk(r.runB, r.lengthB, r.positionB);
      break;
    }
    case 10: {
      PadFx10Record& r = rec.pad10;
      const int m = Count(r.count, 20);
      COLORREF samples[5];
      for (int p = 0; p < 5; ++p) {
        // Five samples of the stop ramp at moving positions become a 5-stop gradient over the
        // cells. Each position restarts at 0 on reaching the cell count.
        samples[p] = GradientColorAt(r.stops, m, n, r.position[p]);
        r.position[p] += r.step;
        if (r.position[p] >= n) r.position[p] = 0;
      }
      for (int i = 0; i < n; ++i) m_cellColours[i] = ScaleColor10(GradientColorAt(samples, 5, n, i), r.level);
      break;
    }
    case 11: {
      PadFx11Record& r = rec.pad11;
      if (n == 0) break;
      const bool forward = r.direction == 3;
      const int sign = forward ? 1 : -1;
      int t = 0;
      auto pair = [&](int level) {
        m_cells[Mod(r.position + sign * t)].level = level;
        m_cells[Mod(r.position + sign * (t + 1))].level = level;
        t += 2;
      };
      // Lays 16 pairs, 32 cells, of rising levels from the position: 10..250 by 16 forward,
      // 50..245 by 13 backward. Then come pairs of 255, 254, .. while j stays below n - 30. Writes
      // past the cell count wrap onto earlier cells.
      for (int p = 0; p < 16; ++p) pair(forward ? 10 + 16 * p : 50 + 13 * p);
      for (int j = 0, p = 0; j < n - 30; j += 2, ++p) pair(std::max(0, 255 - p));
      // The position moves against the direction. The 64-bit product keeps a large step from
      // overflowing before the wrap.
      r.position = Mod(int64_t{r.position} - sign * int64_t{r.step});
      break;
    }
    case 12: {
      PadFx12Record& r = rec.pad12;
      m_cellColours[0] = At(r.list, r.count, 20, r.position);
      r.position = fxlist::Next(r.position, Count(r.count, 20));
      // Every cell shows colour 0, so the whole frame takes one list entry per step: the colours
      // alternate with black.
      for (int i = 0; i < n; ++i) m_cells[i].index = 0;
      break;
    }
    default:
      break;
  }
}

PadFrame::Tint PadFrame::TintKind(const MsEffectRecord& rec, COLORREF* whole) const {
  switch (rec.h.id) {
    case 1:
    case 2:
      *whole = m_clrWhole;
      return Tint::Whole;
    // Id 3 scales the whole colour by its record's level. Ids 0, 4 and any other id tint nothing.
    case 3:
      *whole = ScaleColor255(m_clrWhole, rec.fx3.level);
      return Tint::Whole;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      return Tint::Cells;
    default:
      return Tint::None;
  }
}

COLORREF PadFrame::CellTint(const MsEffectRecord& rec, int cell) const {
  const Cell& c = m_cells[cell];
  // An index outside the table shows black. Ids 9 and 11 also scale the colour by the cell's 0-255
  // level.
  const COLORREF colour = c.index >= 0 && c.index < PAD_CELLS_MAX ? m_cellColours[c.index] : 0;
  return rec.h.id == 9 || rec.h.id == 11 ? ScaleColor255(colour, c.level) : colour;
}

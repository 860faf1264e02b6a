// Small rules on the effect records, shared by the mouse and pad builders and
// steps: how a record is started, how colour lists are taken, a list entry that is not there is black, an
// index runs back to 0 at the end of its list (and stays 0 in an empty
// one), a cell number wraps with a non-negative remainder.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/types.h"

namespace fxlist {

// Zeroes a whole record and writes its header (size, id, period).
template <class Rec>
void ClearRecord(Rec* rec, int id, int period) {
  std::memset(rec, 0, sizeof(Rec));
  rec->h.size = static_cast<int32_t>(sizeof(Rec));
  rec->h.id = id;
  rec->h.period = period;
}

// The number of colours a list of `room` entries takes from `count` given
// ones; a null list gives none.
inline int Take(const COLORREF* colours, int count, int room) { return colours ? std::clamp(count, 0, room) : 0; }

// The given colours, then the first once more (a cyclic gradient), into a
// list of `room` entries. Returns the stop count: 0 for no colours.
inline int ClosedRamp(const COLORREF* colours, int count, COLORREF* out, int room) {
  const int n = Take(colours, count, room - 1);
  if (n == 0) return 0;
  std::copy(colours, colours + n, out);
  out[n] = colours[0];
  return n + 1;
}

// A count read from a record, kept within the room of its list.
inline int Count(int32_t count, int room) { return std::clamp<int32_t>(count, 0, room); }

// Entry `index` of a list of `count` entries (room `room`); black when the
// index is outside the list.
inline COLORREF At(const COLORREF* list, int32_t count, int room, int32_t index) {
  return index >= 0 && index < Count(count, room) ? list[index] : 0;
}

// The index after `index`, back to 0 at the end of the list; 0 for an empty
// list.
inline int32_t Next(int32_t index, int32_t count) {
  ++index;
  return index >= count || index < 0 ? 0 : index;
}

// x modulo n, never negative; 0 when n is 0 or less.
inline int32_t Wrap(int64_t x, int32_t n) {
  if (n <= 0) return 0;
  const int64_t r = x % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

}  // namespace fxlist

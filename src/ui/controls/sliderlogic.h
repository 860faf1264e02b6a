// The value logic of the slider: positions minimum..maximum, an optional
// table of values reported for the positions, optional pixel positions of the
// thumb's centre per position ("scale"), and the mapping between pixels and
// positions. No window is needed; CPngSlider keeps one of these.
#pragma once
#include "base/types.h"

constexpr unsigned SLIDER_TABLE_MAX = 250;

class CSliderScale {
 public:
  // Fills `out` with n positions of a thumb of length t spread over a bar of
  // length L: t/2, ..., L - t/2, the remainder spread over the inner ones.
  // Returns n, or the index at which a position passed the last one (a
  // failure the callers detect by comparing with n). n below 2 writes nothing
  // and returns 0.
  static int average_scale_on_bar(int t, int L, int n, int* out);

  void SetRange(int minimum, int maximum) {
    m_nMin = minimum;
    m_nMax = maximum;
  }
  // Copies at most 250 entries; false when the count differs from the number
  // of positions of the range (the caller warns, the table is used anyway).
  bool SetScalePos(const int* positions, DWORD count);
  void SetValueTable(const int* values, unsigned count);

  // The position nearest to `pixel` along a bar of `length` pixels.
  int PosToValue(int pixel, int minimum, int maximum, int length) const;
  // The thumb's leading edge for position p on a bar of barLength pixels.
  int LeadingEdge(int p, int barLength, int thumbLength) const;
  // The pixel just past the thumb's centre for `value` (a table value when a
  // table is set, else a position); -1 when the value has no position.
  int ValueToPixel(int value, int barLength, int thumbLength) const;
  // Position of the first table entry equal to `value`, or -1.
  int IndexOfValue(int value) const;
  // Table value of position p; 0 outside the range or the table.
  int ValueAt(int p) const;
  // The position SetPos(value) puts the thumb on: with a value table the
  // position of that value (false when the table lacks it, nothing moves);
  // without one the value itself. Out of range (as unsigned) gives minimum.
  bool ResolvePos(int value, int& position) const;
  // The value of the current position; false (value 0) when the position
  // lies outside the table or the range.
  bool ValueOfPos(int& value) const;

  int m_nMin = 0;
  int m_nMax = 0;
  int m_nPos = 0;
  unsigned m_nValueCount = 0;
  int m_aValues[SLIDER_TABLE_MAX] = {};
  unsigned m_nScaleCount = 0;
  int m_aScale[SLIDER_TABLE_MAX] = {};
};

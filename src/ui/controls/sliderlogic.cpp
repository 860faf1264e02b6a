/*
 * Maps slider positions m_nMin..m_nMax to pixels and table values, and back. The mapping uses
 * either the stored per-position pixel table (scale) or an even step of barLength / range. Value
 * and scale entries are indexed by position minus m_nMin.
 */
#include "ui/controls/sliderlogic.h"

#include <algorithm>
#include <cstdlib>

// Example: t = 10, L = 110, n = 5 gives step 25 and remainder 0, so out is 5, 30, 55, 80, 105.
// With L = 112 the remainder is 2: pass k adds 1 to entries k..n-2, giving 5, 31, 57, 82, 107, so
// later inner entries get more.
int CSliderScale::average_scale_on_bar(int t, int L, int n, int* out) {
  if (!out || n < 2) return 0;
  int step = (L - t) / (n - 1);
  int rem = (L - t) % (n - 1);
  out[0] = t / 2;
  out[n - 1] = L - t / 2;
  for (int i = 1; i <= n - 2; ++i) {
    out[i] = out[i - 1] + step;
    // The unsigned comparison also counts a negative position as passing the last one.
    if (static_cast<unsigned>(out[i]) > static_cast<unsigned>(out[n - 1])) return i;
  }
  if (rem == 0) return n;
  for (int k = 1; k <= rem; ++k)
    for (int j = k; j <= n - 2; ++j) out[j] += 1;
  return n;
}

bool CSliderScale::SetScalePos(const int* positions, DWORD count) {
  // A null table keeps the old one and reports true.
  if (!positions) return true;
  // The count is compared in 64 bits against max - min + 1, so a wide range cannot overflow the
  // comparison.
  bool match = static_cast<long long>(count) == static_cast<long long>(m_nMax) - m_nMin + 1;
  unsigned n = std::min<DWORD>(count, SLIDER_TABLE_MAX);
  std::copy(positions, positions + n, m_aScale);
  m_nScaleCount = n;
  return match;
}

void CSliderScale::SetValueTable(const int* values, unsigned count) {
  if (!values) return;
  unsigned n = std::min(count, SLIDER_TABLE_MAX);
  std::copy(values, values + n, m_aValues);
  m_nValueCount = n;
}

int CSliderScale::PosToValue(int pixel, int minimum, int maximum, int length) const {
  int r;
  if (m_nScaleCount > 0) {
    unsigned best = 0;
    long long bestDist = -1;
    for (unsigned i = 0; i < m_nScaleCount; ++i) {
      long long d = std::llabs(static_cast<long long>(pixel) - m_aScale[i]);
      if (bestDist < 0 || d <= bestDist) {  // equal distances: the later one
        bestDist = d;
        best = i;
      }
    }
    r = minimum + static_cast<int>(best);
  } else {
    // Example without a table: range 0..10, length 100, pixel 57 gives r = 5 and step 10. The
    // distances are 7 to pixel 50 and 3 to pixel 60, so r becomes 6.
    int range = maximum - minimum;
    // A range of one position or a bar of no length has only the minimum.
    if (range == 0 || length == 0) return minimum;
    r = static_cast<int>(static_cast<long long>(range) * pixel / length) + minimum;
    int step = length / range;
    long long dHere = std::llabs(static_cast<long long>(pixel) - static_cast<long long>(r - minimum) * step);
    long long dNext = std::llabs(static_cast<long long>(pixel) - static_cast<long long>(r + 1 - minimum) * step);
    if (dHere > dNext) r = r + 1;
  }
  if (r < minimum) r = minimum;
  if (r > maximum) r = maximum;
  return r;
}

int CSliderScale::LeadingEdge(int p, int barLength, int thumbLength) const {
  long long i = static_cast<long long>(p) - m_nMin;
  // Scale positions when the table covers the position; else the even layout.
  if (m_nScaleCount > 0 && i >= 0 && i < static_cast<long long>(m_nScaleCount))
    return m_aScale[i] - thumbLength / 2;
  int range = m_nMax - m_nMin;
  int step = range != 0 ? barLength / range : 0;
  return static_cast<int>(i * step) - thumbLength / 2;
}

int CSliderScale::ValueToPixel(int value, int barLength, int thumbLength) const {
  int p = value;
  if (m_nValueCount > 0) {
    p = IndexOfValue(value);
    if (p == -1) return -1;
  }
  if (p < m_nMin || p > m_nMax) return -1;
  // Continuing that example, the result is 45 + 5 + 1 = 51.
  return LeadingEdge(p, barLength, thumbLength) + thumbLength / 2 + 1;
}

int CSliderScale::IndexOfValue(int value) const {
  for (unsigned i = 0; i < m_nValueCount; ++i)
    if (m_aValues[i] == value) return m_nMin + static_cast<int>(i);
  return -1;
}

int CSliderScale::ValueAt(int p) const {
  long long i = static_cast<long long>(p) - m_nMin;
  // The index must lie within the range and under the table size.
  if (i < 0 || i > static_cast<long long>(m_nMax) - m_nMin || i >= SLIDER_TABLE_MAX) return 0;
  return m_aValues[i];
}

bool CSliderScale::ResolvePos(int value, int& position) const {
  int p = value;
  if (m_nValueCount > 0) {
    p = IndexOfValue(value);
    if (p == -1) return false;
  }
  if (static_cast<unsigned>(p) < static_cast<unsigned>(m_nMin) ||
      static_cast<unsigned>(p) > static_cast<unsigned>(m_nMax))
    p = m_nMin;
  position = p;
  return true;
}

bool CSliderScale::ValueOfPos(int& value) const {
  value = 0;
  if (m_nValueCount > 0) {
    long long i = static_cast<long long>(m_nPos) - m_nMin;
    // With a table, the position is checked against the number of table entries, not against the
    // range.
    if (i < 0 || i >= static_cast<long long>(m_nValueCount)) return false;
    value = m_aValues[i];
    return true;
  }
  if (m_nPos < m_nMin || m_nPos > m_nMax) return false;
  value = m_nPos;
  return true;
}

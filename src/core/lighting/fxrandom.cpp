#include "core/lighting/fxrandom.h"

#include <ctime>

FxRandom::FxRandom() : m_state(1) {}

void FxRandom::RestartFromClock() {
  const int64_t now = m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
  m_state = static_cast<uint32_t>(now);
}

int FxRandom::Next() {
  m_state = m_state * 214013u + 2531011u;
  return static_cast<int>((m_state >> 16) & 0x7FFF);
}

int FxRandom::Below(int n) { return n < 1 ? 0 : Next() % n; }

COLORREF PickRandomOther(FxRandom& rng, const COLORREF* colours, int count, COLORREF previous) {
  if (!colours || count <= 0) return 0;
  bool other = false;
  for (int i = 0; i < count && !other; ++i) other = colours[i] != previous;
  if (!other) return colours[0];
  // Every index comes up within a few draws; the bound only guards against a
  // generator that never reaches the one index left.
  for (int tries = 0; tries < 100000; ++tries) {
    const COLORREF c = colours[rng.Below(count)];
    if (c != previous) return c;
  }
  for (int i = 0; i < count; ++i)
    if (colours[i] != previous) return colours[i];
  return colours[0];
}

// The random source of the lighting previews. Each picture owns one
// generator, so that restarting it every frame disturbs no other user of
// random numbers, and tests give it a fixed start (and fix its clock) to get
// the same draws on every run.
//
// Draws follow the standard library's classic generator: values 0 to 32767,
// the same sequence for the same start value on every machine.
// `RestartFromClock` takes the start value from the clock in whole seconds,
// as the previews do at the points where their effects say so; a fixed clock
// makes those restarts repeatable.
// Not thread-safe: a generator belongs to the UI thread of its picture.
#pragma once
#include <cstdint>
#include <functional>

#include "base/types.h"

class FxRandom {
 public:
  using Clock = std::function<int64_t()>;  // whole seconds

  FxRandom();
  explicit FxRandom(uint32_t start) : m_state(start) {}

  void SetStart(uint32_t start) { m_state = start; }
  // Starts again from the clock (the system time in seconds unless SetClock
  // gave another).
  void RestartFromClock();
  void SetClock(Clock clock) { m_clock = std::move(clock); }

  // The next value, 0 to 32767.
  int Next();
  // The next value modulo n, for n >= 1; 0 for n < 1.
  int Below(int n);

 private:
  uint32_t m_state = 1;
  Clock m_clock;
};

// A colour of the list that differs from `previous`, drawn by repeating a
// random index until the colour there differs. A list without such a colour
// gives its first colour (no endless draw); an empty list gives black.
COLORREF PickRandomOther(FxRandom& rng, const COLORREF* colours, int count, COLORREF previous);

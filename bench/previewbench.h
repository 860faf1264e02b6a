// What the preview benchmarks share: the CPU time of one iteration of a run
// (the work of the user-interface thread, whatever else the machine does)
// and the closing line of a figure against its target.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>

// Mean CPU time of one iteration of a run, in milliseconds; 0 for a run
// without iterations.
inline double CpuMsPerIteration(const benchmark::BenchmarkReporter::Run& r) {
  if (r.iterations == 0) return 0;
  return r.cpu_accumulated_time * 1000.0 / static_cast<double>(r.iterations);
}

// "<what>: <figure> <unit> (target <target> <unit>): met" (or "missed").
inline void TargetLine(const char* what, double figure, const char* unit, double target) {
  std::printf("%s: %.3f %s (target %.1f %s): %s\n", what, figure, unit, target, unit,
              figure <= target ? "met" : "missed");
}

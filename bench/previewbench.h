// What the preview benchmarks share: the timed frames of a picture, the CPU
// time of one iteration of a run (the work of the user-interface thread,
// whatever else the machine does), the targets of a preview frame and the
// closing lines of a figure against its target.
#pragma once
#include <QWidget>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// One preview frame at most, and its share of one core at the effect's period.
constexpr double kFrameTargetMs = 1.5;
constexpr double kShareTargetPct = 5.0;

// Mean CPU time of one iteration of a run, in milliseconds; 0 for a run
// without iterations.
inline double CpuMsPerIteration(const benchmark::BenchmarkReporter::Run& r) {
  if (r.iterations == 0) return 0;
  return r.cpu_accumulated_time * 1000.0 / static_cast<double>(r.iterations);
}

// The share of one core, in per cent, of a frame of `frameMs` every
// `periodMs` (a period below 10 ms runs at 10 ms); 0 without a period.
inline double CoreSharePct(double frameMs, int periodMs) {
  return periodMs > 0 ? 100.0 * frameMs / std::max(periodMs, 10) : 0;
}

// "<what>: <figure> <unit> (target <target> <unit>): met" (or "missed").
inline void TargetLine(const char* what, double figure, const char* unit, double target) {
  std::printf("%s: %.3f %s (target %.1f %s): %s\n", what, figure, unit, target, unit,
              figure <= target ? "met" : "missed");
}

// The two lines of a preview: its frame time and its share of one core.
inline void PreviewTargetLines(const char* frame, const char* share, double frameMs, double sharePct) {
  TargetLine(frame, frameMs, "ms", kFrameTargetMs);
  TargetLine(share, sharePct, "%", kShareTargetPct);
}

// Timed preview frames: each iteration is one tick of the preview (`tick`:
// the step of the record and the drawing into the off-screen image) and the
// paint that copies the image to the window.
template <class Tick>
void TimeFrames(benchmark::State& state, QWidget& picture, Tick tick) {
  for (auto _ : state) {
    tick();
    picture.repaint();
  }
}

// Prints the runs and hands the mean CPU time of each iteration run to
// `keep`, with the benchmark's function name and its argument.
class CpuTimes : public benchmark::ConsoleReporter {
 public:
  using Keep = std::function<void(const std::string& name, const std::string& args, double ms)>;
  explicit CpuTimes(Keep keep) : ConsoleReporter(OO_None), m_keep(std::move(keep)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      m_keep(r.run_name.function_name, r.run_name.args, CpuMsPerIteration(r));
    }
  }

 private:
  Keep m_keep;
};

// Qt's offscreen platform unless the environment names one; before the
// application object is made.
inline void OffscreenUnlessNamed() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the benchmarks the command line selects, handing their CPU times to
// `keep`; false (nothing run) on an argument the library does not know.
inline bool RunBenchmarks(int* argc, char** argv, CpuTimes::Keep keep) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
  CpuTimes reporter(std::move(keep));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return true;
}

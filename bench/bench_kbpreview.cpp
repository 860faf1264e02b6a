// One preview frame of the keyboard picture: the step of the effect record
// and the repaint of its key slots into the off-screen image, then the copy
// to the window, for every keyboard effect on a picture of 150 keys. The
// costliest effect is the one that takes the largest share of one core at
// its own period (a period below 10 ms runs at 10 ms); the target lines are
// for it. Beside it, as the floor, the paint alone of the same keys.
//
// The records the keyboard lighting panel hands over are measured too: for
// each effect entry of the program folder's cfg.ini, the record
// BuildKbPreview makes from the panel's controls (fastest speed, full
// brightness, colourful), with target lines for the costliest of them.
//
// Reads keyimg.png from the build's program folder (build/bin/skins).
#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/gvar.h"
#include "core/config/appcfg.h"
#include "core/lighting/kbeffect.h"
#include "core/lighting/kbledrules.h"
#include "core/lighting/kbkeytables.h"
#include "ui/pictures/kbcolordlg.h"
#include "previewbench.h"

namespace {

constexpr int kKeySize = 30;

const COLORREF kColours[] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};

// The keyboard section of the program folder's cfg.ini, for the panel's
// records; the picture itself keeps the benchmark's own keyboard.
ST_KB_VAR& PanelConfig() {
  static ST_KB_VAR cfg;
  static bool loaded = false;
  if (!loaded) {
    const ST_KB_VAR saved = gVar.Kb;
    if (!LoadConfiguration()) std::printf("no cfg.ini in the program folder: the lighting panel's records are Off\n");
    cfg = gVar.Kb;
    gVar.Kb = saved;
    loaded = true;
  }
  return cfg;
}

struct Picture {
  std::unique_ptr<QWidget> window;
  std::unique_ptr<CKBColorDlg> pic;
  QImage back;
};

// A keyboard of 150 keys: the six rows of the effect tables, then rows of
// further keys, 30 x 30 each, on a picture of the main window's keyboard size.
Picture& Make() {
  static Picture p;
  if (p.window) return p;
  g_szModuleDir = MORVAK_BINARY_DIR "/bin/";
  PanelConfig();
  static constexpr BYTE kNeon[5] = {50, 40, 30, 20, 15};
  std::copy(std::begin(kNeon), std::end(kNeon), gVar.Kb.NeonSpeed);
  KB_KEY_SLOT keys[KB_SLOTS] = {};
  int n = 0;
  for (int r = 0; r < KB_FX_ROWS; ++r) {
    const std::span<const BYTE> row = KbKeyRow(r);
    for (size_t i = 0; i < row.size(); ++i, ++n) {
      keys[n].vk = row[i];
      keys[n].rc = RECT{4 + 31 * int(i), 4 + 31 * r, 4 + 31 * int(i) + kKeySize, 4 + 31 * r + kKeySize};
    }
  }
  for (int i = 0; n < KB_SLOTS; ++i, ++n) {
    keys[n].vk = static_cast<DWORD>(0x88 + i);  // codes no effect table names
    keys[n].rc = RECT{4 + 31 * (i % 23), 190 + 31 * (i / 23), 4 + 31 * (i % 23) + kKeySize, 220 + 31 * (i / 23)};
  }
  for (KB_KEY_SLOT& k : keys) k.level = 200;
  const QSize size(720, 250);
  p.back = QImage(1000, 660, QImage::Format_ARGB32);
  p.back.fill(QColor(16, 18, 22));
  p.window = std::make_unique<QWidget>();
  p.window->resize(size);
  p.pic = std::make_unique<CKBColorDlg>();
  p.pic->SetKeyCount(KB_SLOTS);
  p.pic->SetEffectKeys(140);
  p.pic->SetKeys(keys, KB_SLOTS);
  const RECT rc{0, 0, size.width(), size.height()};
  p.pic->SetBackground(&p.back, rc);
  p.pic->Create(104, p.window.get());
  p.pic->MoveTo(rc);
  p.pic->m_nMode = 2;
  p.pic->show();
  p.window->show();
  QCoreApplication::processEvents();
  return p;
}

struct Effect {
  const char* name;
  std::function<void(KbEffectRecord*)> build;
  bool reactive;
};

const std::vector<Effect>& Effects() {
  static const std::vector<Effect> effects = {
      {"Static", [](KbEffectRecord* r) { BuildKbFxStatic(r, 0xFF, 10, TRUE); }, false},
      {"Neon", [](KbEffectRecord* r) { BuildKbFxNeon(r, kColours, 6, 4, 4); }, false},
      {"Respire", [](KbEffectRecord* r) { BuildKbFxRespire(r, kColours, 6, 3, TRUE); }, false},
      {"Paoma", [](KbEffectRecord* r) { BuildKbFxPaoma(r, 0xFF, 10, 4, TRUE, 0); }, false},
      {"Wave", [](KbEffectRecord* r) { BuildKbFxWave(r, 4, 4, 1); }, false},
      {"Frames", [](KbEffectRecord* r) { BuildKbFxFrames(r, 0xFF, 10, 4, TRUE); }, false},
      {"GroupCycle", [](KbEffectRecord* r) { BuildKbFxGroupCycle(r, 4, 4, 1); }, false},
      {"GroupRun", [](KbEffectRecord* r) { BuildKbFxGroupRun(r, 0xFF, 10, 4, TRUE); }, false},
      {"RandomColors", [](KbEffectRecord* r) { BuildKbFxRandomColors(r, 10, 4); }, false},
      {"Reactive", [](KbEffectRecord* r) { BuildKbFxReactive(r, 0xFF, 10, 4, TRUE); }, true},
      {"ReactiveFade", [](KbEffectRecord* r) { BuildKbFxReactiveFade(r, 0xFF, 4, 4, TRUE); }, true},
      {"Ripple", [](KbEffectRecord* r) { BuildKbFxRipple(r, 0xFF, 4, 4, TRUE); }, true},
      {"Cross", [](KbEffectRecord* r) { BuildKbFxCross(r, 0xFF, 4, 4, TRUE); }, true},
      {"RandomKeys", [](KbEffectRecord* r) { BuildKbFxRandomKeys(r, 0xFF, 4, 4, TRUE); }, false},
      {"RandomCycle", [](KbEffectRecord* r) { BuildKbFxRandomCycle(r, kColours, 6, 4, 4); }, false},
      {"RainbowColumns", [](KbEffectRecord* r) { BuildKbFxRainbowColumns(r, 0xFF, 4, TRUE); }, false},
      {"ReactiveRows", [](KbEffectRecord* r) { BuildKbFxReactiveRows(r, 0xFF, 4, 4, TRUE); }, true},
  };
  return effects;
}

struct Result {
  std::string name;
  double frameMs = 0;
  int periodMs = 0;
  double Share() const { return CoreSharePct(frameMs, periodMs); }
};
std::map<int, Result> g_results;  // by effect index
std::map<int, Result> g_panelResults;  // by the lighting panel's entry
double g_paintMs = 0;

// The frames of the picture's record, one an iteration: the step into the
// slots, the render and the paint. Reactive effects get a key press every
// fourth frame so that their keys are lit.
void RunFrames(benchmark::State& state, Picture& p, bool reactive) {
  int frame = 0;
  TimeFrames(state, *p.pic, [&] {
    if (reactive && frame % 4 == 0) p.pic->OnEffectKey(KbKeyRow(frame % 6)[(frame / 6) % 13], 0);
    ++frame;
    p.pic->StepEffect(p.pic->Engine().Effect());
  });
}

// Each iteration is one frame: the step into the slots, the render of the
// keys into the off-screen image and the paint that copies it. Reactive
// effects get a key press every fourth frame so that their keys are lit.
void BM_KeyboardFrame(benchmark::State& state) {
  Picture& p = Make();
  const Effect& e = Effects()[static_cast<size_t>(state.range(0))];
  KbEffectBuffer buf;
  e.build(buf.rec());
  p.pic->SetEffect(buf.rec());
  const int period = p.pic->Engine().TimerPeriod();
  RunFrames(state, p, e.reactive);
  state.SetLabel(e.name);
  Result& r = g_results[static_cast<int>(state.range(0))];
  r.name = e.name;
  r.periodMs = period;
}

// The lighting panel's record of entry `state.range(0)`.
void BM_KeyboardPanelFrame(benchmark::State& state) {
  Picture& p = Make();
  const int entry = static_cast<int>(state.range(0));
  KB_PREVIEW_INPUT in;
  in.bright = std::max(PanelConfig().BriNum, 1);
  in.speed = std::max(PanelConfig().SpeedNum, 1);
  in.colour = 0x0000FF;
  in.colourful = true;
  KbEffectBuffer buf;
  BuildKbPreview(buf.rec(), entry, -1, in, PanelConfig());
  p.pic->SetEffect(buf.rec());
  const int period = p.pic->Engine().TimerPeriod();
  RunFrames(state, p, p.pic->IsReactive() != 0);
  Result& r = g_panelResults[entry];
  r.name = "entry " + std::to_string(entry);
  r.periodMs = period;
}

// The floor: the paint of 150 lit keys alone.
void BM_KeyboardPaintOnly(benchmark::State& state) {
  Picture& p = Make();
  KbEffectBuffer buf;
  BuildKbFxStatic(buf.rec(), 0xFF, 10, TRUE);
  p.pic->SetEffect(buf.rec());
  for (auto _ : state) p.pic->repaint();
}

BENCHMARK(BM_KeyboardFrame)->DenseRange(0, 16)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK(BM_KeyboardPanelFrame)->DenseRange(0, 12)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK(BM_KeyboardPaintOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

// Keeps the mean CPU time of each run: the work of the user-interface thread.
void Keep(const std::string& name, const std::string& args, double ms) {
  if (name == "BM_KeyboardPaintOnly") g_paintMs = ms;
  else if (name == "BM_KeyboardFrame") g_results[std::stoi(args)].frameMs = ms;
  else if (name == "BM_KeyboardPanelFrame") g_panelResults[std::stoi(args)].frameMs = ms;
}

}  // namespace

int main(int argc, char** argv) {
  OffscreenUnlessNamed();
  QApplication app(argc, argv);
  if (!RunBenchmarks(&argc, argv, Keep)) return 1;
  benchmark::Shutdown();

  const Result* worst = nullptr;
  for (const auto& [index, r] : g_results) {
    if (r.periodMs <= 0) continue;  // one frame, no timer
    std::printf("%-15s a step every %3d ms: frame %.3f ms, %.2f %% of one core\n", r.name.c_str(), r.periodMs,
                r.frameMs, r.Share());
    if (!worst || r.Share() > worst->Share()) worst = &r;
  }
  std::printf("paint of 150 lit keys alone: %.3f ms\n", g_paintMs);
  if (worst) {
    std::printf("costliest effect: %s (a step every %d ms)\n", worst->name.c_str(), worst->periodMs);
    PreviewTargetLines("keyboard preview frame", "keyboard preview share of one core", worst->frameMs,
                       worst->Share());
  }
  const Result* worstPanel = nullptr;
  for (const auto& [index, r] : g_panelResults)
    if (r.periodMs > 0 && (!worstPanel || r.Share() > worstPanel->Share())) worstPanel = &r;
  if (worstPanel) {
    std::printf("lighting panel's costliest: %s (a step every %d ms)\n", worstPanel->name.c_str(),
                worstPanel->periodMs);
    PreviewTargetLines("keyboard preview frame, lighting panel's records",
                       "keyboard preview share of one core, lighting panel's records", worstPanel->frameMs,
                       worstPanel->Share());
  }
  Picture& p = Make();
  p.pic.reset();
  p.window.reset();
  return 0;
}

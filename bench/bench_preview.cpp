// One preview frame of the mouse and pad pictures at the default skin's
// sizes: the step of the record, the tint of the lit pixels into the
// off-screen image and the paint that copies it to the window, for the
// fastest effect of each picture (the mouse's fading bands, id 6, a step
// every 15 ms; the pad's running pulse, id 6, every 25 ms). Beside it, as
// the floor, the paint alone of the same picture. Times are CPU time per
// frame; the share of one core is that over the effect's period. Then a hidden and a paused
// picture are left for a while: their timers must not run and their
// records must not move.
//
// The records the standard mouse lighting panel hands over are measured too:
// for each of its effects with a timer, the record MsStdPreview builds from
// the panel's controls (all eight colours on, fastest speed, full
// brightness), with one target line for the slowest of them; and so are
// those of the pad lighting panel (CLedPadDlg_Std::BuildPreviewRecord, all
// seven colours on, fastest speed, full brightness).
//
// Reads the pictures from the build's program folder (build/bin/skins).
#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <thread>

#include "core/app/gvar.h"
#include "core/config/sensor.h"
#include "core/lighting/mseffect.h"
#include "core/lighting/msledrules.h"
#include "core/lighting/padledrules.h"
#include "ui/controls/skin.h"
#include "ui/lighting/ledpad.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/pictures/padmarkdlg.h"
#include "previewbench.h"

namespace {

const COLORREF kColours[] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0xFFFFFF};

struct Pictures {
  std::unique_ptr<QWidget> window;
  std::unique_ptr<CKeyMarkDlg> mouse;
  std::unique_ptr<CPadMarkDlg> pad;
  QImage back;
};

// The main window's stand-in with both pictures on it, placed as the main
// window places them.
Pictures& Make() {
  static Pictures p;
  if (p.window) return p;
  g_szModuleDir = MORVAK_BINARY_DIR "/bin/";
  gVar.Skins.SkinsNum = 0;
  gVar.Pad.ptEft1 = POINT{23, 47};
  gVar.Pad.ptEft2 = POINT{484, 372};
  gVar.Pad.EftGridW = 16;
  pSensorCfg = nullptr;
  p.back = LoadSkinImage("main_nr.png");
  if (p.back.isNull()) {
    std::fprintf(stderr, "no default skin in %sskins\n", g_szModuleDir.c_str());
    std::exit(1);
  }
  p.window = std::make_unique<QWidget>();
  p.window->resize(p.back.size());
  auto place = [&](CFxPicture& pic, const char* image, POINT at) {
    const QImage img = LoadSkinImage(image);
    const RECT rc{at.x, at.y, at.x + img.width(), at.y + img.height()};
    pic.SetBackground(&p.back, rc);
    pic.Create(104, p.window.get());
    pic.MoveTo(rc);
    pic.show();
  };
  p.mouse = std::make_unique<CKeyMarkDlg>();
  place(*p.mouse, "mouse\\mouse_nr.png", POINT{340, 63});
  p.pad = std::make_unique<CPadMarkDlg>();
  place(*p.pad, "pad_nr.png", POINT{360, 100});
  p.window->show();
  QCoreApplication::processEvents();
  return p;
}

void MouseFastest(CKeyMarkDlg& pic) {
  MsFx6Record r;
  BuildMsFx6(&r, kColours, 7, 10, 4, 1);
  pic.SetEffect(&r.h);
}

void PadFastest(CPadMarkDlg& pic) {
  PadFx6Record r;
  pic.BuildFx6(&r, 0x00FFFF, 10, 6, 0);
  pic.SetEffect(&r.h);
}

struct Result {
  double frameMs = 0, paintMs = 0;
  int periodMs = 0;
};
Result g_mouse, g_pad;
Result g_panel[MS_STD_EFFECTS];
Result g_padPanel[PAD_LED_EFFECTS];

// Each iteration is one frame: a tick of the preview (step and tint into
// the off-screen image) and the paint that copies the image.
void Frame(benchmark::State& state, CFxPicture& pic, Result& out) {
  out.periodMs = pic.Effect()->h.period;
  TimeFrames(state, pic, [&] { pic.OnPreviewTimer(); });
}

// Only the measured picture is shown, as only one page is.
void ShowOnly(Pictures& p, QWidget* shown) {
  p.mouse->setVisible(shown == p.mouse.get());
  p.pad->setVisible(shown == p.pad.get());
  QCoreApplication::processEvents();
}

void BM_MousePreviewFrame(benchmark::State& state) {
  Pictures& p = Make();
  ShowOnly(p, p.mouse.get());
  MouseFastest(*p.mouse);
  Frame(state, *p.mouse, g_mouse);
}

void BM_MousePaintOnly(benchmark::State& state) {
  Pictures& p = Make();
  ShowOnly(p, p.mouse.get());
  MouseFastest(*p.mouse);
  for (auto _ : state) p.mouse->repaint();
}

void BM_PadPreviewFrame(benchmark::State& state) {
  Pictures& p = Make();
  ShowOnly(p, p.pad.get());
  PadFastest(*p.pad);
  Frame(state, *p.pad, g_pad);
}

void BM_PadPaintOnly(benchmark::State& state) {
  Pictures& p = Make();
  ShowOnly(p, p.pad.get());
  PadFastest(*p.pad);
  for (auto _ : state) p.pad->repaint();
}

// The standard lighting panel's record of effect `state.range(0)`.
void BM_MousePanelEffectFrame(benchmark::State& state) {
  Pictures& p = Make();
  ShowOnly(p, p.mouse.get());
  MS_STD_STATE s;
  s.effect = static_cast<int>(state.range(0));
  s.speed = MS_STD_SPEEDS;
  s.bright = MS_BRIGHT_LEVELS;
  for (int i = 0; i < MS_LED_ENTRY_COLORS; ++i) {
    s.clr[i] = kColours[i % 7];
    s.on[i] = true;
  }
  MsEffectRecord rec;
  MsStdPreview(s, true, kColours, &rec);
  p.mouse->SetEffect(&rec.h);
  Frame(state, *p.mouse, g_panel[s.effect]);
}

// The pad lighting panel's record of effect `state.range(0)`.
void BM_PadPanelEffectFrame(benchmark::State& state) {
  Pictures& p = Make();
  ShowOnly(p, p.pad.get());
  PAD_LED_CONTROLS c;
  PadPickEffect(c, static_cast<int>(state.range(0)));
  c.speed = PAD_SPEED_VALUES[2];
  c.bright = PAD_BRIGHT_VALUES[3];
  for (bool& on : c.enabled) on = true;
  MsEffectRecord rec;
  CLedPadDlg_Std::BuildPreviewRecord(*p.pad, c.effect, c, rec);
  p.pad->SetEffect(&rec.h);
  Frame(state, *p.pad, g_padPanel[c.effect]);
}

BENCHMARK(BM_MousePreviewFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_MousePaintOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_MousePanelEffectFrame)->DenseRange(0, 4)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PadPreviewFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PadPaintOnly)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PadPanelEffectFrame)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Keeps the mean CPU time of each run, per benchmark name: the work of the
// UI thread, whatever else the machine is doing.
void Keep(const std::string& name, const std::string& args, double ms) {
  if (name == "BM_MousePreviewFrame") g_mouse.frameMs = ms;
  if (name == "BM_MousePaintOnly") g_mouse.paintMs = ms;
  if (name == "BM_PadPreviewFrame") g_pad.frameMs = ms;
  if (name == "BM_MousePanelEffectFrame") {
    const int e = std::atoi(args.c_str());
    if (e >= 0 && e < MS_STD_EFFECTS) g_panel[e].frameMs = ms;
  }
  if (name == "BM_PadPaintOnly") g_pad.paintMs = ms;
  if (name == "BM_PadPanelEffectFrame") {
    const int e = std::atoi(args.c_str());
    if (e >= 0 && e < PAD_LED_EFFECTS) g_padPanel[e].frameMs = ms;
  }
}

// Leaves a hidden and a paused picture with a running record for `ms` and
// counts what moved: running timers and record changes.
int IdleWork(int ms) {
  Pictures& p = Make();
  p.mouse->show();
  p.pad->show();
  MouseFastest(*p.mouse);
  PadFastest(*p.pad);
  p.mouse->hide();       // another page
  p.pad->PausePreview(1);  // a colour dialog is open
  const int mouseStart = p.mouse->Effect()->fx6.revealed;
  const int padStart = p.pad->Effect()->pad6.start;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int moved = 0;
  moved += p.mouse->IsPreviewRunning() ? 1 : 0;
  moved += p.pad->IsPreviewRunning() ? 1 : 0;
  moved += p.mouse->Effect()->fx6.revealed != mouseStart ? 1 : 0;
  moved += p.pad->Effect()->pad6.start != padStart ? 1 : 0;
  p.mouse->show();
  p.pad->PausePreview(0);
  return moved;
}

}  // namespace

int main(int argc, char** argv) {
  OffscreenUnlessNamed();
  QApplication app(argc, argv);
  if (!RunBenchmarks(&argc, argv, Keep)) return 1;
  const int idle = IdleWork(500);
  benchmark::Shutdown();

  for (const auto& [name, r] : {std::pair{"mouse", g_mouse}, std::pair{"pad", g_pad}}) {
    if (r.frameMs <= 0 || r.periodMs <= 0) continue;
    std::printf("%s picture, fastest effect (a step every %d ms): frame %.3f ms, paint alone %.3f ms\n", name,
                r.periodMs, r.frameMs, r.paintMs);
  }
  if (g_mouse.frameMs > 0)
    PreviewTargetLines("mouse preview frame", "mouse preview share of one core", g_mouse.frameMs,
                       CoreSharePct(g_mouse.frameMs, g_mouse.periodMs));
  if (g_pad.frameMs > 0)
    PreviewTargetLines("pad preview frame", "pad preview share of one core", g_pad.frameMs,
                       CoreSharePct(g_pad.frameMs, g_pad.periodMs));
  // The panels' effects: the slowest frame, and the largest share of a core
  // over each effect's own period.
  auto panelLines = [](std::span<const Result> results, const char* frame, const char* share) {
    double worstFrame = 0, worstShare = 0;
    for (const Result& r : results) {
      if (r.frameMs <= 0 || r.periodMs <= 0) continue;
      worstFrame = std::max(worstFrame, r.frameMs);
      worstShare = std::max(worstShare, CoreSharePct(r.frameMs, r.periodMs));
    }
    if (worstFrame <= 0) return;
    PreviewTargetLines(frame, share, worstFrame, worstShare);
  };
  panelLines(g_panel, "mouse preview frame of the lighting panel's slowest effect",
             "mouse preview share of one core, lighting panel's effects");
  panelLines(g_padPanel, "pad preview frame of the lighting panel's slowest effect",
             "pad preview share of one core, lighting panel's effects");
  std::printf("hidden or paused pictures, timers running and records moved in 500 ms: %d (target 0): %s\n", idle,
              idle == 0 ? "met" : "missed");
  Pictures& p = Make();
  p.mouse.reset();
  p.pad.reset();
  p.window.reset();
  return 0;
}

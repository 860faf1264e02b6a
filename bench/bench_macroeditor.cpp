// Opening the macro editor: construction, the skin, the tree read from the
// macro folder and the first paint, with 2,000 macros in 50 folders against
// the same with 10 macros in the top folder. Both folders are written once
// into a temporary user data folder and loaded into the store as the program
// does at start-up, once the files are a few seconds old as a user's files
// are; the editor walks the folder again each time it opens.
// Target: the large folder at most twice the small one (medians of
// wall-clock time); the program exits non-zero when it is missed.
//
// Reads the skin from the build's program folder (build/bin/skins).
#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/keys/defkeys.h"
#include "core/store/macro.h"
#include "core/store/macrofile.h"
#include "ui/macros/macrodlg.h"
#include "ui/main/startheap.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRatioTarget = 2.0;

// The editor with its start-up step reachable, as DoModal runs it.
class CBenchMacroDlg : public CMacroDlg {
 public:
  using CMacroDlg::OnInitDialog;
};

// A user data folder holding `macros` macros spread over `folders` folders
// (none: all in the top folder).
std::string MakeData(const std::string& root, int macros, int folders) {
  const std::string dir = root + "/" + std::to_string(macros) + "/";
  fs::create_directories(dir + "Mac");
  for (int i = 0; i < macros; ++i) {
    ST_MACRO m{};
    NewMacroRecord(FromUtf8("Macro " + std::to_string(i)), &m);
    m.dwId = static_cast<DWORD>(0x100000 + i);
    for (int e = 0; e < 20; ++e) m.Events[e] = MakeMacroEvent(WORD(0x41 + e % 26), WORD(e % 2 == 0), 30);
    const std::string sub = folders ? "/Folder " + std::to_string(i % folders) : "";
    save_macro_to_file_mcb(&m, dir + "Mac" + sub + "/Macro " + std::to_string(i) + ".mcf", 0);
  }
  return dir;
}

// Loads a user data folder into the store, as start-up does.
void UseData(const std::string& dir) {
  g_szAppDataDir = dir;
  FreeMacroList();
  InitMacroList();
  LoadMacroTree(nullptr, TRUE, TRUE);
}

std::map<std::string, double> g_median;

void OpenEditor(benchmark::State& state, const std::string& dir) {
  UseData(dir);
  for (auto _ : state) {
    CBenchMacroDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QApplication::processEvents();
    dlg.repaint();
    benchmark::DoNotOptimize(dlg.MacroTree().GetCount());
  }
}

class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median") g_median[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The heap as the program's is once it has started (its start-up settles
  // the C library's thresholds), where the user opens the editor.
  startheap::Begin();
  startheap::End();
  g_szModuleDir = MORVAK_BINARY_DIR "/bin/";
  gVar.Opt.MacroDir = 1;
  gVar.Opt.MsFw = 0x113;
  gVar.Opt.KbFw = 20;
  gVar.Opt.rcMacroList = {40, 46, 230, 356};
  gVar.Opt.rcKeyList = {250, 46, 440, 356};
  gVar.Opt.Macro_Opt_X = 490;
  SetMacroLimits();

  char tmpl[] = "/tmp/morvak-bench-macros-XXXXXX";
  const std::string root = mkdtemp(tmpl);
  const std::string small = MakeData(root, 10, 0);
  const std::string large = MakeData(root, 2000, 50);
  // Files changed in the last second or two are read at every opening (their
  // stamps may not show a change within the same clock tick); a user's macro
  // files are older than that when the program starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  benchmark::RegisterBenchmark("open_10_macros", [&](benchmark::State& s) { OpenEditor(s, small); })
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("open_2000_macros_in_50_folders", [&](benchmark::State& s) { OpenEditor(s, large); })
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  FreeMacroList();
  fs::remove_all(root);

  const double a = g_median["open_10_macros"], b = g_median["open_2000_macros_in_50_folders"];
  if (!(a > 0 && b > 0)) return 1;
  const double ratio = b / a;
  std::printf("macro editor opening, 2,000 macros in 50 folders against 10 macros: %.2f (target %.1f): %s\n", ratio,
              kRatioTarget, ratio <= kRatioTarget ? "met" : "missed");
  return ratio <= kRatioTarget ? 0 : 1;
}

// Frames per second of Kelvane's whole frame: the real SimulatorApp's main-loop
// pass (globe, a satellite in flight, the 42 grid bars, 300 stars with their
// 300 point lights, the frame-rate text, present) on the headless desktop,
// beside the render benchmark's reference scene, on one rasterizer thread and
// on all cores. The program's window asks for 640x480, as the program does.
//
// KELVANE_RENDER_PARTS (a comma list of globe, satellite, grid, stars, text)
// draws only those parts in both, for the split by part; the reference scene
// has no satellite. At the end the ratio whole frame / reference is printed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_globals.h"
#include "app/resources/resources.h"
#include "app/simulator_app.h"
#include "app/star_sprite.h"
#include "draw_context.h"
#include "renderers.h"
#include "win32_headless.h"

namespace {

bool PartSelected(const char* name) {
  const char* list = std::getenv("KELVANE_RENDER_PARTS");
  if (!list) return true;
  const std::string names = std::string(",") + list + ",";
  return names.find(std::string(",") + name + ",") != std::string::npos;
}

size_t LitPixels(const std::vector<uint32_t>& pixels) {
  size_t lit = 0;
  for (uint32_t p : pixels) lit += (p & 0xFFFFFF) != 0;
  return lit;
}

// The program as its entry point makes it, started and past its first frame
// (from the second frame on the 300 star lights are enabled), with a satellite
// held in flight in view of the camera. Parts left out are hidden for the run
// and given back before the scene is freed.
class RealProgram {
 public:
  RealProgram() {
    if (chdir(KELVANE_SOURCE_DIR) != 0) std::fprintf(stderr, "cannot enter %s\n", KELVANE_SOURCE_DIR);
    Win32TestReset();
    RegisterApplicationResources();
    app_ = std::make_unique<SimulatorApp>();
    theApp = app_.get();
    ok_ = app_->Create(GetModuleHandleA(nullptr), "Kelvane", 640, 480) == 1;
    if (!ok_) return;
    app_->BeginLoop();
    app_->launched = PartSelected("satellite");
    app_->simulationOn = false;  // the satellite stays where it is; frames only
    app_->satPosition = GxVector3(12.0f, 3.0f, 8.0f);
    app_->gridVisible = PartSelected("grid");
    if (!PartSelected("globe")) std::swap(hiddenGlobe_, globe);
    if (!PartSelected("stars"))
      for (int i = 0; i < kStarCount; ++i) std::swap(hiddenStars_[i], stars[i]);
    if (!PartSelected("text")) std::swap(hiddenFont_, fpsFont);
    Pass();
    Pass();
  }
  ~RealProgram() {
    if (!app_) return;
    if (hiddenGlobe_) std::swap(hiddenGlobe_, globe);
    for (int i = 0; i < kStarCount; ++i)
      if (hiddenStars_[i]) std::swap(hiddenStars_[i], stars[i]);
    if (hiddenFont_) std::swap(hiddenFont_, fpsFont);
    app_->FreeScene();
    app_.reset();
    theApp = nullptr;
    Win32TestReset();
  }
  bool ok() const { return ok_; }
  void Pass() { app_->RunPass(); }
  std::vector<uint32_t> Frame(UINT* width, UINT* height) const {
    std::vector<uint32_t> pixels;
    Win32TestGetFrame(app_->window, width, height, &pixels);
    return pixels;
  }

 private:
  std::unique_ptr<SimulatorApp> app_;
  bool ok_ = false;
  GlobeModel* hiddenGlobe_ = nullptr;
  StarSprite* hiddenStars_[kStarCount] = {};
  IGxFont* hiddenFont_ = nullptr;
};

const refscene::Scene& ReferenceScene() {
  static refscene::Scene* scene = [] {
    auto* s = new refscene::Scene;
    refscene::Build(*s);
    return s;
  }();
  return *scene;
}

// Argument: rasterizer threads (0 = every core).
void BM_WholeFrame(benchmark::State& state) {
  d3d8pipe::SetRasterizerThreadCount(static_cast<UINT>(state.range(0)));
  RealProgram program;
  if (!program.ok()) {
    state.SkipWithError("the program could not start");
    return;
  }
  UINT width = 0, height = 0;
  const std::vector<uint32_t> first = program.Frame(&width, &height);
  if (LitPixels(first) == 0) {
    state.SkipWithError("the program's frame is empty");
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    program.Pass();
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["lit_pixels"] = static_cast<double>(LitPixels(program.Frame(&width, &height)));
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + " back buffer");
  d3d8pipe::SetRasterizerThreadCount(0);
}
BENCHMARK(BM_WholeFrame)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceScene(benchmark::State& state) {
  d3d8pipe::SetRasterizerThreadCount(static_cast<UINT>(state.range(0)));
  d3d8pipe::SetQueuedRasterization(true);  // as the device draws
  auto renderer = MakeKelvaneRenderer(ReferenceScene());
  int frame = 0;
  for (auto _ : state) renderer->DrawFrame(frame++);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
  state.counters["lit_pixels"] = static_cast<double>(LitPixels(renderer->Pixels()));
  d3d8pipe::SetRasterizerThreadCount(0);
}
BENCHMARK(BM_ReferenceScene)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's frames per second for the ratios printed at the end: with
// --benchmark_repetitions, of the medians, which a busy machine moves least.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      auto fps = run.counters.find("fps");
      if (fps != run.counters.end()) rates_[run.benchmark_name()].push_back(fps->second.value);
    }
  }
  void PrintRatios() const {
    for (const char* threads : {"1", "0"}) {
      const std::string suffix = std::string("/threads:") + threads + "/real_time";
      auto frame = rates_.find("BM_WholeFrame" + suffix);
      auto reference = rates_.find("BM_ReferenceScene" + suffix);
      if (frame == rates_.end() || reference == rates_.end()) continue;
      const double frameRate = Median(frame->second), referenceRate = Median(reference->second);
      if (referenceRate <= 0) continue;
      std::printf("threads=%s (%s): whole frame %.1f fps, reference scene %.1f fps, ratio %.2f%s\n", threads,
                  threads[0] == '1' ? "one core" : "all cores", frameRate, referenceRate, frameRate / referenceRate,
                  frame->second.size() > 1 ? " (medians of the repetitions)" : "");
    }
  }

 private:
  static double Median(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    const size_t n = rates.size();
    return n % 2 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

// Frames per second of the reference scene at 640x480: the drawing pipeline on
// one core and on all cores, and, when OSMesa is installed, the same scene on
// Mesa's llvmpipe with the thread count of $LP_NUM_THREADS (run the program
// once with LP_NUM_THREADS=0 and once without for like-with-like figures).
//
// Before any ratio is given, both renderers draw the same frame (number
// kCompareFrame) and the two pictures are compared: below kMinimumPsnr they
// do not draw the same scene, and the program says so and gives no ratio.
// With KELVANE_RENDER_DUMP=prefix set, those two frames are written to
// <prefix>-kelvane.ppm and <prefix>-llvmpipe.ppm. KELVANE_RENDER_PARTS (for
// example "globe" or "grid,stars") draws only those parts of the scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw_context.h"
#include "renderers.h"

namespace {

constexpr int kCompareFrame = 90;
constexpr double kMinimumPsnr = 30.0;

const refscene::Scene& SharedScene() {
  static refscene::Scene* scene = [] {
    auto* s = new refscene::Scene;
    refscene::Build(*s);
    std::fprintf(stderr, "earth image: %s\n", s->earthSource.c_str());
    return s;
  }();
  return *scene;
}

void Dump(const std::vector<uint32_t>& pixels, const char* name) {
  const char* prefix = std::getenv("KELVANE_RENDER_DUMP");
  if (!prefix) return;
  const std::string path = std::string(prefix) + "-" + name + ".ppm";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", refscene::kWidth, refscene::kHeight);
  for (uint32_t p : pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// Milliseconds per frame of each timed run, for the ratios at the end.
double g_kelvaneOneCore = 0, g_kelvaneAllCores = 0, g_llvmpipe = 0;

double Run(benchmark::State& state, SceneRenderer& renderer) {
  int frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) renderer.DrawFrame(frame++);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
  return frame > 0 ? ms / frame : 0;
}

std::vector<uint32_t> KelvaneFrame(UINT threads, int frame) {
  d3d8pipe::SetRasterizerThreadCount(threads);
  d3d8pipe::SetQueuedRasterization(true);  // as the runtime's device draws
  auto renderer = MakeKelvaneRenderer(SharedScene());
  renderer->DrawFrame(frame);
  std::vector<uint32_t> pixels = renderer->Pixels();
  d3d8pipe::SetQueuedRasterization(false);
  d3d8pipe::SetRasterizerThreadCount(0);
  return pixels;
}

// Argument: rasterizer threads (0 = every core).
void BM_Kelvane(benchmark::State& state) {
  const UINT threads = static_cast<UINT>(state.range(0));
  d3d8pipe::SetRasterizerThreadCount(threads);
  d3d8pipe::SetQueuedRasterization(true);
  auto renderer = MakeKelvaneRenderer(SharedScene());
  (threads == 1 ? g_kelvaneOneCore : g_kelvaneAllCores) = Run(state, *renderer);
  d3d8pipe::SetQueuedRasterization(false);
  d3d8pipe::SetRasterizerThreadCount(0);
}
BENCHMARK(BM_Kelvane)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KELVANE_HAVE_OSMESA
std::string LlvmpipeThreads() {
  const char* threads = std::getenv("LP_NUM_THREADS");
  return threads ? threads : "default";
}

// PSNR of the two frames' colour channels, in dB (infinite when equal).
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const double d = static_cast<double>((a[i] >> shift) & 255) - static_cast<double>((b[i] >> shift) & 255);
      sum += d * d;
    }
  const double mse = sum / (3.0 * static_cast<double>(a.size()));
  return mse == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The two renderers' frame kCompareFrame, compared once; true when they agree.
bool FramesAgree() {
  static const bool agree = [] {
    const std::vector<uint32_t> ours = KelvaneFrame(1, kCompareFrame);
    std::vector<uint32_t> theirs;
    {
      auto renderer = MakeLlvmpipeRenderer(SharedScene());
      renderer->DrawFrame(kCompareFrame);
      theirs = renderer->Pixels();
    }
    Dump(ours, "kelvane");
    Dump(theirs, "llvmpipe");
    const double psnr = Psnr(ours, theirs);
    std::fprintf(stderr, "frame %d, ours against llvmpipe: PSNR %.2f dB (at least %.0f dB needed for a ratio)\n",
                 kCompareFrame, psnr, kMinimumPsnr);
    return psnr >= kMinimumPsnr;
  }();
  return agree;
}

void BM_Llvmpipe(benchmark::State& state) {
  state.SetLabel("LP_NUM_THREADS=" + LlvmpipeThreads());
  auto renderer = MakeLlvmpipeRenderer(SharedScene());
  g_llvmpipe = Run(state, *renderer);
}
BENCHMARK(BM_Llvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReportRatio() {
  if (g_llvmpipe == 0) return;  // not run (filtered out)
  if (!FramesAgree()) {
    std::printf("No ratio: the two renderers' frame %d differs by more than the %.0f dB PSNR that the same scene "
                "gives; they do not draw the same picture, so their speeds are not comparable.\n",
                kCompareFrame, kMinimumPsnr);
    return;
  }
  // LP_NUM_THREADS=0 draws in the calling thread alone: like our one thread.
  const bool oneCore = LlvmpipeThreads() == "0";
  const double ours = oneCore ? g_kelvaneOneCore : g_kelvaneAllCores;
  if (ours == 0) return;
  std::printf("Ratio (llvmpipe time / ours), %s: %.2f (llvmpipe %.2f ms, ours %.2f ms per frame, LP_NUM_THREADS=%s)\n",
              oneCore ? "one core" : "all cores", g_llvmpipe / ours, g_llvmpipe, ours, LlvmpipeThreads().c_str());
}
#else
void ReportRatio() {}
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportRatio();
  return 0;
}

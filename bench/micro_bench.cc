// Micro-benchmarks of the scene text writers that run for every dot.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "connectors/connector.h"
#include "connectors/geometry.h"
#include "common/settings.h"
#include "formats/format_sink.h"
#include "text/language.h"
#include "writers/number.h"
#include "common/out_stream.h"

namespace {

std::vector<double> coordinates(size_t n) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> d(-100.0, 100.0);
  std::vector<double> v(n);
  for (double& x : v) x = d(rng);
  return v;
}

void BM_write_number(benchmark::State& state) {
  const int precision = static_cast<int>(state.range(0));
  const std::vector<double> values = coordinates(4096);
  // 1 MB blocks, as the scene file has, dropped: the formatting alone is timed.
  zerb::OutStream out(zerb::null_target(), 1 << 20);
  size_t i = 0;
  for (auto _ : state) {
    zerb::write_number(out, values[i++ & 4095], precision);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_write_number)->DenseRange(0, 9, 3);

// Steps between random dots one unit apart, of equal or of different radii.
std::vector<zerb::DotPoint> chain(size_t n, bool mixed) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> d(-0.6, 0.6);
  std::uniform_real_distribution<double> r(0.5, 0.8);
  std::vector<zerb::DotPoint> dots(n);
  zerb::DotPoint p{0, 0, 0, 0.6};
  for (zerb::DotPoint& dot : dots) {
    p.x += d(rng);
    p.y += d(rng);
    p.z += d(rng);
    if (mixed) p.radius = r(rng);
    dot = p;
  }
  return dots;
}

// Each step measured and its connector written, as the generation pass does.
void BM_write_step_connector(benchmark::State& state) {
  zerb::RunSettings s;
  s.format = static_cast<zerb::OutputFormat>(state.range(0));
  const bool mixed = state.range(1) != 0;
  const std::vector<zerb::DotPoint> dots = chain(1024, mixed);
  // 1 MB blocks, as the scene file has, dropped: the formatting alone is timed.
  zerb::OutStream out(zerb::null_target(), 1 << 20);
  const std::unique_ptr<zerb::SceneText> text = zerb::choose_language(s, out);
  size_t i = 1;
  for (auto _ : state) {
    zerb::write_step(*text, dots[i - 1], dots[i], false, zerb::StepPlace{});
    if (++i == dots.size()) i = 1;
  }
  state.SetItemsProcessed(state.iterations());
}
// Language (POV-Ray, Vivid, PolyRay, POV-Ray 3.7) by radii (equal: cylinders, mixed: cones).
BENCHMARK(BM_write_step_connector)
    ->ArgNames({"format", "mixed"})
    ->ArgsProduct({{zerb::FORMAT_POVRAY, zerb::FORMAT_VIVID, zerb::FORMAT_POLYRAY,
                    zerb::FORMAT_POV37},
                   {0, 1}});

void BM_measure_step(benchmark::State& state) {
  const std::vector<zerb::DotPoint> dots = chain(1024, true);
  size_t i = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zerb::measure_step(dots[i - 1], dots[i]));
    if (++i == dots.size()) i = 1;
  }
}
BENCHMARK(BM_measure_step);

}  // namespace

BENCHMARK_MAIN();

#include <benchmark/benchmark.h>

#include <string>

#include "bench/running_level.h"
#include "engine/core/engine.h"

namespace {

// The 90-tile level of the fixture level table.
constexpr int32_t kLargestLevel = 4;

// One frame of a running level: the board laid out, the lane half full with its fires
// flickering, three customers waiting with their patience running.
void BM_LevelFrame(benchmark::State& state) {
  std::string error;
  porrel::bench::RunningLevel level(kLargestLevel, error);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) engine::Engine::Tick(1.0f / 60);
  state.counters["tiles"] = static_cast<double>(level.tileCount());
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);
}  // namespace

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/running_level.h"
#include "engine/core/application.h"
#include "engine/render/offscreen_renderer.h"

namespace {

// Fixture levels by their tile count: the level of the 90 and of the 999 tiles.
int32_t LevelOfTiles(int64_t tiles) { return tiles == 999 ? 5 : 4; }

// One frame of the game scene, drawn by the off-screen renderer at a phone's 1080 by 1920.
// PORREL_BENCH_SCREENSHOT=FILE writes the last frame as a PNG, to look at.
void BM_RenderGameFrame(benchmark::State& state) {
  engine::Screen::SetResolution(1080, 1920);
  std::string error;
  porrel::bench::RunningLevel level(LevelOfTiles(state.range(0)), error);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::OffscreenRenderer out(1080, 1920);
  out.DrawFrame();  // decodes the textures and glyphs once
  for (auto _ : state) out.DrawFrame();
  const engine::FrameStats& frame = out.renderer().lastFrame();
  state.counters["tiles"] = static_cast<double>(level.tileCount());
  state.counters["drawCalls"] = frame.drawCalls;
  state.counters["textureSwitches"] = frame.textureSwitches;
  state.counters["quads"] = frame.quads;
  if (const char* file = std::getenv("PORREL_BENCH_SCREENSHOT"))
    engine::SaveScreenshot(out.target(),
                           std::string(file) + "." + std::to_string(state.range(0)) + ".png");
}
BENCHMARK(BM_RenderGameFrame)->Arg(90)->Arg(999)->Unit(benchmark::kMillisecond);
}  // namespace

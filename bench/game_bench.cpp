#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/running_level.h"
#include "engine/core/engine.h"
#include "engine/ui/event_system.h"
#include "game/board/board_controller.h"
#include "game/board/card.h"
#include "game/controller/game_controller.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// The level of the board-size fixture table with that many tiles.
int32_t LevelOfTiles(int64_t tiles) {
  switch (tiles) {
    case 90:
      return 1;
    case 300:
      return 2;
    default:
      return 3;
  }
}

// A running level of the board-size table (the board laid out, the lane half full with its
// fires flickering, three customers waiting with their patience running), or a skip.
struct BoardLevel {
  std::string error;
  porrel::bench::RunningLevel level;
  BoardLevel(benchmark::State& state)
      : level(LevelOfTiles(state.range(0)), error, "board_sizes.json") {
    if (!error.empty()) state.SkipWithError(error.c_str());
    state.counters["tiles"] = static_cast<double>(level.tileCount());
  }
  Porrel::GameController* game() const { return error.empty() ? level.game() : nullptr; }
};

// One frame of a running level.
void BM_LevelFrame(benchmark::State& state) {
  BoardLevel running(state);
  if (!running.game()) return;
  for (auto _ : state) engine::Engine::Tick(kFrame);
}
BENCHMARK(BM_LevelFrame)->Arg(90)->Arg(300)->Arg(999)->Unit(benchmark::kMicrosecond);

// One tap's hit test on the board of a running level, on the top tile.
void BM_TapHitTest(benchmark::State& state) {
  BoardLevel running(state);
  if (!running.game()) return;
  const auto& tiles = running.game()->boardController()->CardList;
  if (tiles.empty() || !tiles.back()) {
    state.SkipWithError("no tiles");
    return;
  }
  const engine::Vector3 at = tiles.back()->transform()->position();
  size_t hits = 0;
  for (auto _ : state) {
    std::vector<engine::RaycastResult> results = engine::EventSystem::RaycastAll({at.x, at.y});
    hits = results.size();
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_TapHitTest)->Arg(90)->Arg(300)->Arg(999)->Unit(benchmark::kMicrosecond);

// The covered-tile pass after one tile left the board or landed on it again, turn about.
void BM_CoveredTilePass(benchmark::State& state) {
  BoardLevel running(state);
  if (!running.game()) return;
  Porrel::BoardController* board = running.game()->boardController();
  board->CalculateCoveredTiles();
  auto& tiles = board->CardList;
  const engine::Ref<Porrel::Card> top = tiles.back();
  bool taken = false;
  for (auto _ : state) {
    if (taken)
      tiles.push_back(top);
    else
      tiles.pop_back();
    taken = !taken;
    board->CalculateCoveredTiles();
  }
  if (taken) tiles.push_back(top);
}
BENCHMARK(BM_CoveredTilePass)->Arg(90)->Arg(300)->Arg(999)->Unit(benchmark::kMicrosecond);

}  // namespace

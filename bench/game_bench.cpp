#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/ui/event_system.h"
#include "game/board/board_controller.h"
#include "game/controller/game_controller.h"
#include "game/lane/card_lane_controller.h"
#include "game/orders/new_customer_view_controller.h"
#include "game/orders/order_controller.h"
#include "online/client/game_client.h"

namespace {
using engine::Engine;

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

// A running level of the board-size table: the board laid out, the lane half full with its fires
// flickering, three customers waiting with their patience running. Tears itself down.
class RunningLevel {
 public:
  RunningLevel(benchmark::State& state, int32_t level) {
    const std::filesystem::path source = PORREL_SOURCE_DIR;
    std::filesystem::create_directories(data_);
    engine::Application::SetPersistentDataPath(data_);
    engine::Settings::Open(data_ / "settings.json");
    Engine::Reset();
    engine::Log::SetConsoleEnabled(false);  // the set-up logs the level entry and its analytics
    if (!engine::Content::Initialize(source / "content") ||
        !engine::SceneManager::LoadScene("Game Scene")) {
      state.SkipWithError("the sample content did not load");
      return;
    }
    table_ = std::make_unique<engine::TextAsset>(
        *engine::ReadFileBytes(source / "tests/fixtures/game/board_sizes.json"));
    engine::GameObject* clientObject = engine::GameObject::Create("GameClient");
    clientObject->SetActive(false);
    auto* client = clientObject->AddComponent<Tovrin::Common::GameClient>();
    client->jsonFile = table_.get();
    clientObject->SetActive(true);
    // The client reads the stored level before its first frame.
    engine::Settings::SetInt(Tovrin::Common::GameClient::kCurrentLevelKey, level);
    auto controller = engine::Content::InstantiateAsync("Game Controller");
    controller.WaitForCompletion();

    Engine::Tick(kFrame);  // the scene's graph starts the level
    game = Porrel::GameController::Current.get();
    if (!game) {
      state.SkipWithError("no game controller");
      return;
    }
    Porrel::BoardController* board = game->boardController();
    for (int i = 0; i < 5000 && board->PlacedCard < static_cast<int32_t>(board->CardList.size());
         ++i)
      Engine::Tick(kFrame);
    Porrel::CardLaneController* lane = game->cardLaneController();
    for (int32_t code : {1, 2, 3}) lane->ActivateStove(code);
    for (int i = 0; i < 120; ++i) Engine::Tick(kFrame);
    // Patience that outlasts the run, so that every frame measures waiting customers.
    int waiting = 0;
    for (const auto& slot : game->orderController()->tableOrders) {
      slot->DefaultTimer = std::numeric_limits<int32_t>::max();
      waiting += slot->isActive;
    }
    if (lane->PanVCs.size() != 3 || waiting != 3)
      state.SkipWithError("the level did not reach its running state");
    state.counters["tiles"] = static_cast<double>(board->CardList.size());
  }
  ~RunningLevel() {
    Engine::Reset();
    engine::Log::SetConsoleEnabled(true);
    std::filesystem::remove_all(data_);
  }

  Porrel::GameController* game = nullptr;

 private:
  const std::filesystem::path data_ = std::filesystem::temp_directory_path() / "porrel-bench";
  std::unique_ptr<engine::TextAsset> table_;
};

// One frame of a running level.
void BM_LevelFrame(benchmark::State& state) {
  RunningLevel level(state, LevelOfTiles(state.range(0)));
  if (!level.game) return;
  for (auto _ : state) Engine::Tick(kFrame);
}
BENCHMARK(BM_LevelFrame)->Arg(90)->Arg(300)->Arg(999)->Unit(benchmark::kMicrosecond);

// One tap's hit test on the board of a running level, on the top tile.
void BM_TapHitTest(benchmark::State& state) {
  RunningLevel level(state, LevelOfTiles(state.range(0)));
  if (!level.game) return;
  const auto& tiles = level.game->boardController()->CardList;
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
  RunningLevel level(state, LevelOfTiles(state.range(0)));
  if (!level.game) return;
  Porrel::BoardController* board = level.game->boardController();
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

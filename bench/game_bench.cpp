#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/assets/assets.h"
#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "game/board/board_controller.h"
#include "game/controller/game_controller.h"
#include "game/lane/card_lane_controller.h"
#include "game/orders/new_customer_view_controller.h"
#include "game/orders/order_controller.h"
#include "online/client/game_client.h"

namespace {
using engine::Engine;

constexpr float kFrame = 1.0f / 60;
// The largest board of the fixture level table.
constexpr int32_t kLargestLevel = 4;

// One frame of a running level: the board laid out, the lane half full with its fires
// flickering, three customers waiting with their patience running.
void BM_LevelFrame(benchmark::State& state) {
  const std::filesystem::path source = PORREL_SOURCE_DIR;
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "porrel-bench";
  std::filesystem::create_directories(data);
  engine::Application::SetPersistentDataPath(data);
  engine::Settings::Open(data / "settings.json");
  Engine::Reset();
  engine::Log::SetConsoleEnabled(false);  // the set-up logs the level entry and its analytics
  if (!engine::Content::Initialize(source / "content") ||
      !engine::SceneManager::LoadScene("Game Scene")) {
    state.SkipWithError("the sample content did not load");
    return;
  }
  const auto table = std::make_unique<engine::TextAsset>(
      *engine::ReadFileBytes(source / "tests/fixtures/game/levels.json"));
  engine::GameObject* clientObject = engine::GameObject::Create("GameClient");
  clientObject->SetActive(false);
  auto* client = clientObject->AddComponent<Tovrin::Common::GameClient>();
  client->jsonFile = table.get();
  clientObject->SetActive(true);
  // The client reads the stored level before its first frame.
  engine::Settings::SetInt(Tovrin::Common::GameClient::kCurrentLevelKey, kLargestLevel);
  auto controller = engine::Content::InstantiateAsync("Game Controller");
  controller.WaitForCompletion();

  Engine::Tick(kFrame);  // the scene's graph starts the level
  Porrel::GameController* game = Porrel::GameController::Current.get();
  if (!game) {
    state.SkipWithError("no game controller");
    return;
  }
  for (int i = 0; i < 600 && game->boardController()->PlacedCard <
                                 static_cast<int32_t>(game->boardController()->CardList.size());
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

  for (auto _ : state) Engine::Tick(kFrame);

  state.counters["tiles"] = static_cast<double>(game->boardController()->CardList.size());
  Engine::Reset();
  engine::Log::SetConsoleEnabled(true);
  std::filesystem::remove_all(data);
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);
}  // namespace

/*
 * Builds a running game level by driving the engine by hand. The constructor points data and
 * settings at a temporary directory, loads content and sprites, starts the game scene and ticks
 * until the cards are placed and three stoves are active. A failed step puts a reason in the error
 * string and returns without throwing, so the object still exists and its destructor still cleans
 * up. The destructor resets the engine and deletes the directory, both shared by the whole
 * process, so keep one instance alive at a time.
 */
#include "bench/running_level.h"

#include <limits>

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
#include "ui_toolkit/sprites/sprite_library.h"

namespace porrel::bench {
namespace {
using engine::Engine;
// Simulated time per tick, which sets the length of the waits below: 600 ticks are 10 seconds of
// game time, 6000 are 100.
constexpr float kFrame = 1.0f / 60;
}  // namespace

RunningLevel::RunningLevel(int32_t level, std::string& error, const char* table) {
  const std::filesystem::path source = PORREL_SOURCE_DIR;
  data_ = std::filesystem::temp_directory_path() / "porrel-bench";
  std::filesystem::create_directories(data_);
  engine::Application::SetPersistentDataPath(data_);
  engine::Settings::Open(data_ / "settings.json");
  Engine::Reset();
  engine::Log::SetConsoleEnabled(false);  // the set-up logs the level entry and its analytics
  if (!engine::Content::Initialize(source / "content")) {
    error = "the sample content did not load";
    return;
  }
  // The sprites of tiles, pans and customers, as the start-up flow registers them.
  bool librariesLoaded = false;
  UIToolKit::SpriteLibrary::RegisterSpriteLibraries("sprites", [&] { librariesLoaded = true; });
  for (int i = 0; i < 600 && !librariesLoaded; ++i) Engine::Tick(kFrame);
  table_ = std::make_unique<engine::TextAsset>(
      *engine::ReadFileBytes(source / "tests/fixtures/game" / table));
  // Kept inactive while the component is added, so the client already has its table when the
  // object turns active.
  engine::GameObject* clientObject = engine::GameObject::Create("GameClient");
  clientObject->SetActive(false);
  auto* client = clientObject->AddComponent<Tovrin::Common::GameClient>();
  client->jsonFile = table_.get();
  clientObject->SetActive(true);
  // The client reads the stored level before its first frame.
  engine::Settings::SetInt(Tovrin::Common::GameClient::kCurrentLevelKey, level);
  // The client keeps itself across the load, as in the program.
  if (!engine::SceneManager::LoadScene("Game Scene")) {
    error = "the game scene did not load";
    return;
  }

  Engine::Tick(kFrame);  // the scene's graph starts the level
  game_ = Porrel::GameController::Current.get();
  if (!game_) {
    error = "no game controller";
    return;
  }
  Porrel::BoardController* board = game_->boardController();
  // Stops as soon as the last card is placed; the tick limit keeps a stuck level from hanging the
  // benchmark.
  for (int i = 0; i < 6000 && board->PlacedCard < static_cast<int32_t>(board->CardList.size()); ++i)
    Engine::Tick(kFrame);
  Porrel::CardLaneController* lane = game_->cardLaneController();
  for (int32_t code : {1, 2, 3}) lane->ActivateStove(code);
  for (int i = 0; i < 120; ++i) Engine::Tick(kFrame);
  int waiting = 0;
  for (const auto& slot : game_->orderController()->tableOrders) {
    // Set to the largest value so that no order runs out of time while frames are measured.
    slot->DefaultTimer = std::numeric_limits<int32_t>::max();
    waiting += slot->isActive;
  }
  // Checked again because the placing loop may have ended at its limit. game_ stays set on this
  // failure, so callers must look at the error string, not at game().
  if (board->PlacedCard < static_cast<int32_t>(board->CardList.size()) ||
      lane->PanVCs.size() != 3 || waiting != 3)
    error = "the level did not reach its running state";
}

RunningLevel::~RunningLevel() {
  // Members are freed after this body, so the table that the client points to still exists during
  // the reset.
  Engine::Reset();
  engine::Log::SetConsoleEnabled(true);
  std::error_code ignored;
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do.
  std::filesystem::remove_all(data_, ignored);
}

size_t RunningLevel::tileCount() const {
  return game_ ? game_->boardController()->CardList.size() : 0;
}

}  // namespace porrel::bench

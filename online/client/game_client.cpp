/*
 * Runs the wake-up and shutdown of the process-wide client and answers level questions. Awake
 * claims Current and parses the level table, Start then loads the saved progress, and OnDestroy
 * gives Current up. The level methods combine both: the progress holds the position, the table
 * gives the size and the goals.
 */
#include "online/client/game_client.h"

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"

namespace Tovrin::Common {

ENGINE_REGISTER_COMPONENT(GameClient, "Tovrin.Common.GameClient");
ENGINE_STATIC_RESET(GameClient::InitializeStatic);

void GameClient::InitializeStatic() { Current.Reset(); }

// Built on first use, so another library's start-up code can fill it in any order. Each new client
// copies the hooks; later changes do not reach existing ones.
GameClient::ScreenHooks& GameClient::defaultScreens() {
  static ScreenHooks hooks;
  return hooks;
}

void GameClient::Awake() {
  Component::Awake();
  // Without the claim, this object neither parses a table nor survives scene loads.
  if (!engine::ClaimCurrent(Current, this, gameObject())) return;
  // A table that cannot be read leaves the table empty; the rest of the wake-up goes on.
  if (!jsonFile) {
    engine::Log::Error("GameClient: no level table is set (jsonFile)", this);
  } else {
    try {
      LevelConfig = Porrel::LevelDesign::FromJson(jsonFile->text());
    } catch (const Porrel::LevelTableError& e) {
      const std::string file = jsonFile->name().empty() ? "" : jsonFile->name() + ": ";
      engine::Log::Error("GameClient: " + file + e.what(), this);
    }
  }
  engine::DontDestroyOnLoad(gameObject());
  engine::Screen::SetSleepTimeout(engine::Screen::NeverSleep);
}

void GameClient::Start() {
  Component::Start();
  Progress.Load();
}

void GameClient::OnDestroy() {
  Component::OnDestroy();
  engine::ReleaseCurrent(Current, this);
}

bool GameClient::IsLastLevel() const { return Progress.IsLastLevel(LevelConfig.size()); }

void GameClient::IncreaseStageLevel() { Progress.Advance(LevelConfig.size()); }

double GameClient::GetCurrentLevelGoal() const {
  return static_cast<double>(LevelConfig.GetLevelGoal(CurrentLevel));
}

}  // namespace Tovrin::Common

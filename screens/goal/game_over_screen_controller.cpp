/*
 * Shows the result of a finished level and sends the player onward from its one button. Draw and
 * the click both work from the live game state, through GoalCleared and GoesHome, so the button's
 * label and its effect follow the same rule. The screen does not close itself on a click; the
 * callbacks built by the open action do that after sending their event.
 */
#include "screens/goal/game_over_screen_controller.h"

#include <cmath>
#include <cstdint>

#include "engine/base/number_text.h"
#include "engine/core/settings.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "sound/sound_manager.h"

using Tovrin::Common::GameClient;
using Tovrin::GameObjectExtensions::SetText;

[[maybe_unused]] static const bool registered =
    Porrel::RegisterScreen<GameOverScreenController, OpenGameOverScreenController>(
        "", "GameOverScreenController");

// Without a controller the result counts as not cleared, so the failed layout and the retry label
// appear.
bool GameOverScreenController::GoalCleared() {
  Porrel::GameController* controller = game_.controller();
  return controller && controller->GoalCleared;
}

bool GameOverScreenController::GoesHome() {
  GameClient* client = game_.client();
  return GoalCleared() && client && client->IsLastLevel();
}

void GameOverScreenController::Draw() {
  const bool cleared = GoalCleared();
  WithChild("[Goal Cleared]", [cleared](engine::GameObject* child) { child->SetActive(cleared); });
  WithChild("[Goal Failed]", [cleared](engine::GameObject* child) { child->SetActive(!cleared); });
  // Retry and continue both lead to onRestart in PlayClicked; only the home label goes with
  // onHome.
  const char* label = !cleared     ? "common.retry.label"
                      : GoesHome() ? "common.home.label"
                                   : "common.continue.label";
  WithChild("[Play Label]",
            [label](engine::GameObject* child) { SetText(child, Porrel::LocalizedText(label)); });

  if (GameClient* client = game_.client()) {
    int32_t level = client->CurrentLevel;
    double goal = game_.CurrentLevelGoal();
    // A cleared level has already moved the stored level on, unless it was the last one.
    if (cleared && engine::Settings::GetInt(GameClient::kAllLevelClearedKey, 0) != 1) {
      // With a stored level of 5 after a win, level 4 and its goal are shown; a stored 0 stays 0
      // instead of going negative.
      if (level - 1 >= 0) level -= 1;
      try {
        goal = client->LevelConfig.GetLevelGoal(level);
      } catch (const Porrel::LevelTableError&) {
        goal = 0;  // the empty table was warned about with the current goal
      }
    }
    WithChild("[Goal Level]", [level](engine::GameObject* child) {
      SetText(child, Porrel::LocalizedLevelText("common.level.goal.label", level));
    });
    // Rounds to the nearest whole number, halves away from zero: 1999.5 becomes 2000, where a
    // plain cast would give 1999.
    const auto amount = static_cast<int64_t>(std::llround(goal));
    WithChild("[Goal Amount]", [amount](engine::GameObject* child) {
      SetText(child, engine::FormatGrouped(amount, true));
    });
  }
  Porrel::GameController* controller = game_.controller();
  const int64_t score = controller ? controller->Score : 0;
  WithChild("[Score]",
            [score](engine::GameObject* child) { SetText(child, engine::FormatGrouped(score)); });
}

void GameOverScreenController::Start() {
  ScreenTemplate::Start();
  WithChild("[Play Btn]", [this](engine::GameObject* button) {
    Tovrin::GameObjectExtensions::OnClick(button, this, &GameOverScreenController::PlayClicked);
  });
  // Played from Start and not from Draw, so drawing again does not repeat it.
  Tovrin::SoundManager::PostEvent(GoalCleared() ? "MatchWinSFX" : "MatchLoseSFX", 1);
}

void GameOverScreenController::PlayClicked() {
  Tovrin::SoundManager::PostEvent("BtnSFX", 1);
  const std::function<void()>& next = GoesHome() ? option.onHome : option.onRestart;
  if (next) next();
}

GameOverScreenControllerOption OpenGameOverScreenController::MakeOption() {
  // The event goes first; the screen then fades out.
  auto sendAndClose = [this](engine::FsmEvent* event) {
    // The inner lambda keeps its own copy of the sender and not the action. Current is read after
    // the event is sent, since by then there may be no live screen to close.
    return [send = GraphEvent(event)] {
      send();
      if (GameOverScreenController* screen = GameOverScreenController::Current()) screen->Close();
    };
  };
  return {sendAndClose(onRestart), sendAndClose(onHome)};
}

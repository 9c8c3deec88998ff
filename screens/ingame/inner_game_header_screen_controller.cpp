/*
 * Shows the level and the score over its goal, first from the current values and then from the
 * game controller's two events. Start subscribes and then draws what those events have already
 * announced, while OnDestroy unsubscribes from the controller it remembered, not from the current
 * one.
 */
#include "screens/ingame/inner_game_header_screen_controller.h"

#include <cmath>
#include <string>

#include "engine/base/number_text.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "screens/actions/screen_actions.h"

using Tovrin::GameObjectExtensions::SetText;

[[maybe_unused]] static const bool registered =
    Porrel::RegisterScreen<InnerGameHeaderScreenController>("", "InnerGameHeaderScreenController");

namespace {
// Both numbers are whole: a score of 500 against a goal of 799.6 gives "$500/800".
std::string ScoreText(int64_t score, double goal) {
  return "$" + engine::FormatGrouped(score) + "/" +
         engine::FormatGrouped(static_cast<int64_t>(std::llround(goal)));
}
}  // namespace

void InnerGameHeaderScreenController::UpdateScore(int32_t score) {
  // The goal is looked up on each call, so the text follows a change of level.
  const std::string text = ScoreText(score, game_.CurrentLevelGoal());
  WithChild("[Score]", [&text](engine::GameObject* child) { SetText(child, text); });
}

void InnerGameHeaderScreenController::UpdateLevelLobby(int32_t level) {
  WithChild("[Level]", [level](engine::GameObject* child) {
    SetText(child, Porrel::LocalizedLevelText("common.level.label", level));
  });
  // A new level starts at zero, and this also redraws the goal, which changes with the level.
  UpdateScore(0);
}

void InnerGameHeaderScreenController::UpdateTotalPlateLeft(int32_t count) {
  WithChild("[Plate Label]",
            [count](engine::GameObject* child) { SetText(child, engine::FormatGrouped(count)); });
}

void InnerGameHeaderScreenController::Start() {
  ScreenTemplate::Start();
  Porrel::GameController* controller = game_.controller();
  if (!controller) return;
  controller_ = controller;
  controller->SetScoreEvent.Add(this, &InnerGameHeaderScreenController::UpdateScore);
  controller->SetLevelLobbyEvent.Add(this, &InnerGameHeaderScreenController::UpdateLevelLobby);
  // The level was set up before this first frame: its events have gone by.
  if (Tovrin::Common::GameClient* client = game_.client()) UpdateLevelLobby(client->CurrentLevel);
  // Must come after UpdateLevelLobby, which sets the shown score to 0. It also draws the score
  // when there is no client.
  UpdateScore(controller->Score);
}

void InnerGameHeaderScreenController::OnDestroy() {
  ScreenTemplate::OnDestroy();
  // Also from a controller going in the same frame: its events live until its memory goes.
  Porrel::GameController* controller = controller_.get();
  if (!controller) return;
  // The events hold this screen's pointer, so a subscription left behind would call into a
  // destroyed screen.
  controller->SetScoreEvent.Remove(this, &InnerGameHeaderScreenController::UpdateScore);
  controller->SetLevelLobbyEvent.Remove(this, &InnerGameHeaderScreenController::UpdateLevelLobby);
}

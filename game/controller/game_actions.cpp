#include "game/controller/game_actions.h"

#include "game/controller/game_controller.h"

namespace Porrel {

ENGINE_REGISTER_ACTION(RestartGame, "Porrel.RestartGame");
ENGINE_REGISTER_ACTION(PauseGame, "Porrel.PauseGame");

void RestartGame::OnEnter() {
  if (GameController* game = GameController::Current.get())
    game->RestartGame();
  else
    LogWarning("no game controller");
  Finish();
}

void PauseGame::OnEnter() {
  if (GameController* game = GameController::Current.get()) game->IsGameRunning = !isPause.Value();
  Finish();
}

}  // namespace Porrel

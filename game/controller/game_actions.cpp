/*
 * Lets flow graphs restart, pause and run power-ups on the current game controller, which is
 * looked up at each entry. Restart and pause finish even when there is no controller, so the graph
 * moves on; a power-up finishes only on success.
 */
#include "game/controller/game_actions.h"

#include <exception>
#include <stdexcept>

#include "game/controller/game_controller.h"
#include "game/powerups/power_up_controller.h"
#include "sound/sound_manager.h"

namespace Porrel {

ENGINE_REGISTER_ACTION(RestartGame, "Porrel.RestartGame");
ENGINE_REGISTER_ACTION(PauseGame, "Porrel.PauseGame");
ENGINE_REGISTER_ACTION(UsePowerUp, "Porrel.UsePowerUp");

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

void UsePowerUp::Reset() {
  powerupType = engine::FsmString();
  failedMsg = engine::FsmString::None();
  onFailed = nullptr;
}

void UsePowerUp::OnEnter() {
  try {
    GameController* game = GameController::Current.get();
    PowerUpController* powerUps = game ? game->powerUpController() : nullptr;
    // A missing controller takes the same path as a power-up that refuses.
    if (!powerUps) throw std::logic_error("no power-up controller");
    powerUps->UsePowerUp(powerupType.Value());
  } catch (const std::exception& error) {
    // Stored before the event goes out, so the state it leads to can already read the message.
    failedMsg.SetValue(error.what());
    SendEvent(onFailed);
    LogWarning(error.what());
    return;
  }
  Tovrin::SoundManager::PostEvent("PowerSFX", 1);
  Finish();
}

}  // namespace Porrel

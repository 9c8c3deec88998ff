#pragma once

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Porrel {

// Sets the current level up from scratch and starts it.
class RestartGame : public engine::FsmStateAction {
 public:
  void OnEnter() override;
  template <class V>
  void VisitFields(V&) {}
};

// Pauses or resumes the customers of the running level.
class PauseGame : public engine::FsmStateAction {
 public:
  engine::FsmBool isPause;

  void Reset() override { isPause = engine::FsmBool(); }
  void OnEnter() override;
  ENGINE_FIELDS(isPause);
};

// Runs a power-up of the current game. A failure stores its text key in failedMsg and sends
// onFailed without finishing, so the graph leaves the state through that event.
class UsePowerUp : public engine::FsmStateAction {
 public:
  engine::FsmString powerupType;
  engine::FsmString failedMsg;
  engine::FsmEvent* onFailed = nullptr;

  void Reset() override;
  void OnEnter() override;
  ENGINE_FIELDS(powerupType, failedMsg, onFailed);
};

}  // namespace Porrel

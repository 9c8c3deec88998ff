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
  template <class V>
  void VisitFields(V& v) {
    v("isPause", isPause);
  }
};

}  // namespace Porrel

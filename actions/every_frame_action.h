#pragma once

#include "engine/flow/action.h"

// An action that does its work on entering and finishes, or, with `everyFrame` set, does it
// again every frame instead of finishing.
class EveryFrameAction : public engine::FsmStateAction {
 public:
  bool everyFrame = false;

  void OnEnter() override {
    Work();
    if (!everyFrame) Finish();
  }
  void OnUpdate() override { Work(); }

 protected:
  virtual void Work() = 0;
};

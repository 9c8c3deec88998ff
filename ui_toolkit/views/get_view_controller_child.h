#pragma once

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace UIToolKit {

// Gives a flow graph a view's child by its bracketed name.
class GetViewControllerChild : public engine::FsmStateAction {
 public:
  engine::FsmGameObject gameObject;
  engine::FsmString childName;
  engine::FsmGameObject result;

  ENGINE_FIELDS(gameObject, childName, result);
  void Reset() override;
  void OnEnter() override;
};

}  // namespace UIToolKit

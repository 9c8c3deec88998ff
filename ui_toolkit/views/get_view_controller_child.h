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

  template <class V>
  void VisitFields(V& v) {
    v("gameObject", gameObject);
    v("childName", childName);
    v("result", result);
  }
  void Reset() override;
  void OnEnter() override;
};

}  // namespace UIToolKit

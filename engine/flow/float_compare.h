#pragma once

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace engine {

// Compares two floats and sends equal (within tolerance), lessThan (float1 is the smaller) or
// greaterThan; once, or every frame with everyFrame.
class FloatCompare : public FsmStateAction {
 public:
  FsmFloat float1;
  FsmFloat float2;
  FsmFloat tolerance;
  FsmEvent* equal = nullptr;
  FsmEvent* lessThan = nullptr;
  FsmEvent* greaterThan = nullptr;
  bool everyFrame = false;

  template <class V>
  void VisitFields(V& v) {
    v("float1", float1);
    v("float2", float2);
    v("tolerance", tolerance);
    v("equal", equal);
    v("lessThan", lessThan);
    v("greaterThan", greaterThan);
    v("everyFrame", everyFrame);
  }

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  void Compare();
};

}  // namespace engine

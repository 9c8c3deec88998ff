/*
 * Compares two floats on enter and sends one of three events; with everyFrame it does not finish
 * there, so each update compares again.
 */
#include "engine/flow/float_compare.h"

#include <cmath>

namespace engine {
ENGINE_REGISTER_ACTION(FloatCompare, "engine.FloatCompare");

void FloatCompare::Reset() {
  float1 = FsmFloat(0.0f);
  float2 = FsmFloat(0.0f);
  tolerance = FsmFloat(0.0f);
  equal = lessThan = greaterThan = nullptr;
  everyFrame = false;
}

void FloatCompare::OnEnter() {
  Compare();
  if (!everyFrame) Finish();
}

void FloatCompare::OnUpdate() { Compare(); }

void FloatCompare::Compare() {
  const float a = float1.Value(), b = float2.Value();
  // A NaN in float1 or float2 fails both tests, so greaterThan is sent.
  if (std::fabs(a - b) <= tolerance.Value())
    SendEvent(equal);
  else if (a < b)
    SendEvent(lessThan);
  else
    SendEvent(greaterThan);
}

}  // namespace engine

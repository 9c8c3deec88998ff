#pragma once

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin {

// Posts a sound event by name; an empty name posts nothing.
class PostSoundEvent : public engine::FsmStateAction {
 public:
  engine::FsmString eventName;

  ENGINE_FIELDS(eventName);
  void Reset() override { eventName = engine::FsmString::None(); }
  void OnEnter() override;
};

// The two actions on an exposed mixer parameter.
class SoundParamAction : public engine::FsmStateAction {
 public:
  engine::FsmString paramName;
  engine::FsmFloat value;

  template <class V>
  void VisitFields(V& v) {
    v("paramName", paramName);
    v("value", value);
  }
  void Reset() override {
    paramName = engine::FsmString::None();
    value = engine::FsmFloat::None();
  }
};

class SetSoundParam : public SoundParamAction {
 public:
  void OnEnter() override;
};

// An empty name leaves value as it was.
class GetSoundParam : public SoundParamAction {
 public:
  void OnEnter() override;
};

}  // namespace Tovrin

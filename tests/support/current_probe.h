#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace porrel::testing {

// Reads a singleton's Current while its object is destroyed, after the singleton's own
// OnDestroy but before its memory goes: a Ref still reads the instance then, so only a
// singleton that released Current reads empty here. Add it to the singleton's object after
// the singleton.
template <class T>
class CurrentProbe : public engine::Component {
 public:
  // What Current read; `&seen` must outlive the object.
  static void Watch(engine::GameObject* object, T** seen) {
    object->AddComponent<CurrentProbe>()->seen_ = seen;
  }
  void OnDestroy() override {
    Component::OnDestroy();
    *seen_ = T::Current.get();
  }

 private:
  T** seen_ = nullptr;
};

}  // namespace porrel::testing

#pragma once

#include "engine/core/object.h"

namespace engine {

// The wake-up step of a singleton component: becomes Current, or, when another live instance
// already is, destroys `duplicate` (its object, or only itself) and returns false.
template <class T>
bool ClaimCurrent(Ref<T>& current, T* self, Object* duplicate) {
  T* existing = current.get();
  if (existing && existing != self && !existing->IsDestroyed()) {
    Destroy(duplicate);
    return false;
  }
  current = self;
  return true;
}

// The destroy step: clears Current when it is this instance.
template <class T>
void ReleaseCurrent(Ref<T>& current, const T* self) {
  if (current.get() == self) current.Reset();
}

}  // namespace engine

/*
 * Setting a trigger adds it to a set and appends it to a history; resetting touches only the set,
 * so the history keeps repeats.
 */
#include "engine/anim/animator.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Animator, "engine.Animator");

void Animator::SetTrigger(std::string_view name) {
  set_.emplace(name);
  history_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
  if (auto it = set_.find(name); it != set_.end()) set_.erase(it);
}

bool Animator::IsTriggerSet(std::string_view name) const { return set_.contains(name); }

}  // namespace engine

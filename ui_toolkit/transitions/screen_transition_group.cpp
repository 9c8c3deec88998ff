/*
 * Runs a set of transitions on one clock and ends them together. They join through Add and leave
 * through Remove, called from their own OnDestroy; whatever ends the group goes through its
 * OnDestroy, which ends the remaining members.
 */
#include "ui_toolkit/transitions/screen_transition_group.h"

#include <algorithm>

#include "engine/core/time.h"
#include "ui_toolkit/transitions/screen_transitions.h"

namespace UIToolKit {

ENGINE_REGISTER_COMPONENT(ScreenTransitionGroup, "UIToolKit.ScreenTransitionGroup");

void ScreenTransitionGroup::Add(BaseScreenTransition* transition) {
  if (!transition) return;
  // Remove erases a single match, so a second entry would stay behind and keep the group from ever
  // counting as empty.
  if (std::find(transitions_.begin(), transitions_.end(), transition) != transitions_.end()) return;
  transitions_.emplace_back(transition);
  transition->group_ = this;
}

void ScreenTransitionGroup::Remove(BaseScreenTransition* transition) {
  auto it = std::find(transitions_.begin(), transitions_.end(), transition);
  if (it == transitions_.end()) return;
  transitions_.erase(it);
  transition->group_.Reset();
  // When the group itself is closing, its members still leave through here; the flag keeps the
  // last one from destroying the group again.
  if (!closing_ && transitions_.empty()) engine::Destroy(this);
}

void ScreenTransitionGroup::Update() {
  Component::Update();
  timeSinceCreated_ +=
      UsingScaledTime ? engine::Time::deltaTime() : engine::Time::unscaledDeltaTime();
  if (Duration >= 0 && timeSinceCreated_ >= Duration) engine::Destroy(this);
}

void ScreenTransitionGroup::OnDestroy() {
  Component::OnDestroy();
  closing_ = true;
  // The transitions end in the same destroy phase, after the handler: each jumps to its end.
  for (auto& transition : transitions_) engine::Destroy(transition.get());
  if (auto handler = std::move(onCloseHandler_)) handler();
}

}  // namespace UIToolKit

/*
 * Ties a child lookup and a throttled update to a component's life cycle. Awake builds the lookup;
 * before that, name queries and template copies give null. Overrides of Awake, Start and Update
 * must call these versions to keep both working.
 */
#include "ui_toolkit/views/view_controller.h"

#include "engine/core/time.h"

namespace UIToolKit {

using engine::GameObject;

GameObject* ViewController::operator[](std::string_view name) const {
  return childrenLookup_ ? childrenLookup_->GetChild(name) : nullptr;
}

GameObject* ViewController::GetTemplate(std::string_view name) const {
  return childrenLookup_ ? childrenLookup_->GetTemplate(name) : nullptr;
}

GameObject* ViewController::CreateFromTemplate(std::string_view name, GameObject* parent) {
  return childrenLookup_ ? childrenLookup_->CreateFromTemplate(name, parent) : nullptr;
}

GameObject* ViewController::CreateFromTemplate(std::string_view name,
                                               std::string_view parentChildName) {
  return CreateFromTemplate(name, (*this)[parentChildName]);
}

void ViewController::Awake() {
  Component::Awake();
  childrenLookup_ = std::make_unique<ChildrenLookup>(gameObject());
  initialized_ = true;
}

void ViewController::Start() {
  Component::Start();
  started_ = true;
}

void ViewController::Update() {
  Component::Update();
  if (!(slowUpdateRate_ > 0)) return;
  timeFromLastSlowUpdate_ += engine::Time::unscaledDeltaTime();
  if (timeFromLastSlowUpdate_ >= slowUpdateRate_ || requestImmediateSlowUpdate_) {
    // The overshoot is dropped, so a long frame brings one slow update, not several. At a rate of
    // 0.3 and frames of 0.125, it fires on the third frame, at 0.375.
    timeFromLastSlowUpdate_ = 0;
    // Cleared before the call, so that a request made inside SlowUpdate survives for the next
    // frame.
    requestImmediateSlowUpdate_ = false;
    SlowUpdate();
  }
}

}  // namespace UIToolKit

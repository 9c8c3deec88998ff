/*
 * Declares a component that turns many callbacks into at most one kind of sound post. The
 * lifecycle overrides, screen handlers and click handler each pass their own moment to PostAt,
 * which calls PostEvent only when it equals When. A new moment therefore needs an enum value, a
 * name in the EnumNames table and a callback that passes it on.
 */
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "engine/ui/selectable.h"
#include "ui_toolkit/screens/ui_screen_controller.h"

namespace Tovrin {

// Posts its event at one chosen moment: of its object's life, of its screen's life, or on its
// button's click.
class PostSoundEventComponent : public engine::Component {
 public:
  enum class Timing {
    Mono_Start = 0,
    Mono_OnEnable = 1,
    Mono_OnDisable = 2,
    Mono_OnDestroy = 3,
    UIScreen_Appearing = 4,
    UIScreen_Appeared = 5,
    UIScreen_Disappearing = 6,
    UIScreen_Disappeared = 7,
    UIScreen_Closed = 8,
    UIButton_Clicked = 9,
  };

  std::string EventName;
  Timing When = Timing::Mono_Start;

  template <class V>
  void VisitFields(V& v) {
    v("EventName", EventName);
    v("When", When);
  }

  // Posts at once whatever When says; the moment is checked in PostAt alone.
  void PostEvent();
  void OnUIScreenAppearing(UIToolKit::UIScreenController*) { PostAt(Timing::UIScreen_Appearing); }
  void OnUIScreenAppeared(UIToolKit::UIScreenController*) { PostAt(Timing::UIScreen_Appeared); }
  void OnUIScreenDisappearing(UIToolKit::UIScreenController*) {
    PostAt(Timing::UIScreen_Disappearing);
  }
  void OnUIScreenDisappeared(UIToolKit::UIScreenController*) {
    PostAt(Timing::UIScreen_Disappeared);
  }
  void OnUIScreenClosed(UIToolKit::UIScreenController*) { PostAt(Timing::UIScreen_Closed); }
  void OnButtonClicked() { PostAt(Timing::UIButton_Clicked); }

  void Awake() override;
  void Start() override { PostAt(Timing::Mono_Start); }
  void OnEnable() override { PostAt(Timing::Mono_OnEnable); }
  void OnDisable() override { PostAt(Timing::Mono_OnDisable); }
  void OnDestroy() override;

 private:
  void PostAt(Timing moment) {
    if (When == moment) PostEvent();
  }

  engine::Ref<UIToolKit::UIScreenController> screenController_;
  engine::Ref<engine::Button> button_;
};

}  // namespace Tovrin

// The nested enum can be named only after its class is defined, so the specialization follows it.
// It must still be declared before code that would otherwise instantiate the general template for
// Timing.
template <>
struct engine::EnumNames<Tovrin::PostSoundEventComponent::Timing> {
  static std::span<const engine::EnumEntry> Get();
};

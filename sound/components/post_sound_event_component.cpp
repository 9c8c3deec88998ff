/*
 * Connects the component to the screen controller and button on its own object, and posts the
 * named event through SoundManager. Awake subscribes to all the screen events and the click
 * whatever When is set to; the choice is made as each one arrives, so changing When later needs no
 * new subscription. OnDestroy undoes the same subscriptions.
 */
#include "sound/components/post_sound_event_component.h"

#include "engine/core/game_object.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "sound/sound_manager.h"

std::span<const engine::EnumEntry>
engine::EnumNames<Tovrin::PostSoundEventComponent::Timing>::Get() {
  // Numbers and names must stay in step with the Timing enum, whose values are set explicitly to
  // the same numbers.
  static const EnumEntry entries[] = {
      {0, "Mono_Start"},
      {1, "Mono_OnEnable"},
      {2, "Mono_OnDisable"},
      {3, "Mono_OnDestroy"},
      {4, "UIScreen_Appearing"},
      {5, "UIScreen_Appeared"},
      {6, "UIScreen_Disappearing"},
      {7, "UIScreen_Disappeared"},
      {8, "UIScreen_Closed"},
      {9, "UIButton_Clicked"},
  };
  return entries;
}

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(PostSoundEventComponent, "Tovrin.PostSoundEventComponent");

namespace X = GameObjectExtensions;
using Self = PostSoundEventComponent;

void PostSoundEventComponent::Awake() {
  screenController_ = GetComponent<UIToolKit::UIScreenController>();
  // Both sources are optional: without a screen controller or a button, the moments that depend on
  // it never come.
  if (UIToolKit::UIScreenController* screen = screenController_.get()) {
    screen->onScreenAppearingEvent.Add(this, &Self::OnUIScreenAppearing);
    screen->onScreenAppearedEvent.Add(this, &Self::OnUIScreenAppeared);
    screen->onScreenDisappearingEvent.Add(this, &Self::OnUIScreenDisappearing);
    screen->onScreenDisappearedEvent.Add(this, &Self::OnUIScreenDisappeared);
    screen->onScreenClosedEvent.Add(this, &Self::OnUIScreenClosed);
  }
  button_ = GetComponent<engine::Button>();
  if (button_) X::OnClick(gameObject(), this, &Self::OnButtonClicked);
}

void PostSoundEventComponent::OnDestroy() {
  // The last chance to post, taken before the handlers are removed.
  PostAt(Timing::Mono_OnDestroy);
  if (UIToolKit::UIScreenController* screen = screenController_.get()) {
    screen->onScreenAppearingEvent.Remove(this, &Self::OnUIScreenAppearing);
    screen->onScreenAppearedEvent.Remove(this, &Self::OnUIScreenAppeared);
    screen->onScreenDisappearingEvent.Remove(this, &Self::OnUIScreenDisappearing);
    screen->onScreenDisappearedEvent.Remove(this, &Self::OnUIScreenDisappeared);
    screen->onScreenClosedEvent.Remove(this, &Self::OnUIScreenClosed);
  }
  if (button_) X::RemoveOnClick(gameObject(), this, &Self::OnButtonClicked);
}

void PostSoundEventComponent::PostEvent() {
  // An empty name posts nothing, so a component that has not been filled in stays silent.
  if (!EventName.empty()) SoundManager::PostEvent(EventName, 1);
}

}  // namespace Tovrin

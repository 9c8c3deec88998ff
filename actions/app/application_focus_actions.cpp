/*
 * Connects flow-graph states to the focus service. Each OnEnter picks a service and passes its
 * events to Forward, which subscribes a handler that sends the matching graph event. The shared
 * OnExit removes those handlers again, so they live exactly as long as the state, even for an
 * action that has already finished.
 */
#include "actions/app/application_focus_actions.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

ENGINE_REGISTER_ACTION(ApplicationFocusListener, "ApplicationFocusListener");
ENGINE_REGISTER_ACTION(ApplicationPauseListener, "ApplicationPauseListener");
ENGINE_REGISTER_ACTION(WaitForApplicationUnpause, "WaitForApplicationUnpause");

namespace {

ApplicationFocus* LiveCurrent() {
  return ApplicationFocus::Current.IsAlive() ? ApplicationFocus::Current.get() : nullptr;
}

}  // namespace

// The handler keeps a reference to the event pointer, not a copy, so it sends whatever the field
// holds when the service raises. The caller must therefore pass a field of the action itself, and
// a message that outlives the subscription, such as a literal.
void ApplicationFocusAction::Forward(ApplicationFocus* service, Delegate delegate,
                                     engine::FsmEvent* const& event, const char* message,
                                     bool notesTime) {
  if (!service) return;
  // Only one service is remembered, so the calls made during one stay in the state must all name
  // the same one. OnExit relies on it because Current may point elsewhere by then.
  service_ = service;
  auto handler = [this, &event, message, notesTime] {
    if (verbose) LogInfo(message);
    // The time is noted before the event goes out, so whatever reacts to the event reads the new
    // value.
    if (ApplicationFocus* current = LiveCurrent(); notesTime && current)
      current->loseFocusStartTime = static_cast<float>(engine::Time::time());
    SendEvent(event);
  };
  // The delegate is stored beside its subscription because a subscription can be removed only from
  // the event it was added to.
  subscriptions_.emplace_back(delegate, (service->*delegate).Add(handler));
}

void ApplicationFocusAction::OnExit() {
  // If the service was destroyed while the state was active, its events went with it; the loop is
  // skipped and only the local list is dropped.
  if (ApplicationFocus* service = service_.IsAlive() ? service_.get() : nullptr)
    for (auto& [delegate, subscription] : subscriptions_) (service->*delegate).Remove(subscription);
  subscriptions_.clear();
  service_.Reset();
}

ApplicationFocus* ApplicationFocusAction::CurrentOrOwn() const {
  if (ApplicationFocus* current = LiveCurrent()) return current;
  engine::GameObject* owner = Owner();
  return owner ? owner->AddComponent<ApplicationFocus>() : nullptr;
}

void ApplicationFocusListener::Reset() {
  OnGainFocusEvent = OnLoseFocusEvent = nullptr;
  verbose = false;
}

void ApplicationFocusListener::OnEnter() {
  // The service of the own object, else the current one: a second service is never made
  // while another object carries the current one.
  engine::GameObject* owner = Owner();
  ApplicationFocus* service = owner ? owner->GetComponent<ApplicationFocus>() : nullptr;
  if (!service) service = CurrentOrOwn();
  Forward(service, &ApplicationFocus::OnApplicationGainFocus, OnGainFocusEvent,
          "Application Gained Focus!");
  Forward(service, &ApplicationFocus::OnApplicationLoseFocus, OnLoseFocusEvent,
          "Application Lost Focus!", true);
}

void ApplicationPauseListener::Reset() {
  OnPausedEvent = OnUnpausedEvent = nullptr;
  verbose = false;
}

void ApplicationPauseListener::OnEnter() {
  ApplicationFocus* service = CurrentOrOwn();
  Forward(service, &ApplicationFocus::OnApplicationPaused, OnPausedEvent, "Application Paused!");
  Forward(service, &ApplicationFocus::OnApplicationUnpaused, OnUnpausedEvent,
          "Application Unpaused!", true);
}

void WaitForApplicationUnpause::OnEnter() {
  Finish();
  // Uses the current service only and, unlike the listeners, never adds one.
  ApplicationFocus* service = LiveCurrent();
  if (!service) {
    SendEvent(OnUnpausedEvent);
    return;
  }
  Forward(service, &ApplicationFocus::OnApplicationUnpaused, OnUnpausedEvent,
          "WaitForApplicationUnpause: Application Unpaused!");
}

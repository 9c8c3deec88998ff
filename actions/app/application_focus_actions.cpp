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

void ApplicationFocusAction::Listen(ApplicationFocus* service, Delegate delegate,
                                    std::function<void()> handler) {
  if (!service) return;
  service_ = service;
  subscriptions_.emplace_back(delegate, (service->*delegate).Add(std::move(handler)));
}

void ApplicationFocusAction::OnExit() {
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

void ApplicationFocusAction::Say(const char* message) const {
  if (verbose) LogInfo(message);
}

void ApplicationFocusAction::NoteTime() {
  if (ApplicationFocus* current = LiveCurrent())
    current->loseFocusStartTime = static_cast<float>(engine::Time::time());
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
  Listen(service, &ApplicationFocus::OnApplicationGainFocus, [this] {
    Say("Application Gained Focus!");
    SendEvent(OnGainFocusEvent);
  });
  Listen(service, &ApplicationFocus::OnApplicationLoseFocus, [this] {
    Say("Application Lost Focus!");
    NoteTime();
    SendEvent(OnLoseFocusEvent);
  });
}

void ApplicationPauseListener::Reset() {
  OnPausedEvent = OnUnpausedEvent = nullptr;
  verbose = false;
}

void ApplicationPauseListener::OnEnter() {
  ApplicationFocus* service = CurrentOrOwn();
  Listen(service, &ApplicationFocus::OnApplicationPaused, [this] {
    Say("Application Paused!");
    SendEvent(OnPausedEvent);
  });
  Listen(service, &ApplicationFocus::OnApplicationUnpaused, [this] {
    Say("Application Unpaused!");
    NoteTime();
    SendEvent(OnUnpausedEvent);
  });
}

void WaitForApplicationUnpause::OnEnter() {
  Finish();
  ApplicationFocus* service = LiveCurrent();
  if (!service) {
    SendEvent(OnUnpausedEvent);
    return;
  }
  Listen(service, &ApplicationFocus::OnApplicationUnpaused, [this] {
    Say("WaitForApplicationUnpause: Application Unpaused!");
    SendEvent(OnUnpausedEvent);
  });
}

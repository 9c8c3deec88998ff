#pragma once

// Flow-graph actions that turn the application focus service's events into flow-graph
// events while their state is active. The listeners never finish by themselves;
// WaitForApplicationUnpause finishes on entering and still answers the next resume.

#include <utility>
#include <vector>

#include "actions/app/application_focus.h"
#include "engine/core/object.h"
#include "engine/flow/action.h"

// Registers its handlers with a service on entering and takes them back from the same
// service on leaving.
class ApplicationFocusAction : public engine::FsmStateAction {
 public:
  bool verbose = false;

  void OnExit() override;

 protected:
  using Delegate = ApplicationFocus::ApplicationFocusDelegate ApplicationFocus::*;
  // While the state is active, each raise of the service's delegate sends the event (and
  // logs the message when verbose); a handler that notes the time writes the game time into
  // the current service.
  void Forward(ApplicationFocus* service, Delegate delegate, engine::FsmEvent* const& event,
               const char* message, bool notesTime = false);
  // The current service, or one added to the action's own object when there is none.
  ApplicationFocus* CurrentOrOwn() const;

 private:
  engine::Ref<ApplicationFocus> service_;
  std::vector<std::pair<Delegate, engine::Subscription>> subscriptions_;
};

class ApplicationFocusListener : public ApplicationFocusAction {
 public:
  engine::FsmEvent* OnGainFocusEvent = nullptr;
  engine::FsmEvent* OnLoseFocusEvent = nullptr;

  ENGINE_FIELDS(OnGainFocusEvent, OnLoseFocusEvent, verbose);
  void Reset() override;
  void OnEnter() override;
};

class ApplicationPauseListener : public ApplicationFocusAction {
 public:
  engine::FsmEvent* OnPausedEvent = nullptr;
  engine::FsmEvent* OnUnpausedEvent = nullptr;

  ENGINE_FIELDS(OnPausedEvent, OnUnpausedEvent, verbose);
  void Reset() override;
  void OnEnter() override;
};

// Without a service the application counts as running: the event goes at once.
class WaitForApplicationUnpause : public ApplicationFocusAction {
 public:
  engine::FsmEvent* OnUnpausedEvent = nullptr;

  ENGINE_FIELDS(OnUnpausedEvent, verbose);
  void OnEnter() override;
};

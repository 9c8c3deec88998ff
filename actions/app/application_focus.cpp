/*
 * Keeps a static reference to the scene's focus service and passes the engine's focus and pause
 * callbacks on as events. Awake claims the reference and OnDestroy releases it.
 */
#include "actions/app/application_focus.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/singleton.h"

ENGINE_REGISTER_COMPONENT(ApplicationFocus, "ApplicationFocus");
ENGINE_STATIC_RESET(ApplicationFocus::InitializeStatic);

void ApplicationFocus::InitializeStatic() { Current.Reset(); }

void ApplicationFocus::Awake() {
  Component::Awake();
  engine::ClaimCurrent(Current, this, gameObject());
}

void ApplicationFocus::OnDestroy() {
  Component::OnDestroy();
  engine::ReleaseCurrent(Current, this);
}

void ApplicationFocus::OnApplicationFocus(bool hasFocus) {
  Component::OnApplicationFocus(hasFocus);
  // Written before the event is raised, as in the pause callback, so a handler that asks
  // isPaused() already reads the new state.
  isPaused_ = !hasFocus;
  (hasFocus ? OnApplicationGainFocus : OnApplicationLoseFocus).Raise();
}

void ApplicationFocus::OnApplicationPause(bool paused) {
  Component::OnApplicationPause(paused);
  isPaused_ = paused;
  (paused ? OnApplicationPaused : OnApplicationUnpaused).Raise();
}

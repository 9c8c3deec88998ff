/*
 * Passes the facade's questions straight to the engine's AppTracking and stores none of the
 * answers.
 */
#include "actions/device/att_support.h"

#include "engine/core/engine.h"
#include "engine/device/app_tracking.h"

using engine::device::AppTracking;

ENGINE_STATIC_RESET(ATTSupport::InitializeStatic);
ENGINE_REGISTER_ACTION(ATTSupportInit, "ATTSupportInit");
ENGINE_REGISTER_ACTION(CheckATTStatus, "CheckATTStatus");

void ATTSupport::RequestAuthorizationTracking() { AppTracking::RequestAuthorization(); }

// The cast keeps the number, so the engine's values must match ATTStatus: 3 becomes AUTHORIZED.
ATTSupport::ATTStatus ATTSupport::GetAuthorizationTrackingStatus() {
  return static_cast<ATTStatus>(AppTracking::authorizationStatus());
}

bool ATTSupport::UserPromptedBefore() { return AppTracking::userPromptedBefore(); }

bool ATTSupport::IsUserAppTrackingOff() { return AppTracking::isTrackingOff(); }

std::string ATTSupport::GetSettingsURL() { return AppTracking::settingsUrl(); }

void CheckATTStatus::OnEnter() {
  // Finishes first, so the action is already done when the event is handled.
  Finish();
  SendEvent(onAppTrackingOn);
}

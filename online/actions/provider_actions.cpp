/*
 * Gives the flow graph local answers for its Facebook, Apple and push-token actions. Profile
 * queries hand out statically cached values through the dispatcher, while the Apple actions report
 * an unsupported platform as an error. Reset unsets an action's variables and events, and OnEnter
 * then stores its results before sending the event that announces them.
 */
#include "online/actions/provider_actions.h"

#include "engine/core/dispatcher.h"
#include "engine/core/engine.h"
#include "engine/device/installed_applications.h"
#include "online/model/game_messages.h"

namespace Tovrin::Facebook {

void Utilities::GetProfileNameAsync(std::function<void(const std::string&)> onComplete,
                                    std::function<void(const std::string&)>, bool forceRetrieve) {
  // Neither callback runs when a fresh name is demanded or none is cached, so a caller cannot
  // count on an answer.
  if (forceRetrieve || profileName.empty() || !onComplete) return;
  // The task carries its own copy of the name, so clearing the cache before it runs does not
  // change what is delivered.
  engine::Dispatcher::Post([onComplete, name = profileName] { onComplete(name); });
}

void Utilities::GetProfilePictureAsync(std::function<void(engine::Ref<engine::Sprite>)> onComplete,
                                       std::function<void(const std::string&)>,
                                       bool forceRetrieve) {
  // The same conditions as for the name: a forced retrieval or an empty cache ends without a
  // callback.
  if (forceRetrieve || !profilePicture || !onComplete) return;
  engine::Dispatcher::Post([onComplete, picture = profilePicture] { onComplete(picture); });
}

bool Utilities::IsFacebookAppInstalled() {
  return engine::InstalledApplications::IsInstalled(packageName);
}

void Utilities::ShareScreenshot(std::function<void(bool, const std::string&)> callback,
                                const std::vector<engine::Ref<engine::Texture2D>>&) {
  // Reports failure with an empty message inside the call itself, unlike the profile callbacks,
  // which are posted.
  if (callback) callback(false, "");
}

// Registered as a static reset below, so a cached name or picture does not outlast one.
void Utilities::InitializeStatic() {
  profileName.clear();
  profilePicture = {};
}
ENGINE_STATIC_RESET(Utilities::InitializeStatic);

}  // namespace Tovrin::Facebook

namespace Tovrin::Common::Actions {

ENGINE_REGISTER_ACTION(FacebookInit, "Tovrin.Common.Actions.FacebookInit");
ENGINE_REGISTER_ACTION(FacebookLogin, "Tovrin.Common.Actions.FacebookLogin");
ENGINE_REGISTER_ACTION(FacebookHasLogin, "Tovrin.Common.Actions.FacebookHasLogin");
ENGINE_REGISTER_ACTION(FacebookRequestUsername, "Tovrin.Common.Actions.FacebookRequestUsername");
ENGINE_REGISTER_ACTION(AppleSignInInit, "Tovrin.Common.Actions.AppleSignInInit");
ENGINE_REGISTER_ACTION(AppleLogin, "Tovrin.Common.Actions.AppleLogin");
ENGINE_REGISTER_ACTION(AppleQuickLogin, "Tovrin.Common.Actions.AppleQuickLogin");
ENGINE_REGISTER_ACTION(AppleGetCredential, "Tovrin.Common.Actions.AppleGetCredential");

void FacebookInit::Reset() { onSuccess = onError = onGameHide = onGameShow = nullptr; }

void FacebookLogin::Reset() {
  onSuccess = onFailed = nullptr;
  permissions = engine::FsmArray::None();
  fbToken = engine::FsmString::None();
  fbUserId = engine::FsmString::None();
}

void FacebookHasLogin::Reset() {
  loggedIn = engine::FsmBool::None();
  everyFrame = false;
  trueEvent = falseEvent = nullptr;
  fbToken = engine::FsmString::None();
  fbUserId = engine::FsmString::None();
}

void FacebookHasLogin::OnEnter() {
  // Written in both modes, so the variable holds false rather than None once the state is entered.
  loggedIn.SetValue(false);
  // With everyFrame set, the action stays unfinished and sends no event from here.
  if (everyFrame) return;
  Finish();
  SendEvent(falseEvent);
}

void FacebookRequestUsername::Reset() {
  onSuccess = onError = nullptr;
  username = engine::FsmString::None();
  errorCode = engine::FsmString::None();
}

void FacebookRequestUsername::OnEnter() {
  // Guard wraps both callbacks because they write to this action's variables and can run after
  // OnEnter has returned.
  Facebook::Utilities::GetProfileNameAsync(Guard([this](const std::string& name) {
                                             username.SetValue(name);
                                             SendEvent(onSuccess);
                                           }),
                                           Guard([this](const std::string& error) {
                                             errorCode.SetValue(error);
                                             SendEvent(onError);
                                           }),
                                           false);
  // Does not wait for the name: a cached one is posted, so username and onSuccess follow after the
  // action has finished.
  Finish();
}

void AppleLoginBase::Reset() {
  appleUserId = engine::FsmString::None();
  onSuccess = onFailed = nullptr;
  errorCode = engine::FsmString::None();
}

void AppleLoginBase::OnEnter() {
  // Set before the event is sent, so whatever reacts to onFailed can already read the code.
  errorCode.SetValue(kUnsupportedPlatform);
  SendEvent(onFailed);
  Finish();
}

void AppleGetCredential::Reset() {
  appleUserId = engine::FsmString::None();
  authorizedEvent = revokedEvent = notFoundEvent = errorEvent = nullptr;
  errorCode = engine::FsmString::None();
}

void AppleGetCredential::OnEnter() {
  errorCode.SetValue(kUnsupportedPlatform);
  // Sends errorEvent rather than revokedEvent or notFoundEvent, since nothing has been learned
  // about the credential itself.
  SendEvent(errorEvent);
  Finish();
}

}  // namespace Tovrin::Common::Actions

namespace Tovrin::Vesko::Actions {

ENGINE_REGISTER_ACTION(RequestSetFCMToken, "Tovrin.Vesko.Actions.RequestSetFCMToken");

void RequestSetFCMToken::Reset() {
  onSuccess = onError = nullptr;
  errorReason = engine::FsmString::None();
}

void RequestSetFCMToken::OnEnter() {
  // Entering the state reports success at once and waits for no reply.
  Finish();
  SendEvent(onSuccess);
}

void RequestSetFCMToken::OnResponseSetFCMToken(
    const std::shared_ptr<com::tvk::common::model::response::ResponseMessage>& reply) {
  using com::tvk::porrel::game::model::response::ResponseSetFCMToken;
  // Ignores replies of other types, and a null reply too, because dynamic_cast of a null pointer
  // gives null.
  if (!dynamic_cast<const ResponseSetFCMToken*>(reply.get())) return;
  // A reply without a status counts as a failure, whatever IsResponseSuccess would say.
  if (reply->responseStatus && reply->IsResponseSuccess()) {
    SendEvent(onSuccess);
    return;
  }
  // An absent status is stored as an empty reason, so one from an earlier reply does not linger.
  errorReason.SetValue(reply->responseStatus.value_or(""));
  SendEvent(onError);
}

}  // namespace Tovrin::Vesko::Actions

#pragma once

// The login providers' flow-graph actions and the push-token action, as this build has them:
// without the provider libraries. The Facebook actions never reach a provider (nobody is
// logged in), the Apple actions report an unsupported platform, and the push-token action
// succeeds at once without sending. The fields a provider would fill stay, since flow graphs
// bind them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/object.h"
#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace com::tvk::common::model::response {
class ResponseMessage;
}

namespace Tovrin::Facebook {

// The Facebook utilities. Nothing in this build fills the profile caches.
class Utilities {
 public:
  static inline const std::string packageName = "com.facebook.katana";
  static inline std::string profileName;
  static inline engine::Ref<engine::Sprite> profilePicture;

  // A cached profile name (unless `forceRetrieve`) reaches `onComplete` on the main thread in
  // the next frame; otherwise nothing is called. `onError` is never called.
  static void GetProfileNameAsync(std::function<void(const std::string&)> onComplete,
                                  std::function<void(const std::string&)> onError,
                                  bool forceRetrieve);
  static void GetProfilePictureAsync(std::function<void(engine::Ref<engine::Sprite>)> onComplete,
                                     std::function<void(const std::string&)> onError,
                                     bool forceRetrieve);
  static bool IsFacebookAppInstalled();
  // Shares nothing: `callback` gets false and no text at once.
  static void ShareScreenshot(std::function<void(bool, const std::string&)> callback,
                              const std::vector<engine::Ref<engine::Texture2D>>& textures);
  static void InitializeStatic();
};

}  // namespace Tovrin::Facebook

namespace Tovrin::Common::Actions {

inline constexpr const char* kUnsupportedPlatform = "Unsupported platform.";

class FacebookInit : public engine::FsmStateAction {
 public:
  engine::FsmEvent* onSuccess = nullptr;
  engine::FsmEvent* onError = nullptr;
  engine::FsmEvent* onGameHide = nullptr;  // the provider's screens cover the game
  engine::FsmEvent* onGameShow = nullptr;  // and leave it again

  ENGINE_FIELDS(onSuccess, onError, onGameHide, onGameShow);
  void Reset() override;
  void OnEnter() override { Finish(); }
  // The provider's callbacks; nothing in this build registers them.
  void InitCallback() { SendEvent(onError); }
  void OnGameVisibility(bool isGameShown) { SendEvent(isGameShown ? onGameShow : onGameHide); }
};

class FacebookLogin : public engine::FsmStateAction {
 public:
  engine::FsmEvent* onSuccess = nullptr;
  engine::FsmEvent* onFailed = nullptr;
  engine::FsmArray permissions;
  engine::FsmString fbToken;
  engine::FsmString fbUserId;
  engine::FsmString errorCode;

  ENGINE_FIELDS(onSuccess, onFailed, permissions, fbToken, fbUserId, errorCode);
  void Reset() override;
  void OnEnter() override { Finish(); }
};

// Nobody is logged in: false, once on entering, or every frame with `everyFrame`.
class FacebookHasLogin : public engine::FsmStateAction {
 public:
  engine::FsmBool loggedIn;
  bool everyFrame = false;
  engine::FsmEvent* trueEvent = nullptr;
  engine::FsmEvent* falseEvent = nullptr;
  engine::FsmString fbToken;
  engine::FsmString fbUserId;

  ENGINE_FIELDS(loggedIn, everyFrame, trueEvent, falseEvent, fbToken, fbUserId);
  bool UseEveryFrame() const { return everyFrame; }
  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override { loggedIn.SetValue(false); }
};

class FacebookRequestUsername : public engine::FsmStateAction {
 public:
  engine::FsmEvent* onSuccess = nullptr;
  engine::FsmEvent* onError = nullptr;
  engine::FsmString username;
  engine::FsmString errorCode;

  ENGINE_FIELDS(onSuccess, onError, username, errorCode);
  void Reset() override;
  void OnEnter() override;
};

class AppleSignInInit : public engine::FsmStateAction {
 public:
  template <class V>
  void VisitFields(V&) {}
  void OnEnter() override { Finish(); }
};

// What the two Apple logins share: with no provider, each fails as unsupported.
class AppleLoginBase : public engine::FsmStateAction {
 public:
  engine::FsmString appleUserId;
  engine::FsmEvent* onSuccess = nullptr;
  engine::FsmEvent* onFailed = nullptr;
  engine::FsmString appleLoginToken;
  engine::FsmString errorCode;

  // Clears all but `appleLoginToken`.
  void Reset() override;
  void OnEnter() override;
};

class AppleLogin : public AppleLoginBase {
 public:
  ENGINE_FIELDS(onSuccess, onFailed, appleUserId, appleLoginToken, errorCode);
};

class AppleQuickLogin : public AppleLoginBase {
 public:
  ENGINE_FIELDS(appleUserId, onSuccess, onFailed, appleLoginToken, errorCode);
};

class AppleGetCredential : public engine::FsmStateAction {
 public:
  engine::FsmString appleUserId;
  engine::FsmEvent* authorizedEvent = nullptr;
  engine::FsmEvent* revokedEvent = nullptr;
  engine::FsmEvent* notFoundEvent = nullptr;
  engine::FsmEvent* errorEvent = nullptr;
  engine::FsmString errorCode;

  ENGINE_FIELDS(appleUserId, authorizedEvent, revokedEvent, notFoundEvent, errorEvent, errorCode);
  void Reset() override;
  void OnEnter() override;
};

}  // namespace Tovrin::Common::Actions

namespace Tovrin::Vesko::Actions {

// Succeeds at once; the token is not sent.
class RequestSetFCMToken : public engine::FsmStateAction {
 public:
  engine::FsmString FCMToken;
  engine::FsmEvent* onSuccess = nullptr;
  engine::FsmEvent* onError = nullptr;
  engine::FsmString errorReason;

  ENGINE_FIELDS(FCMToken, onSuccess, onError, errorReason);
  void Reset() override;
  void OnEnter() override;
  // The reply of a push-token request: unlike IsResponseSuccess, no status is a failure.
  void OnResponseSetFCMToken(
      const std::shared_ptr<com::tvk::common::model::response::ResponseMessage>& reply);
};

}  // namespace Tovrin::Vesko::Actions

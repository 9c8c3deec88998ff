#pragma once

// The App Tracking Transparency facade. This Android build has no tracking prompt: every
// request does nothing and the answers are fixed (authorized, asked before, tracking on, no
// settings page).

#include <string>

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

class ATTSupport {
 public:
  enum class ATTStatus { NOT_DETERMINED = 0, RESTRICTED = 1, DENIED = 2, AUTHORIZED = 3 };

  static inline ATTStatus Status = ATTStatus::NOT_DETERMINED;

  static void RequestAuthorizationTracking();
  static void RequestUpdateFBAppTrackingEnabledFlag() {}
  static void RequestEnableTracking(const std::string& /*title*/, const std::string& /*message*/,
                                    const std::string& /*yesLabel*/,
                                    const std::string& /*noLabel*/) {}
  static ATTStatus GetAuthorizationTrackingStatus();
  static bool UserPromptedBefore();
  static bool IsUserAppTrackingOff();
  static std::string GetSettingsURL();
  static void InitializeStatic() { Status = ATTStatus::NOT_DETERMINED; }
};

class ATTSupportInit : public engine::FsmStateAction {
 public:
  template <class V>
  void VisitFields(V&) {}
  void OnEnter() override { Finish(); }
};

// Tracking is always on here: sends onAppTrackingOn; the other fields are read by no step on
// this platform.
class CheckATTStatus : public engine::FsmStateAction {
 public:
  engine::FsmEvent* onAppTrackingOn = nullptr;
  engine::FsmInt playerLevel;
  engine::FsmInt playerTotalMatches;
  engine::FsmString localizedTitle;
  engine::FsmString localizedMessage;
  engine::FsmString localizedAcceptLabel;
  engine::FsmString localizedCancelLabel;
  engine::FsmString AppSettingsURL;

  ENGINE_FIELDS(onAppTrackingOn, playerLevel, playerTotalMatches, localizedTitle, localizedMessage,
                localizedAcceptLabel, localizedCancelLabel, AppSettingsURL);
  void OnEnter() override;
};

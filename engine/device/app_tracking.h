#pragma once

// App Tracking Transparency as the platform answers it. Android has no tracking prompt:
// tracking counts as authorized, the user as asked before, and there is no settings page. The
// stand-in counts the requests it is given.

#include <string>

namespace engine::device {

class AppTracking {
 public:
  enum class Status { NotDetermined, Restricted, Denied, Authorized };

  static Status authorizationStatus() { return Status::Authorized; }
  static bool userPromptedBefore() { return true; }
  static bool isTrackingOff() { return false; }
  static std::string settingsUrl() { return {}; }

  // Asks for the authorization (a no-op answer on Android).
  static void RequestAuthorization();
  static int requestCount();
};

}  // namespace engine::device

/*
 * Builds links from graph variables and settings and hands them to the platform. Addresses that
 * come whole from the graph go through OpenExternalURL, while links assembled here from a fixed
 * form go through OpenURL with the id escaped. The store and page actions read the frame clock
 * before the first link and again after it to decide on the second.
 */
#include "actions/app/link_actions.h"

#include "engine/base/url.h"
#include "engine/core/application.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"

ENGINE_REGISTER_ACTION(ApplicationOpenURL, "ApplicationOpenURL");
ENGINE_REGISTER_ACTION(OpenAppStore, "OpenAppStore");
ENGINE_REGISTER_ACTION(OpenFacebookApp, "OpenFacebookApp");

namespace {

// The second link follows the first only while the frame clock stands where it did.
constexpr double kSecondLinkWindowSeconds = 1;

// Accepts ASCII letters, digits, dots and hyphens only. A value such as "host:8080" or "host/path"
// is refused, so the setting can fill only the host part of the store link.
bool IsHostName(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '-'))
      return false;
  return true;
}

}  // namespace

void ApplicationOpenURL::Reset() { url = engine::FsmString::None(); }

void ApplicationOpenURL::OnEnter() {
  Finish();
  engine::Application::OpenExternalURL(url.Value());
}

void OpenAppStore::Reset() {
  // The store ids are filled from the project settings and the application identifier here, so a
  // graph need not supply them.
  iosAppId = engine::Settings::GetString(kIosAppIdKey);
  androidAppId = engine::Application::identifier();
}

void OpenAppStore::OnEnter() {
  const double noted = engine::Time::timeSinceLevelLoad();
  // Escaping keeps characters such as "&" inside the id instead of letting them start another
  // query parameter. Both store links use the same escaped text.
  const std::string id = engine::EscapeUrlComponent(androidAppId.Value());
  engine::Application::OpenURL("market://details?id=" + id);
  if (engine::Time::timeSinceLevelLoad() - noted <= kSecondLinkWindowSeconds) {
    const std::string host = engine::Settings::GetString(kWebStoreHostKey, kDefaultWebStoreHost);
    if (IsHostName(host))
      engine::Application::OpenURL("https://" + host + "/store/apps/details?id=" + id);
    else
      LogError("The web store host setting is no host name");
  }
  Finish();
}

void OpenFacebookApp::OnEnter() {
  const double noted = engine::Time::timeSinceLevelLoad();
  engine::Application::OpenURL("fb://page/" + engine::EscapeUrlComponent(facebookId.Value()));
  if (!fallbackLink.Value().empty() &&
      engine::Time::timeSinceLevelLoad() - noted <= kSecondLinkWindowSeconds)
    engine::Application::OpenExternalURL(fallbackLink.Value());
  Finish();
}

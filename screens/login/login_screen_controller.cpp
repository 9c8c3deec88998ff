/*
 * Connects the login buttons to the option's callbacks and the two support buttons to external
 * links. The messenger link comes from the option, while the mail link is built from application
 * and device data and opened only if the support address passes a strict check. Buttons are looked
 * up directly, so one the template lacks is skipped without a warning.
 */
#include "screens/login/login_screen_controller.h"

#include "engine/base/url.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Common::UI {

[[maybe_unused]] static const bool registered =
    Porrel::RegisterScreen<LoginScreenController, OpenLoginScreen>("Tovrin.Common.UI",
                                                                   "LoginScreenController");

namespace {

// A plain mailbox: one "@" between letters, digits and ".-_+", so the address cannot add
// headers or a second recipient to the link.
bool IsPlainMailbox(std::string_view address) {
  // An empty address has no "@" and fails here. The test for npos comes before the additions to
  // the position, which would wrap around otherwise.
  const size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string_view::npos)
    return false;
  // Characters such as "?", "&", "," and "%" have a meaning in a mailto link, and spaces and
  // non-ASCII bytes fail as well.
  for (const char c : address) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_' || c == '+' || c == '@';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string LoginScreenController::EscapeSubject(std::string_view subject) {
  // The third argument lists the extra characters left as they are: "(Device Model: " becomes
  // "(Device%20Model%3A%20".
  return engine::EscapeUrlComponent(subject, "()*");
}

std::string LoginScreenController::SupportMailLink() {
  const std::string subject = "Support Requested - (Device Model: " + engine::Device::model() +
                              ", Product: " + engine::Application::productName() + ", Version: v" +
                              engine::Application::version() + ")";
  // Only the subject is escaped. An "&" in a product name becomes "%26" and stays part of the
  // subject instead of starting another field. The address goes in unchanged, which is why
  // OpenSupportMail checks it first.
  return "mailto:" + engine::Application::supportEmail() + "?subject=" + EscapeSubject(subject);
}

void LoginScreenController::OpenSupportMail() {
  if (!IsPlainMailbox(engine::Application::supportEmail())) {
    engine::Log::Warning("Login screen: the support e-mail address is not set or not a mailbox");
    return;
  }
  engine::Application::OpenExternalURL(SupportMailLink());
}

void LoginScreenController::OpenMessenger() {
  engine::Application::OpenExternalURL(option.fbMessengerButtonLink);
}

void LoginScreenController::Start() {
  ScreenTemplate::Start();
  using GameObjectExtensions::OnClick;
  if (auto* button = (*this)["[Fb Login Btn]"])
    OnClick(button, this, &LoginScreenController::FbLoginBtnClicked);
  if (auto* button = (*this)["[Google Login Btn]"])
    OnClick(button, this, &LoginScreenController::GoogleLoginBtnClicked);
  if (auto* button = (*this)["[Apple Login Btn]"])
    OnClick(button, this, &LoginScreenController::AppleLoginBtnClicked);
  if (auto* button = (*this)["[Guest Login Btn]"])
    OnClick(button, this, &LoginScreenController::GuestLoginBtnClicked);
  if (auto* button = (*this)["[FB Messenger Btn]"])
    OnClick(button, this, &LoginScreenController::OpenMessenger);
  if (auto* button = (*this)["[Gmail Btn]"])
    OnClick(button, &LoginScreenController::OpenSupportMail);
  // The Apple login is not offered on this screen.
  if (auto* button = (*this)["[Apple Login Btn]"]) button->SetActive(false);
}

}  // namespace Tovrin::Common::UI
